/*
 * Fits the two parameters of a surge waveform so that its front time and its time to half value
 * match the requested ones. SurgeTimeAtLevel picks one of three solvers, each of which finds the
 * peak in closed form and hands a starting point to a shared damped Newton loop. SurgeShapeError
 * combines such times into one misfit, which FitSurge minimises before converting the parameters
 * to stored items. An arithmetic failure travels as an exception inside a solver and leaves
 * SurgeTimeAtLevel as a substitute time.
 */
#include "numerics/SurgeFit.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// A step failed when a value it made is not finite (a division by zero,
// the logarithm of a non-positive number, an overflow).
struct Failed {};

double checked(double v)
{
    if (!std::isfinite(v))
        throw Failed{};
    return v;
}

// The lower bound of both parameters and the gradient's difference step.
constexpr double kLowerBound = 0.001;
constexpr double kGradStep = 5e-5;

// Newton's iteration on f(t) = L, damped by 0.1. `ratio` gives (1 − L/f)
// divided by f'/f at t; the front is kept below the peak, the tail above it.
// The front stops at 0.001, or with `scaled` (a time in units of the tail
// constant, whose front may rise far below that) at a tenth of the last step.
template<class Ratio>
double iterate(double t, double tp, bool tail, int maxSteps, bool scaled, Ratio ratio)
{
    for (int step = 0; step < maxSteps; ++step) {
        const double delta = checked(0.1 * ratio(t));
        const double last = t;
        t = checked(t - delta);
        if (tail) {
            if (t < tp + 0.001)
                t = tp + 0.001;
        } else {
            if (t > tp - 0.001)
                t = tp - 0.001;
            // The floor comes after the cap so that it wins when the peak is within 0.001 of zero:
            // tp = 0.00095 caps t at -0.00005, and the floor makes it positive again for the
            // powers and divisions in `ratio`.
            const double floor = scaled ? last / 10 : 0.001;
            if (t < floor)
                t = floor;
        }
        // Tests the step before clamping, so a point held at a limit goes on until that step is
        // small or maxSteps runs out.
        if (std::abs(checked(delta / t)) < 1e-6)
            break;
    }
    return t;
}

double heidler(double level, double x1, double x2, double n)
{
    // This tau2 and k put the peak exactly at t = x1, where the waveform's value is x2 / (x1 + x2)
    // · exp(-x1 / tau2), which is fp.
    const double tau2 = checked((x1 + x2) / n);
    const double k = checked(std::pow(x1, n + 1) / x2);
    const double fp = checked((1 - x1 / (n * tau2)) * std::exp(-x1 / tau2));
    if (std::abs(level - 1) <= 1e-12)
        return x1;
    const double l = level * fp;
    const bool tail = level == 0.5;
    // The tail starts from the decay alone, exp(-t / tau2) = 0.5·fp, the front from the rise
    // alone, t^n / (k + t^n) = l.
    double t = tail ? checked(-tau2 * std::log(0.5 * fp)) : checked(std::pow(checked(k * l / (1 - l)), 1 / n));
    return iterate(t, x1, tail, 999, false, [&](double tt) {
        const double tn = checked(std::pow(tt, n));
        const double f = checked(tn / (k + tn) * std::exp(-tt / tau2));
        const double dff = checked(n * k / (tt * (k + tn)) - 1 / tau2);
        return checked(checked(1 - l / f) / dff);
    });
}

double twoExp(double level, double x1, double x2)
{
    const double a = checked(-1 / x2), b = checked(-1 / x1);
    // Equal x1 and x2 give 0/0 here and so Failed. With x1 = 1 and x2 = 2, tp is 1.386 and fp is
    // 0.5 - 0.25 = 0.25.
    const double tp = checked(std::log(checked(a / b)) / (b - a));
    const double fp = checked(std::exp(a * tp) - std::exp(b * tp));
    if (std::abs(level - 1) <= 1e-12)
        return tp;
    const double l = level * fp;
    const bool tail = level == 0.5;
    double t = tail ? checked(std::log(l) / a) : checked(std::log(1 - l) / b);
    return iterate(t, tp, tail, 1000, false, [&](double tt) {
        const double f = checked(std::exp(a * tt) - std::exp(b * tt));
        const double df = checked(a * std::exp(a * tt) - b * std::exp(b * tt));
        return checked((f - l) / df);
    });
}

// In the scaled time u = t/x2; the result is u.
double standler(double level, double x1)
{
    const double fp = checked(std::pow(x1, x1) * std::exp(-x1));
    if (std::abs(level - 1) <= 1e-12)
        return x1;
    const double l = level * fp;
    const bool tail = level == 0.5;
    double u = tail ? level * x1 + 1 : level * x1;
    // From x1 = 2 on that start is not past the peak, where f' is 0.
    if (tail && u < x1 + 0.001)
        u = x1 + 1;
    return iterate(u, x1, tail, 1000, true, [&](double uu) {
        const double f = checked(std::pow(uu, x1) * std::exp(-uu));
        const double dff = checked((x1 - uu) / uu);
        return checked(checked(1 - l / f) / dff);
    });
}

} // namespace

