/*
 * Holds what the n-phase, two-ended line elements have in common. Both constructors end in
 * SetupLine, which sizes the per-phase state once the phase count is known. Derived models then
 * take their coefficients from the dense inversion and product, check length and travel time
 * during set-up, and add their admittance blocks to the system matrix through the two stamping
 * routines. RecordOutputs reads the finished solution back phase by phase.
 */
#include "SolverLine.h"

#include "numerics/NumberText.h"

#include <cmath>
#include <utility>

namespace rz::solver {
namespace {

double Magnitude(double x) { return std::fabs(x); }
double Magnitude(const TComplex& z) { return std::hypot(z.Re, z.Im); }
bool Finite(double x) { return std::isfinite(x); }
bool Finite(const TComplex& z) { return std::isfinite(z.Re) && std::isfinite(z.Im); }

// In-place Gauss-Jordan: each column is cleared above and below its pivot while the vacated places
// collect the inverse, so a second matrix is needed only to put the columns back in order. An
// empty matrix succeeds, an all-zero one fails.
template <class T>
bool Invert(TSquare<T>& m) {
    const int n = m.N;
    double largest = 0;
    for (const T& x : m.V) {
        if (!Finite(x))
            return false;
        largest = std::max(largest, Magnitude(x));
    }
    if (n == 0)
        return true;
    if (largest == 0)
        return false;
    std::vector<int> perm(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        perm[static_cast<std::size_t>(i)] = i;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (Magnitude(m(r, c)) > Magnitude(m(p, c)))
                p = r;
        // The limit scales with the largest input entry, so small units alone do not get a matrix
        // refused. The first comparison is negated, so a NaN pivot is refused too.
        if (!(Magnitude(m(p, c)) > 1e-300 * largest) || Magnitude(m(p, c)) <= 1e-14 * largest)
            return false;
        if (p != c) {
            for (int j = 0; j < n; ++j)
                std::swap(m(p, j), m(c, j));
            std::swap(perm[static_cast<std::size_t>(p)], perm[static_cast<std::size_t>(c)]);
        }
        const T inv = T{1.0} / m(c, c);
        // The pivot's place takes the identity's 1 before the row is scaled and so ends as
        // 1/pivot: a 1 x 1 matrix of 4 becomes 1 * 0.25.
        m(c, c) = T{1.0};
        for (int j = 0; j < n; ++j)
            m(c, j) = m(c, j) * inv;
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const T f = m(r, c);
            // Cleared after f is saved, so that the loop leaves -f/pivot here, which is the
            // inverse's entry.
            m(r, c) = T{};
            for (int j = 0; j < n; ++j)
                m(r, j) = m(r, j) - f * m(c, j);
        }
    }
    // The row swaps of the factors come back as column swaps of the inverse.
    TSquare<T> out(n);
    // For {0, 1; 2, 0} the rows swap, perm is {1, 0} and m ends as {0.5, 0; 0, 1}. Moving column j
    // to column perm[j] gives the inverse {0, 0.5; 1, 0}.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out(i, perm[static_cast<std::size_t>(j)]) = m(i, j);
    m = std::move(out);
    // Finite input can still overflow during the elimination, so the result is tested as well.
    for (const T& x : m.V)
        if (!Finite(x))
            return false;
    return true;
}

template <class T>
TSquare<T> Multiply(const TSquare<T>& a, const TSquare<T>& b) {
    const int n = a.N;
    TSquare<T> c(n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const T x = a(i, k);
            for (int j = 0; j < n; ++j)
                c(i, j) = c(i, j) + x * b(k, j);
        }
    return c;
}

} // namespace

bool InvertMatrix(TLineMatrix& m) { return Invert(m); }
bool InvertMatrix(TLineCMatrix& m) { return Invert(m); }
TLineMatrix Product(const TLineMatrix& a, const TLineMatrix& b) { return Multiply(a, b); }
TLineCMatrix Product(const TLineCMatrix& a, const TLineCMatrix& b) { return Multiply(a, b); }

