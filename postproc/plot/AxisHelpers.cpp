/*
 * Turns data extremes into axis settings: a round step, ends widened to multiples of it, decade
 * exponents for logarithmic axes, label digits, time units and a font. The functions keep no state
 * between calls; results come back as return values or through reference parameters. On a value
 * axis ESCALA has to find the step first, because ROUNDD and ROUNDE then move the ends outward by
 * that same step, as curveValueAxis shows.
 */
#include "postproc/plot/AxisHelpers.h"

#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace pp {

namespace {

constexpr double kMantissa[5] = {0, 1, 2, 4, 5};
constexpr int kTicks[5] = {0, 5, 2, 4, 5};

// Whole steps in the range; compared in double precision so that ranges far
// beyond the 32-bit integers still order correctly.
double wholeSteps(double r, double step) { return std::trunc(r / step); }

// The multiple of the step, truncated toward zero; quotients beyond the
// integers are clamped so that a huge value still yields a finite end.
double quotient(double x, double step)
{
    const double q = std::trunc(x / step);
    constexpr double lim = 9.0e15;
    return std::fmax(-lim, std::fmin(lim, q));
}

} // namespace

double ESCALA(double& a, double& b, int& ticks)
{
    if (a != 0 && std::fabs(b / a) > 1.0e10)
        a = 0;
    if (b != 0 && std::fabs(a / b) > 1.0e10)
        b = 0;
    double r = std::fabs(b - a);
    if (!std::isfinite(r)) {
        ticks = 5;
        return 1.0;
    }
    if (r == 0)
        r = a != 0 ? std::fabs(a) : 1.0;
    // The search starts at 5e38 and walks down 5, 4, 2, 1 through the decades until more than four
    // whole steps fit. That can overshoot: a range of 7 holds three steps of 2 but seven of 1, so
    // the second loop climbs back to 2. It also climbs for ranges too large for the starting step.
    int index = 4;
    int exponent = 38;
    double step = kMantissa[index] * std::pow(10.0, exponent);
    // The search is bounded by the exponent range of a double: a range below
    // the smallest candidates stops there rather than running down forever.
    while (wholeSteps(r, step) <= 4 && exponent > -320) {
        if (--index == 0) {
            index = 4;
            --exponent;
        }
        step = kMantissa[index] * std::pow(10.0, exponent);
    }
    while (wholeSteps(r, step) >= 6 && exponent < 308) {
        if (++index == 5) {
            index = 1;
            ++exponent;
        }
        step = kMantissa[index] * std::pow(10.0, exponent);
    }
    ticks = kTicks[index];
    return step;
}

double ROUNDD(double x, double step)
{
    double q = quotient(x, step);
    // Truncation goes toward zero, so only a negative x needs the extra step: with step 2, x = 3
    // gives 2, x = -3 gives -4 and x = -4 gives -6.
    if (x < 0)
        q -= 1;
    return q * step;
}

double ROUNDE(double x, double step)
{
    double q = quotient(x, step);
    if (x > 0)
        q += 1;
    return q * step;
}

ValueAxis curveValueAxis(double dmin, double dmax, double lim1, double lim2, int nosymm)
{
    ValueAxis y;
    double lo = dmin, hi = dmax;
    if (lo == 0 && hi == 0) {
        lo = -1;
        hi = 1;
    } else if (lo == hi) {
        lo = 0;
    }
    if (lo > hi)
        std::swap(lo, hi);
    y.step = ESCALA(lo, hi, y.ticks);
    y.lo = ROUNDD(lo, y.step);
    y.hi = ROUNDE(hi, y.step);
    // Distance of each rounded end from its extreme, relative to that extreme. An extreme of 0
    // gets a value that adds no step, so an axis may start exactly at 0. Data from 2 to 10 gets
    // step 2 and a lower end of 2, which then moves to 0.
    const double ru = dmax == 0 ? 1 : (y.hi - dmax) / std::fabs(dmax);
    const double rl = dmin == 0 ? -1 : (y.lo - dmin) / std::fabs(dmin);
    if (rl > -1e-12)
        y.lo -= y.step;
    if (ru < 1e-6)
        y.hi += y.step;
    if (lim1 != lim2) {
        y.lo = std::min(lim1, lim2);
        y.hi = std::max(lim1, lim2);
        double l = y.lo, h = y.hi;
        y.step = ESCALA(l, h, y.ticks);
    }
    // Symmetry comes last, so it also widens given limits: 0 and 10 become -12 and 12 with step 4.
    if (nosymm == 0) {
        double l = -std::max(std::fabs(y.lo), std::fabs(y.hi)), h = -l;
        y.step = ESCALA(l, h, y.ticks);
        y.lo = ROUNDD(l, y.step);
        y.hi = ROUNDE(h, y.step);
    }
    return y;
}

