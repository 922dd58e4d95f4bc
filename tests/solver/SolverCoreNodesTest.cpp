// Node registration with its merge rules, the description and phasor report
// lines, and branch output recording.
#include "solver/elements/SolverBranch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_core_nodes_test {

using namespace rz;
using namespace rz::solver;
using enum TCompName;

namespace {

// An element with hand-made references: kinds and names as the element
// Parts make them.
class Probe : public TSolverComp {
public:
    // The two flags are fixed answers for the queries that decide who owns a shared source row;
    // with the defaults a probe counts as no sine and does not take a row over.
    Probe(TRunContext& run, TCompName kind, bool sinusoidal = false, bool startsBeforeZero = false)
        : TSolverComp(run), sin_(sinusoidal), early_(startsBeforeZero) {
        Kind = kind;
    }
    // Calls add terminals in order, so the first Ref is NodeRefs[0]. After RegisterNodes that slot
    // may point to a reference made by another element.
    void Ref(const std::string& name, uint8_t kind, const std::string& name2 = {}, int count = 1) {
        AddOwnRef(std::make_unique<TNodeRef>(name, kind, this, name2, count));
    }
    bool IsSinusoidal() const override { return sin_; }
    bool PhaseStartsBeforeZero(int) const override { return early_; }

private:
    bool sin_, early_;
};

} // namespace

TEST(SolverNodes, VoltageSourcesShareOneRowAndTheActiveSineOwnsIt) {
    TRunContext run;
    TNodeRefList nodes;
    Probe dc(run, cnDC1PH);
    Probe lateAc(run, cnAC1PH, true, false);
    Probe ac(run, cnAC1PH, true, true);
    // The DC source registers first and so owns the row until a sine qualifies. The order is what
    // gives the two sines something to take over.
    for (Probe* p : {&dc, &lateAc, &ac}) {
        p->Ref("bus1", 0);
        p->Ref("BUS1", 2, "", 2);
        p->RegisterNodes(nodes);
    }
    // The same name gives two entries because kind 0 and kind 2 do not merge. Counts stay apart as
    // well: 3 × 2 on the source row, 3 × 1 on the plain node.
    ASSERT_EQ(nodes.Count(), 2);
    TNodeRef* row = nodes.Get(1);
    EXPECT_EQ(row->Count, 6);
    // A sine that starts only after t = 0 does not take the row from the DC source.
    EXPECT_EQ(row->Comp, &ac);
    EXPECT_EQ(dc.NodeRefs[1], row);
    EXPECT_EQ(ac.NodeRefs[1], row);
    EXPECT_EQ(nodes.Get(0)->Count, 3);
    EXPECT_EQ(nodes.Get(0)->Name, "bus1");
}

TEST(SolverNodes, SwitchRowsAndGround) {
    TRunContext run;
    TNodeRefList nodes;
    Probe s1(run, cnTSWITCH), s2(run, cnTSWITCH), inner(run, cnDIODE), r1(run, cnRESISTOR), r2(run, cnRESISTOR);
    s1.Ref("A", 3, "B");
    s2.Ref("b", 3, "a"); // the same two nodes, swapped
    inner.Ref("B", 5);
    r1.Ref("", 0);
    r1.Ref("N1", 0);
    r2.Ref("      ", 1);
    r2.Ref("n1", 1, "", 3);
    // s1 must come before s2 and inner: the message takes its names from the row already listed,
    // and inner joins the first row that has an end B.
    for (Probe* p : {&s1, &s2, &inner, &r1, &r2})
        p->RegisterNodes(nodes);
    EXPECT_EQ(run.Log, "%%%%%Parallel switches between A and B. Different state or forward resistance required.\r\n");
    EXPECT_NE(s1.NodeRefs[0], s2.NodeRefs[0]); // two rows
    EXPECT_EQ(inner.NodeRefs[0], s1.NodeRefs[0]); // kind 5 merges into the first switch row
    // One ground for every blank terminal, never numbered.
    EXPECT_EQ(r1.NodeRefs[0], r2.NodeRefs[0]);
    EXPECT_EQ(r1.NodeRefs[0]->Kind, 14);
    EXPECT_EQ(r1.NodeRefs[0]->Index, -1);
    // Plain nodes: counts summed, the larger kind kept.
    EXPECT_EQ(r1.NodeRefs[1], r2.NodeRefs[1]);
    EXPECT_EQ(r1.NodeRefs[1]->Count, 4);
    EXPECT_EQ(r1.NodeRefs[1]->Kind, 1);
    // Two switch rows, one ground and N1; inner adds none.
    EXPECT_EQ(nodes.Count(), 4);
    // An unknown kind registers nothing.
    Probe unknown(run, cnUnknown);
    unknown.Ref("X", 0);
    unknown.RegisterNodes(nodes);
    EXPECT_EQ(nodes.Count(), 4);
}

