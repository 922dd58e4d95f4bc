/*
 * Provides the numerical work behind the transformer models: power-law fits of voltage-current
 * points, conversion of RMS excitation curves to peak values, matrix inversion and interpolation.
 * FitMovSegments calls FitPowerLaw on shrinking windows and judges each fit by the errors it
 * leaves in a shared array. The two curve converters check their input through CurveFault and then
 * work upwards point by point, because each peak current depends on those already found below it.
 * Failures go to the optional error sink and show in the return value, or as a zero count from
 * FitMovSegments.
 */
#include "XfmrUtility.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace rz::transformers {

// Least squares on logarithms: ln i = ln p + q ln(v / vref), so p is the current at vref. Points
// (1, 2) and (2, 16) with vref 1 give q = ln 8 / ln 2 = 3 and p = 2. Voltages relative to vref and
// currents must be positive for the logarithms to exist.
void FitPowerLaw(int n, int start, const tOpenArray& v, double vref, const tOpenArray& i, double& p, double& q,
                 tOpenArray& err) {
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int k = start; k < start + n; ++k) {
        const double x = std::log(v[static_cast<std::size_t>(k)] / vref);
        const double y = std::log(i[static_cast<std::size_t>(k)]);
        sx += x;
        sxx += x * x;
        sy += y;
        sxy += x * y;
    }
    // Becomes zero when all voltages in the window are equal, so the window needs at least two
    // different ones.
    const double d = n * sxx - sx * sx;
    q = (n * sxy - sx * sy) / d;
    p = std::exp((sxx * sy - sx * sxy) / d);
    // The array only grows, and entries outside the window keep their earlier values; a caller may
    // read just the window it fitted.
    if (err.size() < v.size())
        err.resize(v.size(), 0.0);
    for (int k = start; k < start + n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const double x = std::log(v[kk] / vref);
        // The error is relative to the measured current, so small and large currents weigh alike
        // against the tolerance.
        err[kk] = std::fabs((i[kk] - p * std::exp(q * x)) / i[kk]);
    }
}

// Covers the points greedily with as few long segments as the tolerance lets each window reach.
// With six points and a first fit that holds for four, segment 0 takes points 0 to 3 and the next
// starts at point 3 with three remaining.
void FitMovSegments(int n, int start, const tOpenArray& v, double vref, const tOpenArray& i, tOpenArray& p,
                    tOpenArray& q, tOpenArray& vseg, int& count, double tol, double imin, const TErrorSink& error) {
    if (n < 2) {
        if (error)
            error("Less than two points in MOV.\nIncorrect Zod file format.");
        count = 0;
        return;
    }
    // Each segment uses up at least one interval between points, so n - 1 entries are enough; the
    // arrays are cut to the real count at the end.
    const auto segments = static_cast<std::size_t>(n - 1);
    p.assign(segments, 0.0);
    q.assign(segments, 0.0);
    vseg.assign(segments, 0.0);
    tOpenArray err(v.size(), 0.0);
    const auto within = [&](int from, int m) {
        // Written as a negated comparison so that a NaN error counts as outside the tolerance.
        for (int k = from; k < from + m; ++k)
            if (!(err[static_cast<std::size_t>(k)] <= tol))
                return false;
        return true;
    };
    double pp = 0, qq = 0;
    FitPowerLaw(n, start, v, vref, i, pp, qq, err);
    if (within(start, n)) {
        p[0] = pp;
        q[0] = qq;
        vseg[0] = v[static_cast<std::size_t>(start)];
        count = 0;
    } else {
        // Until the final increment, count is the index of the latest segment, hence -1 before the
        // first.
        count = -1;
        int remaining = n;
        while (remaining > 1) {
            // The window shrinks from its far end until its fit holds; two
            // points always fit, so it never gets shorter.
            int j = remaining;
            for (; j > 2; --j) {
                FitPowerLaw(j, start, v, vref, i, pp, qq, err);
                if (within(start, j))
                    break;
            }
            // The loop stops at two points without fitting them, and does not run at all when only
            // two remain, so the pair is fitted here.
            if (j == 2)
                FitPowerLaw(j, start, v, vref, i, pp, qq, err);
            ++count;
            p[static_cast<std::size_t>(count)] = pp;
            q[static_cast<std::size_t>(count)] = qq;
            vseg[static_cast<std::size_t>(count)] = v[static_cast<std::size_t>(start)];
            // Advancing by j - 1 makes neighbouring segments share their boundary point.
            start += j - 1;
            remaining -= j - 1;
        }
    }
    // Replaces the first start voltage with the one at which segment 0 carries imin, by solving
    // imin = p (v / vref)^q. For vref 100, p 1, q 2 and imin 0.01 it is 10.
    vseg[0] = vref * std::pow(imin / p[0], 1 / q[0]);
    ++count;
    p.resize(static_cast<std::size_t>(count));
    q.resize(static_cast<std::size_t>(count));
    vseg.resize(static_cast<std::size_t>(count));
}

