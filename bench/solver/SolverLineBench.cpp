// Time per step of chains of three-phase line sections: distributed lines
// (modal travelling waves read from ring buffers) and coupled RL branches,
// at 100 and 1,000 sections, through the time loop. The loop is also given
// per section and step: it should not grow with the chain.
#include "solver/SolverThread.h"
#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverSource.h"
#include "solver/elements/lines/SolverLineRL.h"
#include "solver/elements/lines/SolverLineZ.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace rz;
using namespace rz::solver;

namespace {

constexpr double kDt = 1e-6;
constexpr double kTmax = 1e-3;

// The phase count is taken from the first node, so `nodes` must hold at least one entry and the
// other nodes should list as many phases. Two buses of three names give NumPhases 3; a load's
// {{n}, {""}} gives 1.
TDrawnData Drawn(const char* support, std::vector<double> data, std::vector<std::vector<std::string>> nodes) {
    TDrawnData d;
    d.SupportName = support;
    d.Data = std::move(data);
    d.NumPhases = static_cast<int>(nodes.front().size());
    for (auto& n : nodes) {
        TDrawnNode dn;
        dn.PhaseNames = n;
        d.Nodes.push_back(dn);
    }
    return d;
}

// Bus(2) gives B2A, B2B and B2C. Sections are joined by these names alone: section 2 ends on them
// and section 3 starts from them.
std::vector<std::string> Bus(int k) {
    const std::string b = "B" + std::to_string(k);
    return {b + "A", b + "B", b + "C"};
}

// Sources at bus 0, `sections` sections in a chain, a load at every bus.
std::unique_ptr<TSolverThread> Chain(int sections, bool distributed) {
    TRunSettings s;
    s.Timestep = kDt;
    s.Tmax = kTmax;
    s.SysFreq = 50;
    // Asks for the per-step timings, which BM_LineChain reads from Timings after the run.
    s.ShowDebugWindow = true;
    auto run = std::make_unique<TSolverThread>(s, "chain", 1);
    TRunContext& ctx = run->Context();
    TBuildOptions line;
    line.LineTerminals = true;
    const TBuildOptions plain;
    // One single-phase source for each phase, with angles of 0, -120 and -240 degrees: a balanced
    // set.
    for (int p = 0; p < 3; ++p)
        run->AddElement(std::make_unique<TSolverSource>(
            ctx, Drawn("AC1PH", {0, 1000, 50, -120.0 * p, 0, -1, 0}, {{Bus(0)[static_cast<std::size_t>(p)]}}), plain));
    // Counting starts at 1 because section k runs from bus k - 1 to bus k; bus 0 gets the sources
    // and no load. A chain of 100 sections thus has 3 sources, 100 sections and 300 single-phase
    // loads.
    for (int k = 1; k <= sections; ++k) {
        if (distributed)
            run->AddElement(std::make_unique<TSolverLineZ>(
                ctx, Drawn("LINEZT_3", {0.02, 0.2, 300, 500, 20e-6, 30e-6, 1, 2, 0}, {Bus(k - 1), Bus(k)}), line));
        else
            run->AddElement(std::make_unique<TSolverLineRL>(
                ctx, Drawn("LINERL3S", {0.3, 3e-3, 0.1, 1e-3, 1}, {Bus(k - 1), Bus(k)}), line));
        for (const std::string& n : Bus(k))
            run->AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("RESISTOR", {1e4}, {{n}, {""}}), plain));
    }
    run->Build();
    return run;
}

void BM_LineChain(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const bool distributed = state.range(1) != 0;
    // Rounded because the quotient of two decimal fractions need not be exactly 1,000 in binary.
    const double steps = std::round(kTmax / kDt);
    double loopSeconds = 0;
    for (auto _ : state) {
        // Making the elements and building the run stay out of the benchmark's own time.
        state.PauseTiming();
        auto run = Chain(sections, distributed);
        state.ResumeTiming();
        run->Execute();
        if (run->Failed)
            state.SkipWithError(run->Messages.empty() ? "failed" : run->Messages.front().c_str());
        // Ticks of 100 ns, from the first stored timing to the last, so work before the first is
        // left out. A difference of 50,000 ticks is 5 ms: over 1,000 steps 5 us a step, and with
        // 100 sections 50 ns per section and step.
        loopSeconds += static_cast<double>(run->Timings[static_cast<std::size_t>(run->TimingCount - 1)] -
                                           run->Timings[0]) * 1e-7;
    }
    state.counters["sections"] = sections;
    state.counters["loop_us_per_step"] = loopSeconds / static_cast<double>(state.iterations()) / steps * 1e6;
    state.counters["loop_ns_per_section_step"] =
        loopSeconds / static_cast<double>(state.iterations()) / steps / sections * 1e9;
}
// Each pair follows the order of ArgNames, which is how range(0) and range(1) are read.
BENCHMARK(BM_LineChain)
    ->ArgNames({"sections", "distributed"})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
