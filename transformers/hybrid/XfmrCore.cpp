/*
 * Turns a transformer's core data, taken from its design, from typical values or from an
 * open-circuit test, into one saturation curve and one loss point for each kind of limb. BuildCore
 * drives it: it settles the final slope, gets the parameters a, b and c of the curve i/(a + b*i +
 * c*sqrt(i)) + La*i from one of the three sources, samples that curve, shares out the loss and
 * refers the result to the winding next to the core. For a test, a bounded minimiser calls
 * FrolichError, which compares measured currents with those of CoreModelCurrents, which in turn
 * needs the outer fluxes of SolveOuterFlux. Bad records raise EXfmrModelError, while inconsistent
 * test points give a message and false; in both cases the record's core stays as it was.
 */
#include "transformers/hybrid/XfmrCore.h"

#include "transformers/hybrid/XfmrModel.h"

#include "numerics/Lbfgsb.h"
#include "numerics/NumberText.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace rz::transformers {

namespace {

using rz::math::kTwoPi;
using rz::math::kMu0;
// Curve points lie at the rated flux's current and 2^k times it, k in this
// order: a second point reaches deep saturation, the others fill in.
constexpr int kPointExponents[] = {5, -1, 1, -2, 2, -3, 3, 4};
// Samples over half a period, so 3 degrees apart, in the waves BuildLossCurves integrates.
constexpr int kLossSteps = 60;
// Caps both Newton loops here, in FrolichCurrent and in SolveOuterFlux; on reaching it they keep
// the last value without an error.
constexpr int kSolverIterations = 100;
constexpr int kCoreFitIterations = 500;
// The most a fitted core's magnetising current may miss a test point by.
constexpr double kCoreFitMiss = 0.3;
// Samples of a period in the conversion a curve through the tests' own
// points takes.
constexpr int kExactSamples = 720;

// Hands the value back so that it can stand inside an expression; NaN and both infinities throw.
double Check(double v, const char* what) {
    if (!std::isfinite(v))
        throw EXfmrModelError(std::string("no finite value for ") + what);
    return v;
}

// Number of limb kinds with a curve of their own: type 0 gives 1, type 1 gives 2, type 2 gives 3,
// and types 3 and 4 both give 4.
int LimbCurves(const tXFMR& rec) { return std::min<int>(rec.TypeOfCore, 3) + 1; }

// Length and area ratio of limb k: 0 leg, 1 yoke, 2 outer leg, 3 middle limb.
struct Limb {
    // Both ratios are relative to the leg, so the defaults describe the leg itself.
    double l = 1, A = 1;
};
Limb LimbOf(const tXFMR& rec, int k) {
    if (k == 0)
        return {};
    // CoreRelDim has no entry for the leg, so limb 1, the yoke, sits at index 0.
    const tCoreDim& d = rec.Core.CoreRelDim.at(std::size_t(k - 1));
    return {d.Length, d.Area};
}

// Magnetising current of one limb at flux linkage phi. FrolichCurrent is odd in phi, so callers
// may pass a flux in either direction and get the sign back in the current.
double Current(const tXFMR& rec, int limb, double phi, const TFrolich& f) {
    const Limb l = LimbOf(rec, limb);
    return FrolichCurrent(l.l, l.A, phi, f.La, f.c, f.b, f.a);
}

// Phase voltage (kV) of winding w (1-based).
double PhaseVoltage(const tXFMR& rec, int w) {
    if (w < 1 || w > rec.NumWindings)
        throw EXfmrModelError("no winding lies next to the core");
    // Coupling 1 is delta, where the rated voltage lies across the winding itself; otherwise the
    // winding sees it divided by sqrt(3).
    const double u = rec.Ur[std::size_t(w - 1)];
    return rec.Coupl[std::size_t(w - 1)] == 1 ? u : u / std::sqrt(3.0);
}

// RMS value of a flux-linkage wave of 60 steps over half a period.
double WaveVoltage(const std::vector<double>& z, double freq) {
    const int n = int(z.size());
    // Extends the half period to its neighbours by z(t + T/2) = -z(t), so the differences at both
    // ends need no special case.
    auto at = [&](int j) { return j < 0 ? -z[std::size_t(j + n)] : j >= n ? -z[std::size_t(j - n)] : z[std::size_t(j)]; };
    std::vector<double> d(std::size_t(n + 1));
    for (int j = 0; j < n; ++j)
        d[std::size_t(j)] = at(j + 1) - at(j - 1);
    d[std::size_t(n)] = -d[0];
    double s = 0;
    for (int j = 0; j < n; ++j)
        s += d[std::size_t(j)] * d[std::size_t(j)] + d[std::size_t(j)] * d[std::size_t(j + 1)] +
             d[std::size_t(j + 1)] * d[std::size_t(j + 1)];
    // A sample step is 1/(2*n*freq), so the slope at j is d[j]*n*freq. The square of the piecewise
    // straight slope integrates to s/3 steps, and the mean over n steps leaves freq*sqrt(n*s/3).
    return freq * std::sqrt(n * s / 3);
}

} // namespace

