// The hybrid transformer assembled from fixture records: the terminals of
// every part per core type, the resistance ladders, the zero-sequence
// branches, the hysteresis loop, the internal node counter, the
// description, and the leakage part in the time loop against ngspice.
#include "tests/solver/xfmr/SolverXfmrFixture.h"

#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/lines/SolverLineAR.h"
#include "solver/elements/lines/SolverLinePI.h"
#include "solver/elements/transformers/SolverXFMR.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"
#include "transformers/TransformerChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

namespace solver_xfmr_hybrid_test {

using namespace xfmrtest;
using transformers::tBasedOn;
using transformers::tXFMR;

namespace {

// Winding 1 wye from H to its neutral, winding 2 delta on L, the core
// windings from M; every curve three saturation points and one loss point.
tXFMR Record(int type) {
    tXFMR x;
    x.NumPhases = 3;
    x.NumWindings = 2;
    x.TypeOfCore = static_cast<uint8_t>(type);
    x.Coupl = {0, 1, 0, 0, 0, 0};
    x.PhaseShift = {0, 30, 0, 0, 0, 0};
    x.Freq = 50;
    x.CoreBasedOn = tBasedOn::tbDesign;
    for (int k = 0; k < 4; ++k) {
        // X is the flux linkage and Y the current, so the last segment's slope is (1.3 - 1.2) / (3
        // - 1) = 0.05 H. The loss point below is 1000 V at 0.01 A, a resistor of 1e5 ohm. The
        // tests work their expected numbers from these values, so a change here changes them too.
        auto& s = x.Core.Saturation[static_cast<std::size_t>(k)];
        s.Count = 3;
        s.X = {1, 1.2, 1.3};
        s.Y = {0.1, 1, 3};
        auto& l = x.Core.Losses[static_cast<std::size_t>(k)];
        l.Count = 1;
        l.X = {1000};
        l.Y = {0.01};
    }
    // Three phases times two windings and a core winding make nine rows. With the diagonal alone
    // set, no winding is coupled to another, which is enough for tests that look at nodes and
    // parts.
    for (int i = 0; i < 9; ++i)
        x.A[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 10;
    return x;
}

// Entry k is node k + 1 of the support. A blank deck name stands for ground, so the winding
// neutrals are grounded; a test that wants the core windings to start on ground blanks entry 6 in
// a copy.
const std::vector<XNode> kNodes = {{3, "H"}, {3, "L"}, {1, ""}, {1, ""}, {3, "T"},
                                   {1, ""},  {3, "M"}, {3, "Y"}, {3, "Q"}, {1, ""}};

using NamePairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the order of the parts, so comparing with a list checks the order in which the element
// makes them as well as their nodes.
NamePairs Pairs(const std::vector<std::unique_ptr<TSolverComp>>& parts) {
    NamePairs out;
    for (const auto& p : parts)
        out.emplace_back(p->GetNodeName(1), p->GetNodeName(2));
    return out;
}

// Appends a whole second copy instead of doubling each pair: {a, b} becomes {a, b, a, b}. This is
// the order of a group whose magnetising branches come first and whose loss resistors follow on
// the same nodes.
NamePairs Twice(const NamePairs& p) {
    NamePairs out = p;
    out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A core type with the node pairs its core parts have to show, in the order they are made.
struct CoreCase {
    int type;
    NamePairs core;
};

// T0001 is the internal node number a fresh run hands out first, followed by the phase letter. The
// lists come to 9 pairs for type 0, 15 for type 1, 17 for type 2 and 23 for types 3 and 4; tests
// that pick a core part by index depend on this order.
std::vector<CoreCase> CoreCases() {
    const NamePairs legs = {{"MA", "T0001A"}, {"MB", "T0001B"}, {"MC", "T0001C"}};
    const NamePairs yokes = {{"MB", "YA"}, {"MC", "YA"}};
    const NamePairs stackedZero = {{"T0001A", "MB"}, {"T0001B", "MC"}, {"T0001C", ""}};
    // A core with no yoke to ground is held to ground at its own node.
    const NamePairs shellZero = {{"T0001A", ""}, {"T0001A", "T0001B"}, {"T0001B", "T0001C"}};
    const auto join = [](std::initializer_list<NamePairs> parts) {
        NamePairs out;
        for (const NamePairs& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Types 1 and 2 differ only in the two outer yoke pairs, MA-YA and ground-YA, which type 1 has
    // once and type 2 twice. Types 3 and 4 have equal core lists; the leakage terminals of the
    // middle phase tell them apart.
    return {
        {0, join({Twice(legs), {{"T0001A", ""}, {"T0001B", ""}, {"T0001C", ""}}})},
        {1, join({Twice(legs), Twice(yokes), {{"MA", "YA"}, {"", "YA"}}, stackedZero})},
        {2, join({Twice(legs), Twice(yokes), Twice({{"MA", "YA"}, {"", "YA"}}), stackedZero})},
        {3, join({Twice(legs), Twice(legs), Twice({{"MA", "T0001A"}, {"MC", "T0001C"}}),
                  Twice({{"MA", "MB"}, {"MB", "MC"}}), shellZero})},
        {4, join({Twice(legs), Twice(legs), Twice({{"MA", "T0001A"}, {"MC", "T0001C"}}),
                  Twice({{"MA", "MB"}, {"MB", "MC"}}), shellZero})},
    };
}

} // namespace

class CoreTypes : public ::testing::TestWithParam<CoreCase> {};

// Makes the element without running it. The component's record has to be filled before Make, since
// the element is built from it there.
TEST_P(CoreTypes, PartsLieOnTheirNodes) {
    const CoreCase& c = GetParam();
    drawn::DrawnCircuit d;
    TestXfmr* comp = DrawXfmr(d, kNodes);
    comp->Record = Record(c.type);
    auto made = d.Make(comp);
    auto* e = dynamic_cast<TSolverXFMR*>(made.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->WindingCount, 2);
    // Type 4 turns the middle phase's core winding round: it starts at T0001B and ends at MB,
    // where the other types run from MB to T0001B.
    const std::string b1 = c.type == 4 ? "T0001B" : "MB";
    const std::string b2 = c.type == 4 ? "MB" : "T0001B";
    // The nine starts come first, by phase and then by winding, and the nine ends follow in the
    // same order. The star winding ends on ground, and the delta closes through the next phase:
    // LA-LB, LB-LC, LC-LA.
    EXPECT_EQ(Names(*e->Leakage), (std::vector<std::string>{"HA", "LA", "MA", "HB", "LB", b1, "HC", "LC", "MC",
                                                            "", "LB", "T0001A", "", "LC", b2, "", "LA", "T0001C"}));
    EXPECT_EQ(Pairs(e->CoreParts), c.core);
    EXPECT_TRUE(e->ResistanceParts.empty());
    EXPECT_EQ(e->Capacitance, nullptr);
    EXPECT_TRUE(e->HasEvents);
    if (c.type == 0) {
        // Triplex: three magnetising branches, three loss resistors.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(std::string(e->CoreParts[static_cast<std::size_t>(k)]->ClassName()),
                      k < 3 ? "TSolverNLinBranch" : "TSolverBranch");
        // Of the nine parts only the three nonlinear branches are handed on as event elements; the
        // loss resistors and the zero-sequence branches are not.
        TSolverCompList events;
        e->AddEventElements(events);
        EXPECT_EQ(events.Count(), 3);
        // Index 3 is the first loss resistor, behind the three magnetising branches: 1000 V / 0.01
        // A = 1e5 ohm.
        EXPECT_DOUBLE_EQ(e->CoreParts[3]->GetData(1), 1e5);
    }
}

// The name is built from the core type, so a failing case shows as Type0 to Type4 instead of a
// bare index.
INSTANTIATE_TEST_SUITE_P(Cores, CoreTypes, ::testing::ValuesIn(CoreCases()),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST(Hybrid, ResistanceLaddersRunThroughTheLetteredNodes) {
    drawn::DrawnCircuit d;
    TestXfmr* comp = DrawXfmr(d, kNodes);
    comp->Record = Record(0);
    // Leaving the core out keeps the test to the resistance parts and the leakage behind them.
    comp->Record.CoreBasedOn = tBasedOn::tbOmit;
    comp->Record.RBasedOn = tBasedOn::tbDesign;
    comp->Record.RFReqDep = 1;
    // Six different numbers, so that a swapped entry shows. The first three are resistances and
    // come back as they are; the last three are inductances and come back divided by 1000, 4 as
    // 0.004.
    comp->Record.R[0] = {1, 2, 3, 4, 5, 6};
    auto made = d.Make(comp);
    auto* e = dynamic_cast<TSolverXFMR*>(made.get());
    ASSERT_NE(e, nullptr);
    // Six branches for each of three phases and two windings: 6 x 3 x 2 = 36.
    ASSERT_EQ(e->ResistanceParts.size(), 36u);
    const NamePairs all = Pairs(e->ResistanceParts);
    const NamePairs first(all.begin(), all.begin() + 6);
    // Each ladder is a series resistor, two cells of a resistor beside an inductor, and a series
    // inductor. The phase letter moves on by 14 for the first inner node and by 3 for each next
    // one: A, O, R, U, X.
    EXPECT_EQ(first, (NamePairs{{"HA", "HO"}, {"HO", "HR"}, {"HO", "HR"}, {"HR", "HU"}, {"HR", "HU"}, {"HU", "HX"}}));
    // The cells mix the record's entries: the second resistor 2 lies beside the fourth entry,
    // 0.004, and the third resistor 3 beside the fifth, 0.005. The sixth entry, 0.006, stands
    // alone at the end.
    const double want[6][2] = {{1, 0}, {2, 0}, {0, 0.004}, {3, 0}, {0, 0.005}, {0, 0.006}};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(e->ResistanceParts[k]->GetData(1), want[k][0]) << k;
        EXPECT_DOUBLE_EQ(e->ResistanceParts[k]->GetData(2), want[k][1]) << k;
    }
    // The phases of a winding follow one another before the next winding starts, so index 6 opens
    // phase B of winding 1, with B moved on by 14 to P.
    EXPECT_EQ(Pairs(e->ResistanceParts)[6], (std::pair<std::string, std::string>{"HB", "HP"}));
    // The last part is the series inductor of phase C in winding 2, where the letters run C, Q, T,
    // W, Z.
    EXPECT_EQ(Pairs(e->ResistanceParts)[35], (std::pair<std::string, std::string>{"LW", "LZ"}));
    // The leakage part starts behind them; a delta winding's end is not moved.
    EXPECT_EQ(Names(*e->Leakage)[0], "HX");
    EXPECT_EQ(Names(*e->Leakage)[1], "LX");
    // Index 10 is the end of winding 2 in phase A, the second of the nine ends. It stays on the
    // drawn node LB, so the delta closes outside the resistances and each phase's resistance lies
    // in series with its own winding.
    EXPECT_EQ(Names(*e->Leakage)[10], "LB");
    EXPECT_TRUE(e->CoreParts.empty());
    EXPECT_TRUE(e->HasEvents) << "follows curve 1 also without the core";
    TSolverCompList events;
    e->AddEventElements(events);
    // HasEvents and the list of event elements are separate answers: the flag is set here although
    // no part is handed over.
    EXPECT_EQ(events.Count(), 0);

    // Without frequency dependence a single resistor per phase and winding goes straight from the
    // drawn letter to the last one, A to X, and the nodes between are not used: 3 x 2 = 6 parts.
    comp->Record.RFReqDep = 0;
    auto plain = d.Make(comp);
    auto* p = dynamic_cast<TSolverXFMR*>(plain.get());
    ASSERT_EQ(p->ResistanceParts.size(), 6u);
    EXPECT_EQ(Pairs(p->ResistanceParts)[0], (std::pair<std::string, std::string>{"HA", "HX"}));
    EXPECT_EQ(Pairs(p->ResistanceParts)[5], (std::pair<std::string, std::string>{"LC", "LZ"}));
}

TEST(Hybrid, ZeroSequenceBranchesTakeTheFinalSlopeAndTheInductanceFloor) {
    drawn::DrawnCircuit d;
    TestXfmr* comp = DrawXfmr(d, kNodes);
    comp->Record = Record(1);
    auto made = d.Make(comp);
    auto* e = dynamic_cast<TSolverXFMR*>(made.get());
    ASSERT_NE(e, nullptr);
    const TSolverComp& zero = *e->CoreParts.back();
    EXPECT_EQ(std::string(zero.ClassName()), "TSolverBranch");
    // The last slope of the first curve is 0.1 / 2 = 0.05 H. At 50 Hz its reactance is 314.16 x
    // 0.05 = 15.7 ohm, and the resistance is a hundredth of that, 0.157 ohm.
    EXPECT_NEAR(zero.GetData(1), 2 * std::numbers::pi * 50 * 0.1 / 2 / 100, 1e-15);
    // The test sets no zero-sequence inductance, so two thirds of the floor of 1e-9 are expected.
    // The tolerance is far below the value itself, or a plain zero would pass.
    EXPECT_NEAR(zero.GetData(2), 2.0 / 3.0 * 1e-9, 1e-24);
    // The yoke branches of type 1: 1e-6 Ω.
    EXPECT_EQ(e->CoreParts[10]->GetData(1), 1e-6);

    // A one-point first curve: no slope; stacked cores keep a pure
    // inductance, shell cores a 1e-6 Ω path.
    for (const int type : {1, 3}) {
        // The record is written afresh for each type, so the changes made for type 1 do not reach
        // type 3.
        comp->Record = Record(type);
        comp->Record.Core.Saturation[0].Count = 1;
        comp->Record.Core.ZeroInductance = 30;
        auto m = d.Make(comp);
        auto* x = dynamic_cast<TSolverXFMR*>(m.get());
        ASSERT_NE(x, nullptr);
        // The first curve decides: the other three still have three points each, yet the element
        // reports no events.
        EXPECT_FALSE(x->HasEvents);
        EXPECT_EQ(x->CoreParts.back()->GetData(1), type == 1 ? 0.0 : 1e-6) << type;
        // For type 1 the inductance of 30 is in millihenry and two thirds of it count: 30 x 2 / 3
        // / 1000 = 0.02 H. For type 3 the inductance is zero and the resistance checked above
        // carries the path.
        EXPECT_NEAR(x->CoreParts.back()->GetData(2), type == 1 ? 0.02 : 0.0, 1e-15) << type;
        // The legs of a one-point curve: inductances of λ/I.
        EXPECT_EQ(std::string(x->CoreParts[0]->ClassName()), "TSolverBranch");
        // The single point is a flux of 1 at a current of 0.1, so the leg becomes a linear branch
        // of 1 / 0.1 = 10 H.
        EXPECT_DOUBLE_EQ(x->CoreParts[0]->GetData(1), 10);
    }
}

TEST(Hybrid, HysteresisLoopShiftsItsInnerPointsByTheLossCurrent) {
    drawn::DrawnCircuit d;
    TestXfmr* comp = DrawXfmr(d, kNodes);
    comp->Record = Record(0);
    comp->Record.Core.TypeInductance = 2;
    comp->Record.Core.HystLoss = 20;
    comp->Record.Core.FinalSeg = true;
    // The extra segment doubles the last current from 3 to 6 and rises by 5 mH over these 3 A: 1.3
    // + 3 x 0.005 = 1.315, the outermost point on both sides.
    comp->Record.Core.FinalSlopeInductance = 5;
    auto made = d.Make(comp);
    auto* e = dynamic_cast<TSolverXFMR*>(made.get());
    ASSERT_NE(e, nullptr);
    const TSolverComp& loop = *e->CoreParts[0];
    EXPECT_EQ(loop.Kind, TCompName::cnNLIND96);
    EXPECT_EQ(loop.GetData(1), 8888);
    EXPECT_EQ(loop.DataCount(), 8);
    // P = 1000 V · 0.01 A · 0.2 · (1.2/1.2)²; ΔI = P / (2·50) / (1.2 + 1).
    const double di = 2.0 / 100 / 2.2;
    // The list holds current and flux in turn, eight points from negative to positive saturation.
    // Only the two points at a flux of -1 and 1 are shifted, both to the right: -0.1 becomes
    // -0.0909 and 0.1 becomes 0.1091. The others mirror each other about zero.
    const std::vector<double> want = {-6, -1.315, -3, -1.3, -1, -1.2, di - 0.1, -1,
                                      0.1 + di, 1, 1, 1.2, 3, 1.3, 6, 1.315};
    ASSERT_EQ(loop.Points().size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(loop.Points()[k], want[k], 1e-12) << k;
}

TEST(Hybrid, TheCounterAdvancesOncePlusTwicePerZigzag) {
    for (const int zigzags : {0, 1, 2}) {
        drawn::DrawnCircuit d;
        TestXfmr* comp = DrawXfmr(d, kNodes);
        comp->Record = Record(0);
        comp->Record.NumWindings = 3;
        // Code 3 makes a winding a zigzag: none, the first, or the first two. With fewer than two,
        // winding 2 is a delta as in the base record.
        comp->Record.Coupl = {static_cast<uint8_t>(zigzags > 0 ? 3 : 0), static_cast<uint8_t>(zigzags > 1 ? 3 : 1), 0,
                              0, 0, 0};
        comp->Record.PhaseShift = {30, 30, 0, 0, 0, 0};
        // Set before Make, because the element takes its node numbers while it is made. Starting
        // from 5 instead of a fresh counter shows that it moves on from what it finds.
        d.run.InternalNodeCounter = 5;
        auto made = d.Make(comp);
        auto* e = dynamic_cast<TSolverXFMR*>(made.get());
        ASSERT_NE(e, nullptr);
        // One zigzag takes the counter from 5 to 8, two take it to 10. Elements made afterwards
        // rely on this advance to get node numbers of their own.
        EXPECT_EQ(d.run.InternalNodeCounter, 6 + 2 * zigzags);
        EXPECT_EQ(e->WindingCount, 3 + zigzags);
        // A zigzag counts as two windings, and the core winding adds one more per phase: 3 x (3 +
        // 1) = 12 conductors without a zigzag, 15 with one and 18 with two.
        EXPECT_EQ(e->Leakage->NumPhases, 3 * (4 + zigzags));
        if (zigzags == 1) {
            // The first zigzag's junctions take number c + 2.
            const std::vector<std::string> n = Names(*e->Leakage);
            // With 15 conductors the ends begin at index 15. The first part of phase A runs from
            // HA to the junction T0008B, and the second from ground to T0008A, so a phase is
            // joined across two legs.
            EXPECT_EQ(n[0], "HA");
            EXPECT_EQ(n[15 + 0], "T0008B");
            EXPECT_EQ(n[1], "");
            EXPECT_EQ(n[15 + 1], "T0008A");
        }
    }
}

TEST(Hybrid, Description) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-5\nfreq 50\n");
    TestXfmr* comp = DrawXfmr(r.c, kNodes);
    tXFMR x = Record(0);
    x.RBasedOn = tBasedOn::tbDesign;
    x.R[0][0] = 0.5;
    x.R[1][0] = 0.02;
    x.CBasedOn = tBasedOn::tbDesign;
    for (int i = 0; i < 9; ++i) {
        // Diagonal and neighbours only, so the printed triangle shows at once if rows are taken in
        // another order. The values are in microfarads: 2e-9 prints as 2.E-15 farads. The core
        // winding rows are left out, which makes the printed matrix 6x6.
        x.C[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 2e-9;
        if (i > 0)
            x.C[static_cast<std::size_t>(i)][static_cast<std::size_t>(i - 1)] =
                x.C[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(i)] = -1e-9;
    }
    // Two points in the first curve keep the data listing of each magnetising branch short.
    x.Core.Saturation[0].Count = 2;
    comp->Record = x;
    auto* e = dynamic_cast<TSolverXFMR*>(r.AddDrawn(comp));
    ASSERT_NE(e, nullptr);
    // The log already holds text from starting the run and making the element, so only what is
    // written from here on is compared.
    const std::size_t from = r.run->Log().size();
    e->WriteDescription();
    // No blank before the closing dashes of the leakage heading.
    EXPECT_EQ(r.run->Log().substr(from),
        "TSolverXFMR.cnXFMR created.\r\n"
        "------Leakage (9x9)------\r\n"
        "  NODES:\r\n"
        "HX-\r\n"
        "LX-LB\r\n"
        "MA-T0001A\r\n"
        "HY-\r\n"
        "LY-LC\r\n"
        "MB-T0001B\r\n"
        "HZ-\r\n"
        "LZ-LA\r\n"
        "MC-T0001C\r\n"
        "  A-matrix:\r\n"
        "         10. \r\n"
        "         0.0        10. \r\n"
        "         0.0        0.0        10. \r\n"
        "         0.0        0.0        0.0        10. \r\n"
        "         0.0        0.0        0.0        0.0        10. \r\n"
        "         0.0        0.0        0.0        0.0        0.0        10. \r\n"
        "         0.0        0.0        0.0        0.0        0.0        0.0        10. \r\n"
        "         0.0        0.0        0.0        0.0        0.0        0.0        0.0        10. \r\n"
        "         0.0        0.0        0.0        0.0        0.0        0.0        0.0        0.0        10. \r\n"
        "------Resistance (6)------\r\n"
        "Nodes: HA-HX\r\n"
        "Data:       0.5        0.0\r\n"
        "Nodes: HB-HY\r\n"
        "Data:       0.5        0.0\r\n"
        "Nodes: HC-HZ\r\n"
        "Data:       0.5        0.0\r\n"
        "Nodes: LA-LX\r\n"
        "Data:      0.02        0.0\r\n"
        "Nodes: LB-LY\r\n"
        "Data:      0.02        0.0\r\n"
        "Nodes: LC-LZ\r\n"
        "Data:      0.02        0.0\r\n"
        // [C] in farads, a row per winding and phase on the drawn
        // terminals: the start, then the end (blank: grounded).
        "------Capacitance (6x6)------\r\n"
        "Nodes:\r\n"
        "HA-\r\n"
        "LA-LB\r\n"
        "HB-\r\n"
        "LB-LC\r\n"
        "HC-\r\n"
        "LC-LA\r\n"
        "  C-matrix:\r\n"
        "      2.E-15 \r\n"
        "     -1.E-15     2.E-15 \r\n"
        "         0.0    -1.E-15     2.E-15 \r\n"
        "         0.0        0.0    -1.E-15     2.E-15 \r\n"
        "         0.0        0.0        0.0    -1.E-15     2.E-15 \r\n"
        "         0.0        0.0        0.0        0.0    -1.E-15     2.E-15 \r\n"
        "------Core (9)------\r\n"
        "TSolverNLinBranch.cnNLININD created.\r\n"
        "  NODES:   MA-T0001A\r\n"
        "  DATA:          1.        1.2\r\n"
        "         0.1         1.\r\n"
        "          1.        1.2\r\n"
        "TSolverNLinBranch.cnNLININD created.\r\n"
        "  NODES:   MB-T0001B\r\n"
        "  DATA:          1.        1.2\r\n"
        "         0.1         1.\r\n"
        "          1.        1.2\r\n"
        "TSolverNLinBranch.cnNLININD created.\r\n"
        "  NODES:   MC-T0001C\r\n"
        "  DATA:          1.        1.2\r\n"
        "         0.1         1.\r\n"
        "          1.        1.2\r\n"
        "TSolverBranch.cnRESISTOR created.\r\n"
        "  NODES:   MA-T0001A\r\n"
        "  DATA:        1.E5        0.0\r\n"
        "TSolverBranch.cnRESISTOR created.\r\n"
        "  NODES:   MB-T0001B\r\n"
        "  DATA:        1.E5        0.0\r\n"
        "TSolverBranch.cnRESISTOR created.\r\n"
        "  NODES:   MC-T0001C\r\n"
        "  DATA:        1.E5        0.0\r\n"
        "TSolverBranch.cnRLC created.\r\n"
        "  NODES:   T0001A-\r\n"
        "  DATA:          1.        0.0\r\n"
        "TSolverBranch.cnRLC created.\r\n"
        "  NODES:   T0001B-\r\n"
        "  DATA:          1.        0.0\r\n"
        "TSolverBranch.cnRLC created.\r\n"
        "  NODES:   T0001C-\r\n"
        "  DATA:          1.        0.0\r\n"
        "------End of XFMR component------\r\n");
}

// [A] = [L]^-1 of a known [L] per phase (winding 1, winding 2, core
// winding) runs like ngspice's coupled inductors.
TEST(Hybrid, LeakagePartRunsLikeCoupledInductors) {
    const double l[3][3] = {{0.02, 0.006, 0.004}, {0.006, 0.024, 0.008}, {0.004, 0.008, 0.022}};
    TLineMatrix inv(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inv(i, j) = l[i][j];
    // The inverse replaces the matrix in place, so the inductances for ngspice below are taken
    // from l and not from here.
    ASSERT_TRUE(InvertMatrix(inv));
    tXFMR x = Record(0);
    // All windings in star, so that each phase is three coils to ground and can be written as a
    // separate circuit for ngspice.
    x.Coupl = {0, 0, 0, 0, 0, 0};
    x.PhaseShift = {};
    x.CoreBasedOn = tBasedOn::tbOmit;
    x.A = {};
    // Each phase gets its own 3x3 block on the diagonal, at rows 0, 3 and 6. The blocks between
    // phases stay zero, so the phases do not act on each other.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                x.A[static_cast<std::size_t>(3 * p + i)][static_cast<std::size_t>(3 * p + j)] = inv(i, j);
    LineRun r;
    // Sines from zero: both runs start from rest without a jump.
    r.Start("dt 1e-5\ntmax 0.02\nfreq 50\nV HA 0 100 -90 50 0\nV HB 0 60 -90 50 0\nV HC 0 30 -90 50 0\n"
            "R LA 0 10\nR LB 0 10\nR LC 0 10\n");
    std::vector<XNode> nodes = kNodes;
    nodes[6].deck = ""; // the core windings start on ground
    TestXfmr* comp = DrawXfmr(r.c, nodes);
    comp->Record = x;
    ASSERT_NE(r.AddDrawn(comp), nullptr);
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    std::ostringstream deck;
    deck.precision(17);
    deck << "circuit\n";
    const char* names[] = {"A", "B", "C"};
    const double amplitude[] = {100, 60, 30};
    for (int p = 0; p < 3; ++p) {
        const std::string n = names[p];
        // Amplitudes differ by phase, so two phases taken for one another would show in the
        // comparison.
        deck << "V" << n << " H" << n << " 0 sin(0 " << amplitude[p] << " 50 0 0 0)\n";
        // L3 is written from ground to T because the element's core winding starts on ground and
        // ends at its internal node; the other way round would turn the sign of its couplings.
        deck << "L1" << n << " H" << n << " 0 " << l[0][0] << "\nL2" << n << " L" << n << " 0 " << l[1][1] << "\nL3" << n
             << " 0 T" << n << ' ' << l[2][2] << '\n';
        // The end of the core winding carries nothing in the element, since the core is left out.
        // The resistor of 1e12 ohm gives that node a path to ground in ngspice while drawing next
        // to no current.
        deck << "R" << n << " L" << n << " 0 10\nRT" << n << " T" << n << " 0 1e12\n";
        // K takes the coupling factor and not the mutual inductance. For windings 1 and 2 it is
        // 0.006 / sqrt(0.02 x 0.024) = 0.274.
        for (const auto& [a, b] : {std::pair{1, 2}, {1, 3}, {2, 3}})
            deck << "K" << a << b << n << " L" << a << n << " L" << b << n << ' '
                 << l[a - 1][b - 1] / std::sqrt(l[a - 1][a - 1] * l[b - 1][b - 1]) << '\n';
    }
    const auto rows = solvertest::Ngspice(deck.str(), "tran 1e-5 0.02 0 1e-5 uic", {"LA", "LB", "LC"});
    double peak = 0;
    // The voltages begin at column 1, so column 0 is kept out of the peak.
    for (const auto& row : rows)
        for (std::size_t k = 1; k < row.size(); ++k)
            peak = std::max(peak, std::fabs(row[k]));
    // Without a real secondary voltage two runs near zero would agree whatever the model did; the
    // tolerance below is a thousandth of this peak.
    ASSERT_GT(peak, 10);
    EXPECT_GT(linestest::CompareAtGridPoints(r, rows, {"LA", "LB", "LC"}, 1e-5, 2000, 1e-3 * peak), 1000);
}

// Leakage inductances whose coupling passes their selves (one mode of
// -10 mH) make a model that makes energy: the run ends naming the
// transformer and when (or the model is refused before the run, naming it).
TEST(Hybrid, ALeakageThatIsNotPositiveEndsTheRunNamingTheTransformer) {
    // For windings 1 and 2 carrying opposite currents the inductance is 0.02 - 0.03 = -0.01 H. The
    // determinant is not zero, so the inversion still succeeds and the fault reaches the model.
    const double l[3][3] = {{0.02, 0.03, 0}, {0.03, 0.02, 0}, {0, 0, 0.02}};
    TLineMatrix inv(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inv(i, j) = l[i][j];
    ASSERT_TRUE(InvertMatrix(inv));
    tXFMR x = Record(0);
    x.Coupl = {0, 0, 0, 0, 0, 0};
    x.PhaseShift = {};
    x.CoreBasedOn = tBasedOn::tbOmit;
    x.A = {};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                x.A[static_cast<std::size_t>(3 * p + i)][static_cast<std::size_t>(3 * p + j)] = inv(i, j);
    LineRun r;
    // Ten periods at 50 Hz, which leaves the growing solution time to be noticed before the run
    // would end by itself.
    r.Start("dt 1e-5\ntmax 0.2\nfreq 50\nV HA 0 100 -90 50 0\nV HB 0 60 -90 50 0\nV HC 0 30 -90 50 0\n"
            "R LA 0 10\nR LB 0 10\nR LC 0 10\n");
    std::vector<XNode> nodes = kNodes;
    nodes[6].deck = "";
    TestXfmr* comp = DrawXfmr(r.c, nodes);
    // The Id is set before the component is added, so that either message can name it.
    comp->Id = QStringLiteral("TX9");
    comp->Record = x;
    try {
        ASSERT_NE(r.AddDrawn(comp), nullptr);
        r.Build();
    } catch (const ESolverError& e) {
        EXPECT_NE(std::string(e.what()).find("TX9"), std::string::npos) << e.what();
        // A model refused while it is built has passed by naming the transformer; there is nothing
        // to execute then.
        return;
    }
    r.run->Execute();
    ASSERT_TRUE(r.run->Failed) << "ran to its end";
    // With no message the text is empty and the searches below fail as expectations, instead of
    // front() being called on an empty list.
    const std::string said = r.run->Messages.empty() ? std::string{} : r.run->Messages.front();
    EXPECT_NE(said.find("The run grows beyond what its sources can drive"), std::string::npos) << said;
    EXPECT_NE(said.find("TX9"), std::string::npos) << said;
    EXPECT_EQ(said.find("1E+20"), std::string::npos) << said;
}

TEST(Hybrid, TheComponentIsTheSameAfterTwoEqualRuns) {
    LineRun first, second;
    for (LineRun* r : {&first, &second})
        r->Start("dt 1e-5\ntmax 1e-4\nfreq 50\nV HA 0 100 0 50 -1\nV HB 0 100 -120 50 -1\nV HC 0 100 120 50 -1\n");
    // The component is drawn in the first circuit and then added to both runs, so anything the
    // first run left behind in it would show in the second.
    TestXfmr* comp = DrawXfmr(first.c, kNodes);
    comp->Record = Record(1);
    comp->Record.CBasedOn = tBasedOn::tbDesign;
    comp->Record.C[0][0] = 1e-9;
    const tXFMR before = comp->Record;
    const int phases = comp->NumPhases;
    std::vector<std::string> log;
    for (LineRun* r : {&first, &second}) {
        r->AddDrawn(comp);
        r->Build();
        r->run->Execute();
        ASSERT_FALSE(r->run->Failed) << r->run->Log();
        // Cuts the log to the element's own description, so other text of the run does not count.
        // If either mark is absent, the string functions throw and the test fails there.
        log.push_back(r->run->Log().substr(r->run->Log().find("TSolverXFMR")));
        log.back().resize(log.back().find("------End of XFMR"));
    }
    EXPECT_EQ(comp->NumPhases, phases);
    // Comparing bytes takes in each field without a list to keep up to date. It would not see a
    // change in data that a field merely points to.
    EXPECT_EQ(std::memcmp(&before, &comp->Record, sizeof before), 0);
    EXPECT_EQ(log[0], log[1]);
}

// A 400/110 kV Y-y transformer with grounded neutrals, fed with a balanced
// 400 kV and open on its secondary, gives the ratio's 89,815 V on every
// phase; the capacitances of typical values (a few nF) move that by a
// hair, the same on every phase, whatever the core type. [C] holds a row
// per winding and phase in microfarads: read in another layout or as
// farads, the phases part by tens of per cent.
TEST(Hybrid, TypicalCapacitancesKeepTheNoLoadRatioOnEveryPhaseAndCore) {
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        tXFMR x = Record(type);
        x.Coupl = {0, 0, 0, 0, 0, 0};
        x.PhaseShift = {};
        x.Ur = {400, 110, 0, 0, 0, 0};
        x.Sr = {300, 300, 0, 0, 0, 0};
        x.WindingNo = {2, 1, 0, 0, 0, 0};
        // The leakage now comes from a short-circuit test of 12 % on 300 MVA with 400 kW, so the
        // diagonal matrix of the base record is cleared first.
        x.LBasedOn = tBasedOn::tbTestReport;
        x.TestReport.ShortPos[0] = {12, 300, 400};
        x.A = {};
        // The order returned is 3 x (2 windings + core winding) = 9.
        ASSERT_EQ(transformers::BuildLeakage(x), 9);
        // A core that stays on its first, steep segment: no magnetising
        // current to speak of.
        for (auto& curve : x.Core.Saturation) {
            // The first segment is 1e5 / 1e-3 = 1e8 H. Even the 400 kV side reaches a peak flux of
            // only 326598.6 / 314.16 = 1040, about a hundredth of the first point.
            curve.X = {1e5, 2e5, 3e5};
            curve.Y = {1e-3, 2e-3, 3e-3};
        }
        x.Typical.CW = {0.004, 0.006, 0.002, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        x.Typical.CP = {0.001, 0.0015, 0.0005, 0, 0, 0};
        // The first index is withC, 0 without the capacitances and 1 with them.
        double peaks[2][3] = {};
        for (const bool withC : {false, true}) {
            x.CBasedOn = withC ? tBasedOn::tbTypical : tBasedOn::tbOmit;
            // CBasedOn has to be set before this call, which works on the record shared by both
            // passes. A new LineRun for each pass keeps the two runs apart.
            transformers::BuildCapacitance(x);
            LineRun r;
            r.Start("dt 2e-5\ntmax 0.04\nfreq 50\nV HA 0 326598.6 0 50 -1\nV HB 0 326598.6 -120 50 -1\n"
                    "V HC 0 326598.6 120 50 -1\n");
            TestXfmr* comp = DrawXfmr(r.c, kNodes);
            comp->Record = x;
            ASSERT_NE(r.AddDrawn(comp), nullptr);
            r.Build();
            r.run->Execute();
            ASSERT_FALSE(r.run->Failed) << r.run->Log();
            // The core's own nodes are the model's to hold: the user is
            // not asked to ground them.
            EXPECT_EQ(r.run->Log().find("Pivot element is zero"), std::string::npos) << r.run->Log();
            const char* secondary[] = {"LA", "LB", "LC"};
            // Takes the peak over every captured step of two periods. The sources start in their
            // steady state, so no part of the run has to be left out.
            for (std::size_t k = 0; k < r.capture->Values.size(); ++k)
                for (int p = 0; p < 3; ++p)
                    peaks[withC][p] = std::max(peaks[withC][p], std::fabs(r.V(k, secondary[p])));
        }
        // The peak of the phase voltage: 110 kV x sqrt(2 / 3) = 89,815 V. The sources are the same
        // for 400 kV, 326,599 V.
        const double ratio = 110e3 * std::sqrt(2.0 / 3);
        for (int p = 0; p < 3; ++p) {
            EXPECT_NEAR(peaks[0][p], ratio, 2e-3 * ratio) << "without [C], phase " << p;
            EXPECT_NEAR(peaks[1][p], peaks[0][p], 2e-3 * peaks[0][p]) << "with [C], phase " << p;
            // The tightest of the three bounds, about 9 V against 180 V for the others: a common
            // shift by the capacitances may be larger than any difference between phases.
            EXPECT_NEAR(peaks[1][p], peaks[1][0], 1e-4 * peaks[1][0]) << "phase " << p << " against phase A";
        }
    }
}


// A Y-d transformer fed on its star side with its delta connected to
// nothing: the delta has no path to ground but the model's 1e-7 S at its
// first phase's start (and its capacitances), and its voltages to ground
// are no network's. The run says so naming the winding; the same
// transformer with its delta drawn to something says nothing.
TEST(Hybrid, ADeltaConnectedToNothingIsNamedInAWarning) {
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        tXFMR x = Record(1);
        x.CBasedOn = tBasedOn::tbTypical;
        x.Typical.CW = {0.004, 0.006, 0.002, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        x.Typical.CP = {0.001, 0.0015, 0.0005, 0, 0, 0};
        x.Ur = {400, 110, 0, 0, 0, 0};
        x.Sr = {300, 300, 0, 0, 0, 0};
        transformers::BuildCapacitance(x);
        LineRun r;
        r.Start("dt 2e-5\ntmax 0.002\nfreq 50\nV HA 0 326598.6 0 50 -1\nV HB 0 326598.6 -120 50 -1\n"
                "V HC 0 326598.6 120 50 -1\n");
        TestXfmr* comp = DrawXfmr(r.c, kNodes);
        comp->Record = x;
        comp->Id = "T7";
        // Nodes count from 1 and node 2 is the delta's. It alone loses its reference in the first
        // pass; the others stay referenced in both, so the warning can hang on nothing else.
        for (int n = 1; n <= comp->NodeCount(); ++n)
            comp->GetNode(n)->Referenced = n != 2 || connected;
        ASSERT_NE(r.AddDrawn(comp), nullptr);
        r.Build();
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        const bool warned =
            r.run->Log().find("Hybrid transformer T7: winding 2 (delta) at node LA is connected to nothing and has no "
                              "path to ground") != std::string::npos;
        // Checks both directions: the text has to appear for the open delta and must be absent for
        // the connected one.
        EXPECT_EQ(warned, !connected) << r.run->Log();
        EXPECT_EQ(r.run->Log().find("winding 1"), std::string::npos) << "a star winding is grounded";
    }
}

} // namespace solver_xfmr_hybrid_test

namespace solver_xfmr_hybrid_ladder_test {

using namespace xfmrtest;
using transformers::tBasedOn;
using transformers::tXFMR;

// The frequency-dependent winding resistance as the model maker writes it,
// under each of its four laws: the ladder's compensating inductance r6 is
// negative by design (it takes back the cells' inductance at the rated
// frequency), the whole winding stores energy, and the element takes it. A YNd 110/20 kV 40 MVA transformer from its test
// report, its delta shorted, draws at 50 Hz the current its short-circuit
// impedance gives (10 % on 40 MVA: 30.25 ohm a phase at 110 kV).
TEST(Hybrid, LaddersTheModelMakerWritesRunUnderEveryLaw) {
    // Law 0 is the constant resistance, run along with the four laws as a case without a ladder.
    for (uint8_t law = 0; law <= 4; ++law) {
        SCOPED_TRACE("law " + std::to_string(law));
        tXFMR x = transformers::ZeroXfmr();
        x.NumPhases = 3;
        x.NumWindings = 2;
        x.TypeOfCore = 0;
        x.Freq = 50;
        x.Ur = {110, 20, 0, 0, 0, 0};
        x.Sr = {40, 40, 0, 0, 0, 0};
        x.Coupl = {0, 1, 0, 0, 0, 0};
        x.PhaseShift = {0, 30, 0, 0, 0, 0};
        x.WindingNo = {1, 2, 0, 0, 0, 0};
        x.LBasedOn = x.RBasedOn = x.CoreBasedOn = tBasedOn::tbTestReport;
        x.PResPortion = 0.5f;
        x.RFReqDep = law;
        // The losses of 80 kW on 40 MVA are 0.2 % against an impedance of 10 %, so the current is
        // set almost wholly by the reactance.
        x.TestReport.ShortPos[0] = {10, 40, 80};
        x.TestReport.AverageCurrents = true;
        x.TestReport.nop = 1;
        x.TestReport.OpenPos[0].Voltage = 100;
        x.TestReport.OpenPos[0].Curr[0] = 0.4;
        x.TestReport.OpenPos[0].Losses = 20;
        x.Core.CurvePoints = 7;
        int order = 0;
        std::string said;
        // BuildModel fills the record's matrices and returns their order through the second
        // argument. What it reports is collected and shown if it fails.
        ASSERT_TRUE(transformers::BuildModel(x, order, [&](std::string_view t) { said += std::string(t) + "\n"; }))
            << said;
        if (law != 0) {
            for (int w = 0; w < 2; ++w) {
                const auto& r = x.R[static_cast<std::size_t>(w)];
                EXPECT_LT(r[5], 0) << "winding " << w + 1;
                // At low frequency the inductors of the two cells and the series one add up, so
                // their sum must not fall below zero: the negative entry may take back at most
                // r[3] + r[4].
                EXPECT_GE(r[5], -(r[3] + r[4])) << "winding " << w + 1;
            }
        }
        // One rule on both sides: the model's gate and the element's.
        EXPECT_FALSE(transformers::CheckXfmrModel(x, order));
        EXPECT_FALSE(transformers::XfmrModelFault(x, order));

        LineRun r;
        // The 0.01 ohm between S and H serves to measure the current and drops only about 30 V of
        // 89,815 V. The 1e-4 ohm on each delta terminal is the short circuit.
        r.Start("dt 1e-5\ntmax 0.04\nfreq 50\nV SA 0 89814.624 0 50 -1\nV SB 0 89814.624 -120 50 -1\n"
                "V SC 0 89814.624 120 50 -1\nR SA HA 0.01\nR SB HB 0.01\nR SC HC 0.01\n"
                "R LA 0 1e-4\nR LB 0 1e-4\nR LC 0 1e-4\n");
        TestXfmr* comp = DrawXfmr(r.c, solver_xfmr_hybrid_test::kNodes);
        comp->Record = x;
        ASSERT_NE(r.AddDrawn(comp), nullptr);
        r.Build();
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        double peak = 0;
        const std::size_t steps = r.capture->Values.size();
        // Only the second half, the last of two periods, is looked at, which leaves the start of
        // the run out. The current is the voltage across the 0.01 ohm divided by it.
        for (std::size_t k = steps / 2; k < steps; ++k)
            peak = std::max(peak, std::fabs(r.V(k, "SA") - r.V(k, "HA")) / 0.01);
        const double z = 0.10 * 110.0 * 110.0 / 40.0;
        // 89,814.6 V / 30.25 ohm = 2969 A, with 1 % or about 30 A allowed. The same current is
        // expected under each law, because the ladder has to match the rated values at 50 Hz.
        EXPECT_NEAR(peak, 89814.624 / z, 0.01 * 89814.624 / z);
    }
}

} // namespace solver_xfmr_hybrid_ladder_test
