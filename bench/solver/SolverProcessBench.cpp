// Whole processes side by side: rz-solve on the ladder's project against
// ngspice -b on the same ladder's deck, both from rest and both keeping the
// one probed output, at 2,000, 20,000 and 100,000 nodes, each with one time
// step (start-up and set-up) and, up to 20,000 nodes, with 1,000 steps; and
// the same for a square mesh of about as many nodes, with one step and, in
// BM_MeshSteppedProcess, with 10,000 steps.
// Every repeat (RZ_BENCH_REPEATS, default 5) runs the processes, alternating
// which program goes first; the counters are medians (a ratio is the median
// of the ratios of the runs made side by side):
//   rz_1step_s, ng_1step_s, rz_over_ng_1step   one step, seconds and ratio
//   rz_1step_MiB, ng_1step_MiB, rz_MiB_over_ng_1step
//                                              peak resident memory, one step
//   rz_B_per_node, ng_B_per_node               the same per node, in bytes
//   rz_s, ng_s, rz_over_ng                     1,000 steps
//   rz_MiB, ng_MiB, rz_MiB_over_ng             peak resident memory, 1,000 steps
//   rz_ns_per_node_step, ng_ns_per_node_step   the 1,000-step time less the
//                                              one-step time, per node and step
// Other work on the machine shows in the figures: compare the two programs
// within one run of this benchmark, not across runs. RZ_SOLVE names another
// rz-solve to measure (an older build, say); RZ_SOLVE_BASE one to measure
// beside it in the same runs (base_1step_s, base_1step_MiB, base_B_per_node,
// rz_over_base_1step, rz_MiB_over_base_1step; base_start_s, base_start_MiB,
// rz_over_base_start); RZ_BENCH_KEEP a folder where the project and deck
// files stay, one sub-folder per case, for a profiler.
//
// Closing figures: the one-step 2,000-node ladder (ladder1.qcp, kept with
// RZ_BENCH_KEEP) under valgrind --tool=callgrind, the whole rz-solve
// process: 132.8 M instructions (129.7 M before the run-data check came,
// 182.4 M with it as it first was); the check (CheckRunData, inclusive)
// 1.74 % of them, where it was 23.2 %. A round later: 138.2 M (136.7 M the
// round before); the 1.5 M more are the element factory's (MakeSolverRun
// 64.7 -> 66.0 M), the steady state and time loop as they were. Two rounds
// on, 145.7 M (129.7 M two rounds before), then 131.9 M once the build found
// each component's member name, kind and class once (MakeSolverRun 75.6 ->
// 58.8 M, its run-data check 3.1 M of it). BM_LadderShares guards the count.
// Peak memory at one step, rz-solve two rounds before / the build before /
// after: 14.0 / 15.9 / 14.5 MiB at 2,000 nodes, 40.0 / 42.4 / 41.0 at
// 20,000, 155.8 / 162.4 / 159.4 at 100,000 (the function order remade; the
// rest is the data items' range ends, 8 bytes an item, and a component's
// member of origin, 8 bytes a component).
#include "LadderCase.h"
#include "ProcessRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using rzbench::Median;

using rzbench::ProcessFigures;

constexpr int kSteps = 1000;
// Larger ladders are measured with one step only: ngspice would take
// minutes a run for the 1,000 steps.
constexpr int kMostNodesStepped = 20000;

std::string SolvePath() {
    const char* other = std::getenv("RZ_SOLVE");
    return other && *other ? other : RZ_SOLVE_PATH;
}

// The rz-solve measured beside, or empty.
std::string BasePath() {
    const char* base = std::getenv("RZ_SOLVE_BASE");
    return base && *base ? base : "";
}


// The medians of one program at one step count.
struct Figures {
    std::vector<double> seconds, mib;
    bool missing = false;
    void Add(const ProcessFigures& f) {
        if (f.seconds < 0) {
            missing = true;
            return;
        }
        seconds.push_back(f.seconds);
        mib.push_back(f.peakMiB);
    }
    double Seconds() const { return missing ? -1 : Median(seconds); }
    double MiB() const { return missing ? -1 : Median(mib); }
};

