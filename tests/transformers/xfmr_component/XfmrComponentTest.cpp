// The hybrid and BCTRAN transformer components: icons and nodes from the
// data, comparisons, winding queries, node names of the windings, rated
// excitation and the excitation curve beside numpy.
#include "transformers/bctran/BctranComp.h"
#include "transformers/bctran/BctranRecord.h"
#include "transformers/hybrid/XfmrComp.h"
#include "transformers/hybrid/XfmrRecord.h"
#include "editor/oldformats/CirOld.h"
#include "editor/oldformats/OldWriter.h"
#include "services/ScriptedUiServices.h"
#include "services/StreamHelpers.h"

#include "model/ComponentLibrary.h"
#include "model/Icon.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>

namespace xfmr_component_test {

using namespace rz;
using namespace rz::transformers;
using namespace testsupport;

namespace {

// The standard library the build made, open for the whole program.
bool OpenLibrary() {
    // The static is set on the first call, so the library is opened once and later calls return
    // the same result, a failure included.
    static const bool open = OpenComponentLibrary(
        QString::fromStdString((binaryDir() / "library" / "Rorazod.scl").string()));
    return open;
}

// The library's connection line of a node: a shape of kind 8 tagged with
// the node's number.
bool IsNodeLine(const TIconElement& e) {
    const auto* s = dynamic_cast<const TIconShape*>(&e);
    return s && s->Kind == 8;
}

// Tags of the drawing's visible elements, the nodes' lines left out.
std::set<int> Shown(const TRorazodComp& c) {
    std::set<int> out;
    for (int i = 0; i < c.Image.Icon().Elements.Count(); ++i) {
        const TIconElement* e = c.Image.Icon().Elements.GetItem(i);
        // Node lines are tagged with node numbers, which overlap the tags of the winding symbols;
        // without the filter a line of node 3 would pass for symbol 3. Tag 0 marks elements that
        // are not told apart here.
        if (e->Tag != 0 && e->Visible && !IsNodeLine(*e))
            out.insert(e->Tag);
    }
    return out;
}

// Each node's line is shown when the node is enabled and outside the part,
// as wide as its phases; every node has one.
void ExpectNodeLinesFollowTheNodes(const TRorazodComp& c, const std::string& at) {
    std::set<int> lines;
    for (int i = 0; i < c.Image.Icon().Elements.Count(); ++i) {
        const TIconElement* e = c.Image.Icon().Elements.GetItem(i);
        // The range check keeps GetNode to valid numbers and also makes the count at the end
        // meaningful: only tags from 1 to NodeCount enter the set, so equal sizes mean that no
        // node lacks a line.
        if (!IsNodeLine(*e) || e->Tag < 1 || e->Tag > c.NodeCount())
            continue;
        lines.insert(e->Tag);
        const TNode* n = c.GetNode(e->Tag);
        EXPECT_EQ(bool(e->Visible), n->Enabled && !n->Internal) << at << " node " << int(e->Tag);
        EXPECT_EQ(static_cast<const TIconShape*>(e)->PenWidth, std::min<int>(n->NumPhases, 3))
            << at << " node " << int(e->Tag);
    }
    EXPECT_EQ(int(lines.size()), c.NodeCount()) << at;
}

// Hidden elements and node lines are included, unlike in Shown, since this checks what the loaded
// icon contains and not what the data make visible.
std::set<int> AllTags(const TRorazodComp& c) {
    std::set<int> out;
    for (int i = 0; i < c.Image.Icon().Elements.Count(); ++i)
        if (int t = c.Image.Icon().Elements.GetItem(i)->Tag)
            out.insert(t);
    return out;
}

} // namespace

TEST(XfmrComponentIcon, HybridIconAndNodesFollowTheRecord) {
    ASSERT_TRUE(OpenLibrary());
    test::TestCircuit c;
    TRorazodXFMR x(&c.list);
    x.UpdateIcon();
    std::set<int> every;
    for (int t = 1; t <= 23; ++t)
        every.insert(t);
    ASSERT_EQ(AllTags(x), every);
    // Tags of a connection (Y, D, A, Z, unknown) by winding, as drawn.
    const std::vector<std::vector<std::set<int>>> conn = {
        {{3, 7}, {11}, {3, 15}, {3, 19}, {}},
        {{4, 8}, {12}, {16}, {4, 20}, {}},
        {{5, 9}, {13}, {17}, {5, 21}, {}},
        {{6, 10}, {14}, {18}, {6, 22}, {}},
    };
    // Y and Z offer a neutral on any winding. An autotransformer connection offers one only on
    // winding 1, so node 3 is enabled for connection 2 where nodes 4, 6 and 10 are not.
    const auto neutralOffered = [](int w, int k) { return k == 0 || k == 3 || (w == 1 && k == 2); };
    int cases = 0;
    for (int windings = 2; windings <= 4; ++windings)
        for (int k1 = 0; k1 <= 4; ++k1)
            for (int k2 = 0; k2 <= 4; ++k2)
                for (int phases : {1, 3})
                    for (bool ext : {false, true})
                        for (bool hide : {false, true}) {
                            // The connections of windings 3 and 4 are derived from the first two
                            // instead of looped over, which would multiply the cases by 25. As k1
                            // and k2 run through 0 to 4, so do k3 and k4: k1 = 4 gives k3 = 0, and
                            // k2 = 3 gives k4 = 0.
                            const int k3 = (k1 + 1) % 5, k4 = (k2 + 2) % 5;
                            x.Record.NumWindings = uint8_t(windings);
                            x.Record.NumPhases = uint8_t(phases);
                            x.Record.Coupl = {uint8_t(k1), uint8_t(k2), uint8_t(k3), uint8_t(k4), 0, 0};
                            x.Record.ExtNeutral = ext;
                            x.Record.HideCoreNodes = hide;
                            x.UpdateIcon();
                            ++cases;
                            std::set<int> want;
                            const int ks[4] = {k1, k2, k3, k4};
                            // Only windings within the count add symbols, though Coupl is filled
                            // for four. With two windings in Y and D, the drawing shows 3 and 7
                            // for the first and 12 for the second, plus 23 when the core nodes are
                            // not hidden. Connection 4 adds none.
                            for (int w = 1; w <= windings; ++w)
                                want.insert(conn[size_t(w - 1)][size_t(ks[w - 1])].begin(),
                                            conn[size_t(w - 1)][size_t(ks[w - 1])].end());
                            if (windings > 2)
                                want.insert(1);
                            if (windings > 3)
                                want.insert(2);
                            if (!hide)
                                want.insert(23);
                            const std::string at = std::to_string(windings) + " " + std::to_string(k1) +
                                                   std::to_string(k2) + " " + std::to_string(phases) +
                                                   (ext ? " ext" : "") + (hide ? " hide" : "");
                            ASSERT_EQ(Shown(x), want) << at;
                            ASSERT_EQ(x.NodeCount(), 10);
                            ExpectNodeLinesFollowTheNodes(x, at);
                            EXPECT_EQ(x.GetNode(3)->Enabled, neutralOffered(1, k1)) << at;
                            EXPECT_EQ(x.GetNode(4)->Enabled, k2 == 0 || k2 == 3) << at;
                            EXPECT_EQ(x.GetNode(5)->Enabled, windings > 2) << at;
                            EXPECT_EQ(x.GetNode(6)->Enabled, windings > 2 && (k3 == 0 || k3 == 3)) << at;
                            EXPECT_EQ(x.GetNode(9)->Enabled, windings > 3) << at;
                            EXPECT_EQ(x.GetNode(10)->Enabled, windings > 3 && (k4 == 0 || k4 == 3)) << at;
                            // Hiding the core nodes makes them internal but leaves them enabled.
                            // Their lines disappear all the same, because
                            // ExpectNodeLinesFollowTheNodes requires both conditions.
                            for (int n : {7, 8}) {
                                EXPECT_TRUE(x.GetNode(n)->Enabled);
                                EXPECT_EQ(x.GetNode(n)->Internal, hide) << at;
                            }
                            for (int n = 1; n <= 10; ++n) {
                                // Node 8 is in neither group, so it stays single-phase even in a
                                // three-phase transformer. Neutrals widen to three phases only
                                // with the external neutral: with phases = 3 and ext off, node 1
                                // has three phases and node 3 has one.
                                const bool terminal = n == 1 || n == 2 || n == 5 || n == 7 || n == 9;
                                const bool neutral = n == 3 || n == 4 || n == 6 || n == 10;
                                const bool three = phases == 3 && (terminal || (ext && neutral));
                                EXPECT_EQ(x.GetNode(n)->NumPhases, three ? 3 : 1) << at << " node " << n;
                                EXPECT_EQ(x.GetNode(n)->PhaseIndex, three ? 1 : 0) << at << " node " << n;
                            }
                        }
    EXPECT_EQ(cases, 3 * 5 * 5 * 2 * 2 * 2);
    EXPECT_EQ(x.GetNode(8)->Position, QPoint(-20, -20));
    EXPECT_EQ(x.GetNode(9)->Position, QPoint(0, 20));
}

TEST(XfmrComponentIcon, BctranIconAndNodesFollowTheData) {
    ASSERT_TRUE(OpenLibrary());
    test::TestCircuit c;
    TRorazodBCTRAN b(&c.list);
    b.SetNodeCount(6);
    b.UpdateIcon(); // loads the icon of its support file
    std::set<int> tags = AllTags(b);
    for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 20, 21})
        EXPECT_TRUE(tags.count(t)) << t;
    // Rows are windings and columns the connections 0 to 2. An entry with two tags is a connection
    // that has a neutral node, and the tag it adds belongs to the neutral: winding 1 has it for
    // connections 0 and 1, the others only for 1. This matches the enabled states of nodes 3, 4
    // and 6 below.
    const std::vector<std::vector<std::set<int>>> conn = {
        {{2, 11}, {2, 5}, {8}}, {{12}, {3, 6}, {9}}, {{13}, {4, 7}, {10}}};
    // The data block stores the choices as indices, not counts: NumWindings 0 means two windings
    // and 1 means three, NumPhases 0 means one phase and 1 means three. The hybrid record above
    // holds the numbers themselves.
    for (int three = 0; three <= 1; ++three)
        for (int k1 = 0; k1 <= 2; ++k1)
            for (int k2 = 0; k2 <= 2; ++k2)
                for (int phases = 0; phases <= 1; ++phases)
                    for (bool ext : {false, true})
                        for (int core : {0, 2}) {
                            // Deriving the third connection saves a loop and still reaches every
                            // value: k1 = 1 with k2 = 2 gives 0, and k1 = 0 with k2 = 2 gives 2.
                            const int k3 = (k1 + k2) % 3;
                            b.Data.NumWindings = uint8_t(three);
                            b.Data.NumPhases = uint8_t(phases);
                            b.Data.Windings[0].Coupl = uint8_t(k1);
                            b.Data.Windings[1].Coupl = uint8_t(k2);
                            b.Data.Windings[2].Coupl = uint8_t(k3);
                            b.Data.ExtNeutral = ext;
                            b.Data.CoreOutside = uint8_t(core);
                            b.UpdateIcon();
                            std::set<int> want = conn[0][size_t(k1)];
                            want.insert(conn[1][size_t(k2)].begin(), conn[1][size_t(k2)].end());
                            if (three) {
                                want.insert(1);
                                want.insert(conn[2][size_t(k3)].begin(), conn[2][size_t(k3)].end());
                            }
                            if (core)
                                want.insert(17);
                            want.insert(phases ? 18 : 20);
                            if (three)
                                want.insert(phases ? 19 : 21);
                            ASSERT_EQ(Shown(b), want);
                            ExpectNodeLinesFollowTheNodes(b, std::to_string(2 + three) + " " + std::to_string(k1) +
                                                                 std::to_string(k2) + " " + std::to_string(phases) +
                                                                 (ext ? " ext" : ""));
                            EXPECT_EQ(b.GetNode(3)->Enabled, k1 <= 1);
                            EXPECT_EQ(b.GetNode(4)->Enabled, k2 == 1);
                            EXPECT_EQ(b.GetNode(5)->Enabled, three == 1);
                            EXPECT_EQ(b.GetNode(6)->Enabled, three == 1 && k3 == 1);
                            for (int n = 1; n <= 6; ++n) {
                                const bool terminal = n == 1 || n == 2 || n == 5;
                                // The conditional binds weaker than &&, so the value is 3 only
                                // when the transformer is three-phase and the node is a terminal
                                // or the neutral is external. NodePhase, indexed from 0 while
                                // nodes count from 1, must hold 1 in just those cases.
                                const int want3 = phases && (terminal || ext) ? 3 : 1;
                                EXPECT_EQ(b.GetNode(n)->NumPhases, want3);
                                EXPECT_EQ(b.Data.NodePhase[size_t(n - 1)], want3 == 3 ? 1 : 0);
                            }
                        }
}

