// SAVE ALL and CSV ALL of the 200 MB C-LIKE benchmark plot file (99 node
// voltages, 100 reals per point), in bytes written per second, each with the
// rate of an fwrite of the same byte count measured right after it
// (counters fwrite_MBps and fwrite_sync_MBps: the exports sync their file
// before renaming it into place, so the synced rate is the fair one).
#include "bench/support/BigPlotFile.h"
#include "postproc/commands/console.h"
#include "postproc/exports/CurveExports.h"
#include "postproc/readers/Leec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTargetBytes = 200LL * 1000 * 1000;

fs::path scratch(const std::string& what)
{
    return fs::temp_directory_path() / ("bench-exports-" + std::to_string(::getpid()) + "-" + what);
}

// The benchmark file read once into a session; the file itself goes as soon
// as it is read, so that only one big file at a time lies in the folder.
struct Loaded {
    pp::Session s;
    std::int64_t sourceBytes = 0;
    std::vector<int> all;
    Loaded()
    {
        const fs::path source = scratch("source.pl4");
        sourceBytes = benchsupport::writeBigClikePlot(source.string(), kTargetBytes);
        std::ostringstream console, log;
        s.shared.FILENAME = source.string();
        s.shared.KFORM = 2;
        s.shared.hdr.NOLOG = 1;
        const bool read = pp::LEEC(s.shared, pp::ReaderIo{console, &log, false, {}}) == pp::ReadOutcome::Read;
        fs::remove(source);
        if (!read)
            std::abort();
        all.resize(static_cast<std::size_t>(s.shared.hdr.NUMVAR));
        std::iota(all.begin(), all.end(), 1);
    }
};

Loaded& loaded()
{
    static Loaded l;
    return l;
}

// Seconds of an fwrite of `bytes` in 1 MB pieces and its fclose, with or
// without the sync that the exports do before their rename.
double fwriteSeconds(std::int64_t bytes, bool sync)
{
    const fs::path out = scratch("fwrite.bin");
    std::vector<char> piece(1 << 20, '7');
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f)
        std::abort();
    for (std::int64_t left = bytes; left > 0; left -= static_cast<std::int64_t>(piece.size()))
        std::fwrite(piece.data(), 1, static_cast<std::size_t>(std::min<std::int64_t>(left, piece.size())), f);
    std::fflush(f);
    if (sync)
        ::fsync(::fileno(f));
    std::fclose(f);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    fs::remove(out);
    return took.count();
}

// Runs one export into a scratch file answered at its name question and
// returns the written size; the file is removed outside the timing.
template <class Export>
void runExport(benchmark::State& state, const char* name, Export run)
{
    Loaded& l = loaded();
    const fs::path out = scratch(name);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream screen, errors;
        pp::ScriptedLineSource keys;
        keys.push(out.string());
        pp::Console con(screen, errors, keys);
        run(l, con);
        state.PauseTiming();
        bytes = static_cast<std::int64_t>(fs::file_size(out));
        fs::remove(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["source_MB"] = static_cast<double>(l.sourceBytes) / 1e6;
    // The same byte count through fwrite, right after, in the same conditions.
    double plain = 0.0, synced = 0.0;
    for (int k = 0; k < 2; ++k) {
        plain += fwriteSeconds(bytes, false);
        synced += fwriteSeconds(bytes, true);
    }
    state.counters["fwrite_MBps"] = 2 * static_cast<double>(bytes) / 1e6 / plain;
    state.counters["fwrite_sync_MBps"] = 2 * static_cast<double>(bytes) / 1e6 / synced;
}

void BM_SaveAll(benchmark::State& state)
{
    runExport(state, "save.pl4", [](Loaded& l, pp::Console& con) { pp::SAVE(l.s, con, l.all, pp::localNow()); });
}

void BM_CsvAll(benchmark::State& state)
{
    runExport(state, "curves.csv", [](Loaded& l, pp::Console& con) {
        l.s.next.KCSV = 10;
        pp::CSV(l.s, con, l.all);
    });
}

BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CsvAll)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
