/*
 * Runs a command as a child process and measures its wall time, processor time and peak memory,
 * with helpers for the median, the repeat count and a working directory. The child asks to be
 * traced before it starts the program; the parent then loops over its stops, requests one more
 * stop at exit and reads the peak memory there. RZ_BENCH_REPEATS and RZ_BENCH_KEEP in the
 * environment steer the helpers.
 */
#include "ProcessRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <fstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rzbench {
namespace {

// The peak resident memory of the process's own address space, in KiB; -1
// when it cannot be read.
long PeakResidentKiB(pid_t pid) {
    // Has to be called while the process is stopped on its way out: once it has ended, its status
    // file has no VmHWM line and the result is -1. atol skips the blanks after the label and stops
    // at the unit.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

ProcessFigures RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& errFile, int cpus, const std::string& outFile) {
    // Returned as constructed when argv is empty, the fork or the wait fails, or the child ends
    // with status 127.
    ProcessFigures figures;
    if (argv.empty())
        return figures;
    // The pointers refer to argv's own strings, which the child has in its copy of the memory.
    // execvp needs the null at the end.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before the fork, so process creation and program loading are part of the wall time.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return figures;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        const int err = errFile.empty() ? null : ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = outFile.empty() ? null : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            ::dup2(out, STDOUT_FILENO);
        if (err >= 0)
            ::dup2(err, STDERR_FILENO);
        // putenv keeps the pointer it is given, which stays valid until exec. Only the child's
        // environment changes.
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        // Picks the lowest numbered processors out of those already allowed: from {2, 3, 6, 7}
        // with cpus at 2 it keeps {2, 3}. Zero or less leaves the set as it is.
        if (cpus > 0) {
            cpu_set_t allowed, some;
            CPU_ZERO(&some);
            if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
                for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&some) < cpus; ++cpu)
                    if (CPU_ISSET(cpu, &allowed))
                        CPU_SET(cpu, &some);
                ::sched_setaffinity(0, sizeof some, &some);
            }
        }
        // Stopped once more as it exits, while its memory is still there.
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // The kernel's figure for a child (ru_maxrss) is at least what this
    // process had resident when it forked, which the cases written here
    // make larger than many a run: the child's own address space is read
    // as it exits instead.
    int status = 0;
    struct rusage usage {};
    long peakKiB = -1;
    for (;;) {
        if (::wait4(pid, &status, 0, &usage) < 0)
            return figures;
        if (!WIFSTOPPED(status))
            break;
        // A signal meant for the program is handed on when it continues. The SIGTRAP stops come
        // from the tracing itself and are replaced by 0, or they would kill the program.
        int signal = WSTOPSIG(status);
        // This test must come first, because WSTOPSIG is SIGTRAP for the exit stop too; only the
        // event number in the higher bits tells them apart.
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peakKiB = PeakResidentKiB(pid);
            signal = 0;
        } else if (signal == SIGTRAP) {
            // The stop after the program was started.
            ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
            signal = 0;
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, signal);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 127 is what the child returns when exec fails, so a program that itself exits with 127 is
    // also treated as not run.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return figures;
    figures.seconds = seconds;
    figures.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.peakMiB = static_cast<double>(peakKiB >= 0 ? peakKiB : usage.ru_maxrss) / 1024.0; // KiB on Linux
    // -1 stands for a program ended by a signal.
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    figures.ownPeak = peakKiB >= 0;
    return figures;
}

// Takes a copy, so the caller's order is kept. {4, 1, 3, 2} gives 2.5, and an empty list gives -1.
double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Repeats(int fallback) {
    const char* s = std::getenv("RZ_BENCH_REPEATS");
    // Text that is not a number counts as 0 and is raised to 1, as is a fallback below 1.
    const int n = s ? std::atoi(s) : fallback;
    return std::max(n, 1);
}

CaseDir::CaseDir(const std::string& tempPrefix, const std::string& name) {
    const char* keep = std::getenv("RZ_BENCH_KEEP");
    keep_ = keep && *keep;
    // A kept directory is named after the case and outlives the program. Otherwise the name plays
    // no part: the prefix and process id make a temporary one, which the destructor removes.
    path_ = keep_ ? std::filesystem::path(keep) / name
                  : std::filesystem::temp_directory_path() / (tempPrefix + std::to_string(::getpid()));
    std::filesystem::create_directories(path_ / "config");
    std::filesystem::create_directories(path_ / "out");
}

CaseDir::~CaseDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!keep_)
        std::filesystem::remove_all(path_, ec);
}

} // namespace rzbench
