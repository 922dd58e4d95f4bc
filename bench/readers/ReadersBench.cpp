// Reading a 200 MB C-LIKE plot file into the curve store, beside a plain
// fread of the same bytes, both reported in bytes per second, with the
// memory the store holds for the file; and a 1 GB plot file as the solver
// writes it, read by a fresh process beside an fread of it into the same
// kind of memory.
#include "bench/support/BigPlotFile.h"
#include "postproc/commands/bad_samples.h"
#include "postproc/commands/sample_memory.h"
#include "postproc/readers/Leec.h"
#include "postproc/readers/Leep.h"
#include "postproc/readers/ReaderCommon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kTargetBytes = 200LL * 1000 * 1000;

// Writes the file once per benchmark run; removed when the program ends.
class BigFile {
public:
    BigFile()
    {
        path_ = (std::filesystem::temp_directory_path() / ("bench-clike-" + std::to_string(::getpid()) + ".pl4"))
                    .string();
        size_ = benchsupport::writeBigClikePlot(path_, kTargetBytes);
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

// Reads the big file into data's store, without log or progress lines.
void readBigFile(benchmark::State& state, pp::SharedData& data)
{
    std::ostringstream console, log;
    data.FILENAME = bigFile().path();
    data.KFORM = 2;
    data.hdr.NOLOG = 1;
    if (pp::LEEC(data, pp::ReaderIo{console, &log, false, {}}) != pp::ReadOutcome::Read)
        state.SkipWithError("the file was not read");
}

void BM_LeecReadStore(benchmark::State& state)
{
    pp::SharedData data;
    for (auto _ : state) {
        readBigFile(state, data);
        benchmark::DoNotOptimize(&data.curves.YDATA);
    }
    state.SetBytesProcessed(state.iterations() * bigFile().size());
    // What the store holds for the file, beside the file's own size.
    const pp::CurveStore& c = data.curves;
    state.counters["store_MB"] =
        static_cast<double>(c.YDATA.bytes() + c.TPOINT.capacity() * sizeof(double)) / 1e6;
    state.counters["file_MB"] = static_cast<double>(bigFile().size()) / 1e6;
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

// The least any reader of the file must do besides reading it: a new store
// of the same shape (from the same sample memory as the reader's), every
// element written once. Beside the two above it shows how much of the
// reader's time is the store itself.
void BM_FreshStoreFill(benchmark::State& state)
{
    pp::SharedData data;
    readBigFile(state, data);
    const auto rows = static_cast<std::int64_t>(data.curves.npoint);
    for (auto _ : state) {
        pp::CurveStore store;
        pp::allocatePoints(store, rows, data.hdr.NUMVAR, data.curves.YDATA.single());
        std::fill(store.TPOINT.begin(), store.TPOINT.end(), 1.0);
        if (store.YDATA.single())
            std::fill_n(store.YDATA.singles(), store.YDATA.size(), 1.0f);
        else
            std::fill(store.YDATA.doubles().begin(), store.YDATA.doubles().end(), 1.0);
        benchmark::DoNotOptimize(&store.YDATA);
        // Replaced like the reader's store: the old one goes after the new one is made.
        data.curves = std::move(store);
    }
    state.SetBytesProcessed(state.iterations() * bigFile().size());
}

// The solver's plot file of 1 GB, written once per benchmark run.
class SolverFile {
public:
    SolverFile()
    {
        path_ = (std::filesystem::temp_directory_path() / ("bench-solver-" + std::to_string(::getpid()) + ".pl4"))
                    .string();
        size_ = benchsupport::writeBigSolverPlot(path_, 1000LL * 1000 * 1000);
    }
    ~SolverFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }

private:
    std::string path_;
    std::int64_t size_ = 0;
};

SolverFile& solverFile()
{
    static SolverFile file;
    return file;
}

struct Figures {
    double seconds = -1; // negative: the work failed
    double cpu = 0;      // user and system seconds
};

// `work` in a child process of its own, which starts with no memory of its
// own beyond what it inherits; on one core when `oneCore` (the first this
// process may use), else on every core this process may use.
Figures inChild(bool oneCore, const std::function<bool()>& work)
{
    int fd[2];
    if (::pipe(fd) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fd[0]);
        if (oneCore)
            benchsupport::pinToFirstCore();
        const auto t0 = std::chrono::steady_clock::now();
        Figures f;
        if (work()) {
            f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            struct rusage u {};
            ::getrusage(RUSAGE_SELF, &u);
            f.cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                    1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
        }
        [[maybe_unused]] const ssize_t n = ::write(fd[1], &f, sizeof f);
        ::_exit(0);
    }
    ::close(fd[1]);
    Figures f;
    if (pid < 0 || ::read(fd[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
        f = Figures{};
    ::close(fd[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The 1 GB solver plot file read into the curve store as Murvain reads it
// (the reader and its check for samples that are not finite numbers) beside
// an fread of the whole file into sample memory of its size, the kind the
// store's values take. Each read is the first of a process of its own, as when a program
// opens the file: its memory is new (the kernel clears it on first use),
// and the file is in the page cache. Both on one core, or both with the
// cores this benchmark may use (state.range(0): 1 for one core). The two
// alternate, each going first every other time; the counters give their
// medians, the ratio (reader over fread) and their CPU seconds.
void BM_SolverPlotReadVsFread(benchmark::State& state)
{
    const bool oneCore = state.range(0) == 1;
    SolverFile& file = solverFile();
    const std::string path = file.path();
    const auto bytes = static_cast<std::size_t>(file.size());
    // Each side ends with its bytes in memory: the child exits without
    // giving anything back.
    // As Murvain reads a file: the reader, then the notice of samples that
    // are not finite numbers (none here, so every sample is looked at).
    auto reader = [&] {
        auto* s = new pp::Session;
        std::ostringstream console, log;
        s->shared.FILENAME = path;
        s->shared.KFORM = 5;
        s->shared.hdr.NOLOG = 1;
        const bool read = pp::LEEP(s->shared, pp::ReaderIo{console, &log, false, {}}) == pp::ReadOutcome::Read &&
                          s->shared.hdr.NPOINT > 0;
        const std::string notice = pp::badSampleNotice(*s);
        benchmark::DoNotOptimize(notice.data());
        return read && notice.empty();
    };
    auto plain = [&] {
        void* memory = pp::takeSampleMemory(bytes);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const bool ok = f && std::fread(memory, 1, bytes, f) == bytes;
        if (f)
            std::fclose(f);
        benchmark::DoNotOptimize(memory);
        return ok;
    };
    std::vector<double> readerTimes, freadTimes, readerCpu, freadCpu;
    bool readerFirst = true;
    for (auto _ : state) {
        // Which goes first alternates: the second finds the memory the
        // first just gave back, which the kernel hands out again sooner.
        Figures r, f;
        if (readerFirst) {
            r = inChild(oneCore, reader);
            f = inChild(oneCore, plain);
        } else {
            f = inChild(oneCore, plain);
            r = inChild(oneCore, reader);
        }
        readerFirst = !readerFirst;
        if (r.seconds < 0 || f.seconds < 0) {
            state.SkipWithError("a read failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        readerTimes.push_back(r.seconds);
        freadTimes.push_back(f.seconds);
        readerCpu.push_back(r.cpu);
        freadCpu.push_back(f.cpu);
    }
    const double r = median(readerTimes), f = median(freadTimes);
    state.counters["reader_ms"] = 1e3 * r;
    state.counters["fread_ms"] = 1e3 * f;
    state.counters["ratio"] = f > 0 ? r / f : 0.0;
    // The fastest of each: on a machine that other work disturbs, the
    // figure least moved by it.
    const double rBest = *std::min_element(readerTimes.begin(), readerTimes.end());
    const double fBest = *std::min_element(freadTimes.begin(), freadTimes.end());
    state.counters["best_ratio"] = fBest > 0 ? rBest / fBest : 0.0;
    state.counters["reader_cpu_s"] = median(readerCpu);
    state.counters["fread_cpu_s"] = median(freadCpu);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LeecReadStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FreshStoreFill)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SolverPlotReadVsFread)
    ->ArgName("one_core")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

} // namespace
