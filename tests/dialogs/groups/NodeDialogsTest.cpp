// The node dialog, the select dialog and the input box without widgets.
#include "dialogs/groups/NodeDataLogic.h"
#include "dialogs/groups/SelectLogic.h"
#include "model/Components.h"
#include "tests/dialogs/groups/GroupsFixture.h"

#include <gtest/gtest.h>

namespace node_dialogs_test {

using namespace rz;
using namespace groupstest;

TEST(NodeDialog, AutomaticLookingNamesWarn)
{
    struct Case {
        const char* deck;
        const char* typed;
        bool warns;
    };
    // The cases show what counts as automatic: an X in either case, followed by digits that are
    // not all zero. X0012 typed over X0012 is no change and passes, while the same text over IN
    // raises the question.
    for (const Case k : {Case{"IN", "X0012", true}, Case{"X0012", "X0012", false}, Case{"IN", "X0000", false},
                         Case{"IN", "xx0003", true}, Case{"IN", "LOAD", false}}) {
        GroupCircuit c;
        TRorazodComp* r = c.Add(0, {{"R", 1}}, {{"A"}, {"B"}}, QPoint(100, 100), "R.sup");
        r->GetNode(1)->DeckName = QLatin1String(k.deck);
        NodeDataFormLogic l(c.ui);
        l.Load(*r, 1);
        l.NameText = QLatin1String(k.typed);
        // Yes is queued for every case but used up only if the question appears. It makes OkClick
        // return false, so one call shows both that the warning came and that Yes holds the name
        // back.
        c.ui.queueResult(ModalResult::Yes);
        EXPECT_EQ(l.OkClick(), !k.warns) << k.typed << " over " << k.deck;
        EXPECT_EQ(c.ui.questions().size(), k.warns ? 1 : 0) << k.typed;
        if (k.warns) {
            EXPECT_TRUE(c.ui.messages().first().startsWith(
                QStringLiteral("Possible conflict with auto-generated node names: ") + QLatin1String(k.typed)));
        }
    }
}

TEST(NodeDialog, NamesAndGroundAreStored)
{
    GroupCircuit c;
    TRorazodComp* r = c.Add(0, {{"R", 1}}, {{"A"}, {"B"}}, QPoint(100, 100), "R.sup");
    TNode* n = r->GetNode(1);
    n->Ground = 2;
    NodeDataFormLogic l(c.ui);
    l.Load(*r, 1);
    EXPECT_EQ(l.Caption, QStringLiteral("Node data"));
    EXPECT_TRUE(l.GroundVisible);
    // Any ground value other than 0 would do for the tick; 2 was set above.
    EXPECT_TRUE(l.GroundChecked);
    EXPECT_EQ(l.NameLabel, QStringLiteral("A:"));
    l.GroundClick(false);
    l.Store();
    EXPECT_EQ(n->Ground, 0);
    EXPECT_TRUE(n->DeckName.isEmpty());

    l.Load(*r, 2);
    l.NameText = QStringLiteral("  BUSBAR1 ");
    l.GroundClick(true);
    l.GroundSymbolClick();
    // Ground holds a symbol number and not just on or off: clearing the tick stores 0, while
    // ticking it and clicking the symbol twice stores 3.
    l.GroundSymbolClick();
    l.Store();
    TNode* m = r->GetNode(2);
    EXPECT_EQ(m->Ground, 3);
    EXPECT_TRUE(m->DeckName.isEmpty()) << "a grounded node has no name";
    // The mark follows the text that was typed, not the name that was stored. BUSBAR1 was entered,
    // so the mark is set although grounding dropped the name.
    EXPECT_TRUE(m->UserNamed);

    l.Load(*r, 2);
    // The ground has to go first, since a node that is still grounded would lose the name LOAD
    // typed below.
    l.GroundClick(false);
    l.Store();
    EXPECT_EQ(m->Ground, 0);
    l.Load(*r, 2);
    l.NameText = QStringLiteral("LOAD");
    l.Store();
    EXPECT_EQ(m->DeckName, QStringLiteral("LOAD"));
    EXPECT_TRUE(m->UserNamed);
    l.Load(*r, 2);
    l.NameText.clear();
    l.Store();
    EXPECT_FALSE(m->UserNamed) << "an empty name is no user's name";
}

TEST(NodeDialog, MachineSignalsFollowTheMasses)
{
    // The sizes fit 18 fixed entries plus three for each mass: 18 + 3 * 4 = 30, 18 + 3 * 2 = 24
    // and 18 + 3 * 6 = 36. With six masses, mass 5 therefore starts at index 30 and mass 6 fills
    // 33 to 35.
    EXPECT_EQ(SMNodeItems(4).size(), 30);
    EXPECT_EQ(SMNodeItems(2).size(), 24);
    const QStringList six = SMNodeItems(6);
    ASSERT_EQ(six.size(), 36);
    EXPECT_EQ(six[30], QStringLiteral("Angle mass 5"));
    EXPECT_EQ(six[34], QStringLiteral("Angluar velocity mass 6"));
    EXPECT_EQ(six[35], QStringLiteral("Shaft torque mass 6"));
    EXPECT_EQ(MachNodeItems().size(), 23);
    EXPECT_EQ(ModelNodeItems().size(), 11);

    GroupCircuit c;
    std::vector<compdatatest::DataDef> data(40, compdatatest::DataDef{"D"});
    // The mass count sits in the fortieth data item, so the items before it are filler. Two masses
    // give the 24 entries expected below.
    data[39] = {"MASSES", 2};
    TRorazodComp* sm = c.Add(7, data, {{"A"}, {"B"}, {"C"}, {"S4"}, {"S5"}}, QPoint(100, 100), "SM.sup");
    // Kind is the position in the signal list itself: 3 comes back as ItemIndex 3, and choosing 20
    // stores 20.
    sm->GetNode(4)->Kind = 3;
    NodeDataFormLogic l(c.ui);
    l.Load(*sm, 4);
    EXPECT_EQ(l.Caption, QStringLiteral("Machine control"));
    EXPECT_EQ(l.Shown, NodeDataFormLogic::RoleList::SM);
    EXPECT_EQ(l.Items.size(), 24);
    EXPECT_EQ(l.ItemIndex, 3);
    l.ItemIndex = 20;
    l.Store();
    EXPECT_EQ(sm->GetNode(4)->Kind, 20);
    EXPECT_EQ(sm->GetNode(4)->Ground, 0);
    l.Load(*sm, 2);
    EXPECT_EQ(l.Caption, QStringLiteral("Node data")) << "only nodes 4 to 8 carry signals";
}

TEST(NodeDialog, ModelsAndControlNodesOfferTheirRoles)
{
    GroupCircuit c;
    TRorazodComp* m = c.Add(22, {}, {{"IN"}, {"OUT"}}, QPoint(100, 100), "MODEL.sup");
    NodeDataFormLogic l(c.ui);
    l.Load(*m, 1);
    EXPECT_EQ(l.Caption, QStringLiteral("Model node"));
    EXPECT_EQ(l.Shown, NodeDataFormLogic::RoleList::Model);
    // A model node has no ground choice, unlike the plain node in the test above.
    EXPECT_FALSE(l.GroundVisible);
    TRorazodComp* d = c.Add(19, {}, {{"O"}, {"P"}, {"N"}}, QPoint(200, 100), "C:\\lib\\device50.sup");
    l.Load(*d, 2);
    EXPECT_EQ(l.Caption, QStringLiteral("TACS node"));
    EXPECT_EQ(l.Shown, NodeDataFormLogic::RoleList::Tacs);
    l.Load(*d, 1);
    EXPECT_EQ(l.Shown, NodeDataFormLogic::RoleList::None) << "node 1 is no control choice";
    EXPECT_EQ(ControlChoiceColour(1), 255);
    EXPECT_EQ(ControlChoiceColour(2), 16711680);
    EXPECT_EQ(ControlChoiceColour(3), 16777215);
}

TEST(SelectDialog, OrderTextMustBeAnIntegerEvenUnchecked)
{
    ScriptedUiServices ui;
    SelectFormLogic l;
    l.Load({QStringLiteral("0"), QStringLiteral("3")}, {QStringLiteral("RLC.sup")});
    EXPECT_EQ(l.OrderText, QStringLiteral("0"));
    EXPECT_EQ(l.NameText, QStringLiteral("RLC.sup"));
    // ByOrder stays unticked, so this text would not be used, yet it still has to pass the integer
    // check before anything is written to choice.
    l.OrderText = QStringLiteral("x");
    l.ByName = true;
    SelectChoice choice;
    EXPECT_FALSE(l.Ok(ui, choice));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("'x' is not a valid integer value")});
    EXPECT_FALSE(choice.ByName) << "nothing is set";
    // Blanks around the number are accepted, and the order is stored even though ByOrder is false.
    l.OrderText = QStringLiteral(" 3 ");
    ASSERT_TRUE(l.Ok(ui, choice));
    EXPECT_EQ(choice.Order, 3);
    EXPECT_TRUE(choice.ByName);
    EXPECT_FALSE(choice.ByOrder);
}

TEST(InputBox, OnlyAChangedTextIsAnAnswer)
{
    EXPECT_FALSE(InputAccepted(true, QStringLiteral("R"), QStringLiteral("R")));
    EXPECT_TRUE(InputAccepted(true, QStringLiteral("R"), QStringLiteral("R2")));
    // The first argument tells whether the box was confirmed; without that, even a changed text is
    // refused.
    EXPECT_FALSE(InputAccepted(false, QStringLiteral("R"), QStringLiteral("R2")));
}

} // namespace node_dialogs_test
