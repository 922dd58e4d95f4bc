// The commands that change how the next plot looks or which part of the
// curves it shows: titles, multipliers, offsets, limits, the time window
// and unit, the extrema and level switches, the names choice, the X-Y mode.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/dispatch.h"

namespace pp {

// Adds the handlers of these commands; `plot` must outlive them.
void addPlotOptionHandlers(CommandHandlers& h, const PlotRoutines& plot);

} // namespace pp
