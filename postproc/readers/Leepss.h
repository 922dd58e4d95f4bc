#pragma once
// Reader of PSS curve files: a channel count, names in 32-column fields, two
// titles, and per time step a step record and the values in groups of ten.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// Reads the file FILENAME names into a fresh store (every channel a current,
// first name "PSS") and puts it in place only when the whole file was read; a
// missing, short or malformed file throws PlotFileError naming the file and
// the line, with the program's store left as it was.
ReadOutcome LEEPSS(SharedData& data, const ReaderIo& io);

} // namespace pp
