// A realistic study as the user runs it: rz-solve on a generated 400 kV
// network (StudyCase.h: 10 feeders of 20 three-phase line sections behind
// their breakers, 40 transformer banks with their loads, a fault to ground
// at 30 ms, 10 probes; 492 components, 100 ms at 10 us, 10,000 steps), one
// whole process a run, with
//   model       0 Bergeron, 2 JMarti (fitted over frequency),
//   internal    1: the sections' "Internal calculation" ticked, 0: not (the
//               built-in solver makes its own models either way),
//   library     1: --library names the component library, 0: it does not.
// Every repeat (RZ_BENCH_REPEATS, default 3) runs the process once; the
// counters are medians:
//   wall_s, cpu_s              the whole process, wall and processor time
//                              (user and system, all threads)
//   wall_us_per_step, cpu_us_per_step
//                              the same divided by the steps
//   wall_ms_per_comp, cpu_ms_per_comp
//                              the same divided by the components
//   peak_MiB                   peak resident memory
// A run that does not end at status 0 stops the benchmark with its status
// and the last line it wrote to stderr (kept, with RZ_BENCH_KEEP, beside
// the project). RZ_SOLVE names another rz-solve to measure; RZ_BENCH_KEEP a
// folder where the projects stay, one sub-folder per case, for a profiler.
//
// Notes (the built program, one repeat, this machine shared with other
// builds: the processor times hold, the wall times follow the load):
//   strace -c -f of a run shows no clock_nanosleep and no search of the
//   folders of PATH (statx and getdents64 over them) in any of the eight
//   cases: Bergeron, Internal calculation off, no library, 9 statx and 8
//   getdents64 calls in all, where the build before made 255,002 and 6,004.
//   cpu_s, Bergeron: 1.27-1.38 s in all four cases; the build before took
//   1.64 s of processor time and 83.4 s of wall time with Internal
//   calculation off (a 400 ms wait a line), 2.57 s without a library.
//   cpu_s, fitted (JMarti): 3.2-3.4 s in all four cases, where the build
//   before took 14.5-15.1 s: the model making went from three quarters of
//   the run (the vector fits, not the line constants: those and their
//   eigen-analysis are under 4 %) to under a quarter: the 200 sections are
//   20 lengths of one tower, and a section of another name with the same
//   numbers takes the model made first. Peak 23 MiB against 20 MiB.
//   BM_StudySeries, peak_MiB at 2, 8 and 32 runs: 26.6, 29.9, 32.2 (the
//   build before: 25.7, 47.7, 139.2); under taskset -c 6,7 a series runs
//   3 threads (the build before: 10).
//   The one-step 2,000-node ladder of SolverProcessBench under
//   valgrind --tool=callgrind: see the closing figures in its head comment.
#include "ProcessRun.h"
#include "StudyCase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using rzbench::Median;

std::string SolvePath() {
    const char* other = std::getenv("RZ_SOLVE");
    return other && *other ? other : RZ_SOLVE_PATH;
}


// The reason a failed run gives comes last.
std::string LastLine(const std::filesystem::path& file) {
    std::ifstream f(file);
    std::string line, last;
    while (std::getline(f, line))
        if (!line.empty())
            last = line;
    return last;
}

void BM_StudyProcess(benchmark::State& state) {
    rzbench::StudyCase sc;
    sc.modelType = static_cast<int>(state.range(0));
    sc.internal = state.range(1) != 0;
    const bool library = state.range(2) != 0;
    const rzbench::CaseDir dir("rz_study_proc_",
                               "study_m" + std::to_string(sc.modelType) + "_i" + std::to_string(sc.internal) + "_l" +
                      std::to_string(library));
    const std::filesystem::path project = dir.path() / "study.qcp";
    rzbench::WriteStudyProject(sc, RZ_LIBRARY_ARCHIVE, project);
    // No settings file: the program's defaults.
    const std::string config = (dir.path() / "config").string();
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + config, "APPDATA=" + config};
    std::vector<std::string> argv{SolvePath(), "--out", (dir.path() / "out").string()};
    if (library) {
        argv.emplace_back("--library");
        argv.emplace_back(RZ_LIBRARY_ARCHIVE);
    }
    argv.push_back(project.string());
    const std::filesystem::path err = dir.path() / "stderr.txt";
    std::vector<double> wall, cpu, mib;
    for (auto _ : state) {
        for (int i = 0; i < rzbench::Repeats(3); ++i) {
            const rzbench::ProcessFigures f = rzbench::RunProcess(argv, env, err.string());
            if (f.status != 0) {
                state.SkipWithError(("rz-solve ended at status " + std::to_string(f.status) + ": " + LastLine(err))
                                        .c_str());
                return;
            }
            wall.push_back(f.seconds);
            cpu.push_back(f.cpuSeconds);
            mib.push_back(f.peakMiB);
        }
    }
    const double w = Median(wall), c = Median(cpu);
    state.counters["wall_s"] = w;
    state.counters["cpu_s"] = c;
    state.counters["wall_us_per_step"] = w / sc.Steps() * 1e6;
    state.counters["cpu_us_per_step"] = c / sc.Steps() * 1e6;
    state.counters["wall_ms_per_comp"] = w / sc.Components() * 1e3;
    state.counters["cpu_ms_per_comp"] = c / sc.Components() * 1e3;
    state.counters["peak_MiB"] = Median(mib);
}

// A series of `runs` simulations of the Bergeron study at 20 ms (2,000
// steps each), the process pinned to two processors: its peak memory holds
// the runs in flight, not the series.
//   wall_s, cpu_s, peak_MiB     the whole process
//   MiB_per_run                 the peak divided by the runs
void BM_StudySeries(benchmark::State& state) {
    rzbench::StudyCase sc;
    sc.tmax = 0.02;
    sc.simulations = static_cast<int>(state.range(0));
    const rzbench::CaseDir dir("rz_study_proc_",
                               "series_" + std::to_string(sc.simulations));
    const std::filesystem::path project = dir.path() / "study.qcp";
    rzbench::WriteStudyProject(sc, RZ_LIBRARY_ARCHIVE, project);
    const std::string config = (dir.path() / "config").string();
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + config, "APPDATA=" + config};
    const std::vector<std::string> argv{SolvePath(), "--out", (dir.path() / "out").string(), "--library",
                                        RZ_LIBRARY_ARCHIVE, project.string()};
    const std::filesystem::path err = dir.path() / "stderr.txt";
    std::vector<double> wall, cpu, mib;
    for (auto _ : state) {
        for (int i = 0; i < rzbench::Repeats(3); ++i) {
            const rzbench::ProcessFigures f = rzbench::RunProcess(argv, env, err.string(), 2);
            if (f.status != 0) {
                state.SkipWithError(("rz-solve ended at status " + std::to_string(f.status) + ": " + LastLine(err))
                                        .c_str());
                return;
            }
            wall.push_back(f.seconds);
            cpu.push_back(f.cpuSeconds);
            mib.push_back(f.peakMiB);
        }
    }
    state.counters["wall_s"] = Median(wall);
    state.counters["cpu_s"] = Median(cpu);
    state.counters["peak_MiB"] = Median(mib);
    state.counters["MiB_per_run"] = Median(mib) / sc.simulations;
}

} // namespace

BENCHMARK(BM_StudySeries)->ArgName("runs")->Arg(2)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK(BM_StudyProcess)
    ->ArgNames({"model", "internal", "library"})
    ->ArgsProduct({{0, 2}, {1, 0}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
