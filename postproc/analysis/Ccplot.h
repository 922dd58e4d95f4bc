// The curves an analysis leaves in the plot arrays (the distortion against
// time, a synthesised waveform) in one axis system on every enabled device
// (CCPLOT), and one-frame curves as a gnuplot script (GGPLOT), which the
// command loop also writes after its single-curve plots.
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <string>
#include <vector>

namespace pp {

class Console;
struct PlotArrays;

struct AnalysisPlot {
    int IFIRST = 1, ILAST = 0;           // points of XPLOT / YPLOT
    int NCURV = 1;                       // curves: columns 1..NCURV of YPLOT, at most 20
    int KPLOT = 0;                       // the general plot counter: names the files
    std::array<std::string, 4> titles;   // 60 each; the script takes the first three
    std::vector<std::string> legends;    // 15 each, one per curve
    std::string xtitle;                  // 60; blank is "Time (s)"
    std::string ytitle;                  // 50
    int IXY = 0;    // 1: XPLOT holds the first request curve, the abscissa of the others
    int ILOGF = 0;  // -1 when the abscissa is log10 of frequency
    int IFREQ = 0;  // 1 when the abscissa is frequency in hertz
    int LOGX = -1, LOGY = -1;
    double XLIM1 = 0, XLIM2 = 0;         // equal: automatic
    double YLIM1 = 0, YLIM2 = 0;         // equal: automatic
    std::vector<double> FACT, OFFS;      // one per request curve, the X-Y abscissa first
    std::string FILENAME, PLOTDATE;
};

// Draws on every enabled device; XPLOT and YPLOT are left as they came. A
// reversed pair of horizontal limits is swapped in `a`; a logarithmic value
// axis over a value not above 0 is refused for this plot with a message, the
// LOGY switch staying as the user set it.
void CCPLOT(Console& con, const PlotSwitches& set, AnalysisPlot& a, const PlotArrays& plot,
            const PlotOutput& out = {});

// murvaiNN.gnu from copies: the percent mode and the logarithmic abscissa's
// first point change neither the plot arrays nor `a`; a logarithmic value
// axis is set only when every value written is above 0. Uses NOGRID,
// NOSYMBOL, NOBARS and NOPERC of `set`.
void GGPLOT(Console& con, const PlotSwitches& set, const AnalysisPlot& a, const PlotArrays& plot);

} // namespace pp
