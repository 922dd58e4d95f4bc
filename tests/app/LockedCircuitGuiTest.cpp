// A locked circuit stays whole. View > Lock circuit on a project opened by
// File > Open: every key, tool-bar button, mouse drag and dialog OK that
// would change the drawing is disabled or refused, and the refusal says why;
// selecting, copying and looking go on; the lock shows as a checked button
// and in the status bar. Unlocked, the same keys edit again.
#include "app/gui/MainWindow.h"
#include "editor/CircuitDocument.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace locked_circuit_gui_test {

using namespace rz;
using apptest::q;

namespace {

// What the drawing holds: every object's class and place, in order, and the
// values of the components' data.
struct Drawing {
    std::vector<std::pair<int, QPoint>> objects;
    std::vector<double> values;
    bool operator==(const Drawing&) const = default;
};

Drawing drawingOf(const CircuitDocument& doc)
{
    Drawing d;
    for (int i = 0; i < doc.RootList.Count(); ++i) {
        const TRorazodObject* o = doc.RootList.GetItem(i);
        const auto* c = dynamic_cast<const TRorazodComp*>(o);
        const Rect e = o->GetExtent();
        d.objects.emplace_back(int(o->Class()), c ? c->Pos : QPoint(e.Left, e.Top));
        if (c)
            for (int k = 1; k <= c->DataCount(); ++k)
                d.values.push_back(c->GetDataValue(k));
    }
    return d;
}

QAction* menuEntry(QMenuBar* bar, const QString& menu, const QString& entry)
{
    for (QAction* m : bar->actions())
        if (m->menu() && m->text() == menu)
            for (QAction* a : m->menu()->actions())
                if (a->text() == entry)
                    return a;
    return nullptr;
}

struct Fixture : apptest::MainWindowHarness {
    CircuitWindow* w = nullptr;

    Fixture()
    {
        show(1000, 760);
        const QString file = q(dir / "rlc.qcp");
        QFile::copy(q(testsupport::sourceDir() / "examples" / "rlc.qcp"), file);
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
        ui.queueFileName(file);
        action("aOpen")->trigger();
        w = main->ActiveCircuit();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
        main->UpdateActions();
    }

    CircuitDocument& doc() { return w->document(); }
    QWidget* canvas() { return w->canvas().viewport(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        QTest::keyClick(canvas(), Qt::Key(k), mods);
        QApplication::processEvents();
        main->UpdateActions();
    }
    bool buttonEnabled(const char* name)
    {
        QWidget* b = main->findChild<QToolBar*>(QStringLiteral("ToolBar"))->widgetForAction(action(name));
        return b && b->isEnabled();
    }
};

// Runs `drive` in the first modal dialog that `open` shows.
bool onModal(const std::function<void()>& open, const std::function<void(QWidget&)>& drive)
{
    bool seen = false;
    int polls = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) {
            if (++polls > 300)
                timer.stop();
            return;
        }
        timer.stop();
        seen = true;
        drive(*dlg);
    });
    timer.start();
    open();
    (void)QTest::qWaitFor([&] { return !timer.isActive(); }, 8000);
    timer.stop();
    return seen;
}

} // namespace

