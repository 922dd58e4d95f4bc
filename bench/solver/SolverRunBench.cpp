// Time per step of an RLC ladder through the whole run (steady state, then
// the time loop), at 2,000, 6,000 and 20,000 nodes, beside ngspice's
// transient analysis of the same ladder with the same Δt as its largest
// step and the same end time, measured in the same benchmark run. The loop
// alone is also given per node and step: it should not grow with the
// ladder. ngspice's figure includes its own set-up; it is skipped when
// ngspice is not installed.
#include "solver/SolverThread.h"
#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverSource.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace rz;
using namespace rz::solver;

namespace {

constexpr double kDt = 1e-6;
constexpr double kTmax = 1e-3;
constexpr double kR = 0.05, kL = 1e-4, kC = 1e-8;

std::string Node(char kind, int k) { return std::string(1, kind) + std::to_string(k); }

TDrawnData Drawn(const char* support, std::vector<double> data, std::vector<std::string> nodes) {
    TDrawnData d;
    d.SupportName = support;
    d.Data = std::move(data);
    for (auto& n : nodes) {
        TDrawnNode dn;
        dn.PhaseNames = {n};
        d.Nodes.push_back(dn);
    }
    return d;
}

std::unique_ptr<TSolverThread> Ladder(int sections) {
    TRunSettings s;
    s.Timestep = kDt;
    s.Tmax = kTmax;
    s.SysFreq = 50;
    s.ShowDebugWindow = true; // per-step timings
    auto run = std::make_unique<TSolverThread>(s, "ladder", 1);
    TRunContext& ctx = run->Context();
    const TBuildOptions o;
    run->AddElement(std::make_unique<TSolverSource>(ctx, Drawn("AC1PH", {0, 1000, 50, 0, 0, -1, 0}, {"A0"}), o));
    for (int k = 1; k <= sections; ++k) {
        run->AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("RESISTOR", {kR}, {Node('A', k - 1), Node('M', k)}), o));
        run->AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("IND_RP", {kL, 0}, {Node('M', k), Node('A', k)}), o));
        run->AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("CAP_RS", {kC, 0}, {Node('A', k), ""}), o));
    }
    run->Build();
    return run;
}

// Seconds ngspice takes for the same ladder from rest, or a negative value.
double NgspiceSeconds(int sections) {
    const auto dir = std::filesystem::temp_directory_path() / ("rz_ladder_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto deck = dir / "ladder.cir";
    {
        std::ofstream f(deck);
        f << "ladder\nV1 A0 0 sin(0 1000 50 0 0 90)\n";
        for (int k = 1; k <= sections; ++k)
            f << "R" << k << ' ' << Node('A', k - 1) << ' ' << Node('M', k) << ' ' << kR << "\nL" << k << ' '
              << Node('M', k) << ' ' << Node('A', k) << ' ' << kL << "\nC" << k << ' ' << Node('A', k) << " 0 " << kC
              << '\n';
        f << ".control\ntran " << kDt << ' ' << kTmax << " 0 " << kDt << " uic\n.endc\n.end\n";
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execlp("ngspice", "ngspice", "-b", deck.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(dir);
    return seconds;
}

void BM_LadderRun(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0)) / 2;
    const double steps = std::round(kTmax / kDt);
    double seconds = 0;
    double loopSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = Ladder(sections);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        run->Execute();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run->Failed)
            state.SkipWithError(run->Messages.front().c_str());
        // The loop alone: from its first stored timing to its last (100 ns ticks).
        loopSeconds += static_cast<double>(run->Timings[static_cast<std::size_t>(run->TimingCount - 1)] -
                                           run->Timings[0]) * 1e-7;
    }
    state.counters["nodes"] = 2 * sections;
    state.counters["dt_s"] = kDt;
    state.counters["tmax_s"] = kTmax;
    // The whole run (steady state and first factorisation included) and
    // the time loop alone, per step.
    state.counters["us_per_step"] = seconds / static_cast<double>(state.iterations()) / steps * 1e6;
    state.counters["loop_us_per_step"] = loopSeconds / static_cast<double>(state.iterations()) / steps * 1e6;
    state.counters["loop_ns_per_node_step"] =
        loopSeconds / static_cast<double>(state.iterations()) / steps / (2 * sections) * 1e9;
    const double ng = NgspiceSeconds(sections);
    state.counters["ngspice_us_per_step"] = ng < 0 ? -1 : ng / steps * 1e6;
}
BENCHMARK(BM_LadderRun)
    ->ArgName("nodes")
    ->Arg(2000)
    ->Arg(6000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
