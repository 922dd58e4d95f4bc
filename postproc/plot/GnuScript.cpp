#include "postproc/plot/GnuScript.h"

#include "common/AtomicFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/plot/DevicePass.h"

#include <algorithm>

namespace pp {

std::string gnuQuote(std::string_view text)
{
    std::string clean;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            clean += c;
    // gnuplot reads a doubled quote right after the opening one as an empty
    // string, so leading quotes go into a double-quoted piece joined in front.
    const std::size_t lead = std::min(clean.find_first_not_of('\''), clean.size());
    std::string out;
    if (lead > 0) {
        out = "\"" + clean.substr(0, lead) + "\"";
        if (lead == clean.size())
            return out;
        out += ".";
    }
    out += '\'';
    for (std::size_t i = lead; i < clean.size(); ++i) {
        if (clean[i] == '\'')
            out += '\'';
        out += clean[i];
    }
    out += '\'';
    return out;
}

std::string gnuTitle(std::initializer_list<std::string_view> lines)
{
    // Each line is a single-quoted string, where gnuplot substitutes nothing;
    // only the newline joining them is double-quoted.
    std::string title;
    for (std::string_view line : lines) {
        const std::string t = rtrim(line);
        if (t.empty())
            continue;
        title += (title.empty() ? "" : ".\"\\n\".") + gnuQuote(t);
    }
    return title.empty() ? std::string() : "set title " + title;
}

std::string gnuE(double v, int w, int d)
{
    std::string s = fmtE(v, w, d);
    if (s.find('E') == std::string::npos && s.find('*') == std::string::npos)
        s = fmtE(v, w, d, 0, 3);
    return s;
}

std::string gnuE16(double v) { return gnuE(v, 16, 8); }

bool GnuScript::write(Console& con, std::string_view announcement, const std::string& fileName) const
{
    con.print(std::string(announcement) + fileName + "\n");
    try {
        common::AtomicFileWriter w(outputPath(con, fileName));
        w.write(text_);
        w.commit();
    } catch (const std::exception& e) {
        con.error("Cannot write " + fileName + ": " + e.what() + "\n");
        return false;
    }
    con.print("Done.\n");
    return true;
}

} // namespace pp
