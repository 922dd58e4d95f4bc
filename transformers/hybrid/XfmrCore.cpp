#include "transformers/hybrid/XfmrCore.h"

#include "transformers/hybrid/XfmrModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace rz::transformers {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kMu0 = 4e-7 * std::numbers::pi;
// Curve points lie at 2^k times the first current, k in this order.
constexpr int kPointExponents[] = {5, -1, 1, -2, 2, -3, 3, 4};
constexpr int kLossSteps = 60;
constexpr int kSolverIterations = 100;

double Check(double v, const char* what) {
    if (!std::isfinite(v))
        throw EXfmrModelError(std::string("no finite value for ") + what);
    return v;
}

int LimbCurves(const tXFMR& rec) { return std::min<int>(rec.TypeOfCore, 3) + 1; }

// Length and area ratio of limb k: 0 leg, 1 yoke, 2 outer leg, 3 middle limb.
struct Limb {
    double l = 1, A = 1;
};
Limb LimbOf(const tXFMR& rec, int k) {
    if (k == 0)
        return {};
    const tCoreDim& d = rec.Core.CoreRelDim.at(std::size_t(k - 1));
    return {d.Length, d.Area};
}

double Current(const tXFMR& rec, int limb, double phi, const TFrolich& f) {
    const Limb l = LimbOf(rec, limb);
    return FrolichCurrent(l.l, l.A, phi, f.La, f.c, f.b, f.a);
}

// Phase voltage (kV) of winding w (1-based).
double PhaseVoltage(const tXFMR& rec, int w) {
    if (w < 1 || w > rec.NumWindings)
        throw EXfmrModelError("no winding lies next to the core");
    const double u = rec.Ur[std::size_t(w - 1)];
    return rec.Coupl[std::size_t(w - 1)] == 1 ? u : u / std::sqrt(3.0);
}

// RMS value of a flux-linkage wave of 60 steps over half a period.
double WaveVoltage(const std::vector<double>& z, double freq) {
    const int n = int(z.size());
    auto at = [&](int j) { return j < 0 ? -z[std::size_t(j + n)] : j >= n ? -z[std::size_t(j - n)] : z[std::size_t(j)]; };
    std::vector<double> d(std::size_t(n + 1));
    for (int j = 0; j < n; ++j)
        d[std::size_t(j)] = at(j + 1) - at(j - 1);
    d[std::size_t(n)] = -d[0];
    double s = 0;
    for (int j = 0; j < n; ++j)
        s += d[std::size_t(j)] * d[std::size_t(j)] + d[std::size_t(j)] * d[std::size_t(j + 1)] +
             d[std::size_t(j + 1)] * d[std::size_t(j + 1)];
    return freq * std::sqrt(n * s / 3);
}

} // namespace

double FrolichCurrent(double l, double A, double phi, double La, double c, double b, double a) {
    const double x = std::fabs(phi) / A;
    const double r = La * a + 1 - b * x;
    double h = a * x;
    if (b * La != 0)
        h = (std::sqrt(r * r + 4 * a * x * b * La) - r) / (2 * b * La);
    else if (b != 0) // no final slope: the curve's own inverse, none beyond saturation
        h = b * x < 1 ? a * x / (1 - b * x) : HUGE_VAL;
    if (h < 0)
        h = 0;
    if (c != 0) {
        for (int steps = 0;;) {
            const double sq = std::sqrt(h);
            const double den = a + b * h + c * sq;
            const double g = h / den + La * h - x;
            const double dg = (a + c * sq / 2) / (den * den) + La;
            const double step = g / dg;
            double next = h - step;
            if (!std::isfinite(next))
                break;
            if (next < 0)
                next = 0;
            h = next;
            ++steps;
            if (std::fabs(step) < 1e-4 || steps > kSolverIterations)
                break;
        }
    }
    return l * h * (phi < 0 ? -1.0 : phi > 0 ? 1.0 : 0.0);
}

