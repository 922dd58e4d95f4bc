// A series of long simulations run as the circuit window runs it: the
// example rlc.qcp (a source, two resistors and a probe) for `steps` steps a
// simulation, `runs` simulations, as many at once as the machine has
// processors, with the results window of the window's defaults (debug
// window on: it shows simulation 1 and opens once the series ends; here it
// closes itself) or without it.
//   runs, steps   the series
//   form          1: the results window is filled and shown; 0: not
// Counters, this process's own figures:
//   wall_s               from Run Solver to the last files
//   peak_MiB             peak resident memory during the series (the peak
//                        is reset before it: /proc/self/clear_refs)
//   growth_MiB           that peak less the resident memory before
//   after_MiB            resident memory once the series has ended and the
//                        results window is closed, less the memory before
//   stall_ms             the longest the window's event loop went without
//                        turning (a timer of 10 ms notes each turn): how long
//                        a click could wait
//
// Notes (the built program, this machine shared with other builds and a
// test run, load about 60):
//   runs 50, steps 2,500,000, form 1: wall 44 s, peak 169 MiB, growth 135,
//   after 18, stall 4.8 s (filling the results window with simulation 1's
//   2.5 million rows, 3.4 s of processor time on the window's thread in
//   all); form 0: wall 25 s, peak 52 MiB, growth 19, after 12, stall 0.27 s.
//   Before the results window drew envelopes and the runs recorded step
//   timings for simulation 1 alone, the program itself with its window on
//   the same series peaked at 1.71 GB and kept 617 MB after the series, and
//   the event loop stood still for over a minute while the chart took the
//   2.5 million points in.
#include "editor/CircuitDocument.h"
#include "linecable/engine/ConsoleModelMaking.h"
#include "model/ComponentLibrary.h"
#include "model/components/ComponentClasses.h"
#include "runs/window/CircuitRuns.h"
#include "runs/window/LineCableLinks.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "solver/SolverController.h"
#include "solver/elements/models/ModelElements.h"
#include "solver/gui/SolverForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

using namespace rz;

double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::char_traits<char>::length(key)) / 1024.0;
    return -1;
}

double SettleAndResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusMiB("VmRSS:");
}

class Host : public TRunWindowHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString&) override {}
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return false; }
};

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void BM_WindowLongSeries(benchmark::State& state) {
    App();
    const int runs = static_cast<int>(state.range(0));
    const long steps = static_cast<long>(state.range(1));
    const bool withForm = state.range(2) != 0;
    RegisterComponentClasses();
    RegisterRunLineCableClass();
    solver::InstallModelElements();
    if (!OpenComponentLibrary(QString::fromLatin1(RZ_LIBRARY_ARCHIVE))) {
        state.SkipWithError("cannot open the component library");
        return;
    }
    QTemporaryDir dir;
    ScriptedUiServices ui;
    TSettings settings{ui};
    settings.SolverSettings.ShowDebugWindow = withForm;
    TConsoleLccModels lccModels(settings, ui);
    CircuitDocument doc(ui);
    doc.SetLccModelMaker(&lccModels.Maker());
    if (!doc.OpenProjectFile(QStringLiteral(RZ_SOURCE_DIR "/examples/rlc.qcp"))) {
        state.SkipWithError("cannot read rlc.qcp");
        return;
    }
    doc.Settings.ResultDir = dir.path() + u'/';
    doc.Header.DeltaT = 1e-5;
    doc.Header.Tmax = 1e-5 * double(steps);
    doc.Vars.SetNumSim(runs);
    QStringList names{"rlc.zod"};
    Host host;
    TCircuitRuns circuitRuns(doc, names, settings, ui, host);
    solver::TSolverController& c = circuitRuns.SolverController();
    solver::TSolverForm form(ui);
    if (withForm) {
        solver::ConnectSolverForm(c, form);
        // The user closes the results window once it shows.
        c.OnShow = [&form] {
            QTimer::singleShot(0, &form, [&form] { form.reject(); });
            form.exec();
        };
    }
    double wall = 0, peak = 0, growth = 0, after = 0, stall = 0;
    for (auto _ : state) {
        const double before = SettleAndResetPeak();
        QElapsedTimer turn;
        turn.start();
        double longest = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, double(turn.restart()));
        });
        ticker.start(10);
        const auto start = std::chrono::steady_clock::now();
        circuitRuns.RunSolver();
        while (!(c.Running == 0 && c.NumSim > 0 && c.Finished >= c.NumSim)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ticker.stop();
        stall = longest;
        peak = StatusMiB("VmHWM:");
        growth = peak - before;
        QCoreApplication::processEvents();
        after = StatusMiB("VmRSS:") - before;
        if (c.Finished != runs) {
            state.SkipWithError(("the series did not run whole: " + ui.messages().join(" | ").toStdString()).c_str());
            return;
        }
    }
    state.counters["wall_s"] = wall;
    state.counters["peak_MiB"] = peak;
    state.counters["growth_MiB"] = growth;
    state.counters["after_MiB"] = after;
    state.counters["stall_ms"] = stall;
    CloseComponentLibrary();
}

} // namespace

BENCHMARK(BM_WindowLongSeries)
    ->ArgNames({"runs", "steps", "form"})
    ->ArgsProduct({{8, 50}, {250000, 2500000}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
