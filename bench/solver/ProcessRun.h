#pragma once
// One whole run of an outside program, measured as the operating system
// sees it: wall time, processor time and peak resident memory of the
// child's own address space (VmHWM, read as it exits).
#include <filesystem>
#include <string>
#include <vector>

namespace rzbench {

struct ProcessFigures {
    double seconds = -1; // negative: the program could not be started
    double cpuSeconds = 0; // user and system time of the child and its threads
    double peakMiB = 0;
    int status = -1;     // exit status, -1 when killed by a signal
    // Whether peakMiB is the child's own (VmHWM as it exited); else it is
    // the kernel's figure, at least what this process had when it forked.
    bool ownPeak = false;
};

// Runs argv[0] (a path, or a name looked up on PATH) with its output thrown
// away (its standard error into `errFile` and its standard output into
// `outFile` when they are named); `env` entries
// ("NAME=value") are set in the child only. With `cpus` above 0 the child
// may run on that many of the processors this process may (as taskset
// would pin it).
ProcessFigures RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                          const std::string& errFile = {}, int cpus = 0, const std::string& outFile = {});

// The median of repeated figures; -1 for none.
double Median(std::vector<double> v);

// RZ_BENCH_REPEATS, or `fallback`: how many times each case is measured.
int Repeats(int fallback);

// A case's folder with "config" and "out" in it: under RZ_BENCH_KEEP by the
// case's name, kept; else a temporary one, removed when it goes.
class CaseDir {
public:
    CaseDir(const std::string& tempPrefix, const std::string& name);
    ~CaseDir();
    CaseDir(const CaseDir&) = delete;
    CaseDir& operator=(const CaseDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

} // namespace rzbench