TEST(XfmrComponentCompare, SameAsComparesTheRecordsOnly) {
    test::TestCircuit c;
    TRorazodXFMR a(&c.list), b(&c.list);
    a.Record.Freq = b.Record.Freq = 60;
    // The matrix order is a result of the build, not part of the record: it must not affect
    // SameAs, yet a clone has to carry it over.
    a.MatrixOrder = 9;
    EXPECT_TRUE(a.SameAs(b));
    auto copy = a.Clone();
    auto* x = dynamic_cast<TRorazodXFMR*>(copy.get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->MatrixOrder, 9);
    EXPECT_TRUE(x->SameAs(a));
    // Even a reserved byte makes two records differ, so the comparison covers the whole record and
    // not just the named fields.
    b.Record.Reserved[115] = 1;
    EXPECT_FALSE(a.SameAs(b));

    TRorazodBCTRAN p(&c.list);
    p.SetCurvePointCount(3);
    auto clone = p.Clone();
    auto* q = dynamic_cast<TRorazodBCTRAN*>(clone.get());
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->SameAs(p));
    EXPECT_EQ(q->CurvePointCount(), 3);
    q->SetMagnetizingPoint(2, {1, 2}); // curves are not compared
    EXPECT_TRUE(q->SameAs(p));
    q->Data.Reserved[0] = 1;
    EXPECT_FALSE(q->SameAs(p));
    // Accessors past the count.
    EXPECT_EQ(p.GetCoreLossPoint(4).X, 0);
    // Both curves share one point count. Writing magnetizing point 5 raises it from 3 to 5, and
    // the core-loss curve gains points of zeros. Reading past the count, as above, returns zeros.
    p.SetMagnetizingPoint(5, {3, 4});
    EXPECT_EQ(p.CurvePointCount(), 5);
    EXPECT_EQ(p.GetCoreLossPoint(5).Y, 0);
}

