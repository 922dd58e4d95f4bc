// Switches: the instants their rules give inside a step, their rows at the
// start, the state-change line of the log, the recorded power, an R-L
// branch opened at its current zero and an RLC circuit switched on beside
// ngspice.
#include "EventsFixture.h"

#include "solver/elements/SolverSwitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace solver_events_switch_test {

using namespace eventstest;

namespace {

// One phase from A (row 0) to B (row 1), its current in row 2; step 10 to
// 11 of a 1 ms step.
struct InstantCase {
    const char* name;
    const char* support;
    std::vector<double> data;
    double vOld, vNew, iOld, iNew;
    double control = 0, controlChange = 0;
    double want; // 12: no change
};

const InstantCase kInstants[] = {
    {"TimedClosing", "TSWITCH", {0.0104, 1, 0, 0, 0}, 1, 1, 0, 0, 0, 0, 0.4},
    {"OpeningAtZeroCrossing", "TSWITCH", {-1, 0.005, 0, 0, 0}, 0, 0, 2, -2, 0, 0, 0.5},
    {"OpeningBelowMarginAtOnce", "TSWITCH", {-1, 0.005, 1, 0, 0}, 0, 0, 0.5, 0.4, 0, 0, 1e-12},
    {"WaitsForTheZero", "TSWITCH", {-1, 0.005, 1, 0, 0}, 0, 0, 5, 4, 0, 0, 12},
    {"OpeningBeforeItsTime", "TSWITCH", {-1, 0.02, 0, 0, 0}, 0, 0, 2, -2, 0, 0, 12},
    {"ReclosingTime", "TSWITCH", {0.001, 0.002, 0, 0.0107, 0}, 1, 1, 0, 0, 0, 0, 0.7},
    {"ThreePhaseOpeningWithMargin", "SWITCH_3", {-1, 0.005, 1}, 0, 0, 3, -1, 0, 0, 0.5},
    {"FlashoverOfNegativeVoltage", "SWITCHVC", {0, 1, 0, 100}, -50, -150, 0, 0, 0, 0, 0.5},
    {"AlreadyPastTheLevel", "SWITCHVC", {0, 1, 0, 100}, -120, -150, 0, 0, 0, 0, 1e-12},
    {"BelowTheLevel", "SWITCHVC", {0, 1, 0, 100}, -20, -50, 0, 0, 0, 0, 12},
    {"DiodeIgnition", "DIODE", {0, 0, 0, 0}, -1, 3, 0, 0, 0, 0, 0.25},
    {"DiodeFromPositiveVoltage", "DIODE", {0, 0, 0, 0}, 1, 3, 0, 0, 0, 0, 1e-4},
    {"DiodeBlocking", "DIODE", {0, 0, 0, 1}, 0, 0, 2, -2, 0, 0, 0.5},
    {"ControlChangeInTheStep", "SW_TACS", {0}, 0, 0, 0, 0, 1, 0.5, 0.5},
    {"ControlChangeAtTheStart", "SW_TACS", {0}, 0, 0, 0, 0, 1, 1, 1e-4},
    {"ControlWithoutChangeTime", "SW_TACS", {0}, 0, 0, 0, 0, 1, 0, 1},
    // Closed; the signal goes off 0.4 into the step: with GIFU it opens
    // then, without it at the first current zero after that.
    {"TacsSwitchWithGifuOpensWithItsSignal", "SW_TACS", {1, 1}, 0, 0, 2, 2, 0, 0.6, 0.4},
    {"TacsSwitchWaitsForItsCurrentZero", "SW_TACS", {1, 0}, 0, 0, 2, 2, 0, 0.6, 12},
    {"TacsSwitchOpensAtTheZeroAfterItsSignal", "SW_TACS", {1, 0}, 0, 0, 2, -2, 0, 0.6, 0.5},
    {"TacsSwitchKeepsAZeroBeforeItsSignal", "SW_TACS", {1, 0}, 0, 0, 2, -2, 0, 0.2, 12},
    {"OlderTacsSwitchWaitsForItsCurrentZero", "TACSSWIT", {1}, 0, 0, 2, 2, 0, 0.6, 12},
    {"ValveWithoutGate", "SW_VALVE", {0, 0, 0, 0}, -1, 3, 0, 0, 0, 0, 12},
    {"ValveFiredLate", "SW_VALVE", {0, 0, 0, 0}, -1, 3, 0, 0, 1, 0.2, 0.8},
    // With GIFU the gate signal alone opens a conducting valve.
    {"ValveTurnedOffByItsGate", "SW_VALVE", {0, 0, 0, 1, 1}, 1, 1, 2, 2, 0, 0.4, 0.6},
    {"ValveWaitsForItsCurrentZero", "SW_VALVE", {0, 0, 0, 1, 0}, 1, 1, 2, 2, 0, 0.4, 12},
};

class SwitchInstant : public ::testing::TestWithParam<InstantCase> {};

} // namespace

