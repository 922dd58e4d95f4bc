// The undo history: kinds and captions, depth, each kind carried out both
// ways, ownership when entries are dropped, and random edit sequences that
// must come back byte for byte.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "editor/UndoRedo.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/decorations/Text.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>

namespace undo_redo_gui_test {

using namespace rz;

namespace {

// Gives the undo history a circuit to work on without a real window: a CircuitDocument holds the
// objects, and the history reaches its lists, zoom and modified flag through the overridden hooks.
// A test either edits first and calls RecordAndCommit, or calls Record, edits and then calls
// Commit, for kinds that must keep the old content. Undo and Redo then carry the entry out, and
// the callback given to the history hands the result to UndoAfterPerform. The outcome is read back
// as text or as the bytes of the project stream.
struct FakeWindow : UndoCircuit {
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    double zoom = 1;
    bool modified = false;
    int editMode = 0;
    std::vector<int> rotations;
    int flips = 0;
    // Holds the addresses of zoom and editMode, so what is written through it lands in the members
    // that UndoZoom and the tests read.
    UndoWindowState window{&zoom, &editMode, {}, {}};
    // Declared after doc, so it is destroyed first, while the lists and objects its entries refer
    // to still exist.
    TUndoRedo undo{*this, nullptr,
                   [this](TUndoRedo&, int kind, const TRorazodCustomList& objs, double z, int mode, bool mod) {
                       UndoAfterPerform(*this, window, kind, objs, z, mode, mod);
                   },
                   10};

    // Looks up ActiveList at each call, so a test can switch the level by setting that pointer and
    // the history follows.
    TRorazodObjectList& UndoActiveList() override { return *doc.ActiveList; }
    TRorazodCustomList& UndoSelectList() override { return doc.SelectList; }
    double UndoZoom() const override { return zoom; }
    bool UndoModified() const override { return modified; }
    void SetUndoModified(bool v) override { modified = v; }
    // Only logs the quarter turns asked for; the objects stay as they are.
    void UndoRotateSelection(int q, QPoint) override { rotations.push_back(q); }
    void UndoFlipComponent(TRorazodComp& c) override { c.FlipLR = !c.FlipLR; ++flips; }

