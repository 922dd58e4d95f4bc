// Sparse matrices: element storage, pivot choice, zero-pivot repair with its
// log line, reuse and partial refactorisation of the factors, and solutions
// checked against the dense LU on random nodal networks whose conductances
// spread over ten decades.
#include "numerics/SparseMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sparse_matrix_test {

using namespace rz;

namespace {

class RecordingOwner : public SparseOwner {
public:
    void WriteString(std::string_view text) override { log += text; }
    std::string NodeName(int32_t row) const override { return "NODE" + std::to_string(row) + "XYZ"; }
    std::string log;
};

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

struct Network {
    int n = 0;
    std::vector<std::tuple<int, int, double>> entries; // row, col, value
    std::vector<int> part; // per entry: the branch, shunt or source it belongs to
};

// A connected random network: a random spanning tree plus extra branches,
// each a conductance of 10^u with u uniform in [-5, 5], a few shunts to
// ground, and `sources` ideal-source rows (zero diagonal) appended after the
// nodes, the way modified nodal equations hold them.
Network randomNodal(int nodes, int sources, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> decade(-5.0, 5.0);
    std::uniform_int_distribution<int> pick(0, nodes - 1);
    Network net;
    net.n = nodes + sources;
    auto branch = [&](int a, int b, double g) {
        net.entries.emplace_back(a, a, g);
        net.entries.emplace_back(b, b, g);
        net.entries.emplace_back(a, b, -g);
        net.entries.emplace_back(b, a, -g);
        net.part.insert(net.part.end(), 4, static_cast<int>(net.part.size()));
    };
    for (int i = 1; i < nodes; ++i)
        branch(i, std::uniform_int_distribution<int>(0, i - 1)(gen), std::pow(10.0, decade(gen)));
    for (int k = 0; k < nodes; ++k) {
        const int a = pick(gen), b = pick(gen);
        if (a != b)
            branch(a, b, std::pow(10.0, decade(gen)));
    }
    for (int k = 0; k < nodes / 10 + 1; ++k) {
        const int a = pick(gen);
        net.entries.emplace_back(a, a, std::pow(10.0, decade(gen)));
        net.part.push_back(static_cast<int>(net.part.size()));
    }
    for (int s = 0; s < sources; ++s) {
        const int row = nodes + s;
        const int node = pick(gen);
        net.entries.emplace_back(row, node, 1.0);
        net.entries.emplace_back(node, row, 1.0);
        net.part.insert(net.part.end(), 2, static_cast<int>(net.part.size()));
    }
    return net;
}

void fill(TSparseMatrix& m, const Network& net) {
    for (auto [r, c, v] : net.entries)
        m.Add(r, c, v);
}

Matrix dense(const Network& net) {
    Matrix a;
    a.SetSize(net.n, net.n, false);
    for (auto [r, c, v] : net.entries)
        a.Re[r][c] += v;
    return a;
}

double relativeDifference(const std::vector<double>& x, const std::vector<double>& y) {
    double num = 0.0, den = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        num = std::max(num, std::fabs(x[i] - y[i]));
        den = std::max(den, std::fabs(y[i]));
    }
    return num / den;
}

// ‖A x − b‖∞ / (‖A‖∞ ‖x‖∞ + ‖b‖∞): small for a backward-stable solution.
double scaledResidual(const Network& net, const std::vector<double>& x, const std::vector<double>& b) {
    std::vector<double> r(b.size(), 0.0), rowSum(b.size(), 0.0);
    for (auto [i, j, v] : net.entries) {
        r[i] += v * x[j];
        rowSum[i] += std::fabs(v);
    }
    double num = 0.0, anorm = 0.0, xnorm = 0.0, bnorm = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        num = std::max(num, std::fabs(r[i] - b[i]));
        anorm = std::max(anorm, rowSum[i]);
        xnorm = std::max(xnorm, std::fabs(x[i]));
        bnorm = std::max(bnorm, std::fabs(b[i]));
    }
    return num / (anorm * xnorm + bnorm);
}

} // namespace

TEST(SparseStorage, AddSetAndGet) {
    TSparseMatrix m(3, 3, 4, nullptr);
    m.Add(0, 0, 1e-13);
    EXPECT_EQ(m.Count(), 0);
    m.SetValue(0, 1, 0.0);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m.GetValue(0, 1), 0.0);
    m.Add(1, 1, 2.0);
    m.Add(1, 1, -2.0);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.GetValue(1, 1), 0.0);
    m.Add(-1, 0, 5.0);
    m.SetValue(0, -1, 5.0);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.GetValue(-1, 0), 0.0);
    EXPECT_EQ(m.GetValue(7, 0), 0.0);
    // Elements beyond the capacity and the dimension grow both.
    for (int i = 0; i < 6; ++i)
        m.Add(i, i, 1.0 + i);
    EXPECT_EQ(m.Dim(), 6);
    EXPECT_EQ(m.ActiveDim(), 3);
    EXPECT_GE(m.Capacity(), m.Count());
    EXPECT_EQ(m.GetValue(5, 5), 6.0);

    TCSparseMatrix c(2, 2, 2, nullptr);
    c.Add(0, 0, TComplex(0, 1e-13));
    EXPECT_EQ(c.Count(), 0);
    c.Add(0, 0, TComplex(1, 2));
    c.Add(0, 0, TComplex(1, 2));
    EXPECT_EQ(c.GetValue(0, 0), TComplex(2, 4));
    c.Reset();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.GetValue(0, 0), TComplex());
}

TEST(SparseStorage, UniqueListAndConnectedParts) {
    TUniqueIdxList list(1);
    std::vector<bool> added;
    for (int v : {5, 3, 5, 9})
        added.push_back(list.Add(v));
    EXPECT_EQ(added, (std::vector<bool>{true, true, false, true}));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), 3);
    EXPECT_EQ(list.Get(1), 5);
    EXPECT_EQ(list.Get(2), 9);
    EXPECT_EQ(list.Get(3), 0);

    // Two separate parts: a ladder 0-1-2-3 and a pair 4-5.
    TSparseMatrix m(6, 6, 20, nullptr);
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {4, 5}}) {
        m.Add(a, a, 1);
        m.Add(b, b, 1);
        m.Add(a, b, -1);
        m.Add(b, a, -1);
    }
    TUniqueIdxList part;
    m.CollectConnected(part, 2);
    ASSERT_EQ(part.Count(), 4);
    EXPECT_EQ(part.Get(0), 0);
    EXPECT_EQ(part.Get(3), 3);
    TUniqueIdxList other;
    m.CollectConnected(other, 5);
    EXPECT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Get(0), 4);
}

TEST(SparsePivot, LargestOrSparserCandidate) {
    // Column 0 holds 0 (row 0), 5 (row 1) and 7 (row 2).
    auto build = [](auto& m, bool row1Longer) {
        m.SetValue(0, 0, 0.0);
        m.SetValue(0, 1, 1.0);
        m.SetValue(0, 2, 1.0);
        m.SetValue(1, 0, 5.0);
        m.SetValue(1, 1, 2.0);
        m.SetValue(2, 0, 7.0);
        m.SetValue(2, 2, 3.0);
        if (row1Longer)
            m.SetValue(1, 2, 1.0);
    };
    {
        TSparseMatrix m(3, 3, 10, nullptr);
        build(m, true);
        TVector b(3, false), x;
        m.Solve(b, x, 0);
        EXPECT_EQ(m.RowOrder()[0], 2); // largest, and not longer than row 1
        EXPECT_EQ(m.FactorPlace(2), 0);
    }
    {
        // Row 2 made longer: row 1 is within the threshold and sparser.
        TSparseMatrix m(3, 3, 10, nullptr);
        build(m, false);
        m.SetValue(2, 1, 1.0);
        TVector b(3, false), x;
        m.Solve(b, x, 0);
        EXPECT_EQ(m.RowOrder()[0], 1);
    }
    {
        TCSparseMatrix m(3, 3, 10, nullptr);
        build(m, false);
        TCVector b(3), x(3);
        m.Solve(b, x, 0);
        EXPECT_EQ(m.RowOrder()[0], 2);
    }
}

TEST(SparsePivot, ZeroColumnIsRepairedAndLogged) {
    RecordingOwner owner;
    TSparseMatrix m(3, 3, 10, &owner);
    m.Add(0, 0, 2.0);
    m.Add(2, 2, 4.0);
    m.Add(1, 0, 1.0); // column 1 is empty
    TVector b(3, false), x;
    b.SetValue(0, 2.0);
    b.SetValue(1, 1e-8);
    b.SetValue(2, 8.0);
    EXPECT_TRUE(m.Solve(b, x, 0));
    EXPECT_EQ(owner.log, "###WARNING. Pivot element is zero at node NODE1X. Add conductance 1e-8 S to ground\r\n");
    EXPECT_DOUBLE_EQ(x.GetValue(0), 1.0);
    EXPECT_NEAR(x.GetValue(1), 1.0 - 1e8 * 1.0 * 1.0, 1e-3); // (1e-8 − 1) / 1e-8
    EXPECT_DOUBLE_EQ(x.GetValue(2), 2.0);

    RecordingOwner log;
    TCSparseMatrix c(2, 2, 4, &log);
    c.Add(0, 0, TComplex(1, 1));
    TCVector cb{TComplex(1, 1), TComplex(0, 0)}, cx;
    EXPECT_TRUE(c.Solve(cb, cx, 0));
    EXPECT_EQ(log.log, "###WARNING. Pivot element is zero in column 1. Add conductance 1e-8 S to ground\r\n");
    ASSERT_EQ(cx.size(), 2u);
    EXPECT_NEAR(cx[0].Re, 1.0, 1e-15);
}

TEST(SparseSolve, ReuseShortVectorsAndGrowth) {
    const Network net = randomNodal(30, 2, 17);
    TSparseMatrix m(net.n, net.n, 20 * net.n, nullptr);
    fill(m, net);
    TVector b(3, false), x(1, false); // shorter than Dim on both sides
    b.SetValue(0, 1.0);
    b.SetValue(2, -2.0);
    ASSERT_TRUE(m.Solve(b, x, 0));
    ASSERT_EQ(x.Count, net.n);
    const std::vector<double> first = x.Re;
    const int lastFill = m.LULast();
    TVector x2;
    m.Solve(b, x2, net.n); // reuse the factors untouched
    EXPECT_EQ(x2.Re, first);
    m.Solve(b, x2, kMaxInt);
    EXPECT_EQ(x2.Re, first);
    EXPECT_EQ(m.LULast(), lastFill);
    std::vector<double> full(net.n, 0.0);
    full[0] = 1.0;
    full[2] = -2.0;
    EXPECT_LT(scaledResidual(net, first, full), 1e-15);
}

TEST(SparseSolve, MatchesDenseOnRandomNodalNetworks) {
    for (int nodes : {100, 250, 500}) {
        for (int sources : {0, 3}) {
            SCOPED_TRACE(std::to_string(nodes) + " nodes, " + std::to_string(sources) + " sources");
            const Network net = randomNodal(nodes, sources, static_cast<unsigned>(nodes * 7 + sources));
            TSparseMatrix m(net.n, net.n, 20 * net.n, nullptr);
            fill(m, net);
            std::mt19937 gen(nodes);
            std::uniform_real_distribution<double> dist(-1.0, 1.0);
            TVector b(net.n, false), x;
            Vector bd;
            bd.SetSize(net.n, false);
            for (int i = 0; i < net.n; ++i)
                bd.Re[i] = b.Re[i] = dist(gen);
            ASSERT_TRUE(m.Solve(b, x, 0));
            Matrix a = dense(net);
            Vector xd;
            LUSolve(a, bd, true, xd);
            EXPECT_LT(scaledResidual(net, x.Re, b.Re), 1e-15);
            EXPECT_LT(relativeDifference(x.Re, xd.Re), 1e-6);
        }
    }
}

