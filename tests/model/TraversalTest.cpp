/*
 * Builds small circuits in memory and checks the order in which TCompScan, TCircuitIterator and
 * NumberMachines deliver their components. The helpers fill a top list and the Members lists of
 * groups, and walk turns one traversal into a list of Ids that a test compares with the expected
 * one. The sorted walk is also compared with a simple reference scan over random circuits. Tests
 * build their own circuits, so no state passes from one to the next.
 */
#include "CircuitFixture.h"

#include "model/Connections.h"
#include "model/Groups.h"
#include "model/Traversal.h"

#include <gtest/gtest.h>

#include <random>

namespace traversal_test {

using namespace rz;

namespace {

// The returned pointer lets a test go on setting up the component after it has joined the list; no
// test deletes it. The defaults give equal sort keys, so a test names just the keys it depends on.
TRorazodComp* add(TRorazodObjectList& list, const char* id, int order = 0, int x = 0,
                  ObjClass cls = ObjClass::Comp)
{
    auto* c = new TRorazodComp(cls, &list);
    c->Id = id;
    c->Order = order;
    c->Pos = QPoint(x, 0);
    list.AddObject(c);
    return c;
}

TRorazodGroup* addGroup(TRorazodObjectList& list, const char* id)
{
    auto* g = new TRorazodGroup(&list);
    g->Id = id;
    list.AddObject(g);
    return g;
}

// Runs the iterator to its end and records the Id of a component or group, or "conn" for another
// object. A loop is cut off at 101 entries, which then fail the caller's comparison.
QStringList walk(TRorazodObjectList& top, std::optional<ObjClass> filter, bool skipHidden, bool byOrder, bool byX)
{
    QStringList ids;
    TCircuitIterator it(top, filter, skipHidden, byOrder, byX);
    while (it.Next()) {
        TRorazodObject* o = it.Current();
        if (auto* c = dynamic_cast<TRorazodComp*>(o))
            ids << c->Id;
        else if (o)
            ids << QStringLiteral("conn");
        if (ids.size() > 100)
            break;  // a walk that loops fails below instead of hanging
    }
    return ids;
}

} // namespace

// The scan goes into a group at the group's own place, also when groups are nested: H comes after
// G1, then H1, and B follows once G is finished. The connection is passed over.
TEST(Traversal, ComponentScanVisitsGroupsBeforeMembersHiddenIncluded)
{
    test::TestCircuit c;
    add(c.list, "A");
    TRorazodGroup* g = addGroup(c.list, "G");
    add(g->Members, "G1")->SetHidden(true);
    TRorazodGroup* inner = addGroup(g->Members, "H");
    add(inner->Members, "H1");
    c.list.AddObject(new TRorazodConn(&c.list));
    add(c.list, "B");
    QStringList ids;
    TCompScan scan(c.list);
    while (TRorazodComp* comp = scan.Next())
        ids << comp->Id;
    EXPECT_EQ(ids, QStringList({"A", "G", "G1", "H", "H1", "B"}));
}

TEST(Traversal, UnsortedWalkEntersGroupsInPlace)
{
    test::TestCircuit c;
    add(c.list, "A");
    TRorazodGroup* g = addGroup(c.list, "G");
    add(g->Members, "G1");
    g->Members.AddObject(new TRorazodConn(&g->Members));
    c.list.AddObject(new TRorazodConn(&c.list));
    add(c.list, "B");
    EXPECT_EQ(walk(c.list, std::nullopt, false, false, false), QStringList({"A", "G", "G1", "conn", "conn", "B"}));
    EXPECT_EQ(walk(c.list, ObjClass::Comp, false, false, false), QStringList({"A", "G", "G1", "B"}));
    // Two connections exist, but the one inside G is not reported: with this filter the walk does
    // not enter the group.
    EXPECT_EQ(walk(c.list, ObjClass::Conn, false, false, false), QStringList({"conn"}));
}

// A hidden member is left out without hiding its group or its siblings, in the unsorted walk and
// in the sorted one.
TEST(Traversal, SkipHiddenEntersTheGroupOfHiddenMembers)
{
    test::TestCircuit c;
    TRorazodGroup* g = addGroup(c.list, "G");
    add(g->Members, "G1")->SetHidden(true);
    add(g->Members, "G2");
    add(c.list, "H")->SetHidden(true);
    EXPECT_EQ(walk(c.list, ObjClass::Comp, true, false, false), QStringList({"G", "G2"}));
    EXPECT_EQ(walk(c.list, ObjClass::Comp, true, true, true), QStringList({"G", "G2"}));
}

TEST(Traversal, SortedOrders)
{
    struct Case {
        std::vector<std::pair<int, int>> comps;  // order, x
        bool byOrder, byX;
        QStringList expect;
    };
    // In the last case c1 and c2 share order 1 and c2 has the smaller X, so they come as c2, c1.
    // Then c3 with X 1 precedes c0 with X 5 in order 2.
    const Case cases[] = {
        // Orders 5, 1, 1: the second, the third, then the first.
        {{{5, 0}, {1, 0}, {1, 0}}, true, false, {"c1", "c2", "c0"}},
        // Same X: later first.
        {{{0, 10}, {0, 10}}, false, true, {"c1", "c0"}},
        {{{0, 30}, {0, 10}, {0, 20}}, false, true, {"c1", "c2", "c0"}},
        // Order first, X among equal orders.
        {{{2, 5}, {1, 50}, {1, 20}, {2, 1}}, true, true, {"c2", "c1", "c3", "c0"}},
    };
    for (const Case& k : cases) {
        test::TestCircuit c;
        for (size_t i = 0; i < k.comps.size(); ++i)
            add(c.list, qPrintable(QStringLiteral("c%1").arg(i)), k.comps[i].first, k.comps[i].second);
        EXPECT_EQ(walk(c.list, ObjClass::Comp, true, k.byOrder, k.byX), k.expect);
    }
}

// The sorted walk against a plain repeated scan of one list: each step takes,
// from the unvisited visible components, the least order number, then the
// last of the least X, within the limits of 100000 (else the first one left).
TEST(Traversal, SortedWalkMatchesARepeatedScan)
{
    // The fixed seed gives the same circuits on every run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(rng() % 12);
        struct Item {
            int order, x;
            bool hidden;
        };
        std::vector<Item> items;
        for (int i = 0; i < n; ++i) {
            // Small ranges make ties frequent, and about one value in nine lies at or past the
            // limit of 100000, where the comparisons below stop choosing it.
            const int o = rng() % 9 == 0 ? 100000 + int(rng() % 2) : int(rng() % 3);
            const int x = rng() % 9 == 0 ? 100001 : int(rng() % 3) * 10;
            items.push_back({o, x, rng() % 6 == 0});
        }
        for (const auto& [byOrder, byX] : {std::pair{true, false}, {false, true}, {true, true}}) {
            QStringList expect;
            // Hidden components start as done, so the reference scan cannot pick them.
            std::vector<bool> done(n);
            for (int i = 0; i < n; ++i)
                done[i] = items[i].hidden;
            for (;;) {
                int first = 0;
                while (first < n && done[first])
                    ++first;
                if (first == n)
                    break;
                // The first one left is the fallback: if the remaining orders are all 100000 or
                // more, the comparison with minOrder fails for each and choice stays there.
                int choice = first, minOrder = 100000, minX = 100000;
                if (byOrder)
                    for (int j = choice; j < n; ++j)
                        if (!done[j] && items[j].order < minOrder)
                            minOrder = items[j].order, choice = j;
                // Starting at choice loses nothing, since the strict comparison above kept the
                // earliest of the least order. Here "<=" lets a later component win a tie: X 10,
                // 10 picks the second.
                if (byX)
                    for (int j = choice; j < n; ++j)
                        if (!done[j] && items[j].x <= minX && (!byOrder || items[j].order == minOrder))
                            minX = items[j].x, choice = j;
                done[choice] = true;
                expect << QStringLiteral("c%1").arg(choice);
            }
            test::TestCircuit c;
            for (int i = 0; i < n; ++i)
                add(c.list, qPrintable(QStringLiteral("c%1").arg(i)), items[i].order, items[i].x)
                    ->SetHidden(items[i].hidden);
            ASSERT_EQ(walk(c.list, ObjClass::Comp, true, byOrder, byX), expect) << "round " << round;
        }
    }
}

