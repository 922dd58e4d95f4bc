/*
 * Adds the shunt capacitance halves to the coupled series branch of TSolverLineRL. The matrices
 * come from the drawn data, from a line/cable component or from an owning element; Prepare then
 * turns [C] into the conductance [Gc] of one half. Each half is a conductance to ground with a
 * history current beside it, started by InitFromPhasors and advanced once per time step from the
 * previous solution. With SeriesBranch off, the stamping, stepping and energy sums leave the
 * series part out.
 */
#include "SolverLinePI.h"

#include "numerics/EnergyCheck.h"

#include "solver/Stamps.h"
#include "solver/elements/lines/LineCableComp.h"

#include <cmath>
#include <numbers>

namespace rz::solver {
namespace {

using enum TCompName;

// The range test depends on the order of the enumerators. For a kind outside it, Prepare keeps the
// matrices as the owner wrote them.
bool IsPIKind(TCompName k) { return (k >= cnLINEPI_1 && k <= cnLINEPI6S) || k == cnPI_CAB3S; }

} // namespace

TSolverLinePI::TSolverLinePI(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverLineRL(run, comp, options, "TSolverLinePI") {
    SetupPI();
}

TSolverLinePI::TSolverLinePI(TRunContext& run, TCompName kind, int phases)
    : TSolverLineRL(run, kind, phases, "TSolverLinePI") {
    SetupPI();
}

// The delegated constructor has already sized the matrices when they are filled here. The values
// last only while Kind is no PI kind, since Prepare would otherwise refill them from the element
// data.
TSolverLinePI::TSolverLinePI(TRunContext& run, TCompName kind, const TLineCableComp& lcc)
    : TSolverLinePI(run, kind, lcc.Phases()) {
    Id = lcc.Name();
    const int n = NumPhases;
    const TMatrix& z = lcc.ZMatrix();
    const TMatrix& y = lcc.YMatrix();
    const double l = lcc.Data(1);
    const double f = lcc.Data(2);
    if (z.Rows != n || z.Cols != n || y.Rows != n || y.Cols != n)
        Fail("The PI model's matrices do not match the " + std::to_string(n) + " phases");
    // The negated comparison refuses NaN as well as zero; the divisions by w below need a usable
    // frequency.
    if (!(std::fabs(f) > 1e-12) || !std::isfinite(f))
        Fail("The PI model needs a model frequency above 0");
    // Brings both length units to the same scale: 500 for an overhead line stays 500 km, while 500
    // for a cable is metres and becomes 0.5.
    const double k = lcc.GetLCCData().LineCablePipe == 1 ? 1.0 : 1000.0;
    const double scale = l / k;
    const double w = 2 * std::numbers::pi * f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const TComplex zij = z.GetComplex(i, j);
            RMatrix(i, j) = zij.Re * scale;
            // The imaginary part is a reactance, so dividing by w leaves the inductance: 4 ohm at
            // 50 Hz gives 4 / 314.16 = 12.7 mH. The susceptance below becomes a capacitance in the
            // same way.
            LMatrix(i, j) = zij.Im * scale / w;
            CMatrix(i, j) = y.GetImag(i, j) * scale / w;
        }
}

// Each vector is tied to the arena before assign gives it its size. The histories start at zero,
// which stands for a line without charge until InitFromPhasors sets them.
void TSolverLinePI::SetupPI() {
    const auto n = static_cast<std::size_t>(NumPhases);
    CMatrix.Resize(NumPhases);
    for (TStateValues* v : {&GcMatrix, &ShuntHistFrom, &ShuntHistTo, &OldShuntHistFrom, &OldShuntHistTo, &VFrom, &VTo})
        v->UseArena(Arena());
    GcMatrix.assign(n * n, 0.0);
    for (TStateValues* v : {&ShuntHistFrom, &ShuntHistTo, &OldShuntHistFrom, &OldShuntHistTo, &VFrom, &VTo})
        v->assign(n, 0.0);
}

// Reads the per-length values of each kind into the whole section's [R], [L] and [C]. The layouts
// differ by kind, so the item numbers here are the data format.
void TSolverLinePI::FillFromData() {
    const int n = NumPhases;
    const auto both = [](TLineMatrix& m, int i, int j, double x) {
        m(i, j) = x;
        m(j, i) = x;
    };
    // Self and mutual values of three transposed phases; the range must span three. With x0 = 3
    // and x1 = 0.6 the diagonal is 1.4 and the rest 0.8, and 1.4 + 2 * 0.8 gives back 3, 1.4 - 0.8
    // gives back 0.6.
    const auto sequence = [](TLineMatrix& m, int from, int to, double x0, double x1) {
        for (int i = from; i < to; ++i)
            for (int j = from; j < to; ++j)
                m(i, j) = i == j ? (x0 + 2 * x1) / 3 : (x0 - x1) / 3;
    };
    TLineMatrix* const rlc[] = {&RMatrix, &LMatrix, &CMatrix};
    if (Kind == cnPI_CAB3S) {
        // A length of zero counts as 1, and the 1 is written back to the element data.
        if (std::fabs(GetData(4)) <= 1e-12)
            SetData(4, 1.0);
        const double l = GetData(4);
        const double f = WorkSpace ? WorkSpace->SysFreq : 0.0;
        if (!(f > 0))
            Fail("No system frequency for the reactance X");
        // The phases are uncoupled, so just the diagonals are set. Item 2 is a reactance at system
        // frequency and is divided by the angular frequency; item 3 is taken as a capacitance
        // directly.
        for (int i = 0; i < n; ++i) {
            RMatrix(i, i) = GetData(1) * l;
            LMatrix(i, i) = GetData(2) * l / (2 * std::numbers::pi * f);
            CMatrix(i, i) = GetData(3) * l;
        }
        return;
    }
    const double l = LengthFactor();
    switch (Kind) {
    case cnLINEPI_1: case cnLINEPI_2: case cnLINEPI_3: case cnLINEPI_4: case cnLINEPI_5: {
        // One counter runs through the lower triangles of [R], then [L], then [C], row by row. For
        // three phases these are items 1 to 6, 7 to 12 and 13 to 18.
        int next = 1;
        for (TLineMatrix* m : rlc)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j <= i; ++j)
                    both(*m, i, j, GetData(next++) * l);
        break;
    }
    case cnLINEPI3S:
        for (int k = 0; k < 3; ++k)
            sequence(*rlc[k], 0, n, GetData(1 + k) * l, GetData(4 + k) * l);
        break;
    case cnLINEPI6S:
        // Items 13 to 15 couple the two circuits. Items 1 to 3 and 4 to 6 are the zero-sequence
        // values of the first and second circuit, 7 to 9 and 10 to 12 the positive-sequence ones.
        // The sequence calls write inside their own 3 by 3 block and leave the coupling alone.
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 3; ++i)
                for (int j = 3; j < 6; ++j)
                    both(*rlc[k], i, j, GetData(13 + k) * l);
            sequence(*rlc[k], 0, 3, GetData(1 + k) * l, GetData(7 + k) * l);
            sequence(*rlc[k], 3, 6, GetData(4 + k) * l, GetData(10 + k) * l);
        }
        break;
    default:
        break;
    }
}

