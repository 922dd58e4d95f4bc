#pragma once
// The reader of a single-file COMTRADE recording (.cff): configuration,
// information, header and data sections in one file, each opened by its
// marker line.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

#include <istream>
#include <limits>
#include <string>

namespace pp {

// How the file's lines end, from its first 100 bytes: 0 when a CR is among
// them (CR LF), else 1 (LF). The stream is left at its start.
int TESTLIN(std::istream& in);

// One line in the given mode, without its end; false when the stream is at
// its end before the line. A line longer than `maxLen` is given as its first
// maxLen + 1 characters and the reading stops there.
bool LEELIN(std::string& line, std::istream& in, int mode,
            std::size_t maxLen = std::numeric_limits<std::size_t>::max());

// Reads the file FILENAME names, as named, into a fresh store and fresh
// channel tables. A recording that cannot be read throws PlotFileError
// naming the file and line; the store, header and channel tables are then
// as they were.
ReadOutcome LEECFF(SharedData& data, const ReaderIo& io);

} // namespace pp
