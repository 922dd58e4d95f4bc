/*
 * Turns chosen curves of the loaded file, or of the last drawing, into text tables and binary
 * files, and joins the curves of two loaded files into one. A slot wired through the guard first
 * turns the pending request into variable numbers, has the samples checked and then calls its
 * writer. A writer settles the output path, describes its variables, fills an Output and commits
 * it, and closing lines that report success follow a commit that returned true. Tables sorted by
 * type use one order for headings, values and power list, so these must stay in step. JOIN takes
 * two calls, with the first file's curves held in a JoinMemory in between.
 */
#include "postproc/exports/CurveExports.h"

#include "postproc/commands/bad_samples.h"

#include "postproc/exports/ExportFiles.h"
#include "postproc/exports/MathcadExport.h"
#include "postproc/exports/MatrixExports.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/exports/D2cu.h"
#include "postproc/exports/D2cw.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

namespace pp {

namespace fs = std::filesystem;
using exports::Output;
using exports::Var;
using exports::describeAll;
using exports::sameFile;
using exports::typeLabel;
using exports::typeOrder;
using exports::widened;

namespace {

// The power count and its list as the text readers take them: pairs of
// column numbers counted with the abscissa as column 1.
struct PowerList {
    // Counts pairs, so the list holds twice as many column numbers as this value says.
    int count = 0;
    std::string line; // empty when the count is 0
};

// The column numbers are positions in `order`, so it must be the same order in which the caller
// writes its rows. With powers at positions 0 and 3 the columns are 2 and 5: one is added because
// columns count from 1, another for the abscissa in front. The count is then 1 and the list reads
// "    2    5".
PowerList powerList(const std::vector<Var>& vars, const std::vector<std::size_t>& order)
{
    std::vector<int> cols;
    for (std::size_t j = 0; j < order.size(); ++j)
        if (vars[order[j]].power)
            cols.push_back(static_cast<int>(j) + 2);
    PowerList p;
    // Without a power the list stays empty, with no line end either, so that printing it after the
    // NPOWER key adds no blank line.
    if (cols.empty())
        return p;
    // A pair needs two numbers, so an odd last column is named twice: columns 2, 5 and 7 become 2,
    // 5, 7, 7 and the count is 2.
    if (cols.size() % 2 == 1)
        cols.push_back(cols.back());
    p.count = static_cast<int>(cols.size() / 2);
    for (std::size_t e = 0; e < cols.size(); ++e) {
        // A line holds at most 999 numbers of five columns, which makes 4995 columns; the test on
        // e keeps a break from coming before the first number.
        if (e > 0 && e % 999 == 0)
            p.line += "\r\n";
        p.line += fmtI(cols[e], 5);
    }
    p.line += "\r\n";
    return p;
}

// Asks for the output name. nullopt when the input ends (the export is then
// abandoned) or when the name is that of a file the export reads.
std::optional<fs::path> askName(Session& s, Console& con, const std::string& prompt, const std::string& fallback,
                                const std::vector<std::string>& inputs, bool addPl4 = false)
{
    const int nolog = s.shared.hdr.NOLOG;
    con.message(prompt, nolog);
    const std::optional<std::string> line = con.answer(s.run.KFILE);
    if (!line) {
        con.message("\n No file name: nothing written.\n", nolog);
        return std::nullopt;
    }
    // At most 254 characters of the answer count, and trailing blanks are dropped. A blank answer
    // takes the fallback name as it is; the ".pl4" ending is added just to a typed name that has
    // no dot anywhere.
    std::string name = rtrim(line->substr(0, std::min<std::size_t>(line->size(), 254)));
    if (name.find_first_not_of(' ') == std::string::npos)
        name = fallback;
    else if (addPl4 && name.find('.') == std::string::npos)
        name += ".pl4";
    const fs::path path = con.resolve(name);
    // Both names are resolved before they are compared, so that a relative and a full spelling
    // meet on equal terms. An empty input name stands for no file and is passed over. The check
    // has to come before the caller makes an Output for this path.
    for (const std::string& in : inputs)
        if (!in.empty() && sameFile(con.resolve(in), path)) {
            con.message("\n " + name + " is an input of this export: nothing written.\n", nolog);
            return std::nullopt;
        }
    return path;
}

// The program's own listing of a written file: its size and name.
void listFile(Console& con, const fs::path& path)
{
    std::error_code ec;
    // This form of file_size reports a failure in ec instead of throwing, and the listing then
    // shows a size of 0 rather than stopping an export that has already been written.
    const auto size = fs::file_size(path, ec);
    con.print(fmtI(ec ? 0 : static_cast<long long>(size), 14) + "  " + path.filename().string() + "\n");
}

// The closing lines and the listing of the written file.
void closing(Session& s, Console& con, const fs::path& path, long long points, const char* service, bool blanks)
{
    const int nolog = s.shared.hdr.NOLOG;
    con.message(std::string(blanks ? "\n\n" : "\n") + "  --- Done creating special output file of " +
                    fmtI(points, 6) + " time steps.\n",
                nolog);
    con.message(std::string("      Complete  \"") + service + "\"  service with  DIR  to show the output file ...\n",
                nolog);
    listFile(con, path);
}

// Shifting the unsigned value takes the low byte first whatever the machine's own byte order is:
// 81, hexadecimal 51, goes out as the bytes 51 00 00 00.
void le32(Output& out, std::int32_t v)
{
    unsigned char b[4];
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(u >> (8 * i));
    out.bytes(b, 4);
}

// The value is narrowed to single precision, and its bits are copied with memcpy because reading a
// float through an integer pointer is undefined. 1.0 has the bits 3F800000 and goes out as 00 00
// 80 3F.
void lef(Output& out, double v)
{
    const float f = static_cast<float>(v);
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    le32(out, static_cast<std::int32_t>(u));
}

// Gives four characters, three blanks and a digit, which with two names of six characters make the
// 16 bytes per variable that SAVE counts on. The name tests come after the type tests and override
// them: a type 9 power gets 7, but 2 when its first name starts with TACS. A variable that matches
// no test gets 0.
std::string saveCode(const Var& x)
{
    int code = 0;
    if (x.type == 9)
        code = x.power ? 7 : 9;
    if (x.type == 8)
        code = x.power ? 6 : 8;
    if (x.type == 4)
        code = 4;
    const auto starts = [&](const char* p) { return x.bus1.compare(0, std::strlen(p), p) == 0; };
    if (starts("SM-"))
        code = 1;
    if (starts("TACS"))
        code = 2;
    if (starts("MODELS"))
        code = 3;
    if (starts("UM-"))
        code = 5;
    return "   " + std::to_string(code);
}

// The files an export must not replace: the loaded file.
std::vector<std::string> loaded(const Session& s)
{
    return {rtrim(s.shared.FILENAME)};
}

// The seven key lines of the CSV files.
void csvKeys(Output& out, const Session& s, int w, const PowerList& p)
{
    const PlotHeader& h = s.shared.hdr;
    const std::pair<const char*, int> keys[] = {{"IHSPL4", h.IHSPL4}, {"MODHFS", h.MODHFS}, {"NENERG", h.NENERG},
                                                {"LSHOT1", h.LSHOT1}, {"JGABOR", h.JGABOR}, {"L4FULL", h.L4FULL},
                                                {"NPOWER", p.count}};
    // The keys have six letters each, so with w - 5 blanks the comma falls in column w + 2, as in
    // the data rows, where the abscissa takes w columns and a blank follows. The subtraction needs
    // w of at least 5, since a negative result would become a huge size; the callers pass 7 or
    // more.
    for (const auto& [key, value] : keys)
        out.line(std::string(key) + std::string(static_cast<std::size_t>(w - 5), ' ') + "," + widened(value, w - 1));
    out.put(p.line);
}

// One CSV header field: the text right-aligned to end one column before the comma.
std::string csvField(const std::string& text, int w)
{
    // A text of six characters comes out w + 1 wide, the same as the blank and the w-column number
    // that follow each comma in a data row.
    return std::string(static_cast<std::size_t>(w - 5), ' ') + text;
}

// The scan label of a CSV or relay column, 6 columns.
const char* scanLabel(int modhfs, int v)
{
    // The value of scanPart is used directly as the index, so the order of these labels is tied to
    // the numbering of its result.
    static const char* const labels[] = {"Mag   ", "Angle ", "Real  ", "Imag. "};
    return labels[static_cast<int>(exports::scanPart(modhfs, v))];
}

// The three header words over the abscissa column: what it is, and its unit
// read as "in" the third word.
struct AbscissaWords {
    std::string kind, in, unit;
};

// The abscissa as the file holds it: time in seconds, frequency in hertz,
// or the logarithm of the frequency of a logarithmic scan.
AbscissaWords storedAbscissa(int ihspl4)
{
    if (ihspl4 == 3)
        return {"Freq", "log10", "Hertz"};
    if (ihspl4 != 0)
        return {"Freq", "in", "Hertz"};
    return {"Time", "in", "second"};
}

// The abscissa as a plot draws it, in the display unit of NTIME.
AbscissaWords drawnAbscissa(int ntime)
{
    switch (ntime) {
    case 1: return {"Angle", "in", "degree"};
    case 2: return {"Time", "in", "cycles"};
    case 4: return {"Time", "in", "ms"};
    case 5: return {"Time", "in", "us"};
    case 6:
    case 7: return {"Freq", "in", "Hertz"};
    default: return {"Time", "in", "second"};
    }
}

// Source of the values of a CSV file: abscissa and value of column k at row i.
struct CsvSource {
    std::function<double(int)> x;
    // k is an index into the variables given to writeCsv, as they stood before the sort by type,
    // so a source needs no knowledge of the final column order.
    std::function<double(int, std::size_t)> y;
    // Rows count from 1 and `last` is included, so the default range holds no row.
    int first = 1, last = 0;
    AbscissaWords words{"Time", "in", "second"};
};

// The output is built in a fixed sequence: the headings unless NOTIT suppresses them, the rows, an
// end row that starts with -9999, the keys and the power list. The result is that of the commit,
// on which the callers let their closing lines depend.
bool writeCsv(Session& s, Console& con, const fs::path& path, const std::vector<Var>& vars, int w,
              const CsvSource& src)
{
    const PlotHeader& h = s.shared.hdr;
    const int notit = s.set.NOTIT;
    exports::noteUntyped(s, con, vars, "CSV");
    const std::vector<std::size_t> order = typeOrder(vars);
    const PowerList power = powerList(vars, order);
    Output out(path);
    if (notit == 0) {
        // Each word ends one column before the first comma.
        const auto lead = [w](const std::string& word) {
            // The size is compared before it is subtracted, because an unsigned difference below
            // zero would wrap. At w = 7, "Time" gets four blanks and "second" two; a word longer
            // than w + 1 gets none and pushes its comma to the right.
            const std::size_t n = word.size();
            return std::string(static_cast<std::size_t>(w) + 1 > n ? static_cast<std::size_t>(w) + 1 - n : 0, ' ') +
                   word + ",";
        };
        std::string l1 = lead(src.words.kind);
        std::string l2 = lead(src.words.in);
        std::string l3 = lead(src.words.unit);
        std::string l4 = std::string(static_cast<std::size_t>(w + 1), ' ') + ",";
        for (std::size_t j = 0; j < order.size(); ++j) {
            const Var& x = vars[order[j]];
            const char* sep = j + 1 < order.size() ? "," : "";
            l1 += csvField(typeLabel(x.type), w) + sep;
            l2 += csvField(x.bus1, w) + sep;
            l3 += csvField(x.bus2, w) + sep;
            if (h.MODHFS != 0)
                l4 += csvField(scanLabel(h.MODHFS, x.v), w) + sep;
        }
        out.line(l1);
        out.line(l2);
        out.line(l3);
        if (h.MODHFS != 0)
            out.line(l4);
    }
    std::string row;
    for (int i = src.first; i <= src.last; ++i) {
        row = D2CU(src.x(i), w) + " ";
        for (std::size_t k : order)
            row += ", " + D2CU(src.y(i, k), w);
        out.line(row);
    }
    // The end row reuses the values of the last data row. When the range was empty there is none,
    // so blanks for the abscissa and a zero for each column stand in and the end row keeps the
    // full number of columns.
    if (row.empty()) {
        row = std::string(static_cast<std::size_t>(w), ' ') + " ";
        for (std::size_t j = 0; j < order.size(); ++j)
            row += ", " + D2CU(0.0, w);
    }
    // The first w characters, the abscissa of the last row, are replaced by -9999 and the rest is
    // kept. This relies on D2CU filling exactly w columns.
    out.line(D2CU(-9999.0, w) + row.substr(static_cast<std::size_t>(w)));
    csvKeys(out, s, w, power);
    return out.commit(con, h.NOLOG);
}

// The seven key lines of the WIDE files, then the power list.
void wideKeys(Output& out, const PlotHeader& h, const PowerList& p)
{
    const std::pair<const char*, int> keys[] = {{"017IHSPL4 =", h.IHSPL4}, {"017MODHFS =", h.MODHFS},
                                                {"017NENERG =", h.NENERG}, {"017LSHOT1 =", h.LSHOT1},
                                                {"017JGABOR =", h.JGABOR}, {"017L4FULL =", h.L4FULL},
                                                {"017NPOWER =", p.count}};
    for (const auto& [key, value] : keys)
        out.line(std::string(key) + widened(value, 2));
    out.put(p.line);
}

// The variables are taken by value because their types are changed here. The change has to come
// before typeOrder and typeLabel are called, so that a type 1 curve is sorted and labelled as a
// type 9 one.
bool writeRelay(Session& s, Console& con, const fs::path& path, std::vector<Var> vars, int w)
{
    const PlotHeader& h = s.shared.hdr;
    const CurveStore& c = s.shared.curves;
    // A type-1 curve goes out as a branch current; the store keeps its type.
    for (Var& x : vars)
        if (x.type == 1)
            x.type = 9;
    exports::noteUntyped(s, con, vars, "RELAY");
    const std::vector<std::size_t> order = typeOrder(vars);
    const PowerList power = powerList(vars, order);
    // A label or name of six characters after pad(6) fills w columns, the width of one value in
    // the rows below. The floor at 0 keeps a small w from turning into a huge size.
    const auto pad = [w](int less) { return std::string(static_cast<std::size_t>(std::max(w - less, 0)), ' '); };
    Output out(path);
    if (s.set.NOTIT == 0) {
        const AbscissaWords a = storedAbscissa(h.IHSPL4);
        const auto lead = [w](const std::string& word) {
            const std::size_t n = word.size();
            return std::string(static_cast<std::size_t>(w) > n ? static_cast<std::size_t>(w) - n : 0, ' ') + word;
        };
        std::string l1 = lead(a.kind);
        std::string l2 = lead(a.in);
        std::string l3 = lead(a.unit);
        for (std::size_t k : order) {
            l1 += pad(6) + typeLabel(vars[k].type);
            l2 += pad(6) + vars[k].bus1;
            l3 += pad(6) + vars[k].bus2;
        }
        out.line(l1);
        out.line(l2);
        out.line(l3);
        if (h.MODHFS != 0) {
            std::string l4;
            for (std::size_t i = 1; i <= vars.size(); ++i) {
                l4.resize(i * static_cast<std::size_t>(w) + 4, ' ');
                l4 += scanLabel(h.MODHFS, vars[i - 1].v);
            }
            out.line(rtrim(l4));
        }
    }
    std::string row;
    for (int i = 1; i <= h.NPOINT; ++i) {
        double t = c.TPOINT[static_cast<std::size_t>(i - 1)];
        row = D2CW(t, w) + " ";
        for (std::size_t k : order) {
            double y = c.y(i, vars[k].v);
            row += D2CW(y, w);
        }
        out.line(row);
    }
    // As in the CSV table, a file without points still gets an end row with a zero in each column.
    if (row.empty()) {
        row = std::string(static_cast<std::size_t>(w) + 1, ' ');
        for (std::size_t j = 0; j < order.size(); ++j) {
            double zero = 0.0;
            row += D2CW(zero, w);
        }
    }
    double end = -9999.0;
    out.line(D2CW(end, w) + row.substr(static_cast<std::size_t>(w)));
    wideKeys(out, h, power);
    return out.commit(con, h.NOLOG);
}

// The first half of a join.
} // namespace

// Holds copies of the first file's data, because the curve store holds the second file by the time
// the join is written. The type stands outside the unnamed namespace so that the pointer in
// JoinMemory and the code here mean the same type.
struct JoinHalf {
    std::vector<Var> vars;
    std::vector<double> time;   // the first file's abscissa
    // The value of variable k at point i, both from 0, is at i * m1 + k: with three variables, the
    // second value of the second point is at 1 * 3 + 1 = 4.
    std::vector<double> values; // point-major: m1 values per point
    double tEnd = 0.0;
    fs::path out;
    std::string input;
};

namespace {

// The outer loop runs over the points, which gives the layout that JOIN indexes later; swapping
// the loops would mix up points and variables. The store counts its points from 1.
std::vector<double> pointMajor(const Session& s, const std::vector<Var>& vars)
{
    const CurveStore& c = s.shared.curves;
    const int np = s.shared.hdr.NPOINT;
    std::vector<double> r;
    r.reserve(static_cast<std::size_t>(np) * vars.size());
    for (int i = 1; i <= np; ++i)
        for (const Var& x : vars)
            r.push_back(c.y(i, x.v));
    return r;
}

// Each word is 13 characters long and JOIN adds a blank, so a column heading is as wide as a
// number printed in 14 columns. Types other than 4 and 8 are headed as branch currents.
const char* joinWord(int type)
{
    return type == 4 ? "       V-node" : type == 8 ? "       V-bran" : "       I-bran";
}

} // namespace

// Keeps the order of the request and any repetition, but drops signs, zeros and numbers beyond
// NUMVAR. With six variables, the requests 3, -5, 0, 9, 3 give 3, 5, 3. The result may be empty.
std::vector<int> requestedVariables(const Session& s)
{
    std::vector<int> vars;
    const NextPlotState& n = s.next;
    if (n.IALL == 1) {
        for (int v = 1; v <= s.shared.hdr.NUMVAR; ++v)
            vars.push_back(v);
        return vars;
    }
    for (int k = 0; k < n.NCURVE && k < NextPlotState::MAXCURVE; ++k)
        if (n.KPLOT[k] != 0 && std::abs(n.KPLOT[k]) <= s.shared.hdr.NUMVAR)
            vars.push_back(std::abs(n.KPLOT[k]));
    return vars;
}

// localtime_r fills the caller's own structure, where localtime would hand back a buffer shared by
// the whole program.
std::tm localNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm r{};
    localtime_r(&t, &r);
    return r;
}

