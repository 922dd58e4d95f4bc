/*
 * Fills the settings from murvain.ini or the built-in values and changes them by the SET command
 * and its dialogue. Two descriptor tables tie names to members of Settings or PlotHeader, one in
 * file order and one in matching order, so that reading, assigning and listing work on the same
 * members. A file is parsed completely into a SettingsFileData before the session is touched; then
 * its values are copied in and corrected. The single-precision pauses and IAUTOT are derived from
 * the settings: loadSettings renews them itself, while SETTER leaves them alone, so afterSet has
 * to follow it.
 */
#include "postproc/commands/settings.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/list_input.h"
#include "postproc/commands/utilities.h"

#include "common/BoundedRead.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <sstream>
#include <vector>

namespace pp {

namespace {

// One setting by name. Exactly one of the three member pointers is set, and which one it is tells
// the type and the owning struct.
struct Desc {
    const char* name;
    double Settings::*real = nullptr;
    int Settings::*integer = nullptr;
    int PlotHeader::*hdr = nullptr;
};

// The name text is made from the member's own identifier, so a table entry cannot pair a name with
// another member.
#define R(n) Desc{#n, &Settings::n, nullptr, nullptr}
#define I(n) Desc{#n, nullptr, &Settings::n, nullptr}
#define H(n) Desc{#n, nullptr, nullptr, &PlotHeader::n}

// File order: 16 reals, then 51 integers.
const Desc kFileOrder[67] = {
    R(FPOWER), R(FREQFR), R(PROP), R(TBEFOR), R(TAFTER), R(CSIZE), R(SSIZE), R(THRES),
    R(SKIZIL), R(Y0), R(YINF), R(ORDMIN), R(ORDMAX), R(ERROR), R(WITER), R(GAIN),
    I(NOHPGL), I(NOCGM), I(NOGNU), I(NOPOST), I(NOSCREEN), I(NOGRID), I(NODASH), I(NOSYMBOL),
    I(NOCOLOR), I(NFORSP), I(NSHADF), I(NSHADS), H(NOLOG), I(NOCROSS), I(NOFRAME), I(NOBARS),
    I(NODERATE), I(NOPERC), I(NOZERO), I(NOBOX), I(NOWINDO), I(NRPCX), I(NTIME), I(NOCLEAN),
    I(NOREV), I(NOWMF), I(NOJAVA), I(NSTATI), I(NODATE), I(NOFILE), I(NOPNG), H(L4FULL),
    I(IFOUR), I(NOSYMM), I(JX), I(JY), I(NX), I(NY), I(NOPDF), I(NOPPM),
    I(NOBMP), I(NOTIT), I(KPHASOR), I(NOSAVE), I(NOGIF), I(NOSVG), I(NRM), I(NOTRV),
    I(NOCHOICE), I(NOCSV), I(NCSV)};

// The order in which SET tests the names.
const Desc kSetOrder[67] = {
    I(NOHPGL), I(NOCGM), I(NOGNU), I(NOPOST), I(NOSCREEN), I(NOGRID), I(NODASH), I(NOSYMBOL),
    I(NOCOLOR), I(NFORSP), I(NSHADF), I(NSHADS), H(NOLOG), I(NOCROSS), I(NOFRAME), I(NOBARS),
    I(NODERATE), I(NOPERC), I(NOZERO), I(NOBOX), I(NOWINDO), I(NRPCX), I(NTIME), I(NOCLEAN),
    I(NOREV), I(NOWMF), I(NOPNG), I(NOJAVA), I(NSTATI), I(NODATE), I(NOFILE), H(L4FULL),
    I(IFOUR), I(NOSYMM), I(JX), I(JY), I(NX), I(NY), I(NOPDF), I(NOPPM),
    I(NOBMP), I(NOTIT), I(KPHASOR), I(NOSAVE), I(NOGIF), I(NOSVG), I(NRM), I(NOTRV),
    I(NOCHOICE), I(NOCSV), I(NCSV), R(FPOWER), R(FREQFR), R(PROP), R(CSIZE), R(SSIZE),
    R(TBEFOR), R(TAFTER), R(THRES), R(SKIZIL), R(Y0), R(YINF), R(ORDMIN), R(ORDMAX),
    R(ERROR), R(WITER), R(GAIN)};

#undef R
#undef I
#undef H

// Valid only for an entry whose real pointer is set; callers test d.real first or index the 16
// reals at the front of kFileOrder.
double& realRef(Session& s, const Desc& d) { return s.set.*(d.real); }
// The hdr pointer is tested first because NOLOG and L4FULL live in PlotHeader and leave the
// integer pointer null.
int& intRef(Session& s, const Desc& d) { return d.hdr ? s.shared.hdr.*(d.hdr) : s.set.*(d.integer); }
int intValue(const Session& s, const Desc& d) { return d.hdr ? s.shared.hdr.*(d.hdr) : s.set.*(d.integer); }

// The single-precision 0.2 widened to double lies slightly above 0.2, so a PROP raised to it
// passes the "< 0.2" test when the corrections run again.
const double kProp02 = static_cast<double>(0.2f);

// CSIZE, SSIZE and PROP as END and SET with a file correct them.
void sizeCorrections(Settings& t, double propFloor)
{
    // The order of the two tests matters: 0 and -2 are out of range and become 1.0, whereas 0.3 is
    // in range but too small and becomes 0.5. Testing the lower limit first would turn the zero
    // into 0.5.
    for (double* v : {&t.CSIZE, &t.SSIZE}) {
        if (*v <= 0.0 || *v > 1.0)
            *v = 1.0;
        if (*v < 0.5)
            *v = 0.5;
    }
    // The same two steps for PROP, with the floor chosen by the caller: 0 becomes 1.0, while 0.1
    // becomes propFloor.
    if (t.PROP <= 0.0 || t.PROP > 1.0)
        t.PROP = 1.0;
    if (t.PROP < 0.2)
        t.PROP = propFloor;
}

void builtInValues(Session& s)
{
    // A fresh Settings carries the built-in values in its member initialisers. NOLOG and L4FULL
    // are settings too but sit in PlotHeader, so replacing s.set does not reach them and they are
    // zeroed separately.
    const Settings d;
    const std::string font1 = s.run.FONTNAME, font2 = s.run.FONTFILE;
    s.set = d;
    s.shared.hdr.NOLOG = 0;
    s.shared.hdr.L4FULL = 0;
    s.run.FONTNAME = font1; // the font fields are left as they are
    s.run.FONTFILE = font2;
}

// Copies the raw values without any range check and without the font; each caller applies its own
// corrections and takeFont afterwards.
void assignFile(Session& s, const SettingsFileData& f)
{
    // The position in the file is the index in kFileOrder: reals take entries 0 to 15, integers
    // entries 16 to 66. Reordering that table would shift values into other settings.
    for (int k = 0; k < 16; ++k)
        realRef(s, kFileOrder[k]) = f.reals[k];
    for (int k = 0; k < 51; ++k)
        intRef(s, kFileOrder[16 + k]) = f.ints[k];
    s.set.PCXPROG = f.converter;
    s.set.EDITOR = f.editor;
}

// Has to run after TBEFOR or TAFTER changes, otherwise the float copies keep the old pauses.
void renewPauses(Session& s)
{
    s.set.TBEFOR4 = static_cast<float>(s.set.TBEFOR);
    s.set.TAFTER4 = static_cast<float>(s.set.TAFTER);
}

// Reads and parses a settings file; a file that cannot be read as one stops
// the program, as the built-in reading did.
// A settings file is some twenty-four lines of at most 254 characters; a
// megabyte leaves room for comments after them and stops a damaged or
// endless file before it fills the memory.
constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t(1) << 20;

// Both kinds of failure become a ProgramStop with code 2 and the original text, which for a parse
// error names the line and, for a bad number, its columns.
SettingsFileData readSettingsFile(const std::filesystem::path& p, const std::string& name)
{
    try {
        const std::string content = common::ReadBoundedFile(p, kMaxSettingsFileBytes, "settings file");
        return parseSettingsFile(content, name);
    } catch (const common::FileReadError& e) {
        throw ProgramStop(2, e.what());
    } catch (const SettingsError& e) {
        throw ProgramStop(2, e.what());
    }
}

// The font line of a settings file: a file name when it has a point, else the
// first six characters name a built-in font.
void takeFont(Session& s, const std::string& fontLine)
{
    // Without a point in the text, "ROMAN12" gives the font name "ROMAN1" and a blank font file.
    // With a point, FONTNAME keeps its earlier value, which is why loadSettings clears it before
    // the call.
    s.run.FONTFILE = ltrim(fontLine);
    if (s.run.FONTFILE.find('.') == std::string::npos) {
        s.run.FONTNAME = rtrim(s.run.FONTFILE.substr(0, 6));
        s.run.FONTFILE.clear();
    }
}

// Drops the fraction, so 3.9 gives 3 and -3.9 gives -3. Values beyond the int range are held at
// its ends, because casting them would be undefined.
int truncInt(double v)
{
    // The comparisons are negated so that a NaN, for which every comparison is false, also enters
    // this branch; it yields INT_MIN.
    if (!(v > static_cast<double>(INT_MIN) - 1.0) || !(v < static_cast<double>(INT_MAX) + 1.0))
        return v > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(std::trunc(v));
}

} // namespace

// Works on text alone and changes no session data. Numbers stand in fixed columns of the even
// lines; the odd lines are counted but their content is not read.
SettingsFileData parseSettingsFile(std::string_view content, const std::string& fileName)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Stops after 24 lines, so anything below them is ignored. Blank lines count, and a last line
    // without a newline is accepted.
    while (start < content.size() && lines.size() < 24) {
        std::size_t nl = content.find('\n', start);
        if (nl == std::string_view::npos)
            nl = content.size();
        std::string l(content.substr(start, nl - start));
        // Files with CR LF line ends would otherwise carry the CR into the last field and the text
        // lines.
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l.size() > 254)
            l.resize(254);
        lines.push_back(std::move(l));
        start = nl + 1;
    }
    if (lines.size() < 24)
        throw SettingsError("end of file reading " + fileName + " at line " + std::to_string(lines.size() + 1),
                            static_cast<int>(lines.size()) + 1);
    SettingsFileData f;
    // Field k covers ten columns starting at k * 10, and a line that ends earlier gives an empty
    // field. The view points into the line passed in, so that line must outlive it; a temporary
    // string would not do.
    auto field = [&](const std::string& l, int k) {
        const std::size_t a = static_cast<std::size_t>(k) * 10;
        return a < l.size() ? std::string_view(l).substr(a, 10) : std::string_view();
    };
    // Lines 2, 4: reals; 6..16: eight integers; 18: three integers.
    int ni = 0;
    for (int g = 0; g < 9; ++g) {
        const int lineNo = 2 + 2 * g;
        const std::string& l = lines[static_cast<std::size_t>(lineNo - 1)];
        const int n = g < 8 ? 8 : 3;
        for (int k = 0; k < n; ++k) {
            try {
                if (g < 2)
                    f.reals[g * 8 + k] = readFixedReal(field(l, k));
                else
                    f.ints[ni++] = readFixedInt(field(l, k));
            } catch (const ListInputError& e) {
                throw SettingsError("read error in " + fileName + ", line " + std::to_string(lineNo) +
                                        ", columns " + std::to_string(k * 10 + 1) + "-" + std::to_string(k * 10 + 10) +
                                        ": " + e.what(),
                                    lineNo);
            }
        }
    }
    f.converter = rtrim(lines[19]);
    f.editor = rtrim(lines[21]);
    f.font = rtrim(lines[23].substr(0, std::min<std::size_t>(128, lines[23].size())));
    return f;
}

