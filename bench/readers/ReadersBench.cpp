// Reading a 200 MB C-LIKE plot file into the curve store, beside a plain
// fread of the same bytes, both reported in bytes per second, with the
// memory the store holds for the file.
#include "bench/support/BigPlotFile.h"
#include "postproc/readers/Leec.h"
#include "postproc/readers/ReaderCommon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kTargetBytes = 200LL * 1000 * 1000;

// Writes the file once per benchmark run; removed when the program ends.
class BigFile {
public:
    BigFile()
    {
        path_ = (std::filesystem::temp_directory_path() / ("bench-clike-" + std::to_string(::getpid()) + ".pl4"))
                    .string();
        size_ = benchsupport::writeBigClikePlot(path_, kTargetBytes);
    }
    ~BigFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }

private:
    std::string path_;
    std::int64_t size_ = 0;
};

BigFile& bigFile()
{
    static BigFile file;
    return file;
}

// Reads the big file into data's store, without log or progress lines.
void readBigFile(benchmark::State& state, pp::SharedData& data)
{
    std::ostringstream console, log;
    data.FILENAME = bigFile().path();
    data.KFORM = 2;
    data.hdr.NOLOG = 1;
    if (pp::LEEC(data, pp::ReaderIo{console, &log, false, {}}) != pp::ReadOutcome::Read)
        state.SkipWithError("the file was not read");
}

void BM_LeecReadStore(benchmark::State& state)
{
    pp::SharedData data;
    for (auto _ : state) {
        readBigFile(state, data);
        benchmark::DoNotOptimize(&data.curves.YDATA);
    }
    state.SetBytesProcessed(state.iterations() * bigFile().size());
    // What the store holds for the file, beside the file's own size.
    const pp::CurveStore& c = data.curves;
    state.counters["store_MB"] =
        static_cast<double>(c.YDATA.bytes() + c.TPOINT.capacity() * sizeof(double)) / 1e6;
    state.counters["file_MB"] = static_cast<double>(bigFile().size()) / 1e6;
}

void BM_PlainFread(benchmark::State& state)
{
    BigFile& file = bigFile();
    std::vector<unsigned char> buf(1 << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.path().c_str(), "rb");
        std::int64_t total = 0;
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
            total += static_cast<std::int64_t>(n);
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

// The least any reader of the file must do besides reading it: a new store
// of the same shape (from the same sample memory as the reader's), every
// element written once. Beside the two above it shows how much of the
// reader's time is the store itself.
void BM_FreshStoreFill(benchmark::State& state)
{
    pp::SharedData data;
    readBigFile(state, data);
    const auto rows = static_cast<std::int64_t>(data.curves.npoint);
    for (auto _ : state) {
        pp::CurveStore store;
        pp::allocatePoints(store, rows, data.hdr.NUMVAR, data.curves.YDATA.single());
        std::fill(store.TPOINT.begin(), store.TPOINT.end(), 1.0);
        if (store.YDATA.single())
            std::fill_n(store.YDATA.singles(), store.YDATA.size(), 1.0f);
        else
            std::fill(store.YDATA.doubles().begin(), store.YDATA.doubles().end(), 1.0);
        benchmark::DoNotOptimize(&store.YDATA);
        // Replaced like the reader's store: the old one goes after the new one is made.
        data.curves = std::move(store);
    }
    state.SetBytesProcessed(state.iterations() * bigFile().size());
}

BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LeecReadStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FreshStoreFill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