// The result is 19 characters long, the width SAVE sets aside for it. The clamps hold each number
// to two digits and the month index inside the table. The year arithmetic also copes with years
// before 1900: a tm_year of 124 gives 24, and -1 gives 99.
std::string time19(const std::tm& t)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%2d-%s-%02d  %02d.%02d.%02d", std::clamp(t.tm_mday, 0, 99),
                  months[std::clamp(t.tm_mon, 0, 11)], ((t.tm_year % 100) + 100) % 100, std::clamp(t.tm_hour, 0, 99),
                  std::clamp(t.tm_min, 0, 99), std::clamp(t.tm_sec, 0, 99));
    return buf;
}

void SAVE(Session& s, Console& con, const std::vector<int>& request, const std::tm& now)
{
    const std::optional<fs::path> path =
        askName(s, con, " SEND DISK FILE NAME FOR OUTPUT  [ SAVE.PL4 ] : ", "save.pl4", loaded(s));
    if (!path)
        return;
    const PlotHeader& h = s.shared.hdr;
    const CurveStore& c = s.shared.curves;
    const std::vector<Var> vars = describeAll(s, request);
    const auto m = static_cast<std::int32_t>(vars.size());
    const int np = h.NPOINT;
    const double t1 = np > 0 ? c.TPOINT[0] : 0.0;
    // The step is the distance between the first two points and says nothing about later ones.
    // With a single point it is 0.
    const double dt = np > 1 ? c.TPOINT[1] - t1 : 0.0;
    // Half a step is taken off the last time: with a last time of 1.0 and a step of 0.1 the header
    // says 0.95. With one point the time itself is written.
    const double tmax = np > 0 ? c.TPOINT[static_cast<std::size_t>(np - 1)] - 0.5 * dt : 0.0;
    // Positions count from 1. The header takes 80 bytes: the marker, 19 for the time text and
    // fifteen numbers of 4 bytes. After that come 16 bytes per variable. Two variables put the
    // first data byte at 81 + 32 = 113, and 100 points of three numbers put llast at 113 + 1200 =
    // 1313, one past the end. A header field added or removed below changes the 81. The 64-bit
    // type keeps large files from overflowing the product.
    const std::int64_t lfirst = 81 + 16 * static_cast<std::int64_t>(m);
    const std::int64_t llast = lfirst + 4 * (static_cast<std::int64_t>(m) + 1) * np;

    Output out(*path);
    const unsigned char marker = 0x84;
    out.bytes(&marker, 1);
    out.put(pad(time19(now), 19));
    for (std::int32_t v : {15, 0, 1, 0})
        le32(out, v);
    lef(out, tmax);
    lef(out, dt);
    le32(out, 2 * (h.NTYPE4 + h.NTYPE8));
    le32(out, 2 * m);
    le32(out, static_cast<std::int32_t>(std::min<std::int64_t>(lfirst, INT32_MAX)));
    // Past 2 GB the reader counts the points from the file's size.
    le32(out, llast > INT32_MAX ? 0 : static_cast<std::int32_t>(llast));
    for (std::int32_t v : {h.IHSPL4, h.MODHFS, 0, 0, 0})
        le32(out, v);
    for (const Var& x : vars)
        out.put(saveCode(x) + x.bus1 + x.bus2);
    // One record is the time and then a value per variable in request order, 4 * (m + 1) bytes in
    // all, the size llast is computed from.
    std::vector<float> rec(vars.size() + 1);
    for (int i = 1; i <= np; ++i) {
        rec[0] = static_cast<float>(c.TPOINT[static_cast<std::size_t>(i - 1)]);
        for (std::size_t k = 0; k < vars.size(); ++k)
            rec[k + 1] = static_cast<float>(c.y(i, vars[k].v));
        // Where the machine is little-endian the floats in memory already have the file's layout
        // and go out in one block; elsewhere each is turned round by lef. Both branches must give
        // the same bytes.
        if constexpr (std::endian::native == std::endian::little)
            out.bytes(rec.data(), rec.size() * 4);
        else
            for (float f : rec)
                lef(out, f);
    }
    if (out.commit(con, h.NOLOG))
        closing(s, con, *path, np, "SAVE", true);
}

