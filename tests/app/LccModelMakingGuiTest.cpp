// The program's line/cable model making: one maker for every circuit
// window, a run log per circuit, and fit services that report through the
// main window and the program's boxes.
#include "app/gui/LccModelMakingLink.h"
#include "app/gui/MainWindow.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/params/SectionText.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QKeyEvent>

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

// A fit in the window can be stopped: an Escape pressed while it runs (and
// queued until the fit next asks) ends it with nothing changed; the other
// keys and clicks of that time are swallowed, not left to start other work.
TEST(LccModelMaking, EscapeStopsAFitInTheWindow)
{
    apptest::MainWindowHarness h;
    ScriptedUiServices ui;
    TMainFitServices fit(TMainFitServices::Calls{[](const QString&) {}, [](int) {}, [] { return false; }}, ui);
    EXPECT_FALSE(fit.Cancelled());
    QWidget* target = h.main.get();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier));
    EXPECT_FALSE(fit.Cancelled());
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(fit.Cancelled());

    // A whole fit with a count that would run for days stops at the first
    // question after Escape.
    TSectionData s = ReadSectionText(
        testsupport::readFile(testsupport::sourceDir() / "tests/linecable/fitting/cases/line3.case"));
    s.FittingData[8] = 100; // Nitr
    TULMData ulm;
    TULMFitSummary summary;
    std::string failure;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(FitULM(s, TMatrixData{}, false, fit, ulm, summary, failure));
    EXPECT_EQ(failure, "Fit cancelled.");
    EXPECT_EQ(ulm.NumPhases, 0);
}

} // namespace
