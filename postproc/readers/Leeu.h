#pragma once
// Reader of the UNFORMATTED plot-file variant: each record between two
// 4-byte length words.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// Reads the file named by FILENAME into a fresh store and header state and
// puts them in place only when the whole file was read. A file of several
// statistics runs is refused (MultiRun) and a file that does not fit its own
// records throws PlotFileError; both leave the program's store and header
// state as they were.
ReadOutcome LEEU(SharedData& data, const ReaderIo& io);

} // namespace pp
