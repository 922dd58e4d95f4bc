// The one-period analysis of 4096 samples with 2048 harmonics, silent, and
// numpy's rfft of the same samples timed by Python in the same run (the
// interpreter's start is not counted: it times the call itself).
#include "bench/support/PythonTiming.h"
#include "postproc/analysis/Dfourd.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSamples = 4096;
// Half the sample count, the highest harmonic that 4096 samples of one period can resolve.
constexpr int kHarmonics = 2048;

// The console is built from the two streams and the key source, so these must stay declared before
// it.
struct Fixture {
    pp::PlotArrays plot;
    pp::AnalysisResults res;
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con{out, err, keys};
    std::filesystem::path dir;

    Fixture()
    {
        plot.allocate(kSamples, 1);
        // The fixed seed repeats the same noise in every run, which keeps timings comparable.
        std::mt19937_64 rng(4096);
        std::normal_distribution<double> noise(0.0, 0.05);
        // The plot array counts from 1, and w reaches 2 pi at the last sample, so the samples span
        // exactly one period with harmonics 1, 5 and 11 in it.
        for (int i = 1; i <= kSamples; ++i) {
            const double w = 2 * M_PI * i / kSamples;
            plot.y(i, 1) = 100 * std::sin(w) + 7 * std::sin(5 * w + 0.3) + 3 * std::cos(11 * w) + noise(rng);
        }
        // The process id keeps two benchmark runs at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("analysis-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture()
{
    // Built at first use and shared by both benchmarks, so they work on the same samples; its
    // destructor removes the folder when the program exits normally.
    static Fixture f;
    return f;
}

void BM_DfourdSilent4096(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Set afresh in each pass, so that whatever the call leaves in its arguments cannot change
        // the work of the next one.
        int nh = kHarmonics;
        double K, THD;
        pp::DFOURD(f.con, f.plot, f.res, 1, kSamples, nh, 50.0, -1, K, THD, -1);
        benchmark::DoNotOptimize(f.res.HARMAMP.data());
    }
    state.counters["samples"] = kSamples;
    state.counters["harmonics"] = kHarmonics;
}
BENCHMARK(BM_DfourdSilent4096)->Unit(benchmark::kMillisecond);

// Seconds per numpy.fft.rfft call on the fixture's samples, or a negative
// value when Python or numpy is not there.
double numpyRfftSeconds(Fixture& f)
{
    const auto samples = f.dir / "samples.txt";
    {
        // The inner block closes, and so flushes, the file before Python reads it.
        std::ofstream o(samples);
        char b[40];
        for (int i = 1; i <= kSamples; ++i) {
            // 17 significant digits bring each double back exactly, so numpy gets the very same
            // values. The longest such number with its line feed fits well within 40 characters.
            std::snprintf(b, sizeof b, "%.17g\n", f.plot.y(i, 1));
            o << b;
        }
    }
    // Takes the fastest of five rounds of 2000 calls and divides by 2000, which leaves loading the
    // samples out of the time.
    const std::string code =
        "import sys, timeit, numpy as np\n"
        "y = np.loadtxt(sys.argv[1])\n"
        "n = 2000\n"
        "t = min(timeit.repeat(lambda: np.fft.rfft(y), number=n, repeat=5)) / n\n"
        "open(sys.argv[2], 'w').write(repr(t))\n";
    return benchsupport::pythonSeconds(code, {samples.string()});
}

void BM_NumpyRfft4096(benchmark::State& state)
{
    const double t = numpyRfftSeconds(fixture());
    if (t <= 0) {
        state.SkipWithError("python3 with numpy is not available");
        return;
    }
    // The loop does no work of its own: it hands over the time measured in Python, which counts
    // only because of UseManualTime. One iteration is enough, since the value is already fixed.
    for (auto _ : state)
        state.SetIterationTime(t);
    state.counters["samples"] = kSamples;
}
BENCHMARK(BM_NumpyRfft4096)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
