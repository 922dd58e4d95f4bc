/*
 * Checks that groups own a nested member list, that cloning and freeing reach down through inner
 * groups, and that stored help text is split into help and page text. Members are built with the
 * Members list of the group they are then added to, which ties them to that group.
 */
#include "CircuitFixture.h"

#include "model/Connections.h"
#include "model/Groups.h"

#include <gtest/gtest.h>

namespace groups_test {

using namespace rz;

namespace {

// Counts live instances, to see that a group frees its members.
int liveProbes = 0;
// The count changes in the constructor and destructor, so it returns to 0 only if each probe is
// destroyed once.
class CountedConn : public TRorazodConn {
public:
    explicit CountedConn(TRorazodCustomList* l) : TRorazodConn(l) { ++liveProbes; }
    ~CountedConn() override { --liveProbes; }
};

} // namespace

TEST(Groups, CreateObjectMakesGroupsWithTheirOwnMemberList)
{
    test::TestCircuit c;
    std::unique_ptr<TRorazodObject> o = CreateObject(ObjClass::Group, &c.list);
    auto* g = dynamic_cast<TRorazodGroup*>(o.get());
    ASSERT_NE(g, nullptr);
    // The member list points back to its group and to the outer list, and still reaches the
    // circuit as its context.
    EXPECT_EQ(g->Members.Group, g);
    EXPECT_EQ(g->Members.Parent, &c.list);
    EXPECT_EQ(g->Members.Context(), &c);
    EXPECT_TRUE(g->Members.OwnsObjects());
    EXPECT_NE(dynamic_cast<TRorazodConn*>(CreateObject(ObjClass::Conn, &c.list).get()), nullptr);
}

TEST(Groups, CloneIsDeepAndIndependent)
{
    test::TestCircuit c;
    auto* g = new TRorazodGroup(&c.list);
    c.list.AddObject(g);
    g->PageText = "Main";
    auto* inner = new TRorazodGroup(&g->Members);
    g->Members.AddObject(inner);
    auto* w = new TRorazodConn(&inner->Members);
    w->End2 = {50, 0};
    inner->Members.AddObject(w);

    std::unique_ptr<TRorazodObject> copy = g->Clone();
    auto* g2 = dynamic_cast<TRorazodGroup*>(copy.get());
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->PageText, "Main");
    EXPECT_TRUE(g2->SameAs(*g));
    auto* inner2 = dynamic_cast<TRorazodGroup*>(g2->GetMember(0));
    ASSERT_NE(inner2, nullptr);
    ASSERT_NE(inner2, inner);
    auto* w2 = static_cast<TRorazodConn*>(inner2->GetMember(0));
    // The cloned wire must name the cloned inner group as its parent, not the group it was copied
    // from.
    EXPECT_EQ(w2->ParentGroup(), inner2);
    w2->End2 = {60, 0};
    EXPECT_EQ(w->End2, QPoint(50, 0));
    // The one difference is a wire two levels down, so SameAs has to compare nested members too.
    EXPECT_FALSE(g2->SameAs(*g));
}

TEST(Groups, FreeingAGroupFreesItsMembers)
{
    test::TestCircuit c;
    {
        auto g = std::make_unique<TRorazodGroup>(&c.list);
        g->Members.AddObject(new CountedConn(&g->Members));
        auto* inner = new TRorazodGroup(&g->Members);
        g->Members.AddObject(inner);
        // One probe sits directly in the group and one in the inner group, so reaching 0 needs the
        // destruction to go through both levels.
        inner->Members.AddObject(new CountedConn(&inner->Members));
        EXPECT_EQ(liveProbes, 2);
    }
    EXPECT_EQ(liveProbes, 0);
}

TEST(Groups, StoredHelpSplitsAtTheFirstMarker)
{
    test::TestCircuit c;
    TRorazodGroup g(&c.list);
    // The first marker and its line break are dropped, along with the blanks before "Main". The
    // second marker stays as ordinary page text.
    g.Help = "Help##########PageTexts\r\n  Main \r\n##########PageTexts\r\nx";
    g.SplitStoredHelp();
    EXPECT_EQ(g.Help, "Help");
    EXPECT_EQ(g.PageText, "Main \r\n##########PageTexts\r\nx");
    g.Help = "no marker";
    g.SplitStoredHelp();
    EXPECT_EQ(g.Help, "no marker");
}

}  // namespace groups_test
