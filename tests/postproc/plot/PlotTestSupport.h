// Shared by the plot tests: a scratch working folder the program's files go
// to, and recorded kit calls split into one list per device cycle.
#pragma once

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace plottest {

// Runs the test inside a fresh folder: the drawing routines write into the
// process's working folder, as the program does.
class InFolder {
public:
    InFolder() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
    ~InFolder() { std::filesystem::current_path(old_); }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    testsupport::TempDir dir_;
    std::filesystem::path old_;
};

// While it lives, the stand-in outside programs (hp2xx among them) come first
// on PATH.
class StandInsOnPath {
public:
    StandInsOnPath() : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", ((testsupport::sourceDir() / "tests/standins").string() + ":" + old_).c_str(), 1);
    }
    ~StandInsOnPath() { setenv("PATH", old_.c_str(), 1); }
    StandInsOnPath(const StandInsOnPath&) = delete;
    StandInsOnPath& operator=(const StandInsOnPath&) = delete;

private:
    std::string old_;
};

// The recorded lines cut into cycles: each ends with "disfin()".
inline std::vector<std::vector<std::string>> cycles(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> out(1);
    for (const auto& l : lines) {
        out.back().push_back(l);
        if (l == "disfin()")
            out.emplace_back();
    }
    out.pop_back();
    return out;
}

// The calls of a cycle before disini, as a set (their order carries no meaning).
inline std::set<std::string> setupOf(const std::vector<std::string>& cycle)
{
    std::set<std::string> s;
    for (const auto& l : cycle) {
        if (l == "disini()")
            break;
        s.insert(l);
    }
    return s;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// The recorded lines that begin with `prefix`, in their order.
inline std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& x : lines)
        if (x.rfind(prefix, 0) == 0)
            out.push_back(x);
    return out;
}

inline bool has(const std::vector<std::string>& lines, const std::string& what)
{
    return std::find(lines.begin(), lines.end(), what) != lines.end();
}

// gnuplot runs the script on a text terminal and ends well; the pause's own
// prompt (`says`, with any notice the caller allows before it) is all it
// writes: anything else is a warning or an error.
inline void runsInGnuplot(const std::string& file, const std::string& says = "Send  <CR>  to end plot")
{
    if (::access("/usr/bin/gnuplot", X_OK) != 0)
        GTEST_SKIP() << "gnuplot is not installed";
    std::string out;
    const int status = testsupport::runCommand(
        {"/bin/sh", "-c", "gnuplot -e 'set term dumb' " + file + " </dev/null 2>&1 >/dev/null"}, &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, says) << file;
}

} // namespace plottest