namespace {

// Needs |z| below 1 for a finite quotient; RmsToPeakCurve meets this because its flux values rise
// strictly and only lower points are divided by the current one.
double ArcSin(double z) { return std::atan(z / std::sqrt(1 - z * z)); }

} // namespace

namespace {

void Report(const TErrorSink& error, std::string_view text) {
    if (error)
        error(text);
}

// Voltages positive and strictly rising, currents positive, from point
// `first` on; the text of the first fault, empty when there is none.
template <class GetI, class GetV>
std::string CurveFault(int n, int first, GetI current, GetV voltage) {
    for (int k = first; k < n; ++k) {
        const double u = voltage(k);
        const double c = current(k);
        // The negated tests also catch NaN. The check k > first avoids looking at the point before
        // the range, which for first = 0 does not exist.
        if (!(u > 0) || !std::isfinite(u) || (k > first && !(u > voltage(k - 1))))
            return "Voltages must be positive and rising (point " + std::to_string(k + 1) + ").";
        if (!(c > 0) || !std::isfinite(c))
            return "Currents must be positive (point " + std::to_string(k + 1) + ").";
    }
    return {};
}

// The two lines of a conversion that failed.
[[gnu::noinline]] std::string CurveFailed(const std::string& why) {
    std::string text = "The excitation curve cannot be converted.\n";
    text += why;
    return text;
}

} // namespace

