// Plot requests and the drawing path: the request line chooses the curves,
// GO builds the plot arrays, runs the one-shot outputs, the derived curves
// and the transforms in their fixed order, and draws.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <string>

namespace pp {

// A request line ("#", "$" or "/", or PLOT) while the X-Y mode is off, and
// every PLOT line.
void plotRequest(Session& s, Console& con, const PlotRoutines& r, std::string line);
// A request line in X-Y mode: the first curve is the abscissa.
void xyRequest(Session& s, Console& con, const PlotRoutines& r, std::string line);

// The arguments of a drawing of the plot arrays as the request state holds them.
DrawSettings drawSettings(const Session& s, int ifirst, int ilast, int ncurve, int nplot);

// GO (also the continuation of TIME and ALL TIME).
void GO(Session& s, Console& con, const PlotRoutines& r);
// AUTO SCALE, and the AUTO answer of FACTOR.
void autoScale(Session& s, Console& con, const PlotRoutines& r);

// Legend of variable k of a plot-file or ASCII-data request (15
// characters); a negative sign reverses it.
std::string curveLegend(const Session& s, int k, double sign);

// Label of a display unit (NTIME 1 to 7), 14 characters.
std::string unitLabel(int ntime);
// The horizontal axis's title of a plot against time or frequency: the
// user's label, or the label of the unit the numbers are drawn in while the
// label is blank or still the initial "Time(s)".
std::string timeAxisTitle(const NextPlotState& n, int ntime);
// Name of a function code of a function request, 10 characters.
std::string functionName(int code);

// The level-crossing table of the last drawing.
void levelTable(Session& s, Console& con);

} // namespace pp