void CSV(Session& s, Console& con, const std::vector<int>& request)
{
    const std::optional<fs::path> path =
        askName(s, con, " SEND DISK FILE NAME FOR OUTPUT  [ CSV.CSV ] : ", "csv.csv", loaded(s));
    if (!path)
        return;
    const CurveStore& c = s.shared.curves;
    const std::vector<Var> vars = describeAll(s, request);
    CsvSource src;
    // The two functions hold references to the store and to the local `vars`. That is sound
    // because writeCsv calls them before this method returns; they must not be kept longer.
    src.x = [&c](int i) { return c.TPOINT[static_cast<std::size_t>(i - 1)]; };
    src.y = [&c, &vars](int i, std::size_t k) { return c.y(i, vars[k].v); };
    src.last = s.shared.hdr.NPOINT;
    src.words = storedAbscissa(s.shared.hdr.IHSPL4);
    // The lower bound of 7 keeps w - 5 in the heading and key code positive.
    if (writeCsv(s, con, *path, vars, std::clamp(s.next.KCSV, 7, 21), src))
        closing(s, con, *path, src.last, "CSV", false);
}

void RELAY(Session& s, Console& con, const std::vector<int>& request)
{
    const std::optional<fs::path> path =
        askName(s, con, " SEND DISK FILE NAME FOR OUTPUT  [ RELAY.LIS ] : ", "relay.lis", loaded(s));
    if (!path)
        return;
    if (writeRelay(s, con, *path, describeAll(s, request), std::clamp(s.next.KRELAY, 7, 21)))
        closing(s, con, *path, s.shared.hdr.NPOINT, "RELAY", false);
}

