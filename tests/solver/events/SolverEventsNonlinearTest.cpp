// Nonlinear branches: the compensated kinds beside a reference stepping
// the same trapezoidal nodal equations, the segment-switching kinds beside
// ngspice, and the edge cases of characteristics, gaps and segment changes.
#include "EventsFixture.h"

#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/transformers/SolverSatTrafo.h"
#include "solver/tacs/SolverTACS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace solver_events_nonlinear_test {

using namespace eventstest;

namespace {

// A control signal of its own: 50 + 30 sin(2 pi 30 t) at control node RCTL.
class TResistanceSignal : public TSolverTACS {
public:
    // The node name RCTL matches the third node of the TACSRES case, which is how the branch finds
    // this signal. The reference is handed over to the element, which then owns it.
    explicit TResistanceSignal(TRunContext& run) : TSolverTACS(run) {
        Kind = TCompName::cnTACS;
        auto ref = std::make_unique<TNodeRef>("RCTL", 10, this, "", 1);
        AddOwnRef(std::move(ref));
    }
    // The signal runs between 20 and 80, so the resistance it controls stays away from zero. It
    // writes a control value and no matrix entry, hence the answer that no row changed.
    int TimeStep(bool, int, double t, double, double, bool&) override {
        WorkSpace->Signals->SetValue(NodeIndex(0), 50 + 30 * std::sin(2 * 3.14159265358979323846 * 30 * t));
        return kNoRowChanged;
    }
};

// Points are one flat list of pairs, the current first and then the voltage or flux. The drawn
// data is taken by value, so the caller's copy stays as it was.
TDrawnData WithPoints(TDrawnData d, std::vector<double> points) {
    d.HasNonlin = true;
    d.Points = std::move(points);
    return d;
}

// args goes to the reference script as it stands, but the test also reads it by position to build
// the netlist: 1 is the step, 2 the end time, 3 the amplitude, 4 the frequency, 5 the series
// resistance and 6 the capacitance. What follows describes the element to the script.
struct OracleCase {
    const char* name;
    TDrawnData element;
    std::vector<std::string> args;
};

// The characteristic is stated twice, as points for the element and as arguments for the script,
// and both must agree. For the gap resistor the element gets three positive points, whereas the
// script gets six currents from -100 to 100 and then six voltages from -180 to 180.
std::vector<OracleCase> OracleCases() {
    // i = 0.5 (v/100)^20 at four points: one segment.
    std::vector<double> mov;
    for (double v : {90.0, 100.0, 110.0, 120.0}) {
        // At 110 V this gives 0.5 * 1.1^20 = 3.36 A, at 90 V 0.061 A. As all points lie on one
        // power law, the exponent between neighbours is 20 throughout and matches the 20 given to
        // the script.
        mov.push_back(0.5 * std::pow(v / 100, 20));
        mov.push_back(v);
    }
    const std::vector<double> gap = {1, 100, 10, 150, 100, 180};
    const std::vector<double> flux = {0.1, 0.5, 1, 0.6, 10, 0.7};
    return {
        {"Arrester", WithPoints(Drawn("MOVN", {100, 0, 0, 1, 1, 0.01, 1e-3}, {{"N2"}, {"0"}}), mov),
         {"mov", "1e-5", "0.02", "200", "50", "10", "1e-6", "100", "0.5", "20", "1e-3"}},
        {"GapResistor", WithPoints(Drawn("NLRES92", {-1, 0.5, 150}, {{"N2"}, {"0"}}), gap),
         {"gap92", "1e-5", "0.02", "200", "50", "10", "1e-6", "0.5", "150", "-100", "-10", "-1", "1", "10", "100",
          "-180", "-150", "-100", "100", "150", "180"}},
        {"TrueNonlinearInductor", WithPoints(Drawn("NLIND93", {1, 1}, {{"N2"}, {"0"}}), flux),
         {"ind93", "1e-5", "0.04", "100", "50", "1", "1e-6", "-10", "-1", "-0.1", "0.1", "1", "10", "-0.7", "-0.6",
          "-0.5", "0.5", "0.6", "0.7"}},
        {"ControlledResistance", Drawn("TACSRES", {100}, {{"N2"}, {"0"}, {"RCTL"}}),
         {"tacsres", "1e-5", "0.02", "100", "50", "10", "1e-6"}},
    };
}

class CompensatedOracle : public ::testing::TestWithParam<OracleCase> {};

} // namespace