TEST(XfmrComponentQueries, WindingIndexFindsTheWindingNextToTheCore) {
    test::TestCircuit c;
    TRorazodXFMR x(&c.list);
    x.Record.NumWindings = 3;
    // The only entry equal to 1 belongs to winding 4, beyond NumWindings = 3, so it is ignored and
    // the search, finding nothing, returns 1.
    x.Record.WindingNo = {2, 3, 4, 1, 0, 0}; // winding 4 is past the count
    EXPECT_EQ(x.WindingIndex(1), 1);
    // With the number 1 given to windings 1 and 3, the last match wins.
    x.Record.WindingNo = {1, 2, 1, 0, 0, 0};
    EXPECT_EQ(x.WindingIndex(1), 3);
    EXPECT_EQ(x.WindingIndex(2), 2);
}

TEST(XfmrComponentQueries, WindingNodeNamesForEveryShift) {
    test::TestCircuit c;
    TRorazodBCTRAN b(&c.list);
    b.SetNodeCount(6);
    const char* names[6] = {"HV", "LV", "HN", "LN", "TV", "TN"};
    // The names follow the node numbers: 1 and 3 are terminal and neutral of winding 1, 2 and 4
    // those of winding 2, 5 and 6 those of winding 3.
    for (int n = 1; n <= 6; ++n) {
        b.GetNode(n)->DeckName = QString::fromLatin1(names[n - 1]);
        b.GetNode(n)->PhaseIndex = 1;
    }
    b.Data.NumPhases = 1;
    b.Data.NumWindings = 1;
    // (start, end) offsets by the clock number; offset 0 lies on the neutral.
    const int wye[12][2] = {{1, 0}, {1, 0}, {0, 0}, {0, 2}, {3, 0}, {3, 0}, {0, 0}, {0, 1}, {2, 0}, {2, 0}, {0, 0}, {0, 3}};
    // Row m is the shift of m times 30 degrees. A delta has no neutral, so no offset is 0: row 0
    // runs from the phase itself to the one before it, row 1 from the phase itself to the next.
    const int delta[12][2] = {{1, 3}, {1, 2}, {1, 2}, {3, 2}, {3, 2}, {3, 1}, {3, 1}, {2, 1}, {2, 1}, {2, 3}, {2, 3}, {1, 3}};
    const auto name = [&](const char* node, int phase, int offset) {
        // Offset 1 is the phase itself, 2 the next and 3 the one after, wrapping round after C.
        // Phase 3 with offset 2 gives (3 + 2 - 2) % 3 = 0, hence phase 1 and the letter A. On the
        // neutral the winding's own phase is kept.
        const int p = offset == 0 ? phase : ((phase + offset - 2) % 3 + 3) % 3 + 1;
        std::string s = std::string(node) + char('A' + p - 1);
        // Names are padded to six characters, so the expected strings end in blanks.
        s.resize(6, ' ');
        return s;
    };
    for (int winding : {2, 3})
        for (int coupl : {1, 2})
            for (int m = 0; m < 12; ++m) {
                b.Data.Windings[size_t(winding - 1)].Coupl = uint8_t(coupl);
                b.Data.Windings[size_t(winding - 1)].Shift = 30.0 * m;
                const char* terminal = winding == 2 ? "LV" : "TV";
                const char* neutral = winding == 2 ? "LN" : "TN";
                const auto& t = coupl == 1 ? wye[m] : delta[m];
                for (int phase = 1; phase <= 3; ++phase) {
                    // An offset of 0 selects the neutral's node name, any other the terminal's.
                    // For winding 2 in wye at 90 degrees, the pair (0, 2) takes phase 1 from LNA
                    // to LVB.
                    EXPECT_EQ(b.GetWindingNodeName(phase, winding, true), name(t[0] ? terminal : neutral, phase, t[0]))
                        << winding << " " << coupl << " " << m << " " << phase;
                    EXPECT_EQ(b.GetWindingNodeName(phase, winding, false), name(t[1] ? terminal : neutral, phase, t[1]))
                        << winding << " " << coupl << " " << m << " " << phase;
                }
            }
    // Winding 2 in D at 30 degrees: phase 1 runs from node 2 phase 1 to node 2 phase 2.
    b.Data.Windings[1] = {110, 100, 2, 30};
    EXPECT_EQ(b.GetWindingNodeName(1, 2, true), "LVA   ");
    EXPECT_EQ(b.GetWindingNodeName(1, 2, false), "LVB   ");
    // Winding 1: autotransformer from node 1 to node 2, wye to its neutral, delta on itself.
    b.Data.Windings[0].Coupl = 0;
    // The end of winding 1 depends on its connection alone in these checks: the autotransformer
    // ends on the same phase of winding 2, wye on its own neutral, and delta on the previous
    // phase, so that phase 1 ends at C.
    EXPECT_EQ(b.GetWindingNodeName(2, 1, false), "LVB   ");
    b.Data.Windings[0].Coupl = 1;
    EXPECT_EQ(b.GetWindingNodeName(2, 1, false), "HNB   ");
    b.Data.Windings[0].Coupl = 2;
    EXPECT_EQ(b.GetWindingNodeName(1, 1, false), "HVC   ");
}

