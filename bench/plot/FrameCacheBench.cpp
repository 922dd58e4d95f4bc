// CACHE SAVE and PLOT of 20 curves x 1,000,000 points (a 168 MB frame file),
// beside fwrite and fread of the same bytes; all in bytes per second.
#include "postproc/commands/frame_cache.h"
#include "postproc/plot/FrameFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

// Measures saving and replaying a cached frame against plain file traffic of equal size. A single
// rig, built on first use and removed at exit, holds the session, the console and the scratch
// directory for all four benchmarks. Its byte count sizes the plain buffers and is also the figure
// each rate is worked out from, so the results can be compared directly.
constexpr int kPoints = 1000000;
constexpr int kCurves = 20;

struct Rig {
    std::filesystem::path dir;
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con{out, err, keys};
    pp::Session s;
    pp::PlotRoutines none;

    Rig()
    {
        dir = std::filesystem::temp_directory_path() / ("bench-frames-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        con.workDir = dir;
        // Replaces the console's pause with one that returns at once, so waits made through it add
        // nothing to the timings.
        con.sleep = [](double) {};
        s.shared.hdr.NPOINT = kPoints;
        s.shared.curves.TPOINT.resize(kPoints);
        for (int i = 0; i < kPoints; ++i)
            s.shared.curves.TPOINT[static_cast<std::size_t>(i)] = i * 1e-6;
        s.shared.plot.allocate(kPoints, kCurves);
        for (std::size_t k = 0; k < s.shared.plot.YPLOT.size(); ++k)
            s.shared.plot.YPLOT[k] = std::sin(static_cast<double>(k) * 1e-3);
        s.next.NCURVE = kCurves;
        s.next.IGO = 1;
        s.next.IFIRST = 1;
        s.next.ILAST = kPoints;
    }
    ~Rig() { std::filesystem::remove_all(dir); }
    // For these sizes: 370 + 35 * 20 + 16 = 1,086 bytes ahead of the samples, then 1,000,000 rows
    // of 8 + 160 bytes, 168,001,086 in all. The cast keeps the product in 64 bits for larger
    // counts.
    std::int64_t bytes() const { return 370 + 35 * kCurves + 16 + std::int64_t(kPoints) * (8 + 8 * kCurves); }
};

Rig& rig()
{
    static Rig r;
    return r;
}

void BM_CacheSave(benchmark::State& state)
{
    Rig& r = rig();
    for (auto _ : state) {
        // Set again before each save so that every pass starts from the same value, whatever the
        // call before left there.
        r.s.next.NCACHE = 0;
        pp::saveFrame(r.s, r.con);
    }
    state.SetBytesProcessed(state.iterations() * r.bytes());
}

void BM_CachePlot(benchmark::State& state)
{
    Rig& r = rig();
    r.s.next.NCACHE = 0;
    // Saved outside the timed loop, so the benchmark has its frame even when it is run alone
    // through a filter.
    pp::saveFrame(r.s, r.con);
    for (auto _ : state) {
        // Queues one input line per pass on the source the console was built with.
        r.keys.push("1");
        pp::plotFrames(r.s, r.con, r.none);
        benchmark::DoNotOptimize(r.s.shared.plot.YPLOT.data());
    }
    state.SetBytesProcessed(state.iterations() * r.bytes());
}

void BM_Fwrite(benchmark::State& state)
{
    Rig& r = rig();
    const std::string path = (r.dir / "plain.bin").string();
    std::vector<char> buf(static_cast<std::size_t>(r.bytes()), 'x');
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(buf.data(), 1, buf.size(), f);
        if (state.range(0) == 1) {
            // fflush hands stdio's own buffer to the kernel and fsync then waits for the device;
            // without the flush first, fsync would miss the bytes still held in the process. With
            // argument 0 the data may stay in the page cache.
            std::fflush(f);
            ::fsync(::fileno(f));
        }
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * r.bytes());
}

void BM_Fread(benchmark::State& state)
{
    Rig& r = rig();
    const std::string path = (r.dir / "plain.bin").string();
    std::vector<char> buf(static_cast<std::size_t>(r.bytes()));
    {
        // Writes its own input, so it does not depend on BM_Fwrite having run before it.
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(buf.data(), 1, buf.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buf.data(), 1, buf.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * r.bytes());
}

} // namespace

// Rates use wall-clock time here and below, since CPU time would leave out the time spent waiting
// for the disk.
BENCHMARK(BM_CacheSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fwrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CachePlot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fread)->Unit(benchmark::kMillisecond)->UseRealTime();
