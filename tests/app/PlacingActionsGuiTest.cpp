// The main window's placing actions and selection-menu items on the active
// circuit, and its editing shortcuts leaving their keys to an in-place editor.
#include "services/ScriptedUiServices.h"
#include "app/gui/MainWindow.h"
#include "app/gui/SelectionMenu.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "editor/gui/CircuitWindow.h"
#include "editor/gui/LabelEditors.h"
#include "model/Components.h"
#include "model/Template.h"
#include "model/decorations/Text.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"
#include "model/ComponentLibrary.h"

#include <QAction>
#include <QFile>
#include <QTimer>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace placing_actions_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

using apptest::q;

// Each test builds its own main window and opens one new circuit in it. The harness constructor
// has finished by the time this one runs, so `main` is ready for NewCircuit. UpdateActions then
// brings the actions in line with the new circuit before a test triggers them by name.
struct Fixture : apptest::MainWindowHarness {
    CircuitWindow* w = nullptr;

    Fixture()
    {
        w = main->NewCircuit();
        main->UpdateActions();
    }
    CircuitDocument& doc() { return w->document(); }
};

} // namespace

TEST(placingactions, DrawingToolsSetTheModeAndAddActionsPlaceObjects)
{
    Fixture f;
    const struct {
        const char* action;
        int mode;
        const char* label;
    } tools[] = {{"aDrawLine", 1, "MODE: DRAW LINE"},           {"aDrawRectangle", 2, "MODE: DRAW RECTANGLE"},
                 {"aDrawEllipse", 3, "MODE: DRAW ELLIPSE"},     {"aDrawArrow", 4, "MODE: DRAW ARROW"},
                 {"aEditText", 5, "MODE: EDIT TEXT"}};
    // Nothing is reset between rounds: each tool takes over from the one before, so mode 2 is
    // reached from mode 1, and the loop ends in mode 5.
    for (const auto& t : tools) {
        ASSERT_TRUE(f.action(t.action)->isEnabled()) << t.action;
        f.action(t.action)->trigger();
        EXPECT_EQ(f.doc().EditMode, t.mode) << t.action;
        EXPECT_EQ(f.main->modeLabel()->text(), QString::fromLatin1(t.label)) << t.action;
        EXPECT_TRUE(f.action(t.action)->isChecked()) << t.action;
    }
    for (const char* name : {"aDrawPicture", "aDrawPlot", "aDrawFile"}) {
        ASSERT_TRUE(f.action(name)->isEnabled()) << name;
        f.action(name)->trigger();
    }
    ASSERT_EQ(f.doc().ActiveList->Count(), 3);
    EXPECT_EQ(f.doc().ActiveList->GetItem(0)->Class(), ObjClass::Pict);
    EXPECT_EQ(f.doc().ActiveList->GetItem(1)->Class(), ObjClass::Plot);
    EXPECT_EQ(f.doc().ActiveList->GetItem(2)->Class(), ObjClass::File);
    // The last tool left mode 5, so a 0 here shows that placing objects also ends the drawing
    // mode.
    EXPECT_EQ(f.doc().EditMode, 0);
    // The first object finds no earlier one to unselect, which gives 3 + 2 = 5; the five tool
    // changes above add no undo step.
    EXPECT_EQ(f.doc().UndoRedo->UndoCount(), 5);  // three new objects, two unselections
}

