#include "linecable/fitting/FitModal.h"

#include "linecable/fitting/FitSize.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/ModelGate.h"
#include "linecable/fitting/ModalDecomposition.h"
#include "linecable/fitting/SteadyAnchor.h"
#include "linecable/fitting/VectorFit.h"
#include "linecable/params/LCCParams.h"
#include "numerics/NumberText.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rz {
namespace {

using rz::math::kTwoPi;
// A quotient whose divisor is (nearly) zero stands at 1e24 instead of failing.
TComplex ModalQuotient(TComplex a, TComplex b) {
    if (b.Re * b.Re + b.Im * b.Im <= 1e-300)
        return {kComplexDivByZero, 0.0};
    return a / b;
}

TMatrix Transposed(const TMatrix& m) {
    TMatrix t = m;
    t.Transpose(false);
    return t;
}

TMatrix Inverse(const TMatrix& m) {
    TMatrix i = m;
    i.Invert();
    return i;
}

TMatrix Product(const TMatrix& a, const TMatrix& b) {
    TMatrix c;
    c.Multiply(a, b);
    return c;
}

// Q·diag(d)·Tᵀ·(rhs when given).
TMatrix ModalBack(const TMatrix& q, const std::vector<TComplex>& d, const TMatrix& tt, const TMatrix* rhs) {
    TMatrix qd = q;
    qd.MakeComplex();
    for (int32_t c = 0; c < qd.Cols; ++c)
        qd.ScaleColumnComplex(c, d[c]);
    TMatrix m = Product(qd, tt);
    return rhs ? Product(m, *rhs) : m;
}

// Everything the two passes over frequency share.
struct ModalWork {
    Vector f, s;
    double fmtx = 0.0, fss = 0.0, length = 0.0; // length in km
    TMatrixList z, y;
    int32_t n = 0, nf = 0;
    bool balanced = false;
    Matrix gamma; // n × nf propagation constants per km
    Matrix hm;    // n × nf modal propagation functions
    std::vector<TMatrix> ycPhase, hPhase; // shown fits only
    // A cable's modes are those of its constant real transformation N: each
    // mode's eigenvalue is the product of the diagonal entries of
    // zLeft·Z·zRight and yLeft·Y·yRight (the modal impedance and admittance
    // through N), at every frequency, with no tracking.
    bool diagonal = false;
    TMatrix zLeft, zRight, yLeft, yRight;
};

void PerUnitLength(TSectionData& section, const TMatrixData* imported, bool show, ModalWork& w,
                   FitServices& services) {
    double trLength = 0.0;
    FitMatrices(section, imported, show, w.f, w.fmtx, w.fss, trLength, w.z, w.y, w.n, w.balanced, services);
    w.nf = w.f.Count;
    w.length = trLength / 1000.0;
    w.s.SetSize(w.nf, true);
    for (int32_t i = 0; i < w.nf; ++i)
        w.s.PutC(i, {0.0, kTwoPi * w.f.Get(i)});
    w.gamma.SetSize(w.n, w.nf, true);
    w.hm.SetSize(w.n, w.nf, true);
}

// N current-side (I = N·Im: Zm = Nᵀ·Z·N, Ym = N⁻¹·Y·N⁻ᵀ) or voltage-side
// (V = N·Vm: Zm = N⁻¹·Z·N⁻ᵀ, Ym = Nᵀ·Y·N).
void SetDiagonalModes(ModalWork& w, const TMatrix& nMat, bool currentSide) {
    const TMatrix nt = Transposed(nMat), ni = Inverse(nMat), nit = Transposed(ni);
    w.diagonal = true;
    w.zLeft = currentSide ? nt : ni;
    w.zRight = currentSide ? nMat : nit;
    w.yLeft = currentSide ? ni : nt;
    w.yRight = currentSide ? nit : nMat;
}

TVector DiagonalEigenvalues(const ModalWork& w, const TMatrix& z, const TMatrix& y) {
    const TMatrix zm = Product(Product(w.zLeft, z), w.zRight);
    const TMatrix ym = Product(Product(w.yLeft, y), w.yRight);
    TVector lambda;
    lambda.SetSize(w.n, true);
    for (int32_t k = 0; k < w.n; ++k)
        lambda.SetComplex(k, zm.GetComplex(k, k) * ym.GetComplex(k, k));
    return lambda;
}

// The first fitting frequency at or above f, else the last.
int32_t IndexAtOrAbove(const ModalWork& w, double f) {
    for (int32_t i = 0; i < w.nf; ++i)
        if (w.f.Get(i) >= f)
            return i;
    return w.nf - 1;
}

// The section's Yc and H in phase quantities at fitting frequency i for the
// windows, from Z·Y's own eigenvectors (in any order: the sums over the
// modes do not depend on it).
void AddPhaseDisplay(ModalWork& w, const TMatrix& z, const TMatrix& y, double f) {
    const int32_t n = w.n;
    TMatrix p = Product(z, y), t;
    p.MakeComplex();
    p.Scale((kEigenScale / f) * (kEigenScale / f));
    TVector lambda;
    p.EigenComplex(lambda, &t);
    lambda.Scale((f / kEigenScale) * (f / kEigenScale));
    std::vector<TComplex> invGamma(static_cast<size_t>(n)), h(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const TComplex g = CSqrt(lambda.GetComplex(k));
        invGamma[static_cast<size_t>(k)] = 1.0 / g;
        h[static_cast<size_t>(k)] = CExp(-g * w.length);
    }
    const TMatrix tt = Transposed(t), q = Inverse(tt);
    w.ycPhase.push_back(ModalBack(q, invGamma, tt, &y));
    w.hPhase.push_back(ModalBack(q, h, tt, nullptr));
}

// The sweep the model was fitted over, for the texts and summaries.
// Each mode's propagation constant at frequency i (the square root of its
// eigenvalue) and its propagation factor over the line's length, kept in the
// sweep and handed back in hm.
void StorePropagation(ModalWork& w, const TVector& lambda, int32_t i, std::vector<TComplex>& hm) {
    for (int32_t k = 0; k < w.n; ++k) {
        const TComplex g = CSqrt(lambda.GetComplex(k));
        w.gamma.PutC(k, i, g);
        hm[k] = CExp(-g * w.length);
        w.hm.PutC(k, i, hm[k]);
    }
}

void TakeSweep(const ModalWork& w, TModalModel& m) {
    m.NumPhases = w.n;
    m.Frequencies = w.f;
    m.FreqMatrix = w.fmtx;
    m.FreqSS = w.fss;
    m.LengthKm = w.length;
    m.Modes.resize(w.n);
}

// The transformation made as real as one rotation per column allows, or
// left as it is (an overhead line that keeps its complex matrix).

TMatrix TransformToWrite(const TMatrix& q, const TSectionData& section) {
    TMatrix n = q;
    if (section.LineCablePipe != 1 || section.RealMtrx)
        n.RealizeColumns(true);
    return n;
}

// The constant transformation of an untransposed section, taken at the
// first fitting frequency at or above FreqMatrix, current-side (JMarti) or
// voltage-side (Semlyen): a cable's the real one of its lossless line, an
// overhead line's (or imported matrices') the eigenvectors of Z·Y there,
// each turned real. The modes of the model are then those of this
// transformation at every frequency (see SetDiagonalModes): modal functions
// taken from Z·Y's own eigenvalues would follow eigenvectors that turn and
// swap with frequency, and belong to another column of the transformation
// wherever they do.
TMatrix ConstantTransform(const TSectionData& section, const ModalWork& w, bool currentSide, const char* model,
                          FitServices& services) {
    const int32_t at = IndexAtOrAbove(w, w.fmtx);
    const TMatrix& z = w.z.GetItem(at);
    const TMatrix& y = w.y.GetItem(at);
    const double f = w.f.Get(at);
    if (section.LineCablePipe == 2 || section.LineCablePipe == 3) {
        TMatrix t = LosslessCurrentTransform(z, y, f, model, services);
        if (!currentSide) {
            t.Invert();
            t.Transpose(false);
        }
        return t;
    }
    TMatrix p = Product(z, y), t;
    p.MakeComplex();
    p.Scale((kEigenScale / f) * (kEigenScale / f));
    TVector lambda;
    p.EigenComplex(lambda, &t);
    // A run decouples its modes in the time domain by a real matrix (the
    // built-in solver turns each column of a complex one real as here): the
    // modes are fitted for that matrix, and the text carries it.
    TMatrix real = currentSide ? Inverse(Transposed(t)) : t;
    real.RealizeColumns(true);
    return real;
}

TVFOptions Options(uint8_t asymp, uint8_t skipPole, uint8_t skipRes, uint8_t relax, uint8_t realPoles) {
    TVFOptions o;
    o.Asymp = asymp;
    o.SkipPole = skipPole;
    o.SkipRes = skipRes;
    o.Relax = relax;
    o.Stable = 1;
    o.RealPoles = realPoles;
    return o;
}

// How one modal curve is fitted: real poles log-spaced from the first
// frequency to `fTop` (rad/s through −2π·f), `relocations` pole
// relocations with real poles before the final residue fit on fixed poles;
// the count grows by two from `first` while the error misses `goal` and the
// count is below `max`.
struct CurveFit {
    int32_t first = 6;
    int32_t max = 30;
    double goal = 0.1;
    double fTop = 0.0;
    uint8_t asymp = 0;
    int32_t relocations = 0;
    uint8_t finalRelax = 1;
};

struct CurveResult {
    Vector poles;
    TSER ser;
    Matrix fit;
    double rms = 1e99;
    double fittedRms = 1e99; // vector fitting's own, before any anchoring
    std::vector<int32_t> counts;
    double top = 0.0, goal = 0.0; // of the fit made
    bool retried = false;         // the gate had it made again
};

void FitCurve(const Matrix& data, const Matrix& weight, const ModalWork& w, const CurveFit& cfg, CurveResult& out,
              FitServices& services) {
    int32_t count = cfg.first - 2;
    out.rms = 1e99;
    while ((out.rms > cfg.goal || std::isnan(out.rms)) && count < cfg.max) {
        CheckCancel(services);
        count += 2;
        out.counts.push_back(count);
        Vector fr;
        LogSpace(count, fr, w.f.Get(0), cfg.fTop);
        out.poles.SetSize(count, true);
        for (int32_t i = 0; i < count; ++i)
            out.poles.PutC(i, {-kTwoPi * fr.Get(i), 0.0});
        bool ok = true;
        for (int32_t r = 0; r < cfg.relocations && ok; ++r, CheckCancel(services))
            ok = VectorFitPlain(data, weight, out.fit, w.s, out.poles, out.rms, out.ser,
                                Options(cfg.asymp, 0, 1, 1, 1), services);
        ok = ok && VectorFitPlain(data, weight, out.fit, w.s, out.poles, out.rms, out.ser,
                                  Options(cfg.asymp, 1, 0, cfg.finalRelax, 0), services);
        if (!ok)
            throw EFitRefused("Vector fitting failed.");
    }
    out.fittedRms = out.rms;
    out.top = cfg.fTop;
    out.goal = cfg.goal;
}

// The exact modal quantities at f from the section's Z and Y there: each
// mode's eigenvalue (that of the constant transformation's own mode, or for
// a transposed section's fixed one the eigenvalue of Z·Y nearest the mode's
// at the fitting frequencies around f), the characteristic quantity through
// the model's constant transformation (JMarti γ/ym, Semlyen ym/γ with
// ym = left·Y·right) and the propagation without the mode's delay.
bool ModalTargetsAt(const ModalWork& w, double f, const TMatrix& z, const TMatrix& y, const TMatrix& left,
                    const TMatrix& right, bool impedance, const std::vector<double>& tau,
                    std::vector<TComplex>& charTarget, std::vector<TComplex>& hTarget) {
    const TMatrix ym = Product(Product(left, y), right);
    const TComplex s0(0.0, kTwoPi * f);
    charTarget.assign(static_cast<size_t>(w.n), {});
    hTarget.assign(static_cast<size_t>(w.n), {});
    auto store = [&](int32_t k, TComplex eigenvalue) {
        const TComplex g = CSqrt(eigenvalue);
        const TComplex ymk = ym.GetComplex(k, k);
        charTarget[static_cast<size_t>(k)] = impedance ? ModalQuotient(g, ymk) : ModalQuotient(ymk, g);
        hTarget[static_cast<size_t>(k)] = CExp(-g * w.length) * CExp(s0 * tau[static_cast<size_t>(k)]);
    };
    if (w.diagonal) {
        const TVector own = DiagonalEigenvalues(w, z, y);
        for (int32_t k = 0; k < w.n; ++k)
            store(k, own.GetComplex(k));
        return true;
    }
    // The fitting frequencies around f, and where f lies between them in
    // log f.
    int32_t below = 0;
    while (below + 1 < w.nf && w.f.Get(below + 1) <= f)
        ++below;
    const int32_t above = std::min(below + 1, w.nf - 1);
    const double fb = w.f.Get(below), fa = w.f.Get(above);
    const double at = above == below || !(f > fb) ? 0.0 : std::min(1.0, std::log(f / fb) / std::log(fa / fb));
    TMatrix p = Product(z, y), vectors;
    p.MakeComplex();
    p.Scale((kEigenScale / f) * (kEigenScale / f));
    TVector lambda;
    p.EigenComplex(lambda, &vectors);
    lambda.Scale((f / kEigenScale) * (f / kEigenScale));
    std::vector<bool> used(static_cast<size_t>(w.n), false);
    for (int32_t k = 0; k < w.n; ++k) {
        // The mode's eigenvalue over f², which moves slowly with frequency
        // where the eigenvalue itself grows with its square, interpolated
        // between the fitting frequencies around f.
        const TComplex gb = w.gamma.GetC(k, below), ga = w.gamma.GetC(k, above);
        const TComplex lb = gb * gb * (1.0 / (fb * fb)), la = ga * ga * (1.0 / (fa * fa));
        const TComplex l0 = lb + (la - lb) * at;
        int32_t best = -1;
        double distance = 0.0;
        for (int32_t j = 0; j < w.n; ++j) {
            if (used[static_cast<size_t>(j)])
                continue;
            const double d = (lambda.GetComplex(j) * (1.0 / (f * f)) - l0).Modulus() / std::max(l0.Modulus(), 1e-300);
            if (best < 0 || d < distance)
                best = j, distance = d;
        }
        if (best < 0)
            return false;
        used[static_cast<size_t>(best)] = true;
        store(k, lambda.GetComplex(best));
    }
    return true;
}

// The same at the steady-state frequency: the section's matrices there (past
// the fitting ones, or the fitting frequency that is it). False when the
// frequency has no matrices.
bool ModalSteadyTargets(const ModalWork& w, const TMatrix& left, const TMatrix& right, bool impedance,
                        const std::vector<double>& tau, std::vector<TComplex>& charTarget,
                        std::vector<TComplex>& hTarget) {
    const double f = w.fss;
    // A steady state outside the band is left as the fit gives it: moving
    // residues there disturbs the band and beyond it unchecked.
    if (!(f > 0.0) || !std::isfinite(f) || w.nf < 1 || f < w.f.Get(0) || f > w.f.Get(w.nf - 1))
        return false;
    int32_t index = -1;
    for (int32_t m = 0; m < w.nf; ++m)
        if (std::fabs(w.f.Get(m) - f) <= 1e-9 * f)
            index = m;
    if (index < 0 && w.z.Count() >= w.nf + 2 && w.y.Count() >= w.nf + 2)
        index = w.nf + 1;
    if (index < 0)
        return false;
    return ModalTargetsAt(w, f, w.z.GetItem(index), w.y.GetItem(index), left, right, impedance, tau, charTarget,
                          hTarget);
}

TComplex CurveValue(const Vector& poles, const Vector& residues, double constant, TComplex s) {
    TComplex v(constant, 0.0);
    for (int32_t p = 0; p < poles.Count; ++p)
        v = v + residues.GetC(p) / (s - poles.GetC(p));
    return v;
}

// One modal fit made exact at s0: its residues (complex form) moved by what
// the fit misses of `target` there, by the poles that disturb its fit to
// `data` (weighted as it was fitted) least; its curve and error follow.
void AnchorCurve(CurveResult& fit, const Matrix& data, const Matrix& weight, const Vector& s, TComplex s0,
                 TComplex target, bool withConstant) {
    auto value = [&](TComplex at) {
        TComplex v(withConstant ? fit.ser.D.Get(0) : 0.0, 0.0);
        for (int32_t p = 0; p < fit.poles.Count; ++p)
            v = v + fit.ser.C.GetC(0, p) / (at - fit.poles.GetC(p));
        return v;
    };
    const std::vector<TComplex> ones(static_cast<size_t>(fit.poles.Count), TComplex(1.0, 0.0));
    std::vector<double> weights(static_cast<size_t>(s.Count), 1.0);
    for (int32_t k = 0; k < s.Count && weight.Cols == s.Count; ++k)
        weights[static_cast<size_t>(k)] = weight.Get(0, k);
    AnchorRow(fit.poles, ones, s0, target - value(s0), fit.ser.C, 0, TAnchorBand{&s, &weights});
    double sum = 0.0;
    for (int32_t k = 0; k < s.Count; ++k) {
        const TComplex v = value(s.GetC(k));
        fit.fit.PutC(0, k, v);
        const TComplex d = v - data.GetC(0, k);
        sum += d.Re * d.Re + d.Im * d.Im;
    }
    fit.rms = s.Count > 0 ? std::sqrt(sum / s.Count) : 0.0;
}

// Mode k's two fits into the model and their curves into the windows'
// matrices; the working propagation function becomes the fitted one with its
// delay.
void StoreMode(int32_t k, const CurveResult& charFit, const CurveResult& hFit, double tau, int32_t delayIndex,
               ModalWork& w, Matrix& charFits, Matrix& hFits, TModeFit& mode) {
    mode.CharPoles = charFit.poles;
    charFit.ser.C.GetSubRow(0, 0, mode.CharResidues);
    mode.CharConstant = charFit.ser.D.Get(0);
    mode.CharRms = charFit.rms;
    mode.CharRmsFitted = charFit.fittedRms;
    mode.CharCounts = charFit.counts;
    mode.HPoles = hFit.poles;
    hFit.ser.C.GetSubRow(0, 0, mode.HResidues);
    mode.HRms = hFit.rms;
    mode.HRmsFitted = hFit.fittedRms;
    mode.CharPoleTop = charFit.top;
    mode.HPoleTop = hFit.top;
    mode.CharGoal = charFit.goal;
    mode.HGoal = hFit.goal;
    mode.CharRetried = charFit.retried;
    mode.HRetried = hFit.retried;
    mode.HCounts = hFit.counts;
    mode.Tau = tau;
    mode.DelayIndex = delayIndex;
    for (int32_t i = 0; i < w.nf; ++i) {
        charFits.PutC(k, i, charFit.fit.GetC(0, i));
        hFits.PutC(k, i, hFit.fit.GetC(0, i));
        w.hm.PutC(k, i, CExp(-w.s.GetC(i) * tau) * hFit.fit.GetC(0, i));
    }
}

Matrix Row(const Matrix& m, int32_t row) {
    Matrix r;
    r.SetSize(1, m.Cols, true);
    for (int32_t i = 0; i < m.Cols; ++i)
        r.PutC(0, i, m.GetC(row, i));
    return r;
}

// What the gate asks of every mode: its propagation's gain never above a
// line's over its band and above it (the time domain sees those too: a
// sweep to a decade above its highest pole, the poles' own frequencies
// among it), both functions as close to the section's own
// between the fitting frequencies as at them (where the section's matrices
// at the midpoints are known), and a short energisation that stays bounded.
struct ModalGateNames {
    const char* charName; // "characteristic impedance"
    const char* charFields;
    const char* hFields;
    bool impedance;
};

// The section's modal quantities at the midpoints of the fitting
// frequencies, per midpoint and mode; empty when they cannot be computed.
struct MidTargets {
    Vector mids;
    std::vector<std::vector<TComplex>> charT, hT;
    bool exact = false;
};

MidTargets MidModalTargets(TSectionData& section, const ModalWork& w, const TMatrix& left, const TMatrix& right,
                           bool impedance, const std::vector<double>& tau) {
    MidTargets t;
    t.mids = MidFrequencies(w.f);
    TMatrixList zm, ym;
    if (!SectionMatricesAt(section, t.mids, zm, ym))
        return t;
    t.charT.resize(static_cast<size_t>(t.mids.Count));
    t.hT.resize(static_cast<size_t>(t.mids.Count));
    for (int32_t j = 0; j < t.mids.Count; ++j)
        if (!ModalTargetsAt(w, t.mids.Get(j), zm.GetItem(j), ym.GetItem(j), left, right, impedance, tau,
                            t.charT[static_cast<size_t>(j)], t.hT[static_cast<size_t>(j)]))
            return t;
    t.exact = true;
    return t;
}

// The largest |H| of a fitted function over its band and above it as far as
// the time domain sees (a decade past its highest pole), and where.
double WideGain(const Vector& poles, const Vector& residues, double fLow, double fHigh, double& at) {
    double top = fHigh;
    for (int32_t p = 0; p < poles.Count; ++p)
        top = std::max(top, poles.GetC(p).Modulus() / kTwoPi);
    std::vector<double> freqs;
    const double first = fLow, last = top * 10.0;
    const int count = static_cast<int>(std::ceil(std::log10(last / first) * 40.0)) + 1;
    for (int i = 0; i < count; ++i)
        freqs.push_back(first * std::pow(last / first, static_cast<double>(i) / std::max(count - 1, 1)));
    for (int32_t p = 0; p < poles.Count; ++p)
        freqs.push_back(std::fabs(poles.GetC(p).Im != 0.0 ? poles.GetC(p).Im : poles.GetC(p).Re) / kTwoPi);
    double gain = 0.0;
    for (double f : freqs) {
        const double g = CurveValue(poles, residues, 0.0, {0.0, kTwoPi * f}).Modulus();
        if (g > gain)
            gain = g, at = f;
    }
    return gain;
}

// The characteristic function made exact at s0 as well: an open section
// draws its charging current through it (Yc·γ·ℓ, or γ·ℓ/Zc), and a fit that
// meets it to its goal over the band may still miss it there by a part that
// shows in the current. Kept only where the moved function still makes no
// energy over the band.
void AnchorPassively(CurveResult& charFit, const Matrix& data, const Matrix& weight, const ModalWork& w, TComplex s0,
                     TComplex target) {
    CurveResult moved = charFit;
    AnchorCurve(moved, data, weight, w.s, s0, target, true);
    Vector constant;
    constant.SetSize(1, false);
    constant.Put(0, moved.ser.D.Get(0));
    double dataDip = 0.0;
    for (int32_t i = 0; i < data.Cols; ++i)
        dataDip = std::max(dataDip, -data.GetC(0, i).Re);
    RecordingFitServices quiet;
    try {
        CheckPassiveFit(moved.poles, moved.ser.C, constant, 1, w.f.Get(0), w.f.Get(w.nf - 1), dataDip, "", "", "",
                        quiet);
    } catch (const EFitRefused&) {
        return;
    }
    moved.fittedRms = charFit.fittedRms;
    charFit = std::move(moved);
}

struct ModeVerdict {
    std::string text; // the first refusal, empty when the mode passes
    bool propagation = false; // the propagation function failed (else the characteristic)
};

ModeVerdict ModeFault(const ModalWork& w, int32_t k, const CurveResult& charFit, const CurveResult& hFit,
                      double tau, const Matrix& charData, const Matrix& hData, const MidTargets& mid,
                      const ModalGateNames& names) {
    RecordingFitServices quiet;
    ModeVerdict v;
    const Vector& hp = hFit.poles;
    const Vector& cp = charFit.poles;
    Vector hr, cr;
    hFit.ser.C.GetSubRow(0, 0, hr);
    charFit.ser.C.GetSubRow(0, 0, cr);
    const double d = charFit.ser.D.Get(0);
    const std::string of = " of mode " + std::to_string(k + 1);
    try {
        // A characteristic function that makes energy somewhere in the band
        // is fitted again as any other the gate refuses.
        {
            Vector constant;
            constant.SetSize(1, false);
            constant.Put(0, d);
            double dataDip = 0.0;
            for (int32_t m = 0; m < w.nf; ++m)
                dataDip = std::max(dataDip, -charData.GetC(k, m).Re);
            CheckPassiveFit(cp, charFit.ser.C, constant, 1, w.f.Get(0), w.f.Get(w.nf - 1), dataDip,
                            std::string(names.charName) + (names.impedance ? " Zc" : " Yc") + of,
                            names.impedance ? "ohm" : "S", names.charFields, quiet);
        }
        double hSamples = 0.0, cSamples = 0.0;
        for (int32_t m = 0; m < w.nf; ++m) {
            const TComplex s = w.s.GetC(m);
            const TComplex hd = hData.GetC(k, m), cd = charData.GetC(k, m);
            hSamples = std::max(hSamples, (CurveValue(hp, hr, 0.0, s) - hd).Modulus());
            cSamples = std::max(cSamples, (CurveValue(cp, cr, d, s) - cd).Modulus() / std::max(cd.Modulus(), 1e-300));
        }
        double gainAt = 0.0;
        const double gain = WideGain(hp, hr, w.f.Get(0), w.f.Get(w.nf - 1), gainAt);
        v.propagation = true;
        CheckPropagationGain(gain, gainAt, hSamples, "propagation function" + of, names.hFields, quiet);
        if (mid.exact) {
            double hBetween = 0.0, hAt = 0.0, cBetween = 0.0, cAt = 0.0;
            for (int32_t j = 0; j < mid.mids.Count; ++j) {
                const double f = mid.mids.Get(j);
                const TComplex s(0.0, kTwoPi * f);
                const TComplex hx = mid.hT[static_cast<size_t>(j)][static_cast<size_t>(k)];
                const TComplex cx = mid.charT[static_cast<size_t>(j)][static_cast<size_t>(k)];
                const double dh = (CurveValue(hp, hr, 0.0, s) - hx).Modulus();
                const double dc = (CurveValue(cp, cr, d, s) - cx).Modulus() / std::max(cx.Modulus(), 1e-300);
                if (dh > hBetween)
                    hBetween = dh, hAt = f;
                if (dc > cBetween)
                    cBetween = dc, cAt = f;
            }
            CheckFitBetweenSamples(hBetween, hAt, hSamples, 1.0, "propagation function" + of, names.hFields, quiet);
            v.propagation = false;
            CheckFitBetweenSamples(cBetween, cAt, cSamples, 1.0,
                                   std::string(names.charName) + of + " (relative error)", names.charFields, quiet);
        }
        v.propagation = false;
        double hSize = 0.0, cSize = 0.0;
        for (int32_t m = 0; m < w.nf; ++m) {
            hSize = std::max(hSize, hData.GetC(k, m).Modulus());
            cSize = std::max(cSize, charData.GetC(k, m).Modulus());
        }
        CheckResidueCancellation(ResidueCancellation(cp, charFit.ser.C, cSize), std::string(names.charName) + of,
                                 names.charFields, quiet);
        v.propagation = true;
        CheckResidueCancellation(ResidueCancellation(hp, hFit.ser.C, std::max(hSize, 1e-3)),
                                 "propagation function" + of, names.hFields, quiet);
        const double fMax = w.f.Get(w.nf - 1);
        const TEnergisation e = names.impedance ? EnergiseImpedanceMode(cp, cr, d, hp, hr, tau, fMax)
                                                : EnergiseAdmittanceMode(cp, cr, d, hp, hr, tau, fMax);
        CheckEnergisation(e, "model's mode " + std::to_string(k + 1), names.hFields, quiet);
    } catch (const EFitRefused& e) {
        v.text = e.what();
    }
    return v;
}

// One mode's two fits, made again while they fail the gate, first with their
// starting poles held within the band, then to a tighter goal, then with
// fewer poles: poles beyond
// the band, and relocations that turn pole pairs into close real poles, may
// leave residues that cancel only at the fitting frequencies. The first
// refusal stands when nothing passes.
void FitModeThroughGate(const ModalWork& w, int32_t k, const Matrix& charData, const Matrix& hData,
                        const Matrix& charWeight, CurveFit charCfg, CurveFit hCfg, bool withSteady,
                        TComplex charTarget, TComplex hTarget, double tau, const MidTargets& mid, const ModalGateNames& names,
                        CurveResult& charFit, CurveResult& hFit, FitServices& services) {
    const Matrix cRow = Row(charData, k), hRow = Row(hData, k);
    Matrix ones;
    ones.SetSize(1, w.nf, false);
    ones.Fill(1.0);
    std::string first;
    int tightened = 0;
    bool charAgain = false, hAgain = false;
    for (;;) {
        charFit = CurveResult{};
        hFit = CurveResult{};
        FitCurve(cRow, charWeight, w, charCfg, charFit, services);
        FitCurve(hRow, ones, w, hCfg, hFit, services);
        charFit.retried = charAgain;
        hFit.retried = hAgain;
        if (withSteady) {
            const TComplex s0(0.0, kTwoPi * w.fss);
            AnchorCurve(hFit, hRow, ones, w.s, s0, hTarget, false);
            AnchorPassively(charFit, cRow, charWeight, w, s0, charTarget);
        }
        const ModeVerdict v = ModeFault(w, k, charFit, hFit, tau, charData, hData, mid, names);
        if (v.text.empty())
            return;
        if (first.empty())
            first = v.text;
        CurveFit& cfg = v.propagation ? hCfg : charCfg;
        (v.propagation ? hAgain : charAgain) = true;
        // Starting poles beyond the band leave the fit free where no data
        // hold it: they go first, then poles one pair at a time.
        const double band = w.f.Get(w.nf - 1);
        if (cfg.fTop > band * (1.0 + 1e-9)) {
            cfg.fTop = band;
            continue;
        }
        // A fit that missed its goal's accuracy where it strays: a tighter
        // goal, as far as the count allows, before fewer poles.
        CurveResult& failed = v.propagation ? hFit : charFit;
        if (tightened < 2 && failed.counts.back() < cfg.max) {
            cfg.goal /= 10.0;
            ++tightened;
            continue;
        }
        const int32_t last = (v.propagation ? hFit : charFit).counts.back();
        if (last - 2 < 2)
            RefuseFit(services, first);
        cfg.max = last - 2;
        cfg.first = std::min(cfg.first, cfg.max);
    }
}


// The phase-domain matrices of every frequency as rows r·n + c, one column
// per frequency.
Matrix PhaseRows(const std::vector<TMatrix>& list, int32_t n) {
    Matrix m;
    m.SetSize(n * n, static_cast<int32_t>(list.size()), true);
    for (size_t i = 0; i < list.size(); ++i)
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c)
                m.PutC(r * n + c, static_cast<int32_t>(i), list[i].GetComplex(r, c));
    return m;
}