// The netlist is put together from the script's own arguments, so both sides step the same circuit
// with the same step. Since they solve the same discretised equations, the samples have to agree
// to 1e-9 of the peak, far closer than two different methods would.
TEST_P(CompensatedOracle, MatchesTheTrapezoidalReference) {
    const OracleCase& c = GetParam();
    const auto want = ScriptRows("nonlin_trap_ref.py", c.args);
    ASSERT_GT(want.size(), 100u);
    std::ostringstream net;
    net << "dt " << c.args[1] << "\ntmax " << c.args[2] << "\nfreq 50\nV N1 0 " << c.args[3] << " -90 " << c.args[4]
        << " 0\nR N1 N2 " << c.args[5] << "\nC N2 0 " << c.args[6] << "\n";
    const TDrawnData element = c.element;
    const bool control = std::string(c.name) == "ControlledResistance";
    NetRun r = MakeEventRun(net.str(), [&](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverNLinBranch>(run.Context(), element, TBuildOptions{}));
        if (control)
            run.AddElement(std::make_unique<TResistanceSignal>(run.Context()));
    });
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const auto n2 = static_cast<std::size_t>(r.Row("N2"));
    ASSERT_EQ(r.capture->Values.size(), want.size());
    // The tolerance is taken from the largest voltage, as one relative to the sample would shrink
    // to nothing at a zero crossing.
    double peak = 0;
    for (const auto& row : want)
        peak = std::max(peak, std::fabs(row[1]));
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(r.capture->Values[i][n2], want[i][1], 1e-9 * peak) << "t=" << want[i][0];
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompensatedOracle, ::testing::ValuesIn(OracleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct SpiceCase {
    const char* name;
    bool inductor;
};

class SegmentsNgspice : public ::testing::TestWithParam<SpiceCase> {};

} // namespace