    // Appends to the active level, so the order of the calls is the order of the objects. The
    // returned pointer is for the test's use and must not be touched once the history has freed
    // the object.
    TRorazodText* addText(const QString& text, QPoint p)
    {
        auto* t = new TRorazodText(doc.ActiveList);
        t->Text = text;
        t->Position = p;
        doc.ActiveList->AddObject(t);
        return t;
    }
    // Replaces the selection without recording a step. The old flags are cleared before the list
    // is, since afterwards nothing would name those objects.
    void select(std::initializer_list<TRorazodObject*> objs)
    {
        for (int i = 0; i < doc.SelectList.Count(); ++i)
            doc.SelectList.GetItem(i)->SetSelected(false);
        doc.SelectList.Clear();
        for (auto* o : objs) {
            o->SetSelected(true);
            doc.SelectList.AddObject(o);
        }
    }
    // Comparing these bytes also catches changes that texts() does not show, such as a hidden flag
    // or an object that is not a text.
    QByteArray stream()
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        doc.WriteProjectStream(b, false);
        return b.data();
    }
    // Lists the texts of the active level in list order, as "a@0,0 b@10,0". Other objects, groups
    // included, are passed over, so the order and the positions can be checked in one comparison.
    QString texts() const
    {
        QStringList l;
        for (int i = 0; i < doc.ActiveList->Count(); ++i)
            if (auto* t = dynamic_cast<TRorazodText*>(doc.ActiveList->GetItem(i)))
                l << QStringLiteral("%1@%2,%3").arg(t->Text).arg(t->Position.x()).arg(t->Position.y());
        return l.join(' ');
    }
};

// The kinds that bring objects in (0, 3, 4, 5 and 16) are reversed by Delete, 17, whose own
// inverse is Insert, 16. Compress and Extract reverse each other, and the remaining rows are their
// own inverse. The caption is appended to the string passed in, which is how the same table serves
// "Undo" and "Redo".
TEST(UndoRedo, KindsCaptionsAndInverses)
{
    const struct { int kind; const char* caption; int inverse; } table[] = {
        {0, " New Component", 17}, {3, " New Picture", 17}, {4, " New Information file", 17},
        {5, " New Plot", 17}, {6, " Rotate", 6}, {8, " Unselect", 8}, {15, " Hide object(s)", 15},
        {16, " Insert", 17}, {17, " Delete", 16}, {18, " Compress", 19}, {19, " Extract", 18},
        {26, " Edit Label", 26}, {27, " Flip", 27}, {28, " Recompress", 28}};
    for (const auto& row : table) {
        QString s = "Undo";
        TUndoRedo::ActionCaption(row.kind, s);
        EXPECT_EQ(s, QString("Undo") + row.caption);
        EXPECT_EQ(TUndoRedo::InverseKindOf(row.kind), row.inverse) << row.kind;
    }
    QString s = "Undo";
    // A kind without a caption leaves the string as it was.
    TUndoRedo::ActionCaption(29, s);
    EXPECT_EQ(s, "Undo");
}

// Four moves of 10 bring the text to x = 40. With three entries kept, undoing stops at 40 - 30 =
// 10, not at 0, and the two surplus calls of Undo must do nothing.
TEST(UndoRedo, DepthThreeDropsTheOldest)
{
    FakeWindow w;
    w.undo.SetDepth(3);
    auto* t = w.addText("a", {0, 0});
    for (int i = 0; i < 4; ++i) {
        t->MoveBy({10, 0}, false);
        w.undo.RecordAndCommit(ukMove, nullptr, t, 10, 0);
    }
    EXPECT_EQ(w.undo.UndoCount(), 3);
    for (int i = 0; i < 5; ++i)
        w.undo.Undo();
    EXPECT_EQ(t->Position, QPoint(10, 0));
    EXPECT_EQ(w.undo.RedoCount(), 3);
}

TEST(UndoRedo, DeleteAndMoveBothWays)
{
    FakeWindow w;
    auto* a = w.addText("a", {0, 0});
    auto* b = w.addText("b", {10, 0});
    auto* c = w.addText("c", {20, 0});
    w.select({a, c});
    // Recording a Delete also carries it out: the test itself never takes a and c off the level.
    // The selection is emptied with it, so no deleted object stays selected.
    w.undo.RecordAndCommit(ukDelete, &w.doc.SelectList, nullptr);
    EXPECT_EQ(w.doc.SelectList.Count(), 0);
    EXPECT_EQ(w.texts(), "b@10,0");
    EXPECT_TRUE(w.modified);
    EXPECT_EQ(w.undo.UndoCaption(), "Undo Delete");
    w.undo.Undo();
    EXPECT_EQ(w.texts(), "a@0,0 b@10,0 c@20,0");
    // The entry keeps the modified flag from before the edit, and Undo puts it back.
    EXPECT_FALSE(w.modified);
    EXPECT_EQ(w.undo.RedoCaption(), "Redo Delete");
    w.undo.Redo();
    EXPECT_EQ(w.texts(), "b@10,0");
    EXPECT_EQ(w.doc.SelectList.Count(), 0);
    EXPECT_TRUE(w.modified);

    // Brings a and c back for the next part. They are the same objects as before, so the pointers
    // can still be used.
    w.undo.Undo();
    w.select({a, b});
    // A Move is recorded after the fact: the objects are shifted first and the entry gets the
    // offset, here 5, 10, which Undo subtracts and Redo adds.
    a->MoveBy({5, 10}, false);
    b->MoveBy({5, 10}, false);
    w.undo.RecordAndCommit(ukMove, &w.doc.SelectList, nullptr, 5, 10);
    // Emptied so that the two objects found selected after Undo can only come from the entry.
    w.select({});
    w.undo.Undo();
    EXPECT_EQ(w.texts(), "a@0,0 b@10,0 c@20,0");
    EXPECT_EQ(w.doc.SelectList.Count(), 2);
    EXPECT_TRUE(a->Selected && b->Selected);
    EXPECT_EQ(w.undo.RedoCaption(), "Redo Move");
    w.undo.Redo();
    EXPECT_EQ(w.texts(), "a@5,10 b@15,10 c@20,0");
}

TEST(UndoRedo, UnselectUndoneSelectsRedoneClears)
{
    // Through the document, as a click on an empty place records it.
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    auto* a = new TRorazodText(doc.ActiveList);
    a->Text = QStringLiteral("a");
    doc.ActiveList->AddObject(a);
    auto* b = new TRorazodText(doc.ActiveList);
    b->Text = QStringLiteral("b");
    b->Position = {40, 0};
    doc.ActiveList->AddObject(b);
    doc.SelectList.Add(a);
    doc.SelectList.Add(b);
    // Clears the selection and records the step in one call, in the document's own history.
    ASSERT_TRUE(doc.UnselectAll());
    ASSERT_EQ(doc.UndoRedo->UndoCaption(), "Undo Unselect");
    // The second round shows that an entry is still complete after it has gone to the redo list
    // and back.
    for (int round = 0; round < 2; ++round) {
        doc.UndoRedo->Undo();
        EXPECT_EQ(doc.SelectList.Count(), 2) << round;
        EXPECT_TRUE(a->Selected && b->Selected) << round;
        doc.UndoRedo->Redo();
        EXPECT_EQ(doc.SelectList.Count(), 0) << round;
        EXPECT_FALSE(a->Selected || b->Selected) << round;
    }
}

// The order of a level is the drawing order and the order of the deck's
// cards: undoing a Delete puts every object back at its place, whatever
// the order it was selected in, at the top level and inside a group.
TEST(UndoRedo, DeleteUndoneKeepsTheOrderOfTheLevel)
{
    // Selection order matters because Undo must not simply put objects back in that order. With
    // {4, 1} in a group, "a c d" is left; e belongs at index 4, which a list of three does not
    // have yet, so b has to return to index 1 first.
    const struct {
        const char* what;
        std::vector<int> selected;  // indexes into a b c d e, in selection order
        const char* left;
    } table[] = {
        {"middle", {2}, "a b d e"},
        {"end", {4}, "a b c d"},
        {"first", {0}, "b c d e"},
        {"end and middle, selected from the back", {4, 1}, "a c d"},
        {"first, middle and end", {0, 2, 4}, "b d"},
        {"all", {3, 0, 4, 1, 2}, ""},
    };
    for (bool inGroup : {false, true}) {
        for (const auto& row : table) {
            const std::string where = std::string(row.what) + (inGroup ? " in a group" : "");
            FakeWindow w;
            // Shifts the indexes at the top level by one, so an index within the selection cannot
            // pass for one within the level. For a group it stands outside the active level.
            w.addText("before", {0, 0});
            if (inGroup) {
                auto* g = new TRorazodGroup(w.doc.ActiveList);
                w.doc.ActiveList->AddObject(g);
                w.addText("after", {0, 0});
                // From here on addText, texts and the history work on the members of the group.
                w.doc.ActiveList = &g->Members;
            }
            std::vector<TRorazodObject*> objs;
            for (const char* name : {"a", "b", "c", "d", "e"})
                objs.push_back(w.addText(name, {0, 0}));
            auto names = [&w] { return w.texts().remove(QStringLiteral("@0,0")); };
            const QByteArray start = w.stream();
            const QString all = names();
            std::vector<TRorazodObject*> picked;
            for (int i : row.selected)
                picked.push_back(objs[size_t(i)]);
            // The helper takes a fixed list only, so it just clears here and the loop below
            // selects in the order of the row.
            w.select({});
            for (TRorazodObject* o : picked) {
                o->SetSelected(true);
                w.doc.SelectList.AddObject(o);
            }
            w.undo.RecordAndCommit(ukDelete, &w.doc.SelectList, nullptr);
            // "before" is on the active level only in the top level case. Trimming removes the
            // blank that remains when the row leaves nothing.
            const QString left = inGroup ? QString::fromLatin1(row.left) : ("before " + QString(row.left)).trimmed();
            EXPECT_EQ(names(), left) << where;
            for (int round = 0; round < 2; ++round) {
                w.undo.Undo();
                EXPECT_EQ(names(), all) << where;
                EXPECT_EQ(w.stream(), start) << where;
                w.undo.Redo();
                EXPECT_EQ(names(), left) << where;
            }
        }
    }
}

// The entry holds the turn that undoes the rotation. A turn of 90 is stored as 270, so Undo asks
// for 270 / 90 = 3 quarters and Redo for 1; a turn of 270 is stored as 90 and gives 1 and 3.
TEST(UndoRedo, RotationRecordsTheReverseTurn)
{
    FakeWindow w;
    const struct { int angle, recorded, undoQuarters, redoQuarters; } table[] = {
        {90, 270, 3, 1}, {270, 90, 1, 3}, {-90, 270, 3, 1}};
    for (const auto& row : table) {
        w.rotations.clear();
        w.undo.RecordAndCommit(ukRotate, &w.doc.SelectList, nullptr, row.angle);
        EXPECT_EQ(w.undo.UndoHead()->Value1, row.recorded);
        w.undo.Undo();
        w.undo.Redo();
        EXPECT_EQ(w.rotations, (std::vector<int>{row.undoQuarters, row.redoQuarters}));
    }
}

// Record keeps a copy of the object as it is before the edit, and FirstCloneDiffers compares the
// object with that copy. An open entry does not reach the undo list until Commit; Cancel drops it,
// so opening a text and changing nothing leaves no step.
TEST(UndoRedo, OpenEntriesCommitOnlyWhenChanged)
{
    FakeWindow w;
    auto* t = w.addText("old", {0, 0});
    w.undo.Record(ukOpenText, nullptr, t);
    EXPECT_FALSE(w.undo.FirstCloneDiffers(*t));
    w.undo.Cancel();
    EXPECT_EQ(w.undo.UndoCount(), 0);
    w.undo.Record(ukOpenText, nullptr, t);
    t->Text = "new";
    ASSERT_TRUE(w.undo.FirstCloneDiffers(*t));
    w.undo.Commit();
    w.undo.Undo();
    EXPECT_EQ(t->Text, "old");
    // The old content goes back into the same object, so pointers to it held elsewhere stay good.
    EXPECT_EQ(w.doc.ActiveList->GetItem(0), t);
    w.undo.Redo();
    EXPECT_EQ(t->Text, "new");
}

// Undoing a Compress puts copies of the members on the level and keeps the group, with its own
// members, for Redo.
TEST(UndoRedo, CompressUndoneGivesIndependentCopies)
{
    FakeWindow w;
    auto* a = w.addText("a", {0, 0});
    auto* g = new TRorazodGroup(w.doc.ActiveList);
    w.doc.ActiveList->AddObject(g);
    // Takes the text off the level without freeing it; the group then becomes its owner. Without
    // this step two lists would hold the same object.
    w.doc.ActiveList->ExtractObject(a);
    CircuitDocument::AdoptObject(g->Members, a);
    w.undo.RecordAndCommit(ukCompress, nullptr, g);
    w.undo.Undo();
    ASSERT_EQ(w.doc.ActiveList->Count(), 1);
    auto* copy = dynamic_cast<TRorazodText*>(w.doc.ActiveList->GetItem(0));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->Text, "a");
    EXPECT_TRUE(copy->Selected);
    EXPECT_EQ(w.undo.RedoCaption(), "Redo Compress");
    w.undo.Redo();
    // The copy has to leave the level again when the group returns, or the text would be there
    // twice.
    ASSERT_EQ(w.doc.ActiveList->Count(), 1);
    EXPECT_EQ(w.doc.ActiveList->GetItem(0), g);
    EXPECT_EQ(w.doc.SelectList.Count(), 1);
    EXPECT_EQ(w.doc.SelectList.GetItem(0), g);
    EXPECT_EQ(g->MemberCount(), 1);
}