TEST_P(SwitchInstant, FollowsTheRuleOfItsKind) {
    const InstantCase& c = GetParam();
    Bench b(3, 1, 1e-3);
    const bool control = std::string(c.support) == "SW_TACS" || std::string(c.support) == "TACSSWIT" ||
                         std::string(c.support) == "SW_VALVE";
    const bool three = std::string(c.support) == "SWITCH_3";
    std::vector<std::vector<std::string>> nodes = {{"A"}, {"B"}};
    if (three)
        nodes = {{"A1", "A2", "A3"}, {"B1", "B2", "B3"}};
    if (control)
        nodes.push_back({"CTL"});
    TSolverSwitch sw(b.Run, Drawn(c.support, c.data, nodes), TBuildOptions{});
    if (three)
        Number(sw, {0, -1, -1, 1, -1, -1, 2, -1, -1});
    else if (control)
        Number(sw, {0, 1, 0, 2});
    else
        Number(sw, {0, 1, 2});
    bool iterate = false;
    sw.TimeStep(true, 0, 0, 1e-3, 0, iterate);
    b.XOld.SetValue(0, c.vOld);
    b.X.SetValue(0, c.vNew);
    b.XOld.SetValue(2, c.iOld);
    b.X.SetValue(2, c.iNew);
    b.Signals.SetValue(0, c.control);
    b.ControlOut.SetValue(0, c.controlChange);
    TVector times;
    const bool change = sw.FindStateChange(times, 11, 10, 1e-3);
    ASSERT_GE(times.Count, 1);
    EXPECT_NEAR(times.GetValue(0), c.want, 1e-9);
    EXPECT_EQ(change, c.want <= 1 + 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SwitchInstant, ::testing::ValuesIn(kInstants),
                         [](const auto& info) { return std::string(info.param.name); });

// A timed switch closing at t = 0 is open in the steady state and closes
// at the first instant of the first step, where the run restarts the
// network as at any change inside a step; a run that takes changes at the
// ends of steps (no interpolation) has it closed from the first step.
TEST(SwitchStart, ClosingAtZeroClosesAtTheFirstInstant) {
    struct Case {
        const char* support;
        std::vector<double> data;
        bool steady, first;
        // The event search of the first step finds the closing at its
        // first instant.
        bool atFirstInstant = false;
    };
    const Case cases[] = {
        {"TSWITCH", {0, 1, 0, 0, 0}, false, false, true},
        {"TSWITCH", {-1, 1, 0, 0, 0}, true, true},
        {"TSWITCH", {0.1, 1, 0, 0, 0}, false, false},
        {"SWITCH_3", {0, 1, 0}, false, false, true},
        {"SWIT_3XT", {0, 1, 0, 1, 0.5, 1, 0}, false, false, true},
        {"SWMEAS", {}, true, true},
        {"SWITCHVC", {-1, 1, 0, 10}, false, false},
    };
    for (const bool interpolate : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.support) + (interpolate ? "" : " without interpolation"));
            Bench b(3);
            b.Run.Interpolate = interpolate;
            const bool three = std::string(c.support) == "SWITCH_3" || std::string(c.support) == "SWIT_3XT";
            std::vector<std::vector<std::string>> nodes = {{"A"}, {"B"}};
            if (three)
                nodes = {{"A1", "A2", "A3"}, {"B1", "B2", "B3"}};
            TSolverSwitch sw(b.Run, Drawn(c.support, c.data, nodes), TBuildOptions{});
            if (three)
                Number(sw, {0, -1, -1, 1, -1, -1, 2, -1, -1});
            else
                Number(sw, {0, 1, 2});
            TCSparseMatrix y(3, 3, 60, nullptr);
            TCVector i(3);
            sw.StampPhasor(y, i, 50, false);
            // Closed: v_a - v_b - R i; open: i = 0.
            EXPECT_EQ(y.GetValue(2, 0).Re, c.steady ? 1.0 : 0.0);
            EXPECT_EQ(y.GetValue(0, 2).Re, 1.0);
            bool iterate = false;
            sw.TimeStep(true, 0, 1, 1e-3, 0, iterate);
            const bool first = c.first || (c.atFirstInstant && !interpolate);
            EXPECT_EQ(sw.Closed(0), first);
            EXPECT_EQ(b.Y->GetValue(2, 2), first ? -1e-6 : 1.0);
            EXPECT_EQ(sw.OpenTime(0), first ? 0.0 : -1.0);
            if (c.atFirstInstant && interpolate) {
                TVector times;
                ASSERT_TRUE(sw.FindStateChange(times, 1, 0, 1e-3));
                EXPECT_GT(times.GetValue(0), 0);
                EXPECT_LT(times.GetValue(0), 1e-9);
            }
        }
}

