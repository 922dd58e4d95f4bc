// Scatter removal after a state change averages the solution back by half a
// step twice, and every element's own values with it: the currents that
// segment-switched branches record keep Kirchhoff's current law with their
// series resistor at every recorded point, and an element whose state moves
// in its event search (a hysteretic flux, a machine's update) moves in every
// step, the averaged ones included.
#include "EventsFixture.h"

#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverDiodeN.h"
#include "solver/elements/SolverNLinBranch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace solver_events_scatter_test {

using namespace eventstest;

namespace {

TDrawnData Recorded(TDrawnData d, std::vector<double> points = {}) {
    d.Output = 1;
    if (!points.empty()) {
        d.HasNonlin = true;
        d.Points = std::move(points);
    }
    return d;
}

// The recorded column of `name`.
std::vector<double> Column(const TSolverThread& run, const std::string& name) {
    const auto at = std::find(run.OutputNames.begin(), run.OutputNames.end(), name);
    EXPECT_NE(at, run.OutputNames.end()) << name;
    std::vector<double> v;
    if (at == run.OutputNames.end())
        return v;
    const auto col = static_cast<std::size_t>(at - run.OutputNames.begin());
    for (int r = 0; r < run.ResultRows; ++r)
        v.push_back(run.Results[static_cast<std::size_t>(r) * static_cast<std::size_t>(run.OutputCount) + col]);
    return v;
}

struct KclCase {
    const char* name;
    std::string netlist;
    std::function<std::unique_ptr<TSolverComp>(TRunContext&)> nonlinear, resistor;
    // The two recorded currents, the same current by Kirchhoff's law.
    const char *nonlinearCurrent, *resistorCurrent;
};

std::vector<KclCase> KclCases() {
    return {
        // Diode model 1: the reverse and forward slopes of two segments.
        {"PiecewiseLinearDiode", "dt 1e-5\ntmax 0.04\nfreq 50\nV N1 0 100 -90 50 0\n",
         [](TRunContext& run) {
             return std::make_unique<TSolverDiodeN>(
                 run, Recorded(Drawn("DIODEN", {1, 0.7, 0, 0.01, 0, 0, 1e6, 0, 0, 0, 100, 0.1, 0, 0}, {{"N1"}, {"N2"}})),
                 TBuildOptions{});
         },
         [](TRunContext& run) {
             return std::make_unique<TSolverBranch>(run, Recorded(Drawn("RESISTOR", {10}, {{"N2"}, {"0"}})),
                                                    TBuildOptions{});
         },
         "i: N1-N2", "i: N2-"},
        {"SaturatingInductor", "dt 1e-5\ntmax 0.04\nfreq 50\nV N1 0 200 -90 50 0\n",
         [](TRunContext& run) {
             return std::make_unique<TSolverNLinBranch>(
                 run, Recorded(Drawn("NLININD", {0, 0}, {{"N2"}, {"0"}}), {0.5, 0.3, 5, 0.4, 50, 0.45}),
                 TBuildOptions{});
         },
         [](TRunContext& run) {
             return std::make_unique<TSolverBranch>(run, Recorded(Drawn("RESISTOR", {10}, {{"N1"}, {"N2"}})),
                                                    TBuildOptions{});
         },
         "i: N2-", "i: N1-N2"},
        // Driven round its major loop from zero flux.
        {"HystereticInductor", "dt 1e-5\ntmax 0.04\nfreq 50\nV N1 0 400 -90 50 0\n",
         [](TRunContext& run) {
             return std::make_unique<TSolverNLinBranch>(
                 run, Recorded(Drawn("NLIND96", {0.3, 0.7, 0}, {{"N2"}, {"0"}}), {-0.4, -0.85, 0.1, 0, 0.5, 0.9, 2, 1.1}),
                 TBuildOptions{});
         },
         [](TRunContext& run) {
             return std::make_unique<TSolverBranch>(run, Recorded(Drawn("RESISTOR", {100}, {{"N1"}, {"N2"}})),
                                                    TBuildOptions{});
         },
         "i: N2-", "i: N1-N2"},
    };
}

class KirchhoffAfterChanges : public ::testing::TestWithParam<KclCase> {};

// Counts its own steps: it moves a clock by the step in each event search,
// as a machine moves in its update, and records the clock.
class TClock : public TSolverComp {
public:
    explicit TClock(TRunContext& run) : TSolverComp(run) {
        SetStateCount(1);
        Dynamic = true;
        HasEvents = true;
        Recorded = true;
    }
    int TimeStep(bool, int pass, double, double, double, bool&) override {
        if (pass == 0)
            std::copy(State.begin(), State.end(), OldState.begin());
        return kNoRowChanged;
    }
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    bool FindStateChange(TVector& times, double, double, double dt) override {
        times.SetSize(0, false);
        State[0] += dt;
        return false;
    }
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double, double, uint8_t) override {
        if (addNames && names)
            names->push_back("clock");
        RecordBuffer().assign(1, static_cast<float>(State[0]));
    }
};

} // namespace

TEST_P(KirchhoffAfterChanges, HoldsAtEveryRecordedPoint) {
    const KclCase& c = GetParam();
    NetRun r = MakeEventRun(c.netlist, [&](TSolverThread& run) {
        run.AddElement(c.nonlinear(run.Context()));
        run.AddElement(c.resistor(run.Context()));
    });
    ASSERT_TRUE(r.run->Settings.ScatterRemoval);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const auto a = Column(*r.run, c.nonlinearCurrent);
    const auto b = Column(*r.run, c.resistorCurrent);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 1000u);
    double peak = 0;
    for (double x : b)
        peak = std::max(peak, std::fabs(x));
    ASSERT_GT(peak, 1e-3);
    for (std::size_t k = 0; k < a.size(); ++k)
        ASSERT_NEAR(a[k], b[k], 1e-5 * peak) << "at step " << k;
    // The changes the averaging follows did happen.
    const std::string log = r.run->Log();
    EXPECT_TRUE(log.find("segment to") != std::string::npos || log.find("flux reversal") != std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(SegmentSwitched, KirchhoffAfterChanges, ::testing::ValuesIn(KclCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScatterRemoval, EveryElementMovesInEveryStep) {
    // A rectifier's diode changes twice a period; the clock beside it
    // records the time of every recorded point.
    NetRun r = MakeEventRun("dt 1e-4\ntmax 0.1\nfreq 50\nV N1 0 100 -90 50 0\nR N2 0 10\n", [](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverDiodeN>(
            run.Context(), Drawn("DIODEN", {1, 0.7, 0, 0.01, 0, 0, 1e6, 0, 0, 0, 100, 0.1, 0, 0}, {{"N1"}, {"N2"}}),
            TBuildOptions{}));
        run.AddElement(std::make_unique<TClock>(run.Context()));
    });
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const auto clock = Column(*r.run, "clock");
    ASSERT_EQ(clock.size(), 1001u);
    for (std::size_t k = 0; k < clock.size(); ++k)
        ASSERT_NEAR(clock[k], 1e-4 * static_cast<double>(k), 1e-7) << "at step " << k;
}

} // namespace solver_events_scatter_test