tWaves SolveOuterFlux(const tXFMR& rec, const tWaves& fla, const tWaves& flc, int n, int nt, bool halfWave,
                      const TFrolich& f) {
    const bool fiveLeg = rec.TypeOfCore == 2;
    tWaves yy(std::size_t(n), std::vector<double>(std::size_t(nt), 0.0));
    if (!fiveLeg && f.Lz == 0)
        return yy;
    const int first = halfWave ? nt / 6 : 0, last = halfWave ? 2 * nt / 3 : nt - 1;
    for (int i = 0; i < n; ++i) {
        for (int j = first; j <= last; ++j) {
            const double pa = fla.at(std::size_t(i)).at(std::size_t(j)), pc = flc.at(std::size_t(i)).at(std::size_t(j));
            auto residual = [&](double y) {
                double r = Current(rec, 1, -pa - y, f) + Current(rec, 1, pc - y, f);
                if (fiveLeg)
                    r -= 2 * Current(rec, 2, y, f);
                else if (f.Lz > 0)
                    r -= 2 * y / f.Lz;
                return r;
            };
            double y = j > first ? yy[std::size_t(i)][std::size_t(j - 1)]
                       : i > 0   ? yy[std::size_t(i - 1)][std::size_t(j)]
                                 : 0.0;
            for (int steps = 0;;) {
                const double d = residual(y + 0.001) - residual(y - 0.001);
                if (d == 0 || !std::isfinite(d))
                    break;
                const double delta = residual(y) * 0.002 / d;
                if (!std::isfinite(delta))
                    break;
                y -= delta;
                ++steps;
                if (std::fabs(delta) < 1e-6 || steps > kSolverIterations)
                    break;
            }
            yy[std::size_t(i)][std::size_t(j)] = y;
        }
        if (halfWave) {
            auto& row = yy[std::size_t(i)];
            for (int j = 0; j < nt / 6; ++j)
                row[std::size_t(j)] = -row.at(std::size_t(nt / 3 - j));
            for (int j = 2 * nt / 3 + 1; j < nt; ++j)
                row[std::size_t(j)] = row.at(std::size_t(nt + nt / 3 - j));
        }
    }
    return yy;
}

void BuildSaturationCurves(tCore& core, const tXFMR& rec, const TFrolich& f, double u) {
    int points = core.Saturation[0].Count == 0 ? 7 : core.Saturation[0].Count;
    points = std::min(points, 1 + int(std::size(kPointExponents)) - 1);
    const double phir = std::sqrt(2.0) * u * 1000 / (kTwoPi * rec.Freq);
    for (int k = 0; k < LimbCurves(rec); ++k) {
        const Limb limb = LimbOf(rec, k);
        tCurve curve;
        if (f.b != 0) {
            std::vector<double> cur;
            const double i1 = FrolichCurrent(limb.l, limb.A, phir, f.La, f.c, f.b, f.a);
            cur.push_back(i1);
            for (int e = 1; e < points; ++e)
                cur.push_back(std::ldexp(i1, kPointExponents[e]));
            std::sort(cur.begin(), cur.end());
            curve.Count = uint8_t(cur.size());
            for (std::size_t p = 0; p < cur.size(); ++p) {
                const double x = cur[p] / limb.l;
                curve.Y[p] = cur[p];
                curve.X[p] = limb.A * (x / (f.c * std::sqrt(x) + f.b * x + f.a) + f.La * x);
            }
        } else {
            curve.Count = 1;
            curve.X[0] = 1;
            curve.Y[0] = f.a * limb.l / limb.A;
        }
        core.Saturation[std::size_t(k)] = curve;
    }
    if (rec.TypeOfCore == 1) {
        tCurve zero;
        zero.Count = 1;
        zero.X[0] = f.Lz;
        zero.Y[0] = 1;
        core.Saturation[2] = zero;
    }
}

