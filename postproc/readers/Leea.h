#pragma once
// The ADF command's reader of ASCII data files: a time-step line, a line of
// column names, and the points in free format.
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

#include <string>
#include <vector>

namespace pp {

// Reads the ADF file `path` into a fresh store (every column a branch
// voltage) and puts it in place only when the whole file was read; `names`
// receives the variables' names (13 characters at most). `asked` marks a file
// the user was asked for (JGABOR 1). FILENAME becomes `path`. A short or
// malformed file throws PlotFileError naming the file and the line.
ReadOutcome readAdf(SharedData& data, const ReaderIo& io, const std::string& path, bool asked,
                    std::vector<std::string>& names);

// The ADF command: reads FILENAME when it names a file, else asks for one
// (END gives up and leaves everything as it was). The legend list receives
// the first 20 names. True when a file was read.
bool LEEA(Session& s, Console& con);

} // namespace pp
