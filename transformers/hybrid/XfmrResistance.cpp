/*
 * Works out each winding's resistance from typical values, test losses or design data and, when a
 * frequency law is asked for, a series resistance with two parallel R-L cells that follow it.
 * FitWindingResistance drives the rest: it samples the law on a logarithmic grid, derives the
 * matching inductance change, bounds the cells by the leakage inductance and has FitFosterCells
 * minimise FosterError. The cells are fitted per ohm of winding resistance, in krad/s and mH, and
 * scaled to the winding afterwards. The law's curves must be divided by their rated value before
 * the reactance and the samples are taken from them. The record is written only at the end.
 */
#include "transformers/hybrid/XfmrResistance.h"

#include "numerics/NumberText.h"
#include "transformers/hybrid/XfmrModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace rz::transformers {

namespace xfmr_rfit {

constexpr double kRfPi = std::numbers::pi;
constexpr double kRfMu0 = 4e-7 * kRfPi;
// Half the width of the central difference. It must stay below the cells' lower bound of 0.001,
// since the differences are taken without regard to the bounds: at the bound the lower point is
// 0.0009995, still positive, so no cell value reaches zero or changes sign.
constexpr double kRfGradientStep = 5e-7;
constexpr double kRfFault = 100000; // the objective where its arithmetic fails
// The limit holds for one start, not for the whole fit: FitFosterCells runs the minimiser from up
// to 16 starts for a winding.
constexpr int kRfMaxIts = 200;
// The weight of cells that alone exceed the winding's resistance at the
// rated frequency: far above any error of the samples' fit.
constexpr double kRfExcessWeight = 1e6;
// Sample k lies at grid point 20 + 5k (0.1 Hz to 10 kHz); the inductance
// change is taken relative to grid point 15 (31.6 mHz).
constexpr int kRfFirstSample = 20, kRfSampleStep = 5, kRfInductanceRef = 15;

// Passes a finite value through unchanged, so it can wrap an expression in place; NaN and infinity
// end the fit with the quantity's name.
double RfFinite(double v, const char* what) {
    if (!std::isfinite(v))
        throw EXfmrModelError(std::string("no finite value for ") + what);
    return v;
}

// The 1-based number of a winding pair in the order 12, 13, 23, 14, 24, 34, whichever winding is
// given first: (2, 4) gives 3 * 2 / 2 + 2 = 5. The two windings must differ. Callers subtract 1 to
// index the pair arrays.
int PairOf(int i, int j) {
    if (i > j)
        std::swap(i, j);
    return (j - 1) * (j - 2) / 2 + i;
}

// The 1-based number of the first of n windings with this coupling code, or 0 when none has it, so
// a result must be tested before it is used as an index.
int FirstCoupled(const tXFMR& rec, int n, uint8_t code) {
    for (int w = 1; w <= n; ++w)
        if (rec.Coupl[std::size_t(w - 1)] == code)
            return w;
    return 0;
}

// The law's resistance ratio and its reactance-like curve on the grid, both
// in units of the law's value at the rated frequency.
struct LawCurves {
    std::vector<double> rr, ll;
};

} // namespace xfmr_rfit

using namespace xfmr_rfit;

// Wraps an objective for the minimiser, which wants value and gradient together. The gradient
// comes from central differences, so one call costs 2n + 1 evaluations, 9 for the two cells, and
// Count rises by one per call, not per evaluation. `opt` is held by reference and must outlive the
// returned function; `progress` is copied. Vectors are 1-based: element 0 is not used.
rz::TLBFGSBFunction OptFunction(TOpt& opt, int n, const std::function<void(int)>& progress) {
    return [&opt, n, progress](const rz::TReal1DArray& x, double& f, rz::TReal1DArray& g, int32_t) {
        if (opt.oType == TOptType::None || !opt.objective)
            return;
        f = opt.objective(x);
        rz::TReal1DArray q = x;
        for (std::size_t k = 1; k <= std::size_t(n); ++k) {
            q[k] = x[k] + kRfGradientStep;
            const double fp = opt.objective(q);
            q[k] = x[k] - kRfGradientStep;
            const double fm = opt.objective(q);
            // Puts the coordinate back before the next one is moved, so that each difference
            // varies one variable only.
            q[k] = x[k];
            g[k] = (fp - fm) / (2 * kRfGradientStep);
        }
        ++opt.Count;
        if (progress)
            progress(opt.Count);
    };
}