TEST(XfmrComponentQueries, RatedExcitationFromTheOpenCircuitTable) {
    struct Case {
        const char* name;
        std::vector<TBctranOpenCircuit> rows;
        double i, p;
    };
    // The values at 100 % voltage come from the rows around it: 90 and 110 give the midpoint, 0.4
    // and 12. With rows on one side only, the nearest is scaled in proportion: 0.21 * 100 / 105 =
    // 0.2, and 0.4 * 100 / 80 = 0.5. A voltage that misses 100 by rounding counts as 100. The
    // six-row case fills the table, so the search ends without a blank row and scales row 6.
    const std::vector<Case> cases = {
        {"90 and 110", {{90, 0.2, 10}, {110, 0.6, 14}}, 0.4, 12},
        {"105 alone", {{105, 0.21, 21}}, 0.2, 20},
        {"80 alone", {{80, 0.4, 8}}, 0.5, 10},
        {"exactly 100", {{50, 1, 1}, {100.00000000000001, 0.3, 9}}, 0.3, 9},
        {"empty", {}, 0, 0},
        {"six rows below 100 scale row 6",
         {{40, 0.1, 1}, {50, 0.1, 1}, {60, 0.1, 1}, {70, 0.1, 1}, {80, 0.1, 1}, {90, 0.9, 9}}, 1, 10},
    };
    for (const Case& c : cases) {
        TBctranData d = ZeroBctran();
        // Rows not given stay zero from ZeroBctran, which marks the end of the table.
        for (size_t k = 0; k < c.rows.size(); ++k)
            d.Open0[k] = c.rows[k];
        // Starting at -1 shows that an empty table sets both results to zero and does not leave
        // them alone.
        double i = -1, p = -1;
        d.GetRatedExcitation(false, i, p);
        EXPECT_NEAR(i, c.i, 1e-12) << c.name;
        EXPECT_NEAR(p, c.p, 1e-12) << c.name;
    }
}