void BuildLossCurves(tCore& core, const tXFMR& rec, double p, double u, const TFrolich& f) {
    const double P = p * 1000, U = u * 1000;
    auto vol = [&](int k) { return rec.Core.CoreRelDim.at(std::size_t(k - 1)).Area * rec.Core.CoreRelDim.at(std::size_t(k - 1)).Length; };
    auto put = [&](int k, double volt, double cur) {
        tCurve& c = core.Losses.at(std::size_t(k));
        c = tCurve{};
        c.Count = 1;
        c.X[0] = volt;
        c.Y[0] = cur;
    };
    switch (rec.TypeOfCore) {
    case 0:
        put(0, U, P / 3 / U);
        break;
    case 1:
    case 2: {
        const double phim = std::sqrt(2.0) * U / (kTwoPi * rec.Freq);
        tWaves fla(1, std::vector<double>(kLossSteps)), flc(1, std::vector<double>(kLossSteps));
        for (int s = 0; s < kLossSteps; ++s) {
            const double th = s * std::numbers::pi / kLossSteps;
            fla[0][std::size_t(s)] = phim * std::sin(th);
            flc[0][std::size_t(s)] = phim * std::sin(th + kTwoPi / 3);
        }
        const std::vector<double> y = SolveOuterFlux(rec, fla, flc, 1, kLossSteps, false, f)[0];
        std::vector<double> yoke(y.size());
        for (std::size_t s = 0; s < y.size(); ++s)
            yoke[s] = y[s] + fla[0][s];
        const double eOut = WaveVoltage(y, rec.Freq), eYoke = WaveVoltage(yoke, rec.Freq);
        const double sYoke = vol(1) * (eYoke / U) * (eYoke / U);
        const double sOut = rec.TypeOfCore == 2 ? vol(2) * (eOut / U) * (eOut / U) : 0;
        const double leg = P / (3 + 2 * sYoke + 2 * sOut);
        put(0, U, leg / U);
        put(1, eYoke, leg * sYoke / eYoke);
        if (rec.TypeOfCore == 2)
            put(2, eOut, leg * sOut / eOut);
        break;
    }
    default: {
        const double k = rec.TypeOfCore == 3 ? std::sqrt(3.0) : 1.0;
        const double leg = P / (3 + 3 * vol(1) + 2 * vol(2) + 2 * vol(3) * k * k);
        put(0, U, leg / U);
        put(1, U, leg * vol(1) / U);
        put(2, U, leg * vol(2) / U);
        put(3, k * U, leg * vol(3) * k * k / (k * U));
        break;
    }
    }
}

void DesignFrolichParameters(const tXFMR& rec, double& a, double& b, double& c) {
    const auto& leg = rec.DesignData.LegDim;
    const double n = rec.DesignData.nIturns;
    a = rec.Core.a * leg.Length / (leg.Area * n * n);
    b = rec.Core.b / (leg.Area * n);
    c = 0;
}

void DesignCoreLosses(const tXFMR& rec, double& u, double& p) {
    const auto& leg = rec.DesignData.LegDim;
    u = PhaseVoltage(rec, WindingAtPosition(rec, 1));
    const double bm = std::sqrt(2.0) * u * 1000 / (kTwoPi * rec.Freq * rec.DesignData.nIturns * leg.Area);
    const double specific = std::pow(rec.Freq / 50, 1.5) * (rec.Core.d * bm * bm + rec.Core.e * std::pow(bm, 10));
    double v = 3;
    for (int k = 1; k <= std::min<int>(rec.TypeOfCore, 3); ++k)
        v += 2 * rec.Core.CoreRelDim[std::size_t(k - 1)].Area * rec.Core.CoreRelDim[std::size_t(k - 1)].Length;
    if (rec.TypeOfCore >= 3)
        v += rec.Core.CoreRelDim[0].Area * rec.Core.CoreRelDim[0].Length;
    p = specific * rec.Core.Density * v * leg.Area * leg.Length / 1000;
}

void TypicalFrolichParameters(const tXFMR& rec, double& a, double& b, double& c) {
    const int w = WindingAtPosition(rec, 1);
    const double uw = PhaseVoltage(rec, w);
    const double sw = rec.Sr[std::size_t(w - 1)] / 3;
    const tOpenCirRec& pt = rec.Typical.OpenPos[0];
    const double g = pt.Losses * 10 / pt.Voltage / rec.Sr[0];
    const double h = std::sqrt(pt.Curr[0] * pt.Curr[0] - g * g);
    const double omega = kTwoPi * rec.Freq;
    const double m = pt.Voltage * uw * 10;
    a = (1 - rec.Core.b * rec.Core.Bmax) * omega * h * (sw / uw) * 10 / m;
    b = omega * rec.Core.b * rec.Core.Bmax / (m * std::sqrt(2.0));
    c = 0;
}