double RmsDifference(const Matrix& a, const Matrix& b) {
    double sum = 0.0;
    for (int32_t r = 0; r < a.Rows; ++r)
        for (int32_t c = 0; c < a.Cols; ++c)
            {
                const double d = TComplex::Abs(a.GetC(r, c) - b.GetC(r, c));
                sum += d * d;
            }
    return a.Rows * a.Cols > 0 ? std::sqrt(sum / (a.Rows * a.Cols)) : 0.0;
}

// The four windows and the summary of either fit: the modal data against
// their fits, then Yc and H rebuilt in phase quantities against the
// matrices of the first pass.
struct ShowPlan {
    const char* charTitle;
    // The characteristic quantity as the gate names it, its unit and the
    // fitting fields that shape it.
    const char* charName;
    const char* charUnit;
    const char* charFields;
    Matrix charFit, hFit;
    const TMatrix* ycT;
    const TMatrix* ycTi;
    bool ycInvert;
    const TMatrix* hT;
    const TMatrix* hTi;
};

void ShowModalFits(const ShowPlan& plan, const ModalWork& w, TModalModel& model, FitServices& services) {
    const int32_t n = w.n;
    services.ShowFitResults(model.CharData, plan.charFit, w.f, plan.charTitle);
    services.ShowFitResults(model.HData, plan.hFit, w.f, "Modal propagation function, H0m");
    Matrix ycData = PhaseRows(w.ycPhase, n), ycFit;
    ycFit.SetSize(n * n, w.nf, true);
    ModalToPhaseResidues(*plan.ycT, *plan.ycTi, plan.charFit, plan.ycInvert, ycFit);
    model.AccuracyY = RmsDifference(ycFit, ycData);
    services.ShowFitResults(ycData, ycFit, w.f, "Characteristic admittance, Yc");
    Matrix hData = PhaseRows(w.hPhase, n), hFit;
    hFit.SetSize(n * n, w.nf, true);
    ModalToPhaseResidues(*plan.hT, *plan.hTi, w.hm, false, hFit);
    model.AccuracyH = RmsDifference(hFit, hData);
    services.ShowFitResults(hData, hFit, w.f, "Propagation function, H");
    services.InfoMessage(ModalSummaryText(model));
}

