// The program's study windows: made once after the main window, "Optimizer"
// wired, and the optimisation window asking for a writer component when
// there is no circuit with an objective.
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "runs/gui/OptimizationForm.h"
#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace rz;

TEST(OptimizerAction, ShowsTheOptimisationWindowOfTheProgram)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    auto windows = std::make_unique<SingletonWindows>(*f.main);
    ASSERT_NE(Singletons().Optimization, nullptr);
    EXPECT_NE(Singletons().Chart, nullptr);
    EXPECT_NE(Singletons().ViewDiagram, nullptr);
    EXPECT_NE(Singletons().Random, nullptr);
    EXPECT_FALSE(f.main->missingActions().contains(QStringLiteral("aOptimize")));
    f.ui.clear();
    // The command needs a circuit window; it calls this.
    Singletons().Optimization->EditOptimization();
    EXPECT_TRUE(Singletons().Optimization->isVisible());
    EXPECT_EQ(f.ui.messages(), QStringList{"Add a ModelWrite component\nspecify in this the object function"});
    Singletons().Optimization->ExitBtn->click();
    EXPECT_FALSE(Singletons().Optimization->isVisible());
    windows.reset();
}

} // namespace
