/*
 * Writes the requested curves, in request order, as named one-column vectors in two text formats.
 * Both exports take the same path: refuse the loaded file's name, describe the curves, form vector
 * names by the format's rule, make them distinct, then stream the abscissa and the curves through
 * an Output whose commit puts the file in place. The names run parallel to vars, so one index
 * serves both. The clock and number helpers depend on their arguments alone.
 */
#include "postproc/exports/MatrixExports.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/exports/CurveExports.h"
#include "postproc/exports/ExportFiles.h"
#include "postproc/readers/ReaderIo.h"

#include <cctype>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace pp {

namespace {

using exports::Output;
using exports::Var;

// to_chars picks the fixed or the exponent form, whichever is shorter: 0.1 gives 0.1 and 1e30
// gives 1e+30. Such a text needs far fewer than 64 characters, so the error code is not looked at.
std::string shortest(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string padded(std::string s, std::size_t n)
{
    if (s.size() < n)
        s.resize(n, ' ');
    return s;
}

// The name of a curve before either program's rules: the kind letter, the
// pair letter of a frequency scan, then both names with their blanks.
std::string rawName(const Var& x, int modhfs)
{
    // For a quadruple, v % 4 picks from "imar": v = 1 gives m, 2 gives a, 3 gives r and 4 gives i.
    // The pairs only need odd or even.
    std::string n(1, x.type == 4 || x.type == 8 ? 'v' : x.type == 9 ? 'i' : 'x');
    if (modhfs == 1)
        n += x.v % 2 == 1 ? 'm' : 'a';
    else if (modhfs == 2)
        n += x.v % 2 == 1 ? 'r' : 'i';
    else if (modhfs == 3)
        n += "imar"[x.v % 4];
    return n + x.bus1 + x.bus2;
}

std::size_t trimmedLength(const std::string& n)
{
    const std::size_t last = n.find_last_not_of(' ');
    return last == std::string::npos ? 0 : last + 1;
}

// The cast keeps a negative char out of isalnum, where it would be undefined; the 0x80 test
// refuses letters that a locale may add above ASCII.
bool nameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80;
}

// Octave takes letters, digits and "_"; the first character after the trimmed
// name turns into "_" as well, and only 12 characters are written.
std::string matlabName(const Var& x, int modhfs)
{
    // Padding to 15 gives a short name the blank that turns into "_": kind v with the buses "A
    // " and "B     " has trimmed length 8, so 9 characters are taken and become vA_____B_.
    const std::string raw = padded(rawName(x, modhfs), 15);
    std::string n = raw.substr(0, trimmedLength(raw) + 1);
    for (char& c : n)
        if (!nameCharacter(c))
            c = '_';
    return n.substr(0, 12);
}

// Mathematica reads "_" as a pattern: only letters and digits stay.
std::string mathematicaName(const Var& x, int modhfs)
{
    const std::string raw = rawName(x, modhfs);
    std::string n;
    for (char c : raw.substr(0, trimmedLength(raw)))
        if (nameCharacter(c))
            n += c;
    return n;
}

// A name met before gets 2, 3, ... appended, so that no vector hides another.
class Names {
public:
    // The suffixed name is registered too, so a later plain name cannot collide with it: a, a, a2
    // come out as a, a2, a22.
    std::string unique(const std::string& name)
    {
        if (used_.insert(name).second)
            return name;
        for (int k = 2;; ++k)
            if (std::string n = name + std::to_string(k); used_.insert(n).second)
                return n;
    }

private:
    std::set<std::string> used_;
};

// unique runs after the rule, since different curves can become equal once characters are
// replaced, dropped or cut. A suffix may therefore take a MATLAB name past 12 characters.
std::vector<std::string> vectorNames(const std::vector<Var>& vars, int modhfs,
                                     std::string (*rule)(const Var&, int))
{
    Names names;
    std::vector<std::string> r;
    r.reserve(vars.size());
    for (const Var& x : vars)
        r.push_back(names.unique(rule(x, modhfs)));
    return r;
}

// A clock field in 2 columns, 0 shown as two blanks.
std::string clockField(int v)
{
    return v == 0 ? "  " : fmtI(v, 2);
}

std::string creationLine(const std::tm& now)
{
    static const char* const days[] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
    static const std::string months = "JanFebMarAprMayJunJulAugSetOctNovDec";
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    GETDAT(now, day, month, year);
    GETTIM(now, hour, minute, second);
    // The clamp keeps the offset inside the 36 letters, three to a month: month 3 starts at 6,
    // month 12 at 33.
    const std::string monthName = months.substr(static_cast<std::size_t>(3 * (std::clamp(month, 1, 12) - 1)), 3);
    return std::string("# Created by murvain ") + days[JDAY(day, month, year)] + " " + fmtI(day, 2) + "-" +
           monthName + "-" + fmtI(year, 4) + " " + clockField(hour) + ":" + clockField(minute) + ":" +
           clockField(second);
}

// The file of an export named by the loaded file, or nothing when that
// would be the loaded file itself.
std::optional<std::filesystem::path> namedFile(const Session& s, Console& con, const std::string& name)
{
    std::filesystem::path path = con.resolve(name);
    if (exports::isLoadedFile(s, con, path, name))
        return std::nullopt;
    return path;
}

} // namespace

