// The sparse LU of the nodal matrices beside an established sparse LU
// library (KLU, linked into this benchmark only) on the same matrices in the
// same run: an RLC ladder of 10,000 nodes, a 100 × 100 mesh with
// conductances over ±3 decades, and two networks of 5,000 buses and average
// degree 3: a random graph, whose lines may join any two buses, and a grid
// laid out in the plane, whose lines join neighbours only, as power systems
// are built; the grid's factors hold 14 times fewer entries. Each matrix is
// numbered by FillReducingOrder first.
//
// Each benchmark iteration times our step and KLU's step one after the
// other, so both see the same load on a shared machine. The counters give
// the medians over the iterations in microseconds and their ratio (ours over
// KLU's). Every step includes one substitution on both sides: factor is
// Solve from row 0 on a freshly filled matrix against klu_factor + klu_solve,
// refactor is Solve from row 0 with new numbers on the kept pattern against
// klu_refactor + klu_solve, solve is Solve reusing the factors against
// klu_solve.
#include "numerics/FillReducingOrder.h"
#include "numerics/SparseMatrix.h"

#include <benchmark/benchmark.h>
#include <suitesparse/klu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

struct Nodal {
    int n = 0;
    std::vector<std::tuple<int, int, double>> branches; // a, b, conductance
    std::vector<std::pair<int, double>> shunts;         // node, conductance to ground
};

// Series R-L sections with capacitors to ground, as companion conductances
// of a 50 µs step.
Nodal ladder(int n) {
    Nodal net;
    net.n = n;
    const double dt = 50e-6;
    for (int i = 0; i + 1 < n; ++i)
        net.branches.emplace_back(i, i + 1, 1.0 / (0.05 + 2.0 * 1e-3 / dt));
    for (int i = 0; i < n; ++i)
        net.shunts.emplace_back(i, 2.0 * 1e-6 / dt);
    net.shunts.emplace_back(0, 1e3);
    return net;
}

Nodal mesh(int side, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> decade(-3.0, 3.0);
    Nodal net;
    net.n = side * side;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int i = r * side + c;
            if (c + 1 < side)
                net.branches.emplace_back(i, i + 1, std::pow(10.0, decade(gen)));
            if (r + 1 < side)
                net.branches.emplace_back(i, i + side, std::pow(10.0, decade(gen)));
            if (r == 0 || c == 0 || r + 1 == side || c + 1 == side)
                net.shunts.emplace_back(i, std::pow(10.0, decade(gen)));
        }
    return net;
}

// A random tree joins all buses; further random lines bring the average
// degree to 3; a tenth of the buses carry a load to ground.
Nodal network(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> decade(-2.0, 2.0);
    std::uniform_int_distribution<int> bus(0, n - 1);
    Nodal net;
    net.n = n;
    for (int i = 1; i < n; ++i)
        net.branches.emplace_back(i, std::uniform_int_distribution<int>(0, i - 1)(gen), std::pow(10.0, decade(gen)));
    while (static_cast<int>(net.branches.size()) < 3 * n / 2) {
        const int a = bus(gen), b = bus(gen);
        if (a != b)
            net.branches.emplace_back(a, b, std::pow(10.0, decade(gen)));
    }
    for (int i = 0; i < n; i += 10)
        net.shunts.emplace_back(i, std::pow(10.0, decade(gen)));
    return net;
}

// Buses placed at random in the unit square, each linked to the nearest bus
// placed before it (a connected tree of short lines) and every second one
// also to the second nearest (the meshes); a third of the buses carry a load
// to ground.
Nodal grid(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> decade(-1.0, 1.0);
    Nodal net;
    net.n = n;
    std::vector<std::pair<double, double>> at(static_cast<size_t>(n));
    for (auto& p : at)
        p = {unit(gen), unit(gen)};
    auto dist2 = [&](int a, int b) {
        const double dx = at[a].first - at[b].first, dy = at[a].second - at[b].second;
        return dx * dx + dy * dy;
    };
    for (int i = 1; i < n; ++i) {
        int nearest = 0, second = -1;
        for (int j = 1; j < i; ++j) {
            if (dist2(i, j) < dist2(i, nearest)) {
                second = nearest;
                nearest = j;
            } else if (second == -1 || dist2(i, j) < dist2(i, second)) {
                second = j;
            }
        }
        net.branches.emplace_back(i, nearest, std::pow(10.0, decade(gen)));
        if (second != -1 && i % 2 == 0)
            net.branches.emplace_back(i, second, std::pow(10.0, decade(gen)));
    }
    for (int i = 0; i < n; i += 3)
        net.shunts.emplace_back(i, 0.01 * std::pow(10.0, decade(gen)));
    return net;
}

