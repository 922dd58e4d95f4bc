#pragma once
// The commands that read a text data file or dump the store: ADF, SCAN PL4
// and SCAN PLOT.
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/StudyRoutines.h"

namespace pp {

// ADF and SCAN PL4 in the command slots; SCAN PLOT through the plot routines' slot.
void wireReaderCommands(PlotRoutines& plot, StudyRoutines& study);

} // namespace pp
