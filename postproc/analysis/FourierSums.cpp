#include "postproc/analysis/FourierSums.h"

#include "postproc/commands/session.h"

#include <cmath>

namespace pp {

TrigTable::TrigTable(int n) : n_(n > 0 ? n : 0), sin_(static_cast<std::size_t>(n_)), cos_(static_cast<std::size_t>(n_))
{
    const double w = 2.0 * 3.141592653589793 / n_;
    for (int j = 0; j < n_; ++j) {
        sin_[static_cast<std::size_t>(j)] = std::sin(w * j);
        cos_[static_cast<std::size_t>(j)] = std::cos(w * j);
    }
}

void harmonicSums(std::span<const double> y, int k, const TrigTable& t, double& sinSum, double& cosSum)
{
    const int n = t.size();
    sinSum = cosSum = 0.0;
    if (n == 0)
        return;
    const int step = static_cast<int>(((static_cast<long long>(k) % n) + n) % n);
    int m = 0;
    const std::size_t count = std::min<std::size_t>(y.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < count; ++i) {
        m += step;
        m -= n & -static_cast<int>(m >= n); // no branch: the wrap comes at no steady rhythm

        sinSum += y[i] * t.sinAt(m);
        cosSum += y[i] * t.cosAt(m);
    }
}

std::span<const double> periodOf(const PlotArrays& plot, int p, int n, int col)
{
    const std::size_t start = static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(plot.rows) +
                              static_cast<std::size_t>(p - 1);
    return std::span<const double>(plot.YPLOT).subspan(start, static_cast<std::size_t>(n));
}

void DFOUR1(const PlotArrays& plot, int p, int n, int k, double& c)
{
    c = 0.0;
    if (n < 1 || p < 1 || p + n - 1 > plot.rows || plot.cols < 1)
        return;
    const auto y = periodOf(plot, p, n);
    double sa = 0.0;
    for (double v : y)
        sa += std::fabs(v);
    if (sa == 0.0)
        return;
    double s, co;
    harmonicSums(y, k, TrigTable(n), s, co);
    const double S = s / n, C = -co / n;
    c = std::sqrt(S * S + C * C);
}

void DFOUR2(const PlotArrays& plot, int p, int n, int k, int j, double& re, double& im, const TrigTable& t)
{
    re = im = 0.0;
    if (n < 1 || p < 1 || p + n - 1 > plot.rows || j < 1 || j > plot.cols || t.size() != n)
        return;
    const auto y = periodOf(plot, p, n, j);
    double sa = 0.0;
    for (double v : y)
        sa += std::fabs(v);
    if (sa == 0.0)
        return;
    double s, co;
    harmonicSums(y, k, t, s, co);
    re = s / (1.5 * n);
    im = -co / (1.5 * n);
}

void DFOUR2(const PlotArrays& plot, int p, int n, int k, int j, double& re, double& im)
{
    DFOUR2(plot, p, n, k, j, re, im, TrigTable(n));
}

} // namespace pp
