#include "linecable/fitting/FitULM.h"

#include "linecable/fitting/FitSize.h"
#include "linecable/fitting/ModalDecomposition.h"
#include "linecable/fitting/ModelGate.h"
#include "linecable/fitting/SteadyAnchor.h"
#include "linecable/fitting/StepGain.h"
#include "linecable/fitting/VectorFit.h"
#include "linecable/params/LCCParams.h"
#include "numerics/MatrixFunctions.h"
#include "numerics/NumberText.h"
#include "common/MathConstants.h"
#include "numerics/SymmetricSpread.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz {
namespace {

using rz::math::kTwoPi;

Vector LaplaceVariable(const Vector& f) {
    Vector s;
    s.SetSize(f.Count, true);
    for (int32_t m = 0; m < f.Count; ++m)
        s.PutC(m, {0.0, kTwoPi * f.Get(m)});
    return s;
}

Matrix OnesRow(int32_t count) {
    Matrix w;
    w.SetSize(1, count, false);
    w.Fill(1.0);
    return w;
}

TVFOptions Options(uint8_t asymp, uint8_t skipPole, uint8_t skipRes) {
    TVFOptions o;
    o.Asymp = asymp;
    o.SkipPole = skipPole;
    o.SkipRes = skipRes;
    o.Relax = 1;
    o.Stable = 1;
    o.RealPoles = 0;
    return o;
}

// One vector-fitting call whose size mismatch ends the fit (the message is
// vector fitting's own).
void Fit(const Matrix& f, const Matrix& weight, const Matrix* factors, Matrix& fit, const Vector& s, Vector& poles,
         double& rmsErr, TSER& ser, const TVFOptions& options, FitServices& services) {
    const bool ok = factors ? VectorFit(f, weight, *factors, fit, s, poles, rmsErr, ser, options, services)
                            : VectorFitPlain(f, weight, fit, s, poles, rmsErr, ser, options, services);
    if (!ok)
        throw EFitRefused("Vector fitting failed.");
}

// Nitr − 1 relocations without residues, then one with: the error of the
// last call. Each call starts from the poles the one before relocated.
double RelocateAndFit(const Matrix& f, const Matrix& weight, const Vector& s, Vector& poles, int32_t nitr,
                      uint8_t asymp, Matrix& fit, TSER& ser, FitServices& services) {
    double err = 0.0;
    for (int32_t i = 0; i < nitr - 1; ++i) {
        CheckCancel(services);
        Fit(f, weight, nullptr, fit, s, poles, err, ser, Options(asymp, 0, 1), services);
    }
    Fit(f, weight, nullptr, fit, s, poles, err, ser, Options(asymp, 0, 0), services);
    return err;
}

int32_t TriangleSize(int32_t n) { return n * (n + 1) / 2; }

// Upper-triangle elements (i ≤ k, row by row) of a list of matrices as the
// rows of a data matrix over the list.
void UpperTriangleRows(const TMatrixList& list, int32_t count, int32_t n, Matrix& data) {
    data.SetSize(TriangleSize(n), count, true);
    for (int32_t m = 0; m < count; ++m) {
        const TMatrix& a = list.GetItem(m);
        int32_t row = 0;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = i; k < n; ++k)
                data.PutC(row++, m, a.GetComplex(i, k));
    }
}

// The rational model of a symmetric matrix's upper triangle (row r: constant
// d[r], residues c(r, ·) over the first `count` poles) at s, handed to
// put(i, k, value) for both (i, k) and (k, i).
template <class Put>
void EvaluateUpperTriangle(const Vector& d, const Matrix& c, const Vector& poles, int32_t count, TComplex s,
                           int32_t n, Put put) {
    std::vector<TComplex> h(count);
    for (int32_t p = 0; p < count; ++p)
        h[p] = 1.0 / (s - poles.GetC(p));
    int32_t row = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = i; k < n; ++k, ++row) {
            TComplex v(d.Get(row), 0.0);
            for (int32_t p = 0; p < count; ++p)
                v = v + c.GetC(row, p) * h[p];
            put(i, k, v);
            put(k, i, v);
        }
}

// A symmetric matrix from the rational model of its upper triangle at s.
std::unique_ptr<TMatrix> EvaluateSymmetric(const TSER& ser, const Vector& poles, TComplex s, int32_t n) {
    auto out = std::make_unique<TMatrix>(n, true);
    EvaluateUpperTriangle(ser.D, ser.C, poles, poles.Count, s, n,
                          [&](int32_t i, int32_t k, TComplex v) { out->SetComplex(i, k, v); });
    return out;
}

// Resamples imported matrices onto the fitting frequencies.
void Resample(const TMatrixList& list, const Vector& fd, const Vector& f, int32_t n, bool weightByReal, bool show,
              const std::string& title, TMatrixList& out, FitServices& services) {
    Matrix data, weight, fit;
    UpperTriangleRows(list, fd.Count, n, data);
    weight.SetSize(data.Rows, data.Cols, false);
    for (int32_t r = 0; r < data.Rows; ++r)
        for (int32_t m = 0; m < data.Cols; ++m) {
            const TComplex v = data.GetC(r, m);
            weight.Put(r, m, 1.0 / (weightByReal ? std::fabs(v.Re) : v.Modulus()));
        }
    const Vector sd = LaplaceVariable(fd);
    Vector poles;
    StartingPoles(std::min(fd.Count - 1, 8), poles, fd.Get(0), fd.Get(fd.Count - 1));
    TSER ser;
    RelocateAndFit(data, weight, sd, poles, 5, 1, fit, ser, services);
    if (show)
        services.ShowFitResults(data, fit, fd, title);
    for (int32_t m = 0; m < f.Count; ++m)
        out.Add(EvaluateSymmetric(ser, poles, {0.0, kTwoPi * f.Get(m)}, n));
}

void AddCapacitance(const TMatrix& c, const Vector& f, TMatrixList& out) {
    for (int32_t m = 0; m < f.Count; ++m) {
        auto y = std::make_unique<TMatrix>(c);
        y->ScaleComplex({0.0, kTwoPi * f.Get(m)});
        out.Add(std::move(y));
    }
}