// Takes RMS current in X and RMS voltage in Y and returns peak current and peak flux linkage. For
// a sinusoidal flux the current follows the piecewise linear curve, and its square integrated over
// a quarter cycle must equal pi/2 times the squared RMS current. That gives one quadratic equation
// for each new peak.
bool RmsToPeakCurve(int n, tOpenPoints& points, double freq, const TErrorSink& error) {
    if (n <= 0)
        return true;
    if (static_cast<std::size_t>(n) > points.size()) {
        Report(error, CurveFailed("It holds fewer points than asked for."));
        return false;
    }
    if (!(freq > 0) || !std::isfinite(freq)) {
        Report(error, CurveFailed("The frequency must be positive."));
        return false;
    }
    constexpr double pi = std::numbers::pi;
    const double w = 2 * pi * freq;
    // A leading zero point is kept and exempted from the checks; m is then the index of the first
    // real point.
    const bool origin = std::fabs(points[0].X) <= 1e-12 && std::fabs(points[0].Y) <= 1e-12;
    const int m = origin ? 1 : 0;
    const std::string fault = CurveFault(
        n, m, [&](int k) { return points[static_cast<std::size_t>(k)].X; },
        [&](int k) { return points[static_cast<std::size_t>(k)].Y; });
    if (!fault.empty()) {
        Report(error, CurveFailed(fault));
        return false;
    }
    std::vector<double> lambda(static_cast<std::size_t>(n)), cur(static_cast<std::size_t>(n));
    // Peak flux is the peak voltage divided by the angular frequency: 100 V at 50 Hz gives about
    // 0.45 Vs.
    for (int k = 0; k < n; ++k)
        lambda[static_cast<std::size_t>(k)] = std::sqrt(2.0) * points[static_cast<std::size_t>(k)].Y / w;
    if (origin) {
        cur[0] = 0;
        lambda[0] = 0;
    }
    // Up to the first real point the curve is a straight line from the origin, so the current is a
    // sine and its peak is the square root of 2 times the RMS value. With the origin alone there
    // is nothing to set.
    if (m < n)
        cur[static_cast<std::size_t>(m)] = std::sqrt(2.0) * points[static_cast<std::size_t>(m)].X;
    // Antiderivative of (c + d sin th) squared, the squared current on one straight segment.
    const auto F = [](double c, double d, double th) {
        return c * c * th - 2 * c * d * std::cos(th) + d * d * (th / 2 - std::sin(2 * th) / 4);
    };
    for (int k = m + 1; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const double lk = lambda[kk];
        // The angle at which a flux wave of peak lk passes point j; a negative j stands for the
        // start of the wave.
        const auto theta = [&](int j) { return j < 0 ? 0.0 : ArcSin(lambda[static_cast<std::size_t>(j)] / lk); };
        double t = 0;
        for (int j = m; j < k; ++j) {
            const auto jj = static_cast<std::size_t>(j);
            double c = 0, d = 0, lower = 0;
            // Reached only when no origin was given, so lambda[0] is a checked positive value and
            // the division is sound.
            if (j == 0) {
                d = cur[0] * lk / lambda[0];
            } else {
                const double dl = lambda[jj] - lambda[jj - 1];
                // On a segment the current is c plus the slope times the flux; d contains lk
                // because the flux is lk sin th.
                c = (cur[jj - 1] * lambda[jj] - cur[jj] * lambda[jj - 1]) / dl;
                d = lk * (cur[jj] - cur[jj - 1]) / dl;
                lower = theta(j - 1);
            }
            t += F(c, d, theta(j)) - F(c, d, lower);
        }
        const double lp = lambda[kk - 1];
        const double s = lp / lk;
        // The part of the quarter cycle spent on the last segment, whose upper current is the
        // unknown; r is the cosine of the angle where it begins.
        const double phi = pi / 2 - ArcSin(s);
        const double r = std::sqrt(1 - s * s);
        const double delta = lk - lp;
        const double pcur = cur[kk - 1];
        const double d2 = delta * delta;
        // a, b and c0 are the coefficients of the square, the first power and the constant in the
        // unknown peak, from integrating the squared current over the last segment.
        const double a = (phi * (lk * lk / 2 + lp * lp) + r * (lk * lk * s / 2 - 2 * lk * lp)) / d2;
        const double b = lk * pcur * (r * (2 * (lk + lp) - lk * s) - 2 * phi * (lk / 2 + lp)) / d2;
        const double c0 = (1.5 * phi - r * (2 - s / 2)) * (pcur * lk) * (pcur * lk) / d2;
        const double ik = points[kk].X;
        // t already holds the integral over all lower segments, so the constant term is what they
        // and c0 add up to, less the required pi/2 times ik squared.
        const double disc = b * b - 4 * a * (t + c0 - pi / 2 * ik * ik);
        const double root = (std::sqrt(disc) - b) / (2 * a);
        // The root is computed before this test; a negative discriminant yields NaN and is
        // rejected here. It occurs when the RMS current is too small for any last segment to
        // match.
        if (!(disc >= 0) || !std::isfinite(root)) {
            Report(error, CurveFailed("No peak current gives point " + std::to_string(k + 1) + " its RMS current."));
            return false;
        }
        cur[kk] = root;
    }
    // Results are written back only after every point has succeeded, so a failed conversion leaves
    // the caller's points as they were.
    for (int k = 0; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        points[kk].X = cur[kk];
        points[kk].Y = lambda[kk];
    }
    return true;
}

