// DICE: the statistics tables of an engine listing offered one after the
// other, read, summed up and drawn as histogram and probability plot.
#pragma once

#include "postproc/commands/StudyRoutines.h"
#include "postproc/plot/DevicePass.h"

namespace pp {

class Console;
struct Session;

// Runs the command for the line in s.run.TYPED. Changes only the curve 1
// legend, the plot counter, the statistics table and the previous-line text.
void DICE(Session& s, Console& con, const PlotOutput& out = {});

// DICE in its command slot, and the split (CMCP, 54321) in its own.
void wireMultirun(StudyRoutines& study);

} // namespace pp
