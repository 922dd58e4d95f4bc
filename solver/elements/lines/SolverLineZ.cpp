/*
 * Solves a multi-phase line mode by mode and joins it to the network in phases. Prepare builds the
 * transformation, modal data, end conductances and ring buffers, and has to run before the solving
 * methods, which read them. A phasor solution stamped by StampPhasor then gives InitFromPhasors
 * the waves that fill the buffers. After that TimeStep and UpdateHistory alternate: the first
 * injects the delayed waves, and once the network is solved the second forms the next waves from
 * the same history values and pushes them. In the time domain the two ends act on each other only
 * through the buffers.
 */
#include "SolverLineZ.h"

#include "solver/ElementMath.h"
#include "solver/Stamps.h"
#include "solver/elements/lines/LineCableComp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace rz::solver {
namespace {

using enum TCompName;

// nearbyint follows the current rounding mode, which by default takes halves to the even number:
// 0.5 gives 0, while 1.5 and 2.5 both give 2.
int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// One set of line data, shared by the modes ReadModes assigns to it. What A and B hold depends on
// ParameterForm: L' and C' for 0, surge impedance and velocity for 1, surge impedance and travel
// time for 2.
struct TModeSet {
    double R = 0; // per unit length
    double A = 0;
    double B = 0;
};

} // namespace

