// The sequence study over three curves of 1,000,000 points at 200 points a
// period (999,800 one-period windows), and numpy's convolve over the same
// windows (sine and cosine sums of each curve) timed by Python in the same
// run; the interpreter's start is not counted.
#include "bench/support/PythonTiming.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/commands/study_commands.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

constexpr int kPoints = 1000000;
constexpr int kPerPeriod = 200;

struct Fixture {
    pp::Session s;
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con{out, err, keys};
    std::vector<double> curves;

    Fixture()
    {
        con.sleep = [](double) {};
        s.set.FREQFR = 50.0;
        s.shared.hdr.NPOINT = kPoints;
        s.shared.curves.TPOINT.resize(kPoints);
        curves.resize(3 * static_cast<std::size_t>(kPoints));
        for (int i = 0; i < kPoints; ++i) {
            const double t = i / (50.0 * kPerPeriod);
            s.shared.curves.TPOINT[static_cast<std::size_t>(i)] = t;
            for (int m = 0; m < 3; ++m)
                curves[static_cast<std::size_t>(m) * kPoints + static_cast<std::size_t>(i)] =
                    100 * std::cos(2 * M_PI * 50 * t - m * 2.0943951023931953);
        }
        s.next.NCURVE = 3;
        s.next.KSEQ = s.next.KSEQIN = 1;
    }
    // The plot arrays as GO fills them before the study.
    void fill()
    {
        s.shared.plot.allocate(kPoints, 3);
        s.shared.plot.YPLOT = curves;
    }
};

void BM_SequenceStudy3x1M(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.fill();
        f.out.str("");
        state.ResumeTiming();
        benchmark::DoNotOptimize(pp::sequenceComponents(f.s, f.con));
    }
    state.counters["windows"] = kPoints - kPerPeriod;
}
BENCHMARK(BM_SequenceStudy3x1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seconds of numpy's windowed sums for the three curves, or a negative value
// when Python or numpy is not there.
double numpyConvolveSeconds()
{
    const std::string code =
        "import sys, time, numpy as np\n"
        "n, p = 1000000, 200\n"
        "t = np.arange(n) / p / 50.0\n"
        "ys = [100 * np.cos(2 * np.pi * 50 * t - m * 2.0943951023931953) for m in range(3)]\n"
        "i = np.arange(1, p + 1)\n"
        "s, c = np.sin(2 * np.pi * i / p)[::-1], np.cos(2 * np.pi * i / p)[::-1]\n"
        "best = 1e9\n"
        "for _ in range(3):\n"
        "    t0 = time.perf_counter()\n"
        "    for y in ys:\n"
        "        np.convolve(y, s, mode='valid'); np.convolve(y, c, mode='valid')\n"
        "        np.convolve(np.abs(y), np.ones(p), mode='valid')\n"
        "    best = min(best, time.perf_counter() - t0)\n"
        "open(sys.argv[1], 'w').write(repr(best))\n";
    return benchsupport::pythonSeconds(code);
}

void BM_NumpyConvolve3x1M(benchmark::State& state)
{
    const double t = numpyConvolveSeconds();
    if (t <= 0) {
        state.SkipWithError("python3 with numpy is not available");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(t);
}
BENCHMARK(BM_NumpyConvolve3x1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace


