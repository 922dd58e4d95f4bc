#include "linecable/fitting/StepGain.h"

#include "numerics/MatrixObjects.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace rz {

namespace {

using C = std::complex<double>;

// What the step may add to H's gain. With delay groups that do not cancel
// the rule's own error stays within a few parts in a hundred even at a step
// of a whole travel time (an overhead line's ground mode in a group of its
// own: 2.7 %); groups that cancel one another amplify many times over.
constexpr double kSlack = 0.05;
constexpr double kPi = std::numbers::pi;

// The model's H laid out for evaluation: residues row by row (i·n + k) per
// pole, each pole's group delay.
struct THTerms {
    int n = 0, poles = 0;
    std::vector<C> p, r;
    std::vector<double> tau;
};

THTerms TermsOf(const TULMData& u) {
    THTerms t;
    t.n = u.NumPhases;
    t.poles = std::min<int>(u.PolesH, u.HPoles.Count);
    const auto nn = static_cast<size_t>(t.n) * static_cast<size_t>(t.n);
    t.p.resize(static_cast<size_t>(t.poles));
    t.tau.resize(static_cast<size_t>(t.poles), 0.0);
    t.r.resize(static_cast<size_t>(t.poles) * nn);
    for (int g = 0, q = 0; g < u.ModesH && g < static_cast<int>(u.GroupPoles.size()); ++g)
        for (int k = 0; k < u.GroupPoles[static_cast<size_t>(g)] && q < t.poles; ++k, ++q)
            t.tau[static_cast<size_t>(q)] = u.Tau.Get(g);
    for (int q = 0; q < t.poles; ++q) {
        const TComplex x = u.HPoles.GetC(q);
        t.p[static_cast<size_t>(q)] = {x.Re, x.Im};
        for (size_t e = 0; e < nn; ++e) {
            const TComplex y = u.HResidues.GetC(static_cast<int32_t>(e), q);
            t.r[static_cast<size_t>(q) * nn + e] = {y.Re, y.Im};
        }
    }
    return t;
}

// Σ_p R_p·c_p into h.
void Combine(const THTerms& t, const std::vector<C>& c, Matrix& h) {
    const auto nn = static_cast<size_t>(t.n) * static_cast<size_t>(t.n);
    std::vector<C> sum(nn, 0.0);
    for (size_t q = 0; q < c.size(); ++q) {
        const C* r = t.r.data() + q * nn;
        for (size_t e = 0; e < nn; ++e)
            sum[e] += r[e] * c[q];
    }
    for (int i = 0; i < t.n; ++i)
        for (int k = 0; k < t.n; ++k) {
            const C v = sum[static_cast<size_t>(i * t.n + k)];
            h.PutC(i, k, {v.real(), v.imag()});
        }
}

double SmallerNorm(const Matrix& h) {
    double rows = 0.0, cols = 0.0;
    for (int32_t i = 0; i < h.Rows; ++i) {
        double r = 0.0, c = 0.0;
        for (int32_t k = 0; k < h.Cols; ++k) {
            r += h.GetC(i, k).Modulus();
            c += h.GetC(k, i).Modulus();
        }
        rows = std::max(rows, r);
        cols = std::max(cols, c);
    }
    return std::min(rows, cols);
}

double ShortestTravel(const TULMData& u) {
    double tau = HUGE_VAL;
    for (int g = 0; g < u.ModesH && g < u.Tau.Count; ++g)
        tau = std::min(tau, u.Tau.Get(g));
    return tau;
}

} // namespace

double SpectralRadius(const Matrix& h) {
    TMatrix m;
    m.AssignMatrix(h);
    m.MakeComplex();
    TVector values;
    m.EigenComplex(values, nullptr);
    double r = 0.0;
    for (int32_t i = 0; i < values.Count; ++i)
        r = std::max(r, values.GetComplex(i).Modulus());
    return r;
}

