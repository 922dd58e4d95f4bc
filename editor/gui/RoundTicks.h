#pragma once
// Value axes labelled on round numbers (1, 2, 2.5 or 5 times a power of
// ten, counted from zero) with just the decimals those numbers need: never
// "46688.8" on an axis to 233444, never "-0.0". The chart's own value labels
// would sit at equal fractions of whatever range the data gave.
#include <QString>

#include <vector>

class QValueAxis;

namespace rz {

// The round step for about `labels` labels over `range`.
double RoundTickStep(double range, int labels = 5);
// The multiples of `step` from `lo` to `hi`, each computed on its own so
// that zero is exactly zero.
std::vector<double> RoundTicks(double lo, double hi, double step);
// The label of tick `v` on an axis of ticks `step` apart.
QString RoundTickText(double v, double step);
// A value axis (a category axis underneath) that labels round ticks and
// follows every later change of its range.
QValueAxis* NewRoundTickAxis(int labels = 5);

} // namespace rz
