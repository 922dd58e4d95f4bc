// Node names kept through a merge: clashes, the conflict dialog's answer
// and what it does to the added nodes; and the readers that ask it.
#include "editor/Clipboard.h"
#include "services/StreamReader.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "tests/dialogs/groups/GroupsFixture.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace node_conflicts_test {

using namespace rz;
using namespace groupstest;

namespace {

// Plays the conflict dialog: it keeps the two name lists it was shown and hands back a prepared
// answer, so a test can check both the question and its effect.
struct ScriptedResolver : NodeConflictResolver {
    bool answerOk = true;
    NodeConflictAnswer answer;
    QStringList original, imported;
    int calls = 0;
    bool ResolveConflicts(const QStringList& o, const QStringList& i, NodeConflictAnswer& a) override
    {
        ++calls;
        original = o;
        imported = i;
        if (!answerOk)
            return false;
        // A prepared answer without texts means the user edited nothing, so the imported names go
        // back as they came, one text for each row.
        QStringList texts = answer.Imported.isEmpty() ? i : answer.Imported;
        a = answer;
        a.Imported = texts;
        return true;
    }
};

// Adds a one-node component to the circuit and marks its node name as given by the user.
// Components may share a name and still differ in phase count.
TRorazodComp* named(GroupCircuit& c, const char* name, int phases, QPoint pos)
{
    TRorazodComp* r = c.Add(0, {{"R", 1}}, {{"A", phases}}, pos, "R.sup");
    TNode* n = r->GetNode(1);
    n->DeckName = QLatin1String(name);
    n->UserNamed = true;
    return r;
}

} // namespace

// Compares entries pairwise by index; phases, offs and core are outputs that describe the match.
TEST(NodeNames, EqualNamesTable)
{
    GroupCircuit c;
    TRorazodComp* bus3 = named(c, "BUS", 3, {100, 100});
    TRorazodComp* bus3b = named(c, "BUS", 3, {200, 100});
    TRorazodComp* bus1 = named(c, "BUS", 1, {300, 100});
    TRorazodComp* busa = named(c, "BUSA", 1, {400, 100});
    TRorazodComp* other = named(c, "LOAD", 1, {500, 100});
    TNodeNameList names;
    // Refs are pushed by hand, so the indexes below follow this order: 0 is bus3, 1 is bus3b, 2 is
    // bus1, 3 is busa and 4 is other. Names go in upper case.
    for (TRorazodComp* k : {bus3, bus3b, bus1, busa, other})
        names.Refs.push_back({k, k->GetNodeNumPhases(1), 1, k->GetNodeRawName(1).toUpper()});
    // Both start at -1 so that the expected 3 and 0 can come from the call alone.
    int phases = -1, offs = -1;
    QString core;
    EXPECT_TRUE(names.EqualNames(0, 1, phases, offs, core));
    EXPECT_EQ(phases, 3);
    EXPECT_EQ(offs, 0);
    EXPECT_EQ(core, QStringLiteral("BUS"));
    EXPECT_FALSE(names.EqualNames(2, 3, phases, offs, core)) << "BUSA against BUS without phase letters";
    EXPECT_FALSE(names.EqualNames(3, 4, phases, offs, core));
    // With phase letters the per-phase names of BUS are BUSA, BUSB, ...
    bus1->GetNode(1)->PhaseIndex = 1;
    // BUSA is now read as the core BUS plus the letter A. The letter gives offset 1, where two
    // names equal as a whole gave offset 0.
    EXPECT_TRUE(names.EqualNames(3, 2, phases, offs, core));
    EXPECT_EQ(phases, 1);
    EXPECT_EQ(offs, 1);
    EXPECT_EQ(core, QStringLiteral("BUS"));
}

