#include "linecable/fitting/ModelEnergisation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace rz {

namespace {

using C = std::complex<double>;

constexpr double kTravelTimes = 20.0; // the run, in travel times of the slowest mode
constexpr int64_t kMaxSteps = 20000;

C ToC(TComplex z) { return {z.Re, z.Im}; }

// The product of two finite numbers, without the library's care for
// infinities (a call per product): a state that is not finite ends the run
// anyway.
inline C Times(C a, C b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The exact response of x' = a·x + u over one step dt to an input that runs
// linearly from u(n−1) to u(n): x(n) = α·x(n−1) + b0·u(n−1) + b1·u(n).
struct TPoleStep {
    C alpha, b0, b1;
};

TPoleStep Discretise(C a, double dt) {
    const C z = a * dt;
    TPoleStep s;
    s.alpha = std::exp(z);
    C i0, i1;
    if (std::abs(z) < 1e-3) {
        // Series of (e^z − 1)/z and ((z − 1)·e^z + 1)/z², free of the
        // cancellation of the closed forms.
        i0 = dt * (1.0 + z / 2.0 + z * z / 6.0 + z * z * z / 24.0);
        i1 = dt * (0.5 + z / 6.0 + z * z / 24.0 + z * z * z / 120.0);
    } else {
        i0 = (s.alpha - 1.0) / a;
        i1 = (dt * i0 - dt * s.alpha / a + (s.alpha - 1.0) / (a * a)) / dt;
    }
    s.b0 = i0 - i1;
    s.b1 = i1;
    return s;
}

// A signal of `width` values per step, read at an earlier time by linear
// interpolation (0 before the start). Only the steps a delay of at most
// `longest` steps reaches back to are kept, in a ring: a run of tens of
// thousands of steps keeps the few hundred its waves are still travelling.
class TTrace {
public:
    TTrace(int width, double longest) : width_(static_cast<size_t>(width)) {
        rows_ = static_cast<size_t>(std::ceil(std::max(longest, 0.0))) + 3;
        values_.assign(rows_ * width_, 0.0);
        count_ = 1;
    }
    void Push(const double* v) {
        std::copy(v, v + width_, values_.begin() + static_cast<std::ptrdiff_t>((count_ % rows_) * width_));
        ++count_;
    }
    void At(double steps, double* out) const {
        if (!(steps > 0.0)) {
            std::fill(out, out + width_, 0.0);
            return;
        }
        const auto k = static_cast<size_t>(std::floor(steps));
        const double frac = steps - static_cast<double>(k);
        const double* a = Row(k);
        const double* b = k + 1 < count_ ? Row(k + 1) : a;
        for (size_t i = 0; i < width_; ++i) {
            const double x = a ? a[i] : 0.0;
            out[i] = x + frac * ((b ? b[i] : x) - x);
        }
    }

private:
    // Row k, or none when it is not yet written; a row the ring has left
    // behind reads as none too, which a delay within `longest` never asks.
    const double* Row(size_t k) const {
        if (k >= count_ || k + rows_ < count_)
            return nullptr;
        return values_.data() + (k % rows_) * width_;
    }

    size_t width_;
    size_t rows_ = 0;
    size_t count_ = 0;
    std::vector<double> values_;
};

// The run's length and step: twenty travel times of the slowest mode, a
// step short enough for the fitted band and a quarter of the fastest travel
// time at most, and no more than kMaxSteps of them.
bool Timing(double tauMin, double tauMax, double fMax, double& dt, int64_t& steps) {
    if (!(tauMin > 0.0) || !std::isfinite(tauMax))
        return false;
    const double duration = kTravelTimes * tauMax;
    dt = 1.0 / (4.0 * std::max(fMax, 1e-300));
    dt = std::max(dt, duration / kMaxSteps);
    dt = std::min(dt, tauMin / 4.0);
    steps = std::min<int64_t>(static_cast<int64_t>(std::ceil(duration / dt)), 4 * kMaxSteps);
    return steps > 0;
}

// Solves with the inverse of a small real matrix kept once.
bool Invert(std::vector<double> a, int n, std::vector<double>& inv) {
    inv.assign(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        inv[static_cast<size_t>(i) * n + i] = 1.0;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[static_cast<size_t>(r) * n + c]) > std::fabs(a[static_cast<size_t>(pivot) * n + c]))
                pivot = r;
        const double p = a[static_cast<size_t>(pivot) * n + c];
        if (!(std::fabs(p) > 0.0) || !std::isfinite(p))
            return false;
        for (int k = 0; k < n; ++k) {
            std::swap(a[static_cast<size_t>(c) * n + k], a[static_cast<size_t>(pivot) * n + k]);
            std::swap(inv[static_cast<size_t>(c) * n + k], inv[static_cast<size_t>(pivot) * n + k]);
        }
        for (int k = 0; k < n; ++k) {
            a[static_cast<size_t>(c) * n + k] /= p;
            inv[static_cast<size_t>(c) * n + k] /= p;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double m = a[static_cast<size_t>(r) * n + c];
            if (m == 0.0)
                continue;
            for (int k = 0; k < n; ++k) {
                a[static_cast<size_t>(r) * n + k] -= m * a[static_cast<size_t>(c) * n + k];
                inv[static_cast<size_t>(r) * n + k] -= m * inv[static_cast<size_t>(c) * n + k];
            }
        }
    }
    return true;
}