Matrix ToMatrix(const TMatrix& m) {
    Matrix out;
    MatrixFromTMatrix(out, m);
    out.MakeComplex();
    return out;
}

// The working data of one fit, freed with it.
struct ULMWork {
    int32_t n = 0, nf = 0;
    double length = 0.0; // km
    Vector f, s;
    double fmtx = 0.0, fss = 0.0;
    bool balanced = false;
    TMatrixList zList, yList;
    std::vector<Matrix> yc, h;
    std::vector<double> modeTau;       // per mode
    std::vector<Vector> modeFunction;  // per mode, its delay taken out
    std::vector<double> tau;           // per group
    std::vector<Vector> groupFunction; // per group, delay taken out
    // The section's matrices at the midpoints of the fitting frequencies,
    // when they can be computed.
    Vector mids;
    TMatrixList zMid, yMid;
    bool midExact = false;
};

void PerUnitLength(TSectionData& section, const TMatrixData& imported, bool show, ULMWork& w, FitServices& services) {
    double trLength = 0.0;
    int32_t ng = 0;
    FitMatrices(section, &imported, show, w.f, w.fmtx, w.fss, trLength, w.zList, w.yList, ng, w.balanced, services);
    if (section.LineCablePipe != 4 && show)
        services.ShowZYMatrices(w.f, w.zList, w.yList, false);
    w.n = ng;
    w.nf = w.f.Count;
    w.length = trLength / 1000.0;
    w.s = LaplaceVariable(w.f);
}

// Yc and H at every fitting frequency, with the discharge conductance added
// to the working Y matrices.
void CharacteristicMatrices(const TULMSettings& cfg, ULMWork& w) {
    std::vector<double> g(w.n);
    const TMatrix& y1 = w.yList.GetItem(0);
    for (int32_t k = 0; k < w.n; ++k)
        g[k] = y1.GetImag(k, k) / (kTwoPi * w.f.Get(0)) / cfg.DischargeTime;
    w.yc.resize(w.nf);
    w.h.resize(w.nf);
    for (int32_t m = 0; m < w.nf; ++m) {
        TMatrix& y = w.yList.GetItem(m);
        y.MakeComplex();
        for (int32_t k = 0; k < w.n; ++k)
            y.SetValue(k, k, y.GetValue(k, k) + g[k]);
        const double fm = w.f.Get(m);
        const double up = kEigenScale / fm;
        Matrix p, root;
        MultiplyTMatrices(y, w.zList.GetItem(m), p);
        p.Scale(up * up);
        MatrixSqrt(p, root);
        root.Scale(fm / kEigenScale);
        Matrix e;
        Matrix::MulReal(root, -w.length, e);
        MatrixExp(e, w.h[m]);
        w.h[m].MakeComplex();
        root.SolveMatrix(ToMatrix(y), w.yc[m], true);
    }
}

// Yc and H of the section's Z and Y at f, as CharacteristicMatrices makes
// them at the fitting frequencies: the discharge conductance of the first
// frequency added to Y.
void CharacteristicFrom(const TULMSettings& cfg, const ULMWork& w, const TMatrix& zf, const TMatrix& yf, double f,
                        Matrix& yc, Matrix& h) {
    const TMatrix& y1 = w.yList.GetItem(0);
    TMatrix y = yf;
    y.MakeComplex();
    for (int32_t k = 0; k < w.n; ++k)
        y.SetValue(k, k, y.GetValue(k, k) + y1.GetImag(k, k) / (kTwoPi * w.f.Get(0)) / cfg.DischargeTime);
    const double up = kEigenScale / f;
    Matrix p, root, e;
    MultiplyTMatrices(y, zf, p);
    p.Scale(up * up);
    MatrixSqrt(p, root);
    root.Scale(f / kEigenScale);
    Matrix::MulReal(root, -w.length, e);
    MatrixExp(e, h);
    h.MakeComplex();
    root.SolveMatrix(ToMatrix(y), yc, true);
}

// Yc and H of the section at the steady-state frequency (its own matrices
// there, or the fitting frequency that is it); false when the frequency lies
// outside the band, where a fit is left as it is (see the modal fits).
bool SteadyTargets(const TULMSettings& cfg, const ULMWork& w, Matrix& yc, Matrix& h) {
    const double f = w.fss;
    if (!(f > 0.0) || !std::isfinite(f) || f < w.f.Get(0) || f > w.f.Get(w.nf - 1))
        return false;
    if (w.zList.Count() >= w.nf + 2 && w.yList.Count() >= w.nf + 2) {
        CharacteristicFrom(cfg, w, w.zList.GetItem(w.nf + 1), w.yList.GetItem(w.nf + 1), f, yc, h);
        return true;
    }
    for (int32_t m = 0; m < w.nf; ++m)
        if (std::fabs(w.f.Get(m) - f) <= 1e-9 * f) {
            yc = w.yc[static_cast<size_t>(m)];
            h = w.h[static_cast<size_t>(m)];
            return true;
        }
    return false;
}

// How far below 0 the smallest eigenvalue of the real part of the section's
// Yc goes over the fitting frequencies (see CheckPassiveFit).
double DataDip(const ULMWork& w) {
    const int32_t n = w.n;
    double dip = 0.0;
    std::vector<double> re(static_cast<size_t>(n) * n);
    for (int32_t m = 0; m < w.nf; ++m) {
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = 0; k < n; ++k)
                re[static_cast<size_t>(i) * n + k] = w.yc[m].GetC(i, k).Re;
        dip = std::max(dip, -SymmetricSpread(re, n).Smallest);
    }
    return dip;
}

