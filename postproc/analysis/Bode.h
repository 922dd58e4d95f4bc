// The Bode plot of one magnitude-angle pair of a frequency scan: the
// magnitude in decibels above, the angle below, over a logarithmic frequency
// axis (BODE), and the same two curves as a gnuplot script (GBODE).
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <string>

namespace pp {

class Console;
struct PlotArrays;

struct BodePlot {
    int first = 1, last = 0;            // window of the plot arrays
    std::array<std::string, 4> titles;  // 60 each; the script takes the first three
    std::string label;                  // 15: the pair's two names joined by "-"
    std::string FILENAME, PLOTDATE;
};

enum class BodeStatus { Drawn, Refused };

// Column 1 of YPLOT holds magnitudes, column 2 angles in degrees. Every
// magnitude of the window is checked first: a non-positive one gives the
// message, leaves the arrays as they were and refuses (the caller then
// writes no script). Otherwise column 1 is turned into decibels for good and
// drawn; points at or below 0 Hz have no place on the log axis and are left out.
BodeStatus BODE(Console& con, const PlotSwitches& set, PlotArrays& plot, int counter, const BodePlot& b,
                const PlotOutput& out = {});

// bodeplNN.gnu from the converted arrays.
void GBODE(Console& con, const PlotArrays& plot, int counter, const BodePlot& b, int NOGRID);

} // namespace pp
