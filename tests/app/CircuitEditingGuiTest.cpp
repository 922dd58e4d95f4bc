// Mouse editing in a circuit window of the shown main window, as the main
// window reports it: Undo and "Modified" straight after a drag, the mode
// after Escape, Escape on the menus the right button opens, and Ctrl+wheel
// zoom with its zoom box.
#include "services/ScriptedUiServices.h"
#include "app/gui/MainWindow.h"
#include "app/gui/SelectionMenu.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"
#include "model/Components.h"
#include "model/decorations/Text.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace circuit_editing_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

struct Fixture : apptest::MainWindowHarness {
    CircuitWindow* window = nullptr;

    Fixture()
    {
        show(1000, 760);
        window = main->NewCircuit();
        QApplication::processEvents();
    }
    CircuitDocument& doc() { return window->document(); }
    CircuitCanvas& canvas() { return window->canvas(); }
    QWidget* viewport() { return canvas().viewport(); }
    // A two-terminal component at the middle of the view.
    TRorazodComp* comp()
    {
        auto* c = new TRorazodComp(doc().ActiveList);
        c->Pos = TGrafix::SnapPt(canvas().viewportToVirtual(viewport()->rect().center()), 10);
        c->SetNodeCount(2);
        c->GetNode(1)->Position = {-20, 0};
        c->GetNode(2)->Position = {20, 0};
        doc().ActiveList->AddObject(c);
        return c;
    }
    QPoint at(QPoint virtualPoint) { return canvas().virtualToViewport(virtualPoint); }
};

} // namespace