void TSolverLinePI::Prepare() {
    if (Kind == cnLINEPI_6)
        Fail("No data layout for a six-phase PI line of this kind");
    if (IsPIKind(Kind))
        FillFromData();
    for (double x : CMatrix.V)
        if (!std::isfinite(x))
            Fail("Invalid line data");
    // The series part from [R] and [L] as they stand now.
    if (SeriesBranch)
        TSolverLineRL::Prepare();
    const double dt = Dt();
    const int n = NumPhases;
    // Half the capacitance under the trapezoidal rule gives 2 (C/2) / dt = C / dt, so no factor 2
    // appears: 1 uF at 50 us is 0.02 S.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            GcMatrix[static_cast<std::size_t>(i * n + j)] = CMatrix(i, j) / dt;
}

bool TSolverLinePI::StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) {
    const bool result = SeriesBranch && TSolverLineRL::StampPhasor(y, i, freq, flag);
    // The element's own node frequency is used, not the freq argument, so that the shunt agrees
    // with InitFromPhasors and ReportPhasors.
    const double w = 2 * std::numbers::pi * NodeFrequency(-1);
    TLineCMatrix shunt(NumPhases);
    for (std::size_t k = 0; k < shunt.V.size(); ++k)
        shunt.V[k] = TComplex{0.0, w / 2 * CMatrix.V[k]};
    StampComplex(y, shunt, false);
    return result;
}

