// The group builder without widgets: a new group from a selection, the data
// and nodes it offers, its checks at OK and the icon it gets.
#include "model/Components.h"
#include "model/Groups.h"
#include "tests/dialogs/groups/GroupsFixture.h"

#include <gtest/gtest.h>

namespace compress_logic_test {

using namespace rz;
using namespace groupstest;

namespace {

// Runs the group builder through whole sessions on small circuits and checks the model it leaves
// behind. Compress opens the dialog on a group level of its own, picks and adds edit the working
// group, and an accepted OkClick or a Close brings the document back to the root list. The tests
// read the dialog's fields while it is open and the root list afterwards. This helper finds the
// result there: the first group in the list, or null when there is none. The lead table is tested
// apart, on bare bitmaps.
TRorazodGroup* onlyGroup(TRorazodObjectList& list)
{
    for (int i = 0; i < list.Count(); ++i)
        if (auto* g = dynamic_cast<TRorazodGroup*>(list.GetItem(i)))
            return g;
    return nullptr;
}

// The two share their item and node names and differ in value and place, so a test can tell by r1
// and r2 which member was bound.
struct TwoResistors : GroupCircuit {
    TRorazodComp* r1 = Add(0, {{"R", 10, 0, 0, "Ohm"}}, {{"From"}, {"To"}}, QPoint(100, 100), "R1.sup");
    TRorazodComp* r2 = Add(0, {{"R", 20, 0, 0, "Ohm"}}, {{"From"}, {"To"}}, QPoint(200, 100), "R2.sup");
};

} // namespace

TEST(Compress, NewEmptyGroupIsAcceptedAndSelected)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    ASSERT_TRUE(c.compress.Visible);
    EXPECT_EQ(c.services.compiles, 1) << "compressing compiles first";
    EXPECT_FALSE(c.compress.DataDelEnabled);
    EXPECT_FALSE(c.compress.NodeDelEnabled);
    EXPECT_EQ(c.compress.Name.toUpper(), QStringLiteral("GROUPDEF")) << "the support name without extension";
    EXPECT_TRUE(c.ui.messages().isEmpty()) << c.ui.messages().join(u'|').toStdString();
    EXPECT_TRUE(c.compress.VectorIcon) << "the library's group has a vector icon";
    EXPECT_NE(c.doc.ActiveList, &c.doc.RootList) << "the dialog works on the group level";
    EXPECT_TRUE(c.compress.OkClick());
    EXPECT_FALSE(c.compress.Visible);
    EXPECT_EQ(c.doc.ActiveList, &c.doc.RootList);
    TRorazodGroup* g = onlyGroup(c.doc.RootList);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->MemberCount(), 2);
    EXPECT_EQ(g->DataCount(), 0);
    EXPECT_EQ(g->NodeCount(), 0);
    EXPECT_EQ(g->Id.toUpper(), QStringLiteral("GROUPDEF"));
    EXPECT_EQ(g->Kind, 38);
    // The group takes the place of its two members in the selection; recompressing relies on that.
    EXPECT_EQ(c.doc.SelectList.Count(), 1);
    EXPECT_EQ(c.doc.SelectList.GetItem(0), g);
}

TEST(Compress, PickedMemberOffersItsDataAndNodesBoundAtOk)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r1);
    EXPECT_TRUE(c.r1->Highlighted);
    ASSERT_EQ(c.compress.CmpData, QStringList{QStringLiteral("R / 10")});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(c.compress.CmpNodes, (QStringList{QStringLiteral("From"), QStringLiteral("To")}));
    // GetNode and GetData count from 1, while the dialog's own lists and indexes count from 0.
    EXPECT_TRUE(c.r1->GetNode(1)->Marked) << "the chosen node shows in lime";
    c.compress.AddData();
    c.compress.AddNode();
    ASSERT_EQ(c.compress.GrpData.size(), 1u);
    EXPECT_EQ(c.compress.GrpData[0].Text, QStringLiteral("R"));
    EXPECT_TRUE(c.compress.IsCurrentLine(c.compress.GrpData[0]));
    EXPECT_FALSE(c.compress.DataAddEnabled) << "past the last item";
    // A newly added node gets border place 1, which is the position (-20, -10) checked after OK.
    EXPECT_EQ(c.compress.PosBox, 1);
    EXPECT_FALSE(c.compress.PosEditsEnabled);
    // The blanks around the name are trimmed at OK, so the group's Id is "LOAD".
    c.compress.Name = QStringLiteral("  LOAD  ");
    ASSERT_TRUE(c.compress.OkClick());
    EXPECT_FALSE(c.r1->Highlighted);
    EXPECT_FALSE(c.r1->GetNode(1)->Marked);
    TRorazodGroup* g = onlyGroup(c.doc.RootList);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Id, QStringLiteral("LOAD"));
    ASSERT_EQ(g->DataCount(), 1);
    ASSERT_EQ(g->NodeCount(), 1);
    EXPECT_EQ(g->GetData(1)->Name, QStringLiteral("R"));
    EXPECT_EQ(g->GetNode(1)->Name, QStringLiteral("From"));
    EXPECT_TRUE(g->GetNode(1)->Enabled);
    EXPECT_EQ(g->GetNode(1)->Position, QPoint(-20, -10));
    // Zero means unbound. The items of r1 that were added carry 1 after OK, while the same item of
    // r2, never added, stays at 0.
    EXPECT_EQ(c.r1->GetData(1)->Inherited, 1);
    EXPECT_EQ(c.r1->GetNode(1)->Inherited, 1);
    EXPECT_EQ(c.r2->GetData(1)->Inherited, 0);
    EXPECT_DOUBLE_EQ(c.r1->GetDataValue(1), 10) << "the member takes the group's copy of its value";
}

