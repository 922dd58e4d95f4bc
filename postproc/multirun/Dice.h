// DICE: the statistics tables of an engine listing offered one after the
// other, read, summed up and drawn as histogram and probability plot.
#pragma once

#include "postproc/commands/dispatch.h"
#include "postproc/plot/DevicePass.h"

namespace pp {

class Console;
struct Session;

// Runs the command for the line in s.run.TYPED. Changes only the curve 1
// legend, the plot counter, the statistics table and the previous-line text.
void DICE(Session& s, Console& con, const PlotOutput& out = {});

// The DICE handler of the command loop.
void wireMultirun(CommandHandlers& handlers);

} // namespace pp
