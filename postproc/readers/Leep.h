#pragma once
// Reader of the C-LIKE PISA plot-file variant.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// As LEEC: fills a fresh store and header state from FILENAME and puts them in
// place only when the whole file was read; MultiRun and PlotFileError leave
// the program's store and header state as they were.
ReadOutcome LEEP(SharedData& data, const ReaderIo& io);

} // namespace pp
