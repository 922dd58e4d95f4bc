// The curves of a plot request in separate windows, one axis system per
// curve stacked on one page (MCCPLOT), and the same plot as a gnuplot script
// (MGGPLOT).
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <span>
#include <string>

namespace pp {

class Console;
struct PlotArrays;

// What the command loop hands over for one drawing of a request.
struct CurvePlotArgs {
    int first = 1, last = 1;  // plotted points of XPLOT and YPLOT, 1-based
    int ncurve = 0;           // curves = windows
    int nplot = 0;            // plot counter, names the files
    std::array<std::string, 4> titles;  // SUPTIT, TITLE2, TITLE3, TITLE4
    std::span<const std::string> names;   // legend name of each curve (15, channels 32)
    std::span<const std::string> labels;  // vertical-axis name of each window (VARLAB)
    std::string xlabel;                   // shared abscissa name (60)
    int LOGHZ = 0, HZAXIS = 0, LOGX = -1, LOGY = -1;
    std::span<double> fact;               // multipliers; the 10^6 rescale changes them
    std::span<const double> offs;
    double TBEG = 0, TEND = 0;            // equal: the data's own range
    std::span<const double> ylim1, ylim2; // per-window limits; equal: automatic
    std::string FILENAME, TIME19;
};

// Draws on every enabled device. Changes plot.XPLOT (time scaling, the first
// abscissa of a logarithmic axis), plot.YPLOT and args.fact (the 10^6 rescale)
// as the script written next expects. Returns the base name of the files.
std::string MCCPLOT(Console& con, const PlotSwitches& set, CurvePlotArgs& args, PlotArrays& plot,
                    const PlotOutput& out = {});

// The channels of a COMTRADE recording in stacked windows: the same drawing
// as MCCPLOT with smaller characters (0.9 CSIZE), 32-character legends and
// the channel form of the factor legend.
std::string COMMCCPLOT(Console& con, const PlotSwitches& set, CurvePlotArgs& args, PlotArrays& plot,
                       const PlotOutput& out = {});

// Writes the gnuplot script base name + ".gnu" of the same plot. TITLE4 and
// the multipliers are not written.
void MGGPLOT(Console& con, const PlotSwitches& set, const CurvePlotArgs& args, PlotArrays& plot);

} // namespace pp
