#pragma once
// Reader of CSV curve files: up to three header lines (types, names, second
// names), one line per point, an end marker and a block of plot-file keys.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// Reads the file named by FILENAME into a fresh store and puts it in place
// only when the whole file was read; a short or malformed file throws
// PlotFileError naming the file and the line, with the program's store left
// as it was. It does not look at KFORM.
ReadOutcome LEECSV(SharedData& data, const ReaderIo& io);

} // namespace pp
