#pragma once
// Reader of the C-LIKE plot-file variant.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

#include <cstdint>
#include <string>

namespace pp {

// Reads the file named by FILENAME into a fresh curve store and header state
// and puts them in place of the program's only when the whole file was read.
// A file of several statistics runs is refused (MultiRun) and a file that does
// not fit its own header throws PlotFileError; both leave the program's store
// and header state as they were.
ReadOutcome LEEC(SharedData& data, const ReaderIo& io);

// Size of the named file in bytes, or -1 when there is no such file.
std::int64_t FILSIZ(const std::string& name);

} // namespace pp