// The ratio of alternating to direct current resistance of a layered winding, from skin effect and
// the proximity effect of its layers. The width is in mm. The ratio grows with the square of the
// layer count and tends to 1 at low frequency; at exactly 0 Hz the first term is 0/0, and the
// finite check returns that limit of 1.
double WindingACFactor(int layers, double width, double conductivity, double f) {
    // The conductor's width measured in skin depths, the only way in which width, conductivity and
    // frequency enter the formula.
    const double xi = width * 0.001 * std::sqrt(kRfPi * f * conductivity * kRfMu0);
    auto part = [](double x, double sign) {
        const double sh = std::sinh(x), ch = std::cosh(x), s = std::sin(x), c = std::cos(x);
        return sign > 0 ? (sh * ch + s * c) / (ch * ch - c * c) : (sh * ch - s * c) / (sh * sh + c * c);
    };
    const double v = xi * (part(xi, 1) + 2.0 / 3 * part(xi, -1) + 2.0 * layers * layers / 3 * part(xi / 2, -1));
    return std::isfinite(v) ? v : 1;
}

std::vector<double> ResistanceFitFrequencies() {
    std::vector<double> f(std::size_t(kRfGridLast + 1));
    for (int i = 0; i <= kRfGridLast; ++i)
        f[std::size_t(i)] = std::pow(10.0, i / 10.0 - 3);
    return f;
}

// Fills r[0..high] with a resistance ratio that is 1 at 50 Hz. It interpolates a table up to 6300
// Hz, continued by five points of a * sqrt(2 pi f) + b; `c` is the ratio at 0.01 Hz. `f` needs at
// least high + 1 entries, otherwise at() throws.
void TabulatedResistanceRatio(const std::vector<double>& f, int high, std::vector<double>& r, double a, double b,
                              double c) {
    std::vector<double> fx{0.01, 50, 100, 500, 1000, 1500, 2000, 3000, 4000, 5000, 6300};
    std::vector<double> ry{c, 1, 1.73576, 10.82418, 29.69009, 52.75857, 83.37179, 160.83088, 248.25869, 361.37806,
                           519.9327};
    // Spaces the added points evenly in the logarithm from 6300 Hz to 100 MHz: the first lies near
    // 43.6 kHz, the fifth at 1e8 Hz. 6300 Hz itself is already in the table and is not repeated,
    // which keeps the abscissas strictly rising.
    const double from = std::log10(6300.0);
    for (int j = 1; j <= 5; ++j) {
        const double fj = std::pow(10.0, from + (8 - from) * j / 5);
        fx.push_back(fj);
        ry.push_back(a * std::sqrt(2 * kRfPi * fj) + b);
    }
    r.assign(std::size_t(high + 1), 0.0);
    // The interpolation takes the ordinates first and the abscissas second.
    for (int i = 0; i <= high; ++i)
        r[std::size_t(i)] = InterpolateMonotone(ry, fx, f.at(std::size_t(i)));
}

