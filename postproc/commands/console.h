// The console of the post-processor: screen, error output, the run's log,
// the two answer sources (keyboard and command file), the working folder,
// the program arguments and the outside-program starts. Tests build one
// over string streams and scripted lines.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pp {

// Ends the program: thrown up to main, which prints the message (if any)
// and exits with the code.
class ProgramStop : public std::exception {
public:
    explicit ProgramStop(int code = 0, std::string message = {}) : code_(code), msg_(std::move(message)) {}
    int code() const { return code_; }
    const std::string& message() const { return msg_; }
    const char* what() const noexcept override { return msg_.c_str(); }

private:
    int code_;
    std::string msg_;
};

// A source of answer lines; nullopt at the end of its input.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual std::optional<std::string> readLine() = 0;
};

class StreamLineSource : public LineSource {
public:
    explicit StreamLineSource(std::istream& in) : in_(in) {}
    std::optional<std::string> readLine() override;

private:
    std::istream& in_;
};

class ScriptedLineSource : public LineSource {
public:
    ScriptedLineSource() = default;
    ScriptedLineSource(std::initializer_list<std::string> lines) : lines_(lines) {}
    void push(std::string line) { lines_.push_back(std::move(line)); }
    std::optional<std::string> readLine() override;
    std::size_t left() const { return lines_.size(); }
    std::size_t taken() const { return taken_; }

private:
    std::deque<std::string> lines_;
    std::size_t taken_ = 0;
};

class Console {
public:
    Console(std::ostream& out, std::ostream& err, LineSource& keyboard);

    // Screen only.
    void print(std::string_view text);
    // Log only, when a log is open and `nolog` is 0.
    void log(std::string_view text, int nolog);
    // Screen, and the log unless `nolog` is non-zero.
    void message(std::string_view text, int nolog);
    void error(std::string_view text);

    // Opens the run's log anew (an old one is replaced). False when it
    // cannot be made; the run then goes on without a log.
    bool openLog(const std::filesystem::path& path);
    bool logOpen() const { return log_.is_open(); }
    void flush();

    // One answer line: from the command file when `kfile` is 1 and one is
    // open, else from the keyboard. nullopt at the end of input.
    std::optional<std::string> answer(int kfile);
    std::optional<std::string> keyboardLine();
    void setCommandFile(LineSource* src) { commandFile_ = src; }
    LineSource* commandFile() const { return commandFile_; }

    // Working folder: relative names the user gives are taken from here.
    std::filesystem::path workDir = ".";
    std::filesystem::path resolve(const std::string& name) const;

    // Program folder (with its separator) when it is not the executable's own.
    std::optional<std::string> programFolder;

    // Program arguments, argv[0] first.
    std::vector<std::string> args;

    // Starts a program with an argument vector and waits for it; returns
    // its exit status (-1 when it could not be started).
    std::function<int(const std::vector<std::string>&)> runProgram;
    // Runs the user's own shell command line (the shell-escape commands only).
    std::function<int(const std::string&)> runShell;
    // Pauses; tests replace it to keep time out of the run.
    std::function<void(double)> sleep;

    std::ostream& out() { return out_; }

private:
    std::ostream& out_;
    std::ostream& err_;
    LineSource& keyboard_;
    LineSource* commandFile_ = nullptr;
    std::ofstream log_;
};

// fork/exec without a shell; the default of Console::runProgram.
int runArgv(const std::vector<std::string>& argv);
// /bin/sh -c line; the default of Console::runShell.
int runShellLine(const std::string& line);

// Trailing blanks cut, as every fixed-length text is used.
std::string rtrim(std::string_view s);
std::string ltrim(std::string_view s);
std::string upper(std::string_view s);

} // namespace pp
