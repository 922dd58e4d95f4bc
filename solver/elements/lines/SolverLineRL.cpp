/*
 * Models coupled series resistance and inductance between two ends as a conductance matrix with a
 * history current per phase. Prepare fills [R] and [L] where the kind has a data layout, then
 * derives the trapezoidal matrices and the phasor admittance. The steady-state solution sets the
 * first history through InitFromPhasors, and from then on SeriesStep advances it once per step
 * from the previous solution. The PI section builds on the same matrices and calls SeriesStep
 * itself. Power and energy are worked out from the present solution and the history that belongs
 * to it.
 */
#include "SolverLineRL.h"

#include "solver/ElementMath.h"
#include "solver/Stamps.h"
#include "numerics/EnergyCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace rz::solver {
namespace {

using enum TCompName;

// Relies on the enumerators standing in this order. Kinds outside the range, such as those of a PI
// section, keep the [R] and [L] already written.
bool IsRLKind(TCompName k) { return k >= cnLINERL_1 && k <= cnLINERL3F; }

} // namespace

TSolverLineRL::TSolverLineRL(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverLineRL(run, comp, options, "TSolverLineRL") {}

TSolverLineRL::TSolverLineRL(TRunContext& run, TCompName kind, int phases)
    : TSolverLineRL(run, kind, phases, "TSolverLineRL") {}

TSolverLineRL::TSolverLineRL(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options,
                             const char* arena)
    : TSolverLine(run, comp, options, arena) {
    SetupRL();
}

TSolverLineRL::TSolverLineRL(TRunContext& run, TCompName kind, int phases, const char* arena)
    : TSolverLine(run, kind, phases, arena) {
    SetupRL();
}

// Sizes everything by NumPhases, so a derived constructor can write [R] and [L] as soon as this
// one has run. The arena is set before the arrays get their size.
void TSolverLineRL::SetupRL() {
    const int n = NumPhases;
    RMatrix.Resize(n);
    LMatrix.Resize(n);
    YMatrix.Resize(n);
    GMatrix.UseArena(Arena());
    HMatrix.UseArena(Arena());
    GMatrix.assign(static_cast<std::size_t>(n * n), 0.0);
    HMatrix.assign(static_cast<std::size_t>(n * n), 0.0);
    SetStateCount(n);
}

void TSolverLineRL::FillFromData() {
    const int n = NumPhases;
    const double l = LengthFactor();
    int next = 1;
    // Each call consumes the next data item, so the order of the loops below is the data layout
    // and cannot be changed freely.
    const auto value = [&] { return GetData(next++) * l; };
    const auto both = [](TLineMatrix& m, int i, int j, double x) {
        m(i, j) = x;
        m(j, i) = x;
    };
    // Self and mutual elements of a group of m transposed phases from zero-
    // and positive-sequence values: the matrix whose eigenvalues are x0
    // once and x1 m - 1 times (for three phases (x0 + 2 x1)/3 and
    // (x0 - x1)/3).
    const auto sequence = [&](TLineMatrix& m, int from, int to, double x0, double x1) {
        // For six phases with x0 = 1.2 and x1 = 0.6 the diagonal is (1.2 + 5 * 0.6) / 6 = 0.7 and
        // the rest 0.1; a row then sums to 1.2, and 0.7 - 0.1 gives 0.6.
        const double size = to - from;
        for (int i = from; i < to; ++i)
            for (int j = from; j < to; ++j)
                m(i, j) = i == j ? (x0 + (size - 1) * x1) / size : (x0 - x1) / size;
    };
    switch (Kind) {
    case cnLINERL_1: case cnLINERL_2: case cnLINERL_3: case cnLINERL_4: case cnLINERL_5:
        // The whole lower triangle of [R] comes before that of [L]: for three phases items 1 to 6,
        // then 7 to 12.
        for (TLineMatrix* m : {&RMatrix, &LMatrix})
            for (int i = 0; i < n; ++i)
                for (int j = 0; j <= i; ++j)
                    both(*m, i, j, value());
        break;
    case cnLINERL_6:
        // [R] is diagonal here and [L] follows as an upper triangle by rows. With six phases that
        // is items 1 to 6 and then 7 to 27.
        for (int k = 0; k < n; ++k)
            RMatrix(k, k) = value();
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j)
                both(LMatrix, i, j, value());
        break;
    case cnLINERL3F:
        // Full matrices by rows. Since both() writes the mirror entry too, the item read later
        // decides a pair: for three phases item 4 at (1,0) replaces item 2 at (0,1).
        for (TLineMatrix* m : {&RMatrix, &LMatrix})
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    both(*m, i, j, value());
        break;
    case cnLINERL3S:
    case cnLINERL6N:
        // Resistance and inductance alternate in the data: items 1 and 2 are zero sequence, 3 and
        // 4 positive sequence.
        sequence(RMatrix, 0, n, GetData(1) * l, GetData(3) * l);
        sequence(LMatrix, 0, n, GetData(2) * l, GetData(4) * l);
        break;
    case cnLINERL6S:
        // Items 9 and 10 couple the two circuits. In items 1 to 8 the zero-sequence pairs of both
        // circuits come first, then the positive-sequence pairs.
        for (int i = 0; i < 3; ++i)
            for (int j = 3; j < 6; ++j) {
                both(RMatrix, i, j, GetData(9) * l);
                both(LMatrix, i, j, GetData(10) * l);
            }
        sequence(RMatrix, 0, 3, GetData(1) * l, GetData(5) * l);
        sequence(LMatrix, 0, 3, GetData(2) * l, GetData(6) * l);
        sequence(RMatrix, 3, 6, GetData(3) * l, GetData(7) * l);
        sequence(LMatrix, 3, 6, GetData(4) * l, GetData(8) * l);
        break;
    case cnLINERL012: {
        // Zero-, positive- and negative-sequence values. A static branch
        // has the same impedance for both rotations (the run gate refuses
        // two, as the deck does): the phase matrix of the first two.
        sequence(RMatrix, 0, n, GetData(1) * l, GetData(3) * l);
        sequence(LMatrix, 0, n, GetData(2) * l, GetData(4) * l);
        break;
    }
    default:
        break;
    }
}

