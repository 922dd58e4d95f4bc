/*
 * Carries the parts of a travelling-wave line that do not depend on how the fit is formed. For the
 * steady state, SteadyFromHYc turns propagation and characteristic admittance into a symmetric
 * two-port, which the phasor stamp, the reports and the energy bound then read. In the time
 * domain, waves are staged as pending values, read back through DelayedPair and moved into the
 * stored history by UpdateHistory. MakeBuffers has to run before any wave is stored or read.
 */
#include "SolverLineFitted.h"

#include "numerics/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::solver {

// The limit is on the squared modulus: |b| = 1e-151 squares to 1e-302 and gives 1e24. This keeps a
// pole that coincides with the evaluated frequency from producing an infinity.
TCplx GuardedQuotient(TCplx a, TCplx b) {
    if (std::norm(b) <= 1e-300)
        return TCplx{1e24, 0.0};
    return a / b;
}

// With p * dt = -1 the factor is (2 - 1) / (2 + 1) = 1/3. A pole with negative real part gives a
// modulus below 1 at any positive step, so the recursion decays.
TCplx PoleAlpha(TCplx p, double dt) { return (2.0 + p * dt) / (2.0 - p * dt); }
TCplx PoleBetaH(TCplx p, double dt) { return dt / (2.0 - p * dt); }
// This is PoleBetaH * (1 + PoleAlpha), the result of moving the present input out of the state so
// that only the previous input is left. For dt = 1 and p = -1 it is 1/3 * 4/3 = 4/9.
TCplx PoleBetaY(TCplx p, double dt) { return 4.0 * dt / ((2.0 - p * dt) * (2.0 - p * dt)); }

TSolverLineFitted::TSolverLineFitted(TRunContext& run, TCompName kind, int phases, const char* arena)
    : TSolverLine(run, kind, phases, arena) {
    SelfY.Resize(NumPhases);
    MutualY.Resize(NumPhases);
}

// The buffers are owned by buffers_, while the two lists hold plain pointers to them, so all three
// are renewed together. The first `count` buffers belong to the sending end and the rest to the
// receiving end.
void TSolverLineFitted::MakeBuffers(int count, double tauMax, double dt) {
    buffers_.clear();
    WavesFromSend = TRingBuffers{};
    WavesFromRecv = TRingBuffers{};
    // A delay of more samples than this is no line a run can keep.
    if (!(tauMax / dt <= 1e8))
        Fail("The travel time " + numtext::General15(tauMax) + " s needs too long a history at this time step");
    // The limit above keeps this within 32 bits and has also stopped a NaN. A delay of 2.5 steps
    // gives 3 + 1 = 4 places.
    const auto size = static_cast<int32_t>(std::ceil(tauMax / dt)) + 1;
    for (TRingBuffers* list : {&WavesFromSend, &WavesFromRecv})
        for (int k = 0; k < count; ++k) {
            buffers_.push_back(std::make_unique<TRingBuffer>(size, dt, Thread ? Thread->Sink : nullptr));
            list->Add(buffers_.back().get());
        }
}

// For one phase with H = 0.5 and Yc = 1, Ys = 1.25 / 0.75 = 1.667 and Ym = -1 / 0.75 = -1.333. The
// inversion fails where H^2 has an eigenvalue of 1, as for a lossless line whose H is 1 or -1.
void TSolverLineFitted::SteadyFromHYc(const TLineCMatrix& h, const TLineCMatrix& yc) {
    const int n = NumPhases;
    const TLineCMatrix h2 = Product(h, h);
    TLineCMatrix a(n);
    TLineCMatrix b(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const TComplex one{i == j ? 1.0 : 0.0};
            a(i, j) = one - h2(i, j);
            b(i, j) = one + h2(i, j);
        }
    if (!InvertMatrix(a))
        Fail("No steady state of the line at this frequency");
    SelfY = Product(Product(a, b), yc);
    MutualY = Product(Product(a, h), yc);
    for (TComplex& x : MutualY.V)
        x = x * TComplex{-2.0};
}

void TSolverLineFitted::StampSelfMutual(TCSparseMatrix& y) const {
    const int n = NumPhases;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int32_t si = SendRow(i), sj = SendRow(j), ri = RecvRow(i), rj = RecvRow(j);
            if (si >= 0 && sj >= 0)
                y.Add(si, sj, SelfY(i, j));
            if (ri >= 0 && rj >= 0)
                y.Add(ri, rj, SelfY(i, j));
            // MutualY already carries its minus sign from SteadyFromHYc, so it is added without
            // negation.
            if (si >= 0 && rj >= 0)
                y.Add(si, rj, MutualY(i, j));
            if (ri >= 0 && sj >= 0)
                y.Add(ri, sj, MutualY(i, j));
        }
}