void Multiply(const std::vector<double>& m, const std::vector<double>& x, int n, std::vector<double>& y) {
    y.assign(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            y[static_cast<size_t>(i)] += m[static_cast<size_t>(i) * n + k] * x[static_cast<size_t>(k)];
}

// Peaks over the run, split at two thirds.
class TPeaks {
public:
    TPeaks(int64_t steps, double dt) : steps_(steps), dt_(dt) {}
    void Note(int64_t n, const double* v, size_t count) {
        for (size_t j = 0; j < count; ++j) {
            const double x = v[j];
            const double a = std::isfinite(x) ? std::fabs(x) : HUGE_VAL;
            if (a > r_.Peak)
                r_.Peak = a, r_.PeakTime = static_cast<double>(n) * dt_;
            double& part = 3 * n > 2 * steps_ ? r_.LatePeak : r_.EarlyPeak;
            part = std::max(part, a);
        }
    }
    TEnergisation Result() const {
        TEnergisation r = r_;
        r.Duration = static_cast<double>(steps_) * dt_;
        r.Step = dt_;
        r.Bounded = !EnergisationGrew(r);
        return r;
    }

private:
    int64_t steps_;
    double dt_;
    TEnergisation r_;
};

} // namespace

bool EnergisationGrew(const TEnergisation& e, double limit) {
    return !std::isfinite(e.Peak) || e.Peak > limit || e.LatePeak > 1.5 * e.EarlyPeak + 1e-9;
}

