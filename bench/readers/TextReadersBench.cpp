// Reading 200 MB CSV and FORMATTED files into the curve store, beside fread
// plus strtod over the same bytes, all reported in bytes per second.
#include "postproc/readers/Leecsv.h"
#include "postproc/readers/Leef.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Decimal megabytes, 200,000,000 bytes. It is a lower bound: the last row written carries the file
// past it.
constexpr std::int64_t kTargetBytes = 200LL * 1000 * 1000;
constexpr int kVariables = 20;

// One row of values: the time and kVariables values in exponent form.
std::string row(std::int64_t q, const char* sep, int perLine)
{
    // Value 0 is the time and the others are offset by their own number, so columns differ: at q =
    // 1000 the time is 0.001 and value 2 is 2 + 1 = 3. A line break replaces the separator before
    // each value whose number is a multiple of perLine. With perLine 5 the 21 values take four
    // lines of five and one line of one.
    std::string s;
    char buf[32];
    for (int k = 0; k <= kVariables; ++k) {
        const double v = k == 0 ? static_cast<double>(q) * 1e-6 : k + static_cast<double>(q) * 1e-3;
        std::snprintf(buf, sizeof buf, "%.8E", v);
        if (k > 0)
            s += (k % perLine == 0) ? "\n" : sep;
        s += buf;
    }
    return s + "\n";
}

class TextFiles {
public:
    TextFiles()
    {
        const auto tmp = std::filesystem::temp_directory_path();
        const std::string pid = std::to_string(::getpid());
        csv_ = (tmp / ("bench-text-" + pid + ".csv")).string();
        fmt_ = (tmp / ("bench-text-" + pid + ".pl4")).string();

        // The heading has "Type" and 20 names, 21 fields in all, to match the 21 values of a row.
        std::string head = "Type";
        for (int k = 0; k < kVariables; ++k)
            head += ", V-node";
        // With perLine at 21 no k from 1 to 20 is a multiple of it, so each row stays on one line.
        // The -9999 line is written once, after the last row.
        csvSize_ = write(csv_, head + "\n", ", ", kVariables + 1, "-9999\n");

        char line[128];
        std::snprintf(line, sizeof line, " %s%8d%8d%8d%8d%8d  E15.8\n", "05-Mar-24  12.34.56", 0, 0,
                      2 * kVariables, 1, -1);
        std::string fhead = line;
        fhead += "A     \n\n";
        // Two numbers per variable, 40 in all, alternating 1 and 0 in columns of eight characters,
        // ten to a line, which makes four lines.
        for (int k = 0; k < 2 * kVariables; k += 10) {
            for (int j = k; j < k + 10 && j < 2 * kVariables; ++j) {
                std::snprintf(line, sizeof line, "%8d", j % 2 == 0 ? 1 : 0);
                fhead += line;
            }
            fhead += "\n";
        }
        fmtSize_ = write(fmt_, fhead, " ", 5, "");
    }
    ~TextFiles()
    {
        std::filesystem::remove(csv_);
        std::filesystem::remove(fmt_);
    }

    std::string csv_, fmt_;
    std::int64_t csvSize_ = 0, fmtSize_ = 0;

private:
    // Returns the bytes that fwrite accepted, header and tail included. The benchmarks use this
    // figure for their throughput, so it has to match what is on disk.
    static std::int64_t write(const std::string& path, const std::string& head, const char* sep, int perLine,
                              const std::string& tail)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::int64_t size = static_cast<std::int64_t>(std::fwrite(head.data(), 1, head.size(), f));
        // The size already counts the header here. Only whole rows are written, so the file never
        // ends in the middle of a record, and the overshoot is less than one row plus the tail.
        for (std::int64_t q = 0; size < kTargetBytes; ++q) {
            const std::string r = row(q, sep, perLine);
            size += static_cast<std::int64_t>(std::fwrite(r.data(), 1, r.size(), f));
        }
        size += static_cast<std::int64_t>(std::fwrite(tail.data(), 1, tail.size(), f));
        std::fclose(f);
        return size;
    }
};

TextFiles& files()
{
    // Both files are written on the first call, from whichever benchmark runs first, and are
    // removed when the program ends. The benchmarks call this while building their arguments,
    // before any timing starts.
    static TextFiles f;
    return f;
}

// Shared by both readers, which are called alike with the data and the io. The path and kform are
// set once, and the same data object is filled again on each iteration.
template <class Reader>
void readInto(benchmark::State& state, const std::string& path, int kform, std::int64_t size, Reader reader)
{
    std::ostringstream console, log;
    pp::SharedData data;
    data.FILENAME = path;
    data.KFORM = kform;
    data.hdr.NOLOG = 1;
    for (auto _ : state) {
        const pp::ReaderIo io{console, &log, false, {}};
        if (reader(data, io) != pp::ReadOutcome::Read)
            state.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(&data.curves.YDATA);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_CsvRead(benchmark::State& state)
{
    // The kform has to go with the reader and the file: 11 with LEECSV here, 4 with LEEF below.
    readInto(state, files().csv_, 11, files().csvSize_, pp::LEECSV);
}

void BM_FormattedRead(benchmark::State& state)
{
    readInto(state, files().fmt_, 4, files().fmtSize_, pp::LEEF);
}

// The floor: the bytes read in large blocks and every number converted.
void freadStrtod(benchmark::State& state, const std::string& path, std::int64_t size)
{
    // One byte more than the file, because strtod needs a terminated string. The read is limited
    // to size() - 1 so that buf[n] is always inside the buffer.
    std::vector<char> buf(static_cast<std::size_t>(size) + 1);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t n = std::fread(buf.data(), 1, buf.size() - 1, f);
        std::fclose(f);
        buf[n] = '\0';
        double sum = 0.0;
        // strtod skips leading blanks and line ends itself. When it converts nothing, end equals p
        // and the scan moves on by one character, without which it would never leave a comma or a
        // letter. In "1.5, 2" it takes 1.5, steps over the comma, then takes 2. A terminator ends
        // the loop.
        for (char* p = buf.data(); *p;) {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end == p)
                ++p;
            else {
                // The sum has no meaning, as numbers in the header go into it too; it keeps the
                // conversions from being optimised away.
                sum += v;
                p = end;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_CsvFreadStrtod(benchmark::State& state)
{
    freadStrtod(state, files().csv_, files().csvSize_);
}

void BM_FormattedFreadStrtod(benchmark::State& state)
{
    freadStrtod(state, files().fmt_, files().fmtSize_);
}

BENCHMARK(BM_CsvFreadStrtod)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CsvRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FormattedFreadStrtod)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FormattedRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
