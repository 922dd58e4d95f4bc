#include "model/components/Source.h"

#include "model/Variables.h"
#include "numerics/Lbfgsb.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace surgefit {

// A step failed when a value it made is not finite (a division by zero,
// the logarithm of a non-positive number, an overflow).
struct Failed {};

double checked(double v)
{
    if (!std::isfinite(v))
        throw Failed{};
    return v;
}

// The objective value, its parameters and the lower bound of both.
constexpr double kLowerBound = 0.001;
constexpr double kGradStep = 5e-5;
constexpr double kGoodFit = 0.001;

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
            const double floor = scaled ? last / 10 : 0.001;
            if (t < floor)
                t = floor;
        }
        if (std::abs(checked(delta / t)) < 1e-6)
            break;
    }
    return t;
}

double heidler(double level, double x1, double x2, double n)
{
    const double tau2 = checked((x1 + x2) / n);
    const double k = checked(std::pow(x1, n + 1) / x2);
    const double fp = checked((1 - x1 / (n * tau2)) * std::exp(-x1 / tau2));
    if (std::abs(level - 1) <= 1e-12)
        return x1;
    const double l = level * fp;
    const bool tail = level == 0.5;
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

} // namespace surgefit

double SurgeTimeAtLevel(int waveform, double level, double x1, double x2, double n)
{
    try {
        switch (waveform) {
        case swHeidler:
            return surgefit::heidler(level, x1, x2, n);
        case swTwoExp:
            return surgefit::twoExp(level, x1, x2);
        case swStandler:
            return surgefit::checked(surgefit::standler(level, x1) * x2);
        default:
            return 0;
        }
    } catch (const surgefit::Failed&) {
        return waveform == swStandler ? level * 9999 * x2 : level * 9999;
    }
}

int TRorazodSource::Waveform() const
{
    const QString name = BareSupportName(SupportName);
    if (name == QLatin1String("HEIDLERF"))
        return swHeidler;
    if (name == QLatin1String("TWOEXPF"))
        return swTwoExp;
    if (name == QLatin1String("STANDLERF"))
        return swStandler;
    return swNone;
}

double TRorazodSource::TimeAtLevel(int waveform, double level, double x1, double x2) const
{
    return SurgeTimeAtLevel(waveform, level, x1, x2, GetDataValue(5));
}

double TRorazodSource::ShapeError(double x1, double x2) const
{
    const int w = Waveform();
    auto t = [&](double p) { return TimeAtLevel(w, p, x1, x2); };
    const int definition = int(std::lround(GetDataValue(DataCount() - 6)));
    double t1 = 0, t2 = 0;
    switch (definition) {
    case 0:
        t1 = t(1);
        t2 = t(0.5);
        break;
    case 10: {
        const double a = t(0.1), b = t(0.9);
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
    const double e1 = 1 - t1 * 1e-6 / GetDataValue(3);
    const double e2 = 1 - t2 * 1e-6 / GetDataValue(4);
    return e1 * e1 + e2 * e2;
}

void TRorazodSource::FitCost(const std::vector<double>& x, double& f, std::vector<double>& g) const
{
    using surgefit::kGradStep;
    f = ShapeError(x[1], x[2]);
    g.resize(3);
    g[1] = (ShapeError(x[1] + kGradStep, x[2]) - ShapeError(x[1] - kGradStep, x[2])) / (2 * kGradStep);
    g[2] = (ShapeError(x[1], x[2] + kGradStep) - ShapeError(x[1], x[2] - kGradStep)) / (2 * kGradStep);
}

bool TRorazodSource::FitSurgeParameters(bool messages, const std::function<bool()>& stop)
{
    const int w = Waveform();
    const double tf = GetDataValue(3), th = GetDataValue(4), n = GetDataValue(5);
    TReal1DArray x(3, 0.0);
    switch (w) {
    case swHeidler:
        x[1] = 2 * tf * 1e6;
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
    int32_t info = -1;
    double f = 0;
    if (tf > 0 && th > 0 && std::isfinite(x[1]) && std::isfinite(x[2])) {
        const TInteger1DArray nbd(3, kLowerOnly);
        const TReal1DArray lo(3, surgefit::kLowerBound), hi(3, 0.0);
        // The minimiser keeps to the bounds from its first step on.
        x[1] = std::max(x[1], surgefit::kLowerBound);
        x[2] = std::max(x[2], surgefit::kLowerBound);
        MinimizeLBFGSB(2, 2, x, 1e-12, 1e-12, 1e-12, 100, nbd, lo, hi, info, f,
                       [this](const TReal1DArray& p, double& fv, TReal1DArray& g, int32_t) { FitCost(p, fv, g); },
                       stop ? TLBFGSBStopHook(stop) : TLBFGSBStopHook());
    } else {
        f = ShapeError(x[1], x[2]);
    }
    LastFitCode = info;
    LastFitObjective = f;

    bool stored = false;
    if (info != -1) {
        double v8 = 0, v9 = 0, v10 = 0;
        bool has8 = false;
        const double x1 = x[1], x2 = x[2];
        if (w == swHeidler) {
            v9 = x1 * 1e-6;
            v10 = (x1 + x2) / n * 1e-6;
        } else if (w == swTwoExp) {
            has8 = true;
            v8 = -1e6 / x2;
            v9 = -1e6 / x1;
            const double b = std::log(x2 / x1) / (1 / x2 - 1 / x1);
            v10 = std::exp(b / x2) - std::exp(b / x1);
        } else if (w == swStandler) {
            has8 = true;
            v8 = x1;
            v9 = x2 * 1e-6;
            v10 = std::pow(x1, x1) * std::exp(-x1);
        }
        if (w != swNone && std::isfinite(v8) && std::isfinite(v9) && std::isfinite(v10)) {
            try {
                if (has8)
                    SetDataValue(8, v8);
                SetDataValue(9, v9);
                SetDataValue(10, v10);
                stored = true;
            } catch (const ERangeError&) {
                stored = false;
            }
        }
    }
    const bool failed = info < 0 || info == 5 || !(f <= surgefit::kGoodFit) || !stored;
    if (!failed || !messages)
        return true;
    if (CircuitContext* ctx = Context())
        ShowError3(ctx->Ui(), QStringLiteral("Not able to fit accurately to given parameters."),
                   QString::fromStdString(LBFGSBInfoText(info)),
                   QStringLiteral("Minimum of object function: ") + FormatGeneral(f));
    return false;
}

bool TRorazodSource::PrepareRun(const QString&, int, bool force, bool messages)
{
    if (Waveform() == swNone || DataCount() < 7 || std::lround(GetDataValue(DataCount())) != 1)
        return false;
    if (!force) {
        TVariables* vars = Vars();
        if (!vars || !vars->UseParser() || !UsesVariables(false))
            return false;
    }
    return FitSurgeParameters(messages);
}

} // namespace rz
