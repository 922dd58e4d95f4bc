// Converting a 200 MB C-LIKE plot file into COMTRADE (.cfg/.dat in each data
// type), beside copying the same bytes (plainly, and streamed to disk and
// renamed as the converter writes) and writing as many bytes as the ASCII
// conversion does, each as bytes of plot file per second. The plot file is
// read into the curve store once.
#include "bench/support/BigPlotFile.h"
#include "common/AtomicFile.h"
#include "converter/Comtrade.h"
#include "converter/DataWriters.h"
#include "postproc/readers/Leec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

namespace fs = std::filesystem;

constexpr std::int64_t kTargetBytes = 200LL * 1000 * 1000;

class BigPlot {
public:
    BigPlot()
    {
        dir_ = fs::temp_directory_path() / ("bench-tessiva-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "big.pl4").string();
        size_ = benchsupport::writeBigClikePlot(path_, kTargetBytes);
        std::ostringstream sink;
        data_.FILENAME = path_;
        data_.KFORM = 2;
        data_.hdr.NOLOG = 1;
        if (pp::LEEC(data_, pp::ReaderIo{sink, nullptr, true, {}}) != pp::ReadOutcome::Read)
            std::abort();
        checkCodes();
    }
    ~BigPlot() { fs::remove_all(dir_); }
    const std::string& path() const { return path_; }
    const fs::path& dir() const { return dir_; }
    std::int64_t size() const { return size_; }
    const pp::SharedData& data() const { return data_; }

private:
    // The writers' codes (one sample at a time and a whole channel at once)
    // against the library's nearbyint on every sample of the file in the
    // three integer forms, and the ASCII fields against the general
    // formatter: the run stops on the first difference.
    void checkCodes() const
    {
        const pp::CurveStore& c = data_.curves;
        std::int64_t checked = 0;
        std::vector<std::int32_t> column(c.npoint);
        const std::vector<double> values = c.YDATA;
        for (int dtype : {1, 2, 3}) {
            cv::ConverterOptions opt;
            opt.DTYPE = dtype;
            opt.REV = "2013";
            const cv::ExportData ex = cv::prepareExport(data_, opt);
            for (std::size_t j = 0; j < static_cast<std::size_t>(ex.NA); ++j) {
                cv::columnCodes(values.data() + j * c.npoint, c.npoint, ex.A[j], ex.B[j], ex.lowest, ex.highest,
                                ex.missing, column.data());
                for (std::size_t i = 0; i < c.npoint; ++i, ++checked) {
                    const double y = c.YDATA[j * c.npoint + i];
                    double q = std::nearbyint((y - ex.B[j]) / ex.A[j]);
                    const std::int32_t expected = !std::isfinite(y)         ? ex.missing
                                                  : !(q > ex.lowest)        ? ex.lowest
                                                  : q > ex.highest          ? ex.highest
                                                                            : static_cast<std::int32_t>(q);
                    if (cv::sampleCode(y, ex.A[j], ex.B[j], ex.lowest, ex.highest, ex.missing) != expected ||
                        column[i] != expected) {
                        std::fprintf(stderr, "code of sample %zu of channel %zu differs\n", i + 1, j + 1);
                        std::abort();
                    }
                    if (dtype == 1 && !sameField(expected)) {
                        std::fprintf(stderr, "ASCII field of sample %zu of channel %zu differs\n", i + 1, j + 1);
                        std::abort();
                    }
                }
            }
        }
        std::fprintf(stderr, "inline and channel codes equal the library's, ASCII fields the formatter's, on all "
                             "%lld samples x forms\n",
                     static_cast<long long>(checked));
    }

    // The field as the general formatter writes it.
    static bool sameField(std::int64_t v)
    {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%14lld,", static_cast<long long>(v));
        char got[32];
        const char* end = cv::putField(got, v);
        return end - got == 15 && std::memcmp(got, expected, 15) == 0;
    }

    fs::path dir_;
    std::string path_;
    std::int64_t size_ = 0;
    pp::SharedData data_;
};

// Each iteration writes into a fresh target: the last iteration's files are
// removed and the disk left idle outside the timing, so that no iteration
// pays for the freeing of the one before.
void removeOutputs(benchmark::State& state, const std::vector<fs::path>& files)
{
    state.PauseTiming();
    for (const auto& f : files)
        fs::remove(f);
    ::sync();
    state.ResumeTiming();
}

BigPlot& bigPlot()
{
    static BigPlot p;
    return p;
}

void convert(benchmark::State& state, int dtype)
{
    BigPlot& p = bigPlot();
    cv::ConverterOptions opt;
    opt.FILENAME = p.path();
    opt.KFORM = 2;
    opt.DTYPE = dtype;
    std::ostringstream console;
    std::int64_t written = 0;
    for (auto _ : state) {
        console.str({});
        const auto names = cv::COMTRADE(p.data(), opt, 50.0, console, "+00h00");
        written = 0;
        std::vector<fs::path> files;
        for (const auto& n : names) {
            written += static_cast<std::int64_t>(fs::file_size(n));
            files.emplace_back(n);
        }
        removeOutputs(state, files);
    }
    state.SetBytesProcessed(state.iterations() * p.size());
    state.counters["output_MB"] = static_cast<double>(written) / 1e6;
}

void BM_ConvertBinary(benchmark::State& state) { convert(state, 2); }
void BM_ConvertBinary32(benchmark::State& state) { convert(state, 3); }
void BM_ConvertFloat32(benchmark::State& state) { convert(state, 4); }
void BM_ConvertAscii(benchmark::State& state) { convert(state, 1); }

void BM_CopySameBytes(benchmark::State& state)
{
    BigPlot& p = bigPlot();
    const fs::path target = p.dir() / "copy.bin";
    for (auto _ : state) {
        fs::copy_file(p.path(), target, fs::copy_options::overwrite_existing);
        removeOutputs(state, {target});
    }
    state.SetBytesProcessed(state.iterations() * p.size());
}

// The copy written the way the converter writes its files: into a temporary
// file streamed to disk and renamed over the target, so both sides of the
// comparison do the same I/O.
void BM_CopySameBytesSynced(benchmark::State& state)
{
    BigPlot& p = bigPlot();
    const fs::path target = p.dir() / "copy.bin";
    std::vector<char> buf(std::size_t(4) << 20);
    for (auto _ : state) {
        std::FILE* in = std::fopen(p.path().c_str(), "rb");
        common::AtomicFileWriter out(target);
        out.streamToDisk();
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
            out.write(buf.data(), n);
        std::fclose(in);
        out.commit();
        removeOutputs(state, {target});
    }
    state.SetBytesProcessed(state.iterations() * p.size());
}

// The floor under the ASCII conversion: as many bytes as its .dat file,
// already made, written the way the converter writes them. The conversion
// cannot take less than this plus preparing its scaling.
void BM_WriteAsciiBytesSynced(benchmark::State& state)
{
    BigPlot& p = bigPlot();
    cv::ConverterOptions opt;
    opt.DTYPE = 1;
    const std::int64_t total = cv::recordBytes(cv::prepareExport(p.data(), opt), 1);
    const fs::path target = p.dir() / "ascii-size.bin";
    std::vector<char> buf(std::size_t(4) << 20, ' ');
    for (auto _ : state) {
        common::AtomicFileWriter out(target);
        out.streamToDisk();
        for (std::int64_t left = total; left > 0; left -= static_cast<std::int64_t>(buf.size()))
            out.write(buf.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, buf.size())));
        out.commit();
        removeOutputs(state, {target});
    }
    state.SetBytesProcessed(state.iterations() * p.size());
    state.counters["output_MB"] = static_cast<double>(total) / 1e6;
}

BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopySameBytesSynced)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertBinary32)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertFloat32)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertAscii)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteAsciiBytesSynced)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