// Finds the peak currents by bisection on a sampled cycle instead of a closed formula. On success
// iv holds peak currents and v peak fluxes. In delta the line current is the difference of two
// branch currents 120 degrees apart, so the curve is that of a branch.
bool RmsToPeakCurve3(int n, int samples, std::vector<double>& iv, std::vector<double>& v, double freq, bool delta,
                     const TErrorSink& error) {
    if (n <= 0)
        return true;
    if (static_cast<std::size_t>(n) > iv.size() || static_cast<std::size_t>(n) > v.size() || samples < 2 ||
        !(freq > 0) || !std::isfinite(freq)) {
        Report(error, CurveFailed("The points, samples or frequency do not fit."));
        return false;
    }
    const std::string fault = CurveFault(
        n, 0, [&](int k) { return iv[static_cast<std::size_t>(k)]; }, [&](int k) { return v[static_cast<std::size_t>(k)]; });
    if (!fault.empty()) {
        Report(error, CurveFailed(fault));
        return false;
    }
    constexpr double pi = std::numbers::pi;
    const double w = 2 * pi * freq;
    const double sq2 = std::sqrt(2.0), sq3 = std::sqrt(3.0);
    const auto nn = static_cast<std::size_t>(n);
    std::vector<double> cur(nn, 0.0);
    // Voltages are line to line: a delta branch sees them whole, a wye branch divided by the
    // square root of 3. This overwrites v at once, so a later failure leaves fluxes in v while iv
    // still holds RMS currents.
    for (std::size_t k = 0; k < nn; ++k)
        v[k] = delta ? sq2 * v[k] / w : sq2 * v[k] / (w * sq3);
    cur[0] = delta ? sq2 * iv[0] / sq3 : sq2 * iv[0];
    const auto ns = static_cast<std::size_t>(samples);
    std::vector<double> fa(ns), fb(ns);
    for (std::size_t k = 1; k < nn; ++k) {
        // g: the current of flux |phi| on the curve through points 0..k.
        const auto g = [&](double phi) {
            const double a = std::fabs(phi);
            double out;
            if (a <= v[0]) {
                out = cur[0] * a / v[0];
            } else {
                // Starts at the newest segment so that a flux rounded slightly above v[k] is still
                // evaluated on it.
                std::size_t seg = k;
                for (std::size_t j = 1; j <= k; ++j)
                    if (v[j - 1] < a && a <= v[j]) {
                        seg = j;
                        break;
                    }
                out = cur[seg - 1] + (cur[seg] - cur[seg - 1]) * (a - v[seg - 1]) / (v[seg] - v[seg - 1]);
            }
            return phi < 0 ? -out : out;
        };
        const double ik = iv[k];
        // The search runs from the peak of a purely sinusoidal current to three times that. A
        // saturating curve is more peaked than a sine, so the linear value is the lower bound.
        double lo = delta ? sq2 * ik / sq3 : sq2 * ik;
        double hi = 3 * lo;
        for (std::size_t j = 0; j < ns; ++j) {
            // The last sample falls on the same angle as the first, so the cycle has samples - 1
            // steps. That is also the divisor of the mean below, and why fewer than two samples
            // are refused.
            const double th = 2 * pi * static_cast<double>(j) / static_cast<double>(samples - 1);
            fa[j] = v[k] * std::sin(th);
            fb[j] = delta ? v[k] * std::sin(th + 2 * pi / 3) : 0.0;
        }
        // Zero cannot meet the tolerance for a positive ik, so at least one trial sets cur[k]
        // before the point is accepted.
        double r = 0;
        int trials = 0;
        bool converged = false;
        // The tolerance is tested before the trial count, so a point that
        // meets it at its 500th trial has converged.
        for (;;) {
            if (std::fabs(ik - r) <= ik / 1000) {
                converged = true;
                break;
            }
            if (trials >= 500)
                break;
            ++trials;
            // g reads cur[k], so each new midpoint changes the last segment of the curve that the
            // samples are taken from.
            cur[k] = lo + (hi - lo) / 2;
            double sum = 0;
            for (std::size_t j = 0; j < ns; ++j) {
                const double c = delta ? g(fa[j]) - g(fb[j]) : g(fa[j]);
                sum += c * c;
            }
            r = std::sqrt(sum / static_cast<double>(samples - 1));
            // A larger peak gives a larger RMS value, so too small a result raises the lower bound
            // and any other lowers the upper one.
            if (ik > r)
                lo = cur[k];
            else
                hi = cur[k];
        }
        if (!converged) {
            Report(error, "The solution is not converging.\nCheck the data.");
            return false;
        }
    }
    for (std::size_t k = 0; k < nn; ++k)
        iv[k] = cur[k];
    return true;
}

