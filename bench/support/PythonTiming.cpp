/*
 * Runs a Python program as a child process, waits for it to end, and takes the seconds it measured
 * from a temporary file that is removed afterwards.
 */
#include "bench/support/PythonTiming.h"

#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace benchsupport {

double pythonSeconds(const std::string& code, const std::vector<std::string>& args)
{
    static int calls = 0;
    // Process id and call count keep the names of concurrent processes and successive calls apart.
    const std::string result = "/tmp/bench-python-" + std::to_string(::getpid()) + "-" + std::to_string(++calls);
    const std::string program = "/usr/bin/python3";
    std::vector<std::string> all{program, "-c", code};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(result);
    // These pointers lead into the strings of `all`, which must not change until the spawn.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double t = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream in(result);
        in >> t;
    }
    std::remove(result.c_str());
    return t;
}

} // namespace benchsupport
