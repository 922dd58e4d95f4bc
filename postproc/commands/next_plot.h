// The commands that set what the next plot request does instead of, or on
// top of, a plain drawing: toggles, derived-curve and analysis modes, the
// instead-of-plot exports (at once with ALL), JOIN, SCAN PLOT.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/dispatch.h"

namespace pp {

// The handlers: a toggle, a derived-curve or analysis mode, an export each
// finds its own switch and messages by the command it runs for.
void onToggle(const CommandCall& c);
void onMode(const CommandCall& c);
void onExport(const CommandCall& c);
void onJoin(const CommandCall& c);
void onScanPlot(const CommandCall& c);

// The column-width dialogue of the relay and CSV files (7 to 21 columns).
void columnWidth(Session& s, Console& con, int& width, const char* name);

} // namespace pp
