/*
 * Sums by the trapezoidal rule the power each watched element absorbs, and ends the run with
 * ESolverError when one gives back more than it held or its peak power climbs too fast. The
 * constructor sorts the elements once into watched ones and sources and keeps bare pointers, so
 * the elements must outlive the guard. Begin comes before the first Step, because it sets the held
 * energy and the power the first trapezoid starts from. Step then needs every time step in order,
 * as each sum builds on the power of the step before.
 */
#include "solver/EnergyGuard.h"

#include "solver/RunNetwork.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace rz::solver {

TEnergyGuard::TEnergyGuard(const TSolverCompList& elements) {
    for (int e = 0; e < elements.Count(); ++e) {
        const TSolverComp* c = elements.Get(e);
        if (const TSolverComp::TEnergyRole role = c->EnergyRole();
            role == TSolverComp::TEnergyRole::kWatched || role == TSolverComp::TEnergyRole::kGrowthWatched)
            watched_.push_back({c, role == TSolverComp::TEnergyRole::kWatched});
        else if (role == TSolverComp::TEnergyRole::kActive)
            sources_.push_back(c);
    }
}

std::vector<std::string> TEnergyGuard::Watched() const {
    std::vector<std::string> names;
    for (const TWatched& w : watched_)
        names.push_back(w.element->Named());
    return names;
}

// The times in `when` are not cleared: they are read only once share[2] is above 0, and by then
// three checkpoints have written them.
void TEnergyGuard::Begin() {
    for (TWatched& w : watched_) {
        w.held = std::fabs(w.element->HeldEnergy());
        w.taken = w.moved = 0;
        w.power = w.element->AbsorbedPower();
        w.peak = std::fabs(w.power);
        std::fill(std::begin(w.at), std::end(w.at), 0.0);
        std::fill(std::begin(w.share), std::end(w.share), 0.0);
    }
    drive_ = 0;
    steps_ = 0;
    nextCheckpoint_ = kFirstCheckpoint;
}

void TEnergyGuard::Step(double t, double dt) {
    if (watched_.empty())
        return;
    const bool checkpoint = ++steps_ >= nextCheckpoint_;
    double scale = 1;
    if (checkpoint) {
        // Checkpoints fall at steps 16, 20, 25, 32, 40 and so on; the maximum with steps_ + 1
        // keeps the next one ahead of the present step.
        nextCheckpoint_ = std::max(steps_ + 1, static_cast<long>(std::ceil(static_cast<double>(steps_) * kCheckpointSpacing)));
        double drive = 0;
        for (const TSolverComp* s : sources_)
            drive += s->DrivenMagnitude(t);
        // The largest drive is kept, so a source that falls back to zero does not make an
        // element's share jump.
        drive_ = std::max(drive_, drive);
        // Without a source (machines alone), the power itself.
        if (drive_ > 0)
            scale = drive_ * drive_;
    }
    for (TWatched& w : watched_) {
        const double p = w.element->AbsorbedPower();
        w.taken += dt * (w.power + p) / 2;
        // Magnitudes here, signs above: 100 W then -100 W over 1 ms leaves `taken` unchanged but
        // adds 0.1 J to `moved`.
        w.moved += dt * (std::fabs(w.power) + std::fabs(p)) / 2;
        w.power = p;
        w.peak = std::max(w.peak, std::fabs(p));
        if (checkpoint) {
            const double share = w.peak / scale;
            // Shares of 1, 9, 82 and now 740 trip this, each more than 8 times the last. A zero
            // share[2] means too few checkpoints or an element still idle then, from which no
            // factor can be judged.
            if (w.share[2] > 0 && w.share[1] > kGrowth * w.share[2] && w.share[0] > kGrowth * w.share[1] &&
                share > kGrowth * w.share[0])
                throw ESolverError("The run grows beyond what its sources can drive: the power of " +
                                   w.element->Named() + " grew from " + GeneralFloat(w.at[1]) + " W by t = " +
                                   GeneralFloat(w.when[1]) + " s to " + GeneralFloat(w.at[0]) + " W by t = " +
                                   GeneralFloat(w.when[0]) + " s and " + GeneralFloat(w.peak) + " W by t = " +
                                   GeneralFloat(t) +
                                   " s, more than a passive element's can under the circuit's sources: its model or "
                                   "its data make energy (a fitted model that is not passive, an inductance or "
                                   "capacitance that is not positive), and the run's values from there on are none of the "
                                   "circuit's.");
            // Shifts from the oldest end, so no value is overwritten before it is copied.
            for (int k = 2; k > 0; --k)
                w.at[k] = w.at[k - 1], w.when[k] = w.when[k - 1], w.share[k] = w.share[k - 1];
            w.at[0] = w.peak, w.when[0] = t, w.share[0] = share;
        }
        // With 2 J held and 500 J moved, 2.500002 J may come back. A NaN sum fails every
        // comparison, hence the separate test for a finite value.
        const double allowed = w.held * (1 + kHeldMargin) + kThroughput * w.moved;
        if (w.energy && (w.taken < -allowed || !std::isfinite(w.taken)))
            throw ESolverError("The run grows beyond what its sources can drive: " + w.element->Named() +
                               " has given back " + GeneralFloat(-w.taken) + " J by t = " + GeneralFloat(t) +
                               " s, more than the " + GeneralFloat(w.held) +
                               " J it held at t = 0. A passive element cannot: its model or its data make energy "
                               "(a negative resistance, a coupled inductance or capacitance that is not positive, "
                               "a fitted model that is not passive), and the run's values from there on are none of "
                               "the circuit's.");
    }
}

} // namespace rz::solver