TEST(CircuitEditing, DragShowsUndoAndModifiedWithoutAnotherClick)
{
    Fixture f;
    TRorazodComp* c = f.comp();
    const QPoint start = c->Pos;
    f.main->UpdateActions();
    ASSERT_FALSE(f.action("aUndo")->isEnabled());
    ASSERT_TRUE(f.main->modifiedLabel()->text().isEmpty());

    const QPoint from = f.at(start + QPoint(0, 10));
    const QPoint to = from + QPoint(60, 40);
    QTest::mousePress(f.viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, f.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(f.viewport(), &move);
    QTest::mouseRelease(f.viewport(), Qt::LeftButton, {}, to);
    ASSERT_NE(c->Pos, start);
    ASSERT_EQ(f.doc().UndoRedo->UndoHead()->Kind, ukMove);

    EXPECT_TRUE(f.action("aUndo")->isEnabled());
    EXPECT_EQ(f.action("aUndo")->text(), QStringLiteral("Undo Move"));
    EXPECT_EQ(f.main->modifiedLabel()->text(), QStringLiteral("Modified"));

    // Undo goes back to the unmodified circuit, and the label follows.
    f.action("aUndo")->trigger();
    EXPECT_EQ(TGrafix::SnapPt(c->Pos, 10), start);
    EXPECT_TRUE(f.main->modifiedLabel()->text().isEmpty());
    EXPECT_TRUE(f.action("aRedo")->isEnabled());
}

TEST(CircuitEditing, EscapeInADrawingModeShowsTheEditModeAtOnce)
{
    Fixture f;
    f.window->SetEditMode(1);
    ASSERT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: DRAW LINE"));
    QTest::keyClick(&f.canvas(), Qt::Key_Escape);
    EXPECT_EQ(f.doc().EditMode, 0);
    EXPECT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: EDIT"));
}

TEST(CircuitEditing, TextModeEndsWithTheTextAndTheToolButtonFollowsTheMode)
{
    // The user presses the tool bar's T, clicks an empty place, types, clicks
    // another empty place; then T twice, and clicks a part.
    Fixture f;
    TRorazodComp* part = f.comp();
    f.main->UpdateActions();
    auto* bar = f.main->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    auto* t = qobject_cast<QToolButton*>(bar->widgetForAction(f.action("aEditText")));
    ASSERT_NE(t, nullptr);
    const auto settle = [] { QTest::qWait(QApplication::doubleClickInterval() + 50); };

    QTest::mouseClick(t, Qt::LeftButton);
    EXPECT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: EDIT TEXT"));
    EXPECT_TRUE(t->isChecked());
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.at(part->Pos + QPoint(-200, -120)));
    settle();
    auto* memo = f.viewport()->findChild<QPlainTextEdit*>(QStringLiteral("mEditCircuitText"));
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(memo->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Feeder A"));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.at(part->Pos + QPoint(200, 120)));
    settle();
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(f.doc().EditMode, 0);
    EXPECT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: EDIT"));
    EXPECT_FALSE(t->isChecked());
    int texts = 0;
    for (int i = 0; i < f.doc().ActiveList->Count(); ++i)
        if (auto* text = dynamic_cast<TRorazodText*>(f.doc().ActiveList->GetItem(i))) {
            ++texts;
            EXPECT_EQ(text->Text, QStringLiteral("Feeder A"));
        }
    EXPECT_EQ(texts, 1);

    // T on, T off: the edit mode again, where a click selects the part.
    QTest::mouseClick(t, Qt::LeftButton);
    EXPECT_EQ(f.doc().EditMode, 5);
    EXPECT_TRUE(t->isChecked());
    QTest::mouseClick(t, Qt::LeftButton);
    EXPECT_EQ(f.doc().EditMode, 0);
    EXPECT_FALSE(t->isChecked());
    EXPECT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: EDIT"));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.at(part->Pos));
    settle();
    EXPECT_TRUE(part->Selected);
}

TEST(CircuitEditing, EscapeClosesTheMenusOfTheRightButton)
{
    Fixture f;
    TRorazodComp* c = f.comp();
    const struct {
        const char* name;
        QPoint where;     // virtual
        bool selectFirst;
        QMenu* menu;
    } table[] = {
        {"selection menu over empty space", c->Pos + QPoint(200, 150), false, f.main->selectionMenu()},
        {"object menu over the selection", c->Pos + QPoint(0, 5), true, f.main->objectMenu()},
    };
    for (const auto& row : table) {
        if (row.selectFirst)
            f.doc().SelectComponent(c, false);
        QTest::mousePress(f.viewport(), Qt::RightButton, {}, f.at(row.where));
        ASSERT_TRUE(row.menu->isVisible()) << row.name;
        // Through the window system, as a key the user presses: whoever
        // holds the keyboard gets it.
        QTest::keyClick(row.menu->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(row.menu->isVisible()) << row.name;
        QTest::mouseRelease(f.viewport(), Qt::RightButton, {}, f.at(row.where));
        row.menu->hide();
    }

    // The menu took the release: the next press on the circuit, with no move
    // before it, is a click of its own.
    ASSERT_TRUE(f.doc().UnselectAll());
    QTest::mousePress(f.viewport(), Qt::RightButton, {}, f.at(c->Pos + QPoint(200, 150)));
    QTest::keyClick(f.main->selectionMenu()->windowHandle(), Qt::Key_Escape);
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.at(c->Pos + QPoint(0, 5)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return c->Selected; }, 5000));
}

TEST(CircuitEditing, CtrlWheelZoomsAboutThePointerAndShowsThePercent)
{
    Fixture f;
    QWidget* vp = f.viewport();
    // Away from the middle, where keeping the centre would also keep the point.
    const QPoint pointer(vp->width() / 4, vp->height() / 3);
    const QPoint under = f.canvas().viewportToVirtual(pointer);
    const struct {
        int delta, percent;
    } steps[] = {{120, 112}, {120, 125}, {-120, 112}, {-120, 100}, {-120, 89}};
    for (const auto& s : steps) {
        QWheelEvent e(QPointF(pointer), QPointF(vp->mapToGlobal(pointer)), QPoint(), QPoint(0, s.delta),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
        EXPECT_EQ(f.canvas().view().RoundedZoomPercent(), s.percent) << s.percent;
        EXPECT_EQ(f.main->zoomBox()->currentText(), QString::number(s.percent));
        // The same circuit point stays under the pointer, to the pixel.
        const QPoint now = f.at(under);
        EXPECT_LE(std::abs(now.x() - pointer.x()), 1) << s.percent;
        EXPECT_LE(std::abs(now.y() - pointer.y()), 1) << s.percent;
    }
}

} // namespace circuit_editing_gui_test
