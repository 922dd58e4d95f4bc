// FOURIER, HARTLEY, THD and FILTER: the plot arrays the analyses read, the
// start-time and frequency dialogue, the analysis window and the fixed order
// of the analysis and plot calls.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/dispatch.h"

namespace pp {

// The scan table has room for this many frequencies.
constexpr int kScanTableRows = 2001;

// FOURIER (hartley false) or HARTLEY on the current request.
void fourierCommand(Session& s, Console& con, const PlotRoutines& plot, const StudyRoutines& study, bool hartley);
void thdCommand(Session& s, Console& con, const StudyRoutines& study);
void filterCommand(Session& s, Console& con, const StudyRoutines& study);

// The handlers of the four commands.
void onFourier(const CommandCall& c);
void onHartley(const CommandCall& c);
void onThd(const CommandCall& c);
void onFilter(const CommandCall& c);

// GO's hand-over in harmonic-source mode; `plot` and `study` must outlive it.
void wireHarmonicSources(PlotRoutines& plot, const StudyRoutines& study);

} // namespace pp
