// LU solution of dense systems: one decomposition plus one solution per
// iteration, the way a caller that meets a fresh matrix uses it.
#include "numerics/VectorMatrix.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

rz::Matrix randomSystem(int n, bool complex, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    rz::Matrix a;
    a.SetSize(n, n, complex);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            a.Re[r][c] = dist(gen);
            if (complex)
                a.Im[r][c] = dist(gen);
        }
    return a;
}

void luSolve(benchmark::State& state, bool complex) {
    const int n = static_cast<int>(state.range(0));
    rz::Matrix a = randomSystem(n, complex, 42);
    rz::Vector b;
    b.SetSize(n, false);
    for (int i = 0; i < n; ++i)
        b.Re[i] = 1.0 + i % 7;
    rz::Vector x;
    for (auto _ : state) {
        rz::LUSolve(a, b, true, x);
        benchmark::DoNotOptimize(x.Re.data());
    }
    state.SetComplexityN(n);
}

void BM_LUSolveReal(benchmark::State& state) { luSolve(state, false); }
void BM_LUSolveComplex(benchmark::State& state) { luSolve(state, true); }

// Solving again from kept factors, the case the factors are stored for.
void BM_LUResolveReal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    rz::Matrix a = randomSystem(n, false, 7);
    rz::LUDecompose(a);
    rz::Vector b;
    b.SetSize(n, false);
    b.Fill(1.0);
    rz::Vector x;
    for (auto _ : state) {
        rz::LUSolve(a, b, false, x);
        benchmark::DoNotOptimize(x.Re.data());
    }
}

} // namespace

BENCHMARK(BM_LUSolveReal)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LUSolveComplex)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LUResolveReal)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