TEST(NodeNames, ConflictRowsListClashesWithTheCircuitAndWithinTheAddedPart)
{
    GroupCircuit c;
    named(c, "BUS", 1, {100, 100});
    named(c, "FREE", 1, {150, 100});
    TNodeNameList names;
    // This call sets the border between circuit and added part: refs 0 and 1 are original, and
    // what is pushed later counts as added. It must run before the next components are made,
    // because named() puts them in the same RootList.
    names.AddOriginal(c.doc.RootList);
    EXPECT_EQ(names.OriginalCount, 2);
    TRorazodComp* a = named(c, "BUS", 1, {200, 100});
    TRorazodComp* b = named(c, "LOAD", 1, {300, 100});
    TRorazodComp* d = named(c, "LOAD", 1, {400, 100});
    for (TRorazodComp* k : {a, b, d})
        names.Refs.push_back({k, 1, 1, k->GetNodeRawName(1).toUpper()});
    std::vector<int> original, imported;
    names.ConflictRows(original, imported);
    // Row 0 is the circuit's BUS, repeated by added row 2. Rows 3 and 4 are two LOADs that clash
    // with each other, so no original row stands for them. FREE, row 1, clashes with nothing and
    // is in neither list.
    EXPECT_EQ(original, std::vector<int>{0});
    EXPECT_EQ(imported, (std::vector<int>{2, 3, 4}));
}

TEST(NodeNames, ActionsOnTheAddedNodes)
{
    struct Case {
        NodeConflictAction action;
        const char* id;
        const char* loadAfter;
        const char* busbarAfter;
        bool userNamed;
    };
    // Names hold six characters at most. With the identifier 1, LOAD becomes LOAD1, but BUSBAR
    // already fills the six, so the added character is lost and the name stays BUSBAR. Blanking
    // the name must also clear the user-named mark.
    for (const Case k : {Case{NodeConflictAction::KeepNames, "", "LOAD", "BUSBAR", true},
                         Case{NodeConflictAction::SetBlank, "", "", "", false},
                         Case{NodeConflictAction::AddIdentifier, "1", "LOAD1", "BUSBAR", true}}) {
        GroupCircuit c;
        named(c, "LOAD", 1, {100, 100});
        named(c, "BUSBAR", 1, {150, 100});
        TNodeNameList names;
        names.AddOriginal(c.doc.RootList);
        TRorazodComp* load = named(c, "LOAD", 1, {200, 100});
        TRorazodComp* busbar = named(c, "BUSBAR", 1, {300, 100});
        for (TRorazodComp* x : {load, busbar})
            names.Refs.push_back({x, 1, 1, x->GetNodeRawName(1)});
        ScriptedResolver r;
        r.answer.Action = k.action;
        r.answer.Identifier = QLatin1String(k.id);
        int objNo = 0;
        names.UpdateNames(r, nullptr, objNo);
        EXPECT_EQ(r.original, (QStringList{QStringLiteral("LOAD"), QStringLiteral("BUSBAR")}));
        EXPECT_EQ(load->GetNode(1)->DeckName, QLatin1String(k.loadAfter));
        EXPECT_EQ(busbar->GetNode(1)->DeckName, QLatin1String(k.busbarAfter));
        EXPECT_EQ(load->GetNode(1)->UserNamed, k.userNamed);
        // The counter moves when a connection is made, as the next test shows; 0 means that the
        // update touched names alone.
        EXPECT_EQ(objNo, 0);
    }
}

