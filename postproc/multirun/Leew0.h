#pragma once
// The WIDE reader of a plot-file series: the first file's headings stand for
// the whole series, the later files hold their points from their first line.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

namespace pp {

// Reads FILENAME, file `position` of its series (1 for the first). A later
// file keeps the names, types and sizes that the first file left in the
// store. A file that is not a series file (a record that is no number, fewer
// points than the first file, a pair list longer than NUMVAR) throws
// PlotFileError naming the file and line; the store is then as it was.
ReadOutcome LEEW0(SharedData& data, const ReaderIo& io, int position);

} // namespace pp