// The order numbers of G1 and G2 are compared with each other but not with those of the top list.
// Were the lists merged, G2 with 1 and G1 with 3 would come before A with 5.
TEST(Traversal, SortingStaysWithinEachList)
{
    test::TestCircuit c;
    add(c.list, "A", 5);
    TRorazodGroup* g = addGroup(c.list, "G");
    g->Order = 9;
    add(g->Members, "G1", 3);
    add(g->Members, "G2", 1);
    add(c.list, "B", 1);
    EXPECT_EQ(walk(c.list, ObjClass::Comp, true, true, false), QStringList({"B", "A", "G", "G2", "G1"}));
}

TEST(Traversal, WalksLeaveNoMarksBehind)
{
    test::TestCircuit c;
    add(c.list, "A", 2);
    add(c.list, "B", 1);
    // A walk abandoned half-way leaves nothing that makes the next one skip.
    {
        TCircuitIterator it(c.list, ObjClass::Comp, true, true, false);
        ASSERT_TRUE(it.Next());
    }
    EXPECT_EQ(walk(c.list, ObjClass::Comp, true, true, false), QStringList({"B", "A"}));
    for (int i = 0; i < c.list.Count(); ++i)
        EXPECT_FALSE(static_cast<TRorazodComp*>(c.list.GetItem(i))->Visited);
}