// The fitted Yc made exact at the steady-state frequency: an open section
// draws Yc·(1 − H²)/(1 + H²), and a fit that meets Yc's large diagonal well
// may still miss its small off-diagonal coupling there by a part that shows
// in every phase's charging current. Its elements are moved one by one,
// which could leave its real part indefinite where it is small: the moved Yc
// is kept only where it stays passive over the band.
void AnchorYcAtSteadyState(const TULMSettings& cfg, const ULMWork& w, double dataDip, TULMData& out) {
    Matrix yc, h;
    if (!SteadyTargets(cfg, w, yc, h))
        return;
    const int32_t n = w.n;
    const TComplex s0(0.0, kTwoPi * w.fss);
    Matrix residues = out.YcResidues;
    int32_t row = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = i; k < n; ++k, ++row) {
            TComplex model(out.YcD.Get(row), 0.0);
            for (int32_t p = 0; p < out.PolesY; ++p)
                model = model + residues.GetC(row, p) / (s0 - out.YcPoles.GetC(p));
            AnchorRow(out.YcPoles, {}, s0, yc.GetC(i, k) - model, residues, row, TAnchorBand{&w.s});
        }
    RecordingFitServices quiet;
    try {
        CheckPassiveFit(out.YcPoles, residues, out.YcD, n, w.f.Get(0), w.f.Get(w.nf - 1), dataDip, "Yc", "S", "",
                        quiet);
    } catch (const EFitRefused&) {
        return;
    }
    out.YcResidues = std::move(residues);
}

// The fitted H made exact at the steady-state frequency. An open short line
// draws Yc·(1 − H²)/(1 + H²): H's error comes amplified by 1/(2·γ·ℓ).
void AnchorAtSteadyState(const TULMSettings& cfg, const ULMWork& w, TULMData& out) {
    const double f = w.fss;
    Matrix yc, h;
    if (!SteadyTargets(cfg, w, yc, h))
        return;
    const int32_t n = w.n;
    const TComplex s0(0.0, kTwoPi * f);
    std::vector<TComplex> delays;
    for (int32_t g = 0; g < out.ModesH; ++g)
        for (int32_t q = 0; q < out.GroupPoles[static_cast<size_t>(g)]; ++q)
            delays.push_back(TComplex::Exp(s0 * -out.Tau.Get(g)));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k) {
            TComplex model(0.0, 0.0);
            for (int32_t p = 0; p < out.PolesH && p < static_cast<int32_t>(delays.size()); ++p)
                model = model + out.HResidues.GetC(i * n + k, p) * delays[static_cast<size_t>(p)] /
                                    (s0 - out.HPoles.GetC(p));
            AnchorRow(out.HPoles, delays, s0, h.GetC(i, k) - model, out.HResidues, i * n + k, TAnchorBand{&w.s});
        }
}

// The model's Yc and H at s.
void ModelAt(const TULMData& u, TComplex s, Matrix& yc, Matrix& h) {
    const int32_t n = u.NumPhases;
    yc.SetSize(n, n, true);
    h.SetSize(n, n, true);
    EvaluateUpperTriangle(u.YcD, u.YcResidues, u.YcPoles, u.PolesY, s, n,
                          [&](int32_t i, int32_t k, TComplex v) { yc.PutC(i, k, v); });
    std::vector<TComplex> basis(static_cast<size_t>(u.PolesH));
    int32_t p = 0;
    for (int32_t g = 0; g < u.ModesH; ++g)
        for (int32_t q = 0; q < u.GroupPoles[static_cast<size_t>(g)] && p < u.PolesH; ++q, ++p)
            basis[static_cast<size_t>(p)] = TComplex::Exp(s * -u.Tau.Get(g)) / (s - u.HPoles.GetC(p));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k) {
            TComplex v(0.0, 0.0);
            for (int32_t q = 0; q < u.PolesH; ++q)
                v = v + u.HResidues.GetC(i * n + k, q) * basis[static_cast<size_t>(q)];
            h.PutC(i, k, v);
        }
}

// The rms errors of the model's Yc elements and H over the fitting
// frequencies, as the fits report them.
double LargestDifference(const Matrix& a, const Matrix& b) {
    double d = 0.0;
    for (int32_t i = 0; i < a.Rows; ++i)
        for (int32_t k = 0; k < a.Cols; ++k)
            d = std::max(d, (a.GetC(i, k) - b.GetC(i, k)).Modulus());
    return d;
}

double RelativeDifference(const Matrix& a, const Matrix& b) {
    double d = 0.0, size = 0.0;
    for (int32_t i = 0; i < a.Rows; ++i)
        for (int32_t k = 0; k < a.Cols; ++k) {
            const TComplex x = a.GetC(i, k) - b.GetC(i, k), y = b.GetC(i, k);
            d += x.Re * x.Re + x.Im * x.Im;
            size += y.Re * y.Re + y.Im * y.Im;
        }
    return size > 0.0 ? std::sqrt(d / size) : std::sqrt(d);
}

// The model against its data at the fitting frequencies: the root mean
// squares the fit minimised, and the largest errors in the measures the
// gate takes between the samples.
void ModelErrors(const ULMWork& w, const TULMData& u, TULMFitSummary& report) {
    const int32_t n = w.n;
    double sumY = 0.0, sumH = 0.0;
    report.ErrorH = report.ErrorHAt = report.ErrorY = report.ErrorYAt = 0.0;
    Matrix yc, h;
    for (int32_t m = 0; m < w.nf; ++m) {
        ModelAt(u, w.s.GetC(m), yc, h);
        const Matrix& ycRef = w.yc[static_cast<size_t>(m)];
        const Matrix& hRef = w.h[static_cast<size_t>(m)];
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = 0; k < n; ++k) {
                if (k >= i) {
                    const TComplex d = yc.GetC(i, k) - ycRef.GetC(i, k);
                    sumY += d.Re * d.Re + d.Im * d.Im;
                }
                const TComplex d = h.GetC(i, k) - hRef.GetC(i, k);
                sumH += d.Re * d.Re + d.Im * d.Im;
            }
        const double dh = LargestDifference(h, hRef), dy = RelativeDifference(yc, ycRef);
        if (dh > report.ErrorH)
            report.ErrorH = dh, report.ErrorHAt = w.f.Get(m);
        if (dy > report.ErrorY)
            report.ErrorY = dy, report.ErrorYAt = w.f.Get(m);
    }
    const double rows = n * (n + 1) / 2.0;
    report.AccuracyY = w.nf > 0 ? std::sqrt(sumY / (rows * w.nf)) : 0.0;
    report.AccuracyH = w.nf > 0 ? std::sqrt(sumH / (double(n) * n * w.nf)) : 0.0;
}

static const char* const kHFields = "HMin, HMax, epsH [%] and Nitr";
static const char* const kYFields = "YMin, YMax, epsY [%] and Nitr";