void DIGIX(double, double, int& digits) { digits = -2; }

int expLabelDigits(double big, double step, int least)
{
    if (!(big > 0) || !(step > 0) || !std::isfinite(big) || !std::isfinite(step))
        return least;
    const double d = std::floor(std::log10(big)) - std::floor(std::log10(step));
    return static_cast<int>(std::clamp(d, static_cast<double>(least), 12.0));
}

void FUENTES(plotkit::PlotKit& kit, std::string_view fontName, std::string_view fontFile)
{
    kit.simplx();
    std::string name(fontName.substr(0, 6));
    name.resize(6, ' ');
    if (name == "DISALF")
        kit.disalf();
    else if (name == "COMPLX")
        kit.complx();
    else if (name == "DUPLX ")
        kit.duplx();
    else if (name == "TRIPLX")
        kit.triplx();
    else if (name == "SERIF ") {
        kit.serif();
        kit.shdcha();
    } else if (name == "HELVE ") {
        kit.helve();
        kit.shdcha();
    } else {
        const std::size_t end = fontFile.find_last_not_of(' ');
        if (end != std::string_view::npos) {
            kit.tffont(fontFile.substr(0, end + 1));
            kit.shdcha();
        }
    }
}

bool logDecades(std::vector<double>& x, int first, int last, double& lo, double& hi)
{
    double& x0 = x[static_cast<std::size_t>(first - 1)];
    if (x0 == 0 && first < last)
        x0 = x[static_cast<std::size_t>(first)] / 2;
    // a and b become the first and last positive values in storage order, not the minimum and
    // maximum, so the points must ascend.
    double a = 0, b = 0;
    for (int i = first; i <= last; ++i) {
        const double v = x[static_cast<std::size_t>(i - 1)];
        if (v > 0 && std::isfinite(v)) {
            if (a == 0)
                a = v;
            b = v;
        }
    }
    if (a == 0)
        return false;
    // trunc rounds toward zero, so the power is checked afterwards: 0.05 truncates to -1 and is
    // lowered to -2, while 2000 truncates to 3 and is raised to 4.
    lo = std::trunc(std::log10(a));
    if (std::pow(10.0, lo) > a)
        lo -= 1;
    hi = std::trunc(std::log10(b));
    if (std::pow(10.0, hi) < b)
        hi += 1;
    if (hi <= lo)
        hi = lo + 1;
    return true;
}

double timeAxisFactor(double top, double f)
{
    if (f >= 1000)
        while (top * f < 1 && f < 1e9)
            f *= 1000;
    return f;
}

std::string scaledTimeTitle(std::string_view title, double factor)
{
    while (!title.empty() && title.back() == ' ')
        title.remove_suffix(1);
    // The units by their power of ten of a second.
    struct Unit {
        const char* title;
        int power;
    };
    static const Unit units[] = {{"Time(s)", 0}, {"Time (s)", 0}, {"Time (ms)", -3}, {"Time (us)", -6}, {"Time (ns)", -9}};
    int power = 1;
    for (const Unit& u : units)
        if (title == u.title)
            power = u.power;
    if (power == 1 || factor < 1)
        return {};
    // Numbers 1000 times larger mean a unit three powers smaller: "Time(s)" with factor 1000
    // becomes "Time (ms)". Below -9 no unit matches and the result is blank.
    const int scaled = power - static_cast<int>(std::lround(std::log10(factor)));
    for (const Unit& u : units)
        if (u.power == scaled && u.power != 0)
            return u.title;
    return {};
}

} // namespace pp