TEST(UndoRedo, ClearAfterSaveAndModifiedFlag)
{
    FakeWindow w;
    std::vector<std::pair<UndoActionState, UndoActionState>> seen;
    // Collects each report of the undo and redo states, so the last one can be checked after
    // Clear.
    w.undo.OnActionsChanged = [&](const UndoActionState& u, const UndoActionState& r) { seen.push_back({u, r}); };
    auto* t = w.addText("a", {0, 0});
    w.undo.RecordAndCommit(ukNewShape, nullptr, t);
    // Undo must bring back the flag kept in the entry, false, whatever the flag is now.
    w.modified = true;
    w.undo.Undo();
    EXPECT_FALSE(w.modified);
    EXPECT_EQ(w.doc.ActiveList->Count(), 0);
    w.undo.Redo();
    EXPECT_TRUE(w.modified);
    EXPECT_EQ(w.doc.ActiveList->Count(), 1);
    w.undo.Clear();
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.back().first.Enabled);
    EXPECT_FALSE(seen.back().second.Enabled);
    EXPECT_EQ(seen.back().first.Caption, "Undo");
    EXPECT_EQ(seen.back().second.Caption, "Redo");
}

// With a depth of 1 the second edit pushes out the first, and a Delete entry that is dropped frees
// the objects it holds. A redo entry still pointing to such an object would then reach freed
// memory, so a new edit has to empty the redo list.
TEST(UndoRedo, NoEntryOutlivesAnObjectTheHistoryFrees)
{
    FakeWindow w;
    w.undo.SetDepth(1);
    auto* t = w.addText("a", {0, 0});
    w.undo.RecordAndCommit(ukMove, nullptr, t, 1, 1);
    w.undo.Undo();  // the redo list now points to t
    ASSERT_EQ(w.undo.RedoCount(), 1);
    // A change of the selection leaves what Redo can bring back.
    w.select({t});
    w.undo.RecordAndCommit(ukUnselect, &w.doc.SelectList, nullptr);
    EXPECT_EQ(w.undo.RedoCount(), 1);
    // An edit ends it.
    w.select({t});
    w.undo.RecordAndCommit(ukDelete, &w.doc.SelectList, nullptr);
    EXPECT_EQ(w.undo.RedoCount(), 0);
    auto* u = w.addText("b", {0, 0});
    w.undo.RecordAndCommit(ukNewShape, nullptr, u);  // the Delete entry and t go
    // The Unselect step recorded before the Delete is gone as well, since no older edit is kept.
    EXPECT_EQ(w.undo.UndoCount(), 1);
    w.undo.Redo();  // nothing to redo, nothing freed reached
    EXPECT_EQ(w.texts(), "b@0,0");
}