// The median of the ratios of the runs made side by side, which follows
// the other work on the machine less than a ratio of medians would.
double PairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || a.size() != b.size())
        return -1;
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i)
        r.push_back(a[i] / b[i]);
    return Median(r);
}

struct CaseFiles {
    std::filesystem::path project, deck;
};

// Runs both programs on each case `rzbench::Repeats(5)` times, alternating which goes
// first; false, with the benchmark skipped, when rz-solve fails.
bool RunBoth(benchmark::State& state, const rzbench::CaseDir& dir, const CaseFiles* files, int kinds, Figures* rz, Figures* ng,
             bool withNg = true, Figures* base = nullptr) {
    // No settings file: the program's defaults.
    const std::string config = (dir.path() / "config").string();
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + config, "APPDATA=" + config};
    const std::string solve = SolvePath();
    const std::string older = base ? BasePath() : std::string();
    for (int i = 0; i < rzbench::Repeats(5); ++i) {
        for (int s = 0; s < kinds; ++s) {
            const auto runOne = [&](const std::string& program, Figures& into) {
                const ProcessFigures f = rzbench::RunProcess(
                    {program, "--out", (dir.path() / "out").string(), files[s].project.string()}, env);
                if (f.status != 0)
                    return false;
                into.Add(f);
                return true;
            };
            // The two builds take turns at going first as well.
            const auto runRz = [&] {
                if (older.empty())
                    return runOne(solve, rz[s]);
                return i % 2 == 0 ? runOne(solve, rz[s]) && runOne(older, base[s])
                                  : runOne(older, base[s]) && runOne(solve, rz[s]);
            };
            // A batch run without print cards answers 1 even when it succeeded.
            const auto runNg = [&] {
                if (withNg)
                    ng[s].Add(rzbench::RunProcess({"ngspice", "-b", files[s].deck.string()}));
            };
            bool ok = true;
            if (i % 2 == 0) {
                ok = runRz();
                runNg();
            } else {
                runNg();
                ok = runRz();
            }
            if (!ok) {
                state.SkipWithError("rz-solve failed on the circuit");
                return false;
            }
        }
    }
    return true;
}

void ReportOneStep(benchmark::State& state, int nodes, const Figures& rz, const Figures& ng,
                   const Figures* base = nullptr) {
    const double bytesPerNode = 1024.0 * 1024.0 / nodes;
    state.counters["nodes"] = nodes;
    state.counters["rz_1step_s"] = rz.Seconds();
    state.counters["rz_1step_MiB"] = rz.MiB();
    state.counters["rz_B_per_node"] = rz.MiB() * bytesPerNode;
    if (base && !base->seconds.empty()) {
        state.counters["base_1step_s"] = base->Seconds();
        state.counters["base_1step_MiB"] = base->MiB();
        state.counters["base_B_per_node"] = base->MiB() * bytesPerNode;
        state.counters["rz_over_base_1step"] = PairedRatio(rz.seconds, base->seconds);
        state.counters["rz_MiB_over_base_1step"] = PairedRatio(rz.mib, base->mib);
    }
    // ngspice not run, or not found.
    if (ng.missing || ng.seconds.empty())
        return;
    state.counters["ng_1step_s"] = ng.Seconds();
    state.counters["rz_over_ng_1step"] = PairedRatio(rz.seconds, ng.seconds);
    state.counters["ng_1step_MiB"] = ng.MiB();
    state.counters["rz_MiB_over_ng_1step"] = PairedRatio(rz.mib, ng.mib);
    state.counters["ng_B_per_node"] = ng.MiB() * bytesPerNode;
}

