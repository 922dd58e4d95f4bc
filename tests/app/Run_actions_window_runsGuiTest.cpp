// The run actions of the main window on the active circuit: wired, and the
// solver's run of an example project writing its result files.
#include "editor/gui/CircuitWindow.h"
#include "solver/SolverController.h"
#include "solver/gui/SolverForm.h"
#include "app/gui/WindowRuns.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/StandinRecord.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace apptest;

// Drives the main window through a harness that records what the user would have been shown. One
// test looks for unwired action names; the other two copy the example circuit into the harness's
// directory, open it from there and reach its solver objects through the window's runs.
TEST(Run_actions_window_runs, TheRunActionsAreWired)
{
    MainWindowHarness f;
    for (const char* name : {"aRunZod", "aExecuteZod", "aMakeZodFile", "aMakeNodeNames", "aSolver", "aRunPlot",
                             "aCommand0", "aCommand9", "aSaveMetafile", "aPrint", "aPrintSetup"})
        EXPECT_FALSE(f.main->missingActions().contains(QString::fromLatin1(name))) << name;
}

TEST(Run_actions_window_runs, TheSolverActionRunsTheExample)
{
    MainWindowHarness f;
    const QString file = q(f.dir / "rlc.qcp");
    QFile::copy(q(testsupport::sourceDir() / "examples" / "rlc.qcp"), file);
    f.main->OpenInNewWindow(file);
    CircuitWindow* w = f.main->ActiveCircuit();
    ASSERT_NE(w, nullptr);
    w->document().Settings.ResultDir = q(f.dir.path()) + "/res/";
    QDir().mkpath(w->document().Settings.ResultDir);
    // The results window would wait for the user.
    f.settings->SolverSettings.ShowDebugWindow = false;
    // Refreshed once the circuit is active: Qt ignores trigger() on a disabled action, so a stale
    // state would start no run.
    f.main->UpdateActions();
    f.action("aSolver")->trigger();
    const solver::TSolverController& c = f.main->runs().of(*w).SolverController();
    // The run is waited for by polling. NumSim > 0 is needed because with both counters at 0 the
    // second test, 0 >= 0, would already hold and the wait could end before anything ran.
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }))
        << f.ui.messages().join("|").toStdString();
    EXPECT_FALSE(c.Written.empty()) << f.ui.messages().join("|").toStdString();
    EXPECT_EQ(f.main->statusLabel()->text(), "Finished.");
}

TEST(Run_actions_window_runs, TheResultsWindowsHelpAsksForItsTopic)
{
    MainWindowHarness f;
    const QString file = q(f.dir / "rlc.qcp");
    QFile::copy(q(testsupport::sourceDir() / "examples" / "rlc.qcp"), file);
    f.main->OpenInNewWindow(file);
    CircuitWindow* w = f.main->ActiveCircuit();
    ASSERT_NE(w, nullptr);
    solver::TSolverForm* form = f.main->runs().solverFormOf(*w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->HelpBtn->text(), "Help");
    // Dropped here so that the exact list compared below comes from this click.
    f.ui.clear();
    form->HelpBtn->click();
    EXPECT_EQ(f.ui.helpContexts(), QList<int>{2020406});
}

} // namespace