// Writes values without their times, one group of cards per point, in request order and not sorted
// by type.
void TYPE1(Session& s, Console& con, const std::vector<int>& request)
{
    const std::optional<fs::path> path =
        askName(s, con, " SEND DISK FILE NAME FOR OUTPUT  [ TYPE1.PCH ] : ", "type1.pch", loaded(s));
    if (!path)
        return;
    const CurveStore& c = s.shared.curves;
    Output out(*path);
    out.line("C TYPE-1 SOURCE GENERATED BY MURVAIN");
    out.line("C -----1=======2-------3=======4-------5=======6-------7=======8-------9======10");
    std::string card;
    // Ten numbers of eight columns fill an 80-column card. With 13 variables a point takes two
    // cards, of ten and of three numbers. The card is also written at the last variable, so that
    // two points never share one.
    const auto cards = [&](const std::function<double(int)>& value) {
        card.clear();
        for (std::size_t k = 0; k < request.size(); ++k) {
            card += D2CU(value(request[k]), 8);
            if (k % 10 == 9 || k + 1 == request.size()) {
                out.line(card);
                card.clear();
            }
        }
    };
    const int np = s.shared.hdr.NPOINT;
    for (int j = 1; j <= np; ++j) {
        if (j % 10000 == 0)
            con.print(" " + std::to_string(j) + "\n");
        cards([&](int v) { return c.y(j, v); });
    }
    // The end mark goes through the same card code, so it has one 9999 per variable and breaks its
    // lines as a data point does.
    cards([](int) { return 9999.0; });
    out.commit(con, s.shared.hdr.NOLOG);
}

