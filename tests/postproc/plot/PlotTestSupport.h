// Shared by the plot tests: a scratch working folder the program's files go
// to, and recorded kit calls split into one list per device cycle.
#pragma once

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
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

// The value-axis tick labels of each graf() of a recorded drawing in
// exponent form, as the kit writes them: every multiple of the step from
// the axis origin within its ends, with the digits of the last labdig() of
// the Y axis before it (-1 none, -2 the kit's one). Drawings whose Y labels
// are not in exponent form give no list.
inline std::vector<std::vector<std::string>> expYTickLabels(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> out;
    int digits = -2;
    bool exp = false;
    for (const std::string& l : lines) {
        if (l.rfind("labdig(", 0) == 0 && l.find("\"Y\"") != std::string::npos)
            digits = std::stoi(l.substr(7));
        if (l.rfind("labels(", 0) == 0 && l.find("\"Y\"") != std::string::npos)
            exp = l.rfind("labels(\"EXP\"", 0) == 0;
        if (l.rfind("graf(", 0) != 0 || !exp)
            continue;
        std::vector<double> a;
        std::istringstream in(l.substr(5));
        for (std::string v; std::getline(in, v, ',');)
            a.push_back(std::stod(v));
        const double lo = std::min(a[4], a[5]), hi = std::max(a[4], a[5]), org = a[6], step = a[7];
        const int d = digits >= 0 ? digits : digits == -1 ? 0 : 1;
        std::vector<std::string> labels;
        for (double k = std::ceil((lo - org) / step - 1e-9); org + k * step <= hi + 1e-9 * step; ++k) {
            char b[64];
            std::snprintf(b, sizeof b, "%.*E", d, org + k * step);
            labels.push_back(b);
        }
        out.push_back(labels);
    }
    return out;
}

} // namespace plottest
