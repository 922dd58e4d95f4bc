// Listings that measure the curves just drawn: the table of extrema of every
// plotted curve, and the zero crossings and peaks of the first one within the
// plot's time window.
#pragma once

#include <string>

namespace pp {

class Console;
struct Session;
struct PlotArrays;

// The extrema table of the request's curves (CMIN, CMAX, TCMIN, TCMAX as the
// plot path left them); COMTRADE input lists channel names.
void EXTREMA(Session& s, Console& con);

// What ZEROES and PEAKS read besides column 1 of the plot arrays.
struct FirstCurveScan {
    int npoint = 0;           // points of the plot arrays
    double TBEG = 0, TEND = 0; // window, in the unit of XPLOT
    int NTIME = 3;            // display unit: names the abscissa
    std::string name1, name2; // the curve's node names (6 each)
    int NRM = 22;             // lines per page
    int NOLOG = 0;
};

// Abscissas are printed as XPLOT holds them, already in the display unit.
void ZEROES(Console& con, const PlotArrays& plot, const FirstCurveScan& a);
void PEAKS(Console& con, const PlotArrays& plot, const FirstCurveScan& a);

} // namespace pp