TEST(SparseSolve, PartialRefactorisationEqualsFullOne) {
    const Network net = randomNodal(200, 2, 99);
    TSparseMatrix m(net.n, net.n, 20 * net.n, nullptr);
    fill(m, net);
    TVector b(net.n, false), x;
    for (int i = 0; i < net.n; ++i)
        b.Re[i] = std::sin(i + 1.0);
    m.Solve(b, x, 0);

    // A switch closes between two nodes whose factor rows lie late: only
    // rows from the smaller place on are refactored.
    std::vector<int> byPlace(net.n);
    for (int r = 0; r < net.n; ++r)
        byPlace[m.FactorPlace(r)] = r;
    const int a = byPlace[150], c = byPlace[180];
    ASSERT_LT(a, 200);
    ASSERT_LT(c, 200);
    Network changed = net;
    for (auto [r, k, v] : std::vector<std::tuple<int, int, double>>{{a, a, 1e3}, {c, c, 1e3}, {a, c, -1e3}, {c, a, -1e3}}) {
        m.Add(r, k, v);
        changed.entries.emplace_back(r, k, v);
    }
    const int from = std::min(m.FactorPlace(a), m.FactorPlace(c));
    EXPECT_EQ(from, 150);
    TVector partial;
    m.Solve(b, partial, from);

    TSparseMatrix fresh(net.n, net.n, 20 * net.n, nullptr);
    fill(fresh, changed);
    TVector full;
    fresh.Solve(b, full, 0);
    EXPECT_LT(relativeDifference(partial.Re, full.Re), 1e-9);
    EXPECT_LT(scaledResidual(changed, partial.Re, b.Re), 1e-15);

    // The complex matrix takes a matrix row.
    TCSparseMatrix cm(net.n, net.n, 20 * net.n, nullptr), cfresh(net.n, net.n, 20 * net.n, nullptr);
    for (auto [r, k, v] : net.entries)
        cm.Add(r, k, TComplex(v, r == k ? 0.1 * v : 0.0));
    for (auto [r, k, v] : changed.entries)
        cfresh.Add(r, k, TComplex(v, r == k ? 0.1 * v : 0.0));
    TCVector cb(net.n), cx, cfull;
    for (int i = 0; i < net.n; ++i)
        cb[i] = TComplex(std::cos(i + 1.0), 0.5);
    cm.Solve(cb, cx, 0);
    const int placeA = cm.FactorPlace(a), placeC = cm.FactorPlace(c);
    for (auto [r, k, v] : std::vector<std::tuple<int, int, double>>{{a, a, 1e3}, {c, c, 1e3}, {a, c, -1e3}, {c, a, -1e3}})
        cm.Add(r, k, TComplex(v, r == k ? 0.1 * v : 0.0));
    cm.Solve(cb, cx, placeA < placeC ? a : c);
    cfresh.Solve(cb, cfull, 0);
    double worst = 0.0, scale = 0.0;
    for (int i = 0; i < net.n; ++i) {
        worst = std::max(worst, CAbs(cx[i] - cfull[i]));
        scale = std::max(scale, CAbs(cfull[i]));
    }
    EXPECT_LT(worst / scale, 1e-9);
}

TEST(SparsePivot, DiagonalWinsWithinThreshold) {
    // Column 0: the diagonal 0.5 in the longer row 0, 1.0 in the shorter
    // row 1. Both pass the threshold; the diagonal wins over the sparser row.
    auto build = [](auto& m, double diag) {
        m.SetValue(0, 0, diag);
        m.SetValue(0, 1, 0.2);
        m.SetValue(0, 2, 0.2);
        m.SetValue(1, 0, 1.0);
        m.SetValue(1, 1, 3.0);
        m.SetValue(2, 2, 2.0);
    };
    for (double diag : {0.5, 0.05}) {
        SCOPED_TRACE(diag);
        const int32_t expected = diag >= kPivotThreshold ? 0 : 1;
        TSparseMatrix m(3, 3, 10, nullptr);
        build(m, diag);
        TVector b(3, false), x;
        m.Solve(b, x, 0);
        EXPECT_EQ(m.RowOrder()[0], expected);
        TCSparseMatrix c(3, 3, 10, nullptr);
        build(c, diag);
        TCVector cb(3), cx(3);
        c.Solve(cb, cx, 0);
        EXPECT_EQ(c.RowOrder()[0], expected);
    }
}