// ngspice gets the characteristic as a piecewise linear current source and the solver gets it as
// points. The two use different steps and methods, so the agreement asked for is 1e-3 of the peak,
// at the times that both have.
TEST_P(SegmentsNgspice, MatchesBehaviouralSources) {
    const bool inductor = GetParam().inductor;
    // The saturated inductor's last segment is a millihenry: without a
    // capacitor beside it no resonance tests the step.
    const std::string passive = std::string("dt 1e-5\ntmax 0.04\nfreq 50\nV N1 0 200 -90 50 0\nR N1 N2 10\n") +
                                (inductor ? "" : "C N2 0 1e-6\n");
    std::vector<std::string> nodes;
    std::string deck = SpiceCards(passive, false, nodes);
    // Positive halves, mirrored by the element.
    const std::vector<double> points = inductor ? std::vector<double>{0.5, 0.3, 5, 0.4, 50, 0.45}
                                                : std::vector<double>{1, 100, 10, 150, 100, 180};
    std::ostringstream pwl;
    // pwl needs its abscissa in rising order, so the mirrored half is written from the last point
    // back to the first. For the resistor that gives -180, -100, -150, -10, -100, -1: the voltage
    // or flux (2k + 1) comes before the current (2k).
    for (int k = 2; k >= 0; --k)
        pwl << ", " << -points[static_cast<std::size_t>(2 * k + 1)] << ", " << -points[static_cast<std::size_t>(2 * k)];
    // The pairs -100, -1 and 100, 1 now stand next to each other, and the straight line between
    // them is the middle segment through zero.
    for (int k = 0; k < 3; ++k)
        pwl << ", " << points[static_cast<std::size_t>(2 * k + 1)] << ", " << points[static_cast<std::size_t>(2 * k)];
    // The flux is the integral of the voltage: G9 feeds a current equal to V(N2) into a capacitor
    // of 1 F, so V(f) rises by V(N2) per second and serves as the abscissa of the table.
    if (inductor)
        deck += "G9 0 f N2 0 1\nC9 f 0 1\nB9 N2 0 I=pwl(V(f)" + pwl.str() + ")\n";
    else
        deck += "B9 N2 0 I=pwl(V(N2)" + pwl.str() + ")\n";
    // The largest internal step is 1e-6, a tenth of the solver's, so that ngspice's own error
    // stays small beside the tolerance.
    const auto rows = Ngspice(deck, "tran 1e-5 0.04 0 1e-6 uic", nodes);
    ASSERT_GT(rows.size(), 100u);
    TDrawnData element = WithPoints(Drawn(inductor ? "NLININD" : "NLINRES", {0, 0, 0, 0}, {{"N2"}, {"0"}}), points);
    TRunSettings plain;
    plain.ScatterRemoval = false;
    NetRun r = MakeEventRun(
        passive,
        [&](TSolverThread& run) {
            run.AddElement(std::make_unique<TSolverNLinBranch>(run.Context(), element, TBuildOptions{}));
        },
        plain);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    std::map<long, std::size_t> byStep;
    for (std::size_t i = 0; i < r.capture->Times.size(); ++i)
        byStep[std::lround(r.capture->Times[i] / 1e-5)] = i;
    double peak = 0;
    for (const auto& row : rows)
        peak = std::max(peak, std::fabs(row[2]));
    int compared = 0;
    const auto n2 = static_cast<std::size_t>(r.Row("N2"));
    for (const auto& row : rows) {
        const long n = std::lround(row[0] / 1e-5);
        // ngspice chooses its own time points, so a row counts when it lies within 1e-9 s of a
        // whole step. The step is looked up with count first, because byStep[n] would insert index
        // 0 for an unknown one.
        if (std::fabs(row[0] - n * 1e-5) > 1e-9 || !byStep.count(n))
            continue;
        ASSERT_NEAR(r.capture->Values[byStep[n]][n2], row[2], 1e-3 * peak) << row[0];
        ++compared;
    }
    // 0.04 s holds 4000 steps; without this floor a filter that let nothing through would pass.
    EXPECT_GT(compared, 3000);
    EXPECT_NE(r.run->Log().find("Nonlinear branch N2- increase segment to "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SegmentsNgspice,
                         ::testing::Values(SpiceCase{"Resistor", false}, SpiceCase{"Inductor", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Prepare mirrors the two points about zero, giving four points and three segments numbered from
// 0. Segment 1, from (-1, -100) to (1, 100), is the start: its conductance is 2 / 200 = 0.01 and
// its line passes through zero, so the current offset is 0.
TEST(NonlinearEdges, PositiveHalfBecomesOddWithTheMiddleSegmentFirst) {
    Bench b(2);
    TSolverNLinBranch e(b.Run, WithPoints(Drawn("NLINRES", {0, 0, 0, 0}, {{"A"}, {"0"}}), {1, 100, 10, 150}),
                        TBuildOptions{});
    e.Prepare();
    EXPECT_EQ(e.CurveX, (std::vector<double>{-10, -1, 1, 10}));
    EXPECT_EQ(e.CurveY, (std::vector<double>{-150, -100, 100, 150}));
    EXPECT_EQ(e.Segment[0], 1);
    EXPECT_DOUBLE_EQ(e.SegG[1], 0.01);
    EXPECT_DOUBLE_EQ(e.SegI[1], 0.0);
}

// Segment -1 stands for the open gap. The voltage goes from 230 to 250 within the step, so the
// flashover value of 240 is met at 10 / 20 = 0.5 of it. 240 lies between the points at 200 and
// 300, which is segment 2 counted from 0, and its conductance of 1 / 100 is what has to arrive in
// the matrix.
TEST(NonlinearEdges, GapClosesOnTheSegmentHoldingTheVoltage) {
    Bench b(2, 1, 1e-3);
    TSolverNLinBranch e(b.Run,
                        WithPoints(Drawn("NLINRES", {240, 0, 1, 10}, {{"A"}, {"B"}}),
                                   {0, 0, 1, 100, 2, 200, 3, 300, 4, 400}),
                        TBuildOptions{});
    Number(e, {0, 1});
    e.Prepare();
    EXPECT_EQ(e.Segment[0], -1);
    bool iterate = false;
    e.TimeStep(true, 0, 1, 1e-3, 0, iterate);
    b.XOld.SetValue(0, 230);
    b.X.SetValue(0, 250);
    TVector times;
    ASSERT_TRUE(e.FindStateChange(times, 11, 10, 1e-3));
    EXPECT_NEAR(times.GetValue(0), 0.5, 1e-9);
    EXPECT_EQ(e.GetData(3), 3);
    // FindStateChange notes the pending change and ChangeState carries it out, so the order
    // matters. A result below kNoRowChanged says that a matrix row was altered.
    EXPECT_LT(e.ChangeState(0, 1e-3, 0.0105), kNoRowChanged);
    EXPECT_EQ(e.Segment[0], 2);
    EXPECT_NE(b.Run.Log.find("Nonlinear branch A-B gap closes on segment 2 @ time=0.0105\r\n"), std::string::npos)
        << b.Run.Log;
    EXPECT_DOUBLE_EQ(b.Y->GetValue(0, 0), 0.01);
}

// The two segments meet at 100 V and both have a conductance of 0.01. Going from 90 to 110 V is
// still found as a change, but carrying it out leaves the matrix and the log as they were and
// reports no changed row.
TEST(NonlinearEdges, EqualConductanceChangesNothing) {
    Bench b(2);
    TSolverNLinBranch e(b.Run, WithPoints(Drawn("NLINRES", {0, 0, 0, 0}, {{"A"}, {"0"}}), {0, 0, 1, 100, 2, 200}),
                        TBuildOptions{});
    Number(e, {0, -1});
    e.Prepare();
    bool iterate = false;
    e.TimeStep(true, 0, 1, 1e-3, 0, iterate);
    const std::string before = b.Run.Log;
    b.XOld.SetValue(0, 90);
    b.X.SetValue(0, 110);
    TVector times;
    ASSERT_TRUE(e.FindStateChange(times, 2, 1, 1e-3));
    EXPECT_EQ(e.ChangeState(0, 1e-3, 0.0015), kNoRowChanged);
    EXPECT_EQ(b.Run.Log, before);
    EXPECT_DOUBLE_EQ(b.Y->GetValue(0, 0), 0.01);
}

// A first data item of -1 in place of a flashover voltage means there is no gap to wait for: after
// Prepare the branch is on its middle segment and active, so the phasor solution already sees its
// conductance.
TEST(NonlinearEdges, NegativeFlashoverConductsFromTheStart) {
    Bench b(2);
    TSolverNLinBranch e(b.Run, WithPoints(Drawn("NLINRES", {-1, 0, 0, 0}, {{"A"}, {"0"}}), {1, 100, 10, 150}),
                        TBuildOptions{});
    Number(e, {0, -1});
    e.Prepare();
    EXPECT_EQ(e.Segment[0], 1);
    EXPECT_TRUE(e.Active[0]);
    TCSparseMatrix y(2, 2, 40, nullptr);
    TCVector i(2);
    e.StampPhasor(y, i, 50, false);
    // The secant of the middle segment's first point.
    EXPECT_DOUBLE_EQ(y.GetValue(0, 0).Re, -1.0 / -100);
}

// Two points with the same flux would need a segment whose slope is (2 - 1) / 0. Prepare refuses
// the curve with an exception that carries the element's Id, here L99.
TEST(NonlinearEdges, SharedOrdinateStopsTheSetUp) {
    Bench b(2);
    TDrawnData d = WithPoints(Drawn("NLININD", {1, 1}, {{"A"}, {"0"}}), {1, 0.5, 2, 0.5});
    d.Id = "L99";
    TSolverNLinBranch e(b.Run, d, TBuildOptions{});
    try {
        e.Prepare();
        ADD_FAILURE();
    } catch (const ESolverError& err) {
        EXPECT_NE(std::string(err.what()).find("L99"), std::string::npos) << err.what();
    }
}

namespace {

struct ShapeCase {
    const char* name;
    const char* support;
    std::vector<double> data;
    std::vector<double> points;
    const char* refusal; // a part of the message; empty: accepted
};

// Every kind whose characteristic is cut into segments (straight ones, or
// the arrester's exponential ones), beside the shapes that no segment can
// stand on.
std::vector<ShapeCase> ShapeCases() {
    // The curve drops from 45 to 40 at its second point and rises again after it, so comparing the
    // end points alone would let it through.
    const std::vector<double> falling = {1, 45, 20, 40, 2000, 72};
    const std::vector<double> sameY = {1, 0.5, 2, 0.5, 3, 0.9};
    const std::vector<double> sameX = {1, 0.5, 1, 0.7, 3, 0.9};
    const std::vector<double> backwards = {2, 0.5, 1, 0.7, 3, 0.9};
    const std::vector<double> rising = {1, 0.5, 2, 0.7, 3, 0.9};
    // The expected texts quote point 2 and the point before it with their numbers, so they change
    // with the vectors above. The same drop reads as flux for an inductor and as voltage for a
    // resistor.
    const char* fallsY = "The characteristic falls: the flux of point 2 (20, 40) after point 1 (1, 45)";
    const char* fallsV = "The characteristic falls: the voltage of point 2 (20, 40) after point 1 (1, 45)";
    const char* fallsX = "The characteristic falls: the current of point 2 (1, 0.7) after point 1 (2, 0.5)";
    const char* shared = "share the ordinate";
    const char* still = "point 2 (1, 0.7) after point 1 (1, 0.5) has the same current";
    const std::vector<double> ind = {1, 1};
    const std::vector<double> res = {0, 0, 0, 0};
    const std::vector<double> r92 = {-1, 0.5, 150};
    const std::vector<double> hys = {0.3, 0.7, 0};
    const std::vector<double> tarsk = {0.34, 1, 0};
    const std::vector<double> mov = {100, 0, 0, 1, 1, 0.01, 1e-3};
    return {
        {"InductorFalling", "NLININD", ind, falling, fallsY},
        {"InductorSameFlux", "NLININD", ind, sameY, shared},
        {"InductorSameCurrent", "NLININD", ind, sameX, still},
        {"InductorCurrentBack", "NLININD", ind, backwards, fallsX},
        {"InductorRising", "NLININD", ind, rising, ""},
        {"CompensatedInductorFalling", "NLIND93", ind, falling, fallsY},
        {"CompensatedInductorSameCurrent", "NLIND93", ind, sameX, still},
        {"CompensatedInductorRising", "NLIND93", ind, rising, ""},
        {"ResistorFalling", "NLINRES", res, falling, fallsV},
        {"ResistorSameVoltage", "NLINRES", res, sameY, shared},
        {"ResistorCurrentBack", "NLINRES", res, backwards, fallsX},
        // A stretch of constant current is a resistor's open segment.
        {"ResistorSameCurrent", "NLINRES", res, sameX, ""},
        {"GapResistorFalling", "NLRES92", r92, falling, fallsV},
        {"GapResistorRising", "NLRES92", r92, rising, ""},
        {"HystereticOnePoint", "NLIND96", hys, {1, 0.5}, "needs at least two points of its characteristic, it has 1"},
        {"HystereticFalling", "NLIND96", hys, falling, fallsY},
        {"HystereticSameFlux", "NLIND96", hys, sameY, shared},
        {"HystereticSameCurrent", "NLIND96", hys, sameX, still},
        {"HystereticRising", "NLIND96", hys, {-0.4, -0.85, 0.1, 0, 0.5, 0.9, 2, 1.1}, ""},
        {"LossCurveOnePoint", "TARSK98", tarsk, {1, 0.5}, "needs at least two points"},
        {"LossCurveFalling", "TARSK98", tarsk, falling, fallsY},
        {"LossCurveSameCurrent", "TARSK98", tarsk, sameX, still},
        {"LossCurveRising", "TARSK98", tarsk, {0.1, 0.5, 0.5, 0.8, 2, 0.9, 10, 1.0}, ""},
        {"ArresterFalling", "MOVN", mov, {0.001, 100, 1, 90, 100, 150},
         "The characteristic falls: the voltage of point 2 (1, 90) after point 1 (0.001, 100)"},
        {"ArresterSameCurrent", "MOVN", mov, {0.001, 100, 0.001, 110, 100, 150}, "has the same current"},
        {"ArresterRising", "MOVN", mov, {0.001, 90, 1, 100, 100, 150}, ""},
    };
}

class CharacteristicShapes : public ::testing::TestWithParam<ShapeCase> {};

} // namespace

// An accepted shape must also leave no negative conductance behind, which the absence of an
// exception alone would not show. A refused one must give both the reason and the element's Id,
// K7.
TEST_P(CharacteristicShapes, StandOrAreRefusedByName) {
    const ShapeCase& c = GetParam();
    Bench b(2, 1, 1e-4);
    TDrawnData d = WithPoints(Drawn(c.support, c.data, {{"A"}, {"0"}}), c.points);
    d.Id = "K7";
    TSolverNLinBranch e(b.Run, d, TBuildOptions{});
    if (!*c.refusal) {
        EXPECT_NO_THROW(e.Prepare());
        for (double g : e.SegG)
            EXPECT_GE(g, 0) << "a segment of negative slope";
        return;
    }
    try {
        e.Prepare();
        ADD_FAILURE() << "not refused";
    } catch (const ESolverError& err) {
        const std::string what = err.what();
        EXPECT_NE(what.find(c.refusal), std::string::npos) << what;
        EXPECT_NE(what.find(" K7"), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CharacteristicShapes, ::testing::ValuesIn(ShapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A resistor that asks for the other of two segments at every solution:
// the kind of state a falling characteristic gave, with nowhere to stay.
class TFlipper : public TSolverNLinBranch {
public:
    using TSolverNLinBranch::TSolverNLinBranch;
    // The base class runs first, then its answer is overwritten with a change between segments 1
    // and 2. The time is a ten-thousandth of the remaining step, and the small constant keeps it
    // above zero. After 200 such changes about 0.9999^200 = 98 % of the step would still be left,
    // so the step would not run out by itself.
    bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) override {
        TSolverNLinBranch::FindStateChange(times, stepEnd, stepStart, dt);
        PendingChange[0] = Segment[0] == 1 ? TSwap::swIncrease : TSwap::swDecrease;
        times.SetValue(0, 1e-4 * (stepEnd - stepStart) + 1e-12);
        return true;
    }
};

} // namespace

// Every change finds the next at once, a ten-thousandth of what is left of
// the step later: the run ends naming the element instead of creeping on
// and logging each.
TEST(NonlinearEdges, EndlessStateChangesEndTheRunNamingTheElement) {
    {
        const bool interpolate = true;
        TRunSettings s;
        s.Interpolate = interpolate;
        s.PrintNonlinTimes = true;
        NetRun r = MakeEventRun(
            "dt 1e-4\ntmax 0.01\nfreq 50\nV N1 0 10 0 50 -1\nR N1 N2 10\n",
            [](TSolverThread& run) {
                TDrawnData d = WithPoints(Drawn("NLINRES", {0, 0, 0, 0}, {{"N2"}, {"0"}}), {1, 1, 10, 2});
                d.Id = "F1";
                run.AddElement(std::make_unique<TFlipper>(run.Context(), d, TBuildOptions{}));
            },
            s);
        r.run->Execute();
        ASSERT_TRUE(r.run->Failed) << interpolate << r.run->Log().substr(0, 3000);
        const std::string log = r.run->Log();
        EXPECT_NE(log.find("F1 (phase 1) changed 200 times within one time step"), std::string::npos)
            << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        EXPECT_LT(log.size(), std::size_t{1} << 20);
    }
}

// A log that grows past its limit says so once and takes no more lines
// but the run's closing ones, kept in memory and handed to a sink alike.
TEST(NonlinearEdges, TheListingStopsGrowingAtItsLimit) {
    for (const bool streamed : {false, true}) {
        TRunSettings s;
        s.PrintNonlinTimes = true;
        s.Interpolate = false;
        // A 5000 Hz source with a step of 1e-5 s has 20 steps to a period and 500 periods in the
        // run, so the resistor keeps crossing its segments and the listing fills quickly.
        const std::string net = "dt 1e-5\ntmax 0.1\nfreq 50\nV N1 0 200 0 5000 -1\nR N1 N2 10\n";
        const auto add = [](TSolverThread& run) {
            TDrawnData d = WithPoints(Drawn("NLINRES", {0, 0, 0, 0}, {{"N2"}, {"0"}}), {1, 1, 10, 2, 100, 3});
            d.Id = "R5";
            run.AddElement(std::make_unique<TSolverNLinBranch>(run.Context(), d, TBuildOptions{}));
        };
        // Every event line listed: the log grows with the run.
        NetRun full = MakeEventRun(net, add, s);
        // Lifts the cap on event lines, which would otherwise hold the log down before the byte
        // limit comes into play.
        full.run->Context().EventLinesListed = UINT64_MAX;
        full.run->Execute();
        ASSERT_FALSE(full.run->Failed) << full.run->Log();
        const std::size_t fullSize = full.run->Log().size();
        // Twice the limit set below, so the second run is bound to reach it.
        ASSERT_GT(fullSize, std::size_t{200000});

        NetRun r = MakeEventRun(net, add, s);
        r.run->Context().EventLinesListed = UINT64_MAX;
        r.run->LogChunk = 4096;
        r.run->ListingLimit = 100000;
        std::string passed;
        // The sink is moved into the run, so it writes through a pointer to a string that the test
        // can still read afterwards.
        struct Sink : TLogSink {
            std::string* to;
            void Write(std::string_view text) override { to->append(text); }
        };
        if (streamed) {
            auto sink = std::make_unique<Sink>();
            sink->to = &passed;
            r.run->LogSink = std::move(sink);
        }
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        // What the sink took comes first, and the rest is still in the run. Without a sink the
        // string passed is empty, so one expression serves both rounds.
        const std::string log = passed + r.run->Log();
        EXPECT_LT(log.size(), std::size_t{100000} + 8192) << streamed;
        const std::string note = "###WARNING. The listing has reached its limit of 100000 bytes: the lines of the "
                                 "run from here on are left out.";
        const std::size_t at = log.find(note);
        ASSERT_NE(at, std::string::npos) << streamed;
        EXPECT_EQ(log.find(note, at + 1), std::string::npos);
        EXPECT_LE(at, std::size_t{100000});
        // What was kept is the full listing's beginning, to a whole line.
        EXPECT_EQ(full.run->Log().substr(0, at), log.substr(0, at));
        EXPECT_NE(log.find("Number of seconds used: ", at), std::string::npos);
        EXPECT_NE(std::find(r.run->Warnings.begin(), r.run->Warnings.end(), note), r.run->Warnings.end());
    }
}

// An element that changes state every step writes its first event lines
// and then counts them: the listing of a long run stays small, and says at
// its end how many lines each element left out; the run's own lines of
// every step are counted alike. The cap of a listing that grows all the
// same stands at 100 MB.
TEST(NonlinearEdges, EventLinesBeyondTheFirstOnesAreCountedPerElement) {
    TRunSettings s;
    s.PrintNonlinTimes = true;
    s.PrintInterpolTimes = true;
    const std::string net = "dt 1e-5\ntmax 0.1\nfreq 50\nV N1 0 200 0 5000 -1\nR N1 N2 10\nR N1 N3 10\n";
    const auto add = [](TSolverThread& run) {
        // R5 and R6 are equal branches at separate nodes, so a cap shared between them would show
        // in the counts below.
        for (const char* id : {"R5", "R6"}) {
            TDrawnData d = WithPoints(Drawn("NLINRES", {0, 0, 0, 0}, {{id == std::string("R5") ? "N2" : "N3"}, {"0"}}),
                                      {1, 1, 10, 2, 100, 3});
            d.Id = id;
            run.AddElement(std::make_unique<TSolverNLinBranch>(run.Context(), d, TBuildOptions{}));
        }
    };
    NetRun full = MakeEventRun(net, add, s);
    full.run->Context().EventLinesListed = UINT64_MAX;
    full.run->Execute();
    ASSERT_FALSE(full.run->Failed) << full.run->Log();
    const auto count = [](const std::string& log, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    const std::string all = full.run->Log();
    const std::size_t r5 = count(all, "Nonlinear branch N2-"), r6 = count(all, "Nonlinear branch N3-");
    const std::size_t interpolations = count(all, "Interpolate at time: ");
    // The reference has to lie well above the cap of 1000 lines, so that the second run has
    // something to leave out.
    ASSERT_GT(r5, 3000u);
    ASSERT_GT(interpolations, 3000u);

    NetRun r = MakeEventRun(net, add, s);
    EXPECT_EQ(r.run->ListingLimit, 100'000'000u);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const std::string log = r.run->Log();
    EXPECT_LT(log.size(), all.size() / 3);
    EXPECT_EQ(count(log, "Nonlinear branch N2-"), 1001u); // its start and 1000 changes
    EXPECT_EQ(count(log, "Nonlinear branch N3-"), 1001u);
    EXPECT_EQ(count(log, "Interpolate at time: "), 1000u);
    // What was written is the full listing's beginning.
    const std::size_t first = log.find("... further event lines of NLINRES R");
    ASSERT_NE(first, std::string::npos) << log.substr(0, 3000);
    // The cut is made at the last line break before the notice, as the full listing has no such
    // line. Up to there both runs must have written the same bytes, so the cap changes nothing
    // before it takes effect.
    EXPECT_EQ(all.substr(0, all.rfind("\r\n", first) ), log.substr(0, all.rfind("\r\n", first)));
    const std::size_t end = log.find("Number of seconds used: ");
    ASSERT_NE(end, std::string::npos);
    // The start line and 1000 changes were written, so n - 1001 remain: 5000 lines in the full
    // listing would be reported as 3999 more.
    for (const auto& [id, n] : {std::pair{"R5", r5}, std::pair{"R6", r6}})
        EXPECT_NE(log.find("... " + std::to_string(n - 1001) + " more event lines of NLINRES " + id + "\r\n"),
                  std::string::npos)
            << id << log.substr(log.size() - 1000);
    EXPECT_NE(log.find("... " + std::to_string(interpolations - 1000) + " more lines \"Interpolate at time\"\r\n"),
              std::string::npos)
        << log.substr(log.size() - 1000);
}

TEST(NonlinearEdges, ArresterBelowItsSegmentsAndBehindItsGap) {
    Bench b(2);
    std::vector<double> mov;
    for (double v : {90.0, 100.0, 110.0}) {
        mov.push_back(0.5 * std::pow(v / 100, 20));
        mov.push_back(v);
    }
    TSolverNLinBranch e(b.Run, WithPoints(Drawn("MOVN", {100, 1.5, 0, 1, 1, 0.01, 1e-3}, {{"A"}, {"0"}}), mov),
                        TBuildOptions{});
    e.Prepare();
    // The three points lie on i = 0.5 (v/100)^20, so Prepare merges them into one segment. The law
    // also serves beyond the last point: at 150 V it gives 0.5 * 1.5^20, about 1663 A.
    ASSERT_EQ(e.MovV.size(), 1u);
    double deriv = 0, value = 0;
    // The gap conducts once it flashed over (an event of the run), not by
    // the voltage of an iteration.
    e.IterateNonlinear(0, deriv, 150, 0, value, true);
    EXPECT_EQ(value, 0.0);
    e.Active[0] = 1;
    e.IterateNonlinear(0, deriv, 150, 0, value, true);
    EXPECT_NEAR(value, 0.5 * std::pow(1.5, 20), 1e-9 * value);
    // The second data item is 0 here instead of 1.5: there is no gap, so current flows without
    // Active being set by hand.
    TSolverNLinBranch open(b.Run, WithPoints(Drawn("MOVN", {100, 0, 0, 1, 1, 0.01, 1e-3}, {{"A"}, {"0"}}), mov),
                           TBuildOptions{});
    open.Prepare();
    // Linear through zero below the first segment's voltage.
    const double v0 = open.MovV[0];
    // The straight line reaches the last data item, 1e-3 A, at v0: half the voltage gives 5e-4 A
    // and a quarter gives 2.5e-4 A.
    open.IterateNonlinear(0, deriv, v0 / 2, 0, value, true);
    const double half = value;
    open.IterateNonlinear(0, deriv, v0 / 4, 0, value, true);
    EXPECT_NEAR(half, 2 * value, 1e-15);
    EXPECT_NEAR(half, 1e-3 / 2, 1e-12);
}

// A power law needs two points to settle its exponent, so with none or one there is no segment to
// build. The list {1, 100} is a single point, current and voltage.
TEST(NonlinearEdges, ArresterOfFewerThanTwoPointsIsRefusedByName) {
    for (const std::vector<double>& points : {std::vector<double>{}, std::vector<double>{1, 100}}) {
        TSolverThread run(TRunSettings{}, "/tmp/case", 1);
        TDrawnData d = WithPoints(Drawn("MOVN", {100, 0, 0, 1, 1, 0.01, 1e-3}, {{"A"}, {"0"}}), points);
        d.Id = "M7";
        TSolverNLinBranch e(run.Context(), d, TBuildOptions{});
        try {
            e.Prepare();
            ADD_FAILURE() << points.size();
        } catch (const ESolverError& err) {
            EXPECT_NE(std::string(err.what()).find("Component M7 (MOVN): an arrester needs at least two points"),
                      std::string::npos)
                << err.what();
        }
    }
}

TEST(NonlinearEdges, ControlledResistanceOfZeroIsTiny) {
    Bench b(2);
    TSolverNLinBranch e(b.Run, Drawn("TACSRES", {100}, {{"A"}, {"0"}, {"R"}}), TBuildOptions{});
    Number(e, {0, -1, 0});
    double deriv = 0, value = 0;
    // A resistance of zero is replaced by 1e-12 ohm, so 2 V gives 2 / 1e-12 = 2e12 A with a
    // derivative of 1e12, and nothing is divided by zero.
    e.IterateNonlinear(0, deriv, 2, 0, value, true);
    EXPECT_EQ(value, 2e12);
    EXPECT_EQ(deriv, 1e12);
}

TEST(NonlinearEdges, GapResistorResealRules) {
    // Current of the phase on successive iterations: first flashes, then
    // the sign of the current turns.
    for (const double limit : {-1.0, 0.0}) {
        Bench b(2);
        TSolverNLinBranch e(b.Run,
                            WithPoints(Drawn("NLRES92", {limit, 0, 50}, {{"A"}, {"0"}}), {1, 100, 10, 150}),
                            TBuildOptions{});
        e.Prepare();
        double deriv = 0, value = 0;
        e.IterateNonlinear(0, deriv, 60, 0, value, true);
        EXPECT_GT(value, 0) << limit;
        // 60 V was above the flashover value of 50, so the gap has closed. With the voltage
        // reversed, a limit of 0 opens it as the current would turn, while -1 keeps it closed and
        // the current goes negative.
        e.IterateNonlinear(0, deriv, -60, 0, value, false);
        if (limit == 0)
            EXPECT_EQ(value, 0.0);
        else
            EXPECT_LT(value, 0.0);
        // A second flashover: never for -1, again for 0.
        e.IterateNonlinear(0, deriv, 0, 0, value, true);
        e.IterateNonlinear(0, deriv, 60, 0, value, true);
        EXPECT_GT(value, 0) << limit;
        EXPECT_EQ(e.UpSegment[0], limit == 0 ? 2 : 1) << limit;
    }
}

// A branch the solver has no model for would leave the run another circuit
// than the one drawn: it is refused by name before the run.
TEST(NonlinearEdges, KindsWithoutAModelAreRefusedByName) {
    const std::string netlist = "dt 1e-4\ntmax 0.001\nfreq 50\nV N1 0 10 0 50 -1\nR N1 0 5\n";
    // Stays empty if nothing is thrown, so the comparison at the end also fails for a branch that
    // was accepted.
    std::string said;
    try {
        NetRun r = MakeEventRun(netlist, [](TSolverThread& run) {
            TDrawnData d = Drawn("DHM96", {1, 2}, {{"N1"}, {"0"}});
            d.Id = "H1";
            run.AddElement(std::make_unique<TSolverNLinBranch>(run.Context(), d, TBuildOptions{}));
        });
    } catch (const ESolverError& e) {
        said = e.what();
    }
    EXPECT_EQ(said, "The built-in solver has no model for component H1 (DHM96): the run does not start.");
}

TEST(NonlinearEdges, RmsCurveThatCannotBeConvertedStopsTheSetUp) {
    // RMS current-voltage points whose voltage falls: no peak curve; the
    // points are never taken as peak values.
    const std::vector<double> falling = {1, 100, 2, 90};
    TDrawnData inductor = WithPoints(Drawn("NLININD", {1, 0.3}, {{"N1"}, {"0"}}), falling);
    TDrawnData trafo = WithPoints(Drawn("SATTRAFO1", {1, 0.3, 0, 0.5, 0.01, 100, 0.2, 0.005, 50, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 2, 1},
                                        {{"N1"}, {"0"}, {"N2"}, {"0"}}),
                                  falling);
    inductor.NonlinType = 10;
    // The transformer's magnetising branch is refused with its name.
    for (TDrawnData d : {inductor, trafo}) {
        d.Id = "K7";
        try {
            MakeEventRun("dt 1e-4\ntmax 0.001\nfreq 50\nV N1 0 10 0 50 -1\nR N2 0 5\n", [&](TSolverThread& run) {
                if (d.SupportName == "SATTRAFO1")
                    run.AddElement(std::make_unique<TSolverSatTrafo>(run.Context(), d, TBuildOptions{}));
                else
                    run.AddElement(std::make_unique<TSolverNLinBranch>(run.Context(), d, TBuildOptions{}));
            });
            ADD_FAILURE() << d.SupportName;
        } catch (const ESolverError& e) {
            // One text fits both: the transformer's magnetising branch is reported as an NLININD
            // carrying the transformer's Id. Point 2 is named because its 90 lies below the 100
            // before it.
            EXPECT_EQ(std::string(e.what()), "The RMS characteristic cannot be converted to peak values (Voltages "
                                             "must be positive and rising (point 2)) in element cnNLININD K7");
        }
    }
}

} // namespace solver_events_nonlinear_test