namespace {

// Leaves the nested pivot loops in one step. It does not derive from std::exception, so it needs
// its own handler and keeps its own message.
struct ESingular {};

} // namespace

// Gauss-Jordan elimination with full pivoting that builds the inverse in the matrix's own storage.
// Sizes are checked before anything changes, but a matrix found singular midway is left partly
// reduced.
bool InvertMatrix(int n, std::vector<std::vector<double>>& a, const TErrorSink& error) {
    if (n <= 0)
        return true;
    const auto nn = static_cast<std::size_t>(n);
    try {
        if (a.size() < nn)
            throw std::out_of_range("rows");
        for (std::size_t r = 0; r < nn; ++r)
            if (a[r].size() < nn)
                throw std::out_of_range("columns");
        // Marks the columns already used as pivots; the row of the same index is finished too,
        // since the pivot is swapped onto the diagonal.
        std::vector<int> ipiv(nn, 0);
        std::vector<std::size_t> indxr(nn), indxc(nn);
        for (std::size_t s = 0; s < nn; ++s) {
            double big = 0;
            bool found = false;
            std::size_t irow = 0, icol = 0;
            for (std::size_t i = 0; i < nn; ++i) {
                if (ipiv[i] == 1)
                    continue;
                for (std::size_t c = 0; c < nn; ++c) {
                    if (ipiv[c] == 0) {
                        // Using >= lets a remaining block of zeros still select a pivot, which the
                        // zero test further down then rejects. Nothing is found when no entry
                        // compares, as with NaN.
                        if (std::fabs(a[i][c]) >= big) {
                            big = std::fabs(a[i][c]);
                            irow = i;
                            icol = c;
                            found = true;
                        }
                    } else if (ipiv[c] > 1) {
                        throw ESingular{};
                    }
                }
            }
            if (!found)
                throw ESingular{};
            ++ipiv[icol];
            if (irow != icol)
                std::swap(a[irow], a[icol]);
            indxr[s] = irow;
            indxc[s] = icol;
            if (a[icol][icol] == 0)
                throw ESingular{};
            const double pivinv = 1 / a[icol][icol];
            // Putting 1 in the pivot's place before scaling leaves the inverse's entry there: a
            // single element 4 becomes 1, then 0.25. The zero written into the other rows below
            // serves the same purpose.
            a[icol][icol] = 1;
            for (std::size_t c = 0; c < nn; ++c)
                a[icol][c] *= pivinv;
            for (std::size_t i = 0; i < nn; ++i) {
                if (i == icol)
                    continue;
                const double t = a[i][icol];
                a[i][icol] = 0;
                for (std::size_t c = 0; c < nn; ++c)
                    a[i][c] -= t * a[icol][c];
            }
        }
        // Row swaps made during elimination appear as column swaps in the inverse, and must be
        // undone in reverse order.
        for (std::size_t s = nn; s-- > 0;)
            if (indxr[s] != indxc[s])
                for (std::size_t i = 0; i < nn; ++i)
                    std::swap(a[i][indxr[s]], a[i][indxc[s]]);
    } catch (const ESingular&) {
        Report(error, "Singular matrix");
        return false;
    } catch (const std::exception&) {
        Report(error, "Unidentified error occured while inverting the matrix");
        return false;
    }
    return true;
}

