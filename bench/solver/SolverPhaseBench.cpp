// Where the time of one rz-solve run of the ladder goes, inside one
// process: reading the project, making the elements and numbering the nodes
// (MakeSolverRun), the steady state with one time step, and writing the plot
// and listing files. Seconds of each phase as counters, medians of
// RZ_BENCH_REPEATS runs (default 5).
#include "LadderCase.h"
#include "ProcessRun.h"

#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "model/ProjectHeader.h"
#include "solver/CircuitRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace rz;

namespace {

using rzbench::Median;

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_LadderPhases(benchmark::State& state) {
    rzbench::LadderCase lc;
    lc.sections = static_cast<int>(state.range(0)) / 2;
    lc.steps = 1;
    const auto dir = std::filesystem::temp_directory_path() / ("rz_ladder_phases_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto project = dir / "ladder.qcp";
    try {
        rzbench::WriteLadderProject(lc, RZ_LIBRARY_ARCHIVE, project);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const char* r = std::getenv("RZ_BENCH_REPEATS");
    const int repeats = std::max(r ? std::atoi(r) : 5, 1);
    std::vector<double> read, build, run, write;
    for (auto _ : state) {
        for (int i = 0; i < repeats; ++i) {
            ScriptedUiServices ui;
            CircuitDocument doc(ui);
            auto t = std::chrono::steady_clock::now();
            if (!doc.OpenProjectFile(QString::fromStdString(project.string()))) {
                state.SkipWithError("the ladder project cannot be read");
                return;
            }
            read.push_back(Since(t));
            // The solver settings of a program without a settings file, as rz-solve runs them.
            const TSettings defaults(ui);
            TSolverHeader header = MakeSolverHeader(doc.Header, defaults.SolverSettings);
            header.IterateNonlin = false;
            const solver::TRunSettings settings = solver::SettingsFromHeader(header);
            t = std::chrono::steady_clock::now();
            auto solverRun = solver::MakeSolverRun(doc.RootList, settings, (dir / "ladderI.zod").string(), 1);
            build.push_back(Since(t));
            t = std::chrono::steady_clock::now();
            solverRun->Execute();
            run.push_back(Since(t));
            if (solverRun->Failed) {
                state.SkipWithError(solverRun->Messages.front().c_str());
                return;
            }
            t = std::chrono::steady_clock::now();
            solver::WritePl4File(*solverRun, dir / "ladderI.pl4");
            solver::WriteLisFile(*solverRun, dir / "ladderI.lis");
            write.push_back(Since(t));
        }
        state.SetIterationTime(Median(read) + Median(build) + Median(run) + Median(write));
    }
    std::filesystem::remove_all(dir);
    state.counters["nodes"] = static_cast<double>(state.range(0));
    state.counters["read_s"] = Median(read);
    state.counters["build_s"] = Median(build);
    state.counters["steady_and_step_s"] = Median(run);
    state.counters["write_s"] = Median(write);
}
BENCHMARK(BM_LadderPhases)
    ->ArgName("nodes")
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