TSolverLineZ::TSolverLineZ(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverLine(run, comp, options, "TSolverLineZ") {
    SetupZ();
}

// Takes the modes ready-made, so Prepare skips ReadModes for such a line and the checks ReadModes
// would make are made here.
TSolverLineZ::TSolverLineZ(TRunContext& run, TCompName kind, const TLineCableComp& lcc)
    : TSolverLine(run, kind, lcc.Phases(), "TSolverLineZ") {
    Id = lcc.Name();
    SetupZ();
    const int n = NumPhases;
    const TMatrix& ti = lcc.ModalTransform();
    const TVector& modes = lcc.ModalData();
    const TVector& tau = lcc.TravelTimes();
    if (ti.Rows != n || ti.Cols != n || modes.Count != n || tau.Count != n)
        Fail("The Bergeron model does not match the " + std::to_string(n) + " phases");
    // Kept complex as given; Transformation derives the real TiMatrix from it on each Prepare.
    userTi_.Resize(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const TComplex z = ti.GetComplex(i, j);
            if (!std::isfinite(z.Re) || !std::isfinite(z.Im))
                Fail("Invalid transformation matrix");
            userTi_(i, j) = z;
        }
    for (int k = 0; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const TComplex m = modes.GetComplex(k);
        ModeR[kk] = m.Re;
        ModeZ[kk] = m.Im;
        ModeTau[kk] = tau.GetValue(k);
        // The negated comparison refuses NaN as well, for which > is false.
        if (!(ModeZ[kk] > 0) || !std::isfinite(ModeZ[kk]))
            Fail("The surge impedance must be above 0");
        if (!(ModeTau[kk] > 0) || !std::isfinite(ModeTau[kk]))
            Fail("The travel time must be above 0");
        if (!std::isfinite(ModeR[kk]))
            Fail("Invalid line resistance");
    }
    // Prepare adds R/4 to ModeZ in place. It starts from this copy of the bare Zc, so that a
    // second Prepare does not add the quarter twice.
    lineCableZc_.assign(ModeZ.begin(), ModeZ.end());
    fromLineCable_ = true;
}

// Both constructors run this before they touch the modal arrays. Impedances and travel times start
// at zero, so EnergyRole answers kWatched until real modal data is in.
void TSolverLineZ::SetupZ() {
    const auto n = static_cast<std::size_t>(NumPhases);
    TiMatrix.Resize(NumPhases);
    TiTransposed.Resize(NumPhases);
    SeriesYMatrix.Resize(NumPhases);
    ShuntYMatrix.Resize(NumPhases);
    ModeSeriesY.assign(n, TComplex{});
    ModeShuntY.assign(n, TComplex{});
    GMatrix.UseArena(Arena());
    GMatrix.assign(n * n, 0.0);
    for (TStateValues* v : {&HistSend, &HistRecv, &OldHistSend, &OldHistRecv, &ModeZ, &ModeTau, &ModeR, &VSend, &VRecv}) {
        v->UseArena(Arena());
        v->assign(n, 0.0);
    }
    work_.assign(2 * n, 0.0);
}

// Picks the data layout by Kind, gathers the parameter sets and converts them to surge impedance,
// travel time and total resistance per mode. ModeZ is left as the bare Zc; Prepare adds the R/4
// share afterwards.
void TSolverLineZ::ReadModes() {
    const int n = NumPhases;
    const int count = DataCount();
    std::vector<TModeSet> sets;
    double length = 0;
    // The form and the loss flag are the last two items, except for the two kinds whose data goes
    // on with a transformation matrix; those set both positions below.
    int formAt = count - 1;
    int lossAt = count;
    switch (Kind) {
    case cnLINEZT_1:
        sets = {{GetData(1), GetData(2), GetData(3)}};
        length = GetData(4);
        break;
    case cnLINEZT_2: case cnLINEZT_3: case cnLINEZT6N: case cnLINEZT_9: case cnLINEZU_2:
        // Ground mode first, then the aerial one.
        sets = {{GetData(2), GetData(4), GetData(6)}, {GetData(1), GetData(3), GetData(5)}};
        length = GetData(7);
        if (Kind == cnLINEZU_2) {
            formAt = 8;
            lossAt = 9;
        }
        break;
    // The data gives the aerial value first in each group of three, while the modes start with
    // ground, so the items are reordered here.
    case cnLINEZT_6: case cnLINEZU_3:
        // Ground, inter-circuit, aerial.
        sets = {{GetData(2), GetData(5), GetData(8)}, {GetData(3), GetData(6), GetData(9)},
                {GetData(1), GetData(4), GetData(7)}};
        length = GetData(10);
        if (Kind == cnLINEZU_3) {
            formAt = 11;
            lossAt = 12;
        }
        break;
    default:
        Fail("No data layout for this line kind");
    }
    ParameterForm = RoundEven(GetData(formAt));
    Exponential = RoundEven(GetData(lossAt)) != 0;
    if (ParameterForm < 0 || ParameterForm > 2)
        Fail("ILINE must be 0, 1 or 2");
    // The sets must come in the order of TiMatrix's columns, which in the built-in transformations
    // start with the ground mode. With six phases and three sets, modes 3 to 6 share the aerial
    // set.
    for (int k = 0; k < n; ++k) {
        // Mode 1 the first set, mode 2 the second of three, the rest the last.
        const std::size_t s = k == 0 ? 0 : (sets.size() == 3 && k == 1 ? 1 : sets.size() - 1);
        const TModeSet& m = sets[s];
        double tau = 0;
        double zc = 0;
        switch (ParameterForm) {
        case 0:
            if (!(m.A * m.B > 0))
                Fail("L' C' must be above 0 (ILINE = 0)");
            // For L' = 1.6e-6, C' = 1e-11 and a length of 1e5 in matching units, the travel time
            // is 1e5 * 4e-9 = 4e-4 and Zc is sqrt(1.6e5) = 400.
            tau = length * std::sqrt(m.A * m.B);
            zc = std::sqrt(m.A / m.B);
            break;
        case 1:
            // Only zero needs a test of its own, because it would divide. A negative velocity with
            // a positive length gives a negative travel time, which is refused below.
            if (m.B == 0)
                Fail("Zero propagation velocity");
            tau = length / m.B;
            zc = m.A;
            break;
        // B already is the travel time here, so the length counts only for the resistance.
        default:
            tau = m.B;
            zc = m.A;
            break;
        }
        if (!(zc > 0) || !std::isfinite(zc))
            Fail("The surge impedance must be above 0");
        if (!(tau > 0) || !std::isfinite(tau))
            Fail("The travel time must be above 0");
        const double r = m.R * length;
        if (!std::isfinite(r))
            Fail("Invalid line resistance");
        ModeZ[static_cast<std::size_t>(k)] = zc;
        ModeTau[static_cast<std::size_t>(k)] = tau;
        ModeR[static_cast<std::size_t>(k)] = r;
    }
}

// Fills TiMatrix, one column per mode, and its transpose. Phase currents are Ti times the modal
// currents, and modal voltages are the transpose times the phase voltages, so v times i sums to
// the same power in both forms.
void TSolverLineZ::Transformation() {
    const int n = NumPhases;
    TLineMatrix& ti = TiMatrix;
    if (Kind == cnLINEZT_6) {
        const double r3 = std::sqrt(3.0);
        // Each inner list is one column of TiMatrix. Its squares add up to 6 (six ones, 3 + 3, or
        // 1 + 1 + 4), so dividing by sqrt(6) gives columns of unit length.
        const double cols[6][6] = {{1, 1, 1, 1, 1, 1},   {1, 1, 1, -1, -1, -1}, {r3, -r3, 0, 0, 0, 0},
                                   {1, 1, -2, 0, 0, 0},  {0, 0, 0, r3, -r3, 0}, {0, 0, 0, 1, 1, -2}};
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i)
                ti(i, j) = cols[j][i] / std::sqrt(6.0);
    } else if (fromLineCable_) {
        TMatrix user(n, true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                user.SetComplex(i, j, userTi_(i, j));
        user.RealizeColumns(true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                ti(i, j) = user.GetValue(i, j);
    } else if (Kind == cnLINEZU_2 || Kind == cnLINEZU_3) {
        // The matrix starts right after the loss flag, which is item 9 or 12.
        const int first = Kind == cnLINEZU_2 ? 10 : 13;
        TMatrix user(n, true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Row by row, the real part before the imaginary one. With three phases and first
                // = 10, row 1, column 0 is at 10 + 2 * 3 = 16 and 17.
                const int at = first + 2 * (i * n + j);
                const TComplex z{GetData(at), GetData(at + 1)};
                if (!std::isfinite(z.Re) || !std::isfinite(z.Im))
                    Fail("Invalid transformation matrix");
                user.SetComplex(i, j, z);
            }
        user.RealizeColumns(true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                ti(i, j) = user.GetValue(i, j);
    } else {
        // Builds orthonormal columns for n phases. For three they are (1, 1, 1)/sqrt(3), (1, -1,
        // 0)/sqrt(2) and (1, 1, -2)/sqrt(6): a ground mode, then modes whose entries add up to
        // zero.
        for (int i = 0; i < n; ++i)
            ti(i, 0) = 1 / std::sqrt(static_cast<double>(n));
        for (int j = 1; j < n; ++j) {
            const double jj = j + 1.0;
            for (int i = 0; i < j; ++i)
                ti(i, j) = 1 / std::sqrt((jj - 1) * jj);
            ti(j, j) = -std::sqrt((jj - 1) / jj);
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            TiTransposed(i, j) = ti(j, i);
}

// The result is symmetric, since i and j enter alike. With orthonormal columns and one value d for
// all modes it is d on the diagonal and zero elsewhere, so coupling between phases comes from
// modes that differ.
void TSolverLineZ::PhaseForm(const std::vector<TComplex>& d, TLineCMatrix& out) const {
    const int n = NumPhases;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            TComplex s;
            for (int k = 0; k < n; ++k)
                s = s + d[static_cast<std::size_t>(k)] * (TiMatrix(i, k) * TiMatrix(j, k));
            out(i, j) = s;
        }
}

// Turns each mode into a pi two-port at w, with y1 between the ends and y2 from each end to
// ground. ModeZ must already include R/4, so Prepare calls this only after adding it.
void TSolverLineZ::Equivalent(double w) {
    const int n = NumPhases;
    for (int k = 0; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const double r = ModeR[kk];
        // Takes the R/4 off again, as the formulas below are in the bare Zc.
        const double zc = ModeZ[kk] - r / 4;
        const double theta = w * ModeTau[kk];
        const double c = std::cos(theta);
        double s = std::sin(theta);
        // A lossless mode a whole number of half wave lengths long (at 0 Hz
        // too) ties its ends together, or to each other's opposite: its
        // two-port has no admittance form there. It is taken as the limit
        // of that form, a hundred millionth of a radian off, which gives
        // the exact two-port's solution to as many digits.
        constexpr double kNearestForm = 1e-8;
        if (r == 0 && std::fabs(s) < kNearestForm)
            s = std::copysign(kNearestForm, s == 0 ? 1.0 : s);
        // Series impedance of the mode with its resistance lumped. At 0 Hz it is r, the whole
        // resistance. For r = 0 it is j Zc sin(theta), so Zc = 400 and theta = 30 degrees give
        // j200.
        const TComplex zs{r * (0.75 * c + 0.25) + r * (r / (8 * zc)) * (r / (8 * zc)) * (c - 1),
                          zc * s * (1 + 0.1875 * (r / zc) * (r / zc))};
        // zs is divided by next. The limit scales with Zc, so it means the same for high and low
        // impedances.
        if (std::hypot(zs.Re, zs.Im) <= 1e-12 * zc)
            Fail("No steady-state equivalent of the line at this frequency");
        const TComplex y1 = TComplex{1.0} / zs;
        const double q = r / (4 * zc);
        ModeSeriesY[kk] = y1;
        // For r = 0 this is y1 (cos(theta) - 1). With the numbers above it is -j0.005 * -0.134 =
        // j0.00067, a capacitive shunt.
        ModeShuntY[kk] = y1 * TComplex{(1 + q * q) * (c - 1), r / (2 * zc) * s};
    }
    PhaseForm(ModeSeriesY, SeriesYMatrix);
    PhaseForm(ModeShuntY, ShuntYMatrix);
}

// The order of the steps matters: travel times are checked before the buffers are sized from them,
// and R/4 is added before the conductance and the equivalent are formed. ModeZ is rewritten from
// its source first, so Prepare can be repeated.
void TSolverLineZ::Prepare() {
    const int n = NumPhases;
    const double dt = Dt();
    if (!(dt > 0))
        Fail("No time step");
    Transformation();
    if (!fromLineCable_)
        ReadModes();
    else
        std::copy(lineCableZc_.begin(), lineCableZc_.end(), ModeZ.begin());
    for (int k = 0; k < n; ++k)
        RefuseTravelBelowStep(ModeTau[static_cast<std::size_t>(k)], k + 1, n, dt);
    // With a quarter of the resistance in series at each end, an end sees Zc + R/4: 390 and 40
    // give 400.
    for (int k = 0; k < n; ++k)
        ModeZ[static_cast<std::size_t>(k)] += ModeR[static_cast<std::size_t>(k)] / 4;
    std::vector<TComplex> g(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        g[static_cast<std::size_t>(k)] = TComplex{1 / ModeZ[static_cast<std::size_t>(k)]};
    TLineCMatrix gm(n);
    PhaseForm(g, gm);
    // The modal values in g are real, so the imaginary parts are zero and can be dropped.
    for (std::size_t k = 0; k < gm.V.size(); ++k)
        GMatrix[k] = gm.V[k].Re;
    Equivalent(2 * std::numbers::pi * NodeFrequency(-1));
    // buffers_ owns the ring buffers and the two lists only point at them. All three are emptied
    // together, or the lists would keep pointers to freed buffers.
    buffers_.clear();
    SendBuffers = TRingBuffers{};
    RecvBuffers = TRingBuffers{};
    for (int k = 0; k < n; ++k) {
        // Rounded up so that the buffer spans the whole travel time: 0.42 ms at 50 microseconds is
        // 8.4 steps and takes 9 places.
        const auto size = static_cast<int32_t>(std::ceil(ModeTau[static_cast<std::size_t>(k)] / dt));
        for (TRingBuffers* list : {&SendBuffers, &RecvBuffers}) {
            // Each buffer is allocated on its own, so the pointers in the lists stay valid while
            // buffers_ grows.
            buffers_.push_back(std::make_unique<TRingBuffer>(size, dt, Thread ? Thread->Sink : nullptr));
            list->Add(buffers_.back().get());
        }
    }
}

// Direct current adds n unknowns to the system; InitFromPhasors and ReportPhasors read them back
// through ModeDcCurrent. At other frequencies the line is stamped as admittances between its own
// nodes.
bool TSolverLineZ::StampPhasor(TCSparseMatrix& y, TCVector& in, double, bool) {
    if (DcSolve()) {
        // For direct current each mode is its series resistance (none: a
        // short) and no shunt: its current is an unknown of its own, with
        // vs - vr = R i in modal terms, v = [Ti]^T v and i = [Ti] i.
        const int n = NumPhases;
        const int32_t first = WorkSpace->TakeDcRows(this, n);
        for (int m = 0; m < n; ++m) {
            const int32_t row = first + m;
            for (int j = 0; j < n; ++j) {
                const TComplex t{TiMatrix(j, m), 0};
                // The column entries make the modal current leave the sending phases and enter the
                // receiving ones. The row entries use the same factors to form vs - vr, which
                // keeps the stamp symmetric.
                y.Add(SendRow(j), row, t);
                y.Add(row, SendRow(j), t);
                y.Add(RecvRow(j), row, TComplex{} - t);
                y.Add(row, RecvRow(j), TComplex{} - t);
            }
            // Completes the row to vs - vr - R i = 0. With R = 0 the entry is zero and the row
            // says vs = vr.
            y.Add(row, row, TComplex{-ModeR[static_cast<std::size_t>(m)], 0});
        }
        // The added rows can make the matrix larger than the right-hand side; max keeps a vector
        // that is already longer.
        in.resize(std::max(in.size(), static_cast<std::size_t>(y.Dim())));
        return false;
    }
    // Worked out again for the frequency of this solve. InitFromPhasors uses the modal y1 and y2
    // it leaves behind.
    Equivalent(2 * std::numbers::pi * NodeFrequency(-1));
    StampComplex(y, SeriesYMatrix, true);
    StampComplex(y, ShuntYMatrix, false);
    return false;
}

// Takes the end voltages into modes, finds the modal currents and fills the buffers with the waves
// of the steady state before t = 0. Prepare must have sized the buffers, and the modal admittances
// must belong to the frequency v was solved at.
void TSolverLineZ::InitFromPhasors(const TCVector& v, double, double dt) {
    const int n = NumPhases;
    const double w = 2 * std::numbers::pi * NodeFrequency(-1);
    for (int k = 0; k < n; ++k) {
        TComplex vs, vr;
        for (int j = 0; j < n; ++j) {
            // Nodes 0 to n - 1 are the sending end, n to 2n - 1 the receiving end.
            vs = vs + NodeComplex(v, j) * TiTransposed(k, j);
            vr = vr + NodeComplex(v, j + n) * TiTransposed(k, j);
        }
        const auto kk = static_cast<std::size_t>(k);
        const TComplex is = DcSolve() ? ModeDcCurrent(v, k) : ModeSeriesY[kk] * (vs - vr) + ModeShuntY[kk] * vs;
        // Each current counts into the line from its own end, so for direct current, with no
        // shunt, one is the opposite of the other.
        const TComplex ir = DcSolve() ? TComplex{} - is : ModeSeriesY[kk] * (vr - vs) + ModeShuntY[kk] * vr;
        const double z = ModeZ[kk];
        // The waves each end reads: v/Z + i of the far end. With the
        // resistance lumped in the line, the wave a step pushes is
        // c1 (v + (Z - R/2) i) of the far end plus c2 (v + (Z - R/2) i) of
        // the near one, which for R = 0 is the same; the steady state then
        // goes on without a start-up transient.
        TComplex xs = vr / z + ir;
        TComplex xr = vs / z + is;
        const double rk = ModeR[kk];
        if (!Exponential && rk != 0) {
            // c1 and c2 add up to 1/Z: for Z = 400 and R = 40 they are 0.0024375 and 0.0000625,
            // together 0.0025. UpdateHistory uses the same weights, and a change to one place
            // needs the same change in the other.
            const double c1 = (z - rk / 4) / (z * z);
            const double c2 = (rk / 4) / (z * z);
            const TComplex far = vr + ir * (z - rk / 2);
            const TComplex near = vs + is * (z - rk / 2);
            xs = far * c1 + near * c2;
            xr = near * c1 + far * c2;
        }
        TRingBuffer& send = *SendBuffers.Items(k);
        TRingBuffer& recv = *RecvBuffers.Items(k);
        // Runs from the oldest sample, Size - 1 steps before t = 0, to the one at t = 0, because
        // the samples go in by time order.
        for (int m = send.Size - 1; m >= 0; --m) {
            send.SetNext(true, CAbs(xs) * std::cos(CArg(xs) - m * w * dt));
            recv.SetNext(true, CAbs(xr) * std::cos(CArg(xr) - m * w * dt));
        }
        // What the ends read at t = 0, for the first recording.
        HistSend[kk] = CAbs(xs) * std::cos(CArg(xs) - w * ModeTau[kk]);
        HistRecv[kk] = CAbs(xr) * std::cos(CArg(xr) - w * ModeTau[kk]);
    }
}

// Hands out views of the live state, not copies, so a write through them changes the line. The
// buffer views are valid only until Prepare rebuilds the buffers.
bool TSolverLineZ::SteadyStateValues(std::vector<std::span<double>>& values) {
    values.emplace_back(HistSend.data(), HistSend.size());
    values.emplace_back(HistRecv.data(), HistRecv.size());
    // A start fills each buffer once round, so that every start leaves its
    // samples at the same places.
    for (const TRingBuffers* list : {&SendBuffers, &RecvBuffers})
        for (int k = 0; k < list->Count(); ++k) {
            TRingBuffer& b = *list->Items(k);
            values.emplace_back(b.Items.data(), b.Items.size());
            values.emplace_back(&b.Pending, 1);
        }
    return true;
}

// The injected waves come from earlier steps and do not depend on the solution being sought, so
// later passes of the same step have nothing to change.
int TSolverLineZ::TimeStep(bool first, int pass, double a, double b, double, bool&) {
    if (pass > 0)
        return kNoRowChanged;
    const int n = NumPhases;
    double* const hs = HistSend.data();
    double* const hr = HistRecv.data();
    // Saved before they are overwritten, because Interpolate mixes the values of both steps.
    std::copy_n(hs, n, OldHistSend.data());
    std::copy_n(hr, n, OldHistRecv.data());
    // The conductance stays the same from step to step, so it is stamped only when first is set.
    if (first)
        StampReal(*WorkSpace->Y, GMatrix.data(), false);
    // The part of a step in a. Values within 1e-9 of a whole number count as whole; 2.9999999999
    // would otherwise give almost 1 and shorten the delay by nearly a full step.
    double f = a - std::floor(a);
    if (f < 1e-9 || f > 1 - 1e-9)
        f = 0;
    const double dt = b;
    const double* const tau = ModeTau.data();
    for (int k = 0; k < n; ++k) {
        // The newest sample belongs to the previous step, so one dt comes off the travel time.
        // With tau = 420, dt = 50 and f = 0.3, in microseconds, the delay is 420 - 15 - 50 = 355.
        const double delay = tau[k] - f * dt - dt;
        hs[k] = SendBuffers.Items(k)->Delayed(1, delay);
        hr[k] = RecvBuffers.Items(k)->Delayed(1, delay);
    }
    TVector& inject = *WorkSpace->B;
    // Takes the modal history into phases. The current into the line at each end is then G v less
    // this sum, the form RecordOutputs and AbsorbedPower use.
    for (int j = 0; j < n; ++j) {
        double s = 0, r = 0;
        for (int k = 0; k < n; ++k) {
            s += TiMatrix(j, k) * hs[k];
            r += TiMatrix(j, k) * hr[k];
        }
        InjectCurrent(inject, -1, SendRow(j), s);
        InjectCurrent(inject, -1, RecvRow(j), r);
    }
    return kNoRowChanged;
}

// Has to run once per solved step and before the next TimeStep, since HistSend and HistRecv must
// still be the values that went into v.
void TSolverLineZ::UpdateHistory(const TVector& v) {
    const int n = NumPhases;
    double* const vsend = VSend.data();
    double* const vrecv = VRecv.data();
    for (int i = 0; i < n; ++i) {
        vsend[i] = v.GetValue(SendRow(i));
        vrecv[i] = v.GetValue(RecvRow(i));
    }
    for (int k = 0; k < n; ++k) {
        double vs = 0, vr = 0;
        for (int i = 0; i < n; ++i) {
            vs += TiTransposed(k, i) * vsend[i];
            vr += TiTransposed(k, i) * vrecv[i];
        }
        const double z = ModeZ[static_cast<std::size_t>(k)];
        const double r = ModeR[static_cast<std::size_t>(k)];
        const double hs = HistSend[static_cast<std::size_t>(k)];
        const double hr = HistRecv[static_cast<std::size_t>(k)];
        double toSend = 0, toRecv = 0;
        if (Exponential) {
            // With the end current i = v/Z - h, the term 2 v/Z - h is the outgoing wave v/Z + i. R
            // = 40 and Z = 400 damp it by exp(-0.05) = 0.951.
            const double att = std::exp(-r / (2 * z));
            toSend = att * (2 * vr / z - hr);
            toRecv = att * (2 * vs / z - hs);
        } else {
            // p v - q h is v + (Z - R/2) i with i = v/Z - h put in. For Z = 400 and R = 40, p is
            // 1.95 and q is 380.
            const double p = 2 - r / (2 * z);
            const double q = z - r / 2;
            const double c1 = (z - r / 4) / (z * z);
            const double c2 = (r / 4) / (z * z);
            toSend = c1 * (p * vr - q * hr) + c2 * (p * vs - q * hs);
            toRecv = c1 * (p * vs - q * hs) + c2 * (p * vr - q * hr);
        }
        // The sending end's buffer takes the wave built mainly from the receiving end, to be read
        // one travel time later, and the other way round.
        SendBuffers.Items(k)->SetNext(true, toSend);
        RecvBuffers.Items(k)->SetNext(true, toRecv);
    }
}

// Moves the history currents to a point within the last step: 1 keeps the new values, 0 gives the
// old ones, and 0.25 takes a quarter of the new. It relies on the copies TimeStep made and leaves
// the buffers alone.
void TSolverLineZ::Interpolate(double fraction) {
    const std::size_t n = HistSend.size();
    for (std::size_t k = 0; k < n; ++k) {
        HistSend[k] = fraction * HistSend[k] + (1 - fraction) * OldHistSend[k];
        HistRecv[k] = fraction * HistRecv[k] + (1 - fraction) * OldHistRecv[k];
    }
}

// Gives for each phase the voltage from end to end and the current into the sending end. Mode 0
// reads the time-domain solution, 1 the real part of the phasors and other values the imaginary
// part.
void TSolverLineZ::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double dt, uint8_t mode) {
    if (Output == 0)
        return;
    if (addNames)
        ClearRecord();
    const int n = NumPhases;
    int out = 0;
    for (int i = 0; i < n; ++i) {
        double v = 0;
        double current = 0;
        if (mode == 0) {
            const TVector& x = *WorkSpace->X;
            v = x.GetValue(SendRow(i)) - x.GetValue(RecvRow(i));
            for (int j = 0; j < n; ++j)
                current += GMatrix[static_cast<std::size_t>(i * n + j)] * x.GetValue(SendRow(j)) -
                           TiMatrix(i, j) * HistSend[static_cast<std::size_t>(j)];
        } else {
            const TCVector& pv = *WorkSpace->PhasorV;
            const TComplex dv = NodeComplex(pv, i) - NodeComplex(pv, i + n);
            TComplex is;
            for (int j = 0; j < n; ++j)
                is = is + SeriesYMatrix(i, j) * (NodeComplex(pv, j) - NodeComplex(pv, j + n)) +
                     ShuntYMatrix(i, j) * NodeComplex(pv, j);
            v = mode == 1 ? dv.Re : dv.Im;
            current = mode == 1 ? is.Re : is.Im;
        }
        RecordBranchOutput(out, i + 1, current, v, dt, names, addNames, mode != 0);
        ++out;
    }
}

// One mode out of range is enough for kWatched, and the negated tests send NaN there too.
TSolverComp::TEnergyRole TSolverLineZ::EnergyRole() const {
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (!(ModeZ[kk] > 0) || !(ModeTau[kk] > 0) || !(ModeR[kk] >= 0))
            return TEnergyRole::kWatched;
    }
    return TEnergyRole::kPassive;
}

// Sums v i over both ends with the currents counted into the line, so a positive result is power
// taken from the network.
double TSolverLineZ::AbsorbedPower() const {
    if (!WorkSpace || !WorkSpace->X)
        return 0;
    const TVector& x = *WorkSpace->X;
    const int n = NumPhases;
    // Each end is [G] v less the history its buffers give it.
    double p = 0;
    for (int i = 0; i < n; ++i) {
        double is = 0, ir = 0;
        for (int j = 0; j < n; ++j) {
            const double g = GMatrix[static_cast<std::size_t>(i * n + j)];
            is += g * x.GetValue(SendRow(j)) - TiMatrix(i, j) * HistSend[static_cast<std::size_t>(j)];
            ir += g * x.GetValue(RecvRow(j)) - TiMatrix(i, j) * HistRecv[static_cast<std::size_t>(j)];
        }
        p += x.GetValue(SendRow(i)) * is + x.GetValue(RecvRow(i)) * ir;
    }
    return p;
}

// Gives an upper estimate, not the exact energy: the longest travel time and the extreme
// impedances stand for all modes.
double TSolverLineZ::HeldEnergy() const {
    // A mode holds its travel time's worth of the waves at its ends, each
    // v/Z + Z i of energy a second at most.
    if (!WorkSpace || !WorkSpace->X)
        return 0;
    double tau = 0, zMin = std::numeric_limits<double>::infinity(), zMax = 0;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        tau = std::max(tau, std::fabs(ModeTau[kk]));
        zMin = std::min(zMin, std::fabs(ModeZ[kk]));
        zMax = std::max(zMax, std::fabs(ModeZ[kk]));
    }
    // With a zero impedance the division below gives no bound, so infinity is returned.
    if (!(zMin > 0))
        return std::numeric_limits<double>::infinity();
    double vv = 0;
    for (int k = 0; k < 2 * NumPhases; ++k)
        vv += NodeValue(*WorkSpace->X, k) * NodeValue(*WorkSpace->X, k);
    double ii = 0;
    for (const double h : HistSend)
        ii += h * h;
    for (const double h : HistRecv)
        ii += h * h;
    // Since i = v/Z - h, Z i^2 is at most 2 v^2/Z + 2 Z h^2. Together with v^2/Z that makes at
    // most 3 v^2/Z + 2 Z h^2, which the factor 4 covers.
    return 4 * tau * (vv / zMin + zMax * ii);
}

// A negative first row means the line holds no rows of its own, and the current then counts as
// zero.
TComplex TSolverLineZ::ModeDcCurrent(const TCVector& v, int mode) const {
    const int32_t first = WorkSpace->DcRowsOf(this);
    return first < 0 ? TComplex{} : At(v, first + mode);
}

void TSolverLineZ::ReportPhasors(const TCVector& v, double) {
    const int n = NumPhases;
    if (DcSolve()) {
        for (int i = 0; i < n; ++i) {
            TComplex is;
            for (int m = 0; m < n; ++m)
                is = is + ModeDcCurrent(v, m) * TiMatrix(i, m);
            WriteBranchPhasors(v, is, TComplex{} - is, i, i + n);
        }
        return;
    }
    // Here the shunt makes the end currents differ in more than their sign, so each is formed from
    // its own end's voltage.
    for (int i = 0; i < n; ++i) {
        TComplex is, ir;
        for (int j = 0; j < n; ++j) {
            const TComplex s = NodeComplex(v, j);
            const TComplex r = NodeComplex(v, j + n);
            is = is + SeriesYMatrix(i, j) * (s - r) + ShuntYMatrix(i, j) * s;
            ir = ir + SeriesYMatrix(i, j) * (r - s) + ShuntYMatrix(i, j) * r;
        }
        WriteBranchPhasors(v, is, ir, i, i + n);
    }
}

} // namespace rz::solver
