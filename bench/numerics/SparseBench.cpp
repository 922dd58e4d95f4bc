// Sparse LU factorisation and solution of nodal matrices (a ladder and a
// square mesh of conductances, with shunts to ground) against the dense LU on
// the same matrix where the dense matrix is small enough.
#include "numerics/SparseMatrix.h"
#include "numerics/VectorMatrix.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

namespace {

using Entries = std::vector<std::tuple<int, int, double>>;

void branch(Entries& e, int a, int b, double g) {
    e.emplace_back(a, a, g);
    e.emplace_back(b, b, g);
    e.emplace_back(a, b, -g);
    e.emplace_back(b, a, -g);
}

// Series conductances spread over several decades, shunts to ground at
// every node.
double conductance(int k) { return std::pow(10.0, (k * 37 % 11) - 5.0); }

Entries ladder(int n) {
    Entries e;
    for (int i = 0; i + 1 < n; ++i)
        branch(e, i, i + 1, conductance(i));
    for (int i = 0; i < n; ++i)
        e.emplace_back(i, i, 1e-3 * conductance(i + 3));
    return e;
}

Entries mesh(int n) {
    const int side = static_cast<int>(std::lround(std::sqrt(double(n))));
    Entries e;
    int k = 0;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int i = r * side + c;
            if (c + 1 < side)
                branch(e, i, i + 1, conductance(k++));
            if (r + 1 < side)
                branch(e, i, i + side, conductance(k++));
            e.emplace_back(i, i, 1e-3 * conductance(i));
        }
    return e;
}

int dimOf(const Entries& e) {
    int n = 0;
    for (auto [r, c, v] : e)
        n = std::max(n, r + 1);
    return n;
}

// Solve from row 0 on unchanged numbers: after the first call this is the
// numbers-only refactorisation on the kept pattern (SparseKluBench times the
// full path on its own).
void sparseFactorSolve(benchmark::State& state, Entries (*build)(int)) {
    const Entries e = build(static_cast<int>(state.range(0)));
    const int n = dimOf(e);
    rz::TSparseMatrix m(n, n, 20 * n, nullptr);
    for (auto [r, c, v] : e)
        m.Add(r, c, v);
    rz::TVector b(n, false), x;
    b.SetValue(0, 1.0);
    for (auto _ : state) {
        m.Solve(b, x, 0);
        benchmark::DoNotOptimize(x.Re.data());
    }
    state.counters["nodes"] = n;
}

// Substitution alone, from kept factors: every time step of a run without
// switching.
void sparseResolve(benchmark::State& state, Entries (*build)(int)) {
    const Entries e = build(static_cast<int>(state.range(0)));
    const int n = dimOf(e);
    rz::TSparseMatrix m(n, n, 20 * n, nullptr);
    for (auto [r, c, v] : e)
        m.Add(r, c, v);
    rz::TVector b(n, false), x;
    b.SetValue(0, 1.0);
    m.Solve(b, x, 0);
    for (auto _ : state) {
        m.Solve(b, x, std::numeric_limits<int32_t>::max());
        benchmark::DoNotOptimize(x.Re.data());
    }
}

void denseFactorSolve(benchmark::State& state, Entries (*build)(int)) {
    const Entries e = build(static_cast<int>(state.range(0)));
    const int n = dimOf(e);
    rz::Matrix a;
    a.SetSize(n, n, false);
    for (auto [r, c, v] : e)
        a.Re[r][c] += v;
    rz::Vector b, x;
    b.SetSize(n, false);
    b.Re[0] = 1.0;
    for (auto _ : state) {
        rz::LUSolve(a, b, true, x);
        benchmark::DoNotOptimize(x.Re.data());
    }
}

void BM_SparseLadder(benchmark::State& s) { sparseFactorSolve(s, ladder); }
void BM_SparseMesh(benchmark::State& s) { sparseFactorSolve(s, mesh); }
void BM_SparseLadderResolve(benchmark::State& s) { sparseResolve(s, ladder); }
void BM_SparseMeshResolve(benchmark::State& s) { sparseResolve(s, mesh); }
void BM_DenseLadder(benchmark::State& s) { denseFactorSolve(s, ladder); }
void BM_DenseMesh(benchmark::State& s) { denseFactorSolve(s, mesh); }

} // namespace

BENCHMARK(BM_SparseLadder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseMesh)->Arg(1024)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseLadderResolve)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseMeshResolve)->Arg(1024)->Arg(10000)->Unit(benchmark::kMicrosecond);
// 10,000 nodes dense would need 800 MB and minutes per factorisation.
BENCHMARK(BM_DenseLadder)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseMesh)->Arg(1024)->Unit(benchmark::kMillisecond);
