// The command loop: prompts, reading and normalising lines from the keyboard
// or a command file, comments, LOOP blocks, PAUSE, and the hand-over of each
// line to its handler.
#pragma once

#include "postproc/commands/console.h"
#include "postproc/commands/dispatch.h"
#include "postproc/commands/session.h"
#include "postproc/commands/startup.h"

namespace pp {

// The handlers of the loop's own commands (they steer it through the call's
// input) and of the plot path's.
void onAt(const CommandCall& c);
void onLoop(const CommandCall& c);
void onEndLoop(const CommandCall& c);
void onPause(const CommandCall& c);
void onRequest(const CommandCall& c); // "#", "$", "/": a plot request, in X-Y mode the X-Y one
void onPlot(const CommandCall& c);
void onGo(const CommandCall& c); // with the shaft switch on, the shaft study
void onFile(const CommandCall& c);
void onPl4(const CommandCall& c);
void onAutoScale(const CommandCall& c);
void onSet(const CommandCall& c);
void onShell(const CommandCall& c); // OS, "!", LINUX, MS-DOS

// Runs until STOP (or the end of keyboard input).
void runCommandLoop(Session& s, Console& con, NextPrompt first, const Routines& routines);

} // namespace pp