// The model is replaced before the windows open: from then on only the
// display can fail, and the fitted model stands.
void Conclude(TModalModel& result, bool show, const ShowPlan& plan, const ModalWork& w, TModalModel& model,
              FitServices& services) {
    for (size_t k = 0; k < result.Modes.size(); ++k) {
        const TModeFit& m = result.Modes[k];
        const std::string mode = " of mode " + std::to_string(k + 1);
        CheckStablePoles(m.CharPoles, "characteristic function" + mode, services);
        CheckStablePoles(m.HPoles, "propagation function" + mode, services);
        CheckFiniteVector(m.CharResidues, "characteristic residue list" + mode, services);
        CheckFiniteVector(m.HResidues, "propagation residue list" + mode, services);
        if (!std::isfinite(m.CharConstant) || !std::isfinite(m.Tau))
            RefuseFit(services, "The fitted constant or delay" + mode + " is not a number: no model is made of it.");
        Matrix residues;
        residues.SetSize(1, m.CharResidues.Count, true);
        for (int32_t p = 0; p < m.CharResidues.Count; ++p)
            residues.PutC(0, p, m.CharResidues.GetC(p));
        Vector constant;
        constant.SetSize(1, false);
        constant.Put(0, m.CharConstant);
        const int32_t nf = result.Frequencies.Count;
        double dataDip = 0.0;
        for (int32_t i = 0; i < result.CharData.Cols && static_cast<int32_t>(k) < result.CharData.Rows; ++i)
            dataDip = std::max(dataDip, -result.CharData.GetC(static_cast<int32_t>(k), i).Re);
        if (nf > 0)
            CheckPassiveFit(m.CharPoles, residues, constant, 1, result.Frequencies.Get(0),
                            result.Frequencies.Get(nf - 1), dataDip, plan.charName + mode, plan.charUnit,
                            plan.charFields, services);
    }
    for (int32_t i = 0; i < result.N.Rows; ++i)
        for (int32_t j = 0; j < result.N.Cols; ++j)
            if (!std::isfinite(result.N.GetValue(i, j)) || !std::isfinite(result.N.GetImag(i, j)))
                RefuseFit(services, "The modal transformation is not a number: no model is made of it.");
    model = std::move(result);
    if (show)
        ShowModalFits(plan, w, model, services);
}

