/*
 * Gives tests scratch folders, whole-file access, the source and build paths, and a way to run
 * commands. File helpers throw on a file that cannot be opened, while the command runners report
 * through their return value. Both runners go through runIn, which forks, collects the output and
 * waits for the child.
 */
#include "tests/support/TestFiles.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir()
{
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("rztest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        // create_directory returns false for a folder that already exists, so one made by another
        // process is not taken over; the loop draws a new random number instead.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

static std::filesystem::path envPath(const char* name, const char* fallback)
{
    // A variable that is set but empty counts as not set.
    if (const char* v = std::getenv(name); v && *v)
        return v;
    return fallback;
}

std::filesystem::path sourceDir() { return envPath("RZ_SOURCE_DIR", RZ_TEST_SOURCE_DIR); }
std::filesystem::path binaryDir() { return envPath("RZ_BINARY_DIR", RZ_TEST_BINARY_DIR); }

std::vector<std::vector<double>> numberRows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) {
        std::istringstream ls(line);
        std::vector<double> row;
        // Reading stops at the first word that is no number: "1 2 x 3" gives {1, 2}, and "x 1"
        // gives no row.
        for (double x; ls >> x;)
            row.push_back(x);
        if (!row.empty())
            rows.push_back(std::move(row));
    }
    return rows;
}

std::string python() { return "/usr/bin/python3"; }

namespace {

// Returns the command's exit status, or -1 when it could not be started or was ended by a signal.
// The child reports 126 for a folder it cannot enter and 127 for a program it cannot execute.
int runIn(const std::filesystem::path* folder, const std::vector<std::string>& argv, std::string* out,
          bool mergeStderr, const std::string* input)
{
    if (argv.empty())
        return -1;
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    // The input goes through a file: a pipe could fill before the command
    // reads it while this side waits on the output.
    FILE* in = nullptr;
    if (input) {
        in = std::tmpfile();
        if (!in)
            return -1;
        std::fwrite(input->data(), 1, input->size(), in);
        std::fflush(in);
        // The child shares this file's offset, so it has to stand at the start before the fork.
        std::rewind(in);
    }
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::dup2(fds[1], 1);
        if (mergeStderr)
            ::dup2(fds[1], 2);
        if (in)
            ::dup2(::fileno(in), 0);
        ::close(fds[0]);
        ::close(fds[1]);
        if (folder && ::chdir(folder->c_str()) != 0)
            _exit(126);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    ::close(fds[1]);
    std::string text;
    std::array<char, 4096> buf;
    ssize_t n;
    // The read ends once no process holds the write end, which is why the parent closed its own
    // copy. Draining before waitpid keeps a child with much output from blocking on a full pipe.
    while ((n = ::read(fds[0], buf.data(), buf.size())) > 0)
        text.append(buf.data(), static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (in)
        std::fclose(in);
    if (out)
        *out = std::move(text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int runCommand(const std::vector<std::string>& argv, std::string* out, bool mergeStderr)
{
    // Without an input the command inherits the test's standard input; runCommandIn with its
    // default gives an empty file instead, so the command meets the end at once.
    return runIn(nullptr, argv, out, mergeStderr, nullptr);
}

int runCommandIn(const std::filesystem::path& folder, const std::vector<std::string>& argv, std::string* out,
                 const std::string& input)
{
    return runIn(&folder, argv, out, true, &input);
}

} // namespace testsupport