TEST(Compress, RecompressListsTheBoundItemsAndTheirPlaces)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r2);
    c.compress.AddData();
    c.compress.AddNode();
    // The place goes to the node just added, and it must come back as BorderPos 8 when the group
    // is opened again.
    c.compress.PosBoxChange(8);
    ASSERT_TRUE(c.compress.OkClick());
    // OK left the new group selected, so this call opens that group again instead of building one
    // around it.
    c.doc.CompressSelection();
    ASSERT_TRUE(c.compress.Visible);
    EXPECT_TRUE(c.compress.Recompress);
    EXPECT_TRUE(c.compress.KeepIconVisible);
    ASSERT_EQ(c.compress.GrpData.size(), 1u);
    // Checked with ASSERT because the next line dereferences the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(c.compress.GrpData[0].Ref.has_value());
    EXPECT_EQ(c.compress.GrpData[0].Ref->Comp, c.r2);
    ASSERT_EQ(c.compress.GrpNodes.size(), 1u);
    EXPECT_EQ(c.compress.Working()->GetNode(1)->BorderPos, 8);
    EXPECT_TRUE(c.compress.DataDelEnabled);
    // Closing ends differently by mode: a recompressed group stays in the root list, a new one is
    // dissolved into its members.
    c.compress.Close();
    EXPECT_NE(onlyGroup(c.doc.RootList), nullptr) << "a cancelled recompress keeps the group";
}

TEST(Compress, RemovingTheLastLineSelectsTheOneAboveAndUnbinds)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r1);
    c.compress.AddNode();
    c.compress.CmpNodeClick(1);
    c.compress.AddNode();
    ASSERT_EQ(c.compress.GrpNodes.size(), 2u);
    ASSERT_EQ(c.compress.GrpNodeIndex, 1);
    c.compress.RemoveNode();
    EXPECT_EQ(c.compress.GrpNodeIndex, 0);
    EXPECT_EQ(c.compress.Working()->NodeCount(), 1);
    EXPECT_TRUE(c.compress.NodeDelEnabled);
    // With the list empty there is nothing left to delete, and the member's node is free again.
    c.compress.RemoveNode();
    EXPECT_FALSE(c.compress.NodeDelEnabled);
    EXPECT_EQ(c.r1->GetNode(1)->Inherited, 0);
    c.compress.Close();
}

TEST(Compress, SourceItemsTakeTheirUnitFromTheFirstValue)
{
    struct Case {
        double first;
        const char* unit;
    };
    // The first value decides the unit that replaces "SOURCE": -1 gives Ampere and 5 gives Volt.
    // Each row builds its own circuit, so nothing carries over.
    for (const Case k : {Case{-1, "Ampere"}, Case{5, "Volt"}}) {
        GroupCircuit c;
        TRorazodComp* s = c.Add(5, {{"AMP", k.first, 0, 0, "SOURCE"}, {"F", 50, 0, 0, "Hz"}}, {{"N"}},
                                QPoint(100, 100), "SRC.sup");
        TRorazodComp* r = c.Add(0, {{"R", 1}}, {{"A"}, {"B"}}, QPoint(200, 100), "R.sup");
        c.Compress({s, r});
        c.compress.PickComponent(*s);
        c.compress.AddData();
        // No click is needed in between: the first add moves the list on to "F", which this one
        // takes with its "Hz" unchanged.
        c.compress.AddData();
        ASSERT_EQ(c.compress.Working()->DataCount(), 2);
        EXPECT_EQ(c.compress.Working()->GetData(1)->Unit.get(), QLatin1String(k.unit)) << k.first;
        EXPECT_EQ(c.compress.Working()->GetData(2)->Unit, QStringLiteral("Hz"));
        c.compress.Close();
    }
}

