#pragma once
// The values of a binary plot file read from the file itself where the
// export needs them, instead of from a curve store that holds them all.
// While the reader passes over the records once, the ranges of the channels
// are gathered; the data writers then read the records again, a block at a
// time, as they build theirs. A store would take fresh memory as large as
// the file, and the kernel's clearing of that memory costs more than reading
// the file a second time from the page cache.
#include "converter/Comtrade.h"
#include "postproc/commands/curve_values.h"
#include "postproc/readers/ReaderIo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cv {

class RecordFile : public pp::RecordSink {
public:
    // The file the reader reads; it is opened again when a reader hands
    // over its records.
    explicit RecordFile(std::string path);
    ~RecordFile() override;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    void layout(std::int64_t offset, int width, int numvar) override;
    void records(const unsigned char* p, std::size_t n, std::int64_t first) override;

    // True once a reader handed over its records.
    bool used() const { return width_ != 0; }
    // Records handed over so far.
    std::int64_t count() const { return count_; }
    // The channels' ranges over the records handed over, as a store of the
    // same values gives them.
    std::vector<ColumnRange> ranges() const;

    // Bytes of one record.
    std::size_t recordSize() const { return recordSize_; }
    // Records first .. first + m - 1 read again into `raw`, the caller's
    // buffer; returns where they start. Each record's time must still be
    // the one the reader gave `times`: a file that changed or shrank since
    // throws ExportError. Safe to call from several threads at once.
    const unsigned char* read(std::int64_t first, std::size_t m, const pp::Samples& times,
                              std::vector<unsigned char>& raw) const;
    // The values of the record at p, widened to double as a store holds them.
    void values(const unsigned char* p, double* y) const;

private:
    template <class T>
    void gather(const unsigned char* p, std::size_t n, std::int64_t first);
    [[noreturn]] void changed() const;

    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
    std::int64_t offset_ = 0;
    int width_ = 0;
    std::size_t numvar_ = 0;
    std::size_t recordSize_ = 0;
    std::int64_t count_ = 0;
    // Per channel: the least and largest finite value, the first zero met
    // (its sign decides a zero extreme) and the first value that is not
    // finite (-1: none).
    std::vector<double> low_, high_, firstZero_;
    std::vector<char> zeroSeen_;
    std::vector<std::int64_t> missing_;
    // Per channel while a block is gathered: a zero or a value that is not
    // finite was met in it.
    std::vector<char> zeroIn_, badIn_;
};

} // namespace cv