// Inverts flux = A*(h/(a + b*h + c*sqrt(h)) + La*h) with h = i/l, and returns the current with the
// sign of phi. Without c this is a quadratic in h, solved directly; with c that root only starts a
// Newton search. For example l = A = a = b = La = 1 and phi = 1 give r = 1 and h = (sqrt(5) - 1)/2
// = 0.618, and indeed 0.618/1.618 + 0.618 = 1.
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
    // Newton on the full curve, starting from the root without c. The derivative dg is that of
    // h/den plus La, with the b terms cancelled.
    if (c != 0) {
        for (int steps = 0;;) {
            const double sq = std::sqrt(h);
            const double den = a + b * h + c * sq;
            const double g = h / den + La * h - x;
            const double dg = (a + c * sq / 2) / (den * den) + La;
            const double step = g / dg;
            double next = h - step;
            // A step that is not finite, as from an infinite start, ends the search and keeps the
            // last h.
            if (!std::isfinite(next))
                break;
            // The root lies at or above zero, and a negative h would make the next square root
            // NaN.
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

// Finds, for each flux amplitude i and sample j, the flux linkage y of the outer path at which the
// currents round the yokes balance, by Newton with a numeric slope. In a type 2 core the outer
// path is a saturable limb, in others the linear inductance Lz. With no such path, meaning another
// type and Lz zero, y stays zero throughout. halfWave requires the sine waves that
// FitCoreFromTestReport builds, because part of the result is then mirrored.
tWaves SolveOuterFlux(const tXFMR& rec, const tWaves& fla, const tWaves& flc, int n, int nt, bool halfWave,
                      const TFrolich& f) {
    const bool fiveLeg = rec.TypeOfCore == 2;
    tWaves yy(std::size_t(n), std::vector<double>(std::size_t(nt), 0.0));
    if (!fiveLeg && f.Lz == 0)
        return yy;
    // With halfWave only the middle of the half period is solved, samples 10 to 40 of 60; the rest
    // follows by symmetry below.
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
            // The neighbouring sample's solution is a close start. The first sample of a row takes
            // the same sample of the row before, and the very first starts at zero.
            double y = j > first ? yy[std::size_t(i)][std::size_t(j - 1)]
                       : i > 0   ? yy[std::size_t(i - 1)][std::size_t(j)]
                                 : 0.0;
            for (int steps = 0;;) {
                // Central difference over a width of 0.002, which is why delta multiplies the
                // residual by 0.002. A flat or non-finite slope ends the search at the current y.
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
        // At 60 degrees minus the angle, phases a and c swap places, which flips the sign of y; at
        // 240 degrees minus the angle they swap and change sign, which keeps it. With nt = 60,
        // sample 0 is minus sample 20 and sample 59 equals sample 21. The angles are met exactly
        // only if nt is a multiple of 6.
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

// Writes one curve per limb kind, flux linkage in X and current in Y, both as peak values, for a
// phase voltage u in kV. The leg runs through the test's own points if their currents were
// supplied; otherwise points are picked by current and placed on the fitted curve. A curve without
// b becomes a single point, which stands for a straight line.
void BuildSaturationCurves(tCore& core, const tXFMR& rec, const TFrolich& f, double u,
                           const std::vector<double>& tested, const std::vector<double>& testedCurrents) {
    // The setting, not the count an earlier build left: a linear core's
    // single point would make every later curve linear.
    const int setting = std::clamp(core.SaturationPointSetting(), 1, kMaxSaturationPoints);
    // Peak flux linkage at rated voltage: 10 kV at 50 Hz gives 14142/314.16 = 45 Vs.
    const double phir = std::sqrt(2.0) * u * 1000 / (kTwoPi * rec.Freq);
    for (int k = 0; k < LimbCurves(rec); ++k) {
        const Limb limb = LimbOf(rec, k);
        tCurve curve;
        // The flux linkage of the fitted curve at a current.
        const auto flux = [&](double i) {
            const double x = i / limb.l;
            return limb.A * (x / (f.c * std::sqrt(x) + f.b * x + f.a) + f.La * x);
        };
        // Only the leg can take measured points, and it needs at least two with a current for
        // each; testedCurrents is empty when its conversion failed or was not asked for.
        const bool exact = k == 0 && tested.size() > 1 && testedCurrents.size() == tested.size();
        if (exact) {
            const std::size_t n = tested.size();
            // Leaves at least three points for the stretch beyond the tests, up to 10 in all: 4
            // tests with a setting of 5 make 7 points.
            const int points = std::min<int>(std::max<int>(setting, int(n) + 3), 10);
            for (std::size_t p = 0; p < n; ++p) {
                curve.X[p] = tested[p];
                curve.Y[p] = testedCurrents[p];
            }
            // Beyond the last test: the fitted curve's current, scaled to
            // the test's there; the current doubles from point to point.
            const double last = testedCurrents[n - 1];
            // At i = last, flux(i * scale) gives back the last tested flux, so the extension joins
            // the measured part without a jump.
            const double scale = FrolichCurrent(limb.l, limb.A, tested[n - 1], f.La, f.c, f.b, f.a) / last;
            std::size_t m = n;
            for (double i = 2 * last; int(m) < points; i *= 2, ++m) {
                curve.Y[m] = i;
                curve.X[m] = flux(i * scale);
            }
            curve.Count = uint8_t(m);
        } else if (f.b != 0) {
            std::vector<double> cur;
            // The tests' fluxes first, then the rated flux's current and its
            // multiples in table order, none twice.
            const auto add = [&](double i) {
                for (double c : cur)
                    if (std::fabs(c - i) <= 1e-9 * std::max(std::fabs(c), std::fabs(i)))
                        return;
                cur.push_back(i);
            };
            for (double phi : tested)
                if (tested.size() > 1 && phi > 0)
                    add(FrolichCurrent(limb.l, limb.A, phi, f.La, f.c, f.b, f.a));
            // At least three points are added to the distinct test points, within a limit of 10;
            // without several tests the setting alone counts.
            const int points =
                tested.size() > 1 ? std::min<int>(std::max<int>(setting, int(cur.size()) + 3), 10) : setting;
            const double i1 = FrolichCurrent(limb.l, limb.A, phir, f.La, f.c, f.b, f.a);
            // A setting of 3 without tests gives the rated current, 32 times it and half of it. A
            // multiple that coincides with a test point is skipped, and the loop goes on to the
            // next exponent.
            add(i1);
            for (int e = 0; e < int(std::size(kPointExponents)) && int(cur.size()) < points; ++e)
                add(std::ldexp(i1, kPointExponents[e]));
            // The rated point is added without looking at the limit, so there may be one too many.
            // Cutting has to come before sorting: it then drops the last added current and not the
            // largest.
            if (int(cur.size()) > points)
                cur.resize(std::size_t(points));
            // Flux rises with current on this curve, so sorting by current puts X in rising order
            // as well.
            std::sort(cur.begin(), cur.end());
            curve.Count = uint8_t(cur.size());
            for (std::size_t p = 0; p < cur.size(); ++p) {
                curve.Y[p] = cur[p];
                curve.X[p] = flux(cur[p]);
            }
        } else {
            curve.Count = 1;
            curve.X[0] = 1;
            // The current at a flux linkage of 1, the same line FrolichCurrent follows when b and
            // c are zero.
            curve.Y[0] = f.a * limb.l / limb.A;
        }
        core.Saturation[std::size_t(k)] = curve;
    }
    // Type 1 has curves for leg and yoke only, so slot 2 is free for the linear zero-sequence
    // path: Lz of flux linkage at a current of 1.
    if (rec.TypeOfCore == 1) {
        tCurve zero;
        zero.Count = 1;
        zero.X[0] = f.Lz;
        zero.Y[0] = 1;
        core.Saturation[2] = zero;
    }
}

// Divides the total loss p (kW) at phase voltage u (kV) among the limbs and stores for each kind
// one point: its RMS voltage and the current in phase with it, whose product is the loss of one
// such limb. Every limb is weighted by its volume relative to the leg and the square of its
// voltage relative to the leg's.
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
        // All samples are solved here, without the mirroring, for a single amplitude.
        const std::vector<double> y = SolveOuterFlux(rec, fla, flc, 1, kLossSteps, false, f)[0];
        std::vector<double> yoke(y.size());
        // The yoke carries the leg's flux plus that of the outer path, so its voltage has to come
        // from the summed wave.
        for (std::size_t s = 0; s < y.size(); ++s)
            yoke[s] = y[s] + fla[0][s];
        const double eOut = WaveVoltage(y, rec.Freq), eYoke = WaveVoltage(yoke, rec.Freq);
        const double sYoke = vol(1) * (eYoke / U) * (eYoke / U);
        const double sOut = rec.TypeOfCore == 2 ? vol(2) * (eOut / U) * (eOut / U) : 0;
        // Three legs, two yokes and, in type 2, two outer limbs add up to P. With type 1 and sYoke
        // = 1 each leg takes P/5.
        const double leg = P / (3 + 2 * sYoke + 2 * sOut);
        put(0, U, leg / U);
        put(1, eYoke, leg * sYoke / eYoke);
        if (rec.TypeOfCore == 2)
            put(2, eOut, leg * sOut / eOut);
        break;
    }
    default: {
        // The middle limbs carry the difference of two phase fluxes, sqrt(3) times one of them.
        // Type 4 has its middle phase reversed, as in CoreModelCurrents, which brings this back to
        // 1.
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

namespace {

// RMS of the line current through nt samples over half a period, closed
// antisymmetrically.
double HalfWaveRms(const std::vector<double>& x) {
    // Integrates the square of straight pieces between samples; x must hold at least one sample.
    const std::size_t n = x.size();
    double s = 0;
    for (std::size_t k = 0; k + 1 < n; ++k)
        s += x[k] * x[k] + x[k] * x[k + 1] + x[k + 1] * x[k + 1];
    // The closing piece runs from the last sample to -x[0], the start of the next half period,
    // hence the minus sign of the mixed product.
    s += x[n - 1] * x[n - 1] - x[n - 1] * x[0] + x[0] * x[0];
    return std::sqrt(s / (3.0 * double(n)));
}

bool ExcitedIsDelta(const tXFMR& rec) { return rec.Coupl.at(rec.TestReport.ExcitationAt) == 1; }

std::string CoreNumberText(double v) { return numtext::Number(v, {15}); }

} // namespace

// Predicts the RMS line currents of the three phases at each test point for one trial set of a, b
// and c. It adds up the limb currents for every sample, forms line currents according to the
// excited winding's connection and takes the RMS over the half period. The waves in d must hold
// d.steps samples for each point.
std::vector<std::array<double, 3>> CoreModelCurrents(const tXFMR& rec, const TCoreFitData& d, double a, double b,
                                                     double c) {
    TFrolich f;
    f.a = a;
    f.b = b;
    f.c = c;
    f.La = d.La;
    // The floor keeps the divisions by Lz below finite.
    f.Lz = d.Lz > 1e-6 ? d.Lz : 1e-6;
    const int n = int(d.fla.size()), nt = d.steps;
    const int type = rec.TypeOfCore;
    tWaves yy;
    if (type == 1 || type == 2)
        yy = SolveOuterFlux(rec, d.fla, d.flc, n, nt, true, f);
    auto cur = [&](int limb, double phi) { return Current(rec, limb, phi, f); };
    const bool delta = ExcitedIsDelta(rec);
    std::vector<std::array<double, 3>> m(static_cast<std::size_t>(n));
    std::array<std::vector<double>, 3> line;
    for (auto& l : line)
        l.assign(std::size_t(nt), 0.0);
    for (int k = 0; k < n; ++k) {
        for (int s = 0; s < nt; ++s) {
            const double pa = d.fla[std::size_t(k)][std::size_t(s)], pc = d.flc[std::size_t(k)][std::size_t(s)];
            double pb = d.flb[std::size_t(k)][std::size_t(s)];
            double fa = 0, fb = 0, fc = 0;
            if (type == 0) {
                fa = cur(0, pa);
                fb = cur(0, pb);
                fc = cur(0, pc);
            } else if (type <= 2) {
                const double y = yy[std::size_t(k)][std::size_t(s)];
                // Current of the outer path, counted against y.
                const double o = type == 2 ? cur(2, -y) : -y / f.Lz;
                fa = cur(0, pa) + o;
                // The middle phase closes over the yoke on phase a's side. Since y balances both
                // yokes in SolveOuterFlux, the way over the other side, -o - cur(1, pc - y), gives
                // the same current.
                fb = cur(0, pb) + o + cur(1, -pa - y);
                fc = cur(0, pc) - o;
            } else {
                // The reversed middle winding turns its flux round, so the differences below
                // become sums and the middle limbs carry less flux.
                if (type == 4)
                    pb = -pb;
                fa = cur(0, pa) + cur(1, pa) + cur(2, pa) + cur(3, pa - pb);
                fb = cur(0, pb) + cur(1, pb) + cur(3, pb - pa) + cur(3, pb - pc);
                fc = cur(0, pc) + cur(1, pc) + cur(2, pc) + cur(3, pc - pb);
            }
            // In delta a line current is the difference of two phase currents; otherwise line and
            // phase current are the same.
            if (delta) {
                line[0][std::size_t(s)] = fa - fc;
                line[1][std::size_t(s)] = fb - fa;
                line[2][std::size_t(s)] = fc - fb;
            } else {
                line[0][std::size_t(s)] = fa;
                line[1][std::size_t(s)] = fb;
                line[2][std::size_t(s)] = fc;
            }
        }
        for (int j = 0; j < 3; ++j)
            m[std::size_t(k)][std::size_t(j)] = HalfWaveRms(line[std::size_t(j)]);
    }
    return m;
}

// The objective of the fit: the sum of squared relative deviations over points and phases.
// Dividing by the measured current lets the small currents of the low points count as much as
// those in saturation. If the report has averaged currents only, the model's three phases are
// averaged before comparing.
double FrolichError(const tXFMR& rec, const TCoreFitData& d, double a, double b, double c) {
    std::vector<std::array<double, 3>> m = CoreModelCurrents(rec, d, a, b, c);
    double e = 0;
    for (std::size_t k = 0; k < m.size(); ++k) {
        if (d.phases == 1) {
            const double avg = (m[k][0] + m[k][1] + m[k][2]) / 3;
            m[k] = {avg, avg, avg};
        }
        for (int j = 0; j < d.phases; ++j) {
            const double meas = d.irms.at(std::size_t(j)).at(k);
            const double r = (meas - m[k][std::size_t(j)]) / meas;
            e += r * r;
        }
    }
    return e;
}

// Fits a, b and c to the open-circuit test in steps: remove the loss current from the measured
// ones, find Lz, convert RMS points to peak ones, build the flux waves, minimise FrolichError and
// reject a curve that misses a point too widely. It returns false after reporting unusable data
// through hooks.message, and throws on an invalid record. Lz, tested and testedCurrents may
// already be written when it returns false.
bool FitCoreFromTestReport(const tXFMR& rec, double& a, double& b, double La, double& Lz, double& c,
                           const TFitHooks& hooks, std::vector<double>* tested, std::vector<double>* testedCurrents) {
    const tTestReport& tr = rec.TestReport;
    const int nop = tr.nop;
    if (nop < 1 || nop > kXfmrOpenPoints)
        throw EXfmrModelError("the test report holds no open-circuit point");
    // One point fits a alone; the record's order stays the user's.
    const int order = nop == 1 ? -1 : rec.Core.FrolichOrder;
    if (order < -1 || order > 1)
        throw EXfmrModelError("the Frolich order must be -1, 0 or 1");
    // Number of fitted parameters: order -1 fits a, order 0 a and b, order 1 all three.
    const int D = order + 2;
    const int e = tr.ExcitationAt + 1;
    if (e > rec.NumWindings)
        throw EXfmrModelError("the excited winding is not one of the windings");
    const double ue = rec.Ur[std::size_t(e - 1)];
    const bool delta = rec.Coupl[std::size_t(e - 1)] == 1;
    // Rated line current in kA, as MVA over kV; the factor 10 used with it turns percent of kA
    // into A.
    const double ib = rec.Sr[0] / (std::sqrt(3.0) * ue);
    static const char* const kCurrentColumns[3] = {"Iav [%]", "IB [%]", "IC [%]"};
    TCoreFitData d;
    d.phases = tr.AverageCurrents ? 1 : 3;
    d.La = La;
    d.irms.assign(std::size_t(d.phases), std::vector<double>(std::size_t(nop)));
    std::vector<double> it(static_cast<std::size_t>(nop)), vp(static_cast<std::size_t>(nop));
    for (int k = 0; k < nop; ++k) {
        const tOpenCirRec& pt = tr.OpenPos[std::size_t(k)];
        // Line current in phase with the voltage that carries the loss, in A.
        const double ip = pt.Losses * 100 / (std::sqrt(3.0) * pt.Voltage * ue);
        double sum = 0;
        for (int j = 0; j < d.phases; ++j) {
            const double i = pt.Curr[std::size_t(j)] * ib * 10;
            const double q = i * i - ip * ip;
            // Written as a negation so that NaN is refused too.
            if (!(q >= 0)) {
                if (hooks.message)
                    hooks.message("Inconsistent data.\nCheck core excitation " + std::to_string(k + 1) + ", current " +
                                  std::to_string(j + 1) + ": Open circuit, positive sequence, row " +
                                  std::to_string(k + 1) + ": Loss [kW] " + CoreNumberText(pt.Losses) +
                                  " at Volt [%] " + CoreNumberText(pt.Voltage) + " is above what " +
                                  kCurrentColumns[j] + " " + CoreNumberText(pt.Curr[std::size_t(j)]) +
                                  " draws; the losses cannot exceed the excitation.");
                return false;
            }
            d.irms[std::size_t(j)][std::size_t(k)] = std::sqrt(q);
            sum += std::sqrt(q);
        }
        it[std::size_t(k)] = sum / d.phases;
        vp[std::size_t(k)] = pt.Voltage * ue * 10;
    }
    if (tr.ZeroCoreAvail && tr.noz > 0) {
        double lz = 0;
        for (int k = 0; k < std::min<int>(tr.noz, kXfmrOpenPoints); ++k) {
            const tOpenCirRec& pt = tr.OpenZero[std::size_t(k)];
            const double i0 = (tr.AverageCurrents ? pt.Curr[0] : (pt.Curr[0] + pt.Curr[1] + pt.Curr[2]) / 3) * ib * 10;
            const double pl = pt.Losses / 3 * 1000 / (pt.Voltage * ue * 10);
            const double q = i0 * i0 - pl * pl;
            if (!(q >= 0)) {
                if (hooks.message)
                    hooks.message("Inconsistent data.\nCheck zero-sequence losses and currents: Open circuit, zero "
                                  "sequence, row " + std::to_string(k + 1) + ": Loss [kW] " +
                                  CoreNumberText(pt.Losses) + " at Volt [%] " + CoreNumberText(pt.Voltage) +
                                  " is above what its currents draw.");
                return false;
            }
            lz += pt.Voltage * ue * 10 / std::sqrt(q);
        }
        // Takes the mean of the ratios summed above, goes from line to phase voltage with sqrt(3)
        // and from reactance to inductance with the angular frequency; the factor 1.5 scales it to
        // the Lz of the core model.
        Lz = lz * 1.5 / (kTwoPi * rec.Freq) / std::sqrt(3.0) / tr.noz;
    } else {
        Lz = double(rec.Core.ZeroInductance) / 1000;
    }
    d.Lz = Lz;
    const std::vector<double> magnetising = it; // RMS, before the conversion
    // Rewrites it and vp in place, which is why the RMS currents were copied first; the waves
    // below use vp as peak flux linkages.
    if (!RmsToPeakCurve3(nop, d.steps, it, vp, rec.Freq, delta, hooks.message)) {
        // The conversion's own box says only that it did not converge: the
        // points it could not take are named.
        if (hooks.message) {
            std::string rows;
            for (int k = 0; k < nop; ++k)
                rows += std::string(k ? "; " : "") + "row " + std::to_string(k + 1) + " Volt [%] " +
                        CoreNumberText(tr.OpenPos[std::size_t(k)].Voltage) + ", " + kCurrentColumns[0] + " " +
                        CoreNumberText(tr.OpenPos[std::size_t(k)].Curr[0]);
            hooks.message("The core's curve cannot follow the open-circuit test.\nOpen circuit, positive sequence: " +
                          rows + ": no magnetising curve through the origin draws these currents at these "
                          "voltages; check the points.");
        }
        return false;
    }
    d.fla.assign(std::size_t(nop), std::vector<double>(std::size_t(d.steps)));
    d.flb = d.flc = d.fla;
    for (int k = 0; k < nop; ++k)
        for (int s = 0; s < d.steps; ++s) {
            // Phase b lags and phase c leads by 120 degrees; the mirroring in SolveOuterFlux
            // depends on this arrangement.
            const double th = s * std::numbers::pi / d.steps, phi = vp[std::size_t(k)];
            d.fla[std::size_t(k)][std::size_t(s)] = std::sin(th) * phi;
            d.flb[std::size_t(k)][std::size_t(s)] = std::sin(th - kTwoPi / 3) * phi;
            d.flc[std::size_t(k)][std::size_t(s)] = std::sin(th + kTwoPi / 3) * phi;
        }
    if (tested)
        *tested = vp;
    if (testedCurrents) {
        // The same conversion finer: a period of 720 samples meets the
        // RMS of a saturated current to what the bisection asks.
        std::vector<double> i = magnetising, v(static_cast<std::size_t>(nop));
        for (int k = 0; k < nop; ++k)
            v[std::size_t(k)] = tr.OpenPos[std::size_t(k)].Voltage * ue * 10;
        // Cleared first, so a finer conversion that fails leaves it empty and the leg falls back
        // to the fitted curve.
        testedCurrents->clear();
        if (RmsToPeakCurve3(nop, kExactSamples, i, v, rec.Freq, delta, {}))
            *testedCurrents = i;
    }
    double phir = std::sqrt(2.0) * ue * 1000 / (kTwoPi * rec.Freq);
    if (!delta)
        phir /= std::sqrt(3.0);
    double a0 = 0;
    if (nop == 1) {
        a0 = std::sqrt(3.0) * kTwoPi * rec.Freq * it[0] / vp[0];
        if (delta)
            a0 /= 3;
    } else {
        // On i/(a + b*i) the reciprocals form a line, 1/flux = a/i + b, so its slope between the
        // first and last point is a. Currents 1 and 4 with fluxes 0.5 and 0.8 give (2 - 1.25)/(1 -
        // 0.25) = 1. Equal currents make this non-finite and the check below throws.
        const double p1 = vp[0], pl = vp[std::size_t(nop - 1)], i1 = it[0], il = it[std::size_t(nop - 1)];
        a0 = (1 / p1 - 1 / pl) / (1 / i1 - 1 / il);
        // Has to cover the highest test point, because 1/phir is the upper bound of b.
        phir = std::max(phir, pl);
    }
    Check(a0, "the start of the core fit");
    // The minimiser counts from 1, so each array has an unused element 0.
    const auto size = static_cast<std::size_t>(D + 1);
    rz::TReal1DArray x(size), lo(size), hi(size);
    rz::TInteger1DArray nbd(size, rz::kBothBounds);
    // Flux without the final slope levels off at 1/b; holding b at or below 1/phir keeps that
    // level from dropping under the rated and highest tested flux. The search starts with b in the
    // middle of this and c at zero.
    const double los[] = {std::max(5e-4 * a0, 1e-6), 1e-6, 0}, his[] = {2 * a0, 1 / phir, 2},
                 start[] = {a0, 0.5 / phir, 0};
    for (int k = 1; k <= D; ++k) {
        lo[std::size_t(k)] = los[k - 1];
        hi[std::size_t(k)] = his[k - 1];
        x[std::size_t(k)] = start[k - 1];
    }
    TOpt opt;
    opt.oType = TOptType::Frolich;
    // Parameters the chosen order leaves out enter as zero, just as they are returned below.
    opt.objective = [&](const rz::TReal1DArray& p) {
        return FrolichError(rec, d, p[1], D >= 2 ? p[2] : 0, D >= 3 ? p[3] : 0);
    };
    int32_t info = 0;
    double fv = 0;
    rz::MinimizeLBFGSB(D, std::min(D, 3), x, 1e-12, 1e-12, 1e-12, kCoreFitIterations, nbd, lo, hi, info, fv,
                       OptFunction(opt, D, hooks.progress), hooks.stop);
    a = x[1];
    b = D >= 2 ? x[2] : 0;
    c = D >= 3 ? x[3] : 0;
    if (hooks.message)
        hooks.message("a= " + CoreNumberText(a) + " b= " + CoreNumberText(b) + " c= " + CoreNumberText(c) + "\nRelative average MSE: " +
                      CoreNumberText(fv / nop * 100) + " %\n" + rz::LBFGSBInfoText(info) + " after " +
                      std::to_string(opt.Count) + " iterations");
    for (double v : {a, b, c, Lz})
        Check(v, "a fitted core parameter");
    // A curve of the form cannot follow every set of points: one that
    // misses a test point grossly is another core, and the build says which
    // point instead of keeping it.
    if (!hooks.stop || !hooks.stop()) {
        std::vector<std::array<double, 3>> m = CoreModelCurrents(rec, d, a, b, c);
        int worst = -1, phase = 0;
        double miss = 0;
        for (int k = 0; k < nop; ++k)
            for (int j = 0; j < d.phases; ++j) {
                const auto& row = m[std::size_t(k)];
                const double model = d.phases == 1 ? (row[0] + row[1] + row[2]) / 3 : row[std::size_t(j)];
                const double meas = d.irms[std::size_t(j)][std::size_t(k)];
                // Relative miss: 0.65 A modelled against 1 A measured is 0.35, above kCoreFitMiss,
                // and is reported as 35 %.
                const double e = std::fabs(model / meas - 1);
                if (!(e <= miss)) {
                    miss = e;
                    worst = k;
                    phase = j;
                }
            }
        if (worst >= 0 && !(miss <= kCoreFitMiss)) {
            const tOpenCirRec& pt = tr.OpenPos[std::size_t(worst)];
            if (hooks.message)
                hooks.message("The core's curve cannot follow the open-circuit test.\nOpen circuit, positive "
                              "sequence, row " + std::to_string(worst + 1) + ": " + kCurrentColumns[phase] + " " +
                              CoreNumberText(pt.Curr[std::size_t(phase)]) + " at Volt [%] " +
                              CoreNumberText(pt.Voltage) + " is missed by " + CoreNumberText(std::round(miss * 1000) / 10) +
                              " % (the magnetising current): no curve i/(a + b*i + c*sqrt(i)) passes within " +
                              CoreNumberText(100 * kCoreFitMiss) + " % of every point; check the points.");
            return false;
        }
    }
    return true;
}

// Gives the loss in kW at 100 % voltage, interpolated between the test points, and the phase
// voltage of the excited winding it belongs to. A single point's loss is taken as it stands,
// whatever its voltage.
void TestReportCoreLosses(const tXFMR& rec, double& u, double& p) {
    const tTestReport& tr = rec.TestReport;
    std::vector<double> v, l;
    for (int k = 0; k < std::min<int>(tr.nop, kXfmrOpenPoints); ++k) {
        v.push_back(tr.OpenPos[std::size_t(k)].Voltage);
        l.push_back(tr.OpenPos[std::size_t(k)].Losses);
    }
    p = v.size() == 1 ? l[0] : InterpolateLinear(l, v, 100);
    u = PhaseVoltage(rec, tr.ExcitationAt + 1);
}

// Carries the steel's curve B = H/(a + b*H) over to flux linkage and current. With H = n*i/Length
// and flux linkage n*Area*B it becomes i/(a' + b'*i), where a' = a*Length/(Area*n*n) and b' =
// b/(Area*n).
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
    // Peak flux density in the leg at the rated voltage of the winding next to the core.
    const double bm = std::sqrt(2.0) * u * 1000 / (kTwoPi * rec.Freq * rec.DesignData.nIturns * leg.Area);
    // Loss per mass at bm, scaled from 50 Hz with the power 1.5: at 60 Hz the factor is 1.31.
    const double specific = std::pow(rec.Freq / 50, 1.5) * (rec.Core.d * bm * bm + rec.Core.e * std::pow(bm, 10));
    // Core volume in units of one leg: three legs, two of each further limb kind and, from type 3
    // on, a third yoke. These are the counts BuildLossCurves divides by.
    double v = 3;
    for (int k = 1; k <= std::min<int>(rec.TypeOfCore, 3); ++k)
        v += 2 * rec.Core.CoreRelDim[std::size_t(k - 1)].Area * rec.Core.CoreRelDim[std::size_t(k - 1)].Length;
    if (rec.TypeOfCore >= 3)
        v += rec.Core.CoreRelDim[0].Area * rec.Core.CoreRelDim[0].Length;
    p = specific * rec.Core.Density * v * leg.Area * leg.Length / 1000;
}

// Puts the curve through the first typical point, seen from the winding next to the core. At peak
// flux linkage sqrt(2)*m/omega the product of b and flux equals Core.b*Core.Bmax, and the current
// comes out as sqrt(2) times the RMS magnetising current. Core.b*Core.Bmax has to stay below 1 for
// a to be positive.
void TypicalFrolichParameters(const tXFMR& rec, double& a, double& b, double& c) {
    const int w = WindingAtPosition(rec, 1);
    const double uw = PhaseVoltage(rec, w);
    const double sw = rec.Sr[std::size_t(w - 1)] / 3;
    const tOpenCirRec& pt = rec.Typical.OpenPos[0];
    // Loss current in percent of rated: 60 kW at 100 % and 100 MVA gives 0.06 %, which leaves h =
    // 0.08 % of a total of 0.1 %. A loss current above the total makes h NaN, and BuildCore's
    // check throws.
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
    // The loss is stated at the typical point's voltage, so the voltage paired with it is scaled
    // alike.
    u = PhaseVoltage(rec, LowestVoltageWinding(rec)) * rec.Typical.OpenPos[0].Voltage / 100;
    p = rec.Typical.OpenPos[0].Losses;
}

// Builds the core model and replaces rec.Core with it only at the end, so a throw or a false
// return leaves the record unchanged. False means that the core is individual or omitted, or that
// the fit failed; a, b and c are set on success only. With store the final slope used is also kept
// in the record, in mH.
bool BuildCore(tXFMR& rec, bool store, double& a, double& b, double& c, const TFitHooks& hooks) {
    tCore& now = rec.Core;
    if (now.Individual || rec.CoreBasedOn == tBasedOn::tbOmit)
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
        // The slope is given here as a multiple of the first pair reactance, made absolute with
        // u*u/Sr. A multiple of 1 with a reactance of 0.1 at 100 kV, 100 MVA and 50 Hz is 10 ohm,
        // or 31.8 mH.
        f.La = double(core.FinalSlopeInductance) * PairReactances(rec)[0] * u * u / rec.Sr[0] / (kTwoPi * rec.Freq);
    }
    // A design's final slope is its air-core inductance, also for the
    // curves of this build, so that a second build gives the same model.
    if (rec.CoreBasedOn == tBasedOn::tbDesign) {
        const auto& leg = rec.DesignData.LegDim;
        const double n = rec.DesignData.nIturns;
        f.La = Check(kMu0 * n * n * leg.Area / leg.Length, "the final slope");
    }
    // With La above zero FrolichCurrent can use its quadratic form whenever b is not zero, so the
    // current stays finite beyond saturation.
    if (!(f.La > 1e-6))
        f.La = 1e-6;
    Check(f.La, "the final-slope inductance");
    if (store) {
        core.FinalSlopeInductance = float(f.La * 1000);
        core.LaUnits = false;
    }
    double u = 0, p = 0, uCurve = 0;
    std::vector<double> tested; // the open-circuit points' peak flux linkages
    std::vector<double> testedCurrents; // and their peak currents on straight chords
    int reference = 0; // the winding the curves and loss refer to when not the one at position 1
    bool transferCurves = false;
    f.Lz = double(core.ZeroInductance) / 1000;
    // Design values already refer to the winding next to the core, so reference stays 0 and
    // nothing is transferred later.
    if (rec.CoreBasedOn == tBasedOn::tbDesign) {
        DesignFrolichParameters(rec, f.a, f.b, f.c);
        DesignCoreLosses(rec, u, p);
        core.FinalSlopeInductance = float(f.La * 1000);
        core.LaUnits = false;
    } else if (rec.CoreBasedOn == tBasedOn::tbTestReport || (rec.Typical.CoreUSP && rec.Typical.nop > 1)) {
        // Typical points are fitted as a test report excited at winding 1.
        tXFMR fit = rec;
        if (rec.CoreBasedOn == tBasedOn::tbTypical) {
            tTestReport& tr = fit.TestReport;
            tr.nop = std::min<uint8_t>(rec.Typical.nop, kXfmrOpenPoints);
            tr.AverageCurrents = true;
            tr.ExcitationAt = 0;
            tr.ZeroCoreAvail = false;
            tr.OpenPos = rec.Typical.OpenPos;
        }
        // A triplex core's legs each carry their phase's test alone: its
        // curve runs through the tests' own points.
        if (!FitCoreFromTestReport(fit, f.a, f.b, f.La, f.Lz, f.c, hooks, &tested,
                                   rec.TypeOfCore == 0 ? &testedCurrents : nullptr))
            return false;
        // Reads the copy, because typical points have been placed in its test report only.
        TestReportCoreLosses(fit, u, p);
        reference = fit.TestReport.ExcitationAt + 1;
        transferCurves = true;
    } else {
        TypicalFrolichParameters(rec, f.a, f.b, f.c);
        TypicalCoreLosses(rec, u, p);
        reference = LowestVoltageWinding(rec);
        // The typical curve is the winding's next to the core, and its
        // points lie about that winding's rated flux (the loss refers to
        // the lowest voltage): points about another winding's flux would
        // leave the model's rated flux on a long chord of the curve.
        uCurve = PhaseVoltage(rec, WindingAtPosition(rec, 1));
    }
    if (uCurve == 0)
        uCurve = u;
    for (double v : {f.a, f.b, f.c, u, p, uCurve})
        Check(v, "a core parameter");
    BuildSaturationCurves(core, rec, f, uCurve, tested, testedCurrents);
    BuildLossCurves(core, rec, p, u, f);
    if (reference > 0) {
        // The record keeps curves and loss at the winding next to the core.
        const int r = reference, w1 = WindingAtPosition(rec, 1);
        if (w1 == 0)
            throw EXfmrModelError("no winding lies next to the core");
        const bool rd = rec.Coupl[std::size_t(r - 1)] == 1, wd = rec.Coupl[std::size_t(w1 - 1)] == 1;
        // Ratio of the two phase voltages. Multiplying flux or voltage by it and dividing current
        // by it keeps power and energy. From a 10 kV delta to a 110 kV star winding it is
        // 11/sqrt(3) = 6.35.
        const double q = rec.Ur[std::size_t(w1 - 1)] / rec.Ur[std::size_t(r - 1)] *
                         (!rd && wd ? std::sqrt(3.0) : rd && !wd ? 1 / std::sqrt(3.0) : 1.0);
        for (int k = 0; k < LimbCurves(rec); ++k) {
            tCurve& e = core.Losses[std::size_t(k)];
            e.Count = 1;
            e.X[0] *= q;
            e.Y[0] /= q;
        }
        // Type 1 has the zero-sequence line in slot 2, which must move along with the leg and yoke
        // curves.
        const int curves = rec.TypeOfCore == 1 ? 3 : LimbCurves(rec);
        // Typical curves from a single point were made for the winding next to the core already,
        // so only their loss points move.
        for (int k = 0; transferCurves && k < curves; ++k) {
            tCurve& e = core.Saturation[std::size_t(k)];
            for (int j = 0; j < e.Count; ++j) {
                e.X[std::size_t(j)] *= q;
                e.Y[std::size_t(j)] /= q;
            }
        }
    }
    // Covers the elements beyond Count as well, so unused ones have to be finite too.
    for (const auto* set : {&core.Saturation, &core.Losses})
        for (const tCurve& cv : *set)
            for (std::size_t k = 0; k < cv.X.size(); ++k) {
                Check(cv.X[k], "a core curve");
                Check(cv.Y[k], "a core curve");
            }
    // Catches a slope that overflowed when it was narrowed to float.
    Check(double(core.FinalSlopeInductance), "the final slope");
    a = f.a;
    b = f.b;
    c = f.c;
    now = core;
    return true;
}

} // namespace rz::transformers