// Derives the reactance that belongs to a resistance curve by the integral relation between the
// real and imaginary parts of an impedance (Kramers-Kronig). Inside the grid the integral is a sum
// over the points; outside it the resistance is taken as the constant `c` below the first point
// and as a * sqrt(2 pi f) + b above the last, and both tails are added in closed form. The
// frequencies must rise strictly.
void ReactanceFromResistance(const std::vector<double>& f, int high, std::vector<double>& l,
                             const std::vector<double>& r, double a, double b, double c) {
    const int N = high;
    auto F = [&](int k) { return f.at(std::size_t(k)); };
    // The stretch of frequency that point j stands for: half the distance between its neighbours,
    // or half of the one interval at either end, as in the trapezoidal rule.
    auto width = [&](int j) {
        if (j == 0)
            return (F(1) - F(0)) / 2;
        if (j == N)
            return (F(N) - F(N - 1)) / 2;
        return (F(j + 1) - F(j - 1)) / 2;
    };
    l.assign(std::size_t(N + 1), 0.0);
    for (int i = 0; i <= N; ++i) {
        double sum = 0;
        // Leaves out the point itself, where the denominator is zero.
        for (int j = 0; j <= N; ++j)
            if (j != i)
                sum += r.at(std::size_t(j)) * width(j) / (F(i) * F(i) - F(j) * F(j));
        double li = -2 * sum * F(i) / kRfPi;
        const double root = a * std::sqrt(2 * kRfPi * F(i));
        double t = root;
        // The tail below the grid; at the first point the logarithm's argument would be zero, so
        // it is left out there.
        if (i > 0)
            t += (c / kRfPi) * std::log((F(i) - F(0)) / (F(i) + F(0)));
        // The tail above the grid. At the last point e is 1, which would give the logarithm of
        // zero and a division by zero, so only the square-root term is kept there.
        if (i < N) {
            const double e = std::sqrt(F(N) / F(i));
            t = t - (b / kRfPi) * std::log((e * e - 1) / (e * e + 1)) -
                (root / kRfPi) * (2 * std::atan(e) - std::log((1 + e) / (e - 1)));
        }
        l[std::size_t(i)] = li + t;
    }
}

// The resistance at w (krad/s) of two cells in series, each a resistance parallel to an
// inductance: x holds Ra, La, Rb, Lb. A cell gives nothing at w = 0 and its full R at high w; with
// R = 1 ohm and L = 1 mH it gives 0.5 ohm at 1 krad/s. Needs w and both inductances other than
// zero.
double FosterResistance(const std::array<double, 4>& x, double w) {
    const double qa = x[0] / (w * x[1]), qb = x[2] / (w * x[3]);
    return x[0] / (1 + qa * qa) + x[2] / (1 + qb * qb);
}

// The sum of squared errors of the cells against the samples. `y` is the rise of resistance from
// its rated value, so the cells' own resistance at the rated frequency is subtracted first; `z` is
// the change of inductance, negative where it falls. Failing arithmetic yields the large constant
// kRfFault instead of NaN, so that results can always be compared.
double FosterError(const TFosterSamples& s, const std::array<double, 4>& x) {
    const double base = s.rated > 0 ? FosterResistance(x, s.rated) : 0.0;
    double e = 0;
    for (int k = 0; k < kRfSamples; ++k) {
        const double w = s.x[std::size_t(k)];
        if (w * x[1] == 0 || w * x[3] == 0)
            return kRfFault;
        const double qa = x[0] / (w * x[1]), qb = x[2] / (w * x[3]);
        const double ka = 1 / (1 + qa * qa), kb = 1 / (1 + qb * qb);
        const double e1 = x[0] * ka + x[2] * kb - base - s.y[std::size_t(k)];
        // L times ka is what a cell's inductance has lost since w = 0, so it cancels a negative z
        // when the fit is exact. The factor w * w below turns this error into a reactance,
        // comparable with the resistance error.
        const double e2 = x[1] * ka + x[3] * kb + s.z[std::size_t(k)];
        e += e1 * e1 + w * w * e2 * e2;
    }
    // The series resistance is what the cells leave of the winding's
    // resistance at the rated frequency; it must not become negative.
    if (base > 1)
        e += kRfExcessWeight * (base - 1) * (base - 1);
    return std::isfinite(e) ? e : kRfFault;
}