// Uses the magnitude of `at` and does not restore its sign. For x 1, 2, 4 and y 10, 20, 30, an
// argument of -3 gives 25. Outside the table the first or last segment is extended; a single point
// defines a line through the origin.
double InterpolateLinear(const std::vector<double>& y, const std::vector<double>& x, double at) {
    if (y.empty() || x.size() < y.size())
        return 0;
    const double u = std::fabs(at);
    const std::size_t n = y.size() - 1;
    if (n == 0)
        return x[0] == 0 ? y[0] : u * y[0] / x[0];
    std::size_t i = 0;
    // The i == 0 condition forces one step, so that x[i - 1] below exists even for an argument
    // under the first point.
    while ((u > x[i] || i == 0) && i < n)
        ++i;
    // Two points with equal x would divide by zero; their mean is returned instead.
    if (x[i] == x[i - 1])
        return (y[i - 1] + y[i]) / 2;
    return y[i - 1] + (y[i] - y[i - 1]) * (u - x[i - 1]) / (x[i] - x[i - 1]);
}

// Piecewise cubic through the points whose slopes are limited so that it does not overshoot
// between them. It expects x to rise strictly, works on the magnitude of `at`, and holds the end
// values outside the table.
double InterpolateMonotone(const std::vector<double>& y, const std::vector<double>& x, double at) {
    if (y.empty() || x.empty() || y.size() < x.size())
        return y.empty() ? 0 : y[0];
    const double u = std::fabs(at);
    const std::size_t n = x.size() - 1;
    if (u < x[0] || y.size() == 1 || n == 0)
        return y[0];
    if (u >= x[n])
        return y[n];
    std::size_t i = 0;
    // Ends with x[i] <= u < x[i + 1]; i stays at or below n - 1, so the right neighbour exists.
    while (i + 1 < n && !(u < x[i + 1]))
        ++i;
    const double h = x[i + 1] - x[i];
    const double delta = (y[i + 1] - y[i]) / h;
    double f = delta;
    if (i > 0) {
        const double hp = x[i] - x[i - 1];
        const double dp = (y[i] - y[i - 1]) / hp;
        // Slope at the left point: zero where the neighbouring secants differ in sign or one is
        // flat, which also avoids dividing by zero. Otherwise it is a weighted harmonic mean:
        // equal steps with secants 1 and 3 give 1.5.
        f = delta * dp <= 0 ? 0 : 3 * (h + hp) / ((hp + 2 * h) / dp + (h + 2 * hp) / delta);
    }
    double g = delta;
    if (i + 1 < n) {
        // The same rule at the right point, with the weights mirrored. In the last interval the
        // slope stays that of the secant.
        const double hn = x[i + 2] - x[i + 1];
        const double dn = (y[i + 2] - y[i + 1]) / hn;
        g = delta * dn <= 0 ? 0 : 3 * (h + hn) / ((h + 2 * hn) / delta + (2 * h + hn) / dn);
    }
    const double w = u - x[i];
    const double t = w / h;
    // Cubic Hermite form: at t = 0 only y[i] remains, at t = 1 only y[i + 1], and f and g are the
    // slopes there.
    return (3 * t * t - 2 * t * t * t) * y[i + 1] + (2 * t * t * t - 3 * t * t + 1) * y[i] + g * t * t * (w - h) +
           f * w * (t - 1) * (t - 1);
}

// Under the default rounding mode ties go to the even digit: 0.0625 becomes 0.062.
double Round3(double x) { return std::nearbyint(x * 1000) / 1000; }

} // namespace rz::transformers
