#pragma once
// The commands that read a text data file or dump the store: ADF, SCAN PL4
// and SCAN PLOT.
#include "postproc/commands/dispatch.h"

namespace pp {

void wireReaderCommands(CommandHandlers& handlers);

} // namespace pp
