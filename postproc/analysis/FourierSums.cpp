/*
 * Correlates one period of samples with the sine and cosine of a harmonic. TrigTable holds one
 * turn of angles; harmonicSums steps through it directly for DFOUR1, while PhasorKernel spreads it
 * out in sample order for DFOUR2, so that it can be reused over many windows. periodOf does no
 * bounds check, so both routines test the window before they call it.
 */
#include "postproc/analysis/FourierSums.h"

#include "postproc/commands/session.h"

#include <cmath>

namespace pp {

// n_ is declared before the vectors, so it is set when they take their size from it. For n of 0 or
// less the table is empty and w is never used.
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
    // The second modulo brings a negative k into 0..n-1: k = -1 with n = 8 gives 7. The 64-bit sum
    // keeps the added n from overflowing.
    const int step = static_cast<int>(((static_cast<long long>(k) % n) + n) % n);
    int m = 0;
    const std::size_t count = std::min<std::size_t>(y.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < count; ++i) {
        m += step;
        // The mask is all ones when m has reached n and 0 otherwise. m stays below 2n, so one
        // subtraction is enough: n = 8 and step 3 give 3, 6, 1, 4.
        m -= n & -static_cast<int>(m >= n); // no branch: the wrap comes at no steady rhythm

        sinSum += y[i] * t.sinAt(m);
        cosSum += y[i] * t.cosAt(m);
    }
}

std::span<const double> periodOf(const PlotArrays& plot, int p, int n, int col)
{
    // Columns lie one after another and both indices count from 1: with 1000 rows, column 2 and p
    // = 11 start at offset 1010.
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
    // An all-zero period returns before the table is built.
    if (sa == 0.0)
        return;
    double s, co;
    harmonicSums(y, k, TrigTable(n), s, co);
    const double S = s / n, C = -co / n;
    c = std::sqrt(S * S + C * C);
}

PhasorKernel::PhasorKernel(int n, int k)
{
    const TrigTable t(n);
    // The test for an empty table avoids a modulo by zero.
    const int step = t.size() == 0 ? 0 : static_cast<int>(((static_cast<long long>(k) % n) + n) % n);
    sin_.resize(static_cast<std::size_t>(t.size()));
    cos_.resize(static_cast<std::size_t>(t.size()));
    int m = 0;
    for (std::size_t i = 0; i < sin_.size(); ++i) {
        m = (m + step) % n;
        sin_[i] = t.sinAt(m);
        cos_[i] = t.cosAt(m);
    }
}

void PhasorKernel::sums(const double* y, double& sinSum, double& cosSum, double& absSum) const
{
    // Four running sums each: the additions of one sum do not wait on each other.
    double s[4] = {}, c[4] = {}, a[4] = {};
    // The samples beyond the last full group of four go into the first sum: n = 10 leaves samples
    // 8 and 9 to the second loop.
    const std::size_t n = sin_.size(), body = n - n % 4;
    for (std::size_t i = 0; i < body; i += 4)
        for (std::size_t q = 0; q < 4; ++q) {
            s[q] += y[i + q] * sin_[i + q];
            c[q] += y[i + q] * cos_[i + q];
            a[q] += std::fabs(y[i + q]);
        }
    for (std::size_t i = body; i < n; ++i) {
        s[0] += y[i] * sin_[i];
        c[0] += y[i] * cos_[i];
        a[0] += std::fabs(y[i]);
    }
    sinSum = (s[0] + s[1]) + (s[2] + s[3]);
    cosSum = (c[0] + c[1]) + (c[2] + c[3]);
    absSum = (a[0] + a[1]) + (a[2] + a[3]);
}

void DFOUR2(const PlotArrays& plot, int p, int n, int j, double& re, double& im, const PhasorKernel& kernel)
{
    re = im = 0.0;
    // The size test catches a kernel made for another n, but not one made for another harmonic.
    if (n < 1 || p < 1 || p + n - 1 > plot.rows || j < 1 || j > plot.cols || kernel.size() != n)
        return;
    double s, co, sa;
    kernel.sums(periodOf(plot, p, n, j).data(), s, co, sa);
    if (sa == 0.0)
        return;
    // A sine of amplitude A gives a sum of A·n/2, and dividing by 1.5 n leaves A/3: amplitude 300
    // gives 100.
    re = s / (1.5 * n);
    im = -co / (1.5 * n);
}

void DFOUR2(const PlotArrays& plot, int p, int n, int k, int j, double& re, double& im)
{
    // Builds a new kernel on each call; a sliding window should make one and use the other
    // overload.
    DFOUR2(plot, p, n, j, re, im, PhasorKernel(n, k));
}

} // namespace pp