TEST(XfmrComponentQueries, ExcitationCurveMatchesTheOpenCircuitFormulas) {
    for (int phases : {0, 1})
        for (int coupl : {1, 2}) {
            test::TestCircuit c;
            TRorazodBCTRAN b(&c.list);
            b.Data.NumPhases = uint8_t(phases);
            b.Data.Freq = 50;
            // The two windings differ in voltage and rating. The reference below is given the 110
            // of winding 2 and the 300 of winding 1, so taking either number from the other
            // winding makes the comparison fail.
            b.Data.Windings[0] = {400, 300, 1, 0};
            b.Data.Windings[1] = {110, 250, uint8_t(coupl), 0};
            b.Data.ExcitationAt = 0;
            b.Data.ConnectAt = 1;
            const std::vector<TBctranOpenCircuit> rows = {{90, 0.1, 80}, {100, 0.15, 100}, {110, 0.4, 130}, {115, 0.01, 160}};
            for (size_t k = 0; k < rows.size(); ++k)
                b.Data.Open1[k] = rows[k];
            std::vector<std::string> args = {(sourceDir() / "tests/tools/xfmr_utility_ref.py").string(), "octest",
                                             "110", "300", phases ? "3" : "1", coupl == 1 ? "1" : "0"};
            for (const auto& r : rows)
                for (double v : {r.Vpc, r.Ipc, r.kW}) {
                    std::ostringstream s;
                    // Seventeen significant digits let a double survive the trip through text
                    // unchanged, so the script calculates from exactly the same inputs.
                    s.precision(17);
                    s << v;
                    args.push_back(s.str());
                }
            args.insert(args.begin(), python());
            std::string out;
            ASSERT_EQ(runCommand(args, &out, false), 0) << out;
            std::istringstream ref(out);
            tOpenPoints loss, mag, peak;
            ASSERT_TRUE(b.GetExcitationCurve(0, loss));
            ASSERT_TRUE(b.GetExcitationCurve(1, mag));
            ASSERT_EQ(loss.size(), 4u);
            for (size_t k = 0; k < 4; ++k) {
                double u, ip, im;
                ref >> u >> ip >> im;
                EXPECT_NEAR(loss[k].Y, u, 1e-9 * u);
                EXPECT_NEAR(mag[k].Y, u, 1e-9 * u);
                EXPECT_NEAR(loss[k].X, ip, 1e-9 * ip) << k;
                // The tolerance is relative with a floor of 1e-9, because the magnetizing current
                // of the last row is zero and would otherwise leave no room for rounding.
                EXPECT_NEAR(mag[k].X, im, 1e-9 * std::max(im, 1.0)) << k;
            }
            // At 115 % voltage, 0.01 % of 300 MVA is 34.5 kVA, less than the 160 kW of losses. The
            // difference of squares would be negative, so the current is set to zero.
            EXPECT_EQ(mag[3].X, 0); // the losses exceed the apparent power
            // Mode 2 is mode 1 through the peak conversion; the last row
            // cannot be converted, so it fails and the curves stay empty.
            EXPECT_FALSE(b.GetExcitationCurve(2, peak));
            EXPECT_TRUE(peak.empty());
            // A zero voltage takes the row out of the table, which leaves the three convertible
            // rows and lets mode 2 succeed.
            b.Data.Open1[3].Vpc = 0;
            ASSERT_TRUE(b.GetExcitationCurve(2, peak));
            // The curve in mag was read before row 4 was removed, so it is cut to three points.
            // RmsToPeakCurve converts in place, and the exact comparison holds because both sides
            // go through the same arithmetic.
            tOpenPoints first3(mag.begin(), mag.begin() + 3);
            ASSERT_TRUE(RmsToPeakCurve(3, first3, 50));
            ASSERT_EQ(peak.size(), 3u);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(peak[k].X, first3[k].X);
            // UpdateCurves fills what the external branch needs.
            b.Data.AutoAdd = true;
            // With CoreOutside at 1 the external branch carries magnetizing only, so the core-loss
            // curve is filled with zeros; at 2 it carries the losses too. Both settings take their
            // points from the three rows left.
            b.Data.CoreOutside = 1;
            ASSERT_TRUE(b.UpdateCurves());
            EXPECT_EQ(b.CurvePointCount(), 3);
            EXPECT_EQ(b.GetCoreLossPoint(1).X, 0);
            b.Data.CoreOutside = 2;
            ASSERT_TRUE(b.UpdateCurves());
            EXPECT_NEAR(b.GetCoreLossPoint(1).X, loss[0].X, 1e-12);
            // Bringing back the row that cannot be converted makes the update fail, and the points
            // of the earlier success must not remain.
            b.Data.Open1[3] = rows[3];
            EXPECT_FALSE(b.UpdateCurves());
            EXPECT_EQ(b.CurvePointCount(), 0);
        }
}