double SurgeTimeAtLevel(int waveform, double level, double x1, double x2, double n)
{
    try {
        switch (waveform) {
        case swHeidler:
            return heidler(level, x1, x2, n);
        case swTwoExp:
            return twoExp(level, x1, x2);
        case swStandler:
            return checked(standler(level, x1) * x2);
        default:
            return 0;
        }
    } catch (const Failed&) {
        // Being proportional to the level, the substitutes still form a finite front: under
        // definition 10, 999.9 and 8999.1 give 7999.2 / 0.8 = 9999.
        return waveform == swStandler ? level * 9999 * x2 : level * 9999;
    }
}

double SurgeShapeError(int waveform, int definition, double tf, double th, double n, double x1, double x2)
{
    auto t = [&](double p) { return SurgeTimeAtLevel(waveform, p, x1, x2, n); };
    double t1 = 0, t2 = 0;
    switch (definition) {
    case 0:
        t1 = t(1);
        t2 = t(0.5);
        break;
    case 10: {
        const double a = t(0.1), b = t(0.9);
        // The line through both points is extended to 0 and 100 %, and t2 counts from its zero
        // crossing at 1.125·a - 0.125·b. With a = 1 and b = 9 the front is 10 and the crossing is
        // at 0.
        t1 = (b - a) / 0.8;
        t2 = t(0.5) - 1.125 * a + 0.125 * b;
        break;
    }
    case 30: {
        const double a = t(0.3), b = t(0.9);
        t1 = (b - a) / 0.6;
        t2 = t(0.5) - 1.5 * a + 0.5 * b;
        break;
    }
    case 50:
        t1 = t(0.9) - t(0.1);
        t2 = t(0.5);
        break;
    default:
        break;
    }
    const double e1 = 1 - t1 * 1e-6 / tf;
    const double e2 = 1 - t2 * 1e-6 / th;
    return e1 * e1 + e2 * e2;
}

TSurgeFit FitSurge(int waveform, int definition, double tf, double th, double n, const TLBFGSBStopHook& stop)
{
    TReal1DArray x(3, 0.0);
    switch (waveform) {
    case swHeidler:
        x[1] = 2 * tf * 1e6;
        // Makes (x1 + x2) / n start at th: tf = 1.2e-6, th = 50e-6 and n = 10 give x1 = 2.4, x2 =
        // 497.6 and a quotient of 50.
        x[2] = th * 1e6 * n - x[1];
        break;
    case swTwoExp:
        x[1] = tf * 5e5;
        x[2] = th * 1e6;
        break;
    case swStandler:
        x[1] = 2 * tf / th;
        x[2] = th * 1e6;
        break;
    default:
        break;
    }
    const auto shape = [&](double x1, double x2) { return SurgeShapeError(waveform, definition, tf, th, n, x1, x2); };
    TSurgeFit fit;
    double f = 0;
    // NaN times fail these comparisons too. Code then keeps its -1, so Accurate() is false
    // whatever the objective.
    if (tf > 0 && th > 0 && std::isfinite(x[1]) && std::isfinite(x[2])) {
        const TInteger1DArray nbd(3, kLowerOnly);
        const TReal1DArray lo(3, kLowerBound), hi(3, 0.0);
        // The minimiser keeps to the bounds from its first step on.
        x[1] = std::max(x[1], kLowerBound);
        x[2] = std::max(x[2], kLowerBound);
        MinimizeLBFGSB(
            2, 2, x, 1e-12, 1e-12, 1e-12, 100, nbd, lo, hi, fit.Code, f,
            [&](const TReal1DArray& p, double& fv, TReal1DArray& g, int32_t) {
                fv = shape(p[1], p[2]);
                g.resize(3);
                // Central differences, four more shape calls per gradient. At the bound the lower
                // probe is 0.00095, still positive because the step is smaller than the bound.
                g[1] = (shape(p[1] + kGradStep, p[2]) - shape(p[1] - kGradStep, p[2])) / (2 * kGradStep);
                g[2] = (shape(p[1], p[2] + kGradStep) - shape(p[1], p[2] - kGradStep)) / (2 * kGradStep);
            },
            stop);
    } else {
        f = shape(x[1], x[2]);
    }
    fit.Objective = f;
    fit.X1 = x[1];
    fit.X2 = x[2];
    const double x1 = x[1], x2 = x[2];
    if (waveform == swHeidler) {
        fit.Item9 = x1 * 1e-6;
        fit.Item10 = (x1 + x2) / n * 1e-6;
    } else if (waveform == swTwoExp) {
        fit.HasItem8 = true;
        fit.Item8 = -1e6 / x2;
        fit.Item9 = -1e6 / x1;
        // b is the negated peak time, so Item10 is the peak value: x1 = 1 and x2 = 2 give b =
        // -1.386 and 0.25.
        const double b = std::log(x2 / x1) / (1 / x2 - 1 / x1);
        fit.Item10 = std::exp(b / x2) - std::exp(b / x1);
    } else if (waveform == swStandler) {
        fit.HasItem8 = true;
        fit.Item8 = x1;
        fit.Item9 = x2 * 1e-6;
        fit.Item10 = std::pow(x1, x1) * std::exp(-x1);
    }
    // The items of swNone stay 0 and would pass as finite, hence the separate test.
    fit.Finite = waveform != swNone && std::isfinite(fit.Item8) && std::isfinite(fit.Item9) &&
                 std::isfinite(fit.Item10);
    return fit;
}

} // namespace rz