// A timed switch walked through a run of 1 ms steps, its current crossing
// zero in the middle of every step and the voltage across it (of an open
// one) going from -50 to -150 V: each change comes in its own step at its
// own instant, and no other, whether its time lies ahead, behind or far
// away. A switch waits for its times between them without looking.
TEST(SwitchWalk, EveryTimedChangeComesInItsStep) {
    struct Event {
        int step, phase;
        double at;
    };
    struct Case {
        const char* name;
        const char* support;
        std::vector<double> data;
        std::vector<Event> want;
    };
    const Case cases[] = {
        // Close, open at the zero after its time, reclose, open again at the
        // zero once the second opening time lies behind the step's start.
        {"TSWITCH", "TSWITCH", {0.0104, 0.0205, 0, 0.0307, 0.0353},
         {{10, 0, 0.4}, {20, 0, 0.5}, {30, 0, 0.7}, {36, 0, 0.5}}},
        {"closed from the start", "TSWITCH", {-1, 0.0083, 0, 0, 0}, {{8, 0, 0.5}}},
        {"closing at t = 0", "TSWITCH", {0, 0.0121, 0, 0, 0}, {{0, 0, 1e-12}, {12, 0, 0.5}}},
        {"never opening", "TSWITCH", {-1, 1000, 0, 0, 0}, {}},
        {"closing past the run", "TSWITCH", {1000, 2000, 0, 0, 0}, {}},
        {"three phases at their own times", "SWIT_3XT", {0.0021, 0.0115, 0.0032, 0.0126, 0.0043, 0.0137, 0},
         {{2, 0, 0.1}, {3, 1, 0.2}, {4, 2, 0.3}, {11, 0, 0.5}, {12, 1, 0.5}, {13, 2, 0.5}}},
        {"three poles together", "SWITCH_3", {0.0061, 0.0172, 0},
         {{6, 0, 0.1}, {6, 1, 0.1}, {6, 2, 0.1}, {17, 0, 0.5}, {17, 1, 0.5}, {17, 2, 0.5}}},
        // Flashes over from 5 ms as the voltage passes 100 V, opens at the
        // zero 3 ms after each closing, flashes over again at once.
        {"voltage-controlled", "SWITCHVC", {0.005, 0.003, 0, 100},
         {{4, 0, 0.5},  {7, 0, 0.5},  {8, 0, 0.5},  {11, 0, 0.5}, {12, 0, 0.5}, {15, 0, 0.5},
          {16, 0, 0.5}, {19, 0, 0.5}, {20, 0, 0.5}, {23, 0, 0.5}, {24, 0, 0.5}, {27, 0, 0.5},
          {28, 0, 0.5}, {31, 0, 0.5}, {32, 0, 0.5}, {35, 0, 0.5}, {36, 0, 0.5}, {39, 0, 0.5}}},
    };
    constexpr double dt = 1e-3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool three = std::string(c.support) != "TSWITCH" && std::string(c.support) != "SWITCHVC";
        const int n = three ? 3 : 1;
        Bench b(3 * n, 1, dt);
        std::vector<std::vector<std::string>> nodes = {{"A"}, {"B"}};
        if (three)
            nodes = {{"A1", "A2", "A3"}, {"B1", "B2", "B3"}};
        TSolverSwitch sw(b.Run, Drawn(c.support, c.data, nodes), TBuildOptions{});
        std::vector<int32_t> rows;
        for (int r = 0; r < 3 * n; ++r)
            rows.push_back(r);
        Number(sw, rows);
        bool iterate = false;
        sw.TimeStep(true, 0, 0, dt, 0, iterate);
        for (int k = 0; k < n; ++k) {
            b.XOld.SetValue(k, -50);
            b.X.SetValue(k, -150);
            b.XOld.SetValue(2 * n + k, 2);
            b.X.SetValue(2 * n + k, -2);
        }
        std::vector<Event> got;
        TVector times;
        for (int step = 0; step < 40; ++step) {
            if (!sw.FindStateChange(times, step + 1, step, dt))
                continue;
            for (int k = 0; k < n; ++k)
                if (const double f = times.GetValue(k); f <= 1) {
                    got.push_back({step, k, f});
                    sw.ChangeState(k, dt, (step + f) * dt);
                }
        }
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t e = 0; e < got.size(); ++e) {
            SCOPED_TRACE(e);
            EXPECT_EQ(got[e].step, c.want[e].step);
            EXPECT_EQ(got[e].phase, c.want[e].phase);
            EXPECT_NEAR(got[e].at, c.want[e].at, 1e-9);
        }
    }
}

