#pragma once
// The run's own guard against a run that grows beyond what its sources can
// drive, whatever is recorded: a passive element (a branch, a line, a
// transformer) can give back no more energy than it held at the start, so
// one that does makes energy, and the run's results are not a solution of
// the circuit. The guard adds up the energy each element that is passive
// by nature but not by its construction takes in (a negative resistance, a
// coupled matrix that is not positive, a fitted line, a composite holding
// such parts), from the start's, and ends the run naming the first one to
// give back more than it held, and when. A watched element whose power
// grows by more than a passive one's can under bounded sources (at
// resonance it grows as a power of the time; past a pole in the right
// half-plane, by a factor that grows itself) ends the run the same way.
// A store that is not positive beside resistances that are (a star
// equivalent's negative branch) is held to the growth rule alone: its own
// energy falls below zero in a network that holds. Sources, machines,
// controls and models have energy of their own and are not watched;
// elements passive by their construction (positive R, L and C, lossless
// lines, switches) cannot make energy and are not watched either, so a
// network of them pays nothing.
#include <string>
#include <vector>

namespace rz::solver {

class TSolverComp;
class TSolverCompList;

class TEnergyGuard {
public:
    // Watches the elements of `elements` whose role is kWatched, and for
    // growth alone those whose role is kGrowthWatched.
    explicit TEnergyGuard(const TSolverCompList& elements);

    bool Empty() const { return watched_.empty(); }
    // The names of the watched elements.
    std::vector<std::string> Watched() const;
    // At t = 0, with the start's solution and states: what each holds.
    void Begin();
    // After a step taken whole, at time t, dt after the one before: adds
    // each element's energy; an element that has given back more than it
    // held at the start ends the run (ESolverError) naming it and t.
    void Step(double t, double dt);

    // The energy an element may give back beyond what it held at the start
    // before it counts as making energy: the trapezoidal sum of its power
    // differs from the energy its model moves by this part of what passed
    // through it, and a state at rest gives nothing back at all.
    static constexpr double kThroughput = 1e-3;
    static constexpr double kHeldMargin = 1e-6;
    // The power's growth is judged at checkpoints a quarter further in
    // steps each than the one before, and against the square of what drives
    // the network (the sources' largest magnitude so far): between two
    // checkpoints a passive element under sources that grow no more grows
    // by 1.25^m at most (m the power of time it grows with, two at a
    // resonance), or once by any factor as a source comes on; one that
    // grows by more than this three times running grows exponentially.
    static constexpr long kFirstCheckpoint = 16;
    static constexpr double kCheckpointSpacing = 1.25;
    static constexpr double kGrowth = 8;

private:
    struct TWatched {
        const TSolverComp* element;
        // Held to the energy rule as well as to the growth rule.
        bool energy = true;
        // The energy held at the start, the energy taken in since (negative:
        // given back), what passed through in either direction, and the
        // power at the latest step.
        double held = 0;
        double taken = 0;
        double moved = 0;
        double power = 0;
        // The largest power magnitude so far, and at the last three
        // checkpoints (the latest first) with their times and their part of
        // the square of what drove the network by then.
        double peak = 0;
        double at[3] = {0, 0, 0};
        double when[3] = {0, 0, 0};
        double share[3] = {0, 0, 0};
    };
    std::vector<TWatched> watched_;
    // The sources, and the largest sum of their magnitudes so far.
    std::vector<const TSolverComp*> sources_;
    double drive_ = 0;
    long steps_ = 0;
    long nextCheckpoint_ = kFirstCheckpoint;
};

} // namespace rz::solver
