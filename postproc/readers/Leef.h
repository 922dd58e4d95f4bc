#pragma once
// Reader of the FORMATTED plot-file variant: a header line, fixed-column name
// and index lists, free-format data steps and a trailer of key lines.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// Reads the file named by FILENAME into a fresh store and header state and
// puts them in place only when the whole file was read. A file of several
// statistics runs is refused (MultiRun) and a short or malformed file throws
// PlotFileError naming the file and the line; both leave the program's store
// and header state as they were.
ReadOutcome LEEF(SharedData& data, const ReaderIo& io);

} // namespace pp