namespace {
// The winding of the lowest rated voltage, the first of equal ones.
int LowestVoltageWinding(const tXFMR& rec) {
    int w = 1;
    for (int k = 2; k <= rec.NumWindings; ++k)
        if (rec.Ur[std::size_t(k - 1)] < rec.Ur[std::size_t(w - 1)])
            w = k;
    return w;
}
} // namespace

void TypicalCoreLosses(const tXFMR& rec, double& u, double& p) {
    u = PhaseVoltage(rec, LowestVoltageWinding(rec)) * rec.Typical.OpenPos[0].Voltage / 100;
    p = rec.Typical.OpenPos[0].Losses;
}

bool BuildCore(tXFMR& rec, bool store, double& a, double& b, double& c) {
    tCore& now = rec.Core;
    if (now.Individual || rec.CoreBasedOn == tBasedOn::tbOmit || rec.CoreBasedOn == tBasedOn::tbTestReport)
        return false;
    if (rec.CoreBasedOn == tBasedOn::tbTypical && rec.Typical.CoreUSP && rec.Typical.nop > 1)
        return false;
    if (rec.NumWindings < 2 || rec.NumWindings > 4)
        throw EXfmrModelError("the number of windings must be 2 to 4");
    tCore core = now;
    TFrolich f;
    f.La = double(core.FinalSlopeInductance) / 1000;
    if (core.LaUnits) {
        const int w1 = WindingAtPosition(rec, 1);
        if (w1 == 0)
            throw EXfmrModelError("no winding lies next to the core");
        const double u = rec.Ur[std::size_t(w1 - 1)];
        f.La = double(core.FinalSlopeInductance) * PairReactances(rec)[0] * u * u / rec.Sr[0] / (kTwoPi * rec.Freq);
    }
    if (!(f.La > 1e-6))
        f.La = 1e-6;
    Check(f.La, "the final-slope inductance");
    if (store) {
        core.FinalSlopeInductance = float(f.La * 1000);
        core.LaUnits = false;
    }
    double u = 0, p = 0;
    f.Lz = double(core.ZeroInductance) / 1000;
    if (rec.CoreBasedOn == tBasedOn::tbDesign) {
        DesignFrolichParameters(rec, f.a, f.b, f.c);
        DesignCoreLosses(rec, u, p);
        const auto& leg = rec.DesignData.LegDim;
        const double n = rec.DesignData.nIturns;
        core.FinalSlopeInductance = float(Check(kMu0 * 1000 * n * n * leg.Area / leg.Length, "the final slope"));
    } else {
        TypicalFrolichParameters(rec, f.a, f.b, f.c);
        TypicalCoreLosses(rec, u, p);
    }
    for (double v : {f.a, f.b, f.c, u, p})
        Check(v, "a core parameter");
    BuildSaturationCurves(core, rec, f, u);
    BuildLossCurves(core, rec, p, u, f);
    if (rec.CoreBasedOn == tBasedOn::tbTypical) {
        // The loss refers to the winding of the lowest voltage; the record
        // keeps it at the winding next to the core.
        const int r = LowestVoltageWinding(rec), w1 = WindingAtPosition(rec, 1);
        if (w1 == 0)
            throw EXfmrModelError("no winding lies next to the core");
        const bool rd = rec.Coupl[std::size_t(r - 1)] == 1, wd = rec.Coupl[std::size_t(w1 - 1)] == 1;
        const double q = rec.Ur[std::size_t(w1 - 1)] / rec.Ur[std::size_t(r - 1)] *
                         (!rd && wd ? std::sqrt(3.0) : rd && !wd ? 1 / std::sqrt(3.0) : 1.0);
        for (int k = 0; k < LimbCurves(rec); ++k) {
            tCurve& e = core.Losses[std::size_t(k)];
            e.Count = 1;
            e.X[0] *= q;
            e.Y[0] /= q;
        }
    }
    for (const auto* set : {&core.Saturation, &core.Losses})
        for (const tCurve& cv : *set)
            for (std::size_t k = 0; k < cv.X.size(); ++k) {
                Check(cv.X[k], "a core curve");
                Check(cv.Y[k], "a core curve");
            }
    Check(double(core.FinalSlopeInductance), "the final slope");
    a = f.a;
    b = f.b;
    c = f.c;
    now = core;
    return true;
}

} // namespace rz::transformers