// The depth counts edits: selection steps between them never push one out,
// and none is kept past the oldest edit kept.
TEST(UndoRedo, SelectionStepsDoNotCountTowardsTheDepth)
{
    // Five rounds record ten entries. A depth of 3 keeps the last three moves, each with the
    // Unselect after it, which makes six.
    FakeWindow w;
    w.undo.SetDepth(3);
    auto* t = w.addText("a", {0, 0});
    for (int i = 0; i < 5; ++i) {
        w.undo.RecordAndCommit(ukMove, nullptr, t, 1, 0);
        w.select({t});
        w.undo.RecordAndCommit(ukUnselect, &w.doc.SelectList, nullptr);
    }
    // Three moves and the selection steps after them; none older.
    EXPECT_EQ(w.undo.UndoCount(), 6);
    EXPECT_EQ(w.undo.UndoHead()->Kind, ukUnselect);
    int moves = 0;
    while (w.undo.CanUndo()) {
        // Counted before Undo, which moves the entry off the head.
        moves += w.undo.UndoHead()->Kind == ukMove;
        w.undo.Undo();
    }
    EXPECT_EQ(moves, 3);
}

TEST(UndoRedo, FlipAndEditLabelAreTheirOwnInverse)
{
    FakeWindow w;
    auto* c = new TRorazodComp(w.doc.ActiveList);
    c->Caption = "R1";
    w.doc.ActiveList->AddObject(c);
    // The flip is made by hand and recorded afterwards. The window's hook toggles the flag, so
    // Undo takes it from true to false and Redo back to true.
    c->FlipLR = true;
    w.undo.RecordAndCommit(ukFlip, nullptr, c, 1, 0, c->Angle);
    w.undo.Undo();
    EXPECT_FALSE(c->FlipLR);
    w.undo.Redo();
    EXPECT_TRUE(c->FlipLR);
    // Recorded before the caption changes, because the entry has to keep "R1"; Commit follows once
    // "R2" is set.
    w.undo.Record(ukEditLabel, nullptr, c, 0);
    c->Caption = "R2";
    w.undo.Commit();
    w.undo.Undo();
    EXPECT_EQ(c->Caption.get(), "R1");
    w.undo.Redo();
    EXPECT_EQ(c->Caption.get(), "R2");
}

