// The object commands of a circuit window: dialogs under Open entries that
// stay only for a confirmed change, MODELS sorting, the line check's
// refusal and reloading without library components.
#include "dialogs/objects/ObjectCommands.h"
#include "dialogs/objects/ObjectDialogs.h"
#include "dialogs/objects/SelectionDataLogic.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "services/ScriptedUiServices.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace object_commands_test {

using namespace rz;

namespace {

// Answers the commands without opening a window and counts the calls that matter to the tests. The
// callbacks start empty, so a test sets up just the dialog it needs.
struct FakeDialogs : ObjectDialogs {
    bool answer = true;
    std::function<void(TRorazodConn&)> editConn;
    int lineChecks = 0;
    int iconsReloaded = 0;
    std::function<bool(CircuitDocument&)> groupData;
    // An unset callback counts as Cancel; calling an empty std::function would throw.
    bool InputGroupData(CircuitDocument& doc) override { return groupData && groupData(doc); }
    bool InputConnData(TRorazodConn& conn) override
    {
        // The edit is applied before the answer is given, as in a dialog that writes to the
        // connection and is then confirmed or cancelled.
        if (editConn)
            editConn(conn);
        return answer;
    }
    void LineCheck(double) override { ++lineChecks; }
    void SetIconsReloaded() override { ++iconsReloaded; }
};

// Writes the document to memory as bytes, so that two states can be compared as a whole instead of
// field by field.
QByteArray projectStream(CircuitDocument& doc)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    doc.WriteProjectStream(b, false);
    return b.data();
}

// Creates a component, adds it to the list and returns it for further setup. Nothing in these
// tests deletes it.
TRorazodComp* addComp(TRorazodObjectList& list, uint8_t kind, const QString& support)
{
    auto* c = new TRorazodComp(&list);
    c->Kind = kind;
    c->SupportName = support;
    list.AddObject(c);
    return c;
}

// A MODELS component with one node of each given kind and name.
TRorazodComp* addModel(TRorazodObjectList& list, const QString& id, std::vector<std::pair<uint8_t, QString>> nodes)
{
    TRorazodComp* c = addComp(list, 22, QStringLiteral("MODELS"));
    c->Id = id;
    c->SetNodeCount(int(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Nodes count from 1 and the vector from 0, so entry 0 describes node 1.
        c->GetNode(int(i) + 1)->Kind = nodes[i].first;
        c->GetNode(int(i) + 1)->DeckName = nodes[i].second;
    }
    return c;
}

// The cast is unchecked, so the list may hold components alone. For the grouped case the caller
// passes the group's member list, not the root list that holds the group.
QStringList order(const TRorazodObjectList& list)
{
    QStringList ids;
    for (int i = 0; i < list.Count(); ++i)
        ids << static_cast<TRorazodComp*>(list.GetItem(i))->Id;
    return ids;
}

} // namespace