TEST(LockedCircuit, NothingChangesTheDrawingAndTheLockShows)
{
    Fixture f;
    ASSERT_NE(f.w, nullptr);
    const QString library = q(testsupport::binaryDir() / "library" / "Rorazod.scl");
    ASSERT_TRUE(OpenComponentLibrary(library));
    const Drawing before = drawingOf(f.doc());
    const int objects = f.doc().RootList.Count();
    ASSERT_GT(objects, 2);

    QAction* lock = menuEntry(f.main->menuBar(), QStringLiteral("&View"), QStringLiteral("Lock circuit"));
    ASSERT_NE(lock, nullptr);
    lock->trigger();
    EXPECT_TRUE(f.doc().CircuitLocked);
    EXPECT_TRUE(lock->isChecked());
    EXPECT_EQ(lock->text(), QStringLiteral("Unlock circuit"));
    EXPECT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: LOCKED"));

    // Selecting and copying go on; Cut, Delete, Duplicate, the turns, Undo
    // and Paste (a full copy on top) change nothing.
    f.key(Qt::Key_A);
    EXPECT_EQ(f.doc().SelectList.Count(), objects);
    EXPECT_FALSE(f.buttonEnabled("aCut"));
    EXPECT_FALSE(f.buttonEnabled("aRotateR"));
    EXPECT_TRUE(f.buttonEnabled("aCopy"));
    f.key(Qt::Key_C);
    EXPECT_TRUE(f.action("aPaste")->isEnabled() == false);
    for (const auto& [k, mods] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_X, Qt::ControlModifier},
             {Qt::Key_Delete, Qt::NoModifier},
             {Qt::Key_D, Qt::ControlModifier},
             {Qt::Key_R, Qt::ControlModifier},
             {Qt::Key_L, Qt::ControlModifier},
             {Qt::Key_V, Qt::ControlModifier},
             {Qt::Key_K, Qt::ControlModifier},
             {Qt::Key_Z, Qt::ControlModifier}}) {
        SCOPED_TRACE(QKeySequence(k | mods).toString().toStdString());
        if (f.doc().SelectList.Count() == 0)
            f.key(Qt::Key_A);
        f.key(k, mods);
        EXPECT_EQ(drawingOf(f.doc()), before);
        EXPECT_FALSE(f.doc().IsModified);
    }
    // The commands themselves refuse too, whatever reaches them, and say so.
    f.doc().PasteClipboard(false);
    f.doc().DeleteSelection();
    EXPECT_EQ(drawingOf(f.doc()), before);
    EXPECT_TRUE(f.main->helpTextLabel()->text().contains(QStringLiteral("locked"))) << f.main->helpTextLabel()->text().toStdString();

    // A drag of the selection moves nothing.
    TRorazodComp* part = nullptr;
    for (int i = 0; i < objects && !part; ++i)
        if (auto* c = dynamic_cast<TRorazodComp*>(f.doc().RootList.GetItem(i)); c && c->DataCount() > 0)
            part = c;
    ASSERT_NE(part, nullptr);
    const QPoint from = f.w->canvas().virtualToViewport(part->Pos);
    QTest::mousePress(f.canvas(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint p = from + QPoint(20 * step, 10 * step);
        QMouseEvent move(QEvent::MouseMove, p, f.canvas()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(f.canvas(), &move);
        QTest::qWait(20);
    }
    QTest::mouseRelease(f.canvas(), Qt::LeftButton, {}, from + QPoint(80, 40));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(drawingOf(f.doc()), before);

    // A dialog still opens for reading; what its OK would change is not kept.
    f.key(Qt::Key_N);
    const int steps = f.doc().UndoRedo->UndoCount();
    const bool opened = onModal(
        [&] { QTest::mouseDClick(f.canvas(), Qt::LeftButton, {}, f.w->canvas().virtualToViewport(part->Pos)); },
        [](QWidget& dlg) {
            if (auto* grid = dlg.findChild<QTableWidget*>(QStringLiteral("DataGrid")))
                grid->item(0, 2)->setText(QStringLiteral("33"));
            if (auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("OkBtn")))
                ok->click();
        });
    EXPECT_TRUE(opened);
    EXPECT_EQ(drawingOf(f.doc()), before);
    EXPECT_EQ(f.doc().UndoRedo->UndoCount(), steps);
    EXPECT_FALSE(f.doc().IsModified);

    // Unlocked: the button and the status bar say so, and the keys edit.
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
    lock->trigger();
    EXPECT_FALSE(lock->isChecked());
    EXPECT_EQ(lock->text(), QStringLiteral("Lock circuit"));
    EXPECT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: EDIT"));
    f.key(Qt::Key_A);
    EXPECT_TRUE(f.buttonEnabled("aCut"));
    f.key(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(f.doc().RootList.Count(), 0);
    f.key(Qt::Key_Z);
    EXPECT_EQ(drawingOf(f.doc()), before);
    f.doc().SetModified(false);
    CloseComponentLibrary();
}

} // namespace locked_circuit_gui_test
