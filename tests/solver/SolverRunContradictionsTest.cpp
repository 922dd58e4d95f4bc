// Circuits that contradict themselves, refused by name before the run or at
// the event that makes them: current sources that form a cut set alone or
// with open switches, a voltage source shorted by a closed switch, voltage
// sources closed into a loop by one another or by a switch that closes
// later (alone, or the last of several), an alternating current source whose diode goes out. Beside them
// the circuits of the same parts that hold: a diode that fires for its
// current source, two sources on one node, parallel switches, a switch with
// a resistance of its own, a floating part without a source.
#include "SolverRunFixture.h"

#include "solver/elements/SolverSource.h"
#include "solver/elements/SolverSwitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace solver_run_contradictions_test {

using namespace solvertest;

namespace {

// One extra element: support name, Id, data, nodes.
struct Part {
    const char* support;
    const char* id;
    std::vector<double> data;
    std::vector<std::vector<std::string>> nodes;
};

struct Case {
    const char* name;
    const char* netlist;
    std::vector<Part> parts;
    // Empty: the run goes through. Else parts of the refusal's message.
    std::vector<std::string> refusal;
    // The refusal stops the set-up (true) or the run at an event (false).
    bool beforeRun = false;
};

const Case kCases[] = {
    {"CurrentSourcesAloneAtANode",
     "dt 1e-5\ntmax 1e-3\n",
     {{"DC1PH", "I1", {-1, 1, 0, 1}, {{"X"}}}, {"DC1PH", "I2", {-1, -2, 0, 1}, {{"X"}}}},
     {"The current sources DC1PH I1 and DC1PH I2 feed node X, which has no other path"}},
    {"AFloatingCurrentSourceWithoutReturn",
     "dt 1e-5\ntmax 1e-3\nR X 0 10\n",
     {{"ACSOURCE", "I1", {-1, 1, 1, 1, 50, 0, -120, 120, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 1}, {{"X"}, {"Y"}}}},
     {"The current source ACSOURCE I1 feeds node Y, which has no other path"}},
    {"ASwitchThatNeverClosesIsTheOnlyPath",
     "dt 1e-5\ntmax 1e-3\n",
     {{"DC1PH", "I1", {-1, 1, 0, 1}, {{"X"}}}, {"TSWITCH", "S1", {1, 2, 0, 0, 0}, {{"X"}, {"0"}}}},
     {"DC1PH I1 feeds node X, which has no other path than through the open switch TSWITCH S1 (X-)"}},
    {"TheOnlyPathOpens",
     "dt 1e-5\ntmax 2e-3\n",
     {{"DC1PH", "I1", {-1, 1, 0, 1}, {{"X"}}}, {"TSWITCH", "S1", {-1, 1e-3, 10, 0, 0}, {{"X"}, {"0"}}}},
     {"At t = 0.00099 s", "DC1PH I1 feeds node X", "open switch TSWITCH S1 (X-)"}},
    {"AnAlternatingCurrentSourceWhoseDiodeGoesOut",
     "dt 1e-5\ntmax 2e-2\nI X 0 1 0 50 0\n",
     {{"DIODE", "D1", {0, 0, 0, 0}, {{"X"}, {"0"}}}},
     {"At t = 0.005", "feeds node X", "open switch DIODE D1 (X-)"}},
    {"AVoltageSourceShortedFromTheStart",
     "dt 1e-5\ntmax 1e-3\nV A 0 100 0 50 -1\n",
     {{"TSWITCH", "S1", {-1, 1, 0, 0, 0}, {{"A"}, {"0"}}}},
     {"Voltage source AC1PH (no Id) at A and the closed switch TSWITCH S1 (A-) form a loop without impedance"},
     true},
    {"ASwitchClosesOntoASecondSource",
     "dt 1e-5\ntmax 2e-3\nV A 0 100 0 50 -1\nV B 0 50 0 50 -1\n",
     {{"TSWITCH", "S1", {1e-3, 1, 0, 0, 0}, {{"A"}, {"B"}}}},
     {"At t = 0.001 s switch TSWITCH S1 (A-B) closes a loop without impedance through voltage sources AC1PH "
      "(no Id) at B and AC1PH (no Id) at A"}},
    // Each closing searches from its own ends: the searches before it must
    // leave nothing behind that hides the loop the last one closes.
    {"SwitchesCloseOneByOneIntoALoop",
     "dt 1e-5\ntmax 2e-3\nV A 0 100 0 50 -1\nV B 0 50 0 50 -1\nR C 0 10\nR D 0 10\n",
     {{"TSWITCH", "S1", {0.5e-3, 1, 0, 0, 0}, {{"A"}, {"C"}}},
      {"TSWITCH", "S2", {0.8e-3, 1, 0, 0, 0}, {{"C"}, {"D"}}},
      {"TSWITCH", "S3", {1e-3, 1, 0, 0, 0}, {{"D"}, {"B"}}}},
     {"At t = 0.001 s switch TSWITCH S3 (D-B) closes a loop without impedance through voltage sources",
      "the closed switches TSWITCH S1 (A-C) and TSWITCH S2 (C-D)"}},
    {"ThreeSourcesInALoop",
     "dt 1e-5\ntmax 1e-3\nV A 0 100 0 50 -1\nV B 0 50 0 50 -1\nV A B 50 0 50 -1\n",
     {},
     {"Voltage sources AC1PH (no Id) at B, AC1PH (no Id) at A and AC1PHUG (no Id) at A-B form a loop without "
      "impedance: the voltages around it would have to add up to zero, and the current in it has no value. Put an "
      "impedance into the loop."},
     true},
    // Those that hold.
    {"ADiodeFiresForItsCurrentSource",
     "dt 1e-5\ntmax 1e-3\n",
     {{"DC1PH", "I1", {-1, 1, 0, 1}, {{"X"}}}, {"DIODE", "D1", {0, 0, 0, 0}, {{"X"}, {"0"}}}},
     {}},
    {"TwoSourcesOnOneNodeAdd", "dt 1e-5\ntmax 1e-3\nV A 0 100 0 50 -1\nV A 0 50 0 50 -1\nR A 0 10\n", {}, {}},
    {"ParallelSwitchesWithoutASource",
     "dt 1e-5\ntmax 1e-3\nV A 0 100 0 50 -1\nR A B 10\nR B 0 10\n",
     {{"TSWITCH", "S1", {-1, 1, 0, 0, 0}, {{"B"}, {"C"}}}, {"TSWITCH", "S2", {-1, 1, 0, 0, 0}, {{"B"}, {"C"}}}},
     {}},
    {"ADiodeWithAResistanceOfItsOwnAcrossASource",
     "dt 1e-5\ntmax 1e-3\nV A 0 100 0 50 -1\n",
     {{"DIODE", "D1", {0, 0, 0, 1, 1}, {{"A"}, {"0"}}}},
     {}},
    {"AFloatingPartWithoutACurrentSource", "dt 1e-5\ntmax 1e-3\nV N1 0 10 0 50 -1\nR N1 0 10\nR N3 N4 10\n", {}, {}},
};

} // namespace