std::string JoinedCounts(const TModalModel& model, bool characteristic) {
    std::string text;
    for (size_t k = 0; k < model.Modes.size(); ++k) {
        if (k > 0)
            text += ", ";
        const TModeFit& m = model.Modes[k];
        text += std::to_string(characteristic ? m.CharPoleCount() : m.HPolesCount());
    }
    return text;
}

void CheckNorMax(int32_t norMax, const char* name, FitServices& services) {
    // Below one pole the count loop would not run and the mode would have
    // no fit at all.
    if (norMax < 1)
        RefuseFit(services, std::string(name) + " must be at least 1.");
}

} // namespace

Matrix SemlyenYcWeights(const Matrix& yc) {
    Matrix w;
    w.SetSize(1, yc.Cols, false);
    for (int32_t i = 0; i < yc.Cols; ++i)
        w.Put(0, i, 1.0 / std::max(TComplex::Abs(yc.GetC(0, i)), 1e-8));
    return w;
}

std::string ModalSummaryText(const TModalModel& model) {
    return "Fitting Zc with poles (" + JoinedCounts(model, true) + ") and accuracy " +
           numtext::General15(model.AccuracyY) + "\nFitting H with poles (" + JoinedCounts(model, false) +
           ") and accuracy " + numtext::General15(model.AccuracyH);
}

