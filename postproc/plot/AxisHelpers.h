// Axis steps, their rounding, the label-digit code and the plot font: the
// small helpers every drawing routine calls while it sets up an axis system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plotkit {
class PlotKit;
}

namespace pp {

// Round step m * 10^e (m one of 1, 2, 4, 5) that fits about five times into
// the range [a, b]; `ticks` gets the tick intervals of one step. An end that
// is negligible beside the other (ratio above 1e10) is set to 0 in the
// caller's variable. A zero-width range is searched as the range |a| (1 when
// a is 0); a non-finite range returns 1 at once with 5 ticks.
double ESCALA(double& a, double& b, int& ticks);

// Multiples of the step at or below (ROUNDD) and at or above (ROUNDE) x; a
// negative exact multiple goes one step further down, a positive one up.
double ROUNDD(double x, double step);
double ROUNDE(double x, double step);

// The value axis of a curve plot over the data extremes dmin..dmax: both 0
// become -1..1, equal ones start at 0; the rounded ends get one more step
// where the data would touch them. Given limits (lim1 != lim2) replace those
// ends; NOSYMM 0 makes the axis symmetric about 0.
struct ValueAxis {
    double lo = 0, hi = 1, step = 1;
    int ticks = 5;
};
ValueAxis curveValueAxis(double dmin, double dmax, double lim1, double lim2, int nosymm);

// Decade exponents of a logarithmic abscissa over the points first..last
// (1-based). A first abscissa of 0 becomes half the second, in place, so that
// every device and a script see the same points; points that are not positive
// are passed over for the ends. False when no point is positive.
bool logDecades(std::vector<double>& x, int first, int last, double& lo, double& hi);

// A short time axis is drawn in larger numbers: the factor `f` a drawing
// chose for the axis ending at `top` (1000 or more) grows by thousands until
// the numbers reach 1, so that 20 us read 0 .. 20 rather than 0 .. 0.02.
double timeAxisFactor(double top, double f);
// The title of a time axis whose numbers are `factor` times those of its
// title's unit: a title that is a time unit ("Time(s)", "Time (ms)", ...)
// names the unit of the numbers drawn; blank for any other title, which
// keeps the multiplier beside the axis.
std::string scaledTimeTitle(std::string_view title, double factor);

// The kit's automatic label digits (-2), whatever the axis holds.
void DIGIX(double start, double step, int& digits);

// Digits after the point of exponent-form labels that tell ticks `step`
// apart on an axis reaching `big` (a large offset with a small swing needs
// them all): at least `least`, at most the kit's 12.
int expLabelDigits(double big, double step, int least);

// Selects the plot font by its settings name ("DISALF", "COMPLX", "DUPLX",
// "TRIPLX", "SERIF", "HELVE"; case and padding as stored) or, for any other
// name, the font file when one is given. Call after disini.
void FUENTES(plotkit::PlotKit& kit, std::string_view fontName, std::string_view fontFile);

} // namespace pp
