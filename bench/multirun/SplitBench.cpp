// Splitting a 200 MB C-LIKE study of 10 runs (99 variables, 4-byte reals,
// every run of the same length) into its run files, beside `cp` of the same
// file, both in bytes per second of input; the peak resident memory of the
// process (and of `cp`) is reported as a counter.
#include "postproc/multirun/Splitters.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times a multi-run splitter against a plain file copy on one synthetic study. The first benchmark
// to run builds the study in a folder named after the process id, before its timing loop starts,
// and the other reuses it. Each then reports throughput from the study's real size and a peak
// memory figure. The folder, with whatever was written into it, goes when the static study is
// destroyed at normal process exit.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTargetBytes = 200LL * 1000 * 1000;
constexpr int kRuns = 10;
constexpr int kVars = 99;

void put32(std::FILE* f, std::int32_t v)
{
    std::fwrite(&v, 4, 1, f);
}

// Writes the length as a 4-byte count first, then the characters without a terminator.
void putText(std::FILE* f, const std::string& t)
{
    put32(f, static_cast<std::int32_t>(t.size()));
    std::fwrite(t.data(), 1, t.size(), f);
}

// Pads the number on the left to width: NENERG with 10 and 9 gives "NENERG= " followed by seven
// blanks and 10.
std::string keyText(const char* key, int v, int width)
{
    char b[32];
    std::snprintf(b, sizeof b, "%s= %*d", key, width, v);
    return b;
}

// The study file, written once per program run in its own folder.
class Study {
public:
    Study()
    {
        dir_ = fs::temp_directory_path() / ("bench-split-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        input_ = (dir_ / "case.pl4").string();
        std::FILE* f = std::fopen(input_.c_str(), "wb");
        const std::int64_t ps = 4 * (kVars + 1);
        // With 400 bytes a point (time plus 99 values), 200,000,000 / 400 / 10 gives 50,000 points
        // a run.
        const std::int64_t npts = kTargetBytes / ps / kRuns;
        const std::int64_t lists = 6 + 4 * 2 * kVars;
        // Positions count from 1: 19 bytes of date and seven 4-byte integers make 47, the lists
        // add 798, so data starts at byte 846. A change to what is written before the points must
        // be matched here.
        const std::int64_t n1 = 47 + lists + 1;
        const std::int64_t n2 = n1 + npts * ps * kRuns;
        std::fwrite("05-Mar-24  12.34.56", 1, 19, f);
        for (std::int32_t v : {0, 2 * kVars, 2 * kVars, 1, -1, static_cast<std::int32_t>(n1),
                               static_cast<std::int32_t>(n2)})
            put32(f, v);
        std::fwrite("BUS   ", 1, 6, f);
        for (int k = 0; k < kVars; ++k) {
            put32(f, 1);
            put32(f, 0);
        }
        std::vector<float> point(kVars + 1);
        for (int r = 0; r < kRuns; ++r)
            for (std::int64_t q = 0; q < npts; ++q) {
                // Time restarts at zero in each run.
                point[0] = static_cast<float>(q) * 1e-6f;
                for (int k = 1; k <= kVars; ++k)
                    point[k] = static_cast<float>(r * 100 + k) + static_cast<float>(q % 50);
                std::fwrite(point.data(), 4, point.size(), f);
            }
        putText(f, keyText("IHSPL4", 0, 2));
        putText(f, keyText("MODHFS", 0, 2));
        putText(f, keyText("NENERG", kRuns, 9));
        // Where the second run starts: 846 + 50,000 * 400 = 20,000,846.
        putText(f, keyText("LSHOT1", static_cast<int>(n1 + npts * ps), 9));
        putText(f, keyText("JGABOR", 0, 9));
        putText(f, keyText("L4FULL", 0, 9));
        putText(f, keyText("NPOWER", 0, 9));
        std::fclose(f);
        size_ = static_cast<std::int64_t>(fs::file_size(input_));
    }
    ~Study() { fs::remove_all(dir_); }
    const std::string& input() const { return input_; }
    const fs::path& dir() const { return dir_; }
    std::int64_t size() const { return size_; }

private:
    fs::path dir_;
    std::string input_;
    std::int64_t size_ = 0;
};

Study& study()
{
    static Study s;
    return s;
}

// Linux gives ru_maxrss in KiB. It is a high-water mark, so for this process it also covers
// building the study; for children it is the largest one already waited for.
double peakMiB(int who)
{
    rusage u {};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_SplitClike10Runs(benchmark::State& state)
{
    Study& s = study();
    for (auto _ : state) {
        std::ostringstream screen;
        pp::SplitIo io{screen, {}, 1, {}, {}};
        pp::LEE54C(s.input(), io);
    }
    state.SetBytesProcessed(state.iterations() * s.size());
    state.counters["peak_MiB"] = peakMiB(RUSAGE_SELF);
    state.counters["runs"] = kRuns;
}

void BM_CpOfTheStudy(benchmark::State& state)
{
    Study& s = study();
    const std::string target = (s.dir() / "copy.pl4").string();
    for (auto _ : state) {
        // argv points into these strings, so they must outlive the spawn call.
        std::vector<std::string> args{"cp", s.input(), target};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cp cannot be started");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Removed inside the timed loop, so each cp creates its target anew.
        fs::remove(target);
    }
    state.SetBytesProcessed(state.iterations() * s.size());
    state.counters["cp_peak_MiB"] = peakMiB(RUSAGE_CHILDREN);
}

// Wall time is needed because cp works in another process, whose CPU time would not be counted
// here.
BENCHMARK(BM_CpOfTheStudy)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SplitClike10Runs)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