bool FitJMarti(TSectionData& section, const TMatrixData& imported, bool show, FitServices& services,
               TModalModel& model, std::string& failure) {
    TModalModel result;
    try {
        const bool def = section.DefFitting;
        const double epsZc = def ? 0.1 : section.FittingData[5];
        if (!def) {
            CheckFitCount(section.FittingData[6], "NorMax(Zc)", 1, kMaxFitPoles, services);
            CheckFitCount(section.FittingData[13], "NorMax(A1)", 1, kMaxFitPoles, services);
        }
        const int32_t norZc = def ? 30 : FitCount(section.FittingData[6]);
        const double epsA1 = def ? 0.1 : section.FittingData[12];
        const int32_t norA1 = def ? 30 : FitCount(section.FittingData[13]);
        CheckNorMax(norZc, "NorMax(Zc)", services);
        CheckNorMax(norA1, "NorMax(A1)", services);
        CheckFitSweep(section, HighestPoleCount(std::min(norZc, 6), norZc), "NorMax(Zc)", services);
        CheckFitSweep(section, HighestPoleCount(std::min(norA1, 6), norA1), "NorMax(A1)", services);

        ModalWork w;
        PerUnitLength(section, &imported, show, w, services);
        CheckCancel(services);
        const int32_t n = w.n, nf = w.nf;

        // First pass: the transformation, modal values and delays. A
        // transposed section's fixed transformation is its own at every
        // frequency; any other's is taken once.
        TVector lambda;
        std::vector<int32_t> delayIndex(n, 0);
        std::vector<double> tau(n, 0.0);
        if (!w.balanced) {
            result.N = ConstantTransform(section, w, true, "JMarti", services);
            SetDiagonalModes(w, result.N, true);
        }
        for (int32_t i = 0; i < nf; ++i) {
            const TMatrix& zi = w.z.GetItem(i);
            const TMatrix& yi = w.y.GetItem(i);
            const double fi = w.f.Get(i);
            TMatrix t;
            if (w.balanced) {
                t.SetSize(n, n, true);
                CalcTransformationMatrix(zi, yi, t, section.Transposed, lambda);
            } else {
                lambda = DiagonalEigenvalues(w, zi, yi);
            }
            std::vector<TComplex> hmi(n);
            StorePropagation(w, lambda, i, hmi);
            for (int32_t k = 0; k < n; ++k) {
                const double mag = TComplex::Abs(hmi[k]);
                if (delayIndex[k] == 0 && (mag < 0.01 || std::isnan(mag) || i == nf - 1)) {
                    delayIndex[k] = i;
                    tau[k] = w.gamma.GetC(k, i).Im * w.length / (kTwoPi * fi);
                }
            }
            if (show)
                AddPhaseDisplay(w, zi, yi, fi);
            // Above the last fitting frequency the last one stands for it.
            if (w.balanced && result.N.Rows == 0 && (fi >= w.fmtx || i == nf - 1))
                result.N = TransformToWrite(t, section);
        }
        CheckCancel(services);

        // The minimum-phase part of each mode's lag belongs to its rational
        // fit, not to the delay.
        for (int32_t k = 0; k < n; ++k) {
            Vector row;
            w.hm.GetSubRow(k, 0, row);
            tau[k] += MinimumPhaseAngle(row, w.f, delayIndex[k]) / (kTwoPi * w.f.Get(delayIndex[k]));
            if (!(tau[k] > 0.0) || !std::isfinite(tau[k]))
                RefuseFit(services, "Mode " + std::to_string(k + 1) + " has no positive delay.");
        }

        // Second pass: the modal characteristic impedances and the
        // propagation functions without their delays.
        const TMatrix nMat = result.N; // a copy: the result moves into the model before the windows
        TMatrix a, b;
        if (w.balanced) {
            a = nMat;
            b = Transposed(nMat);
        } else {
            b = Inverse(nMat);
            a = Transposed(b);
        }
        result.CharData.SetSize(n, nf, true);
        result.HData.SetSize(n, nf, true);
        for (int32_t i = 0; i < nf; ++i) {
            const TMatrix ym = Product(Product(b, w.y.GetItem(i)), a);
            for (int32_t k = 0; k < n; ++k) {
                result.HData.PutC(k, i, w.hm.GetC(k, i) * CExp(w.s.GetC(i) * tau[k]));
                result.CharData.PutC(k, i, ModalQuotient(w.gamma.GetC(k, i), ym.GetComplex(k, k)));
            }
        }
        CheckCancel(services);

        TakeSweep(w, result);
        result.U = section.Transposed == 0 || section.LineCablePipe == 3;
        std::vector<TComplex> charTarget, hTarget;
        const bool steady = ModalSteadyTargets(w, b, a, true, tau, charTarget, hTarget);
        const ModalGateNames names{"characteristic impedance", "EpsTol(Zc) and NorMax(Zc)",
                                   "EpsTol(A1) and NorMax(A1)", true};
        const MidTargets mid = MidModalTargets(section, w, b, a, true, tau);
        Matrix charFits, hFits;
        charFits.SetSize(n, nf, true);
        hFits.SetSize(n, nf, true);
        for (int32_t k = 0; k < n; ++k) {
            const Matrix zc = Row(result.CharData, k);
            Matrix zcWeight;
            zcWeight.SetSize(1, nf, false);
            for (int32_t i = 0; i < nf; ++i)
                zcWeight.Put(0, i, 1.0 / TComplex::Abs(zc.GetC(0, i)));

            CurveResult zcFit, hFit;
            const CurveFit zcCfg{std::min(norZc, 6), norZc, epsZc, w.f.Get(nf - 1), 1, 4, 1};
            const CurveFit hCfg{std::min(norA1, 6), norA1, epsA1 / 10.0, 10000.0 / tau[k], 0, 4, 1};
            FitModeThroughGate(w, k, result.CharData, result.HData, zcWeight, zcCfg, hCfg, steady,
                               steady ? charTarget[static_cast<size_t>(k)] : TComplex{},
                               steady ? hTarget[static_cast<size_t>(k)] : TComplex{}, tau[k], mid, names, zcFit, hFit,
                               services);
            StoreMode(k, zcFit, hFit, tau[k], delayIndex[k], w, charFits, hFits, result.Modes[k]);
        }

        const TMatrix nt = Transposed(nMat);
        const TMatrix hTi = w.balanced ? nt : Inverse(nMat);
        const ShowPlan plan{"Modal characteristic impedance, Zcm",
                            "characteristic impedance Zc",
                            "ohm",
                            "EpsTol(Zc) and NorMax(Zc), or the section's data",
                            charFits, hFits, &nMat, &nt, true, &nMat, &hTi};
        Conclude(result, show, plan, w, model, services);
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
    return true;
}

bool FitSemlyen(TSectionData& section, bool show, FitServices& services, TModalModel& model, std::string& failure) {
    constexpr int32_t kFirstCount = 4, kMaxCount = 20;
    constexpr double kGoal = 1e-4;
    TModalModel result;
    try {
        if (section.LineCablePipe == 4)
            RefuseFit(services, "The Semlyen model needs computed parameters; it cannot be fitted to imported matrices.");
        CheckFitSweep(section, kFirstCount, "", services);
        ModalWork w;
        PerUnitLength(section, nullptr, show, w, services);
        CheckCancel(services);
        const int32_t n = w.n, nf = w.nf;
        // The steady-state matrices follow the fitting ones (after those at
        // fmtx); without them the fss frequency's own stand in.
        const int32_t ssIndex = w.z.Count() > nf + 1 && w.y.Count() > nf + 1 ? nf + 1 : -1;

        TVector lambda;
        std::vector<double> tau(n, 0.0);
        bool haveSS = false;
        result.zSS.SetSize(n, true);
        result.ySS.SetSize(n, true);
        if (!w.balanced) {
            result.N = ConstantTransform(section, w, false, "Semlyen", services);
            SetDiagonalModes(w, result.N, false);
        }
        for (int32_t i = 0; i < nf; ++i) {
            const TMatrix& zi = w.z.GetItem(i);
            const TMatrix& yi = w.y.GetItem(i);
            const double fi = w.f.Get(i);
            TMatrix t;
            if (w.balanced) {
                // The fixed transformation the text leaves to its reader: a
                // transposed section's modes of equal velocity have no
                // eigenvectors of their own.
                t.SetSize(n, n, true);
                CalcTransformationMatrix(zi, yi, t, section.Transposed, lambda);
                if (i == 0) {
                    result.N = TransformToWrite(t, section);
                    SetDiagonalModes(w, result.N, false);
                }
            } else {
                lambda = DiagonalEigenvalues(w, zi, yi);
            }
            std::vector<TComplex> hmi(n);
            StorePropagation(w, lambda, i, hmi);
            if (i == nf - 1)
                for (int32_t k = 0; k < n; ++k)
                    tau[k] = w.gamma.GetC(k, i).Im * w.length / (kTwoPi * fi);
            if (show)
                AddPhaseDisplay(w, zi, yi, fi);
            // Above the last fitting frequency the last one stands for fss.
            if (!haveSS && w.diagonal && (fi >= w.fss || i == nf - 1)) {
                const TMatrix& zss = ssIndex >= 0 ? w.z.GetItem(ssIndex) : zi;
                const TMatrix& yss = ssIndex >= 0 ? w.y.GetItem(ssIndex) : yi;
                const TMatrix zm = Product(Product(w.zLeft, zss), w.zRight);
                const TMatrix ym = Product(Product(w.yLeft, yss), w.yRight);
                for (int32_t k = 0; k < n; ++k) {
                    result.zSS.SetComplex(k, zm.GetComplex(k, k));
                    result.ySS.SetComplex(k, ym.GetComplex(k, k));
                }
                haveSS = true;
            }
        }
        CheckCancel(services);
        for (int32_t k = 0; k < n; ++k)
            if (!(tau[k] > 0.0) || !std::isfinite(tau[k]))
                RefuseFit(services, "Mode " + std::to_string(k + 1) + " has no positive delay.");

        const TMatrix nMat = result.N; // a copy: the result moves into the model before the windows
        const TMatrix nt = Transposed(nMat);
        result.CharData.SetSize(n, nf, true);
        result.HData.SetSize(n, nf, true);
        for (int32_t i = 0; i < nf; ++i) {
            const TMatrix ym = Product(Product(nt, w.y.GetItem(i)), nMat);
            for (int32_t k = 0; k < n; ++k) {
                result.HData.PutC(k, i, w.hm.GetC(k, i) * CExp(w.s.GetC(i) * tau[k]));
                result.CharData.PutC(k, i, ModalQuotient(ym.GetComplex(k, k), w.gamma.GetC(k, i)));
            }
        }
        CheckCancel(services);

        TakeSweep(w, result);
        result.U = section.Transposed == 0;
        std::vector<TComplex> charTarget, hTarget;
        const bool steady = ModalSteadyTargets(w, nt, nMat, false, tau, charTarget, hTarget);
        const ModalGateNames names{"characteristic admittance", "the section's data", "the section's data", false};
        const MidTargets mid = MidModalTargets(section, w, nt, nMat, false, tau);
        Matrix charFits, hFits, ones;
        charFits.SetSize(n, nf, true);
        hFits.SetSize(n, nf, true);
        ones.SetSize(1, nf, false);
        ones.Fill(1.0);
        // The pole counts grow only as far as the sweep carries them.
        int32_t maxCount = std::min<int64_t>(kMaxCount, nf - FitFrequenciesNeeded(0));
        maxCount -= (maxCount - kFirstCount) % 2;
        for (int32_t k = 0; k < n; ++k) {
            const Matrix yc = Row(result.CharData, k);
            CurveResult hFit, ycFit;
            const CurveFit hCfg{kFirstCount, maxCount, kGoal, 100.0 * w.f.Get(nf - 1), 0, 0, 0};
            const Matrix ycWeight = SemlyenYcWeights(yc);
            const CurveFit ycCfg{kFirstCount, maxCount, kGoal, w.f.Get(nf - 1), 1, 0, 1};
            FitModeThroughGate(w, k, result.CharData, result.HData, ycWeight, ycCfg, hCfg, steady,
                               steady ? charTarget[static_cast<size_t>(k)] : TComplex{},
                               steady ? hTarget[static_cast<size_t>(k)] : TComplex{}, tau[k], mid, names, ycFit, hFit,
                               services);

            StoreMode(k, ycFit, hFit, tau[k], nf - 1, w, charFits, hFits, result.Modes[k]);
        }

        const TMatrix nit = Inverse(nt), ni = Inverse(nMat);
        const ShowPlan plan{"Modal characteristic admittance, Ycm", "characteristic admittance Yc", "S",
                            "the section's data", charFits, hFits, &nit, &ni, false, &nit, &nt};
        Conclude(result, show, plan, w, model, services);
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
    return true;
}

} // namespace rz
