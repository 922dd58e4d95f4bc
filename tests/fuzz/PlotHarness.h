#pragma once
// The plot-file readers as Murvain's file command calls them, on a fresh
// store each time, with console and log lines discarded and no pauses.
#include "postproc/readers/PlotReaders.h"
#include "tests/fuzz/MemoryFile.h"

#include <ostream>

namespace fuzz {

inline void readPlot(int kform, const uint8_t* data, size_t size)
{
    static MemoryFile file;
    file.set(data, size);
    std::ostream discard(nullptr);
    pp::SharedData shared;
    shared.KFORM = kform;
    shared.FILENAME = file.path();
    const pp::ReaderIo io{discard, &discard, false, {}};
    try {
        pp::readPlotFile(shared, io);
    } catch (const pp::PlotFileError&) {
        // A refusal naming the file is the reader's answer to a bad file.
    }
}

} // namespace fuzz