// A triac is two valves in anti-parallel: its items are the holding
// current, the deionisation time and the state at the start, Gate_1 fires
// the valve from the first terminal to the second and Gate_2 the other, at
// the zero crossing of their forward voltage.
TEST(SwitchTriac, ValvesFireByTheirGatesAndGoOutBelowTheHoldingCurrent) {
    struct Case {
        const char* name;
        std::vector<double> data; // I_hold, T_deion, Closed
        double vOld, vNew, iOld, iNew;
        double gate1, gate2;
        double want; // 12: no change
    };
    const Case cases[] = {
        {"Gate1Forward", {0, 0, 0}, -1, 3, 0, 0, 1, 0, 0.25},
        {"Gate2Reverse", {0, 0, 0}, 1, -3, 0, 0, 0, 1, 0.25},
        {"Gate1BlocksReverse", {0, 0, 0}, 1, -3, 0, 0, 1, 0, 12},
        {"NoGate", {0, 0, 0}, -1, 3, 0, 0, 0, 0, 12},
        // The first item is a holding current, not a firing voltage.
        {"HoldingCurrentIsNoFiringLevel", {5, 0, 0}, -1, 3, 0, 0, 1, 0, 0.25},
        {"ClosedAtStartGoesOutBelowHold", {1, 0, 1}, 0, 0, 3, -1, 0, 0, 0.5},
        {"ClosedAtStartKeepsConducting", {1, 0, 1}, 0, 0, 3, 2, 1, 1, 12},
        {"NegativeCurrentBelowHold", {1, 0, 1}, 0, 0, -3, 1, 0, 0, 0.5},
    };
    for (const Case& c : cases) {
        Bench b(3, 2, 1e-3);
        TSolverSwitch sw(b.Run, Drawn("TRIAC", c.data, {{"A"}, {"B"}, {"G1"}, {"G2"}}), TBuildOptions{});
        Number(sw, {0, 1, 0, 1, 2});
        bool iterate = false;
        sw.TimeStep(true, 0, 0, 1e-3, 0, iterate);
        EXPECT_EQ(sw.Closed(0), c.data[2] > 0) << c.name;
        b.XOld.SetValue(0, c.vOld);
        b.X.SetValue(0, c.vNew);
        b.XOld.SetValue(2, c.iOld);
        b.X.SetValue(2, c.iNew);
        b.Signals.SetValue(0, c.gate1);
        b.Signals.SetValue(1, c.gate2);
        // Both gate signals came on at the start of the step.
        b.ControlOut.SetValue(0, 1);
        b.ControlOut.SetValue(1, 1);
        TVector times;
        sw.FindStateChange(times, 11, 10, 1e-3);
        EXPECT_NEAR(times.GetValue(0), c.want, 1e-9) << c.name;
    }
}

