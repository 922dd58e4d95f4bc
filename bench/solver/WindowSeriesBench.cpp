// A series of the realistic study (StudyCase.h, Bergeron, 20 ms at 10 us:
// 2,000 steps a simulation) run as the circuit window runs it, two
// simulations at a time: the first ones built from the drawing when the user
// runs it, the rest from the one copy of the circuit the series takes then,
// so that the user may go on editing.
//   runs        simulations in the series
//   copy        1: the window's road (a copy for the series); 0: every
//               simulation built from the drawing, as a circuit nobody edits
// Counters, this process's own figures around the series:
//   wall_s, cpu_s      the series, from Run Solver to its last files
//   peak_MiB           peak resident memory while it ran (the peak is reset
//                      before it: /proc/self/clear_refs)
//   growth_MiB         that peak less the resident memory before the series
//   growth_MiB_per_run growth_MiB divided by the runs
//   copy_ms, copy_MiB  taking the copy alone, and its resident memory
//
// Notes (the built program, one process a case, this machine shared with
// other builds: the processor times hold, the wall times follow the load):
//   peak_MiB at 8, 32 and 100 runs: 33.0, 35.6, 37.2 with the copy, 34.6,
//   35.3, 36.0 without (growth_MiB 17.6, 20.2, 21.7 against 19.2, 20.0,
//   20.6): the series holds the runs in flight and one copy, about 45 KiB a
//   run more from 8 to 100 runs either way. Before a series built its
//   simulations as threads came free, it held 4.35 MiB a run (434 MiB at
//   100).
//   copy_ms 1-9 ms, copy_MiB 1.1-1.3 for the 492 components; cpu_s 33.4 s
//   against 32.3 s at 100 runs.
#include "ProcessRun.h"
#include "StudyCase.h"

#include "editor/CircuitDocument.h"
#include "linecable/engine/ConsoleModelMaking.h"
#include "model/CircuitCopy.h"
#include "model/ComponentLibrary.h"
#include "model/components/ComponentClasses.h"
#include "runs/window/CircuitRuns.h"
#include "runs/window/LineCableLinks.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "solver/SolverController.h"
#include "solver/elements/models/ModelElements.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/hybrid/XfmrComp.h"

#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

using namespace rz;

// A /proc/self/status figure in MiB; -1 when it cannot be read.
double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::char_traits<char>::length(key)) / 1024.0;
    return -1;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What was freed goes back to the system, and the peak starts from what is
// resident now.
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

void BM_WindowSeries(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    rzbench::StudyCase sc;
    sc.tmax = 0.02;
    sc.simulations = static_cast<int>(state.range(0));
    const bool copy = state.range(1) != 0;
    const rzbench::CaseDir dir("rz_window_series_", "window_series_" + std::to_string(sc.simulations));
    const std::filesystem::path project = dir.path() / "study.qcp";
    rzbench::WriteStudyProject(sc, RZ_LIBRARY_ARCHIVE, project);
    // As the program does at its start.
    RegisterComponentClasses();
    RegisterXfmrClass();
    RegisterBctranClass();
    RegisterRunLineCableClass();
    solver::InstallModelElements();
    if (!OpenComponentLibrary(QString::fromLatin1(RZ_LIBRARY_ARCHIVE))) {
        state.SkipWithError("cannot open the component library");
        return;
    }
    ScriptedUiServices ui;
    TSettings settings{ui};
    settings.SolverSettings.ShowDebugWindow = false;
    TConsoleLccModels lccModels(settings, ui);
    CircuitDocument doc(ui);
    doc.SetLccModelMaker(&lccModels.Maker());
    if (!doc.OpenProjectFile(QString::fromStdString(project.string()))) {
        state.SkipWithError("cannot read the study");
        return;
    }
    doc.Settings.ResultDir = QString::fromStdString((dir.path() / "out").string()) + u'/';
    QStringList names{"study.zod"};
    Host host;
    TCircuitRuns runs(doc, names, settings, ui, host);
    solver::TSolverController& c = runs.SolverController();
    c.ThreadLimit = 2;
    c.CopyCircuit = copy;

    double copyMs = 0, copyMiB = 0;
    {
        const double before = SettleAndResetPeak();
        const auto start = std::chrono::steady_clock::now();
        const TCircuitCopy taken(doc.RootList, doc.Vars, ui);
        copyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        copyMiB = StatusMiB("VmRSS:") - before;
    }
    double wall = 0, cpu = 0, peak = 0, growth = 0;
    for (auto _ : state) {
        const double before = SettleAndResetPeak();
        const double cpu0 = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        runs.RunSolver();
        while (!(c.Running == 0 && c.NumSim > 0 && c.Finished >= c.NumSim)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(1);
        }
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = CpuSeconds() - cpu0;
        peak = StatusMiB("VmHWM:");
        growth = peak - before;
        if (c.Finished != sc.simulations || !ui.messages().isEmpty()) {
            state.SkipWithError(("the series did not run whole: " + ui.messages().join(" | ").toStdString()).c_str());
            return;
        }
    }
    state.counters["wall_s"] = wall;
    state.counters["cpu_s"] = cpu;
    state.counters["peak_MiB"] = peak;
    state.counters["growth_MiB"] = growth;
    state.counters["growth_MiB_per_run"] = growth / sc.simulations;
    state.counters["copy_ms"] = copyMs;
    state.counters["copy_MiB"] = copyMiB;
    CloseComponentLibrary();
}

} // namespace

BENCHMARK(BM_WindowSeries)
    ->ArgNames({"runs", "copy"})
    ->ArgsProduct({{2, 8, 32, 100}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