// A missing murvain.ini is a normal case answered with built-in values, but one that exists and
// cannot be read or parsed ends the program through ProgramStop.
void loadSettings(Session& s, Console& con)
{
    const std::string path = rtrim(s.run.XDIR) + "murvain.ini";
    std::error_code ec;
    const std::filesystem::path p = con.resolve(path);
    // The error_code form does not throw, so a path that cannot be examined is treated like a
    // missing file.
    if (!std::filesystem::is_regular_file(p, ec)) {
        con.print("File murvain.ini not found. Use internal definitions\n");
        builtInValues(s);
        s.run.IAUTOT = 0;
        renewPauses(s);
        return;
    }
    con.print("Reading configuration from " + path + "\n\n");
    const SettingsFileData f = readSettingsFile(p, path);
    assignFile(s, f);
    Settings& t = s.set;
    // These checks run in another order than in sizeCorrections and give other results: a CSIZE or
    // SSIZE of 0 in the file becomes 0.5 here, but 1.0 there.
    if (t.CSIZE < 0.0 || t.CSIZE > 1.0)
        t.CSIZE = 1.0;
    if (t.SSIZE < 0.5)
        t.SSIZE = 0.5;
    if (t.SSIZE <= 0.0 || t.SSIZE > 1.0)
        t.SSIZE = 1.0;
    if (t.CSIZE < 0.5)
        t.CSIZE = 0.5;
    if (t.PROP <= 0.0 || t.PROP > 1.0)
        t.PROP = 1.0;
    if (t.PROP < 0.2)
        t.PROP = kProp02;
    if (t.GAIN == 0.0)
        t.GAIN = 1.0;
    if (t.NFORSP > 3000)
        t.NFORSP = 3000;
    s.run.FONTNAME.clear();
    takeFont(s, f.font);
    // Accepts 0, 75, 100, 150 and 300; any other number, such as 200, becomes 300.
    if (t.NRPCX != 0 && t.NRPCX != 75 && t.NRPCX != 100 && t.NRPCX != 150 && t.NRPCX != 300)
        t.NRPCX = 300;
    // A negative NTIME in the file asks for automatic time units. The request moves to IAUTOT and
    // NTIME itself gets the ordinary value 3.
    if (t.NTIME < 0) {
        t.NTIME = 3;
        s.run.IAUTOT = 1;
    } else {
        s.run.IAUTOT = 0;
    }
    renewPauses(s);
}

