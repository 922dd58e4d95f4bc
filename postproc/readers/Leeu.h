#pragma once
// Readers of the record-framed plot-file variants: UNFORMATTED (each record
// between two 4-byte length words) and SALFORD UNF. (each record led by a
// length byte, or by 255 and a 4-byte length for long records).
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// Both read the file named by FILENAME into a fresh store and header state and
// put them in place only when the whole file was read. A file of several
// statistics runs is refused (MultiRun) and a file that does not fit its own
// records throws PlotFileError; both leave the program's store and header
// state as they were.
ReadOutcome LEEU(SharedData& data, const ReaderIo& io);
ReadOutcome LEES(SharedData& data, const ReaderIo& io);

} // namespace pp
