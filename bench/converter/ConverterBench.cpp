// Converting a 200 MB C-LIKE plot file into COMTRADE (.cfg/.dat with BINARY
// and with ASCII data), beside copying the same bytes, each as bytes of plot
// file per second. The plot file is read into the curve store once.
#include "bench/support/BigPlotFile.h"
#include "converter/Comtrade.h"
#include "postproc/readers/Leec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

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
    }
    ~BigPlot() { fs::remove_all(dir_); }
    const std::string& path() const { return path_; }
    const fs::path& dir() const { return dir_; }
    std::int64_t size() const { return size_; }
    const pp::SharedData& data() const { return data_; }

private:
    fs::path dir_;
    std::string path_;
    std::int64_t size_ = 0;
    pp::SharedData data_;
};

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
        for (const auto& n : names)
            written += static_cast<std::int64_t>(fs::file_size(n));
    }
    state.SetBytesProcessed(state.iterations() * p.size());
    state.counters["output_MB"] = static_cast<double>(written) / 1e6;
}

void BM_ConvertBinary(benchmark::State& state) { convert(state, 2); }
void BM_ConvertAscii(benchmark::State& state) { convert(state, 1); }

void BM_CopySameBytes(benchmark::State& state)
{
    BigPlot& p = bigPlot();
    const fs::path target = p.dir() / "copy.bin";
    for (auto _ : state) {
        fs::copy_file(p.path(), target, fs::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(state.iterations() * p.size());
}

BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertAscii)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