// The matrix renumbered by FillReducingOrder, as (row, col, value) entries
// and in compressed columns for KLU; `scale` varies the numbers only.
struct Ordered {
    int n = 0;
    std::vector<std::tuple<int, int, double>> entries;
    // The same numbers as the branches and shunts enter them one by one, in
    // the order of the network's lists, as a solver stamps its components.
    std::vector<std::tuple<int, int, double>> stamps;
    std::vector<int> colStart, rows;
    std::vector<double> values;
};

Ordered order(const Nodal& net, double scale) {
    std::vector<std::pair<int32_t, int32_t>> links;
    for (auto [a, b, g] : net.branches)
        links.emplace_back(a, b);
    const std::vector<int32_t> byPos = rz::FillReducingOrder(net.n, links);
    std::vector<int> pos(static_cast<size_t>(net.n));
    for (int p = 0; p < net.n; ++p)
        pos[byPos[p]] = p;

    Ordered m;
    std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(net.n));
    auto add = [&](int r, int c, double v) {
        m.stamps.emplace_back(r, c, v);
        auto& col = cols[c];
        for (auto& [row, x] : col)
            if (row == r) {
                x += v;
                return;
            }
        col.emplace_back(r, v);
    };
    int k = 0;
    for (auto [a, b, g] : net.branches) {
        const double v = g * scale * (1.0 + 0.1 * (k++ % 7));
        add(pos[a], pos[a], v);
        add(pos[b], pos[b], v);
        add(pos[a], pos[b], -v);
        add(pos[b], pos[a], -v);
    }
    for (auto [a, g] : net.shunts)
        add(pos[a], pos[a], g * scale);

    m.n = net.n;
    m.colStart.push_back(0);
    for (int c = 0; c < net.n; ++c) {
        std::sort(cols[c].begin(), cols[c].end());
        for (auto [r, v] : cols[c]) {
            m.entries.emplace_back(r, c, v);
            m.rows.push_back(r);
            m.values.push_back(v);
        }
        m.colStart.push_back(static_cast<int>(m.rows.size()));
    }
    return m;
}

// Our matrix as a solver fills it, stamp after stamp; the sums come out as
// KLU's values, which were added up in the same order.
std::unique_ptr<rz::TSparseMatrix> filled(const Ordered& m) {
    auto s = std::make_unique<rz::TSparseMatrix>(m.n, m.n, static_cast<int32_t>(m.entries.size()), nullptr);
    for (auto [r, c, v] : m.stamps)
        s->Add(r, c, v);
    return s;
}

void setValues(rz::TSparseMatrix& s, const Ordered& m) {
    for (auto [r, c, v] : m.entries)
        s.SetValue(r, c, v);
}

std::vector<double> rhs(int n) {
    std::vector<double> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        b[i] = std::sin(0.37 * i + 1.0);
    return b;
}

// One KLU setup on a matrix: the analysis is made once, outside the timing.
class Klu {
public:
    explicit Klu(const Ordered& m) : m_(m) {
        klu_defaults(&common_);
        symbolic_ = klu_analyze(m.n, const_cast<int*>(m.colStart.data()), const_cast<int*>(m.rows.data()), &common_);
    }
    ~Klu() {
        freeNumeric();
        klu_free_symbolic(&symbolic_, &common_);
    }
    Klu(const Klu&) = delete;
    Klu& operator=(const Klu&) = delete;

    bool ok() const { return symbolic_ != nullptr && common_.status == KLU_OK; }
    void freeNumeric() {
        if (numeric_)
            klu_free_numeric(&numeric_, &common_);
    }
    void factor(const std::vector<double>& values) {
        numeric_ = klu_factor(const_cast<int*>(m_.colStart.data()), const_cast<int*>(m_.rows.data()),
                              const_cast<double*>(values.data()), symbolic_, &common_);
    }
    void refactor(const std::vector<double>& values) {
        klu_refactor(const_cast<int*>(m_.colStart.data()), const_cast<int*>(m_.rows.data()),
                     const_cast<double*>(values.data()), symbolic_, numeric_, &common_);
    }
    void solve(std::vector<double>& bx) { klu_solve(symbolic_, numeric_, m_.n, 1, bx.data(), &common_); }
    double entries() const {
        return numeric_ ? double(numeric_->lnz) + numeric_->unz - m_.n + numeric_->nzoff : 0.0;
    }

private:
    const Ordered& m_;
    klu_common common_{};
    klu_symbolic* symbolic_ = nullptr;
    klu_numeric* numeric_ = nullptr;
};

using Clock = std::chrono::steady_clock;

double micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

enum class Step { Factor, Solve, Refactor };

