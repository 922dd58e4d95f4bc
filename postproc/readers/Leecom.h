#pragma once
// The reader of a COMTRADE recording: a configuration file and its data file
// of the same stem, read into a fresh curve store and fresh channel tables.
#include "postproc/commands/session.h"
#include "postproc/readers/ReaderIo.h"

#include <string>

namespace pp {

// The pair of a chosen configuration name: the data file has the stem of the
// name's last component and the extension "dat" or "DAT", whichever exists
// ("dat" when neither does).
struct ComtradePair {
    std::string cfg, dat;
};
ComtradePair comtradePair(const std::string& cfgName);

// Reads the recording named by FILENAME. A recording that cannot be read
// throws PlotFileError naming the file and line; the store, the header state
// and the channel tables are then as they were.
ReadOutcome LEECOM(SharedData& data, const ReaderIo& io);

} // namespace pp
