// The circuit windows in a shown main window: opening while one is
// maximised, where new and cascaded windows go, the keyboard shortcuts of
// both windows and the titles of opened and saved projects.
#include "services/ScriptedUiServices.h"
#include "app/gui/MainWindow.h"
#include "app/gui/SideBar.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "model/decorations/Text.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QShortcut>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace main_window_layout_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

using apptest::q;

struct Fixture : apptest::MainWindowHarness {
    Fixture() { show(1000, 760); }
    void trigger(const char* name)
    {
        main->UpdateActions();
        main->action(QString::fromLatin1(name))->trigger();
        QApplication::processEvents();
    }
    QRect workspace() const { return main->mdiArea()->viewport()->rect(); }
    // The size of a new window: 3/5 of the workspace each way.
    QSize newWindowSize() const { return {workspace().width() / 5 * 3, workspace().height() / 5 * 3}; }
};

} // namespace

TEST(MainWindowLayout, OpenOrNewWhileMaximisedFollowsTheWorkspace)
{
    Fixture f;
    const QString b = f.project("b.qcp");
    CircuitWindow* first = f.main->NewCircuit();
    first->showMaximized();
    QApplication::processEvents();

    f.ui.queueFileName(b);
    f.trigger("aOpen");
    ASSERT_EQ(f.main->circuitWindows().size(), 2);
    CircuitWindow* opened = f.main->circuitWindows()[1];
    EXPECT_EQ(f.main->ActiveCircuit(), opened);
    EXPECT_TRUE(opened->isMaximized());
    EXPECT_EQ(opened->geometry(), f.workspace());
    EXPECT_EQ(opened->windowTitle().toStdString(), b.toStdString());
    EXPECT_TRUE(f.main->windowTitle().contains(b)) << f.main->windowTitle().toStdString();
    EXPECT_TRUE(first->isVisible());

    f.trigger("aNew");
    CircuitWindow* fresh = f.main->circuitWindows().last();
    EXPECT_TRUE(fresh->isMaximized());
    EXPECT_EQ(fresh->geometry(), f.workspace());

    // Restored, a window shown maximised from the start has the size and
    // place of a new window.
    fresh->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(fresh->isMaximized());
    EXPECT_EQ(fresh->size(), f.newWindowSize());
    EXPECT_TRUE(f.workspace().contains(fresh->geometry()));
}