void compare(benchmark::State& state, const Nodal& net, Step step) {
    const Ordered m = order(net, 1.0);
    const Ordered other = order(net, 1.7); // same pattern, other numbers
    Klu klu(m);
    if (!klu.ok()) {
        state.SkipWithError("klu_analyze failed");
        return;
    }
    const std::vector<double> b = rhs(m.n);
    rz::TVector tb(m.n, false), tx;
    std::copy(b.begin(), b.end(), tb.Re.begin());
    std::vector<double> kx;

    std::unique_ptr<rz::TSparseMatrix> ours = filled(m);
    ours->Solve(tb, tx, 0);
    klu.factor(m.values);
    std::vector<double> oursTimes, kluTimes;
    bool flip = false;
    for (auto _ : state) {
        double t = 0.0, k = 0.0;
        switch (step) {
        case Step::Factor: {
            state.PauseTiming();
            ours = filled(m);
            klu.freeNumeric();
            kx = b;
            state.ResumeTiming();
            auto t0 = Clock::now();
            ours->Solve(tb, tx, 0);
            auto t1 = Clock::now();
            klu.factor(m.values);
            klu.solve(kx);
            auto t2 = Clock::now();
            t = micros(t0, t1);
            k = micros(t1, t2);
            break;
        }
        case Step::Solve: {
            kx = b;
            auto t0 = Clock::now();
            ours->Solve(tb, tx, std::numeric_limits<int32_t>::max());
            auto t1 = Clock::now();
            klu.solve(kx);
            auto t2 = Clock::now();
            t = micros(t0, t1);
            k = micros(t1, t2);
            break;
        }
        case Step::Refactor: {
            state.PauseTiming();
            flip = !flip;
            const Ordered& now = flip ? other : m;
            setValues(*ours, now);
            kx = b;
            state.ResumeTiming();
            auto t0 = Clock::now();
            ours->Solve(tb, tx, 0);
            auto t1 = Clock::now();
            klu.refactor(now.values);
            klu.solve(kx);
            auto t2 = Clock::now();
            t = micros(t0, t1);
            k = micros(t1, t2);
            break;
        }
        }
        oursTimes.push_back(t);
        kluTimes.push_back(k);
        benchmark::DoNotOptimize(tx.Re.data());
        benchmark::DoNotOptimize(kx.data());
    }
    if (step == Step::Refactor && ours->Counts().full != 1) {
        state.SkipWithError("a refactor took the full path");
        return;
    }
    double diff = 0.0, scale = 0.0;
    for (int i = 0; i < m.n; ++i) {
        diff = std::max(diff, std::fabs(tx.Re[i] - kx[i]));
        scale = std::max(scale, std::fabs(kx[i]));
    }
    const double ourMedian = median(oursTimes), kluMedian = median(kluTimes);
    state.counters["ours_us"] = ourMedian;
    state.counters["klu_us"] = kluMedian;
    state.counters["ratio"] = kluMedian > 0.0 ? ourMedian / kluMedian : 0.0;
    state.counters["ours_lu"] = static_cast<double>(ours->FactorEntries());
    state.counters["klu_lu"] = klu.entries();
    state.counters["rel_diff"] = scale > 0.0 ? diff / scale : 0.0;
}

const Nodal& ladderNet() {
    static const Nodal n = ladder(10000);
    return n;
}
const Nodal& meshNet() {
    static const Nodal n = mesh(100, 7);
    return n;
}
const Nodal& networkNet() {
    static const Nodal n = network(5000, 11);
    return n;
}

const Nodal& gridNet() {
    static const Nodal n = grid(5000, 17);
    return n;
}

void BM_LadderFactor(benchmark::State& s) { compare(s, ladderNet(), Step::Factor); }
void BM_LadderSolve(benchmark::State& s) { compare(s, ladderNet(), Step::Solve); }
void BM_LadderRefactor(benchmark::State& s) { compare(s, ladderNet(), Step::Refactor); }
void BM_MeshFactor(benchmark::State& s) { compare(s, meshNet(), Step::Factor); }
void BM_MeshSolve(benchmark::State& s) { compare(s, meshNet(), Step::Solve); }
void BM_MeshRefactor(benchmark::State& s) { compare(s, meshNet(), Step::Refactor); }
void BM_NetworkFactor(benchmark::State& s) { compare(s, networkNet(), Step::Factor); }
void BM_NetworkSolve(benchmark::State& s) { compare(s, networkNet(), Step::Solve); }
void BM_NetworkRefactor(benchmark::State& s) { compare(s, networkNet(), Step::Refactor); }
void BM_GridFactor(benchmark::State& s) { compare(s, gridNet(), Step::Factor); }
void BM_GridSolve(benchmark::State& s) { compare(s, gridNet(), Step::Solve); }
void BM_GridRefactor(benchmark::State& s) { compare(s, gridNet(), Step::Refactor); }

} // namespace

BENCHMARK(BM_LadderFactor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LadderSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LadderRefactor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshFactor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshRefactor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkFactor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkRefactor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridFactor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridRefactor)->Unit(benchmark::kMicrosecond);