// The version-5 object record: the BCTRAN data block and the hybrid
// transformer's record go raw into its data text and come back.
TEST(legacy_write, TransformerRecordsRoundTripThroughTheVersion5Record) {
    test::TestCircuit c;
    ScriptedUiServices ui;
    TCirOldIO io(ui);
    OldObjectIndex entry;

    TRorazodBCTRAN b(&c.list);
    b.Kind = 39;
    b.SetDataCount(11);
    b.Data.Freq = 60;
    b.Data.Windings[0].kV = 110;
    b.SetCurvePointCount(2);
    b.SetCoreLossPoint(1, {1.5, 2.5});
    b.SetMagnetizingPoint(2, {3.5, 4.5});
    ObjectRecV50 r;
    ComponentToObjectV50(ui, b, r);
    ASSERT_EQ(r.DataStr.size(), qsizetype(kBctranBlockSize));
    // The record carries the component's 11 data values followed by 24 for the curves: two curves
    // of six points with X and Y. The full block is written although only two points are set.
    ASSERT_EQ(r.NumData, 11 + 24);
    EXPECT_EQ(r.Data[11].Value.Float, 1.5);  // record 12: X of core-loss point 1
    EXPECT_EQ(r.Data[12].Value.Float, 2.5);
    // The core-loss curve takes indices 11 to 22 and the magnetizing curve starts at 23, so its
    // point 2 begins at 25.
    EXPECT_EQ(r.Data[25].Value.Float, 3.5);  // record 26: X of magnetising point 2
    // The record goes through its byte form and back before the conversion, so the test covers the
    // binary layout as well as the mapping to the component.
    const QByteArray bytes = ObjectRecV50Bytes(r);
    OldCursor cur(bytes);
    ObjectRecV50 back;
    ReadObjectRecV50(cur, back);
    TRorazodBCTRAN b2(&c.list);
    io.ConvertOldComponent(back, b2, entry);
    // The 24 curve values must be split off again on reading; otherwise the component would come
    // back with 35 data values.
    EXPECT_EQ(b2.DataCount(), 11);
    EXPECT_EQ(EncodeBctran(b2.Data), EncodeBctran(b.Data));
    EXPECT_EQ(b2.Data.Freq, 60);
    // A block cut short fails the record.
    back.DataStr.chop(1);
    EXPECT_THROW(io.ConvertOldComponent(back, b2, entry), EStreamError);

    TRorazodXFMR x(&c.list);
    x.Kind = 42;
    x.Record.Freq = 60;
    // The same record object is reused, so the call must replace the BCTRAN block in DataStr
    // completely; the size check would catch any remainder.
    ComponentToObjectV50(ui, x, r);
    ASSERT_EQ(r.DataStr.size(), qsizetype(kXfmrRecordSize));
    TRorazodXFMR x2(&c.list);
    io.ConvertOldComponent(r, x2, entry);
    EXPECT_TRUE(SameXfmr(x2.Record, x.Record));
    r.DataStr = "short";
    EXPECT_THROW(io.ConvertOldComponent(r, x2, entry), EStreamError);
}

} // namespace xfmr_component_test

