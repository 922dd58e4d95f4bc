// A quantity of a line or cable model against frequency, one curve per mode
// or per variant compared (CPPLOT), and the same plot as a gnuplot script
// (GPPLOT). Each numbers its files with a counter of its own that the caller
// keeps for the whole run.
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <string>
#include <vector>

namespace pp {

class Console;

struct ParameterPlot {
    std::vector<double> freq;                 // abscissa, Hz
    std::vector<std::vector<double>> curves;  // one per curve, a value per frequency
    std::string title1, title2;               // 60 each
    std::string xName = "Frequency (Hz)", yName;  // 15 each
    std::vector<std::string> names;           // legend text of each curve (22)
    int xScale = -1;                          // negative: logarithmic X axis
    int yScale = -1;                          // negative: logarithmic Y axis; set to 1 when impossible
    int legendPos = 7;                        // 6 lower right, 7 upper right, 8 upper left
};

// The kit draws at most this many curves.
constexpr std::size_t kParameterCurves = 20;

// Raises `counter` and draws on every enabled device (parame01 ... parame99,
// param100 ...). May set plot.yScale to 1. Returns the base name.
std::string CPPLOT(Console& con, const PlotSwitches& set, int& counter, ParameterPlot& plot,
                   const PlotOutput& out = {});

// Raises `counter` and writes the script parameNN.gnu.
void GPPLOT(Console& con, int& counter, const ParameterPlot& plot);

} // namespace pp