// The ADD component gets no entry of its own in the result, yet it moves the count on: the machine
// after it has number 3, not 2.
TEST(Traversal, MachineNumbers)
{
    test::TestCircuit c;
    TRorazodComp* um1 = add(c.list, "U1", 0, 0, ObjClass::UM);
    TRorazodComp* addCard = add(c.list, "ADD", 0, 0, ObjClass::ADD);
    addCard->SetDataCount(1);
    addCard->GetData(1)->Value.SetFloat(11);
    TRorazodComp* um2 = add(c.list, "U2", 0, 0, ObjClass::UM);
    const std::vector<MachineNumber> n = NumberMachines(c.list, false, false);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].Comp, um1);
    EXPECT_EQ(n[0].Number, 1);
    EXPECT_EQ(n[1].Comp, um2);
    EXPECT_EQ(n[1].Number, 3);
}

TEST(Traversal, SynchronousMachinesOfOneBusComeTogether)
{
    test::TestCircuit c;
    // The counts are set before the items are reached. Nodes are indexed from 0, data from 1, so
    // data 25 is the last of the 25.
    auto sm = [&](const char* id, const char* bus, double d25) {
        TRorazodComp* m = add(c.list, id, 0, 0, ObjClass::SM);
        m->SupportName = "SM";
        m->SetNodeCount(1);
        m->Nodes.GetItem(0)->DeckName = bus;
        m->SetDataCount(25);
        m->GetData(25)->Value.SetFloat(d25);
        return m;
    };
    TRorazodComp* s1 = sm("S1", "BUSA", 1);
    add(c.list, "X");
    TRorazodComp* s2 = sm("S2", "BUSB", 0);
    TRorazodComp* s3 = sm("S3", "BUSA", 0);
    const std::vector<MachineNumber> n = NumberMachines(c.list, false, false);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].Comp, s1);
    EXPECT_EQ(n[1].Comp, s3);
    EXPECT_EQ(n[1].Number, 2);
    EXPECT_EQ(n[2].Comp, s2);

    // The walk shows the run's end to the deck writer.
    TCircuitIterator it(c.list, ObjClass::Comp, true, false, false);
    ASSERT_TRUE(it.Next());
    // With S1 pending, the next step jumps over X and S2 to S3 on the same bus. Once the pending
    // machine is cleared, the walk returns to the skipped components and does not repeat S3.
    it.PendingMachine = s1;
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Current(), s3);
    EXPECT_TRUE(it.LastOfMachines);
    it.PendingMachine = nullptr;
    QStringList rest;
    while (it.Next())
        rest << it.CurrentComp()->Id;
    EXPECT_EQ(rest, QStringList({"X", "S2"}));
}

}  // namespace traversal_test