// Fits the two cells from several starts and returns the smallest error, with its cells in `x`.
// The bounds are 0.001 to 1000 times the last sample's rise for the resistances and 0.001 to
// upperL for the inductances. At least one start is run, so `x` is set even when a stop is asked
// for at once.
double FitFosterCells(const TFosterSamples& s, double upperL, std::array<double, 4>& x, const TFitHooks& hooks) {
    const double upperR = RfFinite(1000 * s.y[kRfSamples - 1], "the bound of the cell resistances");
    RfFinite(upperL, "the bound of the cell inductances");
    rz::TReal1DArray lo(5, 0.001), hi(5);
    rz::TInteger1DArray nbd(5, rz::kBothBounds);
    hi[1] = hi[3] = upperR;
    hi[2] = hi[4] = upperL;
    // The objective has several valleys: besides the usual start, cells
    // whose corners lie apart across the samples' range (krad/s), with
    // inductances of a share of their bound; the best end wins.
    std::vector<std::array<double, 4>> starts{
        {upperR / 10 + 0.001, upperL / 10 + 0.001, upperR / 100 + 0.001, upperL / 100 + 0.001}};
    // Each pair holds the corner frequencies of the two cells. A corner is R / L, so the
    // resistance follows from corner and inductance: with l = 2 mH and the pair 0.3 and 3, the
    // cells start at 0.6 ohm with 2 mH and 0.6 ohm with 0.2 mH. Five pairs and three shares add 15
    // starts to the first.
    for (const auto& [wa, wb] : {std::pair{0.3, 3.0}, {1.0, 10.0}, {3.0, 30.0}, {0.1, 10.0}, {1.0, 30.0}})
        for (const double share : {0.01, 0.1, 0.5}) {
            const double l = upperL * share;
            starts.push_back({wa * l, l, wb * l / 10, l / 10});
        }
    TOpt opt;
    opt.oType = TOptType::Foster;
    opt.objective = [&s](const rz::TReal1DArray& p) { return FosterError(s, {p[1], p[2], p[3], p[4]}); };
    const rz::TLBFGSBFunction function = OptFunction(opt, 4, hooks.progress);
    double best = 0;
    bool stopped = false;
    // Keeps the hook's answer in `stopped`, so that one request ends both the running minimisation
    // and the loop over the starts.
    const rz::TLBFGSBStopHook stop = [&] { return stopped = hooks.stop && hooks.stop(); };
    for (std::size_t k = 0; k < starts.size() && !stopped; ++k) {
        rz::TReal1DArray v(5);
        for (std::size_t i = 1; i <= 4; ++i)
            v[i] = std::clamp(starts[k][i - 1], lo[i], hi[i]);
        int32_t info = 0;
        double f = 0;
        rz::MinimizeLBFGSB(4, 4, v, 1e-12, 1e-12, 1e-12, kRfMaxIts, nbd, lo, hi, info, f, function, stop);
        const std::array<double, 4> end{v[1], v[2], v[3], v[4]};
        const double e = FosterError(s, end);
        // The first end is taken unconditionally, since `best` has no meaning before it; later
        // ones must be strictly better.
        if (k == 0 || e < best) {
            best = e;
            x = end;
        }
    }
    return best;
}

// The largest inductance a cell may have, in mH per ohm of the winding resistance `r`, which must
// not be zero. Once scaled by r, a cell holds at most 1000 / (2 * windings * A) mH: two windings
// and A = 10 1/H give 25 mH per cell, 50 mH for the pair, half of the 100 mH that 1 / A stands
// for.
double CellInductanceBound(const tXFMR& rec, int w, double r) {
    const int zigzag = FirstCoupled(rec, std::min<int>(rec.NumWindings, 4), 3);
    // A zigzag winding takes up two branches of A, so the windings after it move up by one: with
    // winding 1 zigzag, winding 2 is found at branch 3.
    const int branch = zigzag > 0 && w > zigzag ? w + 1 : w;
    const double a = rec.A.at(std::size_t(branch - 1)).at(std::size_t(branch - 1));
    if (!(a > 0))
        throw EXfmrModelError("winding " + std::to_string(w) +
                              "'s leakage branch has no positive inductance (A = " + std::to_string(a) +
                              " 1/H): its frequency-dependent cells would have none to stay within");
    const int windings = std::clamp<int>(rec.NumWindings, 1, 6);
    return 1000 / (2.0 * windings * a * r);
}

