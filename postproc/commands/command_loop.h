// The command loop: prompts, reading and normalising lines from the keyboard
// or a command file, comments, LOOP blocks, PAUSE, and the hand-over of each
// line to its handler.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/dispatch.h"
#include "postproc/commands/session.h"
#include "postproc/commands/startup.h"

namespace pp {

// The handlers of the loop's own commands and of the plot path; `extra`
// adds or replaces handlers of the commands other modules build.
CommandHandlers standardHandlers(const ReaderHooks& hooks, const PlotRoutines& plot);

// Runs until STOP (or the end of keyboard input).
void runCommandLoop(Session& s, Console& con, NextPrompt first, const CommandHandlers& handlers);

} // namespace pp
