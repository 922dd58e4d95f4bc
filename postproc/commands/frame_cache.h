// CACHE: drawn plots kept as frame files, listed, deleted and drawn again
// together as one plot.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/dispatch.h"

namespace pp {

// The CACHE dialogue until END.
void cacheCommand(Session& s, Console& con, const PlotRoutines& plot);

// SAVE: the current plot as the next frame; false when there is no plot to
// keep yet (the dialogue then ends).
bool saveFrame(Session& s, Console& con);
// PLOT: asks for frames and draws them together.
void plotFrames(Session& s, Console& con, const PlotRoutines& plot);

void onCache(const CommandCall& c);

} // namespace pp
