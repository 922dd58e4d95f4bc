// The harmonic spectrum of the last one-period analysis as a bar chart on
// every enabled device, redrawn with another vertical maximum as often as the
// user asks (FFPLOT), and the same spectrum as a gnuplot script (GFFPLOT).
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <string>
#include <vector>

namespace pp {

class Console;

struct SpectrumPlot {
    int NH = 0;                          // bars: harmonics 0..NH-1
    int KPLOT = 0;                       // the general plot counter: numbers the files
    std::array<std::string, 4> titles;   // 60 each
    std::string legend;                  // name of the analysed curve
    int legendWidth = 15;                // 15, or 32 for COMTRADE channels
    std::string ylabel;                  // 50; the first 20 are shown
    int KFILE = 0;                       // 1 while answers come from the command file
    std::string FILENAME, PLOTDATE;
};

// Ends at once with a message when every amplitude is zero. A shading
// pattern above 20 is set to 0 in `set` (the caller keeps it).
void FFPLOT(Console& con, PlotSwitches& set, const std::vector<double>& HARMAMP, const SpectrumPlot& plot,
            const PlotOutput& out = {});

// The same bar chart and peak dialogue under another frame row (the Hartley
// amplitudes are drawn alike).
void harmonicBarPlot(Console& con, PlotSwitches& set, const std::vector<double>& HARMAMP, const SpectrumPlot& plot,
                     const FrameLayout& layout, const PlotOutput& out = {});

// murvaiNN.gnu (same counter as the plot).
void GFFPLOT(Console& con, const std::vector<double>& HARMAMP, const SpectrumPlot& plot, int NOGRID);

} // namespace pp