// std::tm counts months from 0 and years from 1900, so both are shifted: month 0 of year 124
// becomes month 1 of 2024.
void GETDAT(const std::tm& clock, int& day, int& month, int& year)
{
    day = clock.tm_mday;
    month = clock.tm_mon + 1;
    year = clock.tm_year + 1900;
}

void GETTIM(const std::tm& clock, int& hour, int& minute, int& second)
{
    hour = clock.tm_hour;
    minute = clock.tm_min;
    second = clock.tm_sec;
}

int JDAY(int day, int month, int year)
{
    // Zeller's congruence: January and February belong to the year before.
    if (month < 3) {
        month += 12;
        --year;
    }
    // 1 January 2000 counts as month 13 of 1999, so k = 99 and j = 19: 1 + 36 + 99 + 24 + 4 + 95 =
    // 259, which is 0 modulo 7, a Saturday. The product with 26 must be formed before the integer
    // division by 10.
    const int k = year % 100;
    const int j = year / 100;
    return ((day + 26 * (month + 1) / 10 + k + k / 4 + j / 4 + 5 * j) % 7 + 7) % 7;
}

std::string matlabNumber(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "Inf" : "-Inf";
    return shortest(v);
}

std::string mathematicaNumber(double v)
{
    if (std::isnan(v))
        return "Indeterminate";
    if (std::isinf(v))
        return v > 0 ? "Infinity" : "-Infinity";
    const std::string t = shortest(v);
    const std::size_t e = t.find('e');
    // 1e+30 becomes 1.*^30 and 1.5e-07 becomes 1.5*^-7, as stoi drops the plus sign and leading
    // zeros. With no exponent, e is npos and substr takes the whole text.
    std::string mantissa = t.substr(0, e);
    if (mantissa.find('.') == std::string::npos)
        mantissa += '.';
    if (e == std::string::npos)
        return mantissa;
    // E would be Euler's number there.
    return mantissa + "*^" + std::to_string(std::stoi(t.substr(e + 1)));
}

void MATLAB(Session& s, Console& con, const std::vector<int>& request, const std::tm& now)
{
    const PlotHeader& h = s.shared.hdr;
    const CurveStore& c = s.shared.curves;
    const std::string name = exportBase(s.shared.FILENAME, false) + exportNumber(s.next.NEXPORT) + ".mat";
    const std::optional<std::filesystem::path> path = namedFile(s, con, name);
    if (!path)
        return;
    const std::vector<Var> vars = exports::describeAll(s, request);
    const std::vector<std::string> names = vectorNames(vars, h.MODHFS, matlabName);
    // A negative NPOINT counts as 0, so the row count in each heading agrees with the number of
    // value lines below it.
    const int np = std::max(h.NPOINT, 0);
    const std::string rows = exports::widened(np, 6);

    Output out(*path);
    out.line(creationLine(now));
    out.line(h.IHSPL4 == 0 ? "# name: time" : "# name: frequency");
    out.line("# type: matrix");
    out.line("# rows: " + rows);
    out.line("# columns: 1");
    for (int i = 0; i < np; ++i)
        out.line(matlabNumber(c.TPOINT[static_cast<std::size_t>(i)]));
    out.put("\r\n\r\n");
    for (std::size_t k = 0; k < vars.size(); ++k) {
        out.line("# name: " + padded(names[k], 12));
        out.line("# type: matrix");
        out.line("# rows:" + rows);
        out.line("# columns: 1");
        for (int i = 1; i <= np; ++i)
            out.line(matlabNumber(c.y(i, vars[k].v)));
        out.put("\r\n\r\n");
    }
    out.put("\r\n\r\n");
    if (out.commit(con, h.NOLOG))
        con.message(" The MATLAB file " + name + " was written\n", h.NOLOG);
}

void MATKA(Session& s, Console& con, const std::vector<int>& request)
{
    const PlotHeader& h = s.shared.hdr;
    const CurveStore& c = s.shared.curves;
    const std::string name = exportBase(s.shared.FILENAME) + exportNumber(s.next.NEXPORT) + ".m";
    const std::optional<std::filesystem::path> path = namedFile(s, con, name);
    if (!path)
        return;
    const std::vector<Var> vars = exports::describeAll(s, request);
    const std::vector<std::string> names = vectorNames(vars, h.MODHFS, mathematicaName);
    const int np = std::max(h.NPOINT, 0);

    Output out(*path);
    // A comma follows each element but the last; with no points the braces stay empty.
    const auto list = [&](const std::string& vector, const auto& value) {
        out.line(padded(vector, 15) + " = {");
        for (int i = 1; i <= np; ++i)
            out.line(mathematicaNumber(value(i)) + (i < np ? " ," : ""));
        out.line("}");
    };
    list(h.IHSPL4 == 0 ? "t" : "f", [&c](int i) { return c.TPOINT[static_cast<std::size_t>(i - 1)]; });
    for (std::size_t k = 0; k < vars.size(); ++k)
        list(names[k], [&c, v = vars[k].v](int i) { return c.y(i, v); });
    if (out.commit(con, h.NOLOG))
        con.message(" The MATHEMATICA file " + name + " was written\n", h.NOLOG);
}

} // namespace pp