// Every function the run takes of the model, between its fitting
// frequencies as at them: H's gain never above a line's, Yc and H as close
// to the section's own there as at the samples (where the section's
// matrices can be computed), and a short energisation that stays bounded.
// The refusal's text, or empty when the model passes.
std::string FaultBetweenSamples(const TULMSettings& cfg, const ULMWork& w, const TULMData& u, FitServices& services) {
    RecordingFitServices quiet;
    try {
        Matrix yc, h, ycx, hx;
        double gain = 0.0, gainAt = 0.0, hSamples = 0.0, ycSamples = 0.0;
        for (int32_t m = 0; m < w.nf; ++m) {
            ModelAt(u, w.s.GetC(m), yc, h);
            hSamples = std::max(hSamples, LargestDifference(h, w.h[static_cast<size_t>(m)]));
            ycSamples = std::max(ycSamples, RelativeDifference(yc, w.yc[static_cast<size_t>(m)]));
            const double r = SpectralRadius(h);
            if (r > gain)
                gain = r, gainAt = w.f.Get(m);
        }
        // H's gain over the band and above it, where the time domain sees
        // it too: to a decade above its highest pole, the poles' own
        // frequencies among them.
        double top = w.f.Get(w.nf - 1);
        for (int32_t p = 0; p < u.PolesH; ++p)
            top = std::max(top, u.HPoles.GetC(p).Modulus() / kTwoPi);
        std::vector<double> sweep;
        const double low = w.f.Get(0), high = top * 10.0;
        const int count = static_cast<int>(std::ceil(std::log10(high / low) * 20.0)) + 1;
        for (int i = 0; i < count; ++i)
            sweep.push_back(low * std::pow(high / low, static_cast<double>(i) / std::max(count - 1, 1)));
        for (int32_t p = 0; p < u.PolesH; ++p) {
            const TComplex pole = u.HPoles.GetC(p);
            sweep.push_back(std::fabs(pole.Im != 0.0 ? pole.Im : pole.Re) / kTwoPi);
        }
        for (const double f : sweep) {
            ModelAt(u, {0.0, kTwoPi * f}, yc, h);
            const double r = SpectralRadius(h);
            if (r > gain)
                gain = r, gainAt = f;
        }
        double hBetween = 0.0, hAt = 0.0, ycBetween = 0.0, ycAt = 0.0;
        for (int32_t j = 0; j < w.mids.Count; ++j) {
            CheckCancel(services);
            const double f = w.mids.Get(j);
            ModelAt(u, {0.0, kTwoPi * f}, yc, h);
            const double r = SpectralRadius(h);
            if (r > gain)
                gain = r, gainAt = f;
            if (!w.midExact || j >= w.zMid.Count())
                continue;
            CharacteristicFrom(cfg, w, w.zMid.GetItem(j), w.yMid.GetItem(j), f, ycx, hx);
            const double dh = LargestDifference(h, hx), dy = RelativeDifference(yc, ycx);
            if (dh > hBetween)
                hBetween = dh, hAt = f;
            if (dy > ycBetween)
                ycBetween = dy, ycAt = f;
        }
        CheckPropagationGain(gain, gainAt, hSamples, "propagation function H", kHFields, quiet);
        double ycSize = 0.0;
        for (const Matrix& m : w.yc)
            for (int32_t i = 0; i < m.Rows; ++i)
                ycSize = std::max(ycSize, m.GetC(i, i).Modulus());
        CheckResidueCancellation(ResidueCancellation(u.HPoles, u.HResidues, 1.0), "propagation function H", kHFields,
                                 quiet);
        CheckResidueCancellation(ResidueCancellation(u.YcPoles, u.YcResidues, ycSize), "characteristic admittance Yc",
                                 kYFields, quiet);
        if (w.midExact) {
            CheckFitBetweenSamples(hBetween, hAt, hSamples, 1.0, "propagation function H", kHFields, quiet);
            CheckFitBetweenSamples(ycBetween, ycAt, ycSamples, 1.0, "characteristic admittance Yc (relative error)",
                                   kYFields, quiet);
        }
        CheckCancel(services);
        CheckEnergisation(EnergiseULM(u, w.f.Get(w.nf - 1)), "universal line model", kHFields, quiet);
        // The run's own H at the steps a run may take: delay groups whose
        // terms cancel one another stop cancelling at a coarse step.
        CheckCancel(services);
        TStepGain step;
        if (const double dt = ULMStepThatAmplifies(u, step); dt > 0.0)
            RefuseFit(quiet, "At a time step of " + numtext::General15(dt) +
                                 " s a run's propagation function H amplifies a travelling wave " +
                                 numtext::General15(step.Gain) + " times at " + numtext::General15(step.At) +
                                 " Hz, where the model itself gives at most " +
                                 numtext::General15(std::max(1.0, step.ModelGain)) +
                                 ": its delay groups cancel one another only at finer steps. Check epsDeg [deg], " +
                                 kHFields + ".");
    } catch (const EFitRefused& e) {
        return e.what();
    }
    return {};
}

// Modal delays and the modal functions of H with their delays taken out.
void ModalDelays(const TSectionData& section, ULMWork& w) {
    const int32_t n = w.n;
    int32_t iStar = w.nf - 1;
    for (int32_t m = 0; m < w.nf; ++m)
        if (w.f.Get(m) >= w.fmtx) {
            iStar = m;
            break;
        }
    const double fi = w.f.Get(iStar);
    TMatrix t(n, true);
    TVector lambda;
    if (w.balanced) {
        CalcTransformationMatrix(w.zList.GetItem(iStar), w.yList.GetItem(iStar), t, section.Transposed, lambda);
    } else {
        Matrix l;
        MultiplyTMatrices(w.yList.GetItem(iStar), w.zList.GetItem(iStar), l);
        l.Scale((kEigenScale / fi) * (kEigenScale / fi));
        TMatrix lo;
        lo.AssignMatrix(l);
        lo.MakeComplex();
        lo.EigenComplex(lambda, &t);
        lambda.Scale((fi / kEigenScale) * (fi / kEigenScale));
    }
    t.MakeComplex();
    Matrix tm = ToMatrix(t), ti;
    tm.Inverse(ti);

    std::vector<double> tau(n);
    std::vector<Vector> modal(n);
    for (int32_t k = 0; k < n; ++k) {
        tau[k] = w.length * TComplex::Sqrt(lambda.GetComplex(k)).Im / (kTwoPi * fi);
        modal[k].SetSize(w.nf, true);
    }
    for (int32_t m = 0; m < w.nf; ++m) {
        Matrix a, b;
        Matrix::Multiply(ti, w.h[m], a);
        Matrix::Multiply(a, tm, b);
        for (int32_t k = 0; k < n; ++k)
            modal[k].PutC(m, b.GetC(k, k));
    }
    for (int32_t k = 0; k < n; ++k) {
        tau[k] += MinimumPhaseAngle(modal[k], w.f, iStar) / (kTwoPi * fi);
        for (int32_t m = 0; m < w.nf; ++m)
            modal[k].PutC(m, modal[k].GetC(m) * TComplex::Exp(w.s.GetC(m) * tau[k]));
    }

    w.modeTau = std::move(tau);
    w.modeFunction = std::move(modal);
}