TEST(ObjectCommands, DialogsConfirmedWithoutChangeLeaveHistoryFlagAndStream)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    TRorazodComp* comp = addComp(doc.RootList, 0, QStringLiteral("RESISTOR"));
    comp->SetDataCount(1);
    comp->GetData(1)->Name = QStringLiteral("R");
    comp->SetDataValue(1, 5);
    auto* conn = new TRorazodConn(&doc.RootList);
    conn->End2 = {40, 0};
    doc.RootList.AddObject(conn);
    double newValue = 0;
    // The editor works on a copy of the component and always confirms. It captures newValue by
    // reference: while that is 0 the copy stays untouched, and setting it later in the test turns
    // the same editor into one that changes the data.
    doc.Editors().RegisterGeneral([&newValue](TRorazodComp& copy) {
        if (newValue != 0)
            copy.SetDataValue(1, newValue);
        return true;
    });
    FakeDialogs dialogs;
    ObjectCommands cmds(doc, dialogs);
    // The baseline is taken after the setup and before the first command, so a difference later on
    // comes from the commands.
    const QByteArray before = projectStream(doc);

    // The result is true although no value differs: it reports the confirmation, not a change.
    EXPECT_TRUE(cmds.EditComponent(comp, 0));
    cmds.OpenObject(conn, 0);
    // The same wire is opened again and cancelled, which must leave as little behind as the
    // confirmed dialog without a change.
    dialogs.answer = false;
    cmds.OpenObject(conn, 0);
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 0);
    EXPECT_FALSE(doc.IsModified);
    EXPECT_FALSE(comp->Highlighted);

    // Without this check two empty streams would compare equal and prove nothing.
    EXPECT_FALSE(before.isEmpty());
    EXPECT_EQ(projectStream(doc), before);

    // A confirmed change to a wire is kept and undone as one entry.
    dialogs.answer = true;
    dialogs.editConn = [](TRorazodConn& c) { c.NumPhases = 3; };
    cmds.OpenObject(conn, 0);
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 1);
    doc.Undo();
    // One phase is what the connection started with; the edit had made it 3.
    EXPECT_EQ(conn->NumPhases, 1);
    EXPECT_EQ(projectStream(doc), before);
    // Back to a clean state: the flag is cleared and both stacks are emptied, including the redo
    // entry the Undo has just made. The count of 1 and the modified flag checked below then belong
    // to the component edit alone.
    doc.SetModified(false);
    while (doc.UndoRedo->RedoCount() > 0 || doc.UndoRedo->UndoCount() > 0)
        doc.UndoRedo->Clear();

    newValue = 7;
    EXPECT_TRUE(cmds.EditComponent(comp, 0));
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 1);
    EXPECT_TRUE(doc.IsModified);
    EXPECT_EQ(comp->GetDataValue(1), 7);
    doc.Undo();
    EXPECT_EQ(comp->GetDataValue(1), 5);
}

TEST(ObjectCommands, MemberTypeEditIsUndoneWithItsCopiesAsOneEntry)
{
    // The member's data dialog runs inside the Open Group entry: one Undo
    // takes back the edited member and every copy.
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    std::vector<TRorazodComp*> comps;
    for (int i = 0; i < 3; ++i) {
        TRorazodComp* c = addComp(doc.RootList, 0, "RESISTOR");
        c->SetDataCount(1);
        c->GetData(1)->Name = "R";
        // The values are 1, 2 and 3, so after Undo each component must get back its own value;
        // restoring one common value would fail.
        c->SetDataValue(1, i + 1);
        doc.SelectList.Add(c);
        comps.push_back(c);
    }
    // This editor stands for the member's data dialog: it sets 42 and confirms.
    doc.Editors().RegisterGeneral([](TRorazodComp& copy) {
        copy.SetDataValue(1, 42);
        return true;
    });
    FakeDialogs dialogs;
    // Prepare has to succeed before Apply. With SetTypeData set, the callback given to Apply opens
    // the member's own editor through EditData, which reaches the one registered above, and the
    // value 42 then ends up in the whole selection.
    dialogs.groupData = [](CircuitDocument& d) {
        SelectionDataLogic logic(d.SelectList, d.Vars, d.Ui());
        if (!logic.Prepare())
            return false;
        logic.SetTypeData = true;
        return logic.Apply([](TRorazodComp& target) { return target.EditData(); });
    };
    ObjectCommands cmds(doc, dialogs);
    cmds.EditSelectionData();
    for (TRorazodComp* c : comps)
        EXPECT_EQ(c->GetDataValue(1), 42);
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 1);
    EXPECT_TRUE(doc.IsModified);
    doc.Undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(comps[size_t(i)]->GetDataValue(1), i + 1);

    // OK without a box checked leaves no entry.
    dialogs.groupData = [](CircuitDocument& d) {
        // No option is set on this logic and the callback is empty, so Apply has nothing to
        // change.
        SelectionDataLogic logic(d.SelectList, d.Vars, d.Ui());
        return logic.Prepare() && logic.Apply({});
    };
    // The count is taken after the Undo above and compared with itself, so the check does not
    // depend on what that Undo left on the stack.
    const int entries = doc.UndoRedo->UndoCount();
    cmds.EditSelectionData();
    EXPECT_EQ(doc.UndoRedo->UndoCount(), entries);
}