void BM_LadderProcess(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const rzbench::CaseDir dir("rz_ladder_proc_",
                               "ladder_" + std::to_string(nodes));
    CaseFiles files[2];
    const int kinds = nodes <= kMostNodesStepped ? 2 : 1;
    try {
        for (int s = 0; s < kinds; ++s) {
            rzbench::LadderCase lc;
            lc.sections = nodes / 2;
            lc.steps = s == 0 ? 1 : kSteps;
            lc.fromRest = true;
            const std::string stem = "ladder" + std::to_string(lc.steps);
            files[s] = {dir.path() / (stem + ".qcp"), dir.path() / (stem + ".cir")};
            rzbench::WriteLadderProject(lc, RZ_LIBRARY_ARCHIVE, files[s].project);
            rzbench::WriteLadderDeck(lc, files[s].deck);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Figures rz[2], ng[2], base[2];
    for (auto _ : state) {
        if (!RunBoth(state, dir, files, kinds, rz, ng, true, base))
            return;
        state.SetIterationTime(rz[kinds - 1].Seconds());
    }
    ReportOneStep(state, nodes, rz[0], ng[0], base);
    if (kinds < 2)
        return;
    state.counters["rz_s"] = rz[1].Seconds();
    state.counters["ng_s"] = ng[1].Seconds();
    state.counters["rz_over_ng"] = PairedRatio(rz[1].seconds, ng[1].seconds);
    state.counters["rz_MiB"] = rz[1].MiB();
    state.counters["ng_MiB"] = ng[1].MiB();
    state.counters["rz_MiB_over_ng"] = PairedRatio(rz[1].mib, ng[1].mib);
    const double perNodeStep = 1e9 / (static_cast<double>(kSteps - 1) * nodes);
    state.counters["rz_ns_per_node_step"] = (rz[1].Seconds() - rz[0].Seconds()) * perNodeStep;
    if (!ng[0].missing && !ng[1].missing)
        state.counters["ng_ns_per_node_step"] = (ng[1].Seconds() - ng[0].Seconds()) * perNodeStep;
}
// Start-up alone: the program's usage text against ngspice's version line,
// both whole processes, alternating which goes first. Most of it is the
// dynamic loader mapping and relocating the shared libraries a program links:
//   rz_start_s, ng_start_s, rz_over_ng_start   seconds and paired ratio
//   rz_start_MiB, ng_start_MiB                 peak resident memory
void BM_StartUp(benchmark::State& state) {
    const std::string solve = SolvePath();
    const std::string older = BasePath();
    // Ten times the ladder's repeats: a start takes a tenth of a second.
    const int repeats = 10 * rzbench::Repeats(5);
    Figures rz, ng, base;
    for (auto _ : state) {
        for (int i = 0; i < repeats; ++i) {
            const auto runRz = [&] {
                rz.Add(rzbench::RunProcess({solve, "--help"}));
                if (!older.empty())
                    base.Add(rzbench::RunProcess({older, "--help"}));
            };
            const auto runNg = [&] { ng.Add(rzbench::RunProcess({"ngspice", "-v"})); };
            if (i % 2 == 0) {
                runRz();
                runNg();
            } else {
                runNg();
                runRz();
            }
        }
        if (rz.missing) {
            state.SkipWithError("rz-solve could not be started");
            return;
        }
        state.SetIterationTime(rz.Seconds());
    }
    state.counters["rz_start_s"] = rz.Seconds();
    state.counters["rz_start_MiB"] = rz.MiB();
    if (!base.missing && !base.seconds.empty()) {
        state.counters["base_start_s"] = base.Seconds();
        state.counters["base_start_MiB"] = base.MiB();
        state.counters["rz_over_base_start"] = PairedRatio(rz.seconds, base.seconds);
    }
    if (ng.missing)
        return;
    state.counters["ng_start_s"] = ng.Seconds();
    state.counters["ng_start_MiB"] = ng.MiB();
    state.counters["rz_over_ng_start"] = PairedRatio(rz.seconds, ng.seconds);
}
BENCHMARK(BM_StartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LadderProcess)
    ->ArgName("nodes")
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ngspice takes minutes to factor a mesh of 20,000 nodes (some 280 s here)
// and far longer at 100,000: beyond this it is not run, and rz-solve alone
// is measured.
constexpr int kMostMeshNodesForNg = 10000;

// The square mesh, one step from rest: the argument is the side, the nodes
// its square (2,025, 10,000, 20,164 and 100,489).
void BM_MeshProcess(benchmark::State& state) {
    rzbench::MeshCase mc;
    mc.side = static_cast<int>(state.range(0));
    mc.steps = 1;
    const rzbench::CaseDir dir("rz_ladder_proc_",
                               "mesh_" + std::to_string(mc.Nodes()));
    CaseFiles files[1];
    try {
        files[0] = {dir.path() / "mesh1.qcp", dir.path() / "mesh1.cir"};
        rzbench::WriteMeshProject(mc, RZ_LIBRARY_ARCHIVE, files[0].project);
        rzbench::WriteMeshDeck(mc, files[0].deck);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Figures rz[1], ng[1], base[1];
    for (auto _ : state) {
        if (!RunBoth(state, dir, files, 1, rz, ng, mc.Nodes() <= kMostMeshNodesForNg, base))
            return;
        state.SetIterationTime(rz[0].Seconds());
    }
    ReportOneStep(state, mc.Nodes(), rz[0], ng[0], base);
}
BENCHMARK(BM_MeshProcess)
    ->ArgName("side")
    ->Arg(45)
    ->Arg(100)
    ->Arg(142)
    ->Arg(317)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);


// The square mesh at one step and at 10,000 steps, where the substitution
// and the branches' history dominate; ngspice, which fills the mesh's matrix
// in, takes about a minute for 10,000 steps at 400 nodes and a quarter of an
// hour at 10,000, so it runs the smallest only.
constexpr int kMeshSteps = 10000;
constexpr int kMostMeshNodesSteppedForNg = 400;

void BM_MeshSteppedProcess(benchmark::State& state) {
    rzbench::MeshCase mc;
    mc.side = static_cast<int>(state.range(0));
    const int nodes = mc.Nodes();
    const rzbench::CaseDir dir("rz_ladder_proc_",
                               "meshsteps_" + std::to_string(nodes));
    CaseFiles files[2];
    try {
        for (int s = 0; s < 2; ++s) {
            mc.steps = s == 0 ? 1 : kMeshSteps;
            const std::string stem = "mesh" + std::to_string(mc.steps);
            files[s] = {dir.path() / (stem + ".qcp"), dir.path() / (stem + ".cir")};
            rzbench::WriteMeshProject(mc, RZ_LIBRARY_ARCHIVE, files[s].project);
            rzbench::WriteMeshDeck(mc, files[s].deck);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Figures rz[2], ng[2];
    for (auto _ : state) {
        if (!RunBoth(state, dir, files, 2, rz, ng, nodes <= kMostMeshNodesSteppedForNg))
            return;
        state.SetIterationTime(rz[1].Seconds());
    }
    ReportOneStep(state, nodes, rz[0], ng[0]);
    const double perNodeStep = 1e9 / (static_cast<double>(kMeshSteps - 1) * nodes);
    state.counters["rz_s"] = rz[1].Seconds();
    state.counters["rz_MiB"] = rz[1].MiB();
    state.counters["rz_ns_per_node_step"] = (rz[1].Seconds() - rz[0].Seconds()) * perNodeStep;
    if (ng[0].missing || ng[1].missing || ng[1].seconds.empty())
        return;
    state.counters["ng_s"] = ng[1].Seconds();
    state.counters["rz_over_ng"] = PairedRatio(rz[1].seconds, ng[1].seconds);
    state.counters["ng_ns_per_node_step"] = (ng[1].Seconds() - ng[0].Seconds()) * perNodeStep;
}
BENCHMARK(BM_MeshSteppedProcess)
    ->ArgName("side")
    ->Arg(20)
    ->Arg(100)
    ->Arg(316)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
