// Bounded minimiser on the 25-variable driver problem (odd variables in
// [1, 100], even ones in [-100, 100], start 3, five correction pairs), with
// the driver's own tolerances. bench/numerics/scipy_bench.py times scipy's
// L-BFGS-B on the same problem for comparison.
#include "numerics/Lbfgsb.h"

#include <benchmark/benchmark.h>

namespace {

void driver25(const rz::TReal1DArray& x, double& f, rz::TReal1DArray& g, int32_t) {
    const int n = 25;
    f = 0.25 * (x[1] - 1.0) * (x[1] - 1.0);
    for (int i = 2; i <= n; ++i)
        f += (x[i] - x[i - 1] * x[i - 1]) * (x[i] - x[i - 1] * x[i - 1]);
    f *= 4.0;
    double t1 = x[2] - x[1] * x[1];
    g[1] = 2.0 * (x[1] - 1.0) - 16.0 * x[1] * t1;
    for (int i = 2; i < n; ++i) {
        const double t2 = t1;
        t1 = x[i + 1] - x[i] * x[i];
        g[i] = 8.0 * t2 - 16.0 * x[i] * t1;
    }
    g[n] = 8.0 * t1;
}

void BM_LbfgsbDriver25(benchmark::State& state) {
    const int n = 25;
    rz::TInteger1DArray nbd(n + 1, rz::kBothBounds);
    rz::TReal1DArray l(n + 1, -100.0), u(n + 1, 100.0);
    for (int i = 1; i <= n; i += 2)
        l[i] = 1.0;
    int evaluations = 0;
    auto fun = [&](const rz::TReal1DArray& x, double& f, rz::TReal1DArray& g, int32_t iter) {
        ++evaluations;
        driver25(x, f, g, iter);
    };
    double f = 0.0;
    int32_t info = 0;
    for (auto _ : state) {
        rz::TReal1DArray x(n + 1, 3.0);
        evaluations = 0;
        rz::MinimizeLBFGSB(n, 5, x, 1e-5, 1e7 * 2.220446049250313e-16, 0.0, 0, nbd, l, u, info, f, fun);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["evaluations"] = evaluations;
    state.counters["F"] = f;
    state.counters["info"] = info;
}
BENCHMARK(BM_LbfgsbDriver25)->Unit(benchmark::kMicrosecond);

} // namespace
