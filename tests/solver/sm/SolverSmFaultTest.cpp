// A sudden three-phase short circuit at the terminals of a machine that
// runs without load at rated voltage: each cycle's current swing follows
// the decaying envelope of the machine's reactances and time constants.
#include "tests/solver/sm/SmFixture.h"

#include "solver/elements/SolverSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace solver_sm_fault_test {

using namespace smtest;
// Runs one machine into three closing switches, then compares each recorded phase current with a
// closed-form envelope built from the same machine data. The fixture has to be started before
// elements are added, since they take the run's context, and built before it executes. The
// comparison works on whole 50 Hz windows counted from the fault, so the step, the fault time and
// the run length have to stay consistent.
constexpr double kPi = std::numbers::pi;

TEST(ShortCircuit, CurrentSwingFollowsTheTransientAndSubtransientEnvelope) {
    MachineData m;
    // The envelope below has no armature resistance term, so the default 0.002 is lowered to keep
    // its effect small.
    m.ra = 0.0005;
    m.outputs = (1 << 7) | (1 << 8) | (1 << 9);
    const double tf = 0.0101, f = 50, period = 1 / f, dt = 2e-5;
    SmRun s;
    TRunSettings set;
    // Ten periods after the fault give 10505 steps and 10506 samples, exactly what the size check
    // below asks for with start 506 and 1000 samples a cycle.
    set.Tmax = tf + 10 * period;
    s.Start("dt 2e-5\nfreq 50\n", set);
    s.AddDrawn(DrawMachine(s.c, m, "GEN"));
    for (const char* p : {"GENA", "GENB", "GENC"})
        s.Add(std::make_unique<TSolverSwitch>(s.run->Context(), solvertest::Drawn("TSWITCH", {tf, 1e3, 0, 0, 0}, {{p}, {"0"}}),
                                              TBuildOptions{}));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();

    const double zb = m.Zb();
    const double e = m.vpeak / std::sqrt(2.0);
    const double xd = m.xd * zb, xdp = m.xdp * zb, xdpp = m.xdpp * zb;
    // At t = 0 the terms collapse to the peak voltage over xdpp: 11268 V / 0.4761 ohm, about 23.7
    // kA.
    const auto envelope = [&](double t) {
        return std::sqrt(2.0) * e *
               (1 / xd + (1 / xdp - 1 / xd) * std::exp(-t / m.tdp) + (1 / xdpp - 1 / xdp) * std::exp(-t / m.tdpp));
    };
    const std::size_t perCycle = static_cast<std::size_t>(std::lround(period / dt));
    const std::size_t start = static_cast<std::size_t>(std::lround(tf / dt)) + 1;
    for (const char* phase : {"S1:IA", "S1:IB", "S1:IC"}) {
        const auto i = s.Column(phase);
        ASSERT_GE(i.size(), start + 10 * perCycle) << phase;
        // Before the fault the machine carries no current.
        EXPECT_LT(std::fabs(i[start / 2]), 1e-3 * envelope(0));
        // Cycle 0 is left out.
        for (std::size_t c = 1; c < 9; ++c) {
            const std::size_t from = start + c * perCycle;
            const auto [lo, hi] = std::minmax_element(i.begin() + static_cast<std::ptrdiff_t>(from),
                                                      i.begin() + static_cast<std::ptrdiff_t>(from + perCycle));
            const double tHi = static_cast<double>(hi - i.begin()) * dt - tf;
            const double tLo = static_cast<double>(lo - i.begin()) * dt - tf;
            // Half the peak-to-peak value cancels a constant offset in the phase current, which
            // the envelope does not contain.
            const double swing = (*hi - *lo) / 2;
            // The two extremes lie at different times on a decaying curve, so the envelope is
            // averaged over both.
            const double want = (envelope(tHi) + envelope(tLo)) / 2;
            EXPECT_NEAR(swing, want, 0.02 * want) << phase << " cycle " << c;
        }
    }
    EXPECT_EQ(s.run->Log().find("The speed"), std::string::npos);
}

} // namespace solver_sm_fault_test