namespace {

// The same pattern with other numbers: each branch, shunt and source
// coupling scaled as a whole by a factor in [0.5, 2].
Network rescaled(const Network& net) {
    Network out = net;
    for (size_t k = 0; k < out.entries.size(); ++k) {
        const unsigned h = static_cast<unsigned>(out.part[k]) * 2654435761u;
        std::get<2>(out.entries[k]) *= 0.5 + 1.5 * ((h >> 8) % 1000) / 999.0;
    }
    return out;
}

void setAll(TSparseMatrix& m, const Network& net) {
    // Entries of one place are summed, as Add stored them.
    Matrix a = dense(net);
    for (auto [r, c, v] : net.entries)
        m.SetValue(r, c, a.Re[r][c]);
}

} // namespace

TEST(SparseRefactor, NumbersOnlyEqualsFullFactorisation) {
    // With and without source rows (zero diagonals, so pivots off the
    // diagonal); from row 0 and from a late factor row.
    struct Case {
        int sources;
        bool partial;
    };
    for (const Case& tc : {Case{0, false}, Case{0, true}, Case{3, false}, Case{3, true}}) {
        SCOPED_TRACE(std::to_string(tc.sources) + (tc.partial ? " sources, partial" : " sources, full"));
        Network net = randomNodal(300, tc.sources, 41);
        for (auto& [r, c, v] : net.entries) // keep to six decades so the 1e-12 is about rounding
            v = std::copysign(std::pow(std::fabs(v), 0.3), v);
        TSparseMatrix m(net.n, net.n, 20 * net.n, nullptr);
        fill(m, net);
        TVector b(net.n, false), x;
        for (int i = 0; i < net.n; ++i)
            b.Re[i] = std::cos(0.3 * i);
        m.Solve(b, x, 0);
        const auto before = m.Counts();

        Network changed = rescaled(net);
        int32_t from = 0;
        if (tc.partial) {
            // Only matrix rows held from factor row 200 on get new numbers.
            from = 200;
            Network mixed = net;
            for (size_t k = 0; k < mixed.entries.size(); ++k)
                if (m.FactorPlace(std::get<0>(mixed.entries[k])) >= from)
                    mixed.entries[k] = changed.entries[k];
            changed = mixed;
        }
        setAll(m, changed);
        TVector refactored;
        m.Solve(b, refactored, from);
        EXPECT_EQ(m.Counts().numeric, before.numeric + 1);
        EXPECT_EQ(m.Counts().full, before.full);

        TSparseMatrix fresh(net.n, net.n, 20 * net.n, nullptr);
        fill(fresh, changed);
        TVector full;
        fresh.Solve(b, full, 0);
        EXPECT_LT(relativeDifference(refactored.Re, full.Re), 1e-12);
        EXPECT_LT(scaledResidual(changed, refactored.Re, b.Re), 1e-15);
    }
}