// Returns false when no setting name occurs in the text, and then nothing has changed.
bool assignSetting(Session& s, std::string_view name, double value)
{
    const std::string n = upper(name);
    for (const Desc& d : kSetOrder) {
        // The given text has to contain the table name, not equal it, so "FPOWER=60" finds FPOWER.
        // The first entry of kSetOrder that matches wins, which makes the table's order part of
        // the behaviour.
        if (n.find(d.name) == std::string::npos)
            continue;
        Settings& t = s.set;
        if (d.real) {
            realRef(s, d) = value;
            // Runs after any real is assigned, so the sizes and PROP are brought into range even
            // when another real was the one set.
            sizeCorrections(t, kProp02);
        } else {
            int& v = intRef(s, d);
            v = truncInt(value);
            // Members are recognised by address, since v may refer to either struct. NFORSP 5000
            // becomes 3000, and NTIME -1 becomes 3 instead of asking for automatic units as it
            // does in the file.
            if (&v == &t.NFORSP && v > 3000)
                v = 3000;
            if (&v == &t.NTIME && v <= 0)
                v = 3;
            if (&v == &t.IFOUR && v != 0 && v != 1)
                v = 0;
            if (&v == &t.NRM && v <= 0)
                v = 22;
        }
        return true;
    }
    return false;
}

