// The multi-run split command (54321, CMCP): asks for the multi-run plot
// file, finds its variant and hands it to that variant's splitter.
#pragma once

#include "postproc/commands/StudyRoutines.h"

#include <string>

namespace pp {

class Console;
struct Session;

// The command for the command line `line`; answers come from the command
// file while `kfile` is 1. Writes the run files; a damaged input gives one
// message and no run file.
void LEE54(Session& s, Console& con, const std::string& line, int kfile);

// The split command in its command slot.
void wireSplit(StudyRoutines& study);

} // namespace pp
