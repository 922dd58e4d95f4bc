// Five curves of 200,000 points in separate windows drawn to PNG, and gnuplot
// drawing the script of the same plot with its pngcairo terminal in the same
// run for comparison (start, reading the inline data and drawing included).
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plot/CurvePlot.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Times two ways of drawing one plot that a shared fixture prepares. The fixture is built on first
// use, outside both timed loops, and fills the curves, the plot arguments and a scratch directory
// that is deleted at program exit. One benchmark calls the plot routine in this process; the other
// has the script written once, then starts a gnuplot process per pass and waits for it to end.
extern char** environ;

namespace {

constexpr int kPoints = 200000;
constexpr int kCurves = 5;

struct Fixture {
    pp::PlotArrays plot;
    std::array<double, 20> fact{}, offs{}, lo{}, hi{};
    std::array<std::string, 20> names, labels;
    pp::CurvePlotArgs args;
    pp::PlotSwitches set;
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    // Must stay below out, err and keys: members are constructed in declaration order, and this
    // one is given references to them.
    pp::Console con{out, err, keys};
    std::filesystem::path dir;

    Fixture()
    {
        plot.allocate(kPoints, kCurves);
        for (int i = 1; i <= kPoints; ++i) {
            // Samples lie 1 microsecond apart, from 0 at i = 1 to 0.199999 s at i = 200,000, so
            // the 50 Hz term runs through about ten periods.
            const double t = 1e-6 * (i - 1);
            plot.XPLOT[static_cast<std::size_t>(i - 1)] = t;
            for (int k = 1; k <= kCurves; ++k)
                plot.y(i, k) = k * std::sin(2 * M_PI * 50 * t + k) * std::exp(-5 * t) + 0.1 * std::sin(9000 * t * k);
        }
        fact.fill(1.0);
        for (int k = 0; k < kCurves; ++k)
            names[static_cast<std::size_t>(k)] = "BUS" + std::to_string(k + 1) + "  -LOAD";
        args.first = 1;
        args.last = kPoints;
        args.ncurve = kCurves;
        args.nplot = 1;
        args.titles = {"BENCHMARK", "FIVE CURVES", "", ""};
        args.names = names;
        args.labels = labels;
        args.xlabel = "Time(s)";
        args.fact = fact;
        args.offs = offs;
        args.ylim1 = lo;
        args.ylim2 = hi;
        set.NOSCREEN = 1;
        set.NOPNG = 0;
        set.NOGRID = 0;
        // The process id in the name keeps two runs at the same time from sharing, and then
        // deleting, one directory.
        dir = std::filesystem::temp_directory_path() / ("plot-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        con.workDir = dir;
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_MccplotPng(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        pp::MCCPLOT(f.con, f.set, f.args, f.plot);
    state.counters["points"] = kPoints * kCurves;
}
BENCHMARK(BM_MccplotPng)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GnuplotOwnScriptPngcairo(benchmark::State& state)
{
    Fixture& f = fixture();
    // Called before the loop so that writing the script is not timed; the loop expects it in the
    // fixture's directory, which is also the console's workDir.
    pp::MGGPLOT(f.con, f.set, f.args, f.plot);
    const std::string program = "/usr/bin/gnuplot";
    if (::access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("gnuplot is not installed");
        return;
    }
    // Passed with -e ahead of the script name; gnuplot takes its arguments in order, so terminal
    // and output are set before the script runs.
    const std::string setup =
        "set terminal pngcairo size 1200,848; set output '" + (f.dir / "gnuplot.png").string() + "'";
    const std::string script = (f.dir / "murvai01.gnu").string();
    for (auto _ : state) {
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-e"), const_cast<char*>(setup.c_str()),
                        const_cast<char*>(script.c_str()), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Standard input is empty, so gnuplot cannot wait for typing, and its messages on standard
        // error are dropped.
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        // posix_spawn returns the error number itself; when it is not zero there is no child to
        // wait for.
        const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            state.SkipWithError("cannot start gnuplot");
            return;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; a
        // child killed by a signal counts as a failure too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("gnuplot failed");
            return;
        }
    }
    state.counters["points"] = kPoints * kCurves;
}
BENCHMARK(BM_GnuplotOwnScriptPngcairo)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