std::string settingsTable(const Session& s)
{
    // The 51 integers fill 51 of the 55 cells; the dotted names are fillers that keep the last row
    // complete.
    static const char* rows[11][5] = {
        {"NOHPGL", "NOCGM", "NOGNU", "NOPOST", "NOSCREEN"}, {"NOGRID", "NODASH", "NOSYMBOL", "NOCOLOR", "NFORSP"},
        {"NSHADF", "NSHADS", "NOLOG", "NOCROSS", "NOFRAME"}, {"NOBARS", "NODERATE", "NOPERC", "NOZERO", "NOBOX"},
        {"NOWINDO", "NRPCX", "NTIME", "NOCLEAN", "NOREV"},   {"NOWMF", "NOJAVA", "NSTATI", "NODATE", "NOFILE"},
        {"NOPNG", "L4FULL", "IFOUR", "NOSYMM", "JX"},        {"JY", "NX", "NY", "NOPDF", "NOPPM"},
        {"NOBMP", "NOTIT", "KPHASOR", "NOSAVE", "NOGIF"},    {"NOSVG", "NRM", "NOTRV", "NOCHOICE", "NOCSV"},
        {"NCSV", "....", "....", "....", "...."}};
    // A filler name matches no descriptor and so prints as 0. Looking the name up in kFileOrder
    // also reaches the two settings held in PlotHeader.
    auto intOf = [&](const std::string& n) {
        for (const Desc& d : kFileOrder)
            if (n == d.name && !d.real)
                return intValue(s, d);
        return 0;
    };
    std::string out;
    for (int r = 0; r < 11; ++r) {
        std::string line;
        for (int c = 0; c < 5; ++c) {
            const std::string n = rows[r][c];
            // A wide cell gives its number the column that is otherwise a separating blank, so
            // four digits fit without shifting the columns.
            const bool wide = n == "NX" || n == "NY" || n == "NOTIT" || n == "KPHASOR" || n == "NOTRV" ||
                              (r == 10 && c == 3);
            if (c > 0)
                line += "| ";
            std::string name = n;
            name.resize(9, ' ');
            line += name + ":" + (wide ? fmtI(intOf(n), 4) : " " + fmtI(intOf(n), 3));
        }
        out += line + "\n";
    }
    const Settings& t = s.set;
    const std::pair<const char*, double> reals[16] = {
        {"FPOWER", t.FPOWER}, {"FREQFR", t.FREQFR}, {"TBEFOR", t.TBEFOR}, {"TAFTER", t.TAFTER},
        {"PROP", t.PROP},     {"CSIZE", t.CSIZE},   {"SSIZE", t.SSIZE},   {"THRES", t.THRES},
        {"SKIZIL", t.SKIZIL}, {"Y0", t.Y0},         {"YINF", t.YINF},     {"ORDMIN", t.ORDMIN},
        {"ORDMAX", t.ORDMAX}, {"ERROR", t.ERROR},   {"GAIN", t.GAIN},     {"........", 0.0}};
    for (int r = 0; r < 8; ++r) {
        std::string line;
        for (int c = 0; c < 2; ++c) {
            const auto& [n, v] = reals[r * 2 + c];
            std::string name = n;
            name.resize(9, ' ');
            if (c > 0)
                line += "       | ";
            line += name + ": " + fmtF(v, 12, 4);
        }
        out += line + "\n";
    }
    return out;
}