// Keeps the folder and cuts the name at its first dot, so "run/case.v2.pl4" gives "run/case". The
// search starts after the last slash, so a dot in a folder name does not count. Shortening takes
// two letters off stems of eight or seven characters, "abcdefgh" to "abcdef" and "abcdefg" to
// "abcde", and leaves other lengths alone.
std::string exportBase(const std::string& loadedName, bool shorten)
{
    const std::string name = rtrim(loadedName);
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find('.', start);
    std::string stem = dot == std::string::npos ? std::string() : name.substr(start, dot - start);
    if (shorten && stem.size() == 8)
        stem.resize(6);
    else if (shorten && stem.size() == 7)
        stem.resize(5);
    return name.substr(0, start) + stem;
}

// Numbers up to 99 take two digits with a leading zero, 7 as "07"; above that the field would be
// too narrow, so 120 is written in full as "120".
std::string exportNumber(int n)
{
    return n <= 99 ? fmtI(n, 2, 2) : std::to_string(n);
}

// Asks for no name but builds it: "run/case.pl4" with NEXPORT at 3 gives "run/case03.pss". Since
// nobody typed it, it is checked against the loaded file before any output is made.
void WRITEPSS(Session& s, Console& con, const std::vector<int>& request)
{
    const int nolog = s.shared.hdr.NOLOG;
    const std::string name = exportBase(s.shared.FILENAME) + exportNumber(s.next.NEXPORT) + ".pss";
    const fs::path path = con.resolve(name);
    if (exports::isLoadedFile(s, con, path, name))
        return;
    const CurveStore& c = s.shared.curves;
    const std::vector<Var> vars = describeAll(s, request);
    const auto n = static_cast<long long>(vars.size());
    Output out(path);
    out.line(fmtF(static_cast<double>(n), 9, 3) + fmtE(2.0, 13, 5));
    std::string names;
    for (std::size_t k = 0; k < vars.size(); ++k) {
        const Var& x = vars[k];
        // The kind word at the field's end is how the PSS reader knows the
        // channel's kind again; a power and an energy keep their mark.
        const char* branch = x.type == 8 ? (x.power ? "P-branch" : "V-branch") : (x.power ? "E-branch" : "I-branch");
        // Both forms are 32 columns wide: 6 + 20 + 6 for a node, which has one name, and 6 + 6 +
        // 12 + 8 for a branch. Four of them fill the 128 columns of a line, so another kind word
        // needs its blanks adjusted.
        names += x.type == 4 ? x.bus1 + std::string(20, ' ') + "V-node" : x.bus1 + x.bus2 + std::string(12, ' ') + branch;
        if (k % 4 == 3 || k + 1 == vars.size()) {
            // An incomplete last line is filled with blanks: with five variables the second line
            // has one field and 96 blanks.
            names.resize(128, ' ');
            out.line(names);
            names.clear();
        }
    }
    out.line("FILE GENERATED BY MURVAIN");
    out.line("FROM " + rtrim(s.shared.FILENAME) + " ZOD PLOT FILE");
    const int np = s.shared.hdr.NPOINT;
    const std::string count = fmtF(static_cast<double>(n), 13, 3);
    std::string row;
    // A point is a line with the channel count and the abscissa, followed by its values, ten to a
    // line.
    for (int i = 1; i <= np; ++i) {
        out.line(count + fmtE(c.TPOINT[static_cast<std::size_t>(i - 1)], 17, 5));
        row.clear();
        for (std::size_t k = 0; k < vars.size(); ++k) {
            row += fmtE(c.y(i, vars[k].v), 13, 5);
            if (k % 10 == 9 || k + 1 == vars.size()) {
                out.line(row);
                row.clear();
            }
        }
    }
    // The end record has the form of a point's first line, with a count of 0 and an abscissa of
    // -9999, and no values follow it.
    out.line(fmtF(0.0, 9, 4) + fmtF(-9999.0, 13, 1));
    if (!out.commit(con, nolog))
        return;
    con.message("\n   ---  Done creating PSSPLT output file of " + fmtI(np, 7) + " time steps.\n", nolog);
    con.message(" Complete  PSS  service with  DIR  to show the output file: \n", nolog);
    listFile(con, path);
}

