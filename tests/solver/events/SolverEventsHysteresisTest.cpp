// The hysteretic inductor: the loop made of a single-valued curve, the
// residual-flux rule, its start without a steady state, an initial point
// outside the loop, and a sine-driven inner loop that closes on itself.
#include "EventsFixture.h"

#include "solver/elements/SolverNLinBranch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_events_hysteresis_test {

using namespace eventstest;

namespace {

TDrawnData WithPoints(TDrawnData d, std::vector<double> points) {
    d.HasNonlin = true;
    d.Points = std::move(points);
    return d;
}

// The ascending branch of a major loop: coercive current 0.1 A.
const std::vector<double> kLoop = {-0.4, -0.85, 0.1, 0, 0.5, 0.9, 2, 1.1};

struct TableCase {
    const char* name;
    const char* support;
    std::vector<double> data;
    std::vector<double> points;
    std::vector<double> wantX;
    double wantData1, wantData2;
};

class HysteresisTable : public ::testing::TestWithParam<TableCase> {};

} // namespace

TEST_P(HysteresisTable, PreparesTheLoop) {
    const TableCase& c = GetParam();
    Bench b(2, 1, 1e-4);
    TSolverNLinBranch e(b.Run, WithPoints(Drawn(c.support, c.data, {{"A"}, {"0"}}), c.points), TBuildOptions{});
    e.Prepare();
    EXPECT_EQ(e.Kind, TCompName::cnNLIND96);
    ASSERT_EQ(e.CurveX.size(), c.wantX.size());
    for (std::size_t k = 0; k < c.wantX.size(); ++k)
        EXPECT_NEAR(e.CurveX[k], c.wantX[k], 1e-12) << k;
    EXPECT_NEAR(e.GetData(1), c.wantData1, 1e-12);
    EXPECT_NEAR(e.GetData(2), c.wantData2, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HysteresisTable,
    ::testing::Values(
        // w = (0.34 / 1) / 2 / (0.8 + 0.9) = 0.1 moves the inner abscissae;
        // then data 1 and 2 hold 8888 and 0, and the residual-flux rule
        // gives the segment through zero current: (0, -0.5) to (0.2, 0.5).
        TableCase{"SingleValuedCurveBecomesALoop", "TARSK98", {0.34, 1, 0},
                  {0.1, 0.5, 0.5, 0.8, 2, 0.9, 10, 1.0},
                  {-10, -2, -10, -2, -0.4, 0, 0.2, 0.6, 2, 10}, 0.1, 0.5},
        // The 8888 rule on a drawn loop: zero current on (-0.4, -0.85) to (0.1, 0).
        TableCase{"ResidualFluxRule", "NLIND96", {8888, 0, 0}, kLoop, {-2, -0.5, -0.4, 0.1, 0.5, 2}, 0.1, 0.17}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hysteresis, StartsAtTheFluxOfData3WhenTheVoltageComes) {
    Bench b(2, 1, 1e-4);
    TSolverNLinBranch e(b.Run, WithPoints(Drawn("NLIND96", {0.3, 0.7, 0.2}, {{"A"}, {"0"}}), kLoop),
                        TBuildOptions{});
    Number(e, {0, -1});
    e.Prepare();
    bool iterate = false;
    EXPECT_EQ(e.TimeStep(true, 0, 1, 1e-4, 0, iterate), 0);
    EXPECT_FALSE(e.LoopReady[0]);
    EXPECT_EQ(b.Y->GetValue(0, 0), 0.0);
    b.X.SetValue(0, 5);
    EXPECT_LT(e.TimeStep(false, 0, 2, 1e-4, 0, iterate), kNoRowChanged);
    ASSERT_TRUE(e.LoopReady[0]);
    EXPECT_TRUE(e.Active[0]);
    // The step starts at that flux: a turning point it finds lies there.
    EXPECT_EQ(e.OldState[1], 0.2);
    // The flux of data 3 and zero current, then the step's history.
    const double g = e.SegmentG[0];
    EXPECT_GT(g, 0);
    EXPECT_DOUBLE_EQ(b.Y->GetValue(0, 0), g);
    EXPECT_DOUBLE_EQ(e.State[1], 0.2);
}

TEST(Hysteresis, InitialPointOutsideTheLoopIsLogged) {
    Bench b(2, 1, 1e-4);
    TSolverNLinBranch e(b.Run, WithPoints(Drawn("NLIND96", {0.3, 0.7, 0}, {{"A"}, {"B"}}), kLoop), TBuildOptions{});
    Number(e, {0, 1});
    e.Prepare();
    e.Active[0] = 1;
    // Flux 0.8 at zero current lies above the descending branch.
    e.InitHysteresis(0, 1e-4, 1.0, 0, 0.8);
    EXPECT_EQ(b.Run.Log, "Type 96 inductor between nodesA-B has initial operation point outside hysteresis loop.\r\n");
    EXPECT_DOUBLE_EQ(e.UpOffset[0], e.DownOffset[0]);
    b.Run.Log.clear();
    e.InitHysteresis(0, 1e-4, 1.0, 0, 0.0);
    EXPECT_EQ(b.Run.Log, "");
    EXPECT_EQ(e.ReversalFlux[0], -1.0);
}

TEST(Hysteresis, SineDrivenInnerLoopCloses) {
    // A 0.3 A current at 50 Hz, between the coercive current and the knee,
    // with a large resistor beside the inductor.
    const auto state = [](double tmax) {
        const std::string netlist = "dt 2e-6\ntmax " + std::to_string(tmax) +
                                    "\nfreq 50\nI N2 0 0.3 0 50 -1\nR N2 0 10000\n";
        TSolverNLinBranch* l = nullptr;
        TRunSettings plain;
        plain.ScatterRemoval = false;
        NetRun r = MakeEventRun(
            netlist,
            [&](TSolverThread& run) {
                auto e = std::make_unique<TSolverNLinBranch>(
                    run.Context(), WithPoints(Drawn("NLIND96", {0.3, 0.7, 0}, {{"N2"}, {"0"}}), kLoop),
                    TBuildOptions{});
                l = e.get();
                run.AddElement(std::move(e));
            },
            plain);
        r.run->Execute();
        EXPECT_FALSE(r.run->Failed) << r.run->Log();
        EXPECT_NE(r.run->Log().find("flux reversal"), std::string::npos);
        double peak = 0;
        const auto n2 = static_cast<std::size_t>(r.Row("N2"));
        for (const auto& v : r.capture->Values)
            peak = std::max(peak, std::fabs(v[n2]));
        return std::vector<double>{l->State[1], l->State[2], peak};
    };
    // A turning point is taken at the flux of the step's start: the loop
    // creeps by a flux that falls with the square of the step (3e-4 Wb a
    // cycle at 0.1 ms, 2e-6 Wb at 10 us); at 2 us it closes within 1e-6.
    const auto a = state(0.1);
    const auto b = state(0.12);
    EXPECT_NEAR(a[1], b[1], 1e-6);
    EXPECT_NEAR(a[0], b[0], 1e-6);
    // Inside the major loop: the flux stays below the knee.
    EXPECT_LT(std::fabs(a[0]), 0.9);
}

// A single-valued curve made a loop of 1 W, started without a steady state
// at a flux of its own, the source a sine from t = 0 behind R and L: the
// current follows the typed curve at the flux the source drives, against
// the flux integration of tests/tools/hyst_start_ref.py. Starts above the
// loop's narrow width at zero current (the flux moving on outward), inside
// it, and moving toward zero.
TEST(Hysteresis, StartWithoutSteadyStateFollowsTheCurveFromItsFlux) {
    const double rated = 15556 / (2 * std::numbers::pi * 50);
    const std::vector<double> curve = {0.2, 0.85 * rated, 0.5, 0.97 * rated, 1.5, 1.07 * rated,
                                       20,  1.17 * rated, 400, 1.3 * rated};
    std::string points;
    for (double v : curve)
        points += (points.empty() ? "" : ",") + std::to_string(v);
    struct Case {
        double psi0;  // pu of the rated flux
        double phase; // of the source's sine, degrees
    };
    for (const Case& k : {Case{0.5, 0}, Case{0.8, 0}, Case{0.002, 0}, Case{0.5, 180}}) {
        SCOPED_TRACE("psi0 " + std::to_string(k.psi0) + " pu, phase " + std::to_string(k.phase));
        const double dt = 1e-5, tmax = 0.012;
        const std::string netlist = "dt 1e-05\ntmax 0.012\nfreq 50\nV N1 0 15556 " + std::to_string(k.phase - 90) +
                                    " 50 0\nRLC N1 N2 3.993 0.04444 0\nR N2 N3 0.001\n";
        TRunSettings plain;
        plain.ScatterRemoval = false;
        NetRun r = MakeEventRun(
            netlist,
            [&](TSolverThread& run) {
                run.AddElement(std::make_unique<TSolverNLinBranch>(
                    run.Context(), WithPoints(Drawn("TARSK98", {1, 50, k.psi0 * rated}, {{"N3"}, {"0"}}), curve),
                    TBuildOptions{}));
            },
            plain);
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        const auto ref = ScriptRows("hyst_start_ref.py",
                                    {"V=15556", "f=50", "phi=" + std::to_string(k.phase), "R=3.993", "L=0.04444",
                                     "psi0=" + std::to_string(k.psi0 * rated), "T=" + std::to_string(tmax),
                                     "dt=" + std::to_string(dt), "points=" + points});
        const auto n2 = static_cast<std::size_t>(r.Row("N2")), n3 = static_cast<std::size_t>(r.Row("N3"));
        ASSERT_GE(r.capture->Values.size(), ref.size() - 1);
        double peak = 0, worst = 0;
        for (std::size_t j = 1; j < ref.size(); ++j) {
            const auto& v = r.capture->Values[j];
            const double i = (v[n2] - v[n3]) / 0.001;
            peak = std::max(peak, std::fabs(ref[j][1]));
            worst = std::max(worst, std::fabs(i - ref[j][1]));
            if (j == 50) {
                EXPECT_NEAR(i, ref[j][1], 0.05 + 0.01 * std::fabs(ref[j][1])) << "at 0.5 ms";
            }
        }
        // The loop's width of a few milliamperes and the step's error.
        EXPECT_LT(worst, 2e-3 * peak + 0.05) << "peak " << peak;
    }
}

} // namespace solver_events_hysteresis_test
