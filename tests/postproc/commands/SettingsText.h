// A settings file murvain.ini with the built-in values, for tests that load
// or edit one.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace pptest {

inline std::string field(const std::string& v)
{
    return std::string(10 - std::min<std::size_t>(10, v.size()), ' ') + v;
}

// A settings file with the built-in values, `over` replacing some fields
// (group, position, text).
struct Over { int group; int pos; std::string text; };
inline std::string iniText(const std::vector<Over>& over, const std::string& font = "HELVE")
{
    std::vector<std::vector<std::string>> g = {
        {"50.", "50.", "1.", "0.", "0.", "1.", "1.", "1.E-5"},
        {"1.", "-1.", "-1.", "1.", "15.", "5.", "0.", "1."},
        {"1", "1", "1", "1", "0", "1", "0", "1"},
        {"1", "40", "0", "0", "0", "1", "1", "1"},
        {"1", "1", "1", "1", "1", "0", "3", "0"},
        {"1", "1", "1", "12", "1", "1", "1", "0"},
        {"0", "1", "20", "30", "1000", "700", "1", "1"},
        {"1", "0", "1", "1", "1", "1", "22", "1"},
        {"1", "1", "0"}};
    for (const Over& o : over)
        g[static_cast<std::size_t>(o.group - 1)][static_cast<std::size_t>(o.pos - 1)] = o.text;
    std::string t;
    for (const auto& grp : g) {
        t += "comment line of the group\n";
        for (const std::string& v : grp)
            t += field(v);
        t += "   trailing text is not read\r\n";
    }
    t += "converter\nmyhp2xx\neditor\nvi\nfont\n  " + font + "\n";
    return t;
}

} // namespace pptest
