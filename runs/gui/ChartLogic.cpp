/*
 * Works out what the chart draws and hits, as plain functions that keep no state between calls.
 * Ranges are checked first, and an unusable one gives an empty result instead of reaching a
 * logarithm or an endless loop. For the bottom axis, one function picks the labelled values with
 * their texts and another the minor ticks between them. For the left axis only values are
 * returned, and two text functions turn numbers into the chart's notation.
 */
#include "runs/gui/ChartLogic.h"

#include <cmath>

namespace rz {

namespace {

double decade(int k) { return std::pow(10.0, k); }

QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// Uses just enough decimals for a power of ten: 10 gives "10", 0.1 gives "0.1" and 0.01 gives
// "0.01".
QString decadeText(double v) { return fixed(v, v >= 1 ? 0 : v >= 0.1 ? 1 : 2); }

QString endText(double v) { return fixed(v, v >= 10 ? 0 : v >= 1 ? 1 : 2); }

bool usable(double min, double max)
{
    return std::isfinite(min) && std::isfinite(max) && min > 0 && max > 0 && min != max;
}

} // namespace

std::optional<std::vector<TAxisLabel>> LogAxisLabels(double min, double max)
{
    if (!usable(min, max))
        return std::nullopt;
    std::vector<TAxisLabel> out;
    // Looks for one decade that holds the whole range strictly inside it: 2 to 7 lies between 1
    // and 10 and gives "2.0" and "7.0". A range starting exactly on a decade fails min > d and
    // goes on to the decade labels below.
    for (int k = -2; decade(k) <= max; ++k) {
        const double d = decade(k);
        if (min > d && max < 10 * d) {
            out.push_back({min, endText(min)});
            out.push_back({max, endText(max)});
            return out;
        }
    }
    // These start values let both end tests below pass when no decade is found, so 0.002 to 0.005
    // still gets its two ends.
    double dmin = 1000000, dmax = 0;
    std::vector<TAxisLabel> decades;
    for (int k = -2; decade(k) <= max; ++k) {
        const double d = decade(k);
        if (d >= min) {
            decades.push_back({d, decadeText(d)});
            dmin = std::min(dmin, d);
            dmax = std::max(dmax, d);
        }
    }
    // An end too close to the outer decade would overprint its label. For 0.5 to 30 the decades
    // are 1 and 10, and both ends are added (0.5 <= 0.9, 30 >= 12); a minimum of 0.95 would be
    // left out.
    if (min <= 0.9 * dmin)
        out.push_back({min, endText(min)});
    out.insert(out.end(), decades.begin(), decades.end());
    if (max >= 1.2 * dmax)
        out.push_back({max, endText(max)});
    return out;
}

std::vector<double> LogMinorTicks(double min, double max)
{
    std::vector<double> out;
    if (!usable(min, max))
        return out;
    // Has no bound of its own: it ends because the values rise steadily past max, which usable()
    // has found finite.
    for (int e = -2;; ++e) {
        for (int k = 2; k <= 9; ++k) {
            const double v = k * decade(e);
            if (v > max)
                return out;
            if (v >= min)
                out.push_back(v);
        }
    }
}

QString ChartLabelText(const QString& text)
{
    if (text.isEmpty())
        return text;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return text;
    const double a = std::abs(v);
    if (a < 1000 && a > 0.001)
        return text;
    // Must come before the logarithm, which has no finite value for zero.
    if (a == 0)
        return QStringLiteral("0");
    int e = int(std::floor(std::log10(a)));
    double m = std::round(a / std::pow(10.0, e) * 1000) / 1000;
    // Rounding can carry the mantissa to 10: 9999.9 gives e = 3 and m = 10, which becomes 1 with
    // exponent 4.
    if (m >= 10) {
        m /= 10;
        ++e;
    } else if (m < 1) {
        m *= 10;
        --e;
    }
    QString mantissa = QString::number(m, 'f', 3);
    while (mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    if (mantissa.endsWith(QLatin1Char('.')))
        mantissa.chop(1);
    return (v < 0 ? QStringLiteral("-") : QString()) + mantissa + QLatin1Char('E') + QString::number(e);
}

QString ChartValueText(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // The sign is left off until the end, so that a tiny negative value reads "0" and not "-0".
    // For -0.25 the text goes from "0.250000000" to "0.25", then ".25" and "-.25".
    QString t = QString::number(std::abs(v), 'f', 9);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t.isEmpty() || t == QLatin1String("0"))
        return QStringLiteral("0");
    if (t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);
    return v < 0 ? QLatin1Char('-') + t : t;
}

std::vector<double> LogLabelValues(double min, double max, double inc)
{
    std::vector<double> out;
    if (!std::isfinite(min) || !std::isfinite(max) || !(min > 0) || !(max > min))
        return out;
    const double factor = inc > 1 && std::isfinite(inc) ? inc : 10;
    // No more labels than an axis can carry.
    if (std::log(max / min) / std::log(factor) > 200)
        return out;
    const double tol = 1e-9;
    // Repeated multiplication drifts a little, so both limits carry a relative tolerance;
    // otherwise a label exactly on an end could be lost.
    for (double v = std::pow(10.0, std::floor(std::log10(min))); v <= max * (1 + tol); v *= factor)
        if (v >= min * (1 - tol))
            out.push_back(v);
    // For 2 to 50 with factor 10 only 10 is inside, and the result becomes 2, 10, 50. An empty
    // list gets min first, which keeps back() valid.
    if (out.size() < 2) {
        if (out.empty() || out.front() > min * (1 + tol))
            out.insert(out.begin(), min);
        if (out.back() < max * (1 - tol))
            out.push_back(max);
    }
    return out;
}

bool NearEllipseOutline(QPointF c1, QPointF c2, QPointF p, double g)
{
    const double cx = (c1.x() + c2.x()) / 2, cy = (c1.y() + c2.y()) / 2;
    const double r = std::abs(c2.x() - c1.x()) / 2;
    const double d2 = (p.x() - cx) * (p.x() - cx) + (p.y() - cy) * (p.y() - cy);
    return (r - g) * (r - g) < d2 && d2 < (r + g) * (r + g);
}

QColor ChartColor(int index)
{
    static const QColor colours[] = {
        QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),   QColor(255, 255, 0),
        QColor(255, 0, 255), QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(0, 0, 128),
        QColor(128, 128, 0), QColor(128, 0, 128), QColor(0, 128, 128), QColor(0, 255, 255),
    };
    constexpr int n = int(sizeof(colours) / sizeof(colours[0]));
    // The second modulo brings negative remainders into range: index 0 gives the last colour, and
    // 13 gives the first again.
    const int i = ((index - 1) % n + n) % n;
    return colours[i];
}

} // namespace rz