// The modes grouped by their delays: a mode joins the group of the mode
// before it in the order of delays when its delay lies within `threshold`
// of the delay of the group's first mode.
void GroupModes(double threshold, ULMWork& w) {
    const int32_t n = static_cast<int32_t>(w.modeTau.size());
    Vector sorted;
    sorted.FromArray(w.modeTau);
    TIndexList order;
    sorted.Sort(order);
    w.tau.clear();
    w.groupFunction.clear();
    std::vector<int32_t> members;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t k = order[j];
        const Vector& modal = w.modeFunction[static_cast<size_t>(k)];
        if (j == 0 || std::fabs(w.modeTau[static_cast<size_t>(k)] - w.tau.back()) > threshold) {
            w.tau.push_back(w.modeTau[static_cast<size_t>(k)]);
            w.groupFunction.push_back(modal);
            members.push_back(1);
        } else {
            Vector& sum = w.groupFunction.back();
            for (int32_t m = 0; m < w.nf; ++m)
                sum.PutC(m, sum.GetC(m) + modal.GetC(m));
            ++members.back();
        }
    }
    for (size_t g = 0; g < w.groupFunction.size(); ++g)
        w.groupFunction[g].Scale(1.0 / members[g]);
}

void FitYc(const TULMSettings& cfg, bool show, ULMWork& w, TULMData& out, TULMFitSummary& summary,
           FitServices& services) {
    const int32_t n = w.n, nf = w.nf;
    Matrix trace, traceWeight, fit;
    trace.SetSize(1, nf, true);
    traceWeight.SetSize(1, nf, false);
    for (int32_t m = 0; m < nf; ++m) {
        TComplex t(0.0, 0.0);
        for (int32_t k = 0; k < n; ++k)
            t = t + w.yc[m].GetC(k, k);
        trace.PutC(0, m, t);
        traceWeight.Put(0, m, 1.0 / std::fabs(t.Re));
    }
    int32_t count = cfg.YMin - 2;
    double err = 1e99;
    Vector poles;
    TSER ser;
    while (err > cfg.EpsY / 100.0 && count < cfg.YMax) {
        CheckCancel(services);
        count += 2;
        summary.CountsY.push_back(count);
        StartingPoles(count, poles, w.f.Get(0), w.f.Get(nf - 1));
        err = RelocateAndFit(trace, traceWeight, w.s, poles, cfg.Nitr, 1, fit, ser, services);
    }
    summary.TraceErrorY = err;

    Matrix elements, weights;
    elements.SetSize(TriangleSize(n), nf, true);
    weights.SetSize(TriangleSize(n), nf, false);
    for (int32_t m = 0; m < nf; ++m) {
        // A screen thicker than its skin depth parts its core from the
        // others so wholly at high frequencies that their coupling in Yc is
        // 0 to the last digit: each element is weighted by its own size, but
        // no more than a hundred million times the largest element's.
        double largest = 0.0;
        for (int32_t i = 0; i < n; ++i)
            largest = std::max(largest, w.yc[m].GetC(i, i).Modulus());
        int32_t row = 0;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = i; k < n; ++k, ++row) {
                const TComplex v = w.yc[m].GetC(i, k);
                elements.PutC(row, m, v);
                weights.Put(row, m, 1.0 / std::max(v.Modulus(), 1e-8 * largest));
            }
    }
    Fit(elements, weights, nullptr, fit, w.s, poles, summary.AccuracyY, ser, Options(1, 1, 0), services);
    out.NumPhases = n;
    out.PolesY = count;
    out.YcPoles = poles;
    out.YcResidues = ser.C;
    out.YcD = ser.D;
    if (show)
        services.ShowFitResults(elements, fit, w.f, " Characteristic admittance, Yc");
}

