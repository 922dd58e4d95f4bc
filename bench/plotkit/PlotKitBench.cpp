// A 1,000,000-point curve drawn to PNG by the kit, and the same data drawn by
// gnuplot's pngcairo terminal in the same run for comparison.
#include "postproc/plotkit/PlotKit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Draws one damped sine through the plotting kit and through a gnuplot child process, with the
// same axis limits for both. The sample arrays are built once, on first use, and shared. The kit
// gets them as pointers in memory, while gnuplot gets a text file and a script written before its
// loop, so its time includes starting up and parsing the numbers.
extern char** environ;

namespace {

constexpr int kPoints = 1000000;

const std::vector<double>& xs()
{
    static std::vector<double> v = [] {
        std::vector<double> x(kPoints);
        for (int i = 0; i < kPoints; ++i)
            x[size_t(i)] = i * 1e-5;
        return x;
    }();
    return v;
}

const std::vector<double>& ys()
{
    static std::vector<double> v = [] {
        std::vector<double> y(kPoints);
        // The amplitude stays within 1 + 0.05 = 1.05, inside the axis range of -1.2 to 1.2, and
        // has decayed to exp(-2), about 0.14, at the last point.
        for (int i = 0; i < kPoints; ++i)
            y[size_t(i)] = std::sin(i * 1e-3) * std::exp(-i * 2e-6) + 0.05 * std::sin(i * 0.37);
        return y;
    }();
    return v;
}

// Made again on every call: a benchmark removes it when done, and with
// repetitions the same benchmark runs again afterwards.
std::filesystem::path scratch()
{
    // Only the path is kept between calls; create_directories accepts a directory that already
    // exists, so repeated calls do no harm.
    static const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("plotkit-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
}

void BM_PlotKitPng(benchmark::State& state)
{
    const auto file = (scratch() / "kit.png").string();
    for (auto _ : state) {
        // A new kit for each pass, so every timing covers the whole sequence from choosing the
        // format to closing the file.
        plotkit::PlotKit k;
        k.metafl("PNG");
        k.setfil(file);
        k.disini();
        // The limits 0 to 10 and -1.2 to 1.2 match the xrange and yrange of the gnuplot script;
        // change them together or the two no longer draw the same picture.
        k.graf(0, 10, 0, 2, -1.2, 1.2, -1.2, 0.4);
        k.curve(xs().data(), ys().data(), kPoints);
        k.endgrf();
        k.disfin();
    }
    state.counters["points"] = kPoints;
    std::filesystem::remove(file);
}
BENCHMARK(BM_PlotKitPng)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GnuplotPngcairo(benchmark::State& state)
{
    const auto data = scratch() / "curve.dat";
    const auto script = scratch() / "curve.gnu";
    {
        // Both streams close at the end of this block, which flushes them, so gnuplot finds
        // complete files.
        std::ofstream out(data);
        char buf[64];
        for (int i = 0; i < kPoints; ++i) {
            // With eight significant digits a number takes at most 15 characters, so a line fits
            // easily in the 64-byte buffer.
            std::snprintf(buf, sizeof buf, "%.8g %.8g\n", xs()[size_t(i)], ys()[size_t(i)]);
            out << buf;
        }
        std::ofstream gnu(script);
        gnu << "set terminal pngcairo size 1200,848\n"
            << "set output '" << (scratch() / "gnuplot.png").string() << "'\n"
            << "set xrange [0:10]\nset yrange [-1.2:1.2]\n"
            << "plot '" << data.string() << "' using 1:2 with lines notitle\n";
    }
    const std::string program = "/usr/bin/gnuplot";
    if (::access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("gnuplot is not installed");
        return;
    }
    for (auto _ : state) {
        // A local copy, because argv needs pointers to non-const characters; it must outlive the
        // spawn call.
        std::string s = script.string();
        char* argv[] = {const_cast<char*>(program.c_str()), s.data(), nullptr};
        pid_t pid;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start gnuplot");
            return;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Waiting before this test puts the whole drawing inside the timed pass and leaves no
        // zombie process behind.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("gnuplot failed");
            return;
        }
    }
    state.counters["points"] = kPoints;
    std::filesystem::remove_all(scratch());
}
BENCHMARK(BM_GnuplotPngcairo)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
