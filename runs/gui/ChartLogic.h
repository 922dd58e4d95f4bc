#pragma once
// The chart window's arithmetic, apart from its widgets: the labels and
// minor ticks of a logarithmic bottom axis, the exponent style of axis
// labels, the ellipse outline test for clicks and the chart's colour list.
#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace rz {

struct TAxisLabel {
    double Value = 0;
    QString Text;
};

// The labels of a logarithmic bottom axis from min to max: decades inside
// the range, plus the ends when they lie well away from the outer decades;
// only the two ends when the range lies inside one decade. No value
// (automatic labels) when min = max or the range is not finite and positive.
std::optional<std::vector<TAxisLabel>> LogAxisLabels(double min, double max);

// The values k·d (k = 2 … 9, d a decade from 0.01) between min and max that
// get a short minor tick on a logarithmic bottom axis, ascending.
std::vector<double> LogMinorTicks(double min, double max);

// An axis label in the chart's number style: a number whose magnitude is at
// least 1000 or at most 0.001 becomes mantissa (one digit, up to three
// decimals, trailing zeros dropped) + "E" + exponent ("1.5E3", "5E-4", "0"
// for zero); other texts stay as they are.
QString ChartLabelText(const QString& text);

// A value as the axes format it before the label style applies: fixed
// notation, at most nine decimals, no trailing zeros and no integer zero
// before the point (".5", "-.25", "1234.5"); a value rounding to nothing
// reads "0".
QString ChartValueText(double v);

// The values labelled on a logarithmic left axis from min to max: the
// decades inside the range, or with a label increment inc > 1 the values
// d·inc^k from the decade d at or below min; with fewer than two inside,
// the ends are added. Empty when the range is not finite and positive.
std::vector<double> LogLabelValues(double min, double max, double inc);

// Whether a click at p (data units) lies within g of the outline of the
// circle whose bounding box has the corners c1 and c2 (radius from the x
// extent).
bool NearEllipseOutline(QPointF c1, QPointF c2, QPointF p, double g);

// The chart colour list, from 1: red, lime, blue, yellow, fuchsia, maroon,
// …, repeating after the last.
QColor ChartColor(int index);

} // namespace rz