TEnergisation EnergiseULM(const TULMData& u, double fMax) {
    const int n = u.NumPhases;
    if (n < 1 || u.ModesH < 1 || static_cast<int>(u.GroupPoles.size()) < u.ModesH)
        return {};
    double tauMin = HUGE_VAL, tauMax = 0.0;
    for (int g = 0; g < u.ModesH; ++g) {
        tauMin = std::min(tauMin, u.Tau.Get(g));
        tauMax = std::max(tauMax, u.Tau.Get(g));
    }
    double dt = 0.0;
    int64_t steps = 0;
    if (!Timing(tauMin, tauMax, fMax, dt, steps))
        return {};
    const auto un = static_cast<size_t>(n);

    // Yc: the full residue matrix of every pole from its upper triangle.
    const int py = u.PolesY, ph = u.PolesH;
    std::vector<std::vector<C>> ry(static_cast<size_t>(py), std::vector<C>(un * un));
    std::vector<double> d(un * un, 0.0);
    int row = 0;
    for (int i = 0; i < n; ++i)
        for (int k = i; k < n; ++k, ++row) {
            d[i * un + k] = d[k * un + i] = u.YcD.Get(row);
            for (int q = 0; q < py; ++q)
                ry[static_cast<size_t>(q)][i * un + k] = ry[static_cast<size_t>(q)][k * un + i] =
                    ToC(u.YcResidues.GetC(row, q));
        }
    std::vector<TPoleStep> sy(static_cast<size_t>(py)), sh(static_cast<size_t>(ph));
    for (int q = 0; q < py; ++q)
        sy[static_cast<size_t>(q)] = Discretise(ToC(u.YcPoles.GetC(q)), dt);
    std::vector<int> group(static_cast<size_t>(ph), 0);
    for (int g = 0, p = 0; g < u.ModesH; ++g)
        for (int k = 0; k < u.GroupPoles[static_cast<size_t>(g)] && p < ph; ++k, ++p)
            group[static_cast<size_t>(p)] = g;
    for (int p = 0; p < ph; ++p)
        sh[static_cast<size_t>(p)] = Discretise(ToC(u.HPoles.GetC(p)), dt);

    // G = D + Σ R·b1: the conductance the end sees of its own step.
    std::vector<double> gm = d;
    for (int q = 0; q < py; ++q)
        for (size_t e = 0; e < un * un; ++e)
            gm[e] += (ry[static_cast<size_t>(q)][e] * sy[static_cast<size_t>(q)].b1).real();
    std::vector<double> rs(un), source(un), sendM(un * un), gInv, sendInv;
    for (size_t i = 0; i < un; ++i) {
        // An ideal source: a wave the line sends back is reflected whole at
        // either end, so that a gain above 1 anywhere rings up.
        rs[i] = 0.0;
        // A step on every phase, of weights no symmetry of the section can
        // hide a mode from.
        source[i] = std::cos(1.0 + 2.1 * static_cast<double>(i));
    }
    for (size_t i = 0; i < un; ++i)
        for (size_t k = 0; k < un; ++k)
            sendM[i * un + k] = (i == k ? 1.0 : 0.0) + rs[i] * gm[i * un + k];
    TPeaks peaks(steps, dt);
    if (!Invert(gm, n, gInv) || !Invert(sendM, n, sendInv)) {
        std::vector<double> inf(un, HUGE_VAL);
        peaks.Note(0, inf.data(), un);
        return peaks.Result();
    }

    // States: per end, Yc per pole and H per pole (complex n-vectors).
    struct End {
        std::vector<std::vector<C>> y, h;
        std::vector<double> v, prevV;
        TTrace reflected; // the reflected current wave leaving this end
        std::vector<std::vector<double>> prevIn; // per group, the delayed input at n − 1
        End(int n, double longest) : reflected(n, longest) {}
    };
    End ends[2] = {End(n, tauMax / dt), End(n, tauMax / dt)};
    for (End& e : ends) {
        e.y.assign(static_cast<size_t>(py), std::vector<C>(un));
        e.h.assign(static_cast<size_t>(ph), std::vector<C>(un));
        e.v.assign(un, 0.0);
        e.prevV.assign(un, 0.0);
        e.prevIn.assign(static_cast<size_t>(u.ModesH), std::vector<double>(un, 0.0));
    }
    std::vector<double> incident(un), histY(un), rhs(un), in(un), cur(un), refl(un);
    std::vector<std::vector<double>> delayed(static_cast<size_t>(u.ModesH), std::vector<double>(un));
    for (int64_t step = 1; step <= steps; ++step) {
        const double now = static_cast<double>(step);
        for (int side = 0; side < 2; ++side) {
            End& e = ends[side];
            const End& other = ends[1 - side];
            // The incident wave: H over the other end's reflected wave.
            for (int g = 0; g < u.ModesH; ++g)
                other.reflected.At(now - u.Tau.Get(g) / dt, delayed[static_cast<size_t>(g)].data());
            std::fill(incident.begin(), incident.end(), 0.0);
            for (int p = 0; p < ph; ++p) {
                const TPoleStep& s = sh[static_cast<size_t>(p)];
                const int g = group[static_cast<size_t>(p)];
                const std::vector<double>& was = e.prevIn[static_cast<size_t>(g)];
                const std::vector<double>& is = delayed[static_cast<size_t>(g)];
                std::vector<C>& x = e.h[static_cast<size_t>(p)];
                for (size_t i = 0; i < un; ++i)
                    x[i] = Times(s.alpha, x[i]) + s.b0 * was[i] + s.b1 * is[i];
                for (size_t i = 0; i < un; ++i) {
                    C sum = 0.0;
                    for (size_t k = 0; k < un; ++k)
                        sum += Times(ToC(u.HResidues.GetC(static_cast<int32_t>(i * un + k), p)), x[k]);
                    incident[i] += sum.real();
                }
            }
            for (int g = 0; g < u.ModesH; ++g)
                e.prevIn[static_cast<size_t>(g)] = delayed[static_cast<size_t>(g)];
            // Yc's history: the states carried one step without the new
            // voltage.
            std::fill(histY.begin(), histY.end(), 0.0);
            for (int q = 0; q < py; ++q) {
                const TPoleStep& s = sy[static_cast<size_t>(q)];
                const std::vector<C>& y = e.y[static_cast<size_t>(q)];
                const std::vector<C>& r = ry[static_cast<size_t>(q)];
                for (size_t i = 0; i < un; ++i) {
                    C sum = 0.0;
                    for (size_t k = 0; k < un; ++k)
                        sum += Times(r[i * un + k], Times(s.alpha, y[k]) + s.b0 * e.v[k]);
                    histY[i] += sum.real();
                }
            }
            // The end: the source through Rs, or open.
            if (side == 0) {
                for (size_t i = 0; i < un; ++i)
                    rhs[i] = source[i] - rs[i] * (histY[i] - 2.0 * incident[i]);
                Multiply(sendInv, rhs, n, in);
            } else {
                for (size_t i = 0; i < un; ++i)
                    rhs[i] = 2.0 * incident[i] - histY[i];
                Multiply(gInv, rhs, n, in);
            }
            // The current into the line and the reflected wave.
            Multiply(gm, in, n, cur);
            for (size_t i = 0; i < un; ++i) {
                cur[i] += histY[i] - 2.0 * incident[i];
                refl[i] = cur[i] + incident[i];
            }
            e.prevV = e.v;
            e.v = in;
            for (int q = 0; q < py; ++q) {
                const TPoleStep& s = sy[static_cast<size_t>(q)];
                std::vector<C>& y = e.y[static_cast<size_t>(q)];
                for (size_t i = 0; i < un; ++i)
                    y[i] = Times(s.alpha, y[i]) + s.b0 * e.prevV[i] + s.b1 * e.v[i];
            }
            e.reflected.Push(refl.data());
            peaks.Note(step, e.v.data(), un);
        }
        if (!std::isfinite(ends[0].v[0]) || !std::isfinite(ends[1].v[0]))
            break;
    }
    return peaks.Result();
}