TEST(SparseRefactor, KeptElementMapGivesTheSameNumbers) {
    // Refactorisations after the first read the elements through a map kept
    // with the pattern; the first read them from the linked rows. Back on
    // the first numbers, a refactorisation from row 0 or from a later row
    // (only rows from there on changed) must give the first solution bit for
    // bit.
    Network net = randomNodal(300, 0, 43);
    for (auto& [r, c, v] : net.entries)
        v = std::copysign(std::pow(std::fabs(v), 0.3), v);
    TSparseMatrix m(net.n, net.n, 20 * net.n, nullptr);
    fill(m, net);
    TVector b(net.n, false), first, again;
    for (int i = 0; i < net.n; ++i)
        b.Re[i] = std::sin(0.7 * i);
    m.Solve(b, first, 0);
    for (const int32_t from : {0, 150}) {
        SCOPED_TRACE(from);
        Network changed = rescaled(net);
        for (size_t k = 0; k < changed.entries.size(); ++k)
            if (m.FactorPlace(std::get<0>(changed.entries[k])) < from)
                changed.entries[k] = net.entries[k];
        setAll(m, changed);
        m.Solve(b, again, from);
        EXPECT_NE(again.Re, first.Re);
        setAll(m, net);
        m.Solve(b, again, from);
        EXPECT_EQ(again.Re, first.Re);
    }
    EXPECT_EQ(m.Counts().full, 1);
    EXPECT_EQ(m.Counts().numeric, 4);

    // A complex matrix refilled after Reset with as many elements in other
    // places is read afresh.
    TCSparseMatrix c(3, 3, 16, nullptr);
    auto diagonal = [&] {
        for (int i = 0; i < 3; ++i)
            c.SetValue(i, i, TComplex(2.0, 0.0));
    };
    diagonal();
    c.SetValue(0, 1, TComplex(1.0, 0.0));
    TCVector cb(3, TComplex(1.0, 0.0)), cx;
    c.Solve(cb, cx, 0);
    c.Reset();
    diagonal();
    c.SetValue(2, 1, TComplex(1.0, 0.0));
    c.Solve(cb, cx, 0);
    EXPECT_DOUBLE_EQ(cx[0].Re, 0.5);
    EXPECT_DOUBLE_EQ(cx[1].Re, 0.5);
    EXPECT_DOUBLE_EQ(cx[2].Re, 0.25);
}

namespace {

// Row and column indices a and b exchanged.
Network swapped(Network net, int a, int b) {
    for (auto& [r, c, v] : net.entries) {
        r = r == a ? b : (r == b ? a : r);
        c = c == a ? b : (c == b ? a : c);
    }
    return net;
}

// Couplings between random node pairs, as controlled sources stamp them: one
// element only (a pattern no longer symmetric), or both with other values.
Network coupled(Network net, int count, bool oneWay, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> pick(0, net.n - 1);
    std::uniform_real_distribution<double> g(0.01, 0.1);
    for (int k = 0; k < count; ++k) {
        const int a = pick(gen), b = pick(gen);
        if (a == b)
            continue;
        const double v = g(gen);
        net.entries.emplace_back(a, b, v);
        net.part.push_back(static_cast<int>(net.part.size()));
        if (!oneWay) {
            net.entries.emplace_back(b, a, -0.4 * v);
            net.part.push_back(static_cast<int>(net.part.size()));
        }
    }
    return net;
}

} // namespace

