// The polar plot: the first plotted curve as real part against the second
// as imaginary part, in one square axis system with a polar grid.
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <string>

namespace pp {

class Console;
struct PlotArrays;

namespace frames {
extern const FrameLayout POLAR; // polar001, polar012, polar1000
}

struct PolarPlot {
    int first = 1, last = 0;           // window of the plot arrays
    std::array<std::string, 4> titles; // 60 each
    std::string name;                  // 15: the first curve's name, printed on the page
    int counter = 0;                   // NPOLAR
};

// Draws columns 1 and 2 as they are on every enabled device; the plot arrays
// are not changed. Without two columns or a point in the window nothing is
// drawn and one line says so. Returns the base name, or empty when refused.
std::string POLAR(Console& con, const PlotSwitches& set, const PlotArrays& plot, const PolarPlot& a,
                  const PlotOutput& out = {});

} // namespace pp