// The trapezoidal rule turns v = [R] i + [L] di/dt into i(t) = [G] v(t) + [G] v(t-dt) + [H]
// i(t-dt). With 1 ohm, 1 mH and 50 us, 2L/dt is 40, so G = 1/41 and H = 39/41. The matrices hold
// for this dt alone, and a new step length needs them computed again.
void TSolverLineRL::Companion(double dt) {
    const int n = NumPhases;
    TLineMatrix g(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            g(i, j) = RMatrix(i, j) + 2 / dt * LMatrix(i, j);
    // The inverse replaces g in place, and the product further down needs it in that form. A phase
    // with neither resistance nor inductance has no inverse and ends here.
    if (!InvertMatrix(g))
        Fail("Singular matrix [R] + (2/dt)[L]");
    TLineMatrix k(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            k(i, j) = 2 / dt * LMatrix(i, j) - RMatrix(i, j);
    const TLineMatrix h = Product(g, k);
    std::copy(g.V.begin(), g.V.end(), GMatrix.begin());
    std::copy(h.V.begin(), h.V.end(), HMatrix.begin());
}

// Leaves the inverse of [R] + jw[L] in YMatrix, where SeriesCurrent and the reports read it; the
// latest call decides the frequency they see. At w = 0 just [R] is left, which must then be
// invertible.
void TSolverLineRL::SeriesAdmittance(double w) {
    const int n = NumPhases;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            YMatrix(i, j) = TComplex{RMatrix(i, j), w * LMatrix(i, j)};
    if (!InvertMatrix(YMatrix))
        Fail("Singular matrix [R] + jw[L]");
}

void TSolverLineRL::Prepare() {
    if (IsRLKind(Kind))
        FillFromData();
    // An infinite or NaN entry would spread through the inversions into every phase, so it is
    // refused before them.
    for (double x : RMatrix.V)
        if (!std::isfinite(x))
            Fail("Invalid line data");
    for (double x : LMatrix.V)
        if (!std::isfinite(x))
            Fail("Invalid line data");
    const double dt = Dt();
    // Written as a negation so that NaN is refused along with zero and negative steps, before
    // Companion divides by dt.
    if (!(dt > 0))
        Fail("No time step");
    Companion(dt);
    // The steady state of the system frequency must exist as well.
    SeriesAdmittance(2 * std::numbers::pi * NodeFrequency(-1));
}

bool TSolverLineRL::StampPhasor(TCSparseMatrix& y, TCVector& in, double, bool) {
    if (DcSolve()) {
        // For direct current [L] drops out: each phase's current is an
        // unknown of its own, v(s) - v(r) = [R] i, which holds for an [R]
        // with zeros as well.
        const int n = NumPhases;
        const int32_t first = WorkSpace->TakeDcRows(this, n);
        // Each phase gets one extra row: the stamp ties it to both ends, and the -[R] entries
        // complete v(s) - v(r) - [R] i = 0. With [R] at zero this is a plain short, where an
        // inverse would not exist.
        for (int k = 0; k < n; ++k) {
            StampShort(y, SendRow(k), RecvRow(k), first + k);
            for (int j = 0; j < n; ++j)
                y.Add(first + k, first + j, TComplex{-RMatrix(k, j), 0});
        }
        // The right-hand side grows to the matrix dimension to cover the added rows, and max keeps
        // it from shrinking.
        in.resize(std::max(in.size(), static_cast<std::size_t>(y.Dim())));
        return false;
    }
    // The admittance is set again at the present node frequency, and SeriesCurrent later uses this
    // same matrix to recover the currents.
    SeriesAdmittance(2 * std::numbers::pi * NodeFrequency(-1));
    StampComplex(y, YMatrix, true);
    return false;
}

// For direct current the phase current is itself a solved unknown and is read from its row, or is
// zero if no rows were taken. Otherwise it is row i of YMatrix times the branch voltages vb.
TComplex TSolverLineRL::SeriesCurrent(const TCVector& v, const std::vector<TComplex>& vb, int i) const {
    if (DcSolve()) {
        const int32_t first = WorkSpace->DcRowsOf(this);
        return first < 0 ? TComplex{} : At(v, first + i);
    }
    TComplex current;
    for (int j = 0; j < NumPhases; ++j)
        current = current + YMatrix(i, j) * vb[static_cast<std::size_t>(j)];
    return current;
}

// The real parts are the values at time zero.
void TSolverLineRL::InitFromPhasors(const TCVector& v, double, double) {
    const int n = NumPhases;
    std::vector<TComplex> vb(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        vb[static_cast<std::size_t>(k)] = ComplexBranchVoltage(v, SendRow(k), RecvRow(k));
        BranchVoltage[static_cast<std::size_t>(k)] = vb[static_cast<std::size_t>(k)].Re;
    }
    for (int i = 0; i < n; ++i) {
        const TComplex current = SeriesCurrent(v, vb, i);
        double g = 0;
        for (int j = 0; j < n; ++j)
            g += GMatrix[static_cast<std::size_t>(i * n + j)] * BranchVoltage[static_cast<std::size_t>(j)];
        // The history is what the conductance does not explain, so that State + [G] v returns the
        // phasor current. With G = 1/41, 41 V and 2 A it is 2 - 1 = 1 A.
        State[static_cast<std::size_t>(i)] = current.Re - g;
    }
}

bool TSolverLineRL::SteadyStateValues(std::vector<std::span<double>>& values) {
    values.emplace_back(State.data(), State.size());
    values.emplace_back(BranchVoltage.data(), BranchVoltage.size());
    return true;
}

// Moves the series history on by one step. It must run once per step, since it overwrites State,
// and before the new solve, since it reads the previous solution from X.
void TSolverLineRL::SeriesStep(bool first) {
    const int n = NumPhases;
    double* const state = State.data();
    double* const bv = BranchVoltage.data();
    double* const bc = BranchCurrent.data();
    const double* const g = GMatrix.data();
    const double* const h = HMatrix.data();
    // Interpolation needs the history from before this step, so it is saved ahead of the update.
    std::copy_n(state, n, OldState.data());
    // [G] is constant between preparations, so it is stamped on a first step alone, while the
    // history current goes into B on each step.
    if (first)
        StampReal(*WorkSpace->Y, g, true);
    const TVector& x = *WorkSpace->X;
    for (int k = 0; k < n; ++k)
        bv[k] = x.GetValue(SendRow(k)) - x.GetValue(RecvRow(k));
    // First the current of the previous solution, from the old history. The loops stay apart
    // because each new history needs the currents of all phases.
    for (int i = 0; i < n; ++i) {
        double s = state[i];
        for (int j = 0; j < n; ++j)
            s += g[i * n + j] * bv[j];
        bc[i] = s;
    }
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int j = 0; j < n; ++j)
            s += g[i * n + j] * bv[j] + h[i * n + j] * bc[j];
        // With G = 1/41 and H = 39/41, a steady 1 V and 1 A give 40/41; adding G times 1 V at the
        // next solution makes 1 A again.
        state[i] = s;
    }
    TVector& b = *WorkSpace->B;
    for (int k = 0; k < n; ++k)
        InjectCurrent(b, SendRow(k), RecvRow(k), state[k]);
}