// Random edit sequences over texts: undo all gives the first stream back,
// redo all the last one, and the modified flag follows.
TEST(UndoRedo, RandomSequencesComeBackByteForByte)
{
    // The generator is seeded with fixed numbers, so a failure can be repeated from the seed it
    // prints.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        FakeWindow w;
        // More than the 30 steps of a run, so no entry is dropped and undoing can reach the start.
        w.undo.SetDepth(100);
        std::mt19937 rng(seed);
        for (int i = 0; i < 4; ++i)
            w.addText(QString("t%1").arg(i), {i * 10, 0});
        const QByteArray start = w.stream();
        const bool startModified = w.modified;
        int steps = 0;
        for (int step = 0; step < 30; ++step) {
            auto& list = *w.doc.ActiveList;
            auto pick = [&]() -> TRorazodObject* {
                return list.Count() ? list.GetItem(int(rng() % unsigned(list.Count()))) : nullptr;
            };
            // Null once deletes have emptied the level. The cases that need an object then go on
            // to the next step with continue, which also skips the count, so steps equals the
            // entries recorded.
            TRorazodObject* o = pick();
            switch (rng() % 6) {
            case 0: {
                auto* t = w.addText(QString("n%1").arg(step), {int(rng() % 20) * 5, 5});
                w.undo.RecordAndCommit(ukNewShape, nullptr, t);
                break;
            }
            case 1:
                if (!o) continue;
                w.select({o});
                o->MoveBy({5, -10}, false);
                w.undo.RecordAndCommit(ukMove, &w.doc.SelectList, nullptr, 5, -10);
                break;
            case 2:
                if (!o) continue;
                w.select({o});
                w.undo.RecordAndCommit(ukDelete, &w.doc.SelectList, nullptr);
                break;
            case 3:
                if (!o) continue;
                w.undo.Record(ukHide, nullptr, o);
                o->SetHidden(!o->IsHidden());
                w.undo.Commit();
                break;
            case 4:
                if (!o) continue;
                w.undo.Record(ukOpenText, nullptr, o);
                // The cast holds because addText is the only source of objects in this test.
                static_cast<TRorazodText*>(o)->Text += "x";
                w.undo.Commit();
                break;
            case 5:
                if (!o) continue;
                w.undo.Record(ukEditLabel, nullptr, o);
                static_cast<TRorazodText*>(o)->Text = QString("e%1").arg(step);
                w.undo.Commit();
                break;
            }
            w.modified = true;
            w.select({});
            ++steps;
        }
        const QByteArray end = w.stream();
        ASSERT_EQ(w.undo.UndoCount(), steps);
        while (w.undo.CanUndo())
            w.undo.Undo();
        // Undo can leave objects selected, while the first stream was taken with nothing selected;
        // both are compared in the same state.
        w.select({});
        EXPECT_EQ(w.stream(), start) << seed;
        EXPECT_EQ(w.modified, startModified);
        while (w.undo.CanRedo())
            w.undo.Redo();
        w.select({});
        EXPECT_EQ(w.stream(), end) << seed;
        EXPECT_TRUE(w.modified);
    }
}

} // namespace