TEST(Compress, NamelessItemsAreListedAndAddedAsQuestionMark)
{
    GroupCircuit c;
    TRorazodComp* a = c.Add(0, {{""}, {"X", 0}}, {{""}}, QPoint(100, 100), "A.sup");
    TRorazodComp* b = c.Add(0, {{"R", 1}}, {{"A"}, {"B"}}, QPoint(200, 100), "B.sup");
    // The ground setting is what makes the node's line end in "GROUND".
    a->GetNode(1)->Ground = 1;
    c.Compress({a, b});
    c.compress.PickComponent(*a);
    EXPECT_EQ(c.compress.CmpData[0], QStringLiteral("? / 0")) << "0.0 shows as 0";
    EXPECT_EQ(c.compress.CmpNodes[0], QStringLiteral("? / GROUND"));
    c.compress.AddData();
    EXPECT_EQ(c.compress.GrpData[0].Text, QStringLiteral("?"));
    c.compress.Name = QStringLiteral("G");
    ASSERT_TRUE(c.compress.OkClick());
    // The question mark is stored as the group item's name and is not just a display text.
    EXPECT_EQ(onlyGroup(c.doc.RootList)->GetData(1)->Name, QStringLiteral("?"));
}

TEST(Compress, OkRefusesAMissingNameAndSharedPlaces)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    // A name of blanks counts as missing, since it is trimmed before the check.
    c.compress.Name = QStringLiteral("   ");
    EXPECT_FALSE(c.compress.OkClick());
    EXPECT_TRUE(c.compress.Visible);
    EXPECT_EQ(c.ui.messages().last(), QStringLiteral("Specify a group name!"));

    c.compress.Name = QStringLiteral("G");
    c.compress.PickComponent(*c.r1);
    c.compress.AddNode();
    // Place 0 takes the node off the border to (0, 0). Giving it to both nodes makes them collide,
    // which OK must refuse.
    c.compress.PosBoxChange(0);
    c.compress.CmpNodeClick(1);
    c.compress.AddNode();
    c.compress.PosBoxChange(0);
    EXPECT_EQ(c.compress.Working()->GetNode(1)->Position, QPoint(0, 0));
    EXPECT_EQ(c.compress.Working()->GetNode(2)->Position, QPoint(0, 0));
    EXPECT_FALSE(c.compress.OkClick());
    EXPECT_TRUE(c.compress.Visible);
    EXPECT_EQ(c.ui.messages().last(), QStringLiteral("Two or more nodes share the same position."));
    // The count is 0 and not 2 because the resistors already moved to the group level when the
    // dialog opened.
    EXPECT_EQ(c.doc.RootList.Count(), 0) << "nothing changed: the group is not placed yet";

    // The vector icon is chosen first because automatic places are off with a bitmap icon. The two
    // nodes still share (0, 0) when OK is pressed, and they are spread out while the icon is made.
    c.compress.IconClick(true);
    c.compress.AutoPosClick(true);
    EXPECT_TRUE(c.compress.OkClick()) << "automatic places are made with the icon";
    TRorazodGroup* g = onlyGroup(c.doc.RootList);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->GetNode(1)->Position, g->GetNode(2)->Position);
}

TEST(Compress, BitmapIconGetsLeadsAtItsNodePlaces)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r1);
    c.compress.AddNode();
    // Places 2 and 8 are the middles of the left and right edges, so both leads run along row 21
    // of the 41 rows.
    c.compress.PosBoxChange(2);
    c.compress.CmpNodeClick(1);
    c.compress.AddNode();
    c.compress.PosBoxChange(8);
    c.compress.IconClick(false);
    EXPECT_FALSE(c.compress.AutoPosEnabled);
    ASSERT_TRUE(c.compress.OkClick());
    TRorazodGroup* g = onlyGroup(c.doc.RootList);
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->Image.Icon().IsVector);
    const IconBitmap cells = g->Image.Icon().GetBitmap();
    // The cells are stored column by column, 41 to a column, and col and row count from 1. For
    // example, (1, 21) is index 20 and (41, 21) is 40 * 41 + 20 = 1660.
    auto at = [&](int col, int row) { return cells[size_t((col - 1) * 41 + row - 1)]; };
    // A lead is 10 cells long and starts at the edge: columns 1 to 10 on the left, 32 to 41 on the
    // right.
    for (int col = 1; col <= 10; ++col)
        EXPECT_EQ(at(col, 21), 240) << "left lead, column " << col;
    for (int col = 32; col <= 41; ++col)
        EXPECT_EQ(at(col, 21), 240) << "right lead, column " << col;
    EXPECT_NE(at(1, 11), 240) << "place 1 is not used";
    EXPECT_NE(at(21, 1), 240) << "place 11 is not used";
}