// `topAtBand`: the groups' starting poles reach only to the last fitting
// frequency, not to 10000/τ, where a short line's fit would be free of any
// data.
void FitH(const TULMSettings& cfg, bool show, bool topAtBand, ULMWork& w, TULMData& out, TULMFitSummary& summary,
          FitServices& services) {
    const int32_t n = w.n, nf = w.nf;
    const int32_t groups = static_cast<int32_t>(w.tau.size());
    const Matrix ones = OnesRow(nf);
    std::vector<Vector> groupPoles(groups);
    Matrix groupData, groupFits;
    groupData.SetSize(groups, nf, true);
    groupFits.SetSize(groups, nf, true);
    summary.CountsH.assign(groups, {});
    summary.GroupErrorsH.assign(groups, 0.0);
    out.GroupPoles.assign(groups, 0);
    for (int32_t g = 0; g < groups; ++g) {
        Matrix data, fit;
        data.SetSize(1, nf, true);
        data.PutRow(w.groupFunction[g], 0);
        int32_t count = cfg.HMin - 2;
        double err = 1e99;
        TSER ser;
        Vector& poles = groupPoles[g];
        while (err > cfg.EpsH / 100.0 && count < cfg.HMax) {
            CheckCancel(services);
            count += 2;
            summary.CountsH[g].push_back(count);
            Vector fr;
            LogSpace(count, fr, w.f.Get(0),
                     topAtBand ? std::min(10000.0 / w.tau[g], w.f.Get(w.nf - 1)) : 10000.0 / w.tau[g]);
            poles.SetSize(count, true);
            for (int32_t p = 0; p < count; ++p)
                poles.PutC(p, {-kTwoPi * fr.Get(p), 0.0});
            err = RelocateAndFit(data, ones, w.s, poles, cfg.Nitr, 0, fit, ser, services);
        }
        out.GroupPoles[g] = count;
        summary.GroupErrorsH[g] = err;
        for (int32_t m = 0; m < nf; ++m) {
            groupData.PutC(g, m, data.GetC(0, m));
            groupFits.PutC(g, m, fit.GetC(0, m));
        }
    }
    if (show)
        services.ShowFitResults(groupData, groupFits, w.f, " Modal propagation functions Hm0");

    CheckCancel(services);
    services.Status("Fit H", 80);
    int32_t total = 0;
    for (const Vector& p : groupPoles)
        total += p.Count;
    Vector all;
    all.SetSize(total, true);
    Matrix factors;
    factors.SetSize(std::max(total, 1), nf, true);
    int32_t at = 0;
    for (int32_t g = 0; g < groups; ++g)
        for (int32_t p = 0; p < groupPoles[g].Count; ++p, ++at) {
            all.PutC(at, groupPoles[g].GetC(p));
            for (int32_t m = 0; m < nf; ++m)
                factors.PutC(at, m, TComplex::Exp(w.s.GetC(m) * -w.tau[g]));
        }
    Matrix data, fit;
    data.SetSize(n * n, nf, true);
    for (int32_t m = 0; m < nf; ++m)
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = 0; k < n; ++k)
                data.PutC(i * n + k, m, w.h[m].GetC(i, k));
    TSER ser;
    Fit(data, ones, &factors, fit, w.s, all, summary.AccuracyH, ser, Options(0, 1, 0), services);
    if (show)
        services.ShowFitResults(data, fit, w.f, "Propagation function, H");
    out.NumPhases = n;
    out.PolesH = total;
    out.ModesH = groups;
    out.HPoles = all;
    out.HResidues = ser.C;
    out.Tau.FromArray(w.tau);
}

} // namespace

TULMSettings ULMSettings(const TSectionData& section) {
    TULMSettings s;
    if (section.DefFitting)
        return s;
    const auto& d = section.FittingData;
    s.HMin = FitCount(d[1]);
    s.HMax = FitCount(d[2]);
    s.YMin = FitCount(d[3]);
    s.YMax = FitCount(d[4]);
    s.EpsH = d[5];
    s.EpsY = d[6];
    s.EpsDeg = d[7];
    s.Nitr = FitCount(d[8]);
    s.DischargeTime = d[9];
    return s;
}

double ULMErrorBoundH(const TULMSettings& cfg) { return std::max(5e-2, 10.0 * cfg.EpsH / 100.0); }

double ULMErrorBoundY(const TULMSettings& cfg) { return std::max(5e-2, 10.0 * cfg.EpsY / 100.0); }

std::string ULMErrorWarning(const TULMSettings& cfg, const TULMFitSummary& s) {
    std::string text;
    if (s.ErrorH > ULMErrorBoundH(cfg))
        text += "The fitted propagation function H misses the section's by " + numtext::General15(s.ErrorH) +
                " at " + numtext::General15(s.ErrorHAt) + " Hz (a lossless wave is 1; at most " +
                numtext::General15(ULMErrorBoundH(cfg)) + " is expected): raise HMax, or lower the top of the " +
                "band (Decades).";
    if (s.ErrorY > ULMErrorBoundY(cfg))
        text += std::string(text.empty() ? "" : "\n") + "The fitted characteristic admittance Yc misses the " +
                "section's by " + numtext::General15(100.0 * s.ErrorY) + " % of its size at " +
                numtext::General15(s.ErrorYAt) + " Hz (at most " + numtext::General15(100.0 * ULMErrorBoundY(cfg)) +
                " % is expected): raise YMax, or lower the top of the band (Decades).";
    return text;
}

std::string ULMSummaryText(const TULMData& ulm, const TULMFitSummary& summary) {
    std::string counts;
    for (size_t g = 0; g < ulm.GroupPoles.size(); ++g)
        counts += (g ? "-" : "") + std::to_string(ulm.GroupPoles[g]);
    return "Universal Line Model fitting:\nPoles H: " + counts + "\nAccuracy H :" +
           numtext::General15(summary.AccuracyH) + " (largest error " + numtext::General15(summary.ErrorH) +
           " at " + numtext::General15(summary.ErrorHAt) + " Hz)\nPoles Y: " + std::to_string(ulm.PolesY) +
           "\nAccuracy Y: " + numtext::General15(summary.AccuracyY) + " (largest error " +
           numtext::General15(100.0 * summary.ErrorY) + " % at " + numtext::General15(summary.ErrorYAt) + " Hz)" +
           (summary.MergedGroups ? "\nH was fitted again (modes of nearly equal delays grouped wider than epsDeg "
                                   "[deg] asks, or its starting poles held within the band) so that it stays a "
                                   "line's between its fitting frequencies and at the time steps a run may take."
                                 : "");
}