TEST(SwitchTriac, AValveThatWentOutWaitsForItsDeionisation) {
    Bench b(3, 2, 1e-3);
    TSolverSwitch sw(b.Run, Drawn("TRIAC", {0, 0.005, 0}, {{"A"}, {"B"}, {"G1"}, {"G2"}}), TBuildOptions{});
    Number(sw, {0, 1, 0, 1, 2});
    bool iterate = false;
    sw.TimeStep(true, 0, 0, 1e-3, 0, iterate);
    const auto step = [&](double vOld, double vNew, double iOld, double iNew, double g1, double g2, double s) {
        b.XOld.SetValue(0, vOld);
        b.X.SetValue(0, vNew);
        b.XOld.SetValue(2, iOld);
        b.X.SetValue(2, iNew);
        b.Signals.SetValue(0, g1);
        b.Signals.SetValue(1, g2);
        b.ControlOut.SetValue(0, 1);
        b.ControlOut.SetValue(1, 1);
        TVector times;
        sw.FindStateChange(times, s + 1, s, 1e-3);
        return times.GetValue(0);
    };
    // Gate 1 fires the forward valve, which goes out at its current zero.
    EXPECT_NEAR(step(-1, 3, 0, 0, 1, 0, 10), 0.25, 1e-9);
    sw.ChangeState(0, 1e-3, 0.01025);
    EXPECT_TRUE(sw.Closed(0));
    EXPECT_EQ(sw.Direction(0), 1.0);
    EXPECT_NEAR(step(0, 0, 2, -2, 1, 0, 11), 0.5, 1e-9);
    sw.ChangeState(0, 1e-3, 0.0115);
    EXPECT_FALSE(sw.Closed(0));
    // 1.5 ms later the forward valve still deionises; the reverse one is
    // ready at once.
    EXPECT_EQ(step(-1, 3, 0, 0, 1, 0, 12), 14.0);
    EXPECT_NEAR(step(1, -3, 0, 0, 0, 1, 12), 0.25, 1e-9);
    // Past its deionisation the forward valve fires again.
    EXPECT_NEAR(step(-1, 3, 0, 0, 1, 0, 17), 0.25, 1e-9);
    sw.ChangeState(0, 1e-3, 0.01725);
    EXPECT_EQ(sw.Direction(0), 1.0);
    EXPECT_NEAR(step(0, 0, 2, -2, 1, 1, 18), 0.5, 1e-9);
    sw.ChangeState(0, 1e-3, 0.0185);
    EXPECT_NEAR(step(1, -3, 0, 0, 1, 1, 19), 0.25, 1e-9);
    sw.ChangeState(0, 1e-3, 0.01925);
    EXPECT_EQ(sw.Direction(0), -1.0);
}

TEST(SwitchChange, DiodeLineAndClosedResistance) {
    Bench b(3);
    b.Run.SwitchRes = 0;
    TSolverSwitch diode(b.Run, Drawn("DIODE", {0, 0, 0, 0}, {{"ANODE"}, {"CATH"}}), TBuildOptions{});
    Number(diode, {0, 1, 2});
    bool iterate = false;
    diode.TimeStep(true, 0, 1, 1e-3, 0, iterate);
    diode.ChangeState(0, 1e-3, 0.0125);
    EXPECT_EQ(b.Run.Log, "Diode ANODE-CATH change state to 1 at 0.0125 seconds.\r\n");
    // A zero closed resistance becomes 1e-6 ohm.
    EXPECT_EQ(b.Y->GetValue(2, 2), -1e-6);
    EXPECT_EQ(b.Y->GetValue(2, 0), 1.0);
    diode.ChangeState(0, 1e-3, 0.02);
    EXPECT_NE(b.Run.Log.find("Diode ANODE-CATH change state to 0 at 0.02 seconds.\r\n"), std::string::npos);
    EXPECT_EQ(diode.OpenTime(0), 0.02);
    EXPECT_EQ(b.Y->GetValue(2, 0), 0.0);
    EXPECT_EQ(b.Y->GetValue(2, 2), 1.0);

    b.Run.Log.clear();
    b.Run.PrintSwitchTimes = false;
    TSolverSwitch sw(b.Run, Drawn("TSWITCH", {-1, 1, 0, 0, 0}, {{"A"}, {"B"}}), TBuildOptions{});
    Number(sw, {0, 1, 2});
    sw.ChangeState(0, 1e-3, 0.5);
    EXPECT_EQ(b.Run.Log, "");
}

