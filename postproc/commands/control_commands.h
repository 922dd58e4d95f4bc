// The study and control commands: the hand-overs to routines with dialogues
// of their own, TRV, PCVP and STOP.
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

// The handlers of AGFPLOT, PARAM, DIBCLP, PHASOR, SSO, CMCP/54321 (where
// no handler is there yet), TRV, PCVP and STOP; the arguments must outlive
// them.
void addControlHandlers(CommandHandlers& h, const StudyRoutines& study, const ReaderHooks& hooks);

} // namespace pp