TEST(SparseSolve, EveryPatternKindMatchesDenseAndRefactors) {
    // A new factorisation lays out a structurally symmetric pattern from its
    // elimination tree, falls back to pivot search when a diagonal pivot
    // fails (a source row with no diagonal comes first), and finds the fill
    // row by row for an unsymmetric pattern. Each must solve as the dense LU
    // does, and a numbers-only refactorisation must equal a new one.
    struct Case {
        const char* name;
        int couplings;
        bool oneWay;
        bool sourceFirst;
    };
    for (const Case& tc : {Case{"symmetric values", 0, false, false},
                           Case{"symmetric pattern, unsymmetric values", 40, false, false},
                           Case{"source row first", 0, false, true}, Case{"unsymmetric pattern", 40, true, false},
                           Case{"unsymmetric pattern, source row first", 40, true, true}}) {
        SCOPED_TRACE(tc.name);
        Network net = randomNodal(150, 2, 5);
        for (auto& [r, c, v] : net.entries) // six decades keep the 1e-12 about rounding
            v = std::copysign(std::pow(std::fabs(v), 0.3), v);
        net = coupled(net, tc.couplings, tc.oneWay, 8);
        if (tc.sourceFirst)
            net = swapped(net, 0, net.n - 1);
        TVector b(net.n, false), x;
        Vector bd, xd;
        bd.SetSize(net.n, false);
        for (int i = 0; i < net.n; ++i)
            bd.Re[i] = b.Re[i] = std::sin(0.7 * i + 0.2);

        TSparseMatrix m(net.n, net.n, 20 * net.n, nullptr);
        fill(m, net);
        m.Solve(b, x, 0);
        Matrix a = dense(net);
        LUSolve(a, bd, true, xd);
        EXPECT_LT(relativeDifference(x.Re, xd.Re), 1e-12);
        EXPECT_LT(scaledResidual(net, x.Re, b.Re), 1e-15);

        // The complex twin: every element times (1 + 0.5i).
        const TComplex k(1.0, 0.5);
        TCSparseMatrix c(net.n, net.n, 20 * net.n, nullptr);
        for (auto [r, col, v] : net.entries)
            c.Add(r, col, TComplex(v, 0.0) * k);
        TCVector cb(net.n), cx;
        for (int i = 0; i < net.n; ++i)
            cb[i] = TComplex(b.Re[i], 0.0);
        c.Solve(cb, cx, 0);
        double worst = 0.0, scale = 0.0;
        for (int i = 0; i < net.n; ++i) {
            worst = std::max(worst, CAbs(cx[i] * k - TComplex(xd.Re[i], 0.0)));
            scale = std::max(scale, std::fabs(xd.Re[i]));
        }
        EXPECT_LT(worst / scale, 1e-12);

        const Network changed = rescaled(net);
        setAll(m, changed);
        TVector refactored, fresh;
        m.Solve(b, refactored, 0);
        TSparseMatrix other(net.n, net.n, 20 * net.n, nullptr);
        fill(other, changed);
        other.Solve(b, fresh, 0);
        EXPECT_EQ(m.Counts().numeric, 1);
        EXPECT_LT(relativeDifference(refactored.Re, fresh.Re), 1e-12);

        Matrix ac = dense(changed);
        for (auto [r, col, v] : net.entries)
            c.SetValue(r, col, TComplex(ac.Re[r][col], 0.0) * k);
        TCVector crefactored;
        c.Solve(cb, crefactored, 0);
        EXPECT_EQ(c.Counts().numeric, 1);
        worst = 0.0;
        scale = 0.0;
        for (int i = 0; i < net.n; ++i) {
            worst = std::max(worst, CAbs(crefactored[i] * k - TComplex(fresh.Re[i], 0.0)));
            scale = std::max(scale, std::fabs(fresh.Re[i]));
        }
        EXPECT_LT(worst / scale, 1e-12);
    }
}

