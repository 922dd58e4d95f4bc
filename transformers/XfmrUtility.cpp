#include "XfmrUtility.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::transformers {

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
    const double d = n * sxx - sx * sx;
    q = (n * sxy - sx * sy) / d;
    p = std::exp((sxx * sy - sx * sxy) / d);
    if (err.size() < v.size())
        err.resize(v.size(), 0.0);
    for (int k = start; k < start + n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const double x = std::log(v[kk] / vref);
        err[kk] = std::fabs((i[kk] - p * std::exp(q * x)) / i[kk]);
    }
}

void FitMovSegments(int n, int start, const tOpenArray& v, double vref, const tOpenArray& i, tOpenArray& p,
                    tOpenArray& q, tOpenArray& vseg, int& count, double tol, double imin, const TErrorSink& error) {
    if (n < 2) {
        if (error)
            error("Less than two points in MOV.\nIncorrect Zod file format.");
        count = 0;
        return;
    }
    const auto segments = static_cast<std::size_t>(n - 1);
    p.assign(segments, 0.0);
    q.assign(segments, 0.0);
    vseg.assign(segments, 0.0);
    tOpenArray err(v.size(), 0.0);
    const auto within = [&](int from, int m) {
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
            if (j == 2)
                FitPowerLaw(j, start, v, vref, i, pp, qq, err);
            ++count;
            p[static_cast<std::size_t>(count)] = pp;
            q[static_cast<std::size_t>(count)] = qq;
            vseg[static_cast<std::size_t>(count)] = v[static_cast<std::size_t>(start)];
            start += j - 1;
            remaining -= j - 1;
        }
    }
    vseg[0] = vref * std::pow(imin / p[0], 1 / q[0]);
    ++count;
    p.resize(static_cast<std::size_t>(count));
    q.resize(static_cast<std::size_t>(count));
    vseg.resize(static_cast<std::size_t>(count));
}

namespace {

double ArcSin(double z) { return std::atan(z / std::sqrt(1 - z * z)); }

} // namespace

void RmsToPeakCurve(int n, tOpenPoints& points, double freq) {
    if (n <= 0)
        return;
    constexpr double pi = std::numbers::pi;
    const double w = 2 * pi * freq;
    std::vector<double> lambda(static_cast<std::size_t>(n)), cur(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        lambda[static_cast<std::size_t>(k)] = std::sqrt(2.0) * points[static_cast<std::size_t>(k)].Y / w;
    int m = 0;
    if (std::fabs(points[0].X) <= 1e-12 && std::fabs(points[0].Y) <= 1e-12) {
        cur[0] = 0;
        lambda[0] = 0;
        m = 1;
    }
    if (m < n)
        cur[static_cast<std::size_t>(m)] = std::sqrt(2.0) * points[static_cast<std::size_t>(m)].X;
    const auto F = [](double c, double d, double th) {
        return c * c * th - 2 * c * d * std::cos(th) + d * d * (th / 2 - std::sin(2 * th) / 4);
    };
    for (int k = m + 1; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const double lk = lambda[kk];
        const auto theta = [&](int j) { return j < 0 ? 0.0 : ArcSin(lambda[static_cast<std::size_t>(j)] / lk); };
        double t = 0;
        for (int j = m; j < k; ++j) {
            const auto jj = static_cast<std::size_t>(j);
            double c = 0, d = 0, lower = 0;
            if (j == 0) {
                d = cur[0] * lk / lambda[0];
            } else {
                const double dl = lambda[jj] - lambda[jj - 1];
                c = (cur[jj - 1] * lambda[jj] - cur[jj] * lambda[jj - 1]) / dl;
                d = lk * (cur[jj] - cur[jj - 1]) / dl;
                lower = theta(j - 1);
            }
            t += F(c, d, theta(j)) - F(c, d, lower);
        }
        const double lp = lambda[kk - 1];
        const double s = lp / lk;
        const double phi = pi / 2 - ArcSin(s);
        const double r = std::sqrt(1 - s * s);
        const double delta = lk - lp;
        const double pcur = cur[kk - 1];
        const double d2 = delta * delta;
        const double a = (phi * (lk * lk / 2 + lp * lp) + r * (lk * lk * s / 2 - 2 * lk * lp)) / d2;
        const double b = lk * pcur * (r * (2 * (lk + lp) - lk * s) - 2 * phi * (lk / 2 + lp)) / d2;
        const double c0 = (1.5 * phi - r * (2 - s / 2)) * (pcur * lk) * (pcur * lk) / d2;
        const double ik = points[kk].X;
        cur[kk] = (std::sqrt(b * b - 4 * a * (t + c0 - pi / 2 * ik * ik)) - b) / (2 * a);
    }
    for (int k = 0; k < n; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        points[kk].X = cur[kk];
        points[kk].Y = lambda[kk];
    }
}

} // namespace rz::transformers
