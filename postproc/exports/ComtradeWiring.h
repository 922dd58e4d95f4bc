#pragma once
// COMTRADE input and the COMTRADE command in Murvain's slots: the channel
// list, the channel requests, the command and the export at the next plot.
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/startup.h"

namespace pp {

void wireComtrade(ReaderHooks& hooks, PlotRoutines& plot, StudyRoutines& study);

} // namespace pp
