// In-place editing of captions, node names and texts, by event scripts on a
// circuit window: the editor's font at the zoom, its growth, node-name rules,
// texts that are erased or left empty, Escape, and the main window's
// shortcuts leaving their keys to the editor meanwhile.
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/commands/LabelEdit.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/gui/CircuitWindow.h"
#include "editor/gui/LabelEditors.h"
#include "model/Components.h"
#include "model/decorations/Text.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace placing_labels_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

// Keeps each call in order, so a test can see the shortcuts go off once when an editor opens and
// on again once when it closes.
struct ShortcutHost : CircuitWindowHost {
    QList<bool> shortcuts;
    void SetEditingShortcuts(bool on) override { shortcuts.append(on); }
};

// One circuit window with its own temporary directory and settings. The destructor body deletes
// the window before the members go, so the host, services and settings handed to its constructor
// outlive it.
struct Window {
    TempDir dir;
    ScriptedUiServices ui;
    TSettings settings{ui};
    ShortcutHost host;
    CircuitWindow* w = nullptr;

    Window()
    {
        settings.ProFileDir = QString::fromStdString(dir.path().string()) + QLatin1Char('/');
        // The base for two later checks: the caption editor shows 18 points at zoom 2, and a newly
        // written text has size 9.
        settings.CircuitFont.Size = 9;
        w = new CircuitWindow(host, ui, settings);
        w->resize(800, 600);
        w->show();
        // A single click stays pending while a second one could still follow, so a short interval
        // keeps the wait in click() short.
        w->mouse().SetDoubleClickInterval(30);
    }
    ~Window() { delete w; }
    CircuitDocument& doc() { return w->document(); }
    QWidget& viewport() { return *w->canvas().viewport(); }
    QLineEdit& line() { return *w->labelEditors().LineEditor(); }
    QPlainTextEdit& memo() { return *w->labelEditors().TextEditor(); }
    // Starts from a fixed viewport point, so the result is in view at the current zoom. A test
    // that changes the zoom has to do so before it takes this position.
    QPoint origin() { return TGrafix::SnapPt(w->canvas().viewportToVirtual({200, 150}), 10); }
    QPoint at(QPoint v) { return w->canvas().virtualToViewport(v); }
    QPoint centreOf(const Rect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
    // Index 0 is a component's caption or a text object's own text; index 1 is the name at node 1.
    QPoint labelOf(TRorazodObject* o, int index) { return centreOf(o->GetLabelRect(w->canvas().measureGrafix(), index)); }

    // Takes virtual coordinates. The wait runs the event loop so that the pending click can be
    // carried out; after two seconds it gives up, and the caller's expectations fail instead of
    // the test hanging.
    void click(QPoint v)
    {
        QTest::mouseClick(&viewport(), Qt::LeftButton, {}, at(v));
        QElapsedTimer t;
        t.start();
        while (w->mouse().Editor().ClickPending() && t.elapsed() < 2000)
            QTest::qWait(5);
    }
    // Adds the component straight to the list, without an undo entry, so the tests count only
    // entries made by editing. Caption and node name sit at opposite vertical offsets, -25 and 25,
    // which keeps a click on one label off the other.
    TRorazodComp* comp(QPoint pos, const QString& caption)
    {
        auto* c = new TRorazodComp(doc().ActiveList);
        c->Pos = pos;
        c->Caption = caption;
        c->CapPos = {-10, -25};
        c->SetNodeCount(1);
        TNode* n = c->GetNode(1);
        n->Position = {-20, 0};
        n->Enabled = true;
        n->NameOut = true;
        n->LabelPos = {-10, 25};
        doc().ActiveList->AddObject(c);
        return c;
    }
    TRorazodText* text(QPoint pos, const QString& s)
    {
        auto* t = new TRorazodText(doc().ActiveList);
        t->Position = pos;
        t->Text = s;
        doc().ActiveList->AddObject(t);
        return t;
    }
    bool inCircuit(const TRorazodObject* o) { return doc().ActiveList->IndexOf(o) >= 0; }
};

} // namespace