TEnergisation EnergiseAdmittanceMode(const Vector& ycPoles, const Vector& ycResidues, double ycConstant,
                                     const Vector& hPoles, const Vector& hResidues, double tau, double fMax) {
    TULMData u;
    u.NumPhases = 1;
    u.PolesY = ycPoles.Count;
    u.YcPoles = ycPoles;
    u.YcResidues.SetSize(1, std::max(ycPoles.Count, 1), true);
    for (int32_t q = 0; q < ycPoles.Count; ++q)
        u.YcResidues.PutC(0, q, ycResidues.GetC(q));
    u.YcD.SetSize(1, false);
    u.YcD.Put(0, ycConstant);
    u.ModesH = 1;
    u.PolesH = hPoles.Count;
    u.GroupPoles = {hPoles.Count};
    u.HPoles = hPoles;
    u.HResidues.SetSize(1, std::max(hPoles.Count, 1), true);
    for (int32_t p = 0; p < hPoles.Count; ++p)
        u.HResidues.PutC(0, p, hResidues.GetC(p));
    u.Tau.SetSize(1, false);
    u.Tau.Put(0, tau);
    return EnergiseULM(u, fMax);
}

namespace {

// One pole of a run in the arithmetic of its kind: real numbers for the
// real poles and residues a JMarti fit gives, complex ones for the rest.
template <class T>
struct TPoleRun {
    T alpha, b0, b1, residue;
};

inline double Times(double a, double b) { return a * b; }
inline double RealPart(double x) { return x; }
inline double RealPart(C x) { return x.real(); }

template <class T>
TEnergisation RunImpedanceMode(const std::vector<TPoleRun<T>>& z, double zEff, const std::vector<TPoleRun<T>>& a,
                               double tau, double dt, int64_t steps) {
    const double rs = 0.0; // an ideal source, as above
    TPeaks peaks(steps, dt);
    // The states are kept times their residues, so that a function's value
    // is their sum. A's state per end: x(n) = α·x(n−1) + r·b0·u(n−1) +
    // r·b1·u(n). Zc's at the sending end (no current flows at the open end)
    // is kept without the present current's share, the history the end
    // sees: y(n+1) = α·y(n) + r·(α·b1 + b0)·i(n), Zc's voltage r·b1·i(n) +
    // y(n) with r·b1 summed in zEff.
    struct TA {
        T alpha, rb0, rb1;
    };
    struct TZ {
        T alpha, step;
    };
    std::vector<TA> ap;
    std::vector<TZ> zp;
    for (const TPoleRun<T>& s : a)
        ap.push_back({s.alpha, Times(s.residue, s.b0), Times(s.residue, s.b1)});
    for (const TPoleRun<T>& s : z)
        zp.push_back({s.alpha, Times(s.residue, Times(s.alpha, s.b1) + s.b0)});
    // The forward waves v ± Zc·i leaving each end.
    TTrace leaving[2] = {TTrace(1, tau / dt), TTrace(1, tau / dt)};
    std::vector<T> zState(z.size()), aState[2] = {std::vector<T>(a.size()), std::vector<T>(a.size())};
    double prevIn[2] = {0.0, 0.0};
    double was = 0.0, histZ = 0.0;
    for (int64_t step = 1; step <= steps; ++step) {
        const double now = static_cast<double>(step);
        double arriving[2];
        for (int side = 0; side < 2; ++side) {
            leaving[1 - side].At(now - tau / dt, &was);
            T sum{};
            T* x = aState[side].data();
            const double u0 = prevIn[side];
            for (size_t p = 0; p < ap.size(); ++p) {
                const TA& s = ap[p];
                x[p] = Times(s.alpha, x[p]) + s.rb0 * u0 + s.rb1 * was;
                sum += x[p];
            }
            prevIn[side] = was;
            arriving[side] = RealPart(sum);
        }
        // Sending end: v − Zc·i = arriving, v = 1 − Rs·i.
        const double i = (1.0 - histZ - arriving[0]) / (rs + zEff);
        if (!(std::fabs(rs + zEff) > 0.0))
            break;
        const double vs = 1.0 - rs * i;
        const double sent = vs + zEff * i + histZ;
        T next{};
        for (size_t p = 0; p < zp.size(); ++p) {
            zState[p] = Times(zp[p].alpha, zState[p]) + zp[p].step * i;
            next += zState[p];
        }
        histZ = RealPart(next);
        const double vr = arriving[1];
        const double ends[2] = {vs, vr};
        leaving[0].Push(&sent);
        leaving[1].Push(&vr);
        peaks.Note(step, ends, 2);
        if (!std::isfinite(vs) || !std::isfinite(vr))
            break;
    }
    return peaks.Result();
}

} // namespace

