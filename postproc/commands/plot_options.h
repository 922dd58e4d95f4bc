// The commands that change how the next plot looks or which part of the
// curves it shows: titles, multipliers, offsets, limits, the time window
// and unit, the extrema and level switches, the names choice, the X-Y mode.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/dispatch.h"

namespace pp {

void onLabel(const CommandCall& c);
void onFactor(const CommandCall& c); // the answer AUTO scales as AUTO SCALE does
void onOffset(const CommandCall& c);
void onRescale(const CommandCall& c);
void onLimits(const CommandCall& c);
void onTime(const CommandCall& c);    // then draws
void onAllTime(const CommandCall& c); // then draws
void onTimeUnits(const CommandCall& c);
void onTimespan(const CommandCall& c);
void onExtrema(const CommandCall& c);
void onLevel(const CommandCall& c);
void onName(const CommandCall& c);
void onXyPlot(const CommandCall& c);
void onVector(const CommandCall& c);

} // namespace pp
