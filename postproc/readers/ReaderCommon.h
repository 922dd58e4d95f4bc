#pragma once
// Steps that the binary plot-file readers share: the data-record pass into a
// fresh store, the size repair by counting, the progress line and the
// console/log lines about multi-run files and repaired sizes.
#include "postproc/commands/session.h"
#include "postproc/readers/PlotFile.h"
#include "postproc/readers/ReaderIo.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pp {

// Writes one line to the log while NOLOG is 0 and a log is open.
void logLine(const ReaderIo& io, const PlotHeader& hdr, const std::string& line);
// A log line of a 7-character label and an integer right-justified in 12 columns.
std::string labelInt(const char* label, long long value);
// One labelInt log line per pair, in order.
void logLabelInts(const ReaderIo& io, const PlotHeader& hdr,
                  std::initializer_list<std::pair<const char*, long long>> lines);

// The progress line of the readers, every 1000 points.
void showProgress(const ReaderIo& io, const PlotHeader& hdr, std::int64_t point);
// The progress line of the last point read, when the lines shown so far
// (every thousandth point) stop short of it.
void finishProgress(const ReaderIo& io, const PlotHeader& hdr, std::int64_t points);

// Console lines for a file of several statistics runs; `runs` < 0 means the
// count is unknown (a time that goes backwards).
void multiRunMessage(const ReaderIo& io, int runs);

// The closing log lines of the binary readers: the record counts and sizes
// (I4 .. ISUMA), and the header's plot flags (L4FULL .. NPOWER). Each reader
// writes them in its own order around its NEWPL4 line.
void logSizeLines(const ReaderIo& io, const PlotHeader& hdr, std::int64_t isize, std::int64_t isuma);
void logFlagLines(const ReaderIo& io, const PlotHeader& hdr);

// "field (v)", the start of a message about a count or code read from a file.
std::string fieldValue(const char* field, long long v);

// The integer after the first "=" of a key record, read as one free-format
// value: leading blanks skipped, ended by a blank, comma, slash or the end.
// False when there is no integer or it does not fit an int.
bool keyValue(const std::string& text, int& value);

// Console and log lines after the data size was repaired by counting.
void sizeRepairMessage(const ReaderIo& io, const PlotHeader& hdr, std::int64_t isuma, const char* variant,
                       std::int64_t badLast);

// Counts whole records from byte offset on, up to the first one whose time is
// negative, at most `limit`.
std::int64_t countRecords(PlotFile& file, std::int64_t offset, std::int64_t recordSize, bool full, std::int64_t limit);

// Reads the data records one after another from `offset` into the store
// columns: 4-byte values into a store sized for 4-byte values, else widened
// to double; with a sink, the records go to the sink instead and the store
// gets only their times. After each record
// onRecord(q, time) runs (q counting from 1); it returns false to stop. The
// records must have been checked to lie inside the file. Returns the records
// read.
template <class OnRecord>
std::int64_t readDataRecords(PlotFile& file, std::int64_t offset, std::int64_t count, int numvar, bool full,
                             CurveStore& store, OnRecord onRecord, RecordSink* sink = nullptr);

// Sizes the fresh store's per-variable names, lists and types for `numvar`
// variables, all blank or zero.
void allocateVariables(CurveStore& store, int numvar);

// What the binary readers hold while they read: the new header and store are
// built apart from the shared data and put in place only once the whole file
// has been read, so a failing read leaves the previous plot as it was.
class BinaryReader {
protected:
    BinaryReader(SharedData& data, const ReaderIo& io)
        : data_(data), io_(io), file_(rtrim(data.FILENAME)), hdr_(data.hdr)
    {
    }

    // Puts the new header and store in place.
    ReadOutcome adopt()
    {
        data_.hdr = std::move(hdr_);
        data_.curves = std::move(store_);
        return ReadOutcome::Read;
    }

    SharedData& data_;
    const ReaderIo& io_;
    PlotFile file_;
    PlotHeader hdr_;
    CurveStore store_;
};

// Sizes the fresh store's data arrays for `rows` points (the names and lists
// are sized by the readers themselves); `single` keeps the values in 4 bytes.
// Without `values` only the times get room (the values go to a RecordSink).
void allocatePoints(CurveStore& store, std::int64_t rows, int numvar, bool single = false, bool values = true);
// Shortens the store to its first `rows` points, moving the columns together.
void keepPoints(CurveStore& store, std::int64_t rows, int numvar);

// Implementation of the template.
void readChunk(PlotFile& file, std::int64_t offset, std::vector<unsigned char>& buf, std::size_t bytes);
// Widens the values of n records at p (record size (numvar + 1) * width) into
// the store columns y (rows entries each) from row row0 on.
void transposeRecords(const unsigned char* p, std::size_t n, std::size_t numvar, bool full, double* y,
                      std::size_t rows, std::size_t row0);
// The same for 4-byte records into 4-byte columns.
void transposeRecords(const unsigned char* p, std::size_t n, std::size_t numvar, float* y, std::size_t rows,
                      std::size_t row0);