TEST(placinglabels, CaptionEditAtZoomTwoOpensWithTwiceTheFontAndEscapeKeepsTheCaption)
{
    Window f;
    f.w->canvas().setZoomFactor(2.0);
    TRorazodComp* c = f.comp(f.origin(), QStringLiteral("LOAD"));
    f.click(f.labelOf(c, 0));
    ASSERT_TRUE(f.line().isVisible());
    EXPECT_FALSE(f.memo().isVisible());
    EXPECT_EQ(f.line().font().pointSize(), 18);
    EXPECT_EQ(f.line().text(), QStringLiteral("LOAD"));
    EXPECT_EQ(f.doc().EditMode, 5);
    EXPECT_EQ(f.host.shortcuts, QList<bool>{false});

    // The X gives Escape something to throw away; with the text untouched, an Escape that stored
    // it would leave the same caption.
    QTest::keyClicks(&f.line(), QStringLiteral("X"));
    QTest::keyClick(&f.line(), Qt::Key_Escape);
    EXPECT_FALSE(f.line().isVisible());
    EXPECT_EQ(f.doc().EditMode, 0);
    EXPECT_EQ(c->Caption, QStringLiteral("LOAD"));
    EXPECT_EQ(f.doc().UndoRedo->UndoCount(), 0);
    EXPECT_EQ(f.host.shortcuts, (QList<bool>{false, true}));
}

