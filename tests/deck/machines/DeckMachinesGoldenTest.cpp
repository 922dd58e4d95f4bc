// Whole decks of synchronous and induction machines written through the
// frame with a fixed date and compared with goldens, and the machines the
// writer refuses.
#include "tests/deck/GoldenDeckFixture.h"

#include "model/Connections.h"
#include "model/components/SM.h"
#include "model/components/UM.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>

namespace deck_machines_golden_test {

using namespace rz;
using namespace rz::test;

namespace {

// Items 1.5 + i / 4, with some replaced (index: item number).
std::vector<double> items(int n, const std::map<int, double>& set = {})
{
    std::vector<double> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(1.5 + i / 4.0);
    for (const auto& [k, x] : set)
        v[size_t(k - 1)] = x;
    return v;
}

void kinds(TRorazodComp& c, const std::vector<int>& k)
{
    for (size_t i = 0; i < k.size(); ++i)
        c.GetNode(int(i) + 1)->Kind = uint8_t(k[i]);
}

std::vector<CardNode> smNodes(const char* bus, const char* shaft, int masses)
{
    return {{bus, 3}, {shaft, masses}, {"FLD"}, {"C4"}, {"C5"}, {"C6"}, {"C7"}, {"C8"}};
}

TRorazodSM* addSM(CardBench& b, const char* bus, const std::map<int, double>& set, int masses)
{
    auto* m = b.Add<TRorazodSM>(7, "SM", smNodes(bus, "SHAFT", masses), {});
    m->SetMassCount(masses);
    std::map<int, double> with = set;
    with.emplace(25, 0);
    std::vector<double> v = items(m->DataCount(), with);
    v[39] = masses;
    for (size_t i = 0; i < v.size(); ++i)
        m->SetDataValue(int(i) + 1, v[i]);
    kinds(*m, {0, 0, 0, 0, 0, 0, 0, 0});
    return m;
}

} // namespace

TEST(DeckMachinesGolden, Type59Families)
{
    CardBench d;
    const std::vector<CardNode> nodes = {{"GEN", 3}, {"IA"}, {"W1"}, {"EF"}, {"PM"}, {"X6"}, {"X7"}, {"X8"}, {"X9"}};
    for (const char* key : {"SM59_NC", "SM59_FC", "SM59_SAT"}) {
        TRorazodComp* c = d.Add(7, key, nodes, items(34, {{9, -0.5}, {30, 1}, {4, 2}}));
        c->Comment = QString::fromLatin1(key);
        kinds(*c, {0, 1, 18, 21, 22, 17, 20, 0, 0});
    }
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_sm59.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

// A type-58 machine with both saturation curves, three masses in seconds
// and per unit, twelve outputs and mass outputs; a type-59 machine of one
// mass in English units without saturation; one of metric units.
TEST(DeckMachinesGolden, MachinesWithMasses)
{
    CardBench d;
    TRorazodSM* a = addSM(d, "GA", {{24, 3}, {33, 3}, {39, 2}, {38, 0x3FF | 0x1000 | 0x4000}, {1, 60}, {4, 2}}, 3);
    a->SetMassOutput(1, {true, false, true});
    a->SetMassOutput(3, {false, true, false});
    kinds(*a, {0, 0, 0, 5, 18, 22, 29, 0});
    a->GetNode(8)->Enabled = false;
    TRorazodSM* b = addSM(d, "GB", {{24, 0}, {33, 0}, {39, 0}, {38, 5}}, 1);
    b->GetNode(2)->Referenced = true;
    b->GetNode(3)->Referenced = true;
    addSM(d, "GC", {{24, 0}, {33, 1}, {39, 1}, {38, 0}}, 1);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_sm.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

// Three machines in parallel on one bus: one set of bus cards, "PART" after
// the first two.
TEST(DeckMachinesGolden, ParallelMachines)
{
    CardBench d;
    for (int i = 0; i < 3; ++i)
        addSM(d, "BUS", {{25, 1}, {26, 0.25 * (i + 1)}, {27, 0.5}, {39, 0}}, 1);
    addSM(d, "OTHER", {{25, 0}, {39, 0}}, 1);
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_parallel.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

TEST(DeckMachinesGolden, InductionMachines)
{
    CardBench d;
    const std::vector<CardNode> nodes = {{"IM", 3}, {"SLIP"}, {"TQ", 12}};
    TRorazodComp* withCurve = d.Add(7, "IM56A", nodes, items(17, {{1, 3}, {5, 4}, {17, 2}}));
    withCurve->Nonlin.SetPointCount(2);
    withCurve->Nonlin.SetValueText(1, QStringLiteral("0.5"));
    withCurve->Nonlin.SetValueText(2, QStringLiteral("1.5"));
    withCurve->Nonlin.SetValueText(3, QStringLiteral("1"));
    withCurve->Nonlin.SetValueText(4, QStringLiteral("2"));
    d.Add(7, "IM56A", {{"IM2", 3}, {"SL2"}, {"T2", 12}}, items(17));
    TRorazodComp* ref = d.Add(7, "IM56A", {{"IM3", 3}, {"SL3"}, {"T3", 12}}, items(17));
    ref->GetNode(2)->Referenced = true;
    ref->GetNode(3)->Referenced = true;
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_im56a.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
    // Every control name the machines give is well formed and produced.
    std::string out;
    EXPECT_EQ(RunPythonTool("machine_tacs_check.py", {d.DeckPath().string()}, &out), 0) << out;
}

// Protected machines: the cards of each between "$LISTOFF" and "$LISTON",
// also across the control cards of the induction machine and in the
// universal machine block.
TEST(DeckMachinesGolden, ProtectedPair)
{
    CardBench d;
    TRorazodComp* im = d.Add(7, "IM56A", {{"PIM", 3}, {"PSL"}, {"PTQ", 12}}, items(17));
    im->Protected = true;
    TRorazodComp* um = d.Add<TRorazodUM>(36, "UM_6", {{"PU", 3}, {"PS"}, {"PR"}, {"P4"}, {"PM"}}, items(42, {{1, 1}}));
    um->Protected = true;
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    ExpectGoldenDeck(d, "machines_protected.zod");
    EXPECT_EQ(LintDeck(d.DeckPath()), "");
}

// Three masses: one "72" card for each phase of node 2 that a visible
// connection ends on.
TEST(DeckMachinesGolden, MassInputsByConnection)
{
    CardBench d;
    TRorazodSM* m = addSM(d, "GM", {{39, 0}}, 3);
    for (const auto& [phase, hidden] : {std::pair{1, false}, {3, false}, {2, true}}) {
        auto* w = new TRorazodConn(&d.doc.RootList);
        d.doc.RootList.AddObject(w);
        w->End1 = m->GetNodePos(2);
        w->End2 = w->End1 + QPoint(40, 0);
        w->PhaseOffs = uint8_t(phase);
        w->SetHidden(hidden);
    }
    ASSERT_TRUE(d.WriteDeck()) << LastError(d);
    QFile f(QString::fromStdString(d.DeckPath().string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList inputs;
    for (const QString& card : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")))
        if (card.startsWith(QLatin1String("72")))
            inputs << card;
    EXPECT_EQ(inputs, (QStringList{QStringLiteral("72SHAFTA        1"), QStringLiteral("72SHAFTC        3")}));
}

// Machines the writer refuses stop the deck with a message naming the
// component and the cause.
struct RefusedCase {
    const char* name;
    const char* key;
    int nodes;
    std::map<int, double> set;
    const char* message;
};

class DeckMachinesRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(DeckMachinesRefused, StopsTheDeck)
{
    const RefusedCase& p = GetParam();
    CardBench d;
    std::vector<CardNode> nodes = {{"M1", 3}, {"M2"}, {"M3"}, {"M4"}, {"M5"}, {"M6"}, {"M7"}, {"M8"}, {"M9"}};
    nodes.resize(size_t(p.nodes));
    std::map<int, double> set = p.set;
    set.emplace(40, 1);
    d.Add(7, p.key, nodes, items(48, set));
    ExpectRefusedDeck(d, p.key, p.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeckMachinesRefused,
    testing::Values(RefusedCase{"FcFewNodes", "SM59_FC", 8, {}, "has 8 nodes, its cards need 9"},
                    RefusedCase{"SatFewNodes", "SM59_SAT", 3, {}, "has 3 nodes, its cards need 9"},
                    RefusedCase{"SmFewNodes", "SM", 7, {}, "has 7 nodes, its cards need 8"},
                    RefusedCase{"ImFewNodes", "IM56A", 2, {}, "has 2 nodes, its cards need 3"},
                    RefusedCase{"ZeroPoles", "SM", 8, {{39, 2}, {4, 0}}, "item 4 (number of poles) is zero"},
                    RefusedCase{"ZeroFrequency", "SM", 8, {{39, 2}, {1, 0}}, "item 1 (rated frequency) is zero"},
                    RefusedCase{"UnitOutOfRange", "SM", 8, {{39, 3}}, "item 39 (mass data units) is 3"}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

} // namespace deck_machines_golden_test