TEST(NodeNames, EditedTextsAndConnectionsAndCancel)
{
    GroupCircuit c;
    TNodeNameList names;
    // The circuit is still empty here, so both N1 nodes count as added and clash with each other
    // rather than with an original.
    names.AddOriginal(c.doc.RootList);
    TRorazodComp* a = named(c, "N1", 3, {100, 100});
    TRorazodComp* b = named(c, "N1", 3, {300, 100});
    for (TRorazodComp* x : {a, b})
        names.Refs.push_back({x, 3, 1, QStringLiteral("N1")});
    const int before = c.doc.RootList.Count();

    ScriptedResolver cancel;
    cancel.answerOk = false;
    // A start value other than 0 shows that a cancelled update leaves the caller's counter as it
    // was.
    int objNo = 5;
    // The cancelled run works on a copy, so names goes into the accepted run below exactly as it
    // was built.
    TNodeNameList copy = names;
    copy.UpdateNames(cancel, nullptr, objNo);
    EXPECT_EQ(cancel.calls, 1);
    EXPECT_EQ(objNo, 5);
    EXPECT_EQ(c.doc.RootList.Count(), before);
    EXPECT_EQ(a->GetNode(1)->DeckName, QStringLiteral("N1")) << "Cancel changes nothing";

    ScriptedResolver r;
    r.answer.Action = NodeConflictAction::KeepNames;
    r.answer.Connect = true;
    // The texts belong to the rows in order: the first goes to a, the second to b. They no longer
    // match after the edit, yet the wire between the nodes is still expected, so joining does not
    // depend on the edited texts being equal.
    r.answer.Imported = {QStringLiteral("FEEDER_A"), QStringLiteral("N1")};
    TRorazodCustomList added(false);
    names.UpdateNames(r, &added, objNo);
    EXPECT_EQ(objNo, 6);
    // The new wire has to turn up twice, in this list for the caller and in the circuit's
    // RootList. It takes one object number, which moves the counter from 5 to 6.
    ASSERT_EQ(added.Count(), 1);
    auto* wire = dynamic_cast<TRorazodConn*>(added.GetItem(0));
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(c.doc.RootList.Count(), before + 1);
    EXPECT_EQ(wire->NumPhases, 3);
    EXPECT_EQ(wire->End1, a->GetNodePos(1));
    EXPECT_EQ(wire->End2, b->GetNodePos(1));
    EXPECT_EQ(a->GetNode(1)->DeckName, QStringLiteral("FEEDER")) << "six characters of the edited text";
}

TEST(NodeNames, InsertingWithKeptNamesAlwaysAsks)
{
    GroupCircuit c;
    named(c, "BUS", 1, {100, 100});
    QBuffer image;
    image.open(QIODevice::WriteOnly);
    // The circuit is saved and then read back into itself, so its single component meets its own
    // copy and BUS is sure to clash.
    c.doc.WriteProjectStream(image, false);

    struct Services : EditorServices {
        ScriptedResolver resolver;
        NodeConflictResolver* NodeConflicts() override { return &resolver; }
    } services;
    services.resolver.answer.Action = NodeConflictAction::AddIdentifier;
    services.resolver.answer.Identifier = QStringLiteral("2");
    c.doc.Services = &services;

    TStreamReader in(image.buffer());
    // The second argument asks for a new circuit, the third for keeping the node names. False and
    // true together make this an insertion that has to ask.
    ASSERT_TRUE(c.doc.ReadProjectStream(in, false, true));
    EXPECT_EQ(services.resolver.calls, 1);
    EXPECT_EQ(services.resolver.original, QStringList{QStringLiteral("BUS")});
    // The copy is appended after the original, so index 1 is the inserted component, and that is
    // the one that gets the identifier. The count is asserted because the next line reads that
    // index.
    ASSERT_EQ(c.doc.RootList.Count(), 2);
    EXPECT_EQ(static_cast<TRorazodComp*>(c.doc.RootList.GetItem(1))->GetNode(1)->DeckName, QStringLiteral("BUS2"));

    // Without keeping names, or for a new circuit, nothing is asked.
    in.Seek(0);
    ASSERT_TRUE(c.doc.ReadProjectStream(in, false, false));
    in.Seek(0);
    ASSERT_TRUE(c.doc.ReadProjectStream(in, true, true));
    EXPECT_EQ(services.resolver.calls, 1);

    // An empty circuit still shows the dialog, with nothing listed.
    GroupCircuit empty;
    empty.doc.Services = &services;
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    empty.doc.WriteProjectStream(none, false);
    TStreamReader in2(none.buffer());
    // The empty circuit is the source here and c receives it. The call count rises to 2 although
    // there is no added name to list.
    ASSERT_TRUE(c.doc.ReadProjectStream(in2, false, true));
    EXPECT_EQ(services.resolver.calls, 2);
    EXPECT_TRUE(services.resolver.imported.isEmpty());
}

} // namespace node_conflicts_test
