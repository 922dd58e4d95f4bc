// The study and control commands: TRV, PCVP and STOP, and the slots of the
// routines the harmonic and study commands hand over to.
#pragma once

#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/dispatch.h"
#include "postproc/commands/startup.h"

namespace pp {

void trvCommand(Session& s, Console& con, const StudyRoutines& study);
// PCVP; `hooks` read the open file again afterwards.
void pcvpCommand(Session& s, Console& con, const StudyRoutines& study, const ReaderHooks& hooks);
// STOP: the log lines, the frame files of this run deleted, the end.
[[noreturn]] void stopCommand(Session& s, Console& con);

// Fills the slots whose routines exist: IDFOURD, SLIDE, HARTLEY, HHPLOT,
// XFILTER, WSURF, GWPLOT.
void wireStudyRoutines(StudyRoutines& routines);

// The handlers of TRV, PCVP and STOP.
void onTrv(const CommandCall& c);
void onPcvp(const CommandCall& c);
void onStop(const CommandCall& c);

} // namespace pp