void TSolverLineFitted::ReportPhasors(const TCVector& v, double) {
    const int n = NumPhases;
    for (int i = 0; i < n; ++i) {
        TComplex is, ir;
        for (int j = 0; j < n; ++j) {
            const TComplex s = NodeComplex(v, j);
            const TComplex r = NodeComplex(v, j + n);
            is = is + SelfY(i, j) * s + MutualY(i, j) * r;
            // Both currents count as flowing into the line, so the receiving end uses the same
            // admittances with the voltages exchanged.
            ir = ir + SelfY(i, j) * r + MutualY(i, j) * s;
        }
        WriteBranchPhasors(v, is, ir, i, i + n);
    }
}

void TSolverLineFitted::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double dt, uint8_t mode) {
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
            v = NodeValue(*WorkSpace->X, i) - NodeValue(*WorkSpace->X, i + n);
            current = SendCurrent(i);
        } else {
            const TCVector& pv = *WorkSpace->PhasorV;
            const TComplex dv = NodeComplex(pv, i) - NodeComplex(pv, i + n);
            TComplex is;
            for (int j = 0; j < n; ++j)
                is = is + SelfY(i, j) * NodeComplex(pv, j) + MutualY(i, j) * NodeComplex(pv, j + n);
            // Mode 1 records the real part, any other non-zero mode the imaginary part.
            v = mode == 1 ? dv.Re : dv.Im;
            current = mode == 1 ? is.Re : is.Im;
        }
        RecordBranchOutput(out, i + 1, current, v, dt, names, addNames, mode != 0);
        ++out;
    }
}

void TSolverLineFitted::UpdateHistory(const TVector&) {
    WavesFromSend.PushAll();
    WavesFromRecv.PushAll();
}

void TSolverLineFitted::BlendPendingWaves(double fraction) {
    WavesFromSend.BlendPending(fraction);
    WavesFromRecv.BlendPending(fraction);
}

void TSolverLineFitted::FillSteadyWave(TRingBuffer& b, TCplx w, double omega, double dt) {
    const double mag = std::abs(w);
    const double arg = std::arg(w);
    // A buffer of size 4 gets the waves at -3, -2 and -1 steps. The wave at time zero is left out
    // because the first time step stages it from the solution.
    for (int m = b.Size - 1; m >= 1; --m)
        b.SetNext(true, mag * std::cos(arg - m * omega * dt));
}

double TSolverLineFitted::DelayedWave(TRingBuffer& b, double delay, double dt) {
    if (delay >= 0)
        return b.Delayed(1, delay);
    // Within a step after the newest stored wave lies the pending one, the
    // wave of the latest solution: a travel time of one to two steps reads
    // between the two.
    const double x = std::min(-delay / dt, 1.0);
    return b.Newest() + x * (b.Pending - b.Newest());
}

// With f = 0 and tau = 1.5 dt the reads lie at 0.5 dt, in the stored history, and at -0.5 dt,
// halfway to the pending wave. A non-zero f shifts the two by f dt in opposite directions and
// leaves their mean where it was. A tau below one step would ask for a wave later than the pending
// one.
double TSolverLineFitted::DelayedPair(TRingBuffer& b, double tau, double f, double dt) {
    return DelayedWave(b, tau - f * dt - dt, dt) + DelayedWave(b, tau + f * dt - 2 * dt, dt);
}

double TSolverLineFitted::AbsorbedPower() const {
    if (!WorkSpace || !WorkSpace->X)
        return 0;
    const int n = NumPhases;
    double p = 0;
    for (int i = 0; i < n; ++i)
        p += NodeValue(*WorkSpace->X, i) * SendCurrent(i) + NodeValue(*WorkSpace->X, i + n) * RecvCurrent(i);
    return p;
}

double TSolverLineFitted::HeldEnergy() const {
    if (!WorkSpace || !WorkSpace->X)
        return 0;
    // The nominal PI of the steady state's two-port: each end's shunt
    // Ys + Ym and the series impedance -1/Ym, their C and L at the power
    // frequency.
    const int n = NumPhases;
    const double w = 2 * std::numbers::pi * PowerFrequency(-1);
    if (!(w > 0) || SelfY.N != n || MutualY.N != n)
        return 0;
    TLineCMatrix series(n);
    double c = 0;
    for (std::size_t k = 0; k < series.V.size(); ++k) {
        series.V[k] = TComplex{} - MutualY.V[k];
        // c and l sum the squares of all matrix entries. Their roots are Frobenius norms, which
        // bound the energy of any voltage or current pattern without solving for eigenvalues.
        const double b = (SelfY.V[k] + MutualY.V[k]).Im / w;
        c += b * b;
    }
    double l = 0;
    // If the series part cannot be inverted, l stays zero and only the charge term counts.
    if (InvertMatrix(series))
        for (const TComplex& z : series.V)
            l += (z.Im / w) * (z.Im / w);
    double vv = 0, ii = 0;
    for (int i = 0; i < n; ++i) {
        const double s = NodeValue(*WorkSpace->X, i), r = NodeValue(*WorkSpace->X, i + n);
        const double is = SendCurrent(i), ir = RecvCurrent(i);
        vv += s * s + r * r;
        ii += is * is + ir * ir;
    }
    constexpr double kSafety = 4;
    return kSafety * (std::sqrt(c) * vv + std::sqrt(l) * ii) / 2;
}

} // namespace rz::solver
