// A console over string streams with scripted keyboard lines, recorded
// program starts and no real pauses.
#pragma once

#include "postproc/commands/console.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace pptest {

struct Harness {
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con{out, err, keys};
    std::vector<std::vector<std::string>> programs;
    std::vector<std::string> shellLines;
    std::vector<double> waits;

    Harness()
    {
        con.runProgram = [this](const std::vector<std::string>& a) { programs.push_back(a); return 0; };
        con.runShell = [this](const std::string& l) { shellLines.push_back(l); return 0; };
        con.sleep = [this](double s) { waits.push_back(s); };
    }
    int count(const std::string& what) const
    {
        const std::string s = out.str();
        int n = 0;
        for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
            ++n;
        return n;
    }
};

// While it lives: the stand-in pager of tests/standins/pager comes first on
// PATH and records its arguments in `record`, and the process works in
// `folder` (where a shell run by mistake would leave its files).
class StandInPager {
public:
    StandInPager(const std::filesystem::path& standins, const std::filesystem::path& folder, const std::string& record)
        : path_(std::getenv("PATH") ? std::getenv("PATH") : ""), here_(std::filesystem::current_path())
    {
        ::setenv("PATH", (standins.string() + ":" + path_).c_str(), 1);
        ::setenv("PAGER_RECORD", record.c_str(), 1);
        std::filesystem::current_path(folder);
    }
    ~StandInPager()
    {
        std::filesystem::current_path(here_);
        ::setenv("PATH", path_.c_str(), 1);
    }
    StandInPager(const StandInPager&) = delete;
    StandInPager& operator=(const StandInPager&) = delete;

private:
    std::string path_;
    std::filesystem::path here_;
};

} // namespace pptest