// Combines the history with the voltages in X, so both must belong to the same step: after the
// solve and before SeriesStep moves the history on. WorkSpace and X must exist.
double TSolverLineRL::PresentCurrent(int k) const {
    const int n = NumPhases;
    const TVector& x = *WorkSpace->X;
    double i = State[static_cast<std::size_t>(k)];
    for (int j = 0; j < n; ++j)
        i += GMatrix[static_cast<std::size_t>(k * n + j)] * (x.GetValue(SendRow(j)) - x.GetValue(RecvRow(j)));
    return i;
}

namespace {

// Each entry's square, summed: the Frobenius norm bounds the largest
// eigenvalue's magnitude.
double FrobeniusNorm(const TLineMatrix& m) {
    double s = 0;
    for (double x : m.V)
        s += x * x;
    return std::sqrt(s);
}

bool Positive(const TLineMatrix& m) { return !EnergyFault(m.V, m.N, -1); }

} // namespace

// The result tells whether [L] is at hand; HeldEnergy takes false as having no finite bound.
bool TSolverLineRL::Inductances(TLineMatrix& l) const {
    l = LMatrix;
    return true;
}

TSolverComp::TEnergyRole TSolverLineRL::EnergyRole() const {
    // A matrix the AR form holds as [A] is positive with its inverse. A
    // resistance that is not positive makes energy whatever surrounds it; an
    // inductance that is not, only where the rest of the network cannot make
    // up for it.
    if (!Positive(RMatrix))
        return TEnergyRole::kWatched;
    return Positive(LMatrix) ? TEnergyRole::kPassive : TEnergyRole::kGrowthWatched;
}