TEST(Compress, LeadTableCoversEveryPlace)
{
    struct Case {
        int pos, col, row;
    };
    // Each row names one end of a lead, by turns the outer and the inner one. Place 1 is checked
    // at the edge in column 1, row 11, and place 3 at its inner end in column 10, row 31. Together
    // with the count of 10 below, this fixes the lead's length and side.
    for (const Case k : {Case{1, 1, 11}, Case{3, 10, 31}, Case{4, 11, 32}, Case{6, 31, 41}, Case{7, 32, 31},
                         Case{9, 41, 11}, Case{10, 31, 1}, Case{12, 11, 10}}) {
        // The bitmap starts zeroed for each place, so the cells counted below come from this one
        // lead.
        IconBitmap cells{};
        DrawBorderLeads(cells, {k.pos});
        EXPECT_EQ(cells[size_t((k.col - 1) * 41 + k.row - 1)], 240) << "place " << k.pos;
        EXPECT_EQ(std::count(cells.begin(), cells.end(), 240), 10) << "place " << k.pos;
    }
    // Places count from 1 and the table from 0, hence p - 1; looking up each position must give
    // its place back.
    for (int p = 1; p <= 12; ++p)
        EXPECT_EQ(BorderPositionOf(kBorderPositions[size_t(p - 1)]), p);
    // A point that is not in the table gives 0, the same number as the free place in the position
    // box.
    EXPECT_EQ(BorderPositionOf(QPoint(5, 5)), 0);
}

TEST(Compress, PagesAreTypedAsIntegersAndStepWithinTwo)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r1);
    c.compress.AddData();
    c.compress.PickComponent(*c.r2);
    c.compress.AddData();
    ASSERT_TRUE(c.compress.ChooseGroupData(0));
    c.compress.PageEdit = QStringLiteral("x");
    EXPECT_FALSE(c.compress.ChooseGroupData(1));
    EXPECT_EQ(c.ui.messages().last(), QStringLiteral("'x' is not a valid integer value"));
    EXPECT_EQ(c.compress.GrpDataIndex, 0) << "the choice stays";
    c.compress.PageEdit = QStringLiteral("1");
    // The typed 1 belongs to the line being left, so it lands in data item 1 and not in the newly
    // chosen item 2.
    ASSERT_TRUE(c.compress.ChooseGroupData(1));
    EXPECT_EQ(c.compress.Working()->GetData(1)->Page, 1);
    EXPECT_TRUE(c.compress.PageStep(2));
    // Page 3 is past the limit: the step is refused and the item keeps page 2.
    EXPECT_FALSE(c.compress.PageStep(3));
    EXPECT_EQ(c.compress.Working()->GetData(2)->Page, 2);
    c.compress.Close();
}

TEST(Compress, RenamingKeepsMarkerAndTailAndRefusesTheUnchanged)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r1);
    c.compress.AddData();
    // The text is set by hand to have both a marker in front and a value behind, which a rename
    // must leave in place.
    c.compress.GrpData[0].Text = QStringLiteral("**R / 10");
    // The first answer equals the present name and changes nothing. The second is cut to 12
    // characters, "RESISTANCE_O". The third is never used, because the last rename doesn't ask.
    c.input.answers = {QStringLiteral("R"), QStringLiteral("RESISTANCE_OF_LOAD"), QString()};
    c.compress.RenameData(0);
    EXPECT_EQ(c.compress.GrpData[0].Text, QStringLiteral("**R / 10")) << "unchanged";
    c.compress.RenameData(0);
    EXPECT_EQ(c.compress.GrpData[0].Text, QStringLiteral("**RESISTANCE_O / 10")) << "at most 12 characters";
    EXPECT_EQ(c.input.headers.first(), QStringLiteral("Data name"));
    EXPECT_EQ(c.input.lengths.front(), 12);
    c.compress.GrpData[0].Text = QStringLiteral("** / 1");
    c.compress.RenameData(0);
    EXPECT_EQ(c.input.headers.size(), 2) << "an empty name offers no renaming";
    c.compress.Close();
}