bool FitULM(TSectionData& section, const TMatrixData& imported, bool show, FitServices& services, TULMData& ulm,
            TULMFitSummary& summary, std::string& failure) {
    TULMFitSummary report;
    TULMData model;
    try {
        services.Status("Calc. Y, Z", 0);
        const TULMSettings cfg = ULMSettings(section);
        // Each count by its field, before any of them is used.
        if (!section.DefFitting) {
            const char* const names[] = {"HMin", "HMax", "YMin", "YMax"};
            for (int i = 1; i <= 4; ++i)
                CheckFitCount(section.FittingData[static_cast<size_t>(i)], names[i - 1], 1, kMaxFitPoles, services);
            CheckFitCount(section.FittingData[8], "Nitr", 1, kMaxFitIterations, services);
        }
        if (!(cfg.DischargeTime > 0.0))
            RefuseFit(services, "Disch. T [s] must be greater than 0.");
        // Below these the pole-count loops would not run and the model would
        // claim poles it does not have.
        if (cfg.YMin < 1 || cfg.YMin - 2 >= cfg.YMax)
            RefuseFit(services, "YMin must be at least 1 and not above YMax + 1.");
        if (cfg.HMin < 1 || cfg.HMin - 2 >= cfg.HMax)
            RefuseFit(services, "HMin must be at least 1 and not above HMax + 1.");
        CheckFitSweep(section, HighestPoleCount(cfg.YMin, cfg.YMax), "YMax", services);
        CheckFitSweep(section, HighestPoleCount(cfg.HMin, cfg.HMax), "HMax", services);
        ULMWork w;
        PerUnitLength(section, imported, show, w, services);
        CheckCancel(services);

        services.Status("Calc. Yc, H", 5);
        CharacteristicMatrices(cfg, w);
        ModalDelays(section, w);
        w.mids = MidFrequencies(w.f);
        w.midExact = SectionMatricesAt(section, w.mids, w.zMid, w.yMid);
        CheckCancel(services);

        services.Status("Fit Yc", 15);
        FitYc(cfg, show, w, model, report, services);
        const double dataDip = DataDip(w);
        AnchorYcAtSteadyState(cfg, w, dataDip, model);
        CheckCancel(services);

        // Modes of nearly equal delays in groups of their own make the
        // phase-domain H fit ill-conditioned: its residues may grow to cancel
        // at the fitting frequencies only, and H then amplifies a wave
        // between them, or they cancel in the model but not as a run at a
        // coarse step realises it; a short line's starting poles at 10000/τ leave the
        // fit free far above its data. Such a fit is made again with the
        // groups merged wider, then with its starting poles within the band,
        // until one passes the gate between the samples.
        services.Status("Fit Hm", 50);
        const double threshold = cfg.EpsDeg * (std::numbers::pi / 180.0) / w.f.Get(w.nf - 1);
        std::string firstFault;
        bool made = false;
        for (const bool topAtBand : {false, true}) {
            size_t lastGroups = 0;
            for (const double widen : {1.0, 10.0, 100.0, 1000.0, HUGE_VAL}) {
                GroupModes(threshold * widen, w);
                if (widen > 1.0 && w.tau.size() == lastGroups)
                    continue;
                lastGroups = w.tau.size();
                TULMData attempt = model;
                TULMFitSummary tried = report;
                FitH(cfg, show && widen == 1.0 && !topAtBand, topAtBand, w, attempt, tried, services);
                CheckCancel(services);
                AnchorAtSteadyState(cfg, w, attempt);
                const std::string fault = FaultBetweenSamples(cfg, w, attempt, services);
                if (fault.empty()) {
                    model = std::move(attempt);
                    report = std::move(tried);
                    report.MergedGroups = widen > 1.0 || topAtBand;
                    made = true;
                    break;
                }
                if (firstFault.empty())
                    firstFault = fault;
                if (w.tau.size() == 1)
                    break;
            }
            if (made)
                break;
        }
        if (!made)
            RefuseFit(services, firstFault);
        ModelErrors(w, model, report);
        ULMSteadyState(model, w.fss);
        CheckFiniteVector(model.YcPoles, "Yc pole list", services);
        CheckStablePoles(model.YcPoles, "characteristic admittance Yc", services);
        CheckStablePoles(model.HPoles, "propagation function H", services);
        CheckFiniteMatrix(model.YcResidues, "Yc residue matrix", services);
        CheckFiniteMatrix(model.HResidues, "H residue matrix", services);
        CheckFiniteVector(model.YcD, "Yc constant term", services);
        CheckFiniteVector(model.Tau, "delay list", services);
        CheckFiniteMatrix(model.SteadyY, "steady-state admittance", services);
        CheckFiniteMatrix(model.SteadyInv, "steady-state transfer admittance", services);
        CheckPassiveFit(model.YcPoles, model.YcResidues, model.YcD, model.NumPhases, w.f.Get(0), w.f.Get(w.nf - 1),
                        dataDip, "characteristic admittance Yc", "S", "YMin, YMax, epsY [%] and Nitr, or the section's data",
                        services);
        report.Frequencies = w.f;
        report.FreqMatrix = w.fmtx;
        report.FreqSS = w.fss;
        report.LengthKm = w.length;
        // A model that misses its data is told whether or not the fit is
        // shown: a run takes it as it is.
        const std::string warning = ULMErrorWarning(cfg, report);
        if (show)
            services.InfoMessage(ULMSummaryText(model, report) + (warning.empty() ? "" : "\n" + warning));
        else if (!warning.empty())
            services.InfoMessage(warning);
        services.Status("Finished", 100);
    } catch (const std::exception& e) {
        failure = e.what();
        return false;
    }
    model.TimeStep = ulm.TimeStep;
    ulm = std::move(model);
    summary = std::move(report);
    return true;
}

void FitMatrices(TSectionData& section, const TMatrixData* imported, bool show, Vector& f, double& fmtx, double& fss,
                 double& trLength, TMatrixList& z3, TMatrixList& y3, int32_t& ng, bool& systemBalanced,
                 FitServices& services) {
    f.Clear();
    f.SetSize(0, false);
    if (section.LineCablePipe == 4 && imported) {
        GetImportedZY(section, *imported, f, fmtx, fss, trLength, z3, y3, ng, show, systemBalanced, services);
    } else {
        // The calculation's notices are shown even when it stops.
        TLCCMessages messages;
        auto showNotices = [&] {
            for (const std::string& m : messages.Lines())
                services.InfoMessage(m);
        };
        try {
            TLCCParams params(messages);
            params.GetLCCParams(section, f, fmtx, fss, trLength, z3, y3, ng, systemBalanced, 1);
        } catch (const ELCCParamsError& e) {
            // Data the calculation refuses are shown as every refusal of a
            // fit is: the message names the row and field.
            showNotices();
            RefuseFit(services, e.what());
        } catch (...) {
            showNotices();
            throw;
        }
        showNotices();
    }
    // A section without phases yields empty matrices: as good as none.
    if (z3.Count() == 0 || f.Count == 0 || z3.Count() < f.Count || y3.Count() < f.Count || ng < 1)
        RefuseFit(services, "Parameters not calculated.");
    // The fitting frequencies, then those at FreqMatrix and FreqSS where given.
    for (int32_t m = 0; m < std::min(z3.Count(), y3.Count()); ++m)
        CheckSectionMatrices(z3.GetItem(m), y3.GetItem(m), m < f.Count ? f.Get(m) : m == f.Count ? fmtx : fss,
                             services);
}