// Sums branch voltage times current, counted from the sending to the receiving end, so a positive
// value is power taken from the network. Without a solution it is 0.
double TSolverLineRL::AbsorbedPower() const {
    if (!WorkSpace || !WorkSpace->X)
        return 0;
    const TVector& x = *WorkSpace->X;
    double p = 0;
    for (int k = 0; k < NumPhases; ++k)
        p += (x.GetValue(SendRow(k)) - x.GetValue(RecvRow(k))) * PresentCurrent(k);
    return p;
}

// Bounds the energy i [L] i / 2 from above by the norm of [L]. For one phase of 1 mH at 10 A it is
// exact, 0.05 J; with coupled phases it can be higher than what is stored.
double TSolverLineRL::HeldEnergy() const {
    TLineMatrix l;
    if (!Inductances(l))
        return std::numeric_limits<double>::infinity();
    double ii = 0;
    for (int k = 0; k < NumPhases; ++k)
        ii += PresentCurrent(k) * PresentCurrent(k);
    return FrobeniusNorm(l) * ii / 2;
}

int TSolverLineRL::TimeStep(bool first, int pass, double, double, double, bool&) {
    // Later passes of the same step must not advance the history again.
    if (pass == 0)
        SeriesStep(first);
    return kNoRowChanged;
}

void TSolverLineRL::ReportPhasors(const TCVector& v, double) {
    const int n = NumPhases;
    std::vector<TComplex> vb(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        vb[static_cast<std::size_t>(j)] = NodeComplex(v, j) - NodeComplex(v, j + n);
    for (int i = 0; i < n; ++i) {
        const TComplex is = SeriesCurrent(v, vb, i);
        // Without a shunt path, the current entering at the receiving end is the negative of that
        // at the sending end.
        WriteBranchPhasors(v, is, TComplex{} - is, i, i + n);
    }
}

} // namespace rz::solver
