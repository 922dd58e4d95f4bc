// The program's line/cable model making: one maker for every circuit
// window, a run log per circuit, and fit services that report through the
// main window and the program's boxes.
#include "app/gui/LccModelMakingLink.h"
#include "app/gui/MainWindow.h"
#include "tests/app/MainWindowFixture.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

TEST(LccModelMaking, EveryCircuitWindowHasTheProgramsMakerAndItsOwnRunLog)
{
    apptest::MainWindowHarness h;
    CircuitWindow* a = h.main->NewCircuit();
    CircuitWindow* b = h.main->NewCircuit();
    ASSERT_NE(a->document().LccModelMaker(), nullptr);
    EXPECT_EQ(a->document().LccModelMaker(), b->document().LccModelMaker());
    ASSERT_NE(a->document().RunLog(), nullptr);
    EXPECT_NE(a->document().RunLog(), b->document().RunLog());
}

TEST(LccModelMaking, FitServicesReportThroughTheMainWindowAndTheBoxes)
{
    ScriptedUiServices ui;
    QStringList status;
    std::vector<int> progress;
    bool cancel = false;
    TMainFitServices fit(TMainFitServices::Calls{[&](const QString& t) { status << t; },
                                                 [&](int p) { progress.push_back(p); }, [&] { return cancel; }},
                         ui);
    fit.Status("Fitting mode 1", 40);
    EXPECT_EQ(status, QStringList{"Fitting mode 1"});
    EXPECT_EQ(progress, std::vector<int>{40});
    fit.ErrorMessage("No fit.");
    fit.InfoMessage("Done.");
    EXPECT_EQ(ui.messages().size(), 2);
    EXPECT_FALSE(fit.Cancelled());
    cancel = true;
    EXPECT_TRUE(fit.Cancelled());
}

} // namespace
