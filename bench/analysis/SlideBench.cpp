// The sliding-window harmonics over 10 s of a 50 Hz curve sampled at 20 kHz,
// 100 harmonics, a step of 10 points (19,960 windows), no drawing; and numpy
// computing the same table (the same windows, an rfft each) timed by Python
// in the same run.
#include "bench/support/PythonTiming.h"
#include "postproc/analysis/Slide.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Times one harmonic table made two ways: by the program's own SLIDE call and by a numpy script
// run through Python. Both work on the same synthetic curve, built once in a shared fixture that
// also owns the temporary folder through which the curve reaches Python as text. The first
// benchmark measures its own loop, while the second reports the seconds the script measured.
constexpr double kRate = 20000;
constexpr double kSeconds = 10;
constexpr int kPoints = int(kRate * kSeconds) + 1;
constexpr int kHarmonics = 100;
constexpr int kStep = 10;

struct Fixture {
    pp::PlotArrays source;
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con{out, err, keys};
    std::filesystem::path dir;

    Fixture()
    {
        source.allocate(kPoints, 1);
        // Sample i stands at (i - 1) / 20,000 s, so the 200,001 points run from 0 to 10 s
        // inclusive. Against the 50 Hz base, 350 Hz is the 7th harmonic, present only after 5 s,
        // and 550 Hz the 11th.
        for (int i = 1; i <= kPoints; ++i) {
            const double t = (i - 1) / kRate;
            // XPLOT is indexed from 0 and y from 1, so both lines address the same sample.
            source.XPLOT[std::size_t(i - 1)] = t;
            source.y(i, 1) = 100 * std::sin(2 * M_PI * 50 * t) + (t > 5 ? 12 * std::sin(2 * M_PI * 350 * t) : 0.0) +
                             3 * std::cos(2 * M_PI * 550 * t);
        }
        dir = std::filesystem::temp_directory_path() / ("slide-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

pp::SlideCall harmonicsCall()
{
    pp::SlideCall c;
    c.NPLOT = kPoints;
    c.TEND = kSeconds;
    c.FREQ0 = 50;
    c.FREQFR = 50;
    c.NFORSP = kHarmonics;
    c.ITHD = -1;
    c.ISTEP = kStep;
    return c;
}

void BM_SlideHarmonics10s(benchmark::State& state)
{
    Fixture& f = fixture();
    pp::PlotSwitches set;
    set.NOSCREEN = 1;
    set.NOLOG = 1;
    int windows = 0;
    for (auto _ : state) {
        // Copying the fixture's arrays happens inside the timed loop, so it is part of the figure.
        pp::PlotArrays plot = f.source;
        pp::AnalysisResults res;
        pp::SlideCall c = harmonicsCall();
        windows = pp::SLIDE(f.con, set, c, plot, res, {}).W;
        benchmark::DoNotOptimize(res.SURFTAB.data());
    }
    state.counters["windows"] = windows;
    state.counters["harmonics"] = kHarmonics;
}
BENCHMARK(BM_SlideHarmonics10s)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seconds numpy takes for the table: the windows found by the same rules
// (searchsorted over the times), then the first 100 amplitudes of each.
double numpyTableSeconds(Fixture& f)
{
    const auto samples = f.dir / "curve.txt";
    {
        // The inner block closes the stream, so the text is flushed before Python opens it; 17
        // significant digits bring each double back exactly.
        std::ofstream o(samples);
        char b[64];
        for (int i = 1; i <= kPoints; ++i) {
            std::snprintf(b, sizeof b, "%.17g %.17g\n", f.source.XPLOT[std::size_t(i - 1)], f.source.y(i, 1));
            o << b;
        }
    }
    // With T = 0.02 and DT = 0.00005 a window holds 400 samples, giving W = 400 * 499 / 10 =
    // 19,960. The first one is y[1:401]: the sample at t0 is left out, the one at t0 + T kept.
    // Loading stays outside table().
    const std::string code =
        "import sys, timeit, numpy as np\n"
        "x, y = np.loadtxt(sys.argv[1], unpack=True)\n"
        "def table():\n"
        "    T = 0.02; DT = (x[-1] - x[0]) / (len(x) - 1); step = 10\n"
        "    W = int(int(T / DT) * (10 - T) / T / step)\n"
        "    t0 = 0.0; out = np.empty((W, 100))\n"
        "    for k in range(W):\n"
        "        a = int(np.searchsorted(x, t0, side='right'))\n"
        "        stop = int(np.searchsorted(x, t0 + T, side='left')) + 1\n"
        "        last = stop if (stop - 1) % 2 == 0 else stop - 1\n"
        "        seg = y[a:last]\n"
        "        out[k] = 2 * np.abs(np.fft.rfft(seg)[:100]) / len(seg)\n"
        "        t0 += DT * step\n"
        "    return out\n"
        "t = min(timeit.repeat(table, number=1, repeat=3))\n"
        "open(sys.argv[2], 'w').write(repr(t))\n";
    return benchsupport::pythonSeconds(code, {samples.string()});
}

void BM_NumpySlideTable10s(benchmark::State& state)
{
    const double t = numpyTableSeconds(fixture());
    if (t <= 0) {
        state.SkipWithError("python3 with numpy is not available");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(t);
    // A literal, like the step and period in the script, so it does not follow the constants
    // above.
    state.counters["windows"] = 19960;
}
BENCHMARK(BM_NumpySlideTable10s)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