// Writes the points of the drawing from the plot arrays, limited to the drawn range, where CSV
// reads the curve store. Up to number 999 the file name has eight characters before the dot: plot
// 7 gives "murvai07.csv" and plot 120 gives "murva120.csv".
void WRITECSV(Session& s, Console& con, const DrawSettings& d)
{
    con.print(" Wait, I am writing your file...\n");
    const int plot = d.NPLOT;
    const std::string name = (plot <= 99 ? "murvai" + fmtI(plot, 2, 2) : "murva" + fmtI(plot, 3, 3)) + ".csv";
    const fs::path path = con.resolve(name);
    if (exports::isLoadedFile(s, con, path, name))
        return;
    const PlotArrays& p = s.shared.plot;
    const NextPlotState& n = s.next;
    // Each column names what the drawing drew: in an X-Y plot the first
    // request is the abscissa and the curves are the requests after it; a
    // curve drawn reversed carries its names exchanged, as its legend does;
    // a drawn curve that is no stored variable carries its own names.
    const int shift = n.IXY == 1 ? 1 : 0;
    // k is the index of a request, with the X-Y abscissa at 0. The curve's own names are set after
    // the exchange, so they replace both names and are not swapped themselves. They are padded to
    // six characters because the CSV headings count on that width.
    const auto drawnVar = [&s, &n, shift](int k) {
        Var x = exports::describe(s, std::abs(n.KPLOT[k]));
        // The X-Y abscissa is drawn as stored, whatever its sign.
        if (n.SIGNC[k] < 0 && !(shift == 1 && k == 0))
            std::swap(x.bus1, x.bus2);
        if (!n.CURNAM1[k].empty()) {
            x.bus1 = pad(n.CURNAM1[k], 6);
            x.bus2 = pad(n.CURNAM2[k], 6);
        }
        return x;
    };
    std::vector<Var> vars;
    // Leaving out the abscissa request makes vars[0] the first drawn curve, which matches src.y
    // below, where index 0 reads plot column 1. With IXY at 1 and two curves, requests 1 and 2 are
    // taken.
    for (int k = shift; k < d.NCURVE + shift && k < NextPlotState::MAXCURVE; ++k)
        vars.push_back(drawnVar(k));
    CsvSource src;
    src.x = [&p](int i) { return p.XPLOT[static_cast<std::size_t>(i - 1)]; };
    src.y = [&p](int i, std::size_t k) { return p.y(i, static_cast<int>(k) + 1); };
    src.first = std::max(1, d.IFIRST);
    if (shift == 1) {
        const Var a = drawnVar(0);
        src.words = {typeLabel(a.type), a.bus1, a.bus2};
    } else {
        src.words = drawnAbscissa(s.set.NTIME);
    }
    // The range is cut to the rows and abscissa values that the plot arrays really hold, and the
    // lower bound of 1 on `first` keeps i - 1 from going negative. If nothing is left, writeCsv
    // still writes its end row.
    src.last = std::min(d.ILAST, std::min(p.rows, static_cast<int>(p.XPLOT.size())));
    // The headings are cut to the columns the arrays have, as src.y is asked for one column per
    // variable.
    if (p.cols < static_cast<int>(vars.size()))
        vars.resize(static_cast<std::size_t>(std::max(p.cols, 0)));
    if (writeCsv(s, con, path, vars, std::max(7, s.set.NCSV), src))
        closing(s, con, path, d.ILAST - d.IFIRST, "CSV", false);
}

// With phase 1 it asks for the output name and stores the loaded file's curves; with another value
// it writes the join with the file loaded by then. Without a name the stored half is dropped and
// IJOIN is set to -1, so no second step is left waiting.
void JOIN(Session& s, Console& con, JoinMemory& mem, const std::vector<int>& request, int phase)
{
    const PlotHeader& h = s.shared.hdr;
    const CurveStore& c = s.shared.curves;
    const int nolog = h.NOLOG;
    const int np = h.NPOINT;
    if (phase == 1) {
        auto half = std::make_shared<JoinHalf>();
        half->vars = describeAll(s, request);
        half->input = rtrim(s.shared.FILENAME);
        const std::optional<fs::path> path =
            askName(s, con, " SEND DISK FILE NAME FOR OUTPUT  [ join.pl4  ] : ", "join.pl4", {half->input}, true);
        if (!path) {
            mem.first.reset();
            s.next.IJOIN = -1;
            return;
        }
        half->out = *path;
        half->time.assign(c.TPOINT.begin(), c.TPOINT.begin() + std::max(np, 0));
        half->values = pointMajor(s, half->vars);
        half->tEnd = np > 0 ? c.TPOINT[static_cast<std::size_t>(np - 1)] : 0.0;
        mem.first = half;
        con.message("\n   Ok, 1st .PL4 has been loaded, so now connect a 2nd.\n", nolog);
        return;
    }
    // The stored half leaves the memory at once, so a refusal further down also ends this join and
    // the next one has to start again with phase 1.
    const std::shared_ptr<JoinHalf> first = std::move(mem.first);
    mem.first.reset();
    if (!first)
        return;
    // The first step could compare the output name just with the first file. The second input is
    // known now, so both are checked before the output is made.
    for (const std::string& in : {first->input, rtrim(s.shared.FILENAME)})
        if (sameFile(con.resolve(in), first->out)) {
            con.message("\n " + first->out.filename().string() + " is an input of this join: nothing written.\n",
                        nolog);
            return;
        }
    // Rows pair the points of the two files by their number: that is only
    // the same instant while the two files share their times.
    {
        const std::size_t n = std::min(first->time.size(), static_cast<std::size_t>(std::max(np, 0)));
        const double step = first->time.size() > 1 ? std::fabs(first->time[1] - first->time[0]) : 0.0;
        const double t2End = np > 0 ? c.TPOINT[static_cast<std::size_t>(np - 1)] : 0.0;
        const double tEnd = std::min(first->tEnd, t2End);
        for (std::size_t i = 0; i < n && first->time[i] <= tEnd; ++i) {
            const double t1 = first->time[i], t2 = c.TPOINT[i];
            // The tolerance is a thousandth of the first file's first step plus a millionth of the
            // time itself. With a step of 0.0001 at time 1 that is 0.0000001 + 0.000001, so a
            // difference of 0.000001 passes and one of 0.000002 stops the join.
            if (std::fabs(t1 - t2) > 1e-3 * step + 1e-6 * std::fabs(t1)) {
                con.message("\n The two files' points are not at the same times: point " + std::to_string(i + 1) +
                                " is at" + fmtE(t1, 14, 6) + " s in the first and at" + fmtE(t2, 14, 6) +
                                " s in the second. JOIN puts side by side the values of equal times only: nothing"
                                " written.\n",
                            nolog);
                return;
            }
        }
    }
    std::vector<Var> all = first->vars;
    const std::vector<Var> second = describeAll(s, request);
    all.insert(all.end(), second.begin(), second.end());
    // In `all`, indexes below m1 belong to the first file and those from m1 on to the second. The
    // array `last` is filled by the same split, so both can be read through `order`.
    const std::size_t m1 = first->vars.size();
    exports::noteUntyped(s, con, all, "JOIN");
    const std::vector<std::size_t> order = typeOrder(all);
    const PowerList power = powerList(all, order);
    const double t2 = np > 0 ? c.TPOINT[static_cast<std::size_t>(np - 1)] : 0.0;
    const double tEnd = std::min(first->tEnd, t2);

    Output out(first->out);
    const bool time = h.IHSPL4 == 0;
    std::string l1 = time ? "          Time " : "          Freq ";
    std::string l2 = "           in ";
    std::string l3 = time ? "        second" : "         Hertz";
    for (std::size_t k : order) {
        l1 += std::string(joinWord(all[k].type)) + " ";
        l2 += "        " + all[k].bus1;
        l3 += "        " + all[k].bus2;
    }
    out.line(l1);
    out.line(l2);
    out.line(l3);
    // Keeps the values of the row written last, because the end row repeats them. Without a common
    // point it stays at zero.
    std::vector<double> last(all.size(), 0.0);
    const std::size_t n1 = first->time.size();
    const std::size_t rows = std::min(n1, static_cast<std::size_t>(std::max(np, 0)));
    std::string row;
    std::size_t written = 0;
    // `written` goes up after a completed row, so leaving the loop at a time beyond the common end
    // does not count that point.
    for (std::size_t i = 0; i < rows; ++i, ++written) {
        const double t = first->time[i];
        if (t > tEnd)
            break;
        for (std::size_t k = 0; k < m1; ++k)
            last[k] = first->values[i * m1 + k];
        for (std::size_t k = 0; k < second.size(); ++k)
            last[m1 + k] = c.y(static_cast<int>(i) + 1, second[k].v);
        row = fmtE(t, 14, 6);
        for (std::size_t k : order)
            row += fmtE(last[k], 14, 6);
        out.line(row);
    }
    row = fmtE(-9999.0, 14, 6);
    for (std::size_t k : order)
        row += fmtE(last[k], 14, 6);
    out.line(row);
    wideKeys(out, h, power);
    if (!out.commit(con, nolog))
        return;
    // The loaded header is changed after a successful commit, so a failed join leaves TMAX as it
    // was.
    s.shared.hdr.TMAX = tEnd;
    con.message("\n Time spans [sec] as actually used to build signals for the output  .PL4 file:\n", nolog);
    con.message("      1st  .PL4 T-span =  " + fmtE(tEnd, 12, 6) + "      2nd  .PL4 T-span =  " + fmtE(tEnd, 12, 6) +
                    "\n",
                nolog);
    // Tells the user when points were left out: 1000 points joined with 500 that agree in time
    // give 500 rows. The test covers both files, as either may be the longer.
    if (written < n1 || written < static_cast<std::size_t>(std::max(np, 0)))
        con.message("\n The first file holds " + std::to_string(n1) + " points to" + fmtE(first->tEnd, 14, 6) +
                        " s, the second " + std::to_string(std::max(np, 0)) + " points to" + fmtE(t2, 14, 6) +
                        " s: the joined file holds the " + std::to_string(written) + " points both have.\n",
                    nolog);
    // The count gets six columns, or more when it has more than six digits.
    con.message("  --- Done creating special output file of " + fmtI(static_cast<int>(written), std::max(6, static_cast<int>(std::to_string(written).size()))) +
                    " time steps.\n",
                nolog);
    con.message("       Complete  \"JOIN\"  service with  DIR  to show the output file ...\n", nolog);
    listFile(con, first->out);
}

