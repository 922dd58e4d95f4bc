/*
 * Carries the post-processor's text input and output and starts outside programs. Messages go to
 * the screen and, if a log is open and not switched off, to the log as well. Answers come from the
 * command file or the keyboard, cut to 254 characters. Outside programs run through fork and exec,
 * and the caller waits for their exit status.
 */
#include "postproc/commands/console.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pp {

std::optional<std::string> StreamLineSource::readLine()
{
    std::string line;
    if (!std::getline(in_, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> ScriptedLineSource::readLine()
{
    if (lines_.empty())
        return std::nullopt;
    std::string s = std::move(lines_.front());
    lines_.pop_front();
    ++taken_;
    return s;
}

Console::Console(std::ostream& out, std::ostream& err, LineSource& keyboard)
    : runProgram(runArgv), runShell(runShellLine),
      sleep([](double s) {
          // Measured on a steady clock: no wrap at midnight.
          const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
          while (std::chrono::steady_clock::now() < end)
              std::this_thread::sleep_until(end);
      }),
      out_(out), err_(err), keyboard_(keyboard)
{
}

void Console::print(std::string_view text) { out_ << text; }

void Console::log(std::string_view text, int nolog)
{
    if (nolog == 0 && log_.is_open())
        log_ << text;
}

void Console::message(std::string_view text, int nolog)
{
    print(text);
    log(text, nolog);
}

void Console::error(std::string_view text) { err_ << text; }

bool Console::openLog(const std::filesystem::path& path)
{
    if (log_.is_open())
        log_.close();
    std::error_code ec;
    // The error code is ignored, since having no old log to remove is a normal case; the result
    // rests on the open alone.
    std::filesystem::remove(path, ec);
    log_.open(path, std::ios::out | std::ios::trunc);
    return log_.is_open();
}

void Console::flush()
{
    out_.flush();
    if (log_.is_open())
        log_.flush();
}

std::optional<std::string> Console::keyboardLine()
{
    // Flushed first so that a prompt without a line end is visible before the program waits.
    out_.flush();
    auto l = keyboard_.readLine();
    if (l && l->size() > 254)
        l->resize(254);
    return l;
}

std::optional<std::string> Console::answer(int kfile)
{
    // At the end of the command file this returns nullopt and does not turn to the keyboard.
    if (kfile == 1 && commandFile_) {
        auto l = commandFile_->readLine();
        if (l && l->size() > 254)
            l->resize(254);
        return l;
    }
    return keyboardLine();
}

std::filesystem::path Console::resolve(const std::string& name) const
{
    std::filesystem::path p(name);
    if (p.is_absolute())
        return p;
    return workDir / p;
}

int runArgv(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return -1;
    std::vector<char*> a;
    // The pointers borrow the strings of argv, which outlive the call, and execvp needs the
    // closing null pointer.
    for (const std::string& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    // Pending C output is written before the fork so that it comes ahead of the child's.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execvp(a[0], a.data());
        // Reached only when execvp fails. _exit skips the parent's exit handlers in the child, and
        // the caller sees status 127, as from a shell that finds no command.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A program ended by a signal has no exit status and gives -1, the same as a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runShellLine(const std::string& line)
{
    return runArgv({"/bin/sh", "-c", line});
}

std::string rtrim(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r'))
        --n;
    return std::string(s.substr(0, n));
}

std::string ltrim(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return std::string(s.substr(i));
}

// Changes only the letters a to z, whatever the locale.
std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

} // namespace pp