// Of the ways SET assigns values, a settings file can leave NTIME negative; IAUTOT then stays as
// it was. Otherwise a fixed unit is in force and automatic units end.
void afterSet(Session& s)
{
    renewPauses(s);
    if (s.set.NTIME >= 0)
        s.run.IAUTOT = 0;
}

void SETTER(Session& s, Console& con)
{
    // The upper-case copy serves for matching, while positions found in it are also used on the
    // original text, where a file name keeps its case.
    const std::string original = s.run.LINE;
    const std::string line = upper(original);
    const std::size_t at = line.find("SET ");
    const std::string rest = at == std::string::npos ? std::string() : line.substr(at + 4);
    int& nolog = s.shared.hdr.NOLOG;

    // A point alone marks a file name; together with "=" it is a decimal point, as in SET
    // FPOWER=49.5, and the line is handled as an assignment.
    if (line.find('.') != std::string::npos && line.find('=') == std::string::npos) {
        // A settings file by name, in the case the user typed it.
        const std::string name = at == std::string::npos ? std::string() : rtrim(ltrim(original.substr(at + 4)));
        const std::filesystem::path p = con.resolve(name);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) {
            con.message("THE FILE " + name + " DOESN'T EXIST!\n", nolog);
            return;
        }
        con.message("OK. READING NEW PARAMETERS FROM " + name + "\n", nolog);
        const SettingsFileData f = readSettingsFile(p, name);
        assignFile(s, f);
        sizeCorrections(s.set, 0.2);
        if (s.set.NFORSP > 3000)
            s.set.NFORSP = 3000;
        takeFont(s, f.font);
        return;
    }

    // Returns true when the answer has been dealt with, which includes a refused frequency, and
    // false for an unknown name. The callers make sure that answer contains "=".
    auto assignFrom = [&](const std::string& answer, const std::string& nameText) {
        const std::size_t eq = answer.find('=');
        std::string word = ltrim(nameText);
        word = word.substr(0, word.find(' '));
        double v[1] = {0.0};
        // A missing value leaves the setting as it was.
        bool known = false;
        // Searches the same table by the same rule as assignSetting, so the value preloaded here
        // belongs to the setting that will be assigned.
        for (const Desc& d : kSetOrder)
            if (upper(word).find(d.name) != std::string::npos) {
                v[0] = d.real ? realRef(s, d) : intValue(s, d);
                known = true;
                break;
            }
        if (!known)
            return false;
        IW33(con, std::string_view(answer).substr(eq + 1), v);
        // The two frequencies divide the periods of every analysis: a value
        // that is no frequency is refused, and the setting stays.
        for (const char* f : {"FPOWER", "FREQFR"})
            if (upper(word).find(f) != std::string::npos && !(std::isfinite(v[0]) && v[0] > 0)) {
                // The lookup by exact name fetches the value still in force for the message;
                // nothing has been stored at this point.
                const double old = realRef(s, *std::find_if(std::begin(kSetOrder), std::end(kSetOrder),
                                                            [f](const Desc& d) { return std::string(d.name) == f; }));
                con.message(std::string(" *** ") + f + " must be a frequency above 0 Hz; it stays " +
                                rtrim(ltrim(fmtF(old, 12, 4))) + " Hz.\n",
                            nolog);
                return true;
            }
        return assignSetting(s, word, v[0]);
    };

    const std::string prompt = "ENTER VARIABLE = VALUE [ EDIT, END ]: ";
    bool showTable = true;
    // An assignment on the command line itself is carried out without a dialogue. If its name is
    // unknown, the dialogue follows, without the table.
    if (line.find('=') != std::string::npos) {
        if (assignFrom(line, rest))
            return;
        con.print(" *** Unrecognizable  murvain  SET PARAMETER. Try again.\n");
        showTable = false;
    }
    for (;;) {
        if (showTable)
            con.message(settingsTable(s), nolog);
        showTable = false;
        con.print(prompt);
        con.log(prompt + "\n", nolog);
        // Without a further answer the loop could not end by itself, so a missing answer and a
        // blank one both count as END.
        std::optional<std::string> a = con.answer(s.run.KFILE);
        // End of input ends the dialogue as END would.
        std::string ans = a ? upper(rtrim(*a)) : std::string("END");
        if (rtrim(ans).empty())
            ans = "END";
        // Tested before EDIT and "=", so an answer containing END anywhere closes the dialogue.
        // Leaving this way also corrects the sizes, PROP and a zero GAIN.
        if (ans.find("END") != std::string::npos) {
            sizeCorrections(s.set, 0.2);
            if (s.set.GAIN == 0.0)
                s.set.GAIN = 1.0;
            return;
        }
        if (ans.find("EDIT") != std::string::npos) {
            const std::string ini = rtrim(s.run.XDIR) + "murvain.ini";
            const std::string editor = rtrim(s.set.EDITOR);
            con.print(" " + editor + " " + ini + "\n");
            // The new file content is not read here; KREREAD tells the rest of the program that
            // the settings have to be loaded again.
            con.runProgram({editor, ini});
            s.run.KREREAD = 1;
            return;
        }
        // One successful assignment ends the dialogue. The answer serves as both arguments because
        // it has no SET word in front of the name.
        if (ans.find('=') != std::string::npos && assignFrom(ans, ans))
            return;
        con.print(" *** Unrecognizable  murvain  SET PARAMETER. Try again.\n");
    }
}

} // namespace pp