TEST(SparseRefactor, BrokenPivotOrPatternTakesTheFullPath) {
    // Kept pivots on the diagonal; then a change each: a diagonal falling
    // below the threshold, an element outside the factors' pattern, and a
    // stored zero that becomes a value.
    struct Case {
        const char* name;
        int row, col;
        double value;
    };
    for (const Case& tc : {Case{"pivot below threshold", 0, 0, 0.05}, Case{"new element", 0, 3, 0.5},
                           Case{"stored zero filled", 2, 0, 0.5}}) {
        SCOPED_TRACE(tc.name);
        auto build = [](auto& m) {
            m.SetValue(0, 0, 4.0);
            m.SetValue(0, 1, 1.0);
            m.SetValue(1, 0, 1.0);
            m.SetValue(1, 1, 3.0);
            m.SetValue(2, 2, 2.0);
            m.SetValue(2, 0, 0.0);
            m.SetValue(3, 3, 5.0);
        };
        TSparseMatrix m(4, 4, 20, nullptr);
        build(m);
        TVector b(4, false), x;
        for (int i = 0; i < 4; ++i)
            b.Re[i] = 1.0 + i;
        m.Solve(b, x, 0);
        m.SetValue(tc.row, tc.col, tc.value);
        m.Solve(b, x, 0);
        EXPECT_EQ(m.Counts().numeric, 0);
        EXPECT_EQ(m.Counts().fallbacks, 1);
        EXPECT_EQ(m.Counts().full, 2);

        Matrix a;
        a.SetSize(4, 4, false);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                a.Re[r][c] = m.GetValue(r, c);
        Vector bd, xd;
        bd.SetSize(4, false);
        bd.Re = b.Re;
        LUSolve(a, bd, true, xd);
        EXPECT_LT(relativeDifference(x.Re, xd.Re), 1e-14);

        // The complex matrix follows the same rule.
        TCSparseMatrix c(4, 4, 20, nullptr);
        build(c);
        TCVector cb(4), cx(4);
        for (int i = 0; i < 4; ++i)
            cb[i] = TComplex(1.0 + i, 0.0);
        c.Solve(cb, cx, 0);
        c.SetValue(tc.row, tc.col, TComplex(tc.value, 0.0));
        c.Solve(cb, cx, 0);
        EXPECT_EQ(c.Counts().numeric, 0);
        EXPECT_EQ(c.Counts().fallbacks, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cx[i].Re, xd.Re[i], 1e-14 * (1.0 + std::fabs(xd.Re[i])));
    }
    // Unchanged pivots and pattern stay on the numbers-only path.
    TSparseMatrix m(2, 2, 8, nullptr);
    m.SetValue(0, 0, 4.0);
    m.SetValue(0, 1, 1.0);
    m.SetValue(1, 0, 1.0);
    m.SetValue(1, 1, 3.0);
    TVector b(2, false), x;
    m.Solve(b, x, 0);
    m.SetValue(0, 0, 0.5);
    m.Solve(b, x, 0);
    EXPECT_EQ(m.Counts().numeric, 1);
    EXPECT_EQ(m.Counts().fallbacks, 0);
}

TEST(SparseStorage, FactorPoolIsPlannedFromTheFill) {
    // A long ladder fed by a source whose row comes first (no diagonal) takes
    // the pivot search. Its factors hold a few entries a row; the pool that
    // builds them is planned from the fill the numbering gives, not from a
    // multiple of the elements the caller expected, which for 20,000 nodes
    // took tens of megabytes.
    const int nodes = 20000;
    Network net;
    net.n = nodes + 1;
    net.entries.emplace_back(0, 1, 1.0);
    net.entries.emplace_back(1, 0, 1.0);
    for (int i = 1; i <= nodes; ++i) {
        net.entries.emplace_back(i, i, 1e-2);
        if (i < nodes) {
            net.entries.emplace_back(i, i, 1.0);
            net.entries.emplace_back(i + 1, i + 1, 1.0);
            net.entries.emplace_back(i, i + 1, -1.0);
            net.entries.emplace_back(i + 1, i, -1.0);
        }
    }
    const auto capacity = static_cast<int32_t>(net.entries.size());
    TVector b(net.n, false), x;
    TCVector cb(static_cast<size_t>(net.n)), cx;
    b.Re[0] = 1.0;
    cb[0] = TComplex(1.0, 0.0);

    TSparseMatrix m(net.n, net.n, capacity, nullptr);
    fill(m, net);
    m.Solve(b, x, 0);
    EXPECT_EQ(m.Counts().full, 1);
    EXPECT_LE(m.LUCapacity(), 2 * m.FactorEntries());
    EXPECT_LT(scaledResidual(net, x.Re, b.Re), 1e-15);

    TCSparseMatrix c(net.n, net.n, capacity, nullptr);
    for (auto [r, col, v] : net.entries)
        c.Add(r, col, TComplex(v, 0.0));
    c.Solve(cb, cx, 0);
    EXPECT_LE(c.LUCapacity(), 2 * c.FactorEntries());
    for (int i = 0; i < net.n; i += 997)
        EXPECT_NEAR(cx[static_cast<size_t>(i)].Re, x.Re[i], 1e-12 * (1.0 + std::fabs(x.Re[i])));
}

}  // namespace sparse_matrix_test
