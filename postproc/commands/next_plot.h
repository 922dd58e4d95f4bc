// The commands that set what the next plot request does instead of, or on
// top of, a plain drawing: toggles, derived-curve and analysis modes, the
// instead-of-plot exports (at once with ALL), JOIN, SCAN PLOT.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/dispatch.h"

namespace pp {

// Adds the handlers of these commands; `plot` must outlive them.
void addNextPlotHandlers(CommandHandlers& h, const PlotRoutines& plot);

// The column-width dialogue of the relay and CSV files (7 to 21 columns).
void columnWidth(Session& s, Console& con, int& width, const char* name);

} // namespace pp