TEST(placingactions, EditingShortcutsLeaveTheirKeysToAnOpenEditor)
{
    Fixture f;
    auto* t = new TRorazodText(f.doc().ActiveList);
    t->Position = {5000, 5000};
    t->Text = QStringLiteral("Note");
    f.doc().ActiveList->AddObject(t);
    const char* const names[] = {"aDelete", "aCopy", "aPaste", "aCut", "aZoomOut", "aZoomIn"};
    QList<QList<QKeySequence>> before;
    for (const char* n : names)
        before << f.action(n)->shortcuts();
    // Keeps the test from proving nothing: had the shortcuts been empty from the start, both the
    // emptiness check and the comparison after the editor closes would pass.
    EXPECT_EQ(before[1], QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+C"))});

    f.w->labelEditors().Begin(t, 0, f.w->textFont());
    for (const char* n : names)
        EXPECT_TRUE(f.action(n)->shortcuts().isEmpty()) << n;
    f.w->labelEditors().End(t, 0, false);
    // Whole shortcut lists are compared, so an action with several keys must get them all back in
    // the same order. The bound 6 must follow the length of `names`.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.action(names[i])->shortcuts(), before[i]) << names[i];
}

TEST(placingactions, SelectionMenuItemsPlaceOnTheActiveCircuit)
{
    Fixture f;
    TTemplate t;
    t.Kind = 23;
    t.SetDataCount(1);
    const QString sup = q(f.dir.path()) + QStringLiteral("/MINE.SUP");
    QFile file(sup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(t.SaveToData());
    file.close();
    CircuitSelectionTarget target(*f.w);
    f.ui.queueFileName(sup);
    RunSelectionItem(QStringLiteral("popUSPFiles"), QString(), &target);
    ASSERT_EQ(f.doc().ActiveList->Count(), 1);
    auto* c = dynamic_cast<TRorazodComp*>(f.doc().ActiveList->GetItem(0));
    ASSERT_NE(c, nullptr);
    // A component read from a loose file keeps the full path as its support name, unlike a library
    // member, which the next test finds under its bare name.
    EXPECT_EQ(c->SupportName, sup);
    EXPECT_TRUE(c->IsSelected());
    // The standard library chooser, cancelled, places nothing.
    QTimer::singleShot(0, [] {
        // RunSelectionItem blocks in the modal chooser, so the closing step is queued first and
        // runs from the chooser's own event loop.
        if (QWidget* chooser = QApplication::activeModalWidget())
            chooser->close();
    });
    RunSelectionItem(QStringLiteral("popStdLib"), QString(), &target);
    // The punch file item asks for a file; none chosen, nothing is placed.
    RunSelectionItem(QStringLiteral("popLinePCH"), QString(), &target);
    EXPECT_EQ(f.doc().ActiveList->Count(), 1);
    // The two questions are the support file's name and the punch file's name. The library chooser
    // is a real dialog that does not pass through the scripted services, so it adds none.
    ASSERT_EQ(f.ui.questions().size(), 2);
    EXPECT_EQ(f.ui.questions().last().text, "Open Punch File");
}

TEST(placingactions, TheStandardLibraryChoosersPickIsPlaced)
{
    Fixture f;
    const QString library = q(f.dir.path()) + QStringLiteral("/Picked.scl");
    {
        // The inner scope ends the archive object before the library is opened from the same path.
        TTemplate t;
        t.Kind = 23;
        t.Standard = 1;
        t.SetDataCount(1);
        auto zip = ZipArchive::createEmpty(library);
        zip->setData(zip->add("PICKED.SUP"), t.SaveToData());
        zip->saveToFile(library);
    }
    ASSERT_TRUE(ComponentLibrary().Open(library));
    CircuitSelectionTarget target(*f.w);
    // The chooser comes up with the library's members; the one typed is taken.
    QTimer::singleShot(0, [] {
        auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        if (auto* search = chooser->findChild<QLineEdit*>(QStringLiteral("eSearch")))
            search->setText(QStringLiteral("PICKED.SUP"));
        // Accepted even when the search field is not found, so that the call below returns and the
        // checks after it report the failure.
        chooser->accept();
    });
    RunSelectionItem(QStringLiteral("popStdLib"), QString(), &target);
    // The library is reached through a global function and outlives the fixture. It is closed
    // before the assertions because a failing ASSERT leaves the test at once and would keep it
    // open for the tests that follow.
    CloseComponentLibrary();
    ASSERT_EQ(f.doc().ActiveList->Count(), 1);
    auto* c = dynamic_cast<TRorazodComp*>(f.doc().ActiveList->GetItem(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SupportName, QStringLiteral("PICKED"));  // a library member goes by its bare name
    EXPECT_EQ(c->Kind, 23);
    EXPECT_TRUE(c->IsSelected());
}

TEST(placingactions, ANameTypedInTheChooserWithoutItsExtensionIsPlaced)
{
    // The user opens the selection menu with the right button on an empty
    // place, takes "All standard comp...", types a member's name as the list
    // highlights it and clicks OK.
    for (const char* typed : {"PICKED", "picked", "PICKED.SUP", "picked.sup"}) {
        // A fresh window and library for each spelling, so that no round sees the component placed
        // by the one before.
        Fixture f;
        f.show(900, 700);
        const QString library = q(f.dir.path()) + QStringLiteral("/Picked.scl");
        {
            TTemplate t;
            t.Kind = 23;
            t.Standard = 1;
            t.SetDataCount(1);
            auto zip = ZipArchive::createEmpty(library);
            zip->setData(zip->add("PICKED.SUP"), t.SaveToData());
            // A second member with the same first four letters: after PICK both fit, and only the
            // fifth letter, E against U, singles out PICKED.SUP.
            zip->setData(zip->add("PICKUP.SUP"), t.SaveToData());
            zip->saveToFile(library);
        }
        ASSERT_TRUE(ComponentLibrary().Open(library));
        QWidget* canvas = f.w->canvas().viewport();
        QTest::mousePress(canvas, Qt::RightButton, {}, canvas->rect().center());
        QMenu* menu = f.main->selectionMenu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << typed;
        QTest::mouseRelease(canvas, Qt::RightButton, {}, canvas->rect().center());
        QAction* all = menu->findChild<QAction*>(QStringLiteral("popStdLib"));
        ASSERT_NE(all, nullptr);
        QString highlighted;
        // Queued before the click on the menu item, because that click returns only when the
        // chooser has closed. For the same reason `highlighted` is still alive when the lambda
        // writes to it.
        QTimer::singleShot(0, [typed, &highlighted] {
            auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            auto* search = chooser->findChild<QLineEdit*>(QStringLiteral("eSearch"));
            auto* list = chooser->findChild<QListWidget*>(QStringLiteral("FileList"));
            QTest::keyClicks(search, QString::fromLatin1(typed));
            if (list && list->currentItem())
                highlighted = list->currentItem()->text();
            QTest::mouseClick(chooser->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(all).center());
        CloseComponentLibrary();
        // Lower case and a missing extension must lead to the same member; the list shows it with
        // its extension, and the placed component drops it.
        EXPECT_EQ(highlighted, QStringLiteral("PICKED.SUP")) << typed;
        EXPECT_TRUE(f.ui.messages().isEmpty()) << typed << ": " << f.ui.messages().value(0).toStdString();
        ASSERT_EQ(f.doc().ActiveList->Count(), 1) << typed;
        auto* c = dynamic_cast<TRorazodComp*>(f.doc().ActiveList->GetItem(0));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->SupportName, QStringLiteral("PICKED")) << typed;
    }
}

} // namespace placing_actions_gui_test