TEnergisation EnergiseImpedanceMode(const Vector& zcPoles, const Vector& zcResidues, double zcConstant,
                                    const Vector& aPoles, const Vector& aResidues, double tau, double fMax) {
    double dt = 0.0;
    int64_t steps = 0;
    if (!Timing(tau, tau, fMax, dt, steps))
        return {};
    bool real = true;
    const auto discretise = [&](const Vector& poles, const Vector& residues) {
        std::vector<TPoleRun<C>> run(static_cast<size_t>(poles.Count));
        for (int p = 0; p < poles.Count; ++p) {
            const TPoleStep s = Discretise(ToC(poles.GetC(p)), dt);
            const C r = ToC(residues.GetC(p));
            run[static_cast<size_t>(p)] = {s.alpha, s.b0, s.b1, r};
            real = real && poles.GetC(p).Im == 0.0 && r.imag() == 0.0;
        }
        return run;
    };
    const std::vector<TPoleRun<C>> z = discretise(zcPoles, zcResidues), a = discretise(aPoles, aResidues);
    double zEff = zcConstant;
    for (const TPoleRun<C>& s : z)
        zEff += Times(s.residue, s.b1).real();
    if (!real)
        return RunImpedanceMode(z, zEff, a, tau, dt, steps);
    // A real pole's step is real: its exponential and integrals are.
    const auto toReal = [](const std::vector<TPoleRun<C>>& run) {
        std::vector<TPoleRun<double>> out;
        out.reserve(run.size());
        for (const TPoleRun<C>& s : run)
            out.push_back({s.alpha.real(), s.b0.real(), s.b1.real(), s.residue.real()});
        return out;
    };
    return RunImpedanceMode(toReal(z), zEff, toReal(a), tau, dt, steps);
}

} // namespace rz