TEST(SwitchOutput, FourRecordsThePowerAtTheFirstTerminal) {
    Bench b(3);
    TDrawnData d = Drawn("TSWITCH", {-1, 1, 0, 0, 0}, {{"A"}, {"B"}});
    d.Output = 4;
    TSolverSwitch sw(b.Run, d, TBuildOptions{});
    Number(sw, {0, 1, 2});
    b.X.SetValue(0, 10);
    b.X.SetValue(1, 4);
    b.X.SetValue(2, 3);
    std::vector<std::string> names;
    sw.RecordOutputs(&names, true, 0, 1e-3, 0);
    ASSERT_EQ(sw.RecordBuffer().size(), 2u);
    EXPECT_EQ(names, (std::vector<std::string>{"p: A-B", "e: A-B"}));
    EXPECT_FLOAT_EQ(sw.RecordBuffer()[0], 30.0f);
    d.Output = 3;
    TSolverSwitch iv(b.Run, d, TBuildOptions{});
    Number(iv, {0, 1, 2});
    iv.RecordOutputs(&names, true, 0, 1e-3, 0);
    EXPECT_EQ(iv.RecordBuffer(), (std::vector<float>{3.0f, 6.0f}));
}

TEST(SwitchRun, RlBranchOpensAtItsCurrentZero) {
    const std::string netlist = "dt 1e-5\ntmax 0.012\nfreq 50\nV N1 0 100 20 50 -1\nR N1 N2 1\nL N2 N3 0.01\n";
    NetRun r = MakeEventRun(netlist, [](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverSwitch>(run.Context(), Drawn("TSWITCH", {-1, 0.005, 0, 0, 0},
                                                                            {{"N3"}, {"0"}}),
                                                       TBuildOptions{}));
    });
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const double at = LogValue(r.run->Log(), "Switch N3- change state to 0 at ");
    const auto want = ScriptRows("rl_current_zero.py", {"100", "20", "50", "1", "0.01", "0.005"});
    ASSERT_EQ(want.size(), 1u);
    EXPECT_NEAR(at, want[0][0], 1e-8) << r.run->Log();
    // Open from then on: the inductor's end follows the source.
    const int32_t n1 = r.Row("N1"), n3 = r.Row("N3");
    const auto& last = r.capture->Values.back();
    EXPECT_NEAR(last[static_cast<std::size_t>(n3)], last[static_cast<std::size_t>(n1)], 1e-9);
}

TEST(SwitchRun, RlcSwitchedOnMatchesNgspice) {
    const std::string passive = "dt 2e-6\ntmax 0.02\nfreq 50\nV N1 0 100 -90 50 0\nR N2 N3 10\nL N3 N4 0.05\n"
                                "C N4 0 2e-5\n";
    std::vector<std::string> nodes;
    std::string deck = SpiceCards(passive, false, nodes);
    deck += "S1 N1 N2 ctl 0 swm\nVctl ctl 0 pwl(0 0 2.9999e-3 0 3.0001e-3 1)\n"
            ".model swm sw(vt=0.5 vh=0 ron=1e-6 roff=1e15)\n";
    const auto rows = Ngspice(deck, "tran 2e-6 0.02 0 2e-7 uic", nodes);
    ASSERT_GT(rows.size(), 100u);
    // The scatter removal averages the step of the jump with the one before
    // it; ngspice's grid values are those of the plain trapezoidal steps.
    TRunSettings plain;
    plain.ScatterRemoval = false;
    NetRun r = MakeEventRun(
        passive,
        [](TSolverThread& run) {
            run.AddElement(std::make_unique<TSolverSwitch>(
                run.Context(), Drawn("TSWITCH", {0.003, 1, 0, 0, 0}, {{"N1"}, {"N2"}}), TBuildOptions{}));
        },
        plain);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    double peak = 0;
    for (const auto& row : rows)
        for (std::size_t k = 0; k < nodes.size(); ++k)
            peak = std::max(peak, std::fabs(row[k + 1]));
    // The captured solution of each step number; the step after a change is
    // recorded twice (the half-step of the scatter removal), the later one counts.
    std::map<long, std::size_t> byStep;
    for (std::size_t i = 0; i < r.capture->Times.size(); ++i)
        byStep[std::lround(r.capture->Times[i] / 2e-6)] = i;
    int compared = 0;
    for (const auto& row : rows) {
        const long n = std::lround(row[0] / 2e-6);
        if (std::fabs(row[0] - n * 2e-6) > 1e-9 || !byStep.count(n))
            continue;
        const std::size_t at = byStep[n];
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            // Up to the closing instant the open far side has no voltage of its own.
            if (n <= 1500 && nodes[k] != "N1")
                continue;
            ASSERT_NEAR(r.capture->Values[at][static_cast<std::size_t>(r.Row(nodes[k]))],
                        row[k + 1], 1e-3 * peak)
                << nodes[k] << " at " << row[0];
        }
        ++compared;
    }
    EXPECT_GT(compared, 9000);
}

} // namespace solver_events_switch_test