namespace {

// The least a branch needs to run outside a full build. The workspace points to x and the run
// points to the workspace, so a rig must not be copied or moved, and elements using it should be
// declared after it.
struct RunRig {
    TVector x{4, false};
    TWorkSpace ws;
    TRunContext run;
    TNodeRefList nodes;
    RunRig() {
        ws.X = &x;
        ws.Dt = 1e-4;
        ws.Frequencies.SetValue(0, 50);
        run.WorkSpace = &ws;
    }
};

} // namespace

TEST(SolverNodes, DescriptionAndPhasorReport) {
    RunRig r;
    TSolverBranch e(r.run, cnRLC, 1, {1.5, 0.02, 0, -2.5e-7});
    e.AddNodeRefs({"BUS1"});
    e.AddNodeRefs({""});
    e.RegisterNodes(r.nodes);
    // No build numbers the nodes here, so the index is set by hand. It selects v[0] below, while
    // the ground terminal keeps -1 and counts as zero volts.
    e.NodeRefs[0]->Index = 0;
    e.WriteDescription();
    // Each value fills eight columns, a leading zero is dropped, as in .02, and the blank name is
    // written as TERRA.
    EXPECT_EQ(r.run.Log, "TSolverBranch.cnRLC created.\r\n"
                         "  NODES:BUS1  TERRA \r\n"
                         "  DATA:      1.5     .02     0.0 -2.5E-7\r\n");
    // Removes the description, so that the line numbers below count from the start of the phasor
    // report.
    r.run.Log.clear();
    e.Prepare();
    const TCVector v = {TComplex{100, -50}};
    e.ReportPhasors(v, 50);
    // I = V/(1.5 + j·2π·50·0.02) = -3.934 - j16.855; S = V·conj(I); the far bus
    // is ground. Each number stands in the fixed field the steady-state
    // table reads it from, and an empty sixth line ends the branch.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.run.Log.size();) {
        const std::size_t end = r.run.Log.find("\r\n", at);
        // Stops before at = end + 2 would wrap round on a line without its ending.
        ASSERT_NE(end, std::string::npos);
        lines.push_back(r.run.Log.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 6u) << r.run.Log;
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[0].substr(0, 22), " BUS1" + std::string(17, ' '));
    EXPECT_EQ(lines[3].substr(0, 22), std::string(12, ' ') + "TERRA " + std::string(4, ' '));
    // Columns are counted from 1 and both ends are included: 23 to 37 is substr(22, 15). The
    // leading column must be blank, which shows that neighbouring numbers do not run together.
    const auto field = [&](std::size_t line, std::size_t a, std::size_t b) {
        const std::string f = lines[line].substr(a - 1, b - a + 1);
        EXPECT_EQ(f.front(), ' ') << "line " << line + 1 << " columns " << a << "-" << b;
        return std::stod(f);
    };
    const double kSpans[6][2] = {{23, 37}, {38, 54}, {55, 75}, {76, 93}, {94, 114}, {115, 131}};
    const double mSpans[5][2] = {{23, 37}, {38, 54}, {55, 75}, {76, 92}, {93, 113}};
    // k1 holds real part and magnitude for voltage and current, then active power; k2 holds
    // imaginary part, angle in degrees and reactive power. With |I|² = 299.556 the power is 1.5 ×
    // 299.556 = 449.334. It appears twice because the grounded far end receives nothing.
    const double k1[6] = {100, 111.80339887, -3.933992104, 17.307687633, 449.33407679, 449.33407679};
    const double k2[6] = {-50, -26.56505118, -16.85466574, -103.1380094, 1882.1661795, 1882.1661795};
    // Seen from the far end the current is reversed: both parts change sign, the magnitude stays,
    // and the angle turns by 180 degrees from -103.138 to 76.862.
    const double m4[5] = {0, 0, 3.9339921038, 17.307687633, 0};
    const double m5[5] = {0, 0, 16.854665743, 76.861990581, 0};
    for (int q = 0; q < 6; ++q) {
        const auto a = std::size_t(kSpans[q][0]), b = std::size_t(kSpans[q][1]);
        // The tolerance is relative for large values and 1e-7 at the least, since a purely
        // relative one would demand an exact match at zero.
        EXPECT_NEAR(field(0, a, b), k1[q], 1e-7 * std::max(1.0, std::fabs(k1[q]))) << q;
        EXPECT_NEAR(field(1, a, b), k2[q], 1e-7 * std::max(1.0, std::fabs(k2[q]))) << q;
    }
    for (int q = 0; q < 5; ++q) {
        const auto a = std::size_t(mSpans[q][0]), b = std::size_t(mSpans[q][1]);
        EXPECT_NEAR(field(3, a, b), m4[q], 1e-7 * std::max(1.0, std::fabs(m4[q]))) << q;
        EXPECT_NEAR(field(4, a, b), m5[q], 1e-7 * std::max(1.0, std::fabs(m5[q]))) << q;
    }
}

