// One period of a curve through the discrete Hartley transform: the two
// components of every harmonic, their even and odd combinations, amplitude,
// phase and fraction of the fundamental (HARTLEY); and the amplitudes as a
// bar chart that the user may redraw with another top (HHPLOT).
#pragma once

#include "postproc/analysis/Dfourd.h"
#include "postproc/analysis/Ffplot.h"

namespace pp {

inline constexpr int kHartleyHarmonics = 3000;

// Rows i0..i0+N-1 of column 1 of YPLOT. NFORSP above 3000 is lowered to
// 3000 for good. HARTA / HARTB get H(+) and H(-) and HARMAMP the amplitudes
// of harmonics 0..3000 (index n), all allocated anew. mode (NOLOG): 0 screen
// and log, 1 screen, -1 silent. A refused window changes nothing; with no
// fundamental every ratio is 0, nothing is zeroed beside it, and one line
// says so. FREQFR only takes part in the window check.
FourierStatus HARTLEY(Console& con, const PlotArrays& plot, AnalysisResults& res, int i0, int N, int& NFORSP,
                      double FREQFR, int NOLOG);

// The amplitudes of harmonics 0..plot.NH-1 as bars (the legend 15 wide). A
// shading pattern above 20 is set to 0 in `set`.
void HHPLOT(Console& con, PlotSwitches& set, const std::vector<double>& HARMAMP, const SpectrumPlot& plot,
            const PlotOutput& out = {});

} // namespace pp
