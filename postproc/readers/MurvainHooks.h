#pragma once
// The variant test and the readers as Murvain's start-up and file commands
// call them: console, log and pauses through the program's Console, names
// taken from its working folder.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <string>

namespace pp {

// Variant code of the file at `path` (0 when it cannot be told; a file that
// cannot be read is reported on the console first).
int testtiForMurvain(Session& s, Console& con, const std::string& path);

// Runs the reader of `kform` on FILENAME. A refused or damaged file is
// reported and leaves the store and header state of the previous file.
void readForMurvain(Session& s, Console& con, int kform);

} // namespace pp
