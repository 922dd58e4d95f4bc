// All curves of a plot request in one axis system (COMPLOT): plot-file curves
// and COMTRADE channels, X-Y plots, logarithmic axes, and the harmonic bars
// of a frequency scan.
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <span>
#include <string>

namespace pp {

class Console;
struct PlotArrays;

struct SinglePlotArgs {
    int first = 1, last = 1;  // plotted points of XPLOT and YPLOT, 1-based
    int ncurve = 0;           // curves drawn (columns of YPLOT), 1..20
    int nplot = 0;            // plot counter, names the files
    std::array<std::string, 4> titles;
    std::span<const std::string> labels;  // legend text of each curve
    int labelLength = 15;                 // 15 plot-file curves, 32 COMTRADE channels
    int XYMODE = 0;                       // 1: XPLOT is the first requested curve
    std::string XTITLE, YTITLE;
    int LOGHZ = 0, HZAXIS = 0, IHSPL4 = 0, LOGX = -1;
    int LOGY = -1;                        // in; -1 for this drawing when a log axis is impossible
    int NFORSP = 40, JGABOR = 0;
    double FREQFR = 50;
    // Multiplier and offset of each request entry; in the X-Y mode entry 1
    // belongs to the abscissa and curve k to entry k + 1.
    std::span<const double> fact, offs;
    double xwin1 = 0, xwin2 = 0;          // x window; equal: none
    double ywin1 = 0, ywin2 = 0;          // y window; equal: none
    std::string FILENAME, TIME19;
};

// Draws on every enabled device. XPLOT is given back as it came, except a
// first abscissa of 0 on a logarithmic axis and the harmonic orders of a bar
// plot; YPLOT as it came. Returns the base name of the files, empty when
// nothing was drawn.
std::string COMPLOT(Console& con, const PlotSwitches& set, SinglePlotArgs& args, PlotArrays& plot,
                    const PlotOutput& out = {});

} // namespace pp