TStepGain ULMStepGain(const TULMData& u, double dt) {
    TStepGain out;
    const THTerms t = TermsOf(u);
    if (t.n < 1 || t.poles < 1 || !(dt > 0.0))
        return out;
    const auto poles = static_cast<size_t>(t.poles);
    // A delay common to every group changes no eigenvalue's modulus: the
    // groups' delays count from the shortest whole number of steps.
    double tauMin = HUGE_VAL, tauMax = 0.0;
    for (double x : t.tau)
        tauMin = std::min(tauMin, x), tauMax = std::max(tauMax, x);
    const double base = std::floor(tauMin / dt);
    std::vector<double> whole(poles), frac(poles);
    std::vector<C> a(poles), b(poles);
    for (size_t q = 0; q < poles; ++q) {
        const double r = t.tau[q] / dt;
        whole[q] = std::floor(r);
        frac[q] = r - whole[q];
        whole[q] -= base;
        a[q] = (2.0 + t.p[q] * dt) / (2.0 - t.p[q] * dt);
        b[q] = dt / (2.0 - t.p[q] * dt);
    }

    // The frequencies, in radians per step: even steps to half the rate,
    // as dense as the groups' relative delays turn; log steps below them
    // from a tenth of the slowest pole; every pole's frequency as mapped.
    const double spread = (tauMax - tauMin) / dt;
    const int even = static_cast<int>(std::clamp(32.0 * (std::ceil(spread) + 1.0), 256.0, 4096.0));
    std::vector<double> omegas;
    omegas.reserve(static_cast<size_t>(even) + 64 + 2 * poles);
    for (int i = 1; i <= even; ++i)
        omegas.push_back(kPi * i / even);
    double slowest = HUGE_VAL;
    for (const C& p : t.p)
        slowest = std::min(slowest, std::abs(p));
    const double low = std::max(0.1 * slowest * dt, 1e-9), high = kPi / even;
    if (low < high)
        for (int i = 0; i < 64; ++i)
            omegas.push_back(low * std::pow(high / low, i / 64.0));
    for (const C& p : t.p)
        for (double w : {std::fabs(p.imag()), std::abs(p)})
            if (w > 0.0)
                omegas.push_back(2.0 * std::atan(w * dt / 2.0));

    Matrix h;
    h.SetSize(t.n, t.n, true);
    std::vector<C> c(poles);
    double worst = 0.0;
    for (const double om : omegas) {
        const C zi = std::polar(1.0, -om); // z⁻¹
        for (size_t q = 0; q < poles; ++q)
            c[q] = b[q] * (1.0 + zi) / (1.0 - a[q] * zi) * std::polar(1.0, -om * whole[q]) *
                   ((1.0 - frac[q]) + frac[q] * zi);
        Combine(t, c, h);
        // The smaller of the row and column sum norms bounds the gain: most
        // frequencies need no eigenvalues.
        if (SmallerNorm(h) <= 1.0 + kSlack)
            continue;
        const double gain = SpectralRadius(h);
        if (gain <= 1.0 + kSlack)
            continue;
        // The model at the frequency the step maps Ω onto.
        const C s(0.0, 2.0 / dt * std::tan(std::min(om, kPi * (1.0 - 1e-9)) / 2.0));
        for (size_t q = 0; q < poles; ++q)
            c[q] = std::exp(-s * t.tau[q]) / (s - t.p[q]);
        Combine(t, c, h);
        const double model = SpectralRadius(h);
        const double excess = gain - std::max(1.0, model);
        if (excess > kSlack && excess > worst) {
            worst = excess;
            out.Amplifies = true;
            out.Gain = gain;
            out.ModelGain = model;
            out.At = om / (2.0 * kPi * dt);
        }
    }
    return out;
}

bool StepAmplifies(const TStepGain& g) { return g.Amplifies; }

double ULMStepThatAmplifies(const TULMData& u, TStepGain& g) {
    const double tau = ShortestTravel(u);
    if (!(tau > 0.0) || !std::isfinite(tau))
        return 0.0;
    for (int k = 4; k <= 20; ++k) {
        const double dt = tau * std::pow(0.5, k / 2.0);
        g = ULMStepGain(u, dt);
        if (StepAmplifies(g))
            return dt;
    }
    g = {};
    return 0.0;
}

double ULMStepThatHolds(const TULMData& u, double dt) {
    for (int k = 1; k <= 40; ++k) {
        const double step = dt * std::pow(0.5, k / 2.0);
        if (!StepAmplifies(ULMStepGain(u, step)))
            return step;
    }
    return 0.0;
}

} // namespace rz
