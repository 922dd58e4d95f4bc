#pragma once
// What a plot-file reader needs around it: where its console and log lines go,
// how it pauses, and the error it throws for a file it cannot take.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace pp {

// A file that cannot be opened, or whose contents do not fit its own header.
// The message names the file and the field at fault; the program's curve store
// and header state are untouched when it is thrown.
class PlotFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a reader call ended when it did not throw.
enum class ReadOutcome {
    Read,      // the store and header state now describe the file
    MultiRun,  // a file of several statistics runs: refused, nothing replaced
    NoReader,  // the variant code starts no reader here
};

// Takes the data records of a plot file of fixed-size binary records
// (C-LIKE, PISA) as they are read, in place of the store's values: the
// reader then fills only the times, and whoever set the sink reads the
// values from the file where it needs them, without holding them all.
// Readers of other files fill the store and never call it.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Before the first record: the records start at byte `offset` (from 0),
    // each the time and `numvar` values, `width` bytes each.
    virtual void layout(std::int64_t offset, int width, int numvar) = 0;
    // Records first .. first + n - 1 (from 0) that the reader keeps, whole,
    // at p, in file order.
    virtual void records(const unsigned char* p, std::size_t n, std::int64_t first) = 0;
};

struct ReaderIo {
    std::ostream& console;
    // murvain.log; null where no log is open (the converter opens none).
    std::ostream* log = nullptr;
    // The converter's copy of the readers: its progress line shows whatever
    // NOLOG holds and its texts lack the inner blanks.
    bool converter = false;
    // Pause after a message the user must read; empty means no pause.
    std::function<void(double seconds)> wait;
    // Where the records go instead of the store's values; null: the store.
    RecordSink* records = nullptr;

    void pause(double seconds) const
    {
        if (wait)
            wait(seconds);
    }
};

// Trimmed at the right: blank-padded fixed texts are used up to their last
// non-blank character.
std::string rtrim(const std::string& s);

} // namespace pp