TEST(placinglabels, TypingWidensTheEditorAndDeletingNeverNarrowsIt)
{
    Window f;
    TRorazodComp* c = f.comp(f.origin(), QStringLiteral("R"));
    f.click(f.labelOf(c, 0));
    ASSERT_TRUE(f.line().isVisible());
    const int opened = f.line().width();
    QTest::keyClicks(&f.line(), QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    const int typed = f.line().width();
    EXPECT_GT(typed, opened);
    // Fifteen of the twenty W go, which leaves "R" and five W, the caption expected after the edit
    // is stored.
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(&f.line(), Qt::Key_Backspace);
    EXPECT_EQ(f.line().width(), typed);

    // The next click elsewhere stores the edit with one Edit Label entry.
    f.click(f.origin() + QPoint(300, 300));
    EXPECT_EQ(c->Caption, QStringLiteral("RWWWWW"));
    ASSERT_EQ(f.doc().UndoRedo->UndoCount(), 1);
    EXPECT_EQ(f.doc().UndoRedo->UndoHead()->Kind, ukEditLabel);
    EXPECT_TRUE(f.doc().IsModified);
    f.doc().Undo();
    EXPECT_EQ(c->Caption, QStringLiteral("R"));
}

TEST(placinglabels, NodeNameIsCutAndUserNamedOnlyOnARealChange)
{
    // Three phases keep the sixth column for the phase letter the deck adds.
    const struct {
        const char* name;
        // The phase count sets the limit here: one phase keeps six characters with index 0 as well
        // as 1, so "BUS1234" becomes "BUS123", while three phases leave "BUS12".
        int phases, phaseIndex;
        const char* before;
        // The flag before the edit. Typing "busa" over "BUSA" stores the new spelling but leaves
        // the flag false, and clearing the name takes a true flag away.
        bool userNamed;
        const char* typed;  // null: the text is cleared
        const char* after;
        bool userNamedAfter;
    } table[] = {
        {"six on one phase", 1, 1, "N1", false, "BUS1234", "BUS123", true},
        {"six without a phase letter", 1, 0, "N1", false, "BUS1234", "BUS123", true},
        {"five on three phases", 3, 1, "N1", false, "BUS1234", "BUS12", true},
        {"case only is no change", 1, 1, "BUSA", false, "busa", "busa", false},
        {"cleared", 1, 1, "BUSA", true, nullptr, "", false},
    };
    for (const auto& row : table) {
        // A fresh window for each row, so no undo entry, open editor or name carries over from the
        // row before.
        Window f;
        TRorazodComp* c = f.comp(f.origin(), QString());
        TNode* n = c->GetNode(1);
        n->NumPhases = uint8_t(row.phases);
        n->PhaseIndex = uint8_t(row.phaseIndex);
        n->DeckName = QString::fromLatin1(row.before);
        n->UserNamed = row.userNamed;
        f.click(f.labelOf(c, 1));
        ASSERT_TRUE(f.line().isVisible()) << row.name;
        f.line().selectAll();
        // Emptying the field first lets the row without typed text end its edit blank, while the
        // others type into an empty field.
        QTest::keyClick(&f.line(), Qt::Key_Delete);
        if (row.typed)
            QTest::keyClicks(&f.line(), QString::fromLatin1(row.typed));
        f.click(f.origin() + QPoint(300, 300));
        EXPECT_EQ(n->DeckName, QString::fromLatin1(row.after)) << row.name;
        EXPECT_EQ(n->UserNamed, row.userNamedAfter) << row.name;
    }
    // The store itself keeps six characters whatever the editor let through.
    Window f;
    TRorazodComp* c = f.comp(f.origin(), QString());
    // The blanks at both ends go before the cut, otherwise the name would be " ABCDE". A false
    // result does not mean that nothing was stored: the name changes in both calls here.
    EXPECT_FALSE(StoreLabelEdit(f.doc(), *c, 1, QStringLiteral(" ABCDEFGH "), true, false));
    EXPECT_EQ(c->GetNode(1)->DeckName, QStringLiteral("ABCDEF"));
    // ... and five on a node of three phases.
    c->GetNode(1)->NumPhases = 3;
    c->GetNode(1)->PhaseIndex = 1;
    EXPECT_FALSE(StoreLabelEdit(f.doc(), *c, 1, QStringLiteral("BUS6CH"), true, false));
    EXPECT_EQ(c->GetNode(1)->DeckName, QStringLiteral("BUS6C"));
}

TEST(placinglabels, ErasedTextLeavesTheCircuitAndUndoBringsItBack)
{
    Window f;
    TRorazodText* t = f.text(f.origin() + QPoint(0, 100), QStringLiteral("Hello"));
    // A first edit leaves an entry that names the text.
    f.click(f.labelOf(t, 0));
    ASSERT_TRUE(f.memo().isVisible());
    f.memo().selectAll();
    QTest::keyClicks(&f.memo(), QStringLiteral("World"));
    f.click(f.origin() + QPoint(300, 300));
    EXPECT_EQ(t->Text, QStringLiteral("World"));

    f.click(f.labelOf(t, 0));
    ASSERT_TRUE(f.memo().isVisible());
    f.memo().selectAll();
    QTest::keyClick(&f.memo(), Qt::Key_Delete);
    f.click(f.origin() + QPoint(300, 300));
    EXPECT_FALSE(f.inCircuit(t));
    // One entry for the change to "World" and one for the deletion. Emptying the text adds no
    // label entry of its own, so Undo brings back "World" and not a blank text.
    ASSERT_EQ(f.doc().UndoRedo->UndoCount(), 2);
    EXPECT_EQ(f.doc().UndoRedo->UndoHead()->Kind, ukDelete);

    f.doc().Undo();
    // The test goes on through the same pointer, so Undo has to put back the very object that was
    // removed. The older entry names that object too, and the second Undo changes its text.
    ASSERT_TRUE(f.inCircuit(t));
    EXPECT_EQ(t->Text, QStringLiteral("World"));
    f.doc().Undo();
    EXPECT_EQ(t->Text, QStringLiteral("Hello"));
    f.doc().Redo();
    f.doc().Redo();
    EXPECT_FALSE(f.inCircuit(t));
}

TEST(placinglabels, NewTextEndedEmptyIsDroppedAndAWrittenOneIsAStep)
{
    Window f;
    f.w->SetDrawTool(5);
    f.click(f.origin());
    // The new text is in the list from the moment it is placed, while its editor is still empty,
    // so ending the edit blank has to take it out again.
    ASSERT_EQ(f.doc().ActiveList->Count(), 1);
    EXPECT_TRUE(f.memo().isVisible());
    // Clicking elsewhere ends the edit of the still blank text.
    f.click(f.origin() + QPoint(300, 300));
    EXPECT_EQ(f.doc().ActiveList->Count(), 0);
    EXPECT_EQ(f.doc().UndoRedo->UndoCount(), 0);
    EXPECT_EQ(f.doc().EditMode, 0);

    // A new text that was written stays, and Undo takes it back.
    f.w->SetDrawTool(5);
    f.click(f.origin());
    QTest::keyClicks(&f.memo(), QStringLiteral("Note"));
    f.click(f.origin() + QPoint(300, 300));
    ASSERT_EQ(f.doc().ActiveList->Count(), 1);
    auto* t = dynamic_cast<TRorazodText*>(f.doc().ActiveList->GetItem(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text, QStringLiteral("Note"));
    EXPECT_EQ(t->TextFont.Size, 9);
    // Placing and writing count as one step together, so a single Undo removes the text instead of
    // leaving an empty one behind.
    EXPECT_EQ(f.doc().UndoRedo->UndoCount(), 1);
    EXPECT_TRUE(f.doc().IsModified);
    f.doc().Undo();
    EXPECT_EQ(f.doc().ActiveList->Count(), 0);
}

} // namespace placing_labels_gui_test