namespace xfmr_component_test {

// The build of the dialog's OK: only a changed record or a set mark is
// rebuilt; success sets the matrix order and clears the mark.
TEST(XfmrComponentBuild, ChangedRecordsAndMarkedComponentsAreRebuilt) {
    test::TestCircuit c;
    TRorazodXFMR old(&c.list);
    tXFMR& r = old.Record;
    r.NumPhases = 3;
    r.NumWindings = 2;
    r.Freq = 50;
    r.Ur = {110, 20};
    r.Sr = {40, 40};
    r.Coupl = {0, 1};
    r.WindingNo = {1, 2};
    r.LBasedOn = tBasedOn::tbTestReport;
    r.TestReport.ShortPos[0] = {10, 40, 80};
    TRorazodXFMR op(&c.list);
    // The edited copy starts equal to the old component, so a later difference comes only from
    // what the test changes.
    op.Assign(old);

    // Unchanged and not marked: nothing is built.
    bool modified = false;
    // True means no error, not that something was built; the untouched order and matrix below show
    // the difference, and modified tells the caller whether anything changed.
    EXPECT_TRUE(BuildXfmrModel(op, old, true, modified));
    EXPECT_FALSE(modified);
    EXPECT_EQ(op.MatrixOrder, 0);
    EXPECT_EQ(op.Record.A[0][0], 0);

    // The mark alone counts as a change.
    op.NeedsUpdate = true;
    EXPECT_TRUE(BuildXfmrModel(op, old, true, modified));
    EXPECT_TRUE(modified);
    EXPECT_EQ(op.MatrixOrder, 9);
    EXPECT_FALSE(op.NeedsUpdate);
    EXPECT_GT(op.Record.A[0][0], 0);

    // A changed record without Build: modified, not rebuilt.
    TRorazodXFMR view(&c.list);
    view.Assign(old);
    view.Record.Coupl[1] = 3;
    view.Record.PhaseShift[1] = 30;
    bool viewModified = false;
    EXPECT_TRUE(BuildXfmrModel(view, old, false, viewModified));
    EXPECT_TRUE(viewModified);
    EXPECT_EQ(view.MatrixOrder, 0);
    // The first call left the record different from the old one, so the same edit is still seen as
    // a change and built now. The order grows from 9 to 12: one more branch in each of three
    // phases.
    EXPECT_TRUE(BuildXfmrModel(view, old, true, viewModified));
    EXPECT_EQ(view.MatrixOrder, 12); // the zigzag winding's two branches

    // A failed build keeps the mark and the order.
    TRorazodXFMR bad(&c.list);
    // Copying the component built above brings its order 9 along, so the check after the failure
    // can tell a kept order from one reset to 0.
    bad.Assign(op);
    bad.NeedsUpdate = true;
    bad.Record.Coupl[1] = 2; // an autotransformer winding with no winding after it
    std::vector<std::string> boxes;
    bool badModified = false;
    // Only the first callback is supplied, and it collects the messages. The user must see exactly
    // one, with the reason after the general line.
    EXPECT_FALSE(BuildXfmrModel(bad, old, true, badModified,
                                {[&](std::string_view t) { boxes.emplace_back(t); }, {}, {}}));
    EXPECT_TRUE(bad.NeedsUpdate);
    EXPECT_EQ(bad.MatrixOrder, 9);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error building the matrices\nAn autotransformer winding needs a winding after it.");
}

} // namespace xfmr_component_test