namespace {

// Replaces the logging hook with one that fails, so a Rotate entry can be recorded but not carried
// out.
struct ThrowingWindow : FakeWindow {
    void UndoRotateSelection(int, QPoint) override { throw EModelError("no room"); }
};

// The failure is caught inside Undo. The Rotate stays at the head with the Move below it, nothing
// goes to the redo list, and the busy state ends, so the history can be used again.
TEST(UndoRedo, FailedStepKeepsBothListsAndTheCircuit)
{
    ThrowingWindow w;
    auto* t = w.addText("a", {0, 0});
    w.undo.RecordAndCommit(ukMove, nullptr, t, 0, 0);
    w.undo.RecordAndCommit(ukRotate, &w.doc.SelectList, nullptr, 90);
    const QByteArray before = w.stream();
    w.undo.Undo();
    EXPECT_FALSE(w.undo.IsBusy());
    EXPECT_EQ(w.undo.UndoCount(), 2);
    EXPECT_EQ(w.undo.RedoCount(), 0);
    EXPECT_EQ(w.undo.Current(), nullptr);
    EXPECT_EQ(w.stream(), before);
}

// Entries made after an Extract point to the placed copies, which Undo frees and Redo makes anew.
// Such entries must be redirected each time: to the group's member on Undo, to the new copy on
// Redo.
TEST(UndoRedo, ExtractUndoneFreesThePlacedCopies)
{
    FakeWindow w;
    auto* g = new TRorazodGroup(w.doc.ActiveList);
    w.doc.ActiveList->AddObject(g);
    CircuitDocument::AdoptObject(g->Members, new TRorazodText(&g->Members));
    // Extract: the group leaves the level, a copy of its member is placed.
    w.undo.Record(ukExtract, nullptr, g);
    auto* copy = w.addText("copy", {0, 0});
    // Added between Record and Commit, so the open entry knows which object on the level to remove
    // when it is undone.
    w.undo.AddObject(copy, false);
    w.undo.Commit();
    // Only the entry matters here. The copy is not moved, so undoing takes it to -5, -5 shortly
    // before it is freed.
    w.undo.RecordAndCommit(ukMove, nullptr, copy, 5, 5);
    w.undo.Undo();  // the Move; its redo entry points to the copy
    w.undo.Undo();  // the Extract frees the copy; the Move entry now names the member
    ASSERT_EQ(w.doc.ActiveList->Count(), 1);
    EXPECT_EQ(w.doc.ActiveList->GetItem(0), g);
    EXPECT_TRUE(g->Selected);
    EXPECT_EQ(w.undo.RedoCount(), 2);
    EXPECT_EQ(w.undo.RedoCaption(), "Redo Extract");
    w.undo.Redo();
    ASSERT_EQ(w.doc.ActiveList->Count(), 1);
    // The earlier pointer is dead by now, so the new copy is looked up on the level.
    auto* again = dynamic_cast<TRorazodText*>(w.doc.ActiveList->GetItem(0));
    ASSERT_TRUE(again);
    EXPECT_NE(again, g->GetMember(0));
    // The Move entry follows the new copy.
    w.undo.Redo();
    EXPECT_EQ(again->Position, QPoint(5, 5));
    // The member has not moved: the redone Move went to the copy alone.
    EXPECT_EQ(static_cast<TRorazodText*>(g->GetMember(0))->Position, QPoint(0, 0));
}

} // namespace

}  // namespace undo_redo_gui_test
