// Bessel functions over 10^6 complex arguments: 1000 moduli from 1e-3 to 1e3
// times 1000 angles in (−π/2, π/2), the grid bench/numerics/scipy_bench.py
// hands to scipy.special.kv and iv.
#include "linecable/params/Bessel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Measures Bessel function throughput by evaluating one function at every point of a fixed complex
// grid in each iteration. The grid is built once, on first use and ahead of the timing loop, and
// is shared by the three benchmarks, which differ only in the lambda they pass to the common loop.
const std::vector<rz::TComplex>& Grid() {
    static const std::vector<rz::TComplex> grid = [] {
        std::vector<rz::TComplex> z;
        z.reserve(1000000);
        for (int i = 0; i < 1000; ++i) {
            const double r = std::pow(10.0, -3.0 + 6.0 * i / 999.0);
            for (int j = 0; j < 1000; ++j) {
                // Runs from -1.5 to 1.5 rad, just inside π/2 ≈ 1.571, so every real part stays
                // positive.
                const double a = -1.5 + 3.0 * j / 999.0;
                z.push_back({r * std::cos(a), r * std::sin(a)});
            }
        }
        return z;
    }();
    return grid;
}

// An argument that raises EBesselError is counted and skipped, so the pass goes on. The real parts
// are summed only to keep the calls from being optimised away.
template <typename F>
void overGrid(benchmark::State& state, F f) {
    const auto& grid = Grid();
    double sink = 0.0;
    int64_t failures = 0;
    for (auto _ : state) {
        for (const rz::TComplex& z : grid) {
            try {
                sink += f(z).Re;
            } catch (const rz::EBesselError&) {
                ++failures;
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    // Divided by the iterations to give failures per pass over the grid.
    state.counters["failures"] = static_cast<double>(failures) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.size()));
}

void BM_BesselK0(benchmark::State& state) {
    overGrid(state, [](rz::TComplex z) { return rz::BesselK(0, z, false); });
}
void BM_BesselI0(benchmark::State& state) {
    overGrid(state, [](rz::TComplex z) { return rz::BesselI(0, z, false); });
}
void BM_BesselI1(benchmark::State& state) {
    overGrid(state, [](rz::TComplex z) { return rz::BesselI(1, z, false); });
}
BENCHMARK(BM_BesselK0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BesselI0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BesselI1)->Unit(benchmark::kMillisecond);

} // namespace
