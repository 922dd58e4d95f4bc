// A console over string streams with scripted keyboard lines, recorded
// program starts and no real pauses.
#pragma once

#include "postproc/commands/console.h"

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

} // namespace pptest