TEST(Compress, CancellingANewGroupPutsTheMembersBackSelected)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r1);
    c.compress.AddData();
    // Closing a new group undoes the whole step: both members return to the root list, selected,
    // and the item already added is unbound.
    c.compress.Close();
    EXPECT_FALSE(c.compress.Visible);
    EXPECT_EQ(c.doc.ActiveList, &c.doc.RootList);
    EXPECT_EQ(c.doc.RootList.Count(), 2);
    EXPECT_EQ(onlyGroup(c.doc.RootList), nullptr);
    EXPECT_EQ(c.doc.SelectList.Count(), 2);
    EXPECT_TRUE(c.r1->Selected);
    EXPECT_TRUE(c.r2->Selected);
    EXPECT_FALSE(c.r1->Highlighted);
    EXPECT_EQ(c.r1->GetData(1)->Inherited, 0);
    EXPECT_FALSE(c.doc.UndoRedo->UndoState().Enabled) << "the Compress entry went with the group";
}

TEST(Compress, UndoAndRedoGiveTheSameProjectStreams)
{
    TwoResistors c;
    // The project as a byte stream, so undo and redo are held to all that is stored and not to a
    // few chosen fields.
    const QByteArray before = c.Stream();
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r1);
    c.compress.AddData();
    c.compress.Name = QStringLiteral("G");
    ASSERT_TRUE(c.compress.OkClick());
    const QByteArray after = c.Stream();
    // Without this difference the two comparisons below would prove nothing.
    EXPECT_NE(before, after);
    c.doc.Undo();
    EXPECT_EQ(c.Stream(), before);
    c.doc.Redo();
    EXPECT_EQ(c.Stream(), after);
}

TEST(Compress, AMemberDeletedWhileTheDialogIsOpenLeavesItsItemsUnbound)
{
    TwoResistors c;
    c.Compress({c.r1, c.r2});
    c.compress.PickComponent(*c.r1);
    c.compress.AddData();
    c.compress.AddNode();
    // DeleteSelection works on the selection, so it is reduced to r1 first. From here on the test
    // reads r2 alone, not r1.
    c.doc.SelectList.Clear();
    c.doc.SelectList.Add(c.r1);
    c.doc.DeleteSelection();
    EXPECT_EQ(c.compress.CurrentComp(), nullptr);
    EXPECT_FALSE(c.compress.IsCurrentLine(c.compress.GrpData[0]));
    c.compress.AddData();  // nothing to add from
    c.compress.Name = QStringLiteral("G");
    ASSERT_TRUE(c.compress.OkClick());
    TRorazodGroup* g = onlyGroup(c.doc.RootList);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->MemberCount(), 1);
    // The data line outlives its member: it stays in the group with nothing bound to it.
    EXPECT_EQ(g->DataCount(), 1);
    // r2 is now the only member, and it must not inherit the binding that was made for r1.
    EXPECT_EQ(c.r2->GetData(1)->Inherited, 0);
}

TEST(Compress, NonlinearListFollowsTheBoxes)
{
    GroupCircuit c;
    auto t = compdatatest::MakeTemplate(2, {{"V", 1}}, {{"A"}, {"B"}}, true);
    TRorazodComp* nl = c.AddTemplate(*t, QStringLiteral("NL.sup"));
    nl->Nonlin.Kind = 3;
    TRorazodComp* r = c.Add(0, {{"R", 1}}, {{"A"}, {"B"}}, QPoint(200, 100), "R.sup");
    c.Compress({nl, r});
    c.compress.PickComponent(*nl);
    EXPECT_FALSE(c.compress.AddNonlinVisible);
    // The add box needs both this setting and a nonlinear member as the pick, so it goes away
    // again when the resistor is picked.
    c.compress.NonlinAvailClick(true);
    EXPECT_TRUE(c.compress.AddNonlinVisible);
    c.compress.AddNonlinClick(true);
    // Picking another member before OK shows that the choice made for the nonlinear one is kept.
    c.compress.PickComponent(*r);
    EXPECT_FALSE(c.compress.AddNonlinVisible);
    c.compress.Name = QStringLiteral("G");
    ASSERT_TRUE(c.compress.OkClick());
    TRorazodGroup* g = onlyGroup(c.doc.RootList);
    EXPECT_TRUE(g->Nonlinear);
    EXPECT_EQ(g->Nonlin.Kind, 3);
    EXPECT_TRUE(nl->Nonlin.Inherited);
}

} // namespace compress_logic_test