void TSolverLinePI::InitFromPhasors(const TCVector& v, double omega, double dt) {
    if (SeriesBranch)
        TSolverLineRL::InitFromPhasors(v, omega, dt);
    // The shunt halves at the frequency of the element's own subnetwork.
    const double w = 2 * std::numbers::pi * NodeFrequency(-1);
    const int n = NumPhases;
    std::vector<double> hs(static_cast<std::size_t>(n)), hr(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const TComplex s = NodeComplex(v, j);
        const TComplex r = NodeComplex(v, j + n);
        // The history must satisfy i = [Gc] v + h at time zero. The real part of jw(C/2)V is -w
        // C/2 Im V, and taking off C/dt Re V leaves [Gc] times this bracket. At w = 0 it is -Re V,
        // which gives no current.
        hs[static_cast<std::size_t>(j)] = -s.Re - w * dt / 2 * s.Im;
        hr[static_cast<std::size_t>(j)] = -r.Re - w * dt / 2 * r.Im;
    }
    for (int i = 0; i < n; ++i) {
        double a = 0, b = 0;
        for (int j = 0; j < n; ++j) {
            const double gc = GcMatrix[static_cast<std::size_t>(i * n + j)];
            a += gc * hs[static_cast<std::size_t>(j)];
            b += gc * hr[static_cast<std::size_t>(j)];
        }
        ShuntHistFrom[static_cast<std::size_t>(i)] = a;
        ShuntHistTo[static_cast<std::size_t>(i)] = b;
    }
}

// The series spans come first, then the two shunt histories. The spans refer to the live arrays,
// so these must not be resized while the spans are in use.
bool TSolverLinePI::SteadyStateValues(std::vector<std::span<double>>& values) {
    TSolverLineRL::SteadyStateValues(values);
    values.emplace_back(ShuntHistFrom.data(), ShuntHistFrom.size());
    values.emplace_back(ShuntHistTo.data(), ShuntHistTo.size());
    return true;
}

int TSolverLinePI::TimeStep(bool first, int pass, double, double, double, bool&) {
    // The update replaces the histories in place, so a further pass would advance them a second
    // time within the same step.
    if (pass > 0)
        return kNoRowChanged;
    if (SeriesBranch)
        SeriesStep(first);
    const int n = NumPhases;
    double* const from = ShuntHistFrom.data();
    double* const to = ShuntHistTo.data();
    double* const vf = VFrom.data();
    double* const vt = VTo.data();
    const double* const gc = GcMatrix.data();
    // The old values are kept before the update because Interpolate blends back towards them.
    std::copy_n(from, n, OldShuntHistFrom.data());
    std::copy_n(to, n, OldShuntHistTo.data());
    if (first)
        StampReal(*WorkSpace->Y, gc, false);
    const TVector& x = *WorkSpace->X;
    // X still holds the previous solution at this point, which is what the history formula needs.
    for (int k = 0; k < n; ++k) {
        vf[k] = x.GetValue(SendRow(k));
        vt[k] = x.GetValue(RecvRow(k));
    }
    TVector& b = *WorkSpace->B;
    for (int i = 0; i < n; ++i) {
        double sf = 0, st = 0;
        for (int j = 0; j < n; ++j) {
            sf += gc[i * n + j] * vf[j];
            st += gc[i * n + j] * vt[j];
        }
        // From the trapezoidal rule, h(t) = -h(t-dt) - 2 [Gc] v(t-dt). For a constant 10 V at 0.02
        // S, h = -0.2 gives 0.2 - 0.4 = -0.2 again, and the current 0.02 * 10 - 0.2 stays zero.
        from[i] = -from[i] - 2 * sf;
        to[i] = -to[i] - 2 * st;
        InjectCurrent(b, SendRow(i), -1, from[i]);
        InjectCurrent(b, RecvRow(i), -1, to[i]);
    }
    return kNoRowChanged;
}

