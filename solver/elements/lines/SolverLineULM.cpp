/*
 * Simulates an n-phase line whose two ends meet only through delayed waves, so at each step an end
 * is a constant conductance plus a history current. The constructor copies and checks the fitted
 * model, and Prepare turns its poles into recursion coefficients for one time step. StampPhasor
 * and then InitFromPhasors set waves and states to the steady state; the latter needs the
 * admittances of the former and the coefficients and buffers of Prepare. TimeStep launches waves
 * from the latest voltages, advances the pole states and calls Inject, which forms the history
 * currents that the next launch and the current readings use.
 */
#include "SolverLineULM.h"

#include "linecable/fitting/StepGain.h"
#include "numerics/NumberText.h"

#include "solver/Stamps.h"
#include "solver/elements/lines/LineCableComp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::solver {
namespace {

bool Finite(TCplx z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// Whether poles [from, to) are real or come as complex pairs, the second
// the conjugate of the first; the flags per pole (false for both places
// of a pair).
bool PairPoles(const Vector& poles, int from, int to, std::vector<bool>& real) {
    // A single pass is enough because a matched pair consumes two places. A pole whose partner
    // would lie at or beyond `to` fails, so a caller that passes one delay group at a time also
    // rules out pairs that straddle two groups.
    for (int j = from; j < to; ++j) {
        const TCplx p = C(poles.GetC(j));
        if (!Finite(p))
            return false;
        // Only an imaginary part of exactly zero makes a pole real; a tiny nonzero one must still
        // have its conjugate next.
        if (p.imag() == 0) {
            real[static_cast<std::size_t>(j)] = true;
            continue;
        }
        if (j + 1 >= to)
            return false;
        const TCplx q = C(poles.GetC(j + 1));
        // The tolerance is relative to the size of the pole: for -3+4i, of magnitude 5, the
        // partner may be off by 5e-12.
        if (std::abs(q - std::conj(p)) > 1e-12 * std::abs(p))
            return false;
        real[static_cast<std::size_t>(j)] = false;
        real[static_cast<std::size_t>(j + 1)] = false;
        ++j;
    }
    return true;
}

// One step of the states of poles [from, to) with input x.
void Advance(double* s, const double* alpha, const double* beta, const std::vector<bool>& real, int from, int to,
             double x) {
    for (int j = from; j < to; ++j) {
        if (real[static_cast<std::size_t>(j)]) {
            s[j] = alpha[j] * s[j] + beta[j] * x;
            continue;
        }
        // With a pair's complex state u, the two places hold 2 Re u and -2 Im u, so u = alpha u +
        // beta x becomes this real rotation. Both old values are taken first because the first
        // assignment overwrites s[j], which the second still needs.
        const double s1 = s[j], s2 = s[j + 1];
        s[j] = s1 * alpha[j] + s2 * alpha[j + 1] + beta[j] * x;
        s[j + 1] = -s1 * alpha[j + 1] + s2 * alpha[j] + beta[j + 1] * x;
        ++j;
    }
}

// The states of poles [from, to) in the steady state of input phasor x.
void SteadyStates(double* s, const double* alpha, const double* beta, const std::vector<bool>& real, int from, int to,
                  TCplx x, TCplx z) {
    // In the steady state the previous value of a state is z times the present one, z being the
    // phasor of one step back. Advance then becomes an equation for the state phasor, and its real
    // part is the value at time zero.
    for (int j = from; j < to; ++j) {
        if (real[static_cast<std::size_t>(j)]) {
            s[j] = GuardedQuotient(beta[j] * x, 1.0 - alpha[j] * z).real();
            continue;
        }
        // The pair gives two equations, d S1 - e S2 = beta1 x and e S1 + d S2 = beta2 x, solved
        // here by Cramer's rule. The signs must match those in Advance, or the run would start
        // with a transient.
        const TCplx d = 1.0 - alpha[j] * z;
        const TCplx e = alpha[j + 1] * z;
        const TCplx det = d * d + e * e;
        s[j] = GuardedQuotient(beta[j] * x * d + e * beta[j + 1] * x, det).real();
        s[j + 1] = GuardedQuotient(d * beta[j + 1] * x - e * beta[j] * x, det).real();
        ++j;
    }
}

// Coefficients of poles [from, to): alpha and beta of a real pole, or of
// the first pole of a pair as (Re alpha, Im alpha), (2 Re beta, -2 Im beta).
void Coefficients(const Vector& poles, const std::vector<bool>& real, int from, int to, double dt, bool admittance,
                  std::vector<double>& alpha, std::vector<double>& beta) {
    for (int j = from; j < to; ++j) {
        const TCplx p = C(poles.GetC(j));
        const TCplx a = PoleAlpha(p, dt);
        const TCplx b = admittance ? PoleBetaY(p, dt) : PoleBetaH(p, dt);
        const auto jj = static_cast<std::size_t>(j);
        if (real[jj]) {
            alpha[jj] = a.real();
            beta[jj] = b.real();
            continue;
        }
        alpha[jj] = a.real();
        alpha[jj + 1] = a.imag();
        // The factors 2 and -2 put the conjugate's share into the first pole's two places, so the
        // second pole is never evaluated. They belong together with the signs in Advance and the
        // residue layout of ResiduePlaces.
        beta[jj] = 2 * b.real();
        beta[jj + 1] = -2 * b.imag();
        ++j;
    }
}

// Residue places of poles [from, to) of one row: Re r of a real pole; Re r,
// Im r of the first pole of a pair.
void ResiduePlaces(const Matrix& res, int row, const std::vector<bool>& real, int count, double* out) {
    for (int j = 0; j < count; ++j) {
        const TCplx r = C(res.GetC(row, j));
        if (real[static_cast<std::size_t>(j)]) {
            out[j] = r.real();
            continue;
        }
        // The plain product of these places with the state places gives 2 Re(r u), the sum over
        // the pair. For r = 3+4i and u = 1+2i the states are 2 and -4, and 3*2 + 4*(-4) = -10 = 2
        // Re(-5+10i).
        out[j] = r.real();
        out[j + 1] = r.imag();
        ++j;
    }
}

} // namespace

// Check has to run before the arrays are sized: it refuses negative counts, which would turn into
// huge sizes in the casts below. All states start at zero, which is a dead line unless
// InitFromPhasors fills them.
TSolverLineULM::TSolverLineULM(TRunContext& run, TCompName kind, const TLineCableComp& lcc)
    : TSolverLineFitted(run, kind, lcc.Phases(), "TSolverLineULM") {
    Id = lcc.Name();
    ULMData = lcc.ULMModel();
    Check();
    const auto n = static_cast<std::size_t>(NumPhases);
    const auto py = static_cast<std::size_t>(ULMData.PolesY);
    const auto ph = static_cast<std::size_t>(ULMData.PolesH);
    for (auto* v : {&InjSend, &InjRecv, &OldInjSend, &OldInjRecv, &VSend, &VRecv})
        v->assign(n, 0.0);
    for (auto* v : {&YcStateSend, &YcStateRecv, &OldYcStateSend, &OldYcStateRecv})
        v->assign(n * py, 0.0);
    for (auto* v : {&HStateSend, &HStateRecv, &OldHStateSend, &OldHStateRecv})
        v->assign(n * ph, 0.0);
    YcResidues.assign(n * n * py, 0.0);
    HResidues.assign(n * n * ph, 0.0);
    GMatrix.assign(n * n, 0.0);
    YcAlpha.assign(py, 0.0);
    YcBeta.assign(py, 0.0);
    HAlpha.assign(ph, 0.0);
    HBeta.assign(ph, 0.0);
}

// The order of the tests matters: counts and matrix sizes are compared before anything is indexed
// by them. Besides refusing bad data it sets the real-pole flags and group_, on which the
// coefficient, state and phasor loops rely.
void TSolverLineULM::Check() {
    const TULMData& d = ULMData;
    const int n = NumPhases;
    // Yc is symmetric and comes as its upper triangle with the diagonal, so three phases have 6
    // rows; H comes with all n*n rows, 9 for three phases.
    const int m = n * (n + 1) / 2;
    if (d.NumPhases == 0 || d.ModesH == 0)
        Fail("The fitted line model is empty");
    const auto bad = [this](const std::string& what) { Fail("The fitted line model does not fit together: " + what); };
    if (d.NumPhases != n)
        bad("it has " + std::to_string(d.NumPhases) + " phases, the section " + std::to_string(n));
    if (d.PolesY < 0 || d.PolesH < 0 || d.ModesH < 0)
        bad("negative counts");
    // With no Yc poles the residue matrix is not looked at, and Yc is then just its constant.
    if (d.YcPoles.Count != d.PolesY || d.YcD.Count != m ||
        (d.PolesY > 0 && (d.YcResidues.Rows != m || d.YcResidues.Cols != d.PolesY)))
        bad("the Yc poles, residues or constants");
    if (static_cast<int>(d.GroupPoles.size()) != d.ModesH || d.Tau.Count != d.ModesH)
        bad("the delay groups");
    int sum = 0;
    for (int32_t g : d.GroupPoles) {
        if (g < 0)
            bad("a negative pole count");
        sum += g;
    }
    if (sum != d.PolesH || d.HPoles.Count != d.PolesH ||
        (d.PolesH > 0 && (d.HResidues.Rows != n * n || d.HResidues.Cols != d.PolesH)))
        bad("the H poles or residues");
    // The negated comparison also catches a delay that is not a number, which a plain test for
    // below 0 would let pass.
    for (int g = 0; g < d.ModesH; ++g)
        if (!(d.Tau.Get(g) >= 0) || !std::isfinite(d.Tau.Get(g)))
            bad("a delay below 0");
    YcRealPole.assign(static_cast<std::size_t>(d.PolesY), true);
    HRealPole.assign(static_cast<std::size_t>(d.PolesH), true);
    if (!PairPoles(d.YcPoles, 0, d.PolesY, YcRealPole))
        bad("a complex Yc pole not followed by its conjugate");
    group_.clear();
    int from = 0;
    // Pairing is tested group by group because each group has its own delay, and both poles of a
    // pair must share it. Group sizes 2 and 3 give group_ = 0, 0, 1, 1, 1.
    for (int g = 0; g < d.ModesH; ++g) {
        const int to = from + d.GroupPoles[static_cast<std::size_t>(g)];
        if (!PairPoles(d.HPoles, from, to, HRealPole))
            bad("a complex H pole not followed by its conjugate");
        group_.insert(group_.end(), static_cast<std::size_t>(to - from), g);
        from = to;
    }
    for (int r = 0; r < m; ++r) {
        if (!Finite(C(d.YcD.GetC(r))))
            bad("a constant that is no number");
        for (int j = 0; j < d.PolesY; ++j)
            if (!Finite(C(d.YcResidues.GetC(r, j))))
                bad("a residue that is no number");
    }
    for (int r = 0; r < n * n; ++r)
        for (int j = 0; j < d.PolesH; ++j)
            if (!Finite(C(d.HResidues.GetC(r, j))))
                bad("a residue that is no number");
}

// Everything that depends on the step is computed here, so a changed step needs a new call before
// the run goes on. Both refusals come before the coefficients and buffers are made.
void TSolverLineULM::Prepare() {
    const double dt = Dt();
    if (!(dt > 0))
        Fail("No time step");
    TULMData& d = ULMData;
    d.TimeStep = dt;
    const int n = NumPhases;
    const int py = d.PolesY;
    const int ph = d.PolesH;
    // Check has refused a model without delay groups, so group 0 exists. The longest delay sizes
    // the wave buffers shared by all groups.
    double maxTau = d.Tau.Get(0);
    for (int g = 1; g < d.ModesH; ++g)
        maxTau = std::max(maxTau, d.Tau.Get(g));
    // At a step above a group's delay the recursions would read waves the
    // step has not yet launched.
    for (int g = 0; g < d.ModesH; ++g)
        RefuseTravelBelowStep(d.Tau.Get(g), g + 1, d.ModesH, dt);
    RefuseAmplifyingStep(dt);
    Coefficients(d.YcPoles, YcRealPole, 0, py, dt, true, YcAlpha, YcBeta);
    Coefficients(d.HPoles, HRealPole, 0, ph, dt, false, HAlpha, HBeta);
    // The upper triangle (j, k), k >= j, row by row.
    std::vector<double> places(static_cast<std::size_t>(std::max(py, ph)));
    // The running row follows the same order as the triangle: for three phases, rows 0 to 5 are
    // (0,0), (0,1), (0,2), (1,1), (1,2), (2,2).
    int row = 0;
    for (int j = 0; j < n; ++j)
        for (int k = j; k < n; ++k, ++row) {
            double g = d.YcD.Get(row);
            for (int p = 0; p < py; ++p) {
                const TCplx r = C(d.YcResidues.GetC(row, p));
                const TCplx pole = C(d.YcPoles.GetC(p));
                if (YcRealPole[static_cast<std::size_t>(p)]) {
                    // This is the part of the trapezoidal convolution that acts on the present
                    // voltage, so it belongs in [G] and not in the history. With a residue of 100,
                    // a pole of -1000 and a step of 1e-4 it adds 0.01/2.1, about 0.00476.
                    g += r.real() * dt / (2 - pole.real() * dt);
                } else {
                    // A pole and its conjugate add up to twice the real part of one term, so the
                    // second is skipped.
                    g += 2 * (r * dt / (2.0 - pole * dt)).real();
                    ++p;
                }
            }
            GMatrix[static_cast<std::size_t>(j * n + k)] = g;
            GMatrix[static_cast<std::size_t>(k * n + j)] = g;
            ResiduePlaces(d.YcResidues, row, YcRealPole, py, places.data());
            for (int p = 0; p < py; ++p) {
                // The triangle is mirrored into full n by n storage, so that Inject and TimeStep
                // can walk whole rows without index tricks.
                YcResidues[static_cast<std::size_t>((j * n + k) * py + p)] = places[static_cast<std::size_t>(p)];
                YcResidues[static_cast<std::size_t>((k * n + j) * py + p)] = places[static_cast<std::size_t>(p)];
            }
        }
    // The H residues already come for every ordered phase pair and are copied row by row without
    // mirroring.
    for (int r = 0; r < n * n; ++r) {
        ResiduePlaces(d.HResidues, r, HRealPole, ph, places.data());
        std::copy_n(places.begin(), ph, HResidues.begin() + static_cast<std::ptrdiff_t>(r) * ph);
    }
    MakeBuffers(n, maxTau, dt);
}

void TSolverLineULM::RefuseAmplifyingStep(double dt) const {
    const TStepGain g = ULMStepGain(ULMData, dt);
    if (!StepAmplifies(g))
        return;
    // A result of 0 or less means there is no step to recommend; the message then advises only a
    // new fit.
    const double holds = ULMStepThatHolds(ULMData, dt);
    using numtext::General15;
    Fail("At the time step " + General15(dt) + " s the fitted model's propagation function H amplifies a travelling " +
         "wave " + General15(g.Gain) + " times at " + General15(g.At) + " Hz, where the model itself gives at most " +
         General15(std::max(1.0, g.ModelGain)) +
         ": its delay groups cancel one another only at finer steps, and the run would grow. " +
         (holds > 0 ? "A time step of " + General15(holds) + " s runs it; or fit" : "Fit") +
         " the model again with a wider epsDeg [deg], so that modes of nearly equal delay share a group");
}

bool TSolverLineULM::StampPhasor(TCSparseMatrix& y, TCVector&, double freq, bool) {
    TULMData& d = ULMData;
    const int n = NumPhases;
    const double w = 2 * std::numbers::pi * freq;
    const TCplx jw{0.0, w};
    TLineCMatrix h(n), yc(n);
    // Both poles of a pair are summed here as they stand. At a nonzero frequency their terms are
    // not conjugates of each other, so the shortcut of twice the real part used in Prepare does
    // not hold.
    for (int p = 0; p < d.PolesH; ++p) {
        // Each pole's term carries the delay of its own group, as a phase turn of -w tau.
        const double tau = d.Tau.Get(group_[static_cast<std::size_t>(p)]);
        const TCplx c = GuardedQuotient(std::exp(TCplx{0.0, -w * tau}), jw - C(d.HPoles.GetC(p)));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                h(i, j) = h(i, j) + T(C(d.HResidues.GetC(i * n + j, p)) * c);
    }
    int row = 0;
    for (int j = 0; j < n; ++j)
        for (int k = j; k < n; ++k, ++row) {
            TCplx s = C(d.YcD.GetC(row));
            for (int p = 0; p < d.PolesY; ++p)
                s += GuardedQuotient(C(d.YcResidues.GetC(row, p)), jw - C(d.YcPoles.GetC(p)));
            yc(j, k) = T(s);
            yc(k, j) = T(s);
        }
    // SelfY and MutualY are read right after this call, for the stamp below and later by
    // InitFromPhasors.
    SteadyFromHYc(h, yc);
    const auto store = [n](Matrix& m, const TLineCMatrix& from) {
        m.SetSize(n, n, true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m.PutC(i, j, from(i, j));
    };
    // The data's work matrices keep this frequency's results. SteadyInv receives the mutual
    // admittance, whatever its name suggests, and SteadyYc is read back by InitFromPhasors.
    store(d.SteadyY, SelfY);
    store(d.SteadyInv, MutualY);
    store(d.SteadyYc, yc);
    StampSelfMutual(y);
    return false;
}

// The omega given here must be that of the latest StampPhasor, since SelfY, MutualY and SteadyYc
// are taken from it. The node order is n sending phases, then n receiving ones.
void TSolverLineULM::InitFromPhasors(const TCVector& v, double omega, double dt) {
    const TULMData& d = ULMData;
    const int n = NumPhases;
    const int py = d.PolesY;
    const int ph = d.PolesH;
    const auto yc = [&](int i, int j) { return C(d.SteadyYc.GetC(i, j)); };
    std::vector<TCplx> vs(static_cast<std::size_t>(n)), vr(vs), ws(vs), wr(vs);
    for (int i = 0; i < n; ++i) {
        vs[static_cast<std::size_t>(i)] = C(NodeComplex(v, i));
        vr[static_cast<std::size_t>(i)] = C(NodeComplex(v, i + n));
    }
    for (int i = 0; i < n; ++i) {
        TCplx is, ir, ycs, ycr;
        for (int j = 0; j < n; ++j) {
            const auto jj = static_cast<std::size_t>(j);
            is += C(SelfY(i, j)) * vs[jj] + C(MutualY(i, j)) * vr[jj];
            ir += C(SelfY(i, j)) * vr[jj] + C(MutualY(i, j)) * vs[jj];
            ycs += yc(i, j) * vs[jj];
            ycr += yc(i, j) * vr[jj];
        }
        // The launched wave is Yc v + i, with i the current flowing into the line at that end;
        // TimeStep launches the same quantity in the time domain.
        ws[static_cast<std::size_t>(i)] = ycs + is;
        wr[static_cast<std::size_t>(i)] = ycr + ir;
    }
    // The phasor of one step back: at 50 Hz and a step of 50 microseconds it is a turn of -0.9
    // degrees.
    const TCplx z = std::exp(TCplx{0.0, -omega * dt});
    for (int k = 0; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        FillSteadyWave(*WavesFromSend.Items(k), ws[kk], omega, dt);
        FillSteadyWave(*WavesFromRecv.Items(k), wr[kk], omega, dt);
        // The input is z times the voltage because the Yc states at any time have taken in
        // voltages only up to one step earlier. The first TimeStep then feeds them the voltage of
        // time zero.
        SteadyStates(YcStateSend.data() + k * py, YcAlpha.data(), YcBeta.data(), YcRealPole, 0, py, z * vs[kk], z);
        SteadyStates(YcStateRecv.data() + k * py, YcAlpha.data(), YcBeta.data(), YcRealPole, 0, py, z * vr[kk], z);
        int from = 0;
        for (int g = 0; g < d.ModesH; ++g) {
            const int to = from + d.GroupPoles[static_cast<std::size_t>(g)];
            // The H recursion is driven by the sum of two wave samples, the one a delay back and
            // the one a step before it, hence the factor 1 + z.
            const TCplx delay = std::exp(TCplx{0.0, -omega * d.Tau.Get(g)}) * (1.0 + z);
            SteadyStates(HStateSend.data() + k * ph, HAlpha.data(), HBeta.data(), HRealPole, from, to, ws[kk] * delay, z);
            SteadyStates(HStateRecv.data() + k * ph, HAlpha.data(), HBeta.data(), HRealPole, from, to, wr[kk] * delay, z);
            from = to;
        }
    }
    // The first TimeStep reads the history currents before it renews them, so they must already
    // agree with the states just set.
    Inject();
}

// The ends cross over here: waves launched at the receiving end feed the sending end's history and
// the other way round, while the Yc history stays at its own end and is subtracted. It reads only
// the states, so it must follow every change of them.
void TSolverLineULM::Inject() {
    const int n = NumPhases;
    const int py = ULMData.PolesY;
    const int ph = ULMData.PolesH;
    for (int f = 0; f < n; ++f) {
        double s = 0, r = 0;
        for (int m = 0; m < n; ++m) {
            const double* hres = HResidues.data() + static_cast<std::ptrdiff_t>(f * n + m) * ph;
            const double* yres = YcResidues.data() + static_cast<std::ptrdiff_t>(f * n + m) * py;
            for (int p = 0; p < ph; ++p) {
                s += hres[p] * HStateRecv[static_cast<std::size_t>(m * ph + p)];
                r += hres[p] * HStateSend[static_cast<std::size_t>(m * ph + p)];
            }
            for (int p = 0; p < py; ++p) {
                s -= yres[p] * YcStateSend[static_cast<std::size_t>(m * py + p)];
                r -= yres[p] * YcStateRecv[static_cast<std::size_t>(m * py + p)];
            }
        }
        InjSend[static_cast<std::size_t>(f)] = s;
        InjRecv[static_cast<std::size_t>(f)] = r;
    }
}

int TSolverLineULM::TimeStep(bool first, int pass, double a, double b, double, bool&) {
    // The history depends only on solutions of past steps, so further passes of the same step
    // change nothing; running on would advance the states twice.
    if (pass > 0)
        return kNoRowChanged;
    const TULMData& d = ULMData;
    const int n = NumPhases;
    const int py = d.PolesY;
    const int ph = d.PolesH;
    if (first)
        StampReal(*WorkSpace->Y, GMatrix.data(), false);
    // The old copies are taken before anything is changed, because Interpolate blends between them
    // and the new values.
    OldInjSend = InjSend;
    OldInjRecv = InjRecv;
    OldYcStateSend = YcStateSend;
    OldYcStateRecv = YcStateRecv;
    OldHStateSend = HStateSend;
    OldHStateRecv = HStateRecv;
    const TVector& x = *WorkSpace->X;
    for (int k = 0; k < n; ++k) {
        VSend[static_cast<std::size_t>(k)] = x.GetValue(SendRow(k));
        VRecv[static_cast<std::size_t>(k)] = x.GetValue(RecvRow(k));
    }
    for (int l = 0; l < n; ++l) {
        // The wave Yc v + i equals 2 [G] v minus the history current plus the Yc state terms, as i
        // = [G] v - Inj. With G = 0.01, v = 100, Inj = 0.4 and state terms of 0.1 it is 2 - 0.4 +
        // 0.1 = 1.7. It needs the states and currents that belong to v, so this loop must precede
        // Advance and Inject.
        double ws = -InjSend[static_cast<std::size_t>(l)], wr = -InjRecv[static_cast<std::size_t>(l)];
        for (int g = 0; g < n; ++g) {
            const double gm = GMatrix[static_cast<std::size_t>(l * n + g)];
            ws += 2 * gm * VSend[static_cast<std::size_t>(g)];
            wr += 2 * gm * VRecv[static_cast<std::size_t>(g)];
            const double* yres = YcResidues.data() + static_cast<std::ptrdiff_t>(l * n + g) * py;
            for (int p = 0; p < py; ++p) {
                ws += yres[p] * YcStateSend[static_cast<std::size_t>(g * py + p)];
                wr += yres[p] * YcStateRecv[static_cast<std::size_t>(g * py + p)];
            }
        }
        WavesFromSend.Items(l)->SetNext(false, ws);
        WavesFromRecv.Items(l)->SetNext(false, wr);
    }
    double f = a - std::floor(a);
    // Rounding can leave a whole number slightly off, such as 41.9999999999, whose remainder would
    // read as almost a full step; within 1e-9 of either side it counts as 0.
    if (f < 1e-9 || f > 1 - 1e-9)
        f = 0;
    const double dt = b;
    // Waves are read only after all have been stored above, since a delay of about one step needs
    // the value just launched.
    for (int o = 0; o < n; ++o) {
        int from = 0;
        for (int g = 0; g < d.ModesH; ++g) {
            const int to = from + d.GroupPoles[static_cast<std::size_t>(g)];
            const double tau = d.Tau.Get(g);
            const double xs = DelayedPair(*WavesFromSend.Items(o), tau, f, dt);
            const double xr = DelayedPair(*WavesFromRecv.Items(o), tau, f, dt);
            Advance(HStateSend.data() + o * ph, HAlpha.data(), HBeta.data(), HRealPole, from, to, xs);
            Advance(HStateRecv.data() + o * ph, HAlpha.data(), HBeta.data(), HRealPole, from, to, xr);
            from = to;
        }
        // The Yc states have no travel delay and take the latest voltage directly; its effect on
        // the coming solution is history, while the coming voltage acts through [G].
        Advance(YcStateSend.data() + o * py, YcAlpha.data(), YcBeta.data(), YcRealPole, 0, py,
                VSend[static_cast<std::size_t>(o)]);
        Advance(YcStateRecv.data() + o * py, YcAlpha.data(), YcBeta.data(), YcRealPole, 0, py,
                VRecv[static_cast<std::size_t>(o)]);
    }
    Inject();
    TVector& inject = *WorkSpace->B;
    for (int k = 0; k < n; ++k) {
        // A positive history current enters the node from ground, which matches the minus sign it
        // has in SendCurrent and RecvCurrent.
        InjectCurrent(inject, -1, SendRow(k), InjSend[static_cast<std::size_t>(k)]);
        InjectCurrent(inject, -1, RecvRow(k), InjRecv[static_cast<std::size_t>(k)]);
    }
    return kNoRowChanged;
}

// Moves the line back to a point between the last two steps: a fraction of 1 keeps the new values,
// 0 restores the old, and 0.25 between old 4 and new 8 gives 5. The currents are linear in the
// states, so blending both keeps them consistent without calling Inject. TimeStep must have run
// before, as it fills the old copies.
void TSolverLineULM::Interpolate(double fraction) {
    const auto blend = [fraction](std::vector<double>& now, const std::vector<double>& old) {
        for (std::size_t k = 0; k < now.size(); ++k)
            now[k] = fraction * now[k] + (1 - fraction) * old[k];
    };
    blend(InjSend, OldInjSend);
    blend(InjRecv, OldInjRecv);
    blend(YcStateSend, OldYcStateSend);
    blend(YcStateRecv, OldYcStateRecv);
    blend(HStateSend, OldHStateSend);
    blend(HStateRecv, OldHStateRecv);
    BlendPendingWaves(fraction);
}

// The current into the line at the receiving end, [G] v minus the history. It holds only when the
// solution vector and the history belong to the same step, that is, after the solve that follows
// TimeStep.
double TSolverLineULM::RecvCurrent(int i) const {
    const int n = NumPhases;
    double s = -InjRecv[static_cast<std::size_t>(i)];
    for (int j = 0; j < n; ++j)
        s += GMatrix[static_cast<std::size_t>(i * n + j)] * NodeValue(*WorkSpace->X, j + n);
    return s;
}

// The same balance at the sending end, whose voltages are the first n nodes instead of the last n.
double TSolverLineULM::SendCurrent(int i) const {
    const int n = NumPhases;
    double s = -InjSend[static_cast<std::size_t>(i)];
    for (int j = 0; j < n; ++j)
        s += GMatrix[static_cast<std::size_t>(i * n + j)] * NodeValue(*WorkSpace->X, j);
    return s;
}

} // namespace rz::solver
