#pragma once
// Small helpers that many tests share: a scratch folder that cleans up after
// itself, whole-file reads and writes, and the paths CTest hands over.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system temporary folder, removed with everything in
// it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

// Project source and build folders (from the environment CTest sets; falls back
// to the compile-time values when a test binary is run by hand).
std::filesystem::path sourceDir();
std::filesystem::path binaryDir();

// Runs a command given as an argument vector (no shell); returns its exit
// status and fills out with its standard output (and error, when mergeStderr).
int runCommand(const std::vector<std::string>& argv, std::string* out = nullptr, bool mergeStderr = true);
// The same with `folder` as the command's working folder and `input` on its
// standard input, as a user runs a program in the folder of a case.
int runCommandIn(const std::filesystem::path& folder, const std::vector<std::string>& argv, std::string* out,
                 const std::string& input = {});

// /usr/bin/python3 (the stdlib-only interpreter the fixture generators use).
// The rows of numbers of an oracle's output, one row a line; lines without a
// number are left out.
std::vector<std::vector<double>> numberRows(const std::string& text);

std::string python();

} // namespace testsupport