TSolverLine::TSolverLine(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options, const char* arena)
    : TSolverComp(run, comp, options) {
    UseArena(arena);
    SetupLine();
}

TSolverLine::TSolverLine(TRunContext& run, TCompName kind, int phases, const char* arena) : TSolverComp(run) {
    UseArena(arena);
    Kind = kind;
    // Must be set before SetupLine, which sizes the per-phase arrays by it; a count below 1
    // becomes 1.
    NumPhases = std::max(phases, 1);
    SetupLine();
}

void TSolverLine::SetupLine() {
    BranchCurrent.UseArena(Arena());
    BranchVoltage.UseArena(Arena());
    BranchCurrent.assign(static_cast<std::size_t>(NumPhases), 0.0);
    BranchVoltage.assign(static_cast<std::size_t>(NumPhases), 0.0);
    Dynamic = true;
    Recorded = Output != 0;
}

double TSolverLine::LengthFactor() {
    if (DataCount() == 0)
        return 1.0;
    if (std::fabs(GetData(DataCount())) <= 1e-12)
        SetData(DataCount(), 1.0);
    return GetData(DataCount());
}

void TSolverLine::RefuseTravelBelowStep(double tau, int mode, int modes, double dt) const {
    // Round-off of a travel time typed as the step itself is no shorter line.
    if (!(tau < dt * (1 - 1e-9)))
        return;
    Fail("The travel time " + numtext::General15(tau) + " s" +
         (modes > 1 ? " of mode " + std::to_string(mode) : std::string()) + " of line " + GetNodeName(1) + " - " +
         GetNodeName(NumPhases + 1) + " is below the time step " + numtext::General15(dt) +
         " s (the line would run as if a whole step long): take a time step of at most " +
         numtext::General15(tau) + " s, or model the line as a PI section");
}

// m is read row by row as n x n values, and a terminal with a negative row gets no entry. One
// phase with g = 0.5 in series form adds 0.5 at both diagonal places and -0.5 at both crossings,
// so each row sums to zero and only the voltage difference drives a current.
void TSolverLine::StampReal(TSparseMatrix& y, const double* m, bool series) const {
    const int n = NumPhases;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double g = m[i * n + j];
            const int32_t si = SendRow(i), sj = SendRow(j), ri = RecvRow(i), rj = RecvRow(j);
            if (si >= 0 && sj >= 0)
                y.Add(si, sj, g);
            if (ri >= 0 && rj >= 0)
                y.Add(ri, rj, g);
            if (series) {
                if (si >= 0 && rj >= 0)
                    y.Add(si, rj, -g);
                if (ri >= 0 && sj >= 0)
                    y.Add(ri, sj, -g);
            }
        }
}

void TSolverLine::StampComplex(TCSparseMatrix& y, const TLineCMatrix& m, bool series) const {
    const int n = NumPhases;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const TComplex g = m(i, j);
            const TComplex minus{-g.Re, -g.Im};
            const int32_t si = SendRow(i), sj = SendRow(j), ri = RecvRow(i), rj = RecvRow(j);
            if (si >= 0 && sj >= 0)
                y.Add(si, sj, g);
            if (ri >= 0 && rj >= 0)
                y.Add(ri, rj, g);
            if (series) {
                if (si >= 0 && rj >= 0)
                    y.Add(si, rj, minus);
                if (ri >= 0 && sj >= 0)
                    y.Add(ri, sj, minus);
            }
        }
}

void TSolverLine::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double dt, uint8_t mode) {
    if (Output == 0)
        return;
    if (addNames)
        ClearRecord();
    int n = 0;
    for (int k = 0; k < NumPhases; ++k) {
        double i = 0;
        double v = 0;
        // Outside time stepping the zeros stand, but the call is still made so that every phase
        // keeps its place in the record.
        if (mode == 0) {
            i = PresentCurrent(k);
            v = NodeValue(*WorkSpace->X, k) - NodeValue(*WorkSpace->X, k + NumPhases);
        }
        RecordBranchOutput(n, k + 1, i, v, dt, names, addNames, mode != 0);
        ++n;
    }
}

} // namespace rz::solver
