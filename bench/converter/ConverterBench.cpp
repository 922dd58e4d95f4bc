// Tessiva as a user runs it: the whole tessiva process converting a 200 MB
// C-LIKE plot file into COMTRADE (.cfg/.dat) in one data type, beside a
// synced copy of the .dat file it writes (read and written 1 MiB at a time
// and flushed to disk, as dd conv=fsync does), both as processes of their
// own on the same cores: pinned to one core, and with the cores the
// benchmark itself may use (the program's default threads). The plot file
// is read once before, so both sides find their input in the page cache.
//
// Each iteration runs the conversion and the copy, each going first every
// other time; the outputs are removed and the disk left idle between runs,
// outside the timing. The counters give the medians in milliseconds and
// their ratio (conversion over copy), the ratio of the fastest runs, the
// CPU seconds of each side, and the sizes.
#include "bench/support/BigPlotFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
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
        size_ = benchsupport::writeBigClikePlot((dir_ / "big.pl4").string(), kTargetBytes);
    }
    ~BigPlot() { fs::remove_all(dir_); }
    const fs::path& dir() const { return dir_; }
    std::int64_t size() const { return size_; }

private:
    fs::path dir_;
    std::int64_t size_ = 0;
};

BigPlot& bigPlot()
{
    static BigPlot p;
    return p;
}

struct Figures {
    double seconds = -1; // negative: the process failed
    double cpu = 0;      // user and system seconds
};

// Runs `child` in a process of its own, on one core when `oneCore` (the
// first this process may use), else on every core this process may use.
Figures timedProcess(bool oneCore, const std::function<int()>& child)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        if (oneCore)
            benchsupport::pinToFirstCore();
        ::_exit(child());
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) < 0)
        return {};
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        f.seconds = -1;
    return f;
}

// The conversion: tessiva big.pl4 TYPE in the plot's folder, its console
// output thrown away.
int tessiva(const fs::path& dir, const char* type)
{
    if (::chdir(dir.c_str()) != 0)
        return 126;
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    const char* argv[] = {TESSIVA_PATH, "big.pl4", type, nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    return 127;
}

// The synced copy: read and written 1 MiB at a time, then flushed to disk.
int syncedCopy(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        return 1;
    std::vector<char> buf(std::size_t(1) << 20);
    for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;)
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
            if (w <= 0)
                return 1;
            done += w;
        }
    return ::fsync(out) == 0 && ::close(out) == 0 ? 0 : 1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void removeAndSettle(const std::vector<fs::path>& files)
{
    for (const auto& f : files)
        fs::remove(f);
    ::sync();
}

// state.range(0): the data type (1 ASCII, 2 BINARY, 3 BINARY32, 4 FLOAT32);
// state.range(1): 1 for one core, 0 for the default.
void BM_TessivaBesideSyncedCopy(benchmark::State& state)
{
    static const char* const kTypes[] = {"", "ASCII", "BINARY", "BINARY32", "FLOAT32"};
    const char* type = kTypes[state.range(0)];
    const bool oneCore = state.range(1) == 1;
    BigPlot& plot = bigPlot();
    const fs::path dat = plot.dir() / "big.dat", cfg = plot.dir() / "big.cfg", copy = plot.dir() / "copy.bin";
    // A first conversion makes the output the copies copy and checks the
    // program runs.
    removeAndSettle({dat, cfg});
    if (timedProcess(oneCore, [&] { return tessiva(plot.dir(), type); }).seconds < 0) {
        state.SkipWithError("tessiva failed");
        return;
    }
    const fs::path source = plot.dir() / "output.bin";
    fs::rename(dat, source);
    const auto outputBytes = static_cast<double>(fs::file_size(source));
    std::vector<double> conv, cp, convCpu, cpCpu;
    bool conversionFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        removeAndSettle({dat, cfg, copy});
        // Which goes first alternates: the second finds the memory the
        // first just gave back, which the kernel hands out again sooner.
        Figures c, k;
        if (conversionFirst) {
            c = timedProcess(oneCore, [&] { return tessiva(plot.dir(), type); });
            ::sync();
            k = timedProcess(oneCore, [&] { return syncedCopy(source, copy); });
        } else {
            k = timedProcess(oneCore, [&] { return syncedCopy(source, copy); });
            ::sync();
            c = timedProcess(oneCore, [&] { return tessiva(plot.dir(), type); });
        }
        conversionFirst = !conversionFirst;
        state.ResumeTiming();
        if (c.seconds < 0 || k.seconds < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(c.seconds);
        conv.push_back(c.seconds);
        cp.push_back(k.seconds);
        convCpu.push_back(c.cpu);
        cpCpu.push_back(k.cpu);
    }
    removeAndSettle({dat, cfg, copy, source});
    const double c = median(conv), k = median(cp);
    state.counters["tessiva_ms"] = 1e3 * c;
    state.counters["copy_ms"] = 1e3 * k;
    state.counters["ratio"] = k > 0 ? c / k : 0.0;
    // The fastest of each: on a machine that other work disturbs, the
    // figure least moved by it.
    if (!conv.empty()) {
        const double cBest = *std::min_element(conv.begin(), conv.end());
        const double kBest = *std::min_element(cp.begin(), cp.end());
        state.counters["best_ratio"] = kBest > 0 ? cBest / kBest : 0.0;
    }
    state.counters["tessiva_cpu_s"] = median(convCpu);
    state.counters["copy_cpu_s"] = median(cpCpu);
    state.counters["input_MB"] = static_cast<double>(plot.size()) / 1e6;
    state.counters["output_MB"] = outputBytes / 1e6;
}

} // namespace

BENCHMARK(BM_TessivaBesideSyncedCopy)
    ->ArgNames({"type", "one_core"})
    ->ArgsProduct({{2, 1, 3, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