TEST(ObjectCommands, SortModelsPutsAFeederAfterWhatItFeeds)
{
    // Node kind 8 of the first against kind 0 of the second exchanges them;
    // the other way round, or different names, they stay.
    const struct {
        // The kinds belong to the single node of A and of B. A's node is named "SIG", and
        // secondName is the name of B's node. The last row, with kind 8 on both sides, shows that
        // a shared name alone does not exchange them.
        uint8_t firstKind, secondKind;
        const char* secondName;
        bool swapped;
    } table[] = {{8, 0, "SIG", true}, {0, 8, "SIG", false}, {8, 0, "OTHER", false}, {8, 8, "SIG", false}};
    for (const auto& row : table) {
        for (bool inGroup : {false, true}) {
            ScriptedUiServices ui;
            CircuitDocument doc(ui);
            TRorazodObjectList* list = &doc.RootList;
            // The same three components go either into the root list or into a group's members, so
            // sorting has to reach inside groups too.
            if (inGroup) {
                auto* g = new TRorazodGroup(&doc.RootList);
                doc.RootList.AddObject(g);
                list = &g->Members;
            }
            addModel(*list, "A", {{row.firstKind, "SIG"}});
            // A plain component stands between the two models. It keeps the middle place in both
            // results: a swap turns A, R, B into B, R, A, so the models trade places and nothing
            // else shifts.
            addComp(*list, 0, "RESISTOR")->Id = "R";
            addModel(*list, "B", {{row.secondKind, row.secondName}});
            FakeDialogs dialogs;
            ObjectCommands(doc, dialogs).SortModels();
            const QStringList want = row.swapped ? QStringList{"B", "R", "A"} : QStringList{"A", "R", "B"};
            EXPECT_EQ(order(*list), want) << int(row.firstKind) << int(row.secondKind) << row.secondName << inGroup;
            EXPECT_EQ(doc.IsModified, row.swapped);
            // Sorting makes no undo entry, even when it swaps; the modified flag checked above is
            // what tells that something moved.
            EXPECT_EQ(doc.UndoRedo->UndoCount(), 0);
        }
    }
}

TEST(ObjectCommands, LineCheckRefusesAVisibleProtectedComponentAmongOthers)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    TRorazodComp* open = addComp(doc.RootList, 0, "RESISTOR");
    TRorazodComp* locked = addComp(doc.RootList, 0, "RESISTOR");
    locked->Protected = true;
    doc.SelectList.Add(open);
    doc.SelectList.Add(locked);
    FakeDialogs dialogs;
    ObjectCommands cmds(doc, dialogs);
    // The refusal comes before the dialog: the message is shown and the line check is not started,
    // although one of the two selected components is unprotected.
    EXPECT_FALSE(cmds.LineCheck());
    EXPECT_EQ(ui.messages(), QStringList{"Not allowed command. Protected component in selection!"});
    EXPECT_EQ(dialogs.lineChecks, 0);

    // A hidden protected component is not written, so it does not count.
    ui.clear();
    // The component stays in the selection and stays protected; just its visibility changes
    // between the two calls.
    locked->SetHidden(true);
    EXPECT_TRUE(cmds.LineCheck());
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(dialogs.lineChecks, 1);
}

TEST(ObjectCommands, ReloadingWithoutLibraryComponentsChangesNothing)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    addComp(doc.RootList, 0, "RESISTOR");
    FakeDialogs dialogs;
    ObjectCommands cmds(doc, dialogs);
    // The answer is queued first because the command asks its question while it runs. The question
    // comes even when there is nothing to reload, so both commands need a Yes.
    ui.queueResult(ModalResult::Yes);
    cmds.ReloadIcons();
    ui.queueResult(ModalResult::Yes);
    cmds.ReloadDataProperties();
    EXPECT_EQ(dialogs.iconsReloaded, 0);
    EXPECT_FALSE(doc.IsModified);
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its comma into two macro arguments.
    EXPECT_EQ(ui.messages(), (QStringList{"Reload circuit icons from Rorazod.scl?",
                                          "Reload data properties from Rorazod.scl?"}));
}

} // namespace object_commands_test
