// SLOPE with a time: the slopes of the request's curves at that time, or
// (a negative time) the steepest falling and rising slope of each curve.
#pragma once

#include <span>

namespace pp {

class Console;
struct SharedData;

// Reads the stored curves (TPOINT, YDATA) over the points i1..i2 of the last
// drawing's window; the plot arrays are left as drawn. Curves are listed by
// their position in the request. T0 equal to 0 lists nothing.
void SLOPE(Console& con, const SharedData& data, double T0, int i1, int i2, std::span<const int> kcurve, int nolog);

} // namespace pp