void wireCurveExports(PlotRoutines& plot, ExportClock clock)
{
    // Every export writes numbers: a sample that is not one stops it first.
    auto guarded = [](const char* what, std::function<void(Session&, Console&, const std::vector<int>&)> write) {
        // The writer and its name are captured by value because the returned function outlives
        // this call. The request is read when the slot is called, so it reflects the state at that
        // moment, and the same list is checked and then written.
        return [what, write](Session& s, Console& con) {
            const std::vector<int> vars = requestedVariables(s);
            if (exportableSamples(s, con, vars, what))
                write(s, con, vars);
        };
    };
    // The clock is called anew for each export, so the file carries the time of its own writing
    // and not that of the wiring.
    plot.SAVE = guarded("SAVE", [clock](Session& s, Console& con, const std::vector<int>& v) { SAVE(s, con, v, clock()); });
    plot.CSV = guarded("CSV", [](Session& s, Console& con, const std::vector<int>& v) { CSV(s, con, v); });
    plot.RELAY = guarded("RELAY", [](Session& s, Console& con, const std::vector<int>& v) { RELAY(s, con, v); });
    plot.TYPE1 = guarded("TYPE1", [](Session& s, Console& con, const std::vector<int>& v) { TYPE1(s, con, v); });
    plot.MATLAB =
        guarded("MATLAB", [clock](Session& s, Console& con, const std::vector<int>& v) { MATLAB(s, con, v, clock()); });
    plot.MATKA = guarded("MATKA", [](Session& s, Console& con, const std::vector<int>& v) { MATKA(s, con, v); });
    plot.MATHCAD = guarded("MATHCAD", [](Session& s, Console& con, const std::vector<int>& v) { MATHCAD(s, con, v); });
    plot.WRITEPSS = guarded("PSS", [](Session& s, Console& con, const std::vector<int>& v) { WRITEPSS(s, con, v); });
    // This slot receives the settings of the drawing instead of a list of variables, so it does
    // not go through `guarded`.
    plot.WRITECSV = [](Session& s, Console& con, const DrawSettings& d) { WRITECSV(s, con, d); };
    // The two steps of a join are separate calls of the slot. The shared pointer keeps the first
    // half alive between them, and copies of the slot work on the same memory.
    auto memory = std::make_shared<JoinMemory>();
    plot.JOIN = guarded("JOIN", [memory](Session& s, Console& con, const std::vector<int>& v) {
        JOIN(s, con, *memory, v, s.next.KJOIN);
    });
}

} // namespace pp