TEST(MainWindowLayout, NewAndCascadedWindowsStayInsideTheWorkspaceAtAUsableSize)
{
    Fixture f;
    const QSize usable = f.newWindowSize();
    const int step = f.main->NewCircuit()->cascadeStep();
    ASSERT_GT(step, 0);
    // Enough windows for the cascade to start again at the top left.
    const QSize room = f.workspace().size() - usable;
    const int count = std::min(room.width(), room.height()) / step + 2;
    for (int i = 1; i < count; ++i)
        f.main->NewCircuit();
    QApplication::processEvents();
    const QList<CircuitWindow*> windows = f.main->circuitWindows();
    ASSERT_EQ(windows.size(), count);
    EXPECT_EQ(windows[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(windows[1]->pos(), QPoint(step, step));
    int wrapped = 0;
    for (CircuitWindow* w : windows) {
        EXPECT_EQ(w->size(), usable);
        EXPECT_TRUE(f.workspace().contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y();
        wrapped += w != windows[0] && w->pos() == QPoint(0, 0);
    }
    EXPECT_GE(wrapped, 1);

    // Cascade brings shrunken and maximised windows back to the same size.
    windows[2]->resize(120, 90);
    windows[5]->showMaximized();
    f.main->mdiArea()->setActiveSubWindow(windows[3]);
    f.trigger("aCascade");
    for (CircuitWindow* w : windows) {
        EXPECT_FALSE(w->isMaximized());
        EXPECT_EQ(w->size(), usable);
        EXPECT_TRUE(f.workspace().contains(w->geometry()));
    }
    EXPECT_EQ(f.main->mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), windows[3]);
}

TEST(MainWindowLayout, TheSimulationPageScrollsInASmallWindow)
{
    // At 700 x 450 the page's boxes do not fit: it scrolls, and every box
    // can be brought into view, none cut off.
    apptest::MainWindowHarness f;
    f.show(700, 450);
    SideBar* bar = f.main->sideBar();
    bar->Pages()->setCurrentIndex(1);
    QApplication::processEvents();
    auto* scroll = bar->findChild<QScrollArea*>(QStringLiteral("sSimulationScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    for (const char* name : {"sAutoError", "lesTstep", "lesNumSim", "cbsUseParser", "sScriptMemo"}) {
        auto* w = bar->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        scroll->ensureWidgetVisible(w, 0, 0);
        QApplication::processEvents();
        const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(scroll->viewport()->rect().intersects(shown)) << name;
        EXPECT_GT(w->height(), 10) << name;
    }
}

TEST(MainWindowLayout, EveryShortcutIsClaimedOnce)
{
    Fixture f;
    f.main->NewCircuit();
    CircuitWindow* w = f.main->NewCircuit();
    w->showMaximized();
    QApplication::processEvents();

    // A key of a circuit window (its system menu's, say) works while that
    // window has the focus, together with the keys of the main window, its
    // menus, tool bar and side bar: within that set each key has one owner.
    const auto owners = [&f](const QMdiSubWindow* circuit) {
        QMap<QString, QStringList> out;
        const auto add = [&out](const QList<QKeySequence>& keys, const QString& name) {
            for (const QKeySequence& key : keys)
                out[key.toString()] << name;
        };
        const auto inScope = [circuit](QObject* o) {
            for (; o; o = o->parent())
                if (auto* sub = qobject_cast<QMdiSubWindow*>(o))
                    return sub == circuit;
            return true;
        };
        for (QAction* a : f.main->findChildren<QAction*>())
            if (inScope(a))
                add(a->shortcuts(), a->objectName().isEmpty() ? a->text() : a->objectName());
        for (QShortcut* s : f.main->findChildren<QShortcut*>())
            if (inScope(s))
                add(s->keys(), s->objectName());
        return out;
    };
    for (CircuitWindow* c : f.main->circuitWindows()) {
        const QMap<QString, QStringList> keys = owners(c);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(", ").toStdString();
        EXPECT_EQ(keys.value(QStringLiteral("Ctrl+W")), QStringList{QStringLiteral("aCopyGraphics")});
        EXPECT_EQ(keys.value(QStringLiteral("Ctrl+F4")), QStringList{QStringLiteral("&Close")});
    }

    // The key reaches its action: the selection goes to the clipboard.
    auto* t = new TRorazodText(w->document().ActiveList);
    t->Text = QStringLiteral("copied");
    w->document().ActiveList->AddObject(t);
    w->document().SelectList.Add(t);
    f.main->UpdateActions();
    QApplication::clipboard()->clear();
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
    QTest::keyClick(&w->canvas(), Qt::Key_W, Qt::ControlModifier);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->hasFormat(QStringLiteral("image/svg+xml")));
}

TEST(MainWindowLayout, TitlesShowTheAbsoluteNormalisedPath)
{
    Fixture f;
    const QString a = f.project("a.qcp");
    QDir().mkpath(q(f.dir.path() / "sub"));
    const QString before = QDir::currentPath();
    QDir::setCurrent(q(f.dir.path()));
    const QString names[] = {QStringLiteral("a.qcp"), QStringLiteral("./a.qcp"), QStringLiteral("sub/../a.qcp"),
                             q(f.dir.path()) + QStringLiteral("//sub/./../a.qcp")};
    for (const QString& name : names) {
        f.main->OpenCommandLineFiles({name});
        CircuitWindow* w = f.main->circuitWindows().last();
        EXPECT_EQ(w->windowTitle().toStdString(), a.toStdString()) << name.toStdString();
        EXPECT_EQ(w->fileName().toStdString(), a.toStdString()) << name.toStdString();
    }

    // Saved under a relative name: the title, the file and the recent files
    // go by the full path.
    f.ui.queueFileName(QStringLiteral("sub/../sub/b"));
    f.trigger("aSaveAs");
    const QString b = q(f.dir.path()) + QStringLiteral("/sub/b.qcp");
    CircuitWindow* w = f.main->ActiveCircuit();
    EXPECT_EQ(w->windowTitle().toStdString(), b.toStdString());
    EXPECT_EQ(w->fileName().toStdString(), b.toStdString());
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(f.settings->RecentFiles.value(0).toStdString(), b.toStdString());
    QDir::setCurrent(before);
}

}  // namespace main_window_layout_gui_test