TEST(SolverNodes, BranchOutputKinds) {
    // first and second are the buffer after the first and second recording; they differ only where
    // energy is summed.
    struct Case {
        uint8_t output;
        bool phasor;
        std::vector<std::string> names;
        std::vector<float> first, second;
    };
    // Current 2 A at 10 V: power 20 W, energy grows by 20 W × 3 steps × Δt.
    const double dt = 1e-3;
    const std::vector<Case> cases = {
        {1, false, {"i: A-B"}, {2}, {2}},
        {2, false, {"v: A-B"}, {10}, {10}},
        {3, false, {"i: A-B", "v: A-B"}, {2, 10}, {2, 10}},
        {4, false, {"p: A-B", "e: A-B"}, {20, 0.06f}, {20, 0.12f}},
        {4, true, {"i: A-B", "v: A-B"}, {2, 10}, {2, 10}},
        {0, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        RunRig r;
        // Makes one recording stand for three steps: 20 W × 3 × 0.001 s adds 0.06 to the energy
        // each time.
        r.run.PlotEvery = 3;
        TSolverBranch e(r.run, cnRESISTOR, 1, {5}, c.output);
        e.AddNodeRefs({"A"});
        e.AddNodeRefs({"B"});
        std::vector<std::string> names;
        int n = 0;
        e.RecordBranchOutput(n, 1, 2, 10, dt, &names, true, c.phasor);
        EXPECT_EQ(names, c.names) << int(c.output);
        EXPECT_EQ(e.RecordBuffer(), c.first) << int(c.output);
        n = 0;
        // The names are collected on the first call only, so their number must not change here,
        // while the energy goes on from 0.06 to 0.12.
        e.RecordBranchOutput(n, 1, 2, 10, dt, &names, false, c.phasor);
        EXPECT_EQ(names.size(), c.names.size());
        ASSERT_EQ(e.RecordBuffer().size(), c.second.size());
        for (std::size_t i = 0; i < c.second.size(); ++i)
            EXPECT_FLOAT_EQ(e.RecordBuffer()[i], c.second[i]) << int(c.output);
    }
}

TEST(SolverNodes, AccessorsAndFrequency) {
    RunRig r;
    r.ws.Frequencies.SetValue(1, 60);
    TSolverBranch e(r.run, cnIND_RP, 2, {0.1});
    // Data items count from 1. Reading below or beyond them gives 0, whereas SetData(4) extends
    // the list to four.
    EXPECT_EQ(e.GetData(0), 0.0);
    EXPECT_EQ(e.GetData(3), 0.0);
    e.SetData(4, 7);
    EXPECT_EQ(e.DataCount(), 4);
    // Setting the second point creates the first as well, and the X that was not given reads as 0.
    e.SetPointY(2, 3);
    EXPECT_EQ(e.PointCount(), 2);
    EXPECT_EQ(e.PointX(2), 0.0);
    EXPECT_EQ(e.PointY(2), 3.0);
    EXPECT_EQ(e.PointX(3), 0.0);
    // The near ends of both phases come first, then the far ends: phase one joins terminals 0 and
    // 2, phase two 1 and 3.
    e.AddNodeRefs({"", "P2"});
    e.AddNodeRefs({"Q1", ""});
    e.RegisterNodes(r.nodes);
    e.NodeRefs[1]->Index = 0;
    // Puts P2 on the 60 Hz subnet. As the first terminal with a number, it is the one that -1
    // finds.
    e.NodeRefs[1]->Subnet = 1;
    e.NodeRefs[2]->Index = 1;
    // Ground terminal 0 looks at its phase's far end (terminal 2, subnet 0);
    // -1 takes the first numbered terminal.
    EXPECT_EQ(e.NodeFrequency(0), 50.0);
    EXPECT_EQ(e.NodeFrequency(-1), 60.0);
    EXPECT_EQ(e.NodeFrequency(3), 50.0);
    // Names count from 1 while NodeFrequency counts from 0, so P2 is 2 here and 1 there. Past the
    // fourth terminal the name is empty.
    EXPECT_EQ(e.GetNodeName(2), "P2");
    EXPECT_EQ(e.GetNodeName(5), "");
}

}  // namespace solver_core_nodes_test
