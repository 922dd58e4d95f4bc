// The settings and Variables of each circuit window stay its own: three
// projects of different time steps, end times, numbers of simulations,
// parser switches and Variables, in maximised windows, switched by every
// route (the Windows menu, Tile, Cascade, a click, Ctrl+Tab). Before each
// switch a new end time is typed into the side bar and left unconfirmed;
// after it a command that takes the side bar first (Save) runs. The typed
// value goes to the window it was typed for, the side bar shows the active
// window's values each time, no window takes another's, the saved files
// hold each its own and each window's run is as long as its own end time.
#include "app/gui/MainWindow.h"
#include "app/gui/SideBar.h"
#include "editor/CircuitDocument.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ProjectHeader.h"
#include "runs/PL4FileData.h"
#include "runs/window/PlotFiles.h"
#include "app/gui/WindowRuns.h"
#include "solver/SolverController.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace window_state_walk_gui_test {

using namespace rz;
using apptest::q;

namespace {

struct Project {
    const char* file;
    double dt, tmax;
    int numSim;
    bool parser;
    const char* variables;
};

// The first as the user had it, the others as a second project and
// a new circuit would start.
const Project kProjects[] = {
    {"first.qcp", 5e-6, 0.004, 3, true, "RA=10 % the load\nLA=20\nCA=0.5 % uF\nKA=KNT\n"},
    {"second.qcp", 1e-5, 0.002, 1, false, "X=2\n"},
    {"third.qcp", 1e-6, 0.001, 1, false, ""},
};

// What a window holds of its settings, as the run and the file take them.
struct Held {
    double dt = 0, tmax = 0;
    int numSim = 0;
    bool parser = false;
    QString variables;
};

Held heldBy(CircuitWindow& w)
{
    CircuitDocument& d = w.document();
    return {d.Header.DeltaT, d.Header.Tmax, d.Vars.NumSim(), d.GetUseParser(), d.Vars.GetText()};
}

QString norm(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(); }

void expectHolds(const Held& h, const Project& p, const std::string& where)
{
    EXPECT_DOUBLE_EQ(h.dt, p.dt) << where << " " << p.file;
    EXPECT_DOUBLE_EQ(h.tmax, p.tmax) << where << " " << p.file;
    EXPECT_EQ(h.numSim, p.numSim) << where << " " << p.file;
    EXPECT_EQ(h.parser, p.parser) << where << " " << p.file;
    EXPECT_EQ(norm(h.variables), norm(QString::fromLatin1(p.variables))) << where << " " << p.file;
}

struct Fixture : apptest::MainWindowHarness {
    std::vector<CircuitWindow*> windows;
    QString results;

    Fixture()
    {
        show(1200, 800);
        settings->SolverSettings.ShowDebugWindow = false;
        results = q(dir.path()) + "/res/";
        for (const Project& p : kProjects) {
            const QString file = q(dir / p.file);
            QFile::copy(q(testsupport::sourceDir() / "examples" / "rlc.qcp"), file);
            QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
            {
                ScriptedUiServices quiet;
                CircuitDocument doc(quiet);
                EXPECT_TRUE(doc.OpenProjectFile(file));
                doc.Header.DeltaT = p.dt;
                doc.Header.Tmax = p.tmax;
                doc.Header.IntegerDT = false;
                doc.SetUseParser(p.parser);
                doc.Vars.SetText(QString::fromLatin1(p.variables));
                doc.Vars.SetNumSim(p.numSim);
                EXPECT_TRUE(doc.WriteProjectFile(file, false));
            }
            main->OpenInNewWindow(file);
            CircuitWindow* w = main->ActiveCircuit();
            EXPECT_NE(w, nullptr);
            w->document().Settings.ResultDir = results + QString::fromLatin1(p.file).section('.', 0, 0) + "/";
            QDir().mkpath(w->document().Settings.ResultDir);
            if (windows.empty())
                w->showMaximized();
            windows.push_back(w);
        }
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
        main->UpdateActions();
    }