// A watched series branch outranks whatever [C] would give. Otherwise a [C] that is not positive
// raises the role to kGrowthWatched, and a good one leaves the series role unchanged.
TSolverComp::TEnergyRole TSolverLinePI::EnergyRole() const {
    const TEnergyRole series = SeriesBranch ? TSolverLineRL::EnergyRole() : TEnergyRole::kPassive;
    if (series == TEnergyRole::kWatched)
        return series;
    return EnergyFault(CMatrix.V, CMatrix.N, -1) ? TEnergyRole::kGrowthWatched : series;
}

// Voltage times current summed over the series branch and both ends. The histories must belong to
// the solution now in X, so the call fits between a solve and the next TimeStep.
double TSolverLinePI::AbsorbedPower() const {
    if (!WorkSpace || !WorkSpace->X)
        return 0;
    const TVector& x = *WorkSpace->X;
    const int n = NumPhases;
    double p = SeriesBranch ? TSolverLineRL::AbsorbedPower() : 0.0;
    // Each shunt half takes [Gc] v + h at its end.
    for (int i = 0; i < n; ++i) {
        double from = ShuntHistFrom[static_cast<std::size_t>(i)], to = ShuntHistTo[static_cast<std::size_t>(i)];
        for (int j = 0; j < n; ++j) {
            const double gc = GcMatrix[static_cast<std::size_t>(i * n + j)];
            from += gc * x.GetValue(SendRow(j));
            to += gc * x.GetValue(RecvRow(j));
        }
        p += x.GetValue(SendRow(i)) * from + x.GetValue(RecvRow(i)) * to;
    }
    return p;
}

// An upper bound, not the exact energy: the root of the summed squares of [C] is at least its
// largest eigenvalue. One phase of 1 uF with 100 V at both ends gives 0.01 J, where the two halves
// hold 0.005 J.
double TSolverLinePI::HeldEnergy() const {
    double c = 0, vv = 0;
    for (double x : CMatrix.V)
        c += x * x;
    if (WorkSpace && WorkSpace->X)
        for (int k = 0; k < NumPhases; ++k) {
            const double s = WorkSpace->X->GetValue(SendRow(k)), r = WorkSpace->X->GetValue(RecvRow(k));
            vv += s * s + r * r;
        }
    return (SeriesBranch ? TSolverLineRL::HeldEnergy() : 0.0) + std::sqrt(c) * vv / 2;
}

void TSolverLinePI::Interpolate(double fraction) {
    TSolverComp::Interpolate(fraction);
    const std::size_t n = ShuntHistFrom.size();
    for (std::size_t k = 0; k < n; ++k) {
        // A fraction of 1 keeps the new history and 0 returns to the previous one; old 4 and new 8
        // at 0.25 give 5.
        ShuntHistFrom[k] = fraction * ShuntHistFrom[k] + (1 - fraction) * OldShuntHistFrom[k];
        ShuntHistTo[k] = fraction * ShuntHistTo[k] + (1 - fraction) * OldShuntHistTo[k];
    }
}

void TSolverLinePI::ReportPhasors(const TCVector& v, double) {
    const int n = NumPhases;
    // The shunt halves at the frequency the solution gave them, which is
    // their own subnetwork's, whatever the report's heading says.
    const double w2 = std::numbers::pi * NodeFrequency(-1);
    for (int i = 0; i < n; ++i) {
        TComplex is, ir;
        for (int j = 0; j < n; ++j) {
            const TComplex s = NodeComplex(v, j);
            const TComplex r = NodeComplex(v, j + n);
            // w2 is half the angular frequency, so this is the admittance of the half at one end.
            const TComplex shunt{0.0, w2 * CMatrix(i, j)};
            is = is + YMatrix(i, j) * (s - r) + shunt * s;
            // Both currents are counted into the section from their own node, hence the reversed
            // voltage difference here.
            ir = ir + YMatrix(i, j) * (r - s) + shunt * r;
        }
        WriteBranchPhasors(v, is, ir, i, i + n);
    }
}

} // namespace rz::solver