class Contradiction : public ::testing::TestWithParam<Case> {};

TEST_P(Contradiction, IsRefusedByNameOrRunsWhenItIsNone) {
    const Case& c = GetParam();
    TRunSettings base;
    base.Now = 1797206400;
    auto run = std::make_unique<TSolverThread>(SettingsOf(c.netlist, base), "/tmp/case", 1);
    AddNetlist(*run, c.netlist);
    for (const Part& p : c.parts) {
        TDrawnData d = Drawn(p.support, p.data, p.nodes);
        d.Id = p.id;
        if (std::string(p.support) == "TSWITCH" || std::string(p.support) == "DIODE")
            run->AddElement(std::make_unique<TSolverSwitch>(run->Context(), d, TBuildOptions{}));
        else
            run->AddElement(std::make_unique<TSolverSource>(run->Context(), d, TBuildOptions{}));
    }
    std::string what;
    try {
        run->Build();
    } catch (const ESolverError& e) {
        what = e.what();
    }
    EXPECT_EQ(!what.empty(), c.beforeRun) << what;
    if (what.empty()) {
        run->Execute();
        if (run->Failed)
            what = run->Messages.empty() ? std::string("failed") : run->Messages.back();
        else
            for (int32_t i = 0; i < run->NetDim; ++i)
                ASSERT_LT(std::fabs(run->X.GetValue(i)), 1e6) << "row " << i << ": " << run->Log();
    }
    if (c.refusal.empty()) {
        EXPECT_EQ(what, "");
        return;
    }
    ASSERT_FALSE(what.empty()) << run->Log();
    for (const std::string& part : c.refusal)
        EXPECT_NE(what.find(part), std::string::npos) << what;
}

INSTANTIATE_TEST_SUITE_P(Circuits, Contradiction, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace solver_run_contradictions_test
