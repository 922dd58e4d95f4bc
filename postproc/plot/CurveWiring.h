// The curve computations of this library in the command loop's slots: the
// derived-curve request, the measurements after a drawing, the slope
// listing, the impedance curve and the polar plot.
#pragma once

namespace pp {

struct PlotRoutines;

// Fills GETFUNC, EXTREMA, ZEROES, PEAKS, SLOPE, IMPED and POLAR. The
// impedance curve's start time and frequency live with the wired slot.
void wireCurveComputations(PlotRoutines& routines);

} // namespace pp
