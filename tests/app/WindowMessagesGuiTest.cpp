// What the window tells, asked as a user asks: Zod > Find variable names the
// name it looked for and where, and says when the project has no Variables;
// the node dialog has a Cancel that leaves the node as it was.
#include "app/gui/MainWindow.h"
#include "app/gui/SelectionMenu.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace window_messages_gui_test {

using namespace rz;
using apptest::q;

namespace {

// Both texts are compared exactly, access-key ampersand included, so "&Zod" matches where "Zod"
// would not. Only a menu's direct entries are searched, not its submenus, and the first match
// wins. No match gives nullptr, which the caller has to check before triggering.
QAction* menuEntry(QMenuBar* bar, const QString& menu, const QString& entry)
{
    for (QAction* m : bar->actions())
        if (m->menu() && m->text() == menu)
            for (QAction* a : m->menu()->actions())
                if (a->text() == entry)
                    return a;
    return nullptr;
}

} // namespace

TEST(WindowMessages, FindVariableSaysWhatItLookedForAndWhere)
{
    apptest::MainWindowHarness f;
    f.show(900, 700);
    f.action("aNew")->trigger();
    CircuitWindow* w = f.main->ActiveCircuit();
    ASSERT_NE(w, nullptr);
    // Empty Variables are what bring the second sentence of the expected message.
    w->document().Vars.SetText(QString());
    // A disabled QAction ignores trigger(), so the enabled states are refreshed first.
    f.main->UpdateActions();
    QAction* find = menuEntry(f.main->menuBar(), QStringLiteral("&Zod"), QStringLiteral("Find variable"));
    ASSERT_NE(find, nullptr);
    // Queued before the trigger, because the command asks for the name while it runs. The
    // lower-case xyz comes back as XYZ in the message.
    f.ui.queueInput(QStringLiteral("xyz"));
    find->trigger();
    ASSERT_EQ(f.ui.messages().size(), 1);
    EXPECT_EQ(f.ui.messages()[0], QStringLiteral("No component data name XYZ in the data of the circuit's top level.\n"
                                                 "The project has no Variables."));
    EXPECT_NE(f.ui.questions().back().type, DlgType::Error) << "finding nothing is no error";
    w->document().SetModified(false);
}

TEST(WindowMessages, TheNodeDialogsCancelLeavesTheNodeAsItWas)
{
    apptest::MainWindowHarness f;
    f.show(900, 700);
    // The open library is shared beyond this test, so its file is remembered and reopened at the
    // end; an empty string means none was open.
    const QString before = ComponentLibrary().IsOpen() ? ComponentLibrary().FileName() : QString();
    ASSERT_TRUE(OpenComponentLibrary(q(testsupport::binaryDir() / "library" / "Rorazod.scl")));
    f.action("aNew")->trigger();
    CircuitWindow* w = f.main->ActiveCircuit();
    w->mouse().SetDoubleClickInterval(30);
    CircuitDocument& doc = w->document();
    QWidget* vp = w->canvas().viewport();
    const QPoint centre = TGrafix::SnapPt(w->canvas().viewportToVirtual(vp->rect().center()), 10);
    // Placed from the selection menu, opened by a right click there.
    QTest::mouseClick(vp, Qt::RightButton, {}, w->canvas().virtualToViewport(centre));
    QApplication::processEvents();
    f.main->selectionMenu()->hide();
    f.main->selectionMenu()->Item(QStringLiteral("popC_RLC"))->trigger();
    ASSERT_EQ(doc.RootList.Count(), 1);
    auto* rlc = dynamic_cast<TRorazodComp*>(doc.RootList.GetItem(0));
    ASSERT_NE(rlc, nullptr);
    doc.UnselectAll();
    // Name and undo count are taken after the placing, so a later difference can only come from
    // the dialog.
    const QString name = rlc->GetNodeRawName(1);
    const int steps = doc.UndoRedo->UndoCount();

    bool sawCancel = false;
    // Set up before the double click, whose modal dialog runs its own event loop, in which this
    // lambda then fires. A failed check in here leaves only the lambda; sawCancel then stays false
    // and the test body fails on it too.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        QWidget* dlg = QApplication::activeModalWidget();
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("NameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Gives Cancel an edit to discard; with the field untouched, the name would stay the same
        // either way.
        QTest::keyClicks(edit, QStringLiteral("BUSX"));
        auto* cancel = dlg->findChild<QPushButton*>(QStringLiteral("CancelButton"));
        ASSERT_NE(cancel, nullptr);
        // Read before the click, since a closed dialog's button is no longer visible.
        sawCancel = cancel->isVisible();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QTest::mouseDClick(vp, Qt::LeftButton, {}, w->canvas().virtualToViewport(rlc->GetNodePos(1)));
    (void)QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(rlc->GetNodeRawName(1), name);
    // An equal count shows that cancelling recorded no undo step, which the unchanged name alone
    // would not prove.
    EXPECT_EQ(doc.UndoRedo->UndoCount(), steps);
    doc.SetModified(false);
    CloseComponentLibrary();
    if (!before.isEmpty())
        OpenComponentLibrary(before);
}

} // namespace window_messages_gui_test