    SideBar& bar() { return *main->sideBar(); }
    QString box(const char* name) { return bar().findChild<QLineEdit*>(QString::fromLatin1(name))->text(); }

    // The side bar's simulation page as it shows now.
    Held shown()
    {
        Held h;
        h.dt = box("lesTstep").toDouble();
        h.tmax = box("lesTmax").toDouble();
        h.numSim = box("lesNumSim").toInt();
        h.parser = bar().findChild<QCheckBox*>(QStringLiteral("cbsUseParser"))->isChecked();
        h.variables = bar().ScriptMemo()->text();
        return h;
    }

    QMenu* windowsMenu()
    {
        for (QAction* a : main->menuBar()->actions())
            if (a->menu() && a->text() == QStringLiteral("&Windows"))
                return a->menu();
        return nullptr;
    }

    void clickIn(CircuitWindow* w)
    {
        // An empty corner of its drawing.
        QTest::mouseClick(w->canvas().viewport(), Qt::LeftButton, {}, QPoint(8, 8));
        QTest::qWait(QApplication::doubleClickInterval() + 30);
    }
};

} // namespace

TEST(WindowStateWalk, EachWindowKeepsItsOwnSettingsAndVariablesOnEveryRoute)
{
    Fixture f;
    ASSERT_EQ(f.windows.size(), 3u);
    QMdiArea* mdi = f.main->mdiArea();
    const std::vector<std::pair<const char*, std::function<void(CircuitWindow*)>>> routes = {
        {"Windows menu",
         [&f](CircuitWindow* to) {
             QMenu* menu = f.windowsMenu();
             ASSERT_NE(menu, nullptr);
             emit menu->aboutToShow();
             for (QAction* a : menu->actions())
                 if (a->property("circuitEntry").toBool() && a->text().endsWith(to->windowTitle()))
                     a->trigger();
         }},
        {"Tile",
         [&f](CircuitWindow* to) {
             f.action("aTileH")->trigger();
             f.clickIn(to);
         }},
        {"Cascade",
         [&f, mdi](CircuitWindow* to) {
             f.action("aCascade")->trigger();
             // Its title bar stands clear of the others in a cascade.
             QTest::mouseClick(to, Qt::LeftButton, {}, QPoint(to->width() / 2, 6));
             if (mdi->activeSubWindow() != to)
                 f.clickIn(to);
         }},
        {"a click",
         [&f](CircuitWindow* to) {
             f.action("aTileV")->trigger();
             f.clickIn(to);
         }},
        {"Ctrl+Tab",
         [mdi](CircuitWindow* to) {
             // Ctrl+Tab goes back to the window active before: the target
             // is made that one first, through the workspace.
             QMdiSubWindow* from = mdi->activeSubWindow();
             if (from == to) {
                 mdi->activateNextSubWindow();
                 from = mdi->activeSubWindow();
             }
             mdi->setActiveSubWindow(to);
             mdi->setActiveSubWindow(from);
             QApplication::processEvents();
             QTest::keyClick(from, Qt::Key_Tab, Qt::ControlModifier);
             QApplication::processEvents();
         }},
    };
    std::vector<Project> expected(std::begin(kProjects), std::end(kProjects));
    int typed = 0;
    for (const auto& [route, switchTo] : routes) {
        for (size_t k = 0; k < f.windows.size(); ++k) {
            CircuitWindow* to = f.windows[(k + 1) % f.windows.size()];
            const size_t from = size_t(std::find(f.windows.begin(), f.windows.end(), f.main->ActiveCircuit()) -
                                       f.windows.begin());
            ASSERT_LT(from, f.windows.size());
            const Project& p = expected[(k + 1) % f.windows.size()];
            const std::string where = std::string(route) + " to " + p.file;
            // A new end time typed into the side bar, not confirmed: it is
            // the window's it was typed for.
            auto* tmax = f.bar().findChild<QLineEdit*>(QStringLiteral("lesTmax"));
            ASSERT_NE(tmax, nullptr);
            expected[from].tmax = kProjects[from].tmax * (1 + 0.25 * ((++typed % 3) + 1));
            tmax->setFocus();
            QTest::keyClick(tmax, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(tmax, QString::number(expected[from].tmax));
            switchTo(to);
            QApplication::processEvents();
            ASSERT_EQ(f.main->ActiveCircuit(), to) << where;
            EXPECT_DOUBLE_EQ(heldBy(*f.windows[from]).tmax, expected[from].tmax) << where << ", typed before";
            // The side bar shows the active window's own values.
            expectHolds(f.shown(), p, where + ", side bar");
            // Save takes the side bar first: into the window it shows.
            f.main->UpdateActions();
            to->SetModified(true);
            f.action("aSave")->trigger();
            for (size_t j = 0; j < f.windows.size(); ++j)
                expectHolds(heldBy(*f.windows[j]), expected[j], where + ", after Save");
        }
    }

    // Each run is as long as its own window's end time.
    for (size_t j = 0; j < f.windows.size(); ++j) {
        CircuitWindow* w = f.windows[j];
        mdi->setActiveSubWindow(w);
        QApplication::processEvents();
        f.main->UpdateActions();
        f.action("aSolver")->trigger();
        const solver::TSolverController& c = f.main->runs().of(*w).SolverController();
        ASSERT_TRUE(testsupport::waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }))
            << expected[j].file << ": " << f.ui.messages().join("|").toStdString();
        EXPECT_EQ(c.NumSim, expected[j].parser ? expected[j].numSim : 1) << expected[j].file;
        QString pl4;
        for (const auto& path : c.Written)
            if (path.extension() == ".pl4")
                pl4 = QString::fromStdString(path.string());
        ASSERT_FALSE(pl4.isEmpty()) << expected[j].file;
        TPL4FileData d(0, 1, 0);
        double scale = 0;
        int kind = -1;
        ASSERT_TRUE(ReadPL4File(pl4, d, scale, kind)) << pl4.toStdString();
        ASSERT_GT(d.PointCount(), 1);
        // The axis is written in the unit the scale gives.
        EXPECT_NEAR(d.GetValue(0, d.PointCount() - 1) / scale, expected[j].tmax, expected[j].dt) << expected[j].file;
        expectHolds(heldBy(*w), expected[j], "after its run");
    }

    // The files hold each its own.
    for (CircuitWindow* w : f.windows)
        w->document().SetModified(false);
    ASSERT_TRUE(f.main->CloseAllCircuits());
    for (const Project& p : expected) {
        ScriptedUiServices quiet;
        CircuitDocument doc(quiet);
        ASSERT_TRUE(doc.OpenProjectFile(q(f.dir / p.file)));
        expectHolds({doc.Header.DeltaT, doc.Header.Tmax, doc.Vars.NumSim(), doc.GetUseParser(), doc.Vars.GetText()},
                    p, "in the saved file");
    }
}

TEST(WindowStateWalk, ANewWindowOverAnOpenProjectLeavesTheProjectItsOwn)
{
    // The steps: a project open, File > New in a maximised
    // workspace, back to the project by the Windows menu, Save.
    Fixture f;
    CircuitWindow* first = f.windows[0];
    f.action("aNew")->trigger();
    CircuitWindow* fresh = f.main->ActiveCircuit();
    ASSERT_NE(fresh, first);
    EXPECT_DOUBLE_EQ(f.shown().dt, f.settings->DefaultHeader.DeltaT);
    QMenu* menu = f.windowsMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->property("circuitEntry").toBool() && a->text().endsWith(first->windowTitle()))
            a->trigger();
    QApplication::processEvents();
    ASSERT_EQ(f.main->ActiveCircuit(), first);
    expectHolds(f.shown(), kProjects[0], "side bar");
    f.main->UpdateActions();
    first->SetModified(true);
    f.action("aSave")->trigger();
    expectHolds(heldBy(*first), kProjects[0], "after Save");
    EXPECT_DOUBLE_EQ(fresh->document().Header.DeltaT, f.settings->DefaultHeader.DeltaT);
    fresh->document().SetModified(false);
}

} // namespace window_state_walk_gui_test
