#include "postproc/analysis/PeriodWindows.h"

#include "postproc/commands/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pp {

namespace {

// Points a period closer than this to a whole count are that count: times
// held in single precision put T/DT a hair off the count they were written at.
constexpr double kWholeCount = 1e-6;
// Points within this part of a step of the even grid are on it.
constexpr double kOnGrid = 1e-3;

std::string secondsText(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

} // namespace

std::string PeriodWindows::problem(const PlotArrays& plot, int nplot, double period)
{
    if (!(period > 0) || !std::isfinite(period))
        return "The window of one period is refused: the fundamental frequency must be positive.";
    if (nplot < 2 || nplot > plot.rows || plot.XPLOT.size() < static_cast<std::size_t>(nplot))
        return "The sliding-window analysis needs at least two plot points.";
    for (int i = 1; i <= nplot; ++i) {
        const double t = plot.XPLOT[static_cast<std::size_t>(i - 1)];
        if (!std::isfinite(t))
            return "The time of plot point " + std::to_string(i) + " is not a finite number: no window can slide.";
        if (i > 1 && t < plot.XPLOT[static_cast<std::size_t>(i - 2)])
            return "The plot times go backwards at point " + std::to_string(i) + " (" + secondsText(t) +
                   " s): no window can slide over them.";
    }
    if (!(plot.XPLOT[static_cast<std::size_t>(nplot - 1)] > plot.XPLOT[0]))
        return "The plot times do not advance: no window can slide over them.";
    return {};
}

PeriodWindows::PeriodWindows(const PlotArrays& plot, int nplot, double period)
    : plot_(plot), nplot_(nplot), T_(period)
{
    const std::vector<double>& x = plot.XPLOT;
    const double x1 = x[0];
    dt_ = (x[static_cast<std::size_t>(nplot - 1)] - x1) / (nplot - 1);
    bool even = true;
    for (int i = 2; i < nplot && even; ++i)
        even = std::fabs(x[static_cast<std::size_t>(i - 1)] - (x1 + (i - 1) * dt_)) <= kOnGrid * dt_;
    // A period longer than the record has no window; its count only has to
    // stay a count.
    const double perPeriod = std::min(T_ / dt_, static_cast<double>(nplot) + 1.0);
    const double whole = std::round(perPeriod);
    n_ = std::max(2, static_cast<int>(whole));
    resampled_ = !even || std::fabs(perPeriod - whole) > kWholeCount * whole;
}

bool PeriodWindows::window(int k, int istep, PeriodWindow& w, double from) const
{
    const std::vector<double>& x = plot_.XPLOT;
    const auto b = x.begin(), e = x.begin() + nplot_;
    const long long shift = static_cast<long long>(k - 1) * istep;
    if (k < 1 || istep < 1)
        return false;
    if (!resampled_) {
        // The first point not before `from`; a point a rounding short of it is at it.
        const long long at = std::lower_bound(b, e, from - kOnGrid * dt_) - b;
        const long long first = 2 + at + shift;
        const long long last = first + n_ - 1;
        if (last > nplot_)
            return false;
        w.IZERO = static_cast<int>(first);
        w.IPERIOD = static_cast<int>(last);
        w.t0 = x[static_cast<std::size_t>(first - 2)];
        return true;
    }
    const double t0 = std::max(x[0], from) + static_cast<double>(shift) * dt_;
    const double end = t0 + T_;
    // The last instant may stand a rounding beyond the last point.
    if (end > x[static_cast<std::size_t>(nplot_ - 1)] + kOnGrid * dt_)
        return false;
    w.IZERO = static_cast<int>(std::upper_bound(b, e, t0) - b) + 1;
    w.IPERIOD = static_cast<int>(std::upper_bound(b, e, end) - b);
    w.t0 = t0;
    return true;
}

bool PeriodWindows::windowFrom(double t0, PeriodWindow& w) const
{
    const std::vector<double>& x = plot_.XPLOT;
    const auto b = x.begin(), e = x.begin() + nplot_;
    if (!resampled_) {
        // The first point after the last one not later than t0 (a point a
        // rounding later counts as at t0); the period's time starts one
        // step before it.
        const int p = static_cast<int>(std::upper_bound(b, e, t0 + kOnGrid * dt_) - b) + 1;
        w.IZERO = p;
        w.IPERIOD = p + n_ - 1;
        w.t0 = p >= 2 ? x[static_cast<std::size_t>(p - 2)] : x[0] - dt_;
        return static_cast<long long>(p) + n_ - 1 <= nplot_;
    }
    const double start = std::max(t0, x[0]);
    const double end = start + T_;
    w.IZERO = static_cast<int>(std::upper_bound(b, e, start) - b) + 1;
    w.IPERIOD = static_cast<int>(std::upper_bound(b, e, end) - b);
    w.t0 = start;
    return end <= x[static_cast<std::size_t>(nplot_ - 1)] + kOnGrid * dt_;
}

void PeriodWindows::fill(const PeriodWindow& w, PlotArrays& period, int cols, bool following) const
{
    const std::vector<double>& x = plot_.XPLOT;
    int rows = n_;
    if (following) {
        const bool more = resampled_ ? w.t0 + T_ * (n_ + 1) / n_ <= x[static_cast<std::size_t>(nplot_ - 1)] + kOnGrid * dt_
                                     : w.IZERO + n_ <= nplot_;
        rows += more ? 1 : 0;
    }
    if (period.rows != rows || period.cols != cols)
        period.allocate(rows, cols);
    for (int j = 1; j <= rows; ++j) {
        double& t = period.XPLOT[static_cast<std::size_t>(j - 1)];
        if (!resampled_) {
            t = x[static_cast<std::size_t>(w.IZERO + j - 2)];
            for (int c = 1; c <= cols; ++c)
                period.y(j, c) = plot_.y(w.IZERO + j - 1, c);
            continue;
        }
        t = w.t0 + T_ * j / n_;
        // One interpolation serves every curve at the instant.
        const Stencil st = stencilAt(t);
        for (int c = 1; c <= cols; ++c) {
            double v = 0;
            for (int i = 0; i < st.count; ++i)
                v += st.weight[static_cast<std::size_t>(i)] * plot_.y(st.from + i + 1, c);
            period.y(j, c) = v;
        }
    }
}

PeriodWindows::Stencil PeriodWindows::stencilAt(double t) const
{
    const std::vector<double>& x = plot_.XPLOT;
    const int n = nplot_;
    const auto b = x.begin(), e = x.begin() + n;
    // The interval [x(at), x(at + 1)] that holds t (0-based).
    const int at = std::clamp(static_cast<int>(std::upper_bound(b, e, t) - b) - 1, 0, n - 2);
    const int m = std::min(kStencil, n);
    const int from = std::clamp(at - (m / 2 - 1), 0, n - m);
    bool distinct = true;
    for (int i = from + 1; i < from + m; ++i)
        distinct = distinct && x[static_cast<std::size_t>(i)] > x[static_cast<std::size_t>(i - 1)];
    Stencil st;
    if (!distinct) {
        // Two points at one time (a switching instant): the straight line
        // between the points around t is all that is well defined.
        const double xa = x[static_cast<std::size_t>(at)], xb = x[static_cast<std::size_t>(at + 1)];
        const double f = xb > xa ? (t - xa) / (xb - xa) : 1.0;
        st.from = at;
        st.count = 2;
        st.weight[0] = 1.0 - f;
        st.weight[1] = f;
        return st;
    }
    st.from = from;
    st.count = m;
    for (int i = from; i < from + m; ++i) {
        double l = 1;
        const double xi = x[static_cast<std::size_t>(i)];
        for (int j = from; j < from + m; ++j)
            if (j != i)
                l *= (t - x[static_cast<std::size_t>(j)]) / (xi - x[static_cast<std::size_t>(j)]);
        st.weight[static_cast<std::size_t>(i - from)] = l;
    }
    return st;
}

} // namespace pp
