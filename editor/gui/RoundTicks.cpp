/*
 * Puts chart axis labels on round values. A step is chosen from the range and the wanted number of
 * labels, the multiples of that step inside the range are listed, and each is printed with the
 * decimals the step calls for. The axis maker chains these three and runs them again at every
 * range change, so the labels follow the data.
 */
#include "editor/gui/RoundTicks.h"

#include <QCategoryAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace rz {

double RoundTickStep(double range, int labels)
{
    // Written as a negation so that NaN ends here too, before log10 sees it.
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    // 233444 over 5 labels gives raw 46688.8 and power 10000; 1, 2 and 2.5 are too small, so the
    // step is 50000.
    const double raw = range / std::max(labels, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0})
        if (raw <= m * power * (1 + 1e-9))
            return m * power;
    return 10 * power;
}

std::vector<double> RoundTicks(double lo, double hi, double step)
{
    std::vector<double> out;
    // The limit of 1000 steps keeps a tiny step on a wide range from filling memory.
    if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi) || !(hi >= lo) || (hi - lo) / step > 1000)
        return out;
    // The 1e-9 keeps an end tick that division has put just outside the range.
    const double first = std::ceil(lo / step - 1e-9), last = std::floor(hi / step + 1e-9);
    for (double k = first; k <= last; k += 1)
        out.push_back(k == 0 ? 0.0 : k * step);
    return out;
}

QString RoundTickText(double v, double step)
{
    if (!std::isfinite(v))
        return QString::number(v);
    if (std::abs(v) < step * 1e-6)
        return QStringLiteral("0");
    // Very large or very small numbers read better with an exponent.
    if (std::abs(v) >= 1e7 || std::abs(v) < 1e-4)
        return QString::number(v, 'g', 4);
    int decimals = 0;
    // Step 2.5 fails at 0 decimals (2.5) and passes at 1 (25).
    while (decimals < 9) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            break;
        ++decimals;
    }
    QString text = QString::number(v, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QValueAxis* NewRoundTickAxis(int labels)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Shared, because connect keeps its own copy of the lambda and all copies must see one flag.
    auto busy = std::make_shared<bool>(false);
    const auto relabel = [axis, labels, busy] {
        if (*busy)
            return;
        *busy = true;
        for (const QString& label : axis->categoriesLabels())
            axis->remove(label);
        const double lo = axis->min(), hi = axis->max();
        const double step = RoundTickStep(hi - lo, labels);
        axis->setStartValue(lo);
        for (double v : RoundTicks(lo, hi, step))
            axis->append(RoundTickText(v, step), v);
        *busy = false;
    };
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, relabel);
    // No signal has come for the starting range yet.
    relabel();
    return axis;
}

} // namespace rz