bool SectionMatricesAt(TSectionData& section, const Vector& f, TMatrixList& z3, TMatrixList& y3) {
    if (section.LineCablePipe == 4 || f.Count == 0)
        return false;
    TLCCMessages messages;
    TLCCParams params(messages);
    Vector list = f;
    double fmtx = 0.0, fss = 0.0, length = 0.0;
    int32_t ng = 0;
    bool balanced = false;
    TSectionData copy = section;
    params.GetLCCParams(copy, list, fmtx, fss, length, z3, y3, ng, balanced, 1);
    return z3.Count() >= f.Count && y3.Count() >= f.Count;
}

void GetImportedZY(const TSectionData& section, const TMatrixData& imported, Vector& f, double& fmtx, double& fss,
                   double& trLength, TMatrixList& z3, TMatrixList& y3, int32_t& ng, bool show, bool& systemBalanced,
                   FitServices& services) {
    const Vector& fd = imported.Frequencies;
    const int32_t nd = fd.Count;
    int32_t match = -1;
    if (section.ModelType >= 2) {
        const TFitSweep sweep = FitSweep(section);
        if (const std::string fault = FitSweepBoundFault(section); !fault.empty())
            RefuseFit(services, fault);
        if (sweep.Count < 1)
            RefuseFit(services, "Parameters not calculated.");
        LogSpace(static_cast<int32_t>(sweep.Count), f, sweep.First, sweep.Last);
        bool same = f.Count == nd;
        for (int32_t m = 0; same && m < nd; ++m)
            same = f.Get(m) == fd.Get(m);
        if (same)
            match = 0;
    } else {
        f.SetSize(1, false);
        f.Put(0, section.F);
        for (int32_t k = 0; k < nd; ++k)
            if (fd.Get(k) == section.F)
                match = k;
    }
    trLength = section.Length * 1000.0;
    ng = section.NumPhases;
    fmtx = section.FreqMatrix;
    fss = section.FreqSS;
    systemBalanced = false;

    // The lists must carry one matrix per frequency (Y one capacitance
    // matrix), each of the phase count, before any of them is read.
    bool consistent = imported.ZMatrices.Count() == nd &&
                      (imported.YIsCapacitance ? imported.YMatrices.Count() >= 1 : imported.YMatrices.Count() == nd);
    for (const TMatrixList* list : {&imported.ZMatrices, &imported.YMatrices})
        for (int32_t i = 0; consistent && i < list->Count(); ++i)
            consistent = list->GetItem(i).Rows == ng && list->GetItem(i).Cols == ng;
    if (!consistent)
        RefuseFit(services, "The imported matrices do not match their frequencies or the phase count.");
    if (nd == 0)
        return;

    if (match >= 0) {
        const int32_t first = section.ModelType >= 2 ? 0 : match;
        for (int32_t m = 0; m < f.Count; ++m)
            z3.Add(imported.ZMatrices.GetItem(first + m).Clone());
        if (imported.YIsCapacitance)
            AddCapacitance(imported.YMatrices.GetItem(0), f, y3);
        else
            for (int32_t m = 0; m < f.Count; ++m)
                y3.Add(imported.YMatrices.GetItem(first + m).Clone());
        return;
    }
    if (nd < 2)
        RefuseFit(services, "Imported matrices of fewer than two frequencies cannot be resampled.");
    Resample(imported.ZMatrices, fd, f, ng, true, show, "Fitted series impedance for resampling, Z", z3, services);
    if (imported.YIsCapacitance)
        AddCapacitance(imported.YMatrices.GetItem(0), f, y3);
    else
        Resample(imported.YMatrices, fd, f, ng, false, show, "Fitted shunt admittance for resampling, Y", y3,
                 services);
}

void ULMSteadyState(TULMData& ulm, double freq) {
    const int32_t n = ulm.NumPhases;
    const double omega = kTwoPi * freq;
    const TComplex jw(0.0, omega);
    std::vector<TComplex> h(ulm.PolesH);
    int32_t p = 0;
    for (int32_t g = 0; g < ulm.ModesH && g < static_cast<int32_t>(ulm.GroupPoles.size()); ++g) {
        const TComplex delay = TComplex::Exp({0.0, -omega * ulm.Tau.Get(g)});
        for (int32_t q = 0; q < ulm.GroupPoles[g] && p < ulm.PolesH; ++q, ++p) {
            const TComplex d = jw - ulm.HPoles.GetC(p);
            h[p] = TComplex::AbsSqr(d) <= 1e-300 ? TComplex(1e24, 0.0) : delay / d;
        }
    }
    Matrix hm, yc;
    hm.SetSize(n, n, true);
    yc.SetSize(n, n, true);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k) {
            TComplex v(0.0, 0.0);
            for (int32_t q = 0; q < ulm.PolesH; ++q)
                v = v + ulm.HResidues.GetC(i * n + k, q) * h[q];
            hm.PutC(i, k, v);
        }
    EvaluateUpperTriangle(ulm.YcD, ulm.YcResidues, ulm.YcPoles, ulm.PolesY, jw, n,
                          [&](int32_t i, int32_t k, TComplex v) { yc.PutC(i, k, v); });

    Matrix h2, minus, plus, inv, a, b;
    Matrix::Multiply(hm, hm, h2);
    Matrix identity;
    identity.SetSize(n, n, true);
    identity.SetIdentity(n);
    identity.MakeComplex();
    Matrix::Subtract(identity, h2, minus);
    Matrix::Add(identity, h2, plus);
    minus.Inverse(inv);
    Matrix::Multiply(inv, plus, a);
    Matrix::Multiply(a, yc, ulm.SteadyY);
    Matrix::Multiply(inv, hm, a);
    Matrix::Multiply(a, yc, b);
    Matrix::MulReal(b, -2.0, ulm.SteadyInv);
    ulm.SteadyYc = yc;
}

} // namespace rz
