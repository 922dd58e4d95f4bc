// Reading a 200 MB C-LIKE plot file into the curve store, beside a plain
// fread of the same bytes, both reported in bytes per second.
#include "postproc/readers/Leec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kVars = 99;                  // 100 reals per record with the time
constexpr std::int64_t kTargetBytes = 200LL * 1000 * 1000;

// Writes the file once per benchmark run; removed when the program ends.
class BigFile {
public:
    BigFile()
    {
        path_ = (std::filesystem::temp_directory_path() / ("bench-clike-" + std::to_string(::getpid()) + ".pl4"))
                    .string();
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            std::abort();
        auto put32 = [&](std::int32_t v) { std::fwrite(&v, 4, 1, f); };
        // One node name per variable, in the first name list.
        const std::int64_t lists = 6LL * kVars + 4LL * 2 * kVars;
        const std::int64_t rs = 4LL * (kVars + 1);
        const std::int64_t records = (kTargetBytes - 47 - lists) / rs;
        const std::int32_t n1 = static_cast<std::int32_t>(47 + lists + 1);
        const std::int32_t n2 = static_cast<std::int32_t>(n1 + records * rs);
        std::fwrite("05-Mar-24  12.34.56", 1, 19, f);
        for (std::int32_t v : {0, 2 * kVars, 2 * kVars, kVars, -1, n1, n2})
            put32(v);
        for (int k = 0; k < kVars; ++k) {
            char name[7];
            std::snprintf(name, sizeof name, "N%-5d", k + 1);
            std::fwrite(name, 1, 6, f);
        }
        for (int k = 0; k < kVars; ++k) {
            put32(k + 1);
            put32(0);
        }
        std::vector<float> row(kVars + 1);
        for (std::int64_t q = 0; q < records; ++q) {
            row[0] = static_cast<float>(q) * 1e-6f;
            for (int k = 0; k < kVars; ++k)
                row[static_cast<std::size_t>(k) + 1] = static_cast<float>((q + k) % 1000) * 0.5f;
            std::fwrite(row.data(), sizeof(float), row.size(), f);
        }
        std::fclose(f);
        size_ = static_cast<std::int64_t>(std::filesystem::file_size(path_));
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

void BM_LeecReadStore(benchmark::State& state)
{
    BigFile& file = bigFile();
    std::ostringstream console, log;
    pp::SharedData data;
    data.FILENAME = file.path();
    data.KFORM = 2;
    data.hdr.NOLOG = 1;
    for (auto _ : state) {
        const pp::ReaderIo io{console, &log, false, {}};
        if (pp::LEEC(data, io) != pp::ReadOutcome::Read)
            state.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(data.curves.YDATA.data());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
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

BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LeecReadStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