// Turns consecutive blocks of 4-byte records around into 4-byte columns.
// Where the processor has 512-bit registers, every 64-byte line of a column
// is written once, whole, around the cache: the store is far larger than
// any cache, its fresh pages were cleared by the kernel long before their
// lines are filled, and a plain store would first fetch each line again.
// The points of a column's last, partly filled line are held between
// blocks; finish() writes them.
class SingleColumns {
public:
    // Columns of `rows` points each, one after another from y, filled from
    // row `first` on.
    SingleColumns(float* y, std::size_t rows, std::size_t numvar, std::size_t first = 0);
    // The next n records (of numvar values after the time) at p, into the
    // rows after those added before.
    void add(const unsigned char* p, std::size_t n);
    // Writes what is held back; the columns are complete after it.
    void finish();

private:
    float* y_;
    std::size_t rows_, numvar_;
    std::size_t done_; // rows before the next one added
    bool streamed_ = false;
    bool open_ = false;       // lines held back
    std::vector<float> held_; // the last sixteen points of each column
};

// The records of a data block that one read takes: large reads, but a
// block small enough to be turned around while it is still in the cache;
// records are rows in the file and columns in the store. Whole groups of
// sixteen records per block leave the few records turned around one by one
// to the last block.
inline std::size_t recordsPerRead(std::size_t recordSize)
{
    return std::max<std::size_t>(16, (std::size_t(1) << 19) / recordSize / 16 * 16);
}

// True when a real of the block (`bytes` of little-endian reals, of 8 bytes
// with `full`, else of 4) is not a finite number.
bool anyNotFinite(const unsigned char* p, std::size_t bytes, bool full);

// How many threads share the reading of a data block of `bytes` into a
// store: one for a small block or a process on one core.
int recordReaders(std::int64_t bytes);

// Records first .. first + n - 1 (from 0) of the data block at `offset`
// into the store: their times and their values, shared out among
// buffers.size() threads, each with its own buffer (kept from call to call).
// Each thread reads its own records and writes only their rows, the kernel
// copying and the fresh store's first use included.
void fillRecordsTogether(PlotFile& file, std::int64_t offset, std::int64_t first, std::size_t n, std::size_t numvar,
                         bool full, CurveStore& store, std::vector<std::vector<unsigned char>>& buffers);

template <class OnRecord>
std::int64_t readDataRecords(PlotFile& file, std::int64_t offset, std::int64_t count, int numvar, bool full,
                             CurveStore& store, OnRecord onRecord, RecordSink* sink)
{
    const std::size_t width = full ? 8 : 4;
    const std::size_t nv = static_cast<std::size_t>(std::max(numvar, 0));
    const std::size_t rs = width * (nv + 1);
    const std::size_t perChunk = recordsPerRead(rs);
    double* t = store.TPOINT.data();

    // Into the store: the threads (one for a small block) fill a band of
    // records, then this one hands their times to onRecord in order. A stop
    // inside a band leaves rows after it filled, which the caller drops with
    // the others.
    if (!sink) {
        const int readers = recordReaders(count * static_cast<std::int64_t>(rs));
        std::vector<std::vector<unsigned char>> buffers(static_cast<std::size_t>(readers));
        const std::int64_t perBand = static_cast<std::int64_t>(
            std::max(perChunk * static_cast<std::size_t>(readers), (std::size_t(64) << 20) / rs / 16 * 16));
        std::int64_t q = 0;
        while (q < count) {
            const std::int64_t n = std::min(count - q, perBand);
            fillRecordsTogether(file, offset, q, static_cast<std::size_t>(n), nv, full, store, buffers);
            for (std::int64_t r = q; r < q + n; ++r)
                if (!onRecord(r + 1, t[r]))
                    return r + 1;
            q += n;
        }
        return q;
    }

    // To the sink, which takes each block up to the record that stops.
    std::vector<unsigned char> buf;
    std::int64_t q = 0;
    while (q < count) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count - q, static_cast<std::int64_t>(perChunk)));
        readChunk(file, offset + q * static_cast<std::int64_t>(rs), buf, n * rs);
        const unsigned char* p = buf.data();
        const std::size_t row0 = static_cast<std::size_t>(q);
        std::size_t kept = n;
        for (std::size_t r = 0; r < n; ++r) {
            t[row0 + r] = full ? lef64(p + r * rs) : lef32(p + r * rs);
            if (!onRecord(q + static_cast<std::int64_t>(r) + 1, t[row0 + r])) {
                kept = r + 1;
                break;
            }
        }
        sink->records(p, kept, q);
        q += static_cast<std::int64_t>(kept);
        if (kept < n)
            break;
    }
    return q;
}

// The name table of a plot file: entry i >= 1 is the second list (NTOT
// names), then the first list (MAXBUS names), then the first list again from
// the first bus number on. False when the table holds no entry i.
struct NameLists {
    const std::vector<std::string>& first;
    const std::vector<std::string>& second;
    const std::vector<std::int32_t>& busnums;
    std::int64_t ntot, maxbus;

    bool entry(std::int64_t i, std::string& name) const;
    // First-list name at the bus number of bus-number entry `pos` (from 1).
    bool byBusNumber(std::int64_t pos, std::string& name) const;
};

} // namespace pp