// Fills rec.R, one row per winding: series resistance, Ra, Rb, La, Lb and compensating inductance.
// The resistance is first found per unit in r1, whatever the basis, then turned into ohms, and
// only then split into cells. `report` may be null; `view` 1 adds resistance curves to it and 2
// inductance curves. With RFReqDep 0 the report is left untouched.
void FitWindingResistance(tXFMR& rec, int view, TRfFitReport* report, const TFitHooks& hooks) {
    const int n = rec.NumWindings;
    if (n < 2 || n > 4)
        throw EXfmrModelError("the number of windings must be 2 to 4");
    if (rec.NumPhases != 1 && rec.NumPhases != 3)
        throw EXfmrModelError("the number of phases must be 1 or 3");
    const std::vector<double> uph = Uph(rec);
    auto U = [&](int w) { return uph.at(std::size_t(w - 1)); };
    // Written to the record once complete: a fault leaves it as it was.
    std::array<std::array<double, 6>, 6> res{};
    // The power of one phase, the base on which the per-unit values become ohms.
    const double sb = rec.NumPhases == 3 ? rec.Sr[0] / 3 : rec.Sr[0];
    const int J = FirstCoupled(rec, n, 2);
    std::vector<double> r1(std::size_t(n + 1), 0.0);
    const tBasedOn basis = rec.RBasedOn;
    if (basis == tBasedOn::tbTypical && !rec.Typical.RUSP) {
        for (int w = 1; w <= n; ++w)
            r1[std::size_t(w)] = rec.Typical.R[std::size_t(w - 1)] / 100;
    } else if (basis == tBasedOn::tbTestReport || basis == tBasedOn::tbTypical) {
        std::array<double, 6> pr{};
        for (int k = 0; k < n * (n - 1) / 2; ++k) {
            if (basis == tBasedOn::tbTestReport) {
                const tShortCirRec& t = rec.TestReport.ShortPos[std::size_t(k)];
                if (!(t.BasePower > 0))
                    throw EXfmrModelError(std::string("the short-circuit test ") + kXfmrPairNames[k] +
                                          " has no power (MVA)");
                // Losses in kW over the test's own power, moved to the rated power: 50 kW in a 10
                // MVA test of a 20 MVA unit gives 0.005 * 20 / 10 = 0.01.
                pr[std::size_t(k)] = t.Losses / (1000 * t.BasePower) * rec.Sr[0] / t.BasePower;
            } else {
                pr[std::size_t(k)] = rec.Typical.R[std::size_t(k)] / 100;
            }
        }
        if (n == 2) {
            // An autotransformer's test refers to its terminals: its series
            // and common windings carry (1 + s)² times the pair's resistance.
            if (J == 1) {
                // With 400 and 200 as the two voltages s is 1, and the pair's resistance becomes
                // four times as large.
                const double s = U(2) / (U(1) - U(2));
                pr[0] *= (1 + s) * (1 + s);
            }
            r1[1] = double(rec.PResPortion) * pr[0];
            r1[2] = (1 - double(rec.PResPortion)) * pr[0];
        } else {
            std::array<std::array<double, 5>, 5> z{}; // 1-based
            for (int j = 2; j <= n; ++j)
                for (int i = 1; i < j; ++i)
                    z[std::size_t(i)][std::size_t(j)] = z[std::size_t(j)][std::size_t(i)] =
                        pr[std::size_t(PairOf(i, j) - 1)];
            if (J > 0) {
                const double s = U(J + 1) / (U(J) - U(J + 1));
                // Kept before the entry is overwritten, because the formulas for the other
                // windings need the untransformed value.
                const double pair = z[std::size_t(J)][std::size_t(J + 1)];
                z[std::size_t(J)][std::size_t(J + 1)] = z[std::size_t(J + 1)][std::size_t(J)] = (1 + s) * (1 + s) * pair;
                for (int i = 1; i <= n; ++i)
                    if (i != J && i != J + 1)
                        z[std::size_t(J)][std::size_t(i)] = z[std::size_t(i)][std::size_t(J)] =
                            (1 + s) * z[std::size_t(J)][std::size_t(i)] + s * (1 + s) * pair -
                            s * z[std::size_t(J + 1)][std::size_t(i)];
            }
            // Splits the pair values into one resistance per winding so that the two of a pair add
            // up to it: exactly for three windings, as a least-squares fit for four. Pairs 12, 13
            // and 23 of 0.5, 0.6 and 0.7 % have the sum 1.8, so winding 1 gets 1.1 - 0.9 = 0.2 %,
            // winding 2 gets 0.3 % and winding 3 gets 0.4 %.
            double sum = 0;
            for (int j = 2; j <= n; ++j)
                for (int i = 1; i < j; ++i)
                    sum += z[std::size_t(i)][std::size_t(j)];
            for (int w = 1; w <= n; ++w) {
                double row = 0;
                for (int j = 1; j <= n; ++j)
                    row += z[std::size_t(w)][std::size_t(j)];
                r1[std::size_t(w)] = (row - sum / (n - 1)) / (n - 2);
            }
        }
    } else if (basis == tBasedOn::tbDesign) {
        const int w1 = WindingAtPosition(rec, 1);
        for (int p = 1; p <= n; ++p) {
            const int w = WindingAtPosition(rec, p);
            if (w == 0 || w1 == 0)
                continue; // a position without its winding has no resistance
            // Design rows are ordered by position p, while r1 and U go by winding number w; the
            // two must not be mixed.
            const tWindingDesign& d = rec.DesignData.Winding.at(std::size_t(p - 1));
            const double turns = std::round(U(w) / U(w1) * rec.DesignData.nIturns);
            // The resistance at the rated frequency, with the proximity
            // effect of the winding's own layers; a frequency-dependent
            // ladder is pinned to it there.
            const double k = WindingACFactor(d.Layers, d.CondWidth, d.Cond, rec.Freq);
            const double v = k / d.Cond * turns * d.TurnLength / (d.CondWidth * d.CondHeight * d.Parallel) * 1e6 * sb /
                             (U(w) * U(w));
            r1[std::size_t(w)] = std::isfinite(v) ? v : 0; // design data the formula cannot take: none
        }
    }
    // Pair resistances split into windings' own: a pair more lossy than
    // the other two through its windings together leaves one winding a
    // negative resistance, a source of energy.
    static const char* const windingNames[4] = {"P", "S", "T", "Q"};
    auto text = [](double v) { return numtext::Significant(v, 7); };
    for (int w = 1; w <= n && w <= 4; ++w) {
        if (!(r1[std::size_t(w)] < 0))
            continue;
        if (n == 2)
            throw EXfmrModelError("Portion on primary " + text(rec.PResPortion) + " gives winding " +
                                  windingNames[w - 1] + " a negative resistance: the primary's share lies from 0 to 1");
        throw EXfmrModelError(std::string("the ") +
                              (basis == tBasedOn::tbTestReport ? "short-circuit losses" : "typical resistances") +
                              " give winding " + windingNames[w - 1] + " a negative resistance (" +
                              text(100 * r1[std::size_t(w)]) +
                              " %): no pair's may exceed the sum of the two others through its windings");
    }
    if (J > 0 && J + 1 > n)
        throw EXfmrModelError("an autotransformer winding needs a winding after it");
    for (int w = 1; w <= n; ++w) {
        // An autotransformer's series winding carries only the difference of the two voltages.
        // With kV and MVA the result is in ohms: 0.01 at 100 kV and 50 MVA gives 0.01 * 10000 / 50
        // = 2.
        const double v = w == J ? U(J) - U(J + 1) : U(w);
        res[std::size_t(w - 1)][0] = RfFinite(r1[std::size_t(w)] * v * v / sb, "a winding resistance");
    }
    if (rec.RFReqDep == 0) {
        rec.R = res;
        return;
    }

    // The resistance law and its inductance change on the grid, relative to
    // the law's value at the rated frequency.
    const bool design = basis == tBasedOn::tbDesign;
    // Laws 3 and 4 also fit the change of inductance; for the others the target is zero change.
    const bool withL = rec.RFReqDep == 3 || rec.RFReqDep == 4;
    const std::vector<double> F = ResistanceFitFrequencies();
    const double fr = rec.Freq;
    const double wr = RfFinite(2 * kRfPi * fr / 1000, "the rated frequency");
    if (!(wr > 0))
        throw EXfmrModelError("a frequency-dependent resistance needs a rated frequency above 0");
    // The law's ratio at frequencies f; design laws take the winding's own row.
    auto law = [&](const std::vector<double>& f, int w) {
        std::vector<double> r;
        if (design) {
            // WindingNo leads from the winding back to its design row. The constant divisor 0.85
            // has no effect on the outcome, since each use of the law divides by its value at the
            // rated frequency.
            const tWindingDesign& d = rec.DesignData.Winding.at(std::size_t(rec.WindingNo[std::size_t(w - 1)] - 1));
            for (double x : f)
                r.push_back(WindingACFactor(d.Layers, d.CondWidth, d.Cond, x) / 0.85);
        } else if (rec.RFReqDep == 1 || rec.RFReqDep == 3) {
            for (double x : f)
                r.push_back(std::sqrt(x / fr));
        } else {
            TabulatedResistanceRatio(f, int(f.size()) - 1, r, 1, 1500, 0.81875);
        }
        return r;
    };
    const std::vector<double> errorF{fr / 10, 10 * fr, 100 * fr};
    LawCurves curves;
    for (int w = 1; w <= n; ++w) {
        // Without design data the law is the same for all windings, so the curves are computed for
        // the first and reused; this is why they are declared outside the loop.
        if (design || w == 1) {
            curves.rr = law(F, w);
            const double rated = RfFinite(law({fr}, w)[0], "the law at the rated frequency");
            if (!(rated > 0))
                throw EXfmrModelError("the resistance law has no value at the rated frequency");
            for (double& v : curves.rr)
                v /= rated;
            ReactanceFromResistance(F, kRfGridLast, curves.ll, curves.rr, 1, 1500, 0.85);
        }
        std::array<double, 6>& row = res[std::size_t(w - 1)];
        const bool negative = row[0] < 0;
        const double scale = std::fabs(row[0]);
        TFosterSamples s;
        s.rated = wr;
        for (int k = 0; k < kRfSamples; ++k) {
            const std::size_t m = std::size_t(kRfFirstSample + kRfSampleStep * k);
            s.x[std::size_t(k)] = 2 * kRfPi * F[m] / 1000;
            s.y[std::size_t(k)] = curves.rr[m] - 1;
            // Takes off the reactance that a constant inductance, the one at the reference point,
            // would have, then divides by krad/s. What is left is the change of inductance from
            // that point, in mH per ohm.
            s.z[std::size_t(k)] =
                withL ? (curves.ll[m] - curves.ll[kRfInductanceRef] * F[m] / F[kRfInductanceRef]) / s.x[std::size_t(k)]
                      : 0;
            RfFinite(s.y[std::size_t(k)], "a sampled resistance rise");
            RfFinite(s.z[std::size_t(k)], "a sampled inductance change");
        }
        row[0] = scale;
        // A winding without resistance keeps a row of zeros and gets no report entry; the
        // inductance bound would divide by its resistance.
        if (scale != 0) {
            std::array<double, 4> x{};
            const double upperL = CellInductanceBound(rec, w, scale);
            FitFosterCells(s, upperL, x, hooks);
            // The cells keep their shape but carry at most the whole
            // resistance at the rated frequency; the series resistance takes
            // the rest, so that the ladder has the winding's resistance there.
            // At direct current the cells carry nothing and the series
            // resistance all: it keeps what the law gives at the grid's
            // lowest frequency, and never less than a thousandth, for a
            // winding has a resistance of its own (the square-root law's
            // would vanish there).
            const double most = 1 - std::clamp(curves.rr[0], 1e-3, 1.0);
            const double atRated = FosterResistance(x, wr);
            // Resistances and inductances shrink by the same factor, so each corner R / L stays
            // and the cells' resistance falls in proportion at every frequency. With 1.2 at the
            // rated frequency and 0.96 allowed, all four values are multiplied by 0.8.
            if (atRated > most && atRated > 0)
                for (double& v : x)
                    v *= most / atRated;
            const double cells = std::min(atRated, most);
            // Taken after the reduction above, so it describes the cells that are stored and can
            // exceed the minimum the fit returned.
            if (report)
                report->residual[std::size_t(w - 1)] = FosterError(s, x);
            row[0] = scale * (1 - cells);
            row[1] = x[0] * scale;
            row[2] = x[2] * scale;
            row[3] = x[1] * scale;
            row[4] = x[3] * scale;
            // The compensating inductance takes back what the cells add at
            // the rated frequency, where the short-circuit tests were made:
            // the winding keeps the tested reactance there (the cells'
            // change of inductance is counted from it), and since a cell's
            // inductance there is below its own, the compensation is
            // smaller than La + Lb and the network stays passive.
            const auto atRatedL = [&](double r, double l) {
                const double wl = wr * l;
                return r * r + wl * wl > 0 ? r * r * l / (r * r + wl * wl) : 0.0;
            };
            row[5] = -(atRatedL(row[1], row[3]) + atRatedL(row[2], row[4]));
            if (report) {
                const std::vector<double> want = law(errorF, w), at = law({fr}, w);
                for (std::size_t k = 0; k < errorF.size(); ++k) {
                    const double lawR = scale * want[k] / at[0];
                    const double got = row[0] + scale * FosterResistance(x, 2 * kRfPi * errorF[k] / 1000);
                    // A relative error: 0.05 means that the ladder's resistance lies 5 % above the
                    // law's.
                    report->errors[std::size_t(w - 1)].push_back({errorF[k], got / lawR - 1});
                }
            }
            // The curves are plotted over kHz, as krad/s divided by 2 pi. View 2 shows the loss of
            // inductance in H as a positive value, hence the minus sign on the sampled change.
            if (report && (view == 1 || view == 2)) {
                const std::string name = "W" + std::to_string(w);
                TXfmrCurve fitted{name + " fitted", w, true, {}, {}}, sampled{name + " sampled", w, false, {}, {}};
                for (int k = 0; k < kRfSamples; ++k) {
                    const double om = s.x[std::size_t(k)];
                    const double qa = row[1] / (om * row[3]), qb = row[2] / (om * row[4]);
                    fitted.x.push_back(om / (2 * kRfPi));
                    sampled.x.push_back(om / (2 * kRfPi));
                    if (view == 1) {
                        fitted.y.push_back(row[0] + row[1] / (1 + qa * qa) + row[2] / (1 + qb * qb));
                        sampled.y.push_back(scale * (1 + s.y[std::size_t(k)]));
                    } else {
                        fitted.y.push_back((row[3] / (1 + qa * qa) + row[4] / (1 + qb * qb)) / 1000);
                        sampled.y.push_back(-s.z[std::size_t(k)] * scale / 1000);
                    }
                }
                report->curves.push_back(std::move(fitted));
                report->curves.push_back(std::move(sampled));
            }
        }
        if (negative)
            for (double& v : row)
                v = -v;
        for (double v : row)
            RfFinite(v, "a winding's frequency cells");
    }
    // The only other write to the record besides the one for constant resistance; all checks that
    // can throw lie before it.
    rec.R = res;
}

// One line per winding that has errors, such as "W1: 5 Hz +3 %, 500 Hz -2 %", with the errors
// rounded to whole percent. Windings without entries are skipped but keep their number, line
// breaks stand only between lines, and an empty report gives an empty string.
std::string RfFitErrorText(const TRfFitReport& report) {
    std::string out;
    for (std::size_t w = 0; w < report.errors.size(); ++w) {
        if (report.errors[w].empty())
            continue;
        if (!out.empty())
            out += "\n";
        out += "W" + std::to_string(w + 1) + ":";
        const char* sep = " ";
        for (const TRfFitError& e : report.errors[w]) {
            char text[64];
            std::snprintf(text, sizeof text, "%s%.6g Hz %+.0f %%", sep, e.f, 100 * e.error);
            out += text;
            sep = ", ";
        }
    }
    return out;
}

} // namespace rz::transformers
