// The walk over every output of Murvain and Tessiva that names curves: a
// plot file of five curves of distinct known values (tests/tools/
// murvain_names_ref.py) goes through every export, table, card file, legend
// and script, each output is read back, and every column, legend and card
// must hold the values of the curve it names. Harmonic source cards must
// rebuild their curve. A command of the command table that is neither walked
// nor listed as naming no curve fails the walk.
#include "postproc/commands/dispatch.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/Testti.h"
#include "tests/postproc/commands/WalkProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace names_walk_test {

namespace fs = std::filesystem;

namespace {

constexpr double kDt = 1e-4;
constexpr double kPi = 3.141592653589793;

std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\0'))
        s.pop_back();
    std::size_t a = 0;
    while (a < s.size() && s[a] == ' ')
        ++a;
    return s.substr(a);
}

std::vector<std::string> splitWords(const std::string& l)
{
    std::istringstream in(l);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

std::vector<std::string> splitOn(const std::string& l, char sep)
{
    std::vector<std::string> f;
    std::string cur;
    for (char c : l) {
        if (c == sep) {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    f.push_back(cur);
    return f;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> r;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        r.push_back(l);
    }
    return r;
}

// A curve's name as the outputs give it: kind word and the two node names.
struct Name {
    std::string kind, bus1, bus2;
    std::string text() const { return kind + " " + bus1 + "-" + bus2; }
};

std::string kindOf(int vtype) { return vtype == 4 ? "V-node" : vtype == 8 ? "V-bran" : vtype == 9 ? "I-bran" : "?"; }

// The oracle's curves by name, the sequence components and the harmonics.
struct Oracle {
    std::vector<double> t;
    std::map<std::string, std::vector<double>> curve; // "KIND BUS1-BUS2"
    std::map<std::string, std::vector<double>> seq;   // V0, V1, V2
    std::map<std::string, std::vector<std::array<double, 3>>> harmonics;

    explicit Oracle(const fs::path& dir)
    {
        std::string out;
        if (testsupport::runCommand({testsupport::python(),
                                     (testsupport::sourceDir() / "tests/tools/murvain_names_ref.py").string(), "write",
                                     dir.string()},
                                    &out, false) != 0)
            throw std::runtime_error(out);
        for (const std::string& l : lines(out)) {
            const std::vector<std::string> w = splitWords(l);
            if (w.empty())
                continue;
            auto values = [&](std::size_t from) {
                std::vector<double> v;
                for (std::size_t k = from; k < w.size(); ++k)
                    v.push_back(std::stod(w[k]));
                return v;
            };
            const auto dash = [](const std::string& n) { return n == "-" ? std::string() : n; };
            if (w[0] == "time")
                t = values(1);
            else if (w[0] == "curve")
                curve[Name{w[1], dash(w[2]), dash(w[3])}.text()] = values(4);
            else if (w[0] == "seq")
                seq[w[1]] = values(2);
            else if (w[0] == "harmonic")
                harmonics[Name{w[1], dash(w[2]), dash(w[3])}.text()].push_back(
                    {std::stod(w[4]), std::stod(w[5]), std::stod(w[6])});
        }
    }

    // The values a name stands for: the curve itself, or, with the two names
    // exchanged, the curve with its sign changed (a reversed branch; a node
    // voltage with its name second is the node's voltage reversed).
    std::optional<std::vector<double>> values(const Name& n) const
    {
        if (const auto c = curve.find(n.text()); c != curve.end())
            return c->second;
        if (const auto c = curve.find(Name{n.kind, n.bus2, n.bus1}.text()); c != curve.end()) {
            std::vector<double> v = c->second;
            for (double& x : v)
                x = -x;
            return v;
        }
        return std::nullopt;
    }
    // The point of the fixture at time `time` (s).
    std::size_t pointAt(double time) const { return static_cast<std::size_t>(std::lround(time / kDt)); }
};

// One output column: its name and its values at the given times (s).
struct Column {
    std::string what;  // where it was found, for the messages
    std::string label; // the text that names it, where it is a legend
    std::function<std::optional<std::vector<double>>(const Oracle&)> wanted;
    std::vector<double> time, value;
    double tolerance = 1e-6; // relative to the curve's largest magnitude
};

Column named(const std::string& what, const Name& n)
{
    Column c;
    c.what = what + " [" + n.text() + "]";
    c.wanted = [n](const Oracle& o) { return o.values(n); };
    return c;
}

// Every value of the column against the curve its name stands for.
void expectHolds(const Oracle& o, const Column& c)
{
    const std::optional<std::vector<double>> want = c.wanted(o);
    ASSERT_TRUE(want.has_value()) << c.what << " names no curve of the file";
    ASSERT_FALSE(c.value.empty()) << c.what << " holds no value";
    ASSERT_EQ(c.time.size(), c.value.size()) << c.what;
    double scale = 0;
    for (double v : *want)
        scale = std::max(scale, std::fabs(v));
    int bad = 0;
    for (std::size_t i = 0; i < c.value.size() && bad < 3; ++i) {
        const std::size_t k = o.pointAt(c.time[i]);
        ASSERT_LT(k, want->size()) << c.what << " time " << c.time[i];
        ASSERT_NEAR(c.time[i], o.t[k], 1e-3 * kDt) << c.what;
        if (std::fabs(c.value[i] - (*want)[k]) > c.tolerance * scale) {
            ADD_FAILURE() << c.what << " at t = " << c.time[i] << " holds " << c.value[i] << " where its curve is "
                          << (*want)[k];
            ++bad;
        }
    }
}

// A file Murvain can read back, by its own readers: every variable's name
// and values.
std::vector<Column> readBack(const fs::path& p, double tolerance)
{
    pp::SharedData data;
    std::ostringstream console;
    const pp::ReaderIo io{console, nullptr, false, {}};
    std::string name = p.string();
    data.KFORM = pp::variantOf(name, nullptr);
    data.FILENAME = name;
    EXPECT_EQ(pp::readPlotFile(data, io), pp::ReadOutcome::Read) << p << console.str();
    std::vector<Column> cols;
    for (int v = 1; v <= data.hdr.NUMVAR; ++v) {
        const auto k = static_cast<std::size_t>(v - 1);
        Name n{kindOf(data.curves.VTYPE[k]), trim(data.curves.BUS1[k]), trim(data.curves.BUS2[k])};
        // The text readers give a node voltage its one name twice.
        if (n.kind == "V-node" && n.bus2 == n.bus1)
            n.bus2.clear();
        Column c = named(p.filename().string() + " variable " + std::to_string(v), n);
        c.tolerance = tolerance;
        for (int i = 1; i <= data.hdr.NPOINT; ++i) {
            c.time.push_back(data.curves.TPOINT[static_cast<std::size_t>(i - 1)]);
            c.value.push_back(data.curves.y(i, v));
        }
        cols.push_back(c);
    }
    return cols;
}

// The program on the walk's file in a folder of its own; the files it
// wrote besides its inputs and log.
struct NamesRun : pptest::WalkProgram {
    std::unique_ptr<Oracle> oracle;
    NamesRun() { oracle = std::make_unique<Oracle>(dir.path()); }
    std::vector<fs::path> written() const
    {
        std::vector<fs::path> r;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n != "names.pl4" && n != "run.txt" && n != "murvain.log")
                r.push_back(e.path());
        }
        std::sort(r.begin(), r.end());
        return r;
    }
    std::optional<fs::path> file(const std::string& ext) const
    {
        for (const fs::path& p : written())
            if (p.extension() == ext)
                return p;
        return std::nullopt;
    }
};

// The names of the text matrices: kind letter, then the two names as each
// format keeps them. The curve a name stands for is the one curve of the
// file whose letter and names give it.
std::optional<Name> matrixName(const Oracle& o, const std::string& n, bool underscores)
{
    std::optional<Name> found;
    int matches = 0;
    for (const auto& [key, v] : o.curve) {
        const std::size_t sp = key.find(' '), dash = key.find('-', sp);
        const Name c{key.substr(0, sp), key.substr(sp + 1, dash - sp - 1), key.substr(dash + 1)};
        std::string want(1, c.kind == "I-bran" ? 'i' : 'v');
        if (underscores) {
            std::string b1 = c.bus1, b2 = c.bus2;
            b1.resize(6, ' ');
            b2.resize(6, ' ');
            std::string raw = want + b1 + b2;
            const std::size_t last = raw.find_last_not_of(' ');
            raw = raw.substr(0, std::min(raw.size(), last + 2));
            for (char& ch : raw)
                if (!std::isalnum(static_cast<unsigned char>(ch)))
                    ch = '_';
            want = raw.substr(0, 12);
        } else {
            want += c.bus1 + c.bus2;
        }
        if (want == n) {
            found = c;
            ++matches;
        }
    }
    return matches == 1 ? found : std::nullopt;
}

// Octave's text form: "# name: NAME" then a column of numbers.
std::vector<Column> readMatlab(const Oracle& o, const fs::path& p)
{
    std::vector<Column> cols;
    std::vector<double> time;
    std::string current;
    std::vector<double> values;
    const auto flush = [&] {
        if (current == "time")
            time = values;
        else if (!current.empty()) {
            const auto n = matrixName(o, current, true);
            Column c = named("MATLAB " + current, n.value_or(Name{"?", current, ""}));
            c.value = values;
            cols.push_back(c);
        }
        values.clear();
    };
    for (const std::string& l : lines(testsupport::readFile(p))) {
        if (l.rfind("# name: ", 0) == 0) {
            flush();
            current = trim(l.substr(8));
        } else if (!l.empty() && l[0] != '#') {
            values.push_back(std::stod(l));
        }
    }
    flush();
    for (Column& c : cols)
        c.time = time;
    return cols;
}

// Mathematica's lists: "NAME = {" then one number a line, "*^" for the exponent.
std::vector<Column> readMathematica(const Oracle& o, const fs::path& p)
{
    std::vector<Column> cols;
    std::vector<double> time, values;
    std::string current;
    for (const std::string& l : lines(testsupport::readFile(p))) {
        if (l.find("= {") != std::string::npos) {
            current = trim(l.substr(0, l.find('=')));
            values.clear();
            continue;
        }
        if (l.find('}') != std::string::npos || current.empty()) {
            if (current == "t")
                time = values;
            else if (!current.empty()) {
                const auto n = matrixName(o, current, false);
                Column c = named("MATHEMATICA " + current, n.value_or(Name{"?", current, ""}));
                c.value = values;
                cols.push_back(c);
            }
            current.clear();
            continue;
        }
        std::string x = trim(l.substr(0, l.find(',')));
        if (const auto e = x.find("*^"); e != std::string::npos)
            x.replace(e, 2, "e");
        if (!x.empty())
            values.push_back(std::stod(x));
    }
    for (Column& c : cols)
        c.time = time;
    return cols;
}

// MATHCAD: three header lines of names over the columns, the numbers in a
// file of its own.
std::vector<Column> readMathcad(const fs::path& cfg, const fs::path& prn)
{
    const std::vector<std::string> head = lines(testsupport::readFile(cfg));
    std::vector<std::vector<std::string>> words;
    for (std::size_t k = 0; k < 3 && k < head.size(); ++k) {
        // Fields of 13 columns, the first the abscissa's.
        std::vector<std::string> f;
        for (std::size_t at = 13; at < head[k].size(); at += 13)
            f.push_back(trim(head[k].substr(at, 13)));
        words.push_back(f);
    }
    std::vector<Column> cols;
    for (std::size_t j = 0; j < words[0].size(); ++j)
        cols.push_back(named("MATHCAD column " + std::to_string(j + 1),
                             Name{words[0][j], j < words[1].size() ? words[1][j] : "",
                                  j < words[2].size() ? words[2][j] : ""}));
    for (const std::string& l : lines(testsupport::readFile(prn))) {
        const std::vector<std::string> f = splitWords(l);
        if (f.size() != cols.size() + 1)
            continue;
        for (std::size_t j = 0; j < cols.size(); ++j) {
            cols[j].time.push_back(std::stod(f[0]));
            cols[j].value.push_back(std::stod(f[j + 1]));
        }
    }
    return cols;
}

// COMTRADE through the standard's own reader (tests/tools/comtrade_read.py):
// each analog channel's name ("BUS1 BUS2 kind") and its values.
std::vector<Column> readComtrade(const fs::path& cfg)
{
    std::string out;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/comtrade_read.py").string(),
                                       cfg.string()},
                                      &out, false),
              0)
        << out;
    std::vector<Column> cols;
    std::vector<double> a, b;
    for (const std::string& l : lines(out)) {
        const std::vector<std::string> f = splitOn(l, '\t');
        if (f[0] == "A" && f.size() >= 10) {
            // Murvain's "VA     LOAD   V-branch" (the kind word last, the names
            // before it) or Tessiva's "VA    -LOAD  :V-branch".
            Name n;
            if (const std::size_t colon = f[9].find(':'); colon != std::string::npos) {
                const std::string names = f[9].substr(0, colon);
                const std::size_t dash = names.find('-');
                n = Name{trim(f[9].substr(colon + 1)), trim(names.substr(0, dash)),
                         dash == std::string::npos ? "" : trim(names.substr(dash + 1))};
            } else {
                const std::vector<std::string> w = splitWords(f[9]);
                n = Name{w.empty() ? "" : w.back(), w.size() >= 2 ? w[0] : "", w.size() >= 3 ? w[1] : ""};
            }
            if (n.kind == "V-branch")
                n.kind = "V-bran";
            else if (n.kind == "I-branch")
                n.kind = "I-bran";
            Column c = named("COMTRADE channel " + f[1], n);
            c.tolerance = 0.6 * std::stod(f[2]); // half a code step of the channel, against the scale below
            cols.push_back(c);
            a.push_back(std::stod(f[2]));
            b.push_back(std::stod(f[3]));
        } else if (f[0] == "S") {
            for (std::size_t j = 0; j < cols.size() && 5 + j < f.size(); ++j) {
                cols[j].time.push_back(std::stod(f[3]));
                cols[j].value.push_back(std::stod(f[5 + j]));
            }
        }
    }
    return cols;
}

// The PSS curve file by its own layout: the count and a first value, lines
// of four 32-character names (BUS1, BUS2 and the kind word at the end),
// two title lines, then per point its time and its values, ten to a line.
std::vector<Column> readPss(const fs::path& p)
{
    const std::vector<std::string> l = lines(testsupport::readFile(p));
    const int n = static_cast<int>(std::lround(std::stod(splitWords(l.at(0)).at(0))));
    std::vector<Column> cols;
    std::size_t at = 1;
    while (static_cast<int>(cols.size()) < n) {
        const std::string& names = l.at(at++);
        for (std::size_t q = 0; q < 4 && static_cast<int>(cols.size()) < n; ++q) {
            std::string f = names.size() > 32 * q ? names.substr(32 * q, 32) : std::string();
            f.resize(32, ' ');
            const std::string word = trim(f.substr(20));
            Name name{word == "V-node" ? "V-node" : word == "V-branch" ? "V-bran" : "I-bran", trim(f.substr(0, 6)),
                      word == "V-node" ? "" : trim(f.substr(6, 6))};
            cols.push_back(named(p.filename().string() + " curve " + std::to_string(cols.size() + 1), name));
            cols.back().tolerance = 5e-5; // five digits
        }
    }
    at += 2; // the two title lines
    while (at < l.size()) {
        const std::vector<std::string> head = splitWords(l[at++]);
        if (head.size() < 2 || std::stod(head[1]) == -9999.0)
            break;
        std::vector<double> v;
        while (static_cast<int>(v.size()) < n && at < l.size())
            for (const std::string& x : splitWords(l[at++]))
                v.push_back(std::stod(x));
        for (int k = 0; k < n && k < static_cast<int>(v.size()); ++k) {
            cols[static_cast<std::size_t>(k)].time.push_back(std::stod(head[1]));
            cols[static_cast<std::size_t>(k)].value.push_back(v[static_cast<std::size_t>(k)]);
        }
    }
    return cols;
}

// Type-1 source cards carry no names: the engine takes their values in the
// order of the request, eight columns each, one line a point (up to ten
// curves), a last line of 9999.
std::vector<Column> readType1(const fs::path& p, const std::vector<Name>& order)
{
    std::vector<Column> cols;
    for (const Name& n : order) {
        cols.push_back(named("type-1 card column " + std::to_string(cols.size() + 1), n));
        cols.back().tolerance = 1e-4; // eight characters
    }
    std::size_t point = 0;
    for (const std::string& l : lines(testsupport::readFile(p))) {
        if (l.empty() || l[0] == 'C')
            continue;
        if (std::stod(l.substr(0, 8)) == 9999.0)
            break;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            cols[k].time.push_back(static_cast<double>(point) * kDt);
            cols[k].value.push_back(std::stod(l.substr(8 * k, 8)));
        }
        ++point;
    }
    return cols;
}

// A gnuplot script: the titles of "plot '-' title ..." in order, and the
// inline data blocks, each ended by "e", in the same order.
std::vector<Column> readGnuplot(const fs::path& p)
{
    std::vector<std::string> titles;
    std::vector<std::vector<std::pair<double, double>>> blocks(1);
    for (const std::string& l : lines(testsupport::readFile(p))) {
        // The titles of the plot commands (a "set title" names no curve).
        if (l.rfind("plot '-'", 0) == 0 || l.rfind("title '", 0) == 0)
            for (std::size_t at = l.find("title '"); at != std::string::npos; at = l.find("title '", at + 1)) {
                const std::size_t end = l.find('\'', at + 7);
                titles.push_back(trim(l.substr(at + 7, end - at - 7)));
            }
        const std::vector<std::string> w = splitWords(l);
        if (w.size() == 1 && w[0] == "e") {
            blocks.emplace_back();
        } else if (w.size() == 2 && (std::isdigit(static_cast<unsigned char>(w[0][0])) || w[0][0] == '-')) {
            blocks.back().emplace_back(std::stod(w[0]), std::stod(w[1]));
        }
    }
    std::vector<Column> cols;
    for (std::size_t k = 0; k < titles.size() && k < blocks.size(); ++k) {
        Column c;
        c.what = p.filename().string() + " title '" + titles[k] + "'";
        c.label = titles[k];
        c.tolerance = 1e-7;
        for (const auto& [x, y] : blocks[k]) {
            c.time.push_back(x);
            c.value.push_back(y);
        }
        cols.push_back(c);
    }
    return cols;
}

// A legend as the plots write it: "BUS1  -BUS2  ", a node voltage with the
// second name blank; the kind is that of the variable drawn.
Name legendName(const std::string& legend, const std::string& kind)
{
    const std::size_t dash = legend.find('-');
    return Name{kind, trim(legend.substr(0, dash)), dash == std::string::npos ? "" : trim(legend.substr(dash + 1))};
}

} // namespace

// The exports of the stored curves and the files of a drawing: each read back
// (by the program's readers where it reads the format, by a reader of the
// format's own rules elsewhere), each column against the curve it names. The
// request mixes the kinds, reverses a branch and is not in file order.
TEST(OutputNames, EveryExportHoldsTheCurvesItNames)
{
    const std::string request = "#5 -4 1 3\nGO\n";
    struct Case {
        std::set<pp::Cmd> cmds;
        std::string commands;
        std::function<std::vector<Column>(const NamesRun&)> columns;
        std::size_t count; // columns expected
    };
    const auto back = [](const char* ext, double tol) {
        return [ext, tol](const NamesRun& r) {
            const auto p = r.file(ext);
            EXPECT_TRUE(p) << ext << " not written:\n" << r.screen();
            return p ? readBack(*p, tol) : std::vector<Column>{};
        };
    };
    const std::vector<Case> cases = {
        {{pp::Cmd::Csv}, "CSV\n12\n" + request + "out.csv\n", back(".csv", 1e-7), 4},
        {{pp::Cmd::Csv}, "CSV ALL\n12\nout.csv\n", back(".csv", 1e-7), 5},
        {{pp::Cmd::Relay}, "RELAY\n12\n" + request + "out.lis\n", back(".lis", 1e-7), 4},
        {{pp::Cmd::Save}, "SAVE\n" + request + "out.pl4\n", back(".pl4", 1e-6), 4},
        {{pp::Cmd::Pss}, "PSS\n" + request,
         [](const NamesRun& r) { return readPss(r.file(".pss").value_or("none")); }, 4},
        {{pp::Cmd::Matlab}, "MATLAB\n" + request,
         [](const NamesRun& r) { return readMatlab(*r.oracle, r.file(".mat").value_or("none")); }, 4},
        {{pp::Cmd::Matka}, "MATKA\n" + request,
         [](const NamesRun& r) { return readMathematica(*r.oracle, r.file(".m").value_or("none")); }, 4},
        {{pp::Cmd::Mathcad}, "MATHCAD\n" + request,
         [](const NamesRun& r) { return readMathcad(r.file(".cfg").value_or("none"), r.file(".prn").value_or("none")); },
         4},
        {{pp::Cmd::Type1}, "TYPE1\n" + request + "\n",
         [](const NamesRun& r) {
             return readType1(r.file(".pch").value_or("none"), {Name{"I-bran", "VA", "LOAD"}, Name{"V-bran", "VA", "LOAD"},
                                                                Name{"V-node", "VA", ""}, Name{"V-node", "VC", ""}});
         },
         4},
        {{pp::Cmd::Comtrade}, "COMTRADE\n" + request + "\n",
         [](const NamesRun& r) { return readComtrade(r.file(".cfg").value_or("none")); }, 4},
        {{pp::Cmd::Join},
         "JOIN\n#5 3\nGO\njoin.pl4\nPL4 names.pl4\n#-4 1\nGO\n", back(".pl4", 6e-6), 4},
        // The plot's own CSV file, of the curves as drawn (one reversed).
        {{pp::Cmd::Go, pp::Cmd::Request}, "SET NOCSV = 0\nSET NCSV = 12\n" + request, back(".csv", 1e-7), 4},
    };
    std::set<pp::Cmd> walked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        NamesRun r;
        r.start("names.pl4", c.commands, true);
        walked.insert(c.cmds.begin(), c.cmds.end());
        const std::vector<Column> cols = c.columns(r);
        EXPECT_EQ(cols.size(), c.count) << r.screen();
        for (const Column& col : cols)
            expectHolds(*r.oracle, col);
    }
}

// Every drawing labels each curve by the curve it draws, in the recorded
// drawing and in its gnuplot script: one frame and one panel per curve, a
// reversed branch, an X-Y plot.
TEST(OutputNames, EveryLegendNamesTheCurveDrawn)
{
    struct Case {
        std::string commands;
        std::vector<std::string> kinds; // of the curves drawn, in order
        const char* script;             // the gnuplot file, or none
    };
    const std::vector<Case> cases = {
        {"#5 -4 1 3\nGO\n", {"I-bran", "V-bran", "V-node", "V-node"}, "murvai01.gnu"},
        {"SET NOWINDO = 0\n#3 -4 5\nGO\n", {"V-node", "V-bran", "I-bran"}, "murvai01.gnu"},
        {"X-Y PLOT\n#1 2 3\nGO\n", {"V-node", "V-node"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        NamesRun r;
        r.start("names.pl4", "SET NOGNU = 0\n" + c.commands, true);
        ASSERT_EQ(r.drawings.size(), 1u) << r.screen();
        const pptest::Drawing& d = r.drawings[0];
        ASSERT_EQ(d.legends.size(), c.kinds.size());
        std::vector<Column> script;
        if (c.script)
            script = readGnuplot(r.dir / c.script);
        const bool xy = c.commands.find("X-Y") != std::string::npos;
        for (std::size_t k = 0; k < d.legends.size(); ++k) {
            Column col = named("legend '" + d.legends[k] + "'", legendName(d.legends[k], c.kinds[k]));
            col.value = d.curves[k];
            col.time = d.x;
            if (xy) {
                // Against the abscissa curve: each point's own time.
                col.time.clear();
                for (std::size_t i = 0; i < d.curves[k].size(); ++i)
                    col.time.push_back((d.first - 1 + static_cast<double>(i)) * kDt);
            }
            expectHolds(*r.oracle, col);
            if (c.script) {
                ASSERT_LT(k, script.size()) << c.script;
                Column g = named(script[k].what, legendName(script[k].label, c.kinds[k]));
                g.time = script[k].time;
                g.value = script[k].value;
                g.tolerance = 1e-7;
                expectHolds(*r.oracle, g);
            }
        }
        if (xy) {
            // The abscissa is the first curve requested.
            Column x = named("X-Y abscissa", Name{"V-node", "VA", ""});
            x.value = d.x;
            for (std::size_t i = 0; i < d.x.size(); ++i)
                x.time.push_back((d.first - 1 + static_cast<double>(i)) * kDt);
            expectHolds(*r.oracle, x);
        }
    }
}

// EXTREMA: each row of the table names the curve whose extremes it gives.
TEST(OutputNames, TheExtremaTableNamesTheCurveOfEachRow)
{
    NamesRun r;
    r.start("names.pl4", "EXTREMA\n#5 -4 1 3\nGO\n");
    const Oracle& o = *r.oracle;
    const std::vector<std::string> l = lines(r.screen());
    std::size_t at = 0;
    while (at < l.size() && l[at].find(" MPLOT  Name-1  Name-2") == std::string::npos)
        ++at;
    ASSERT_LT(at, l.size()) << r.screen();
    const char* const kinds[] = {"I-bran", "V-bran", "V-node", "V-node"};
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string& row = l.at(at + 1 + k);
        const Name n{kinds[k], trim(row.substr(8, 6)), trim(row.substr(16, 6))};
        const std::vector<std::string> w = splitWords(row.substr(22));
        ASSERT_EQ(w.size(), 4u) << row;
        const std::optional<std::vector<double>> v = o.values(n);
        ASSERT_TRUE(v) << row << " names no curve of the file";
        const auto lo = std::min_element(v->begin(), v->end()), hi = std::max_element(v->begin(), v->end());
        const double scale = std::max(std::fabs(*lo), std::fabs(*hi));
        EXPECT_NEAR(std::stod(w[0]), *lo, 1e-5 * scale) << row;
        EXPECT_NEAR(std::stod(w[1]), *hi, 1e-5 * scale) << row;
        // The times tell a curve from its reverse, whose extremes swap: the
        // named curve is at its least and greatest at the times given (a
        // periodic curve has them once a period).
        EXPECT_NEAR((*v)[o.pointAt(std::stod(w[2]))], *lo, 1e-5 * scale) << row;
        EXPECT_NEAR((*v)[o.pointAt(std::stod(w[3]))], *hi, 1e-5 * scale) << row;
    }
}

// The plot's CSV file after an X-Y plot: the abscissa column is the first
// curve, named as such, and every other column the curve it holds.
TEST(OutputNames, TheCsvFileOfAnXyPlotNamesItsAbscissa)
{
    NamesRun r;
    r.start("names.pl4", "SET NOCSV = 0\nSET NCSV = 12\nX-Y PLOT\n#1 2 3\nGO\n", true);
    const std::vector<std::string> l = lines(testsupport::readFile(r.dir / "murvai01.csv"));
    ASSERT_GT(l.size(), 10u) << r.screen();
    const std::vector<std::string> kind = splitOn(l[0], ','), b1 = splitOn(l[1], ','), b2 = splitOn(l[2], ',');
    ASSERT_EQ(kind.size(), 3u) << l[0];
    std::vector<Column> cols;
    for (std::size_t j = 0; j < 3; ++j)
        cols.push_back(named("murvai01.csv column " + std::to_string(j + 1),
                             Name{trim(kind[j]), trim(b1[j]), trim(b2[j])}));
    // Rows are in time order from the first point: the time of row i is its place.
    for (std::size_t i = 3; i < l.size(); ++i) {
        const std::vector<std::string> f = splitOn(l[i], ',');
        if (f.size() != 3 || std::stod(f[0]) == -9999.0)
            break;
        for (std::size_t j = 0; j < 3; ++j) {
            cols[j].time.push_back(static_cast<double>(i - 3) * kDt);
            cols[j].value.push_back(std::stod(f[j]));
        }
    }
    for (Column& c : cols) {
        c.tolerance = 1e-7;
        expectHolds(*r.oracle, c);
    }
}

// Sequence components: the legends, the plot's CSV columns and the
// sequence file's columns name the component they hold.
TEST(OutputNames, SequenceComponentsAreNamedByComponent)
{
    NamesRun r;
    r.start("names.pl4", "SET NOCSV = 0\nSET NCSV = 12\n012 -1\n#1 2 3\nGO\n", true);
    ASSERT_EQ(r.drawings.size(), 1u) << r.screen();
    const pptest::Drawing& d = r.drawings[0];
    const Oracle& o = *r.oracle;
    const char* const comp[3] = {"V0", "V1", "V2"};
    const auto component = [&o](const std::string& c) {
        return [c, &o](const Oracle&) -> std::optional<std::vector<double>> {
            const auto s = o.seq.find(c);
            return s == o.seq.end() ? std::nullopt : std::optional(s->second);
        };
    };
    for (std::size_t m = 0; m < 3; ++m) {
        EXPECT_EQ(d.legends[m], std::string(comp[m]) + " VA/VB/VC");
        Column c;
        c.what = "legend " + d.legends[m];
        c.wanted = component(d.legends[m].substr(0, 2));
        c.value = d.curves[m];
        c.time = d.x;
        expectHolds(o, c);
    }
    // The plot's CSV file: the component's name first, the set's second.
    const std::vector<Column> csv = readBack(r.dir / "murvai01.csv", 1e-6);
    ASSERT_EQ(csv.size(), 3u);
    for (std::size_t m = 0; m < 3; ++m) {
        const std::size_t name = csv[m].what.find('[');
        const std::string text = csv[m].what.substr(name + 1);
        EXPECT_NE(text.find(std::string("V-node ") + comp[m] + "-VA"), std::string::npos) << csv[m].what;
        Column c = csv[m];
        c.wanted = component(comp[m]);
        expectHolds(o, c);
    }
    // The sequence file: per component its real part, imaginary part,
    // amplitude and angle, the amplitude the RMS value times root 2, given
    // for the window that starts at the line's time.
    const std::vector<std::string> l = lines(testsupport::readFile(r.dir / "sequence01.csv"));
    ASSERT_GT(l.size(), 4u);
    const std::vector<std::string> names = splitOn(l[1], ',');
    ASSERT_EQ(names.size(), 13u);
    const int period = 200;
    for (std::size_t q = 1; q <= 12; ++q)
        EXPECT_EQ(trim(names[q]), comp[(q - 1) / 4]) << "column " << q;
    for (std::size_t m = 0; m < 3; ++m) {
        Column c;
        c.what = std::string("sequence01.csv amplitude of ") + comp[m];
        c.wanted = [&o, m, period](const Oracle&) -> std::optional<std::vector<double>> {
            std::vector<double> v(o.t.size(), 0.0);
            const std::vector<double>& rms = o.seq.at(std::string("V") + char('0' + m));
            for (std::size_t k = 0; k + period < rms.size(); ++k)
                v[k] = rms[k + period] * std::sqrt(2.0);
            return v;
        };
        for (std::size_t i = 3; i < l.size(); ++i) {
            const std::vector<std::string> f = splitOn(l[i], ',');
            if (f.size() != 13 || std::stod(f[0]) == -9999.0)
                break;
            c.time.push_back(std::stod(f[0]));
            c.value.push_back(std::stod(f[3 + 4 * m]));
        }
        expectHolds(o, c);
    }
}

// HSOURCE: each curve's card file names its node and its cards rebuild the
// curve: the mean of the period and the sum of the cards' cosine sources
// A cos(2 pi f t + phase) give every sample of the period from the window's
// start, within the cards' own digits.
TEST(OutputNames, HarmonicSourceCardsRebuildTheirCurve)
{
    for (const char* start : {"", "0.02 50 0"}) {
        SCOPED_TRACE(start);
        NamesRun r;
        r.start("names.pl4", "SET THRES = 0\nHSOURCE\n#1 5\nGO\nFOURIER\n" + std::string(start) + "\n", true);
        const Oracle& o = *r.oracle;
        const double t0 = std::string(start).empty() ? 0.0 : 0.02;
        const std::pair<const char*, Name> files[] = {{"hsourc01.pch", Name{"V-node", "VA", ""}},
                                                      {"hsourc02.pch", Name{"I-bran", "VA", "LOAD"}}};
        for (const auto& [file, curve] : files) {
            ASSERT_TRUE(r.has(file)) << r.screen();
            const std::vector<double> y = *o.values(curve);
            const std::size_t first = o.pointAt(t0);
            double mean = 0;
            for (std::size_t i = 0; i < 200; ++i)
                mean += y[first + i] / 200;
            struct Card {
                double a, f, ph;
            };
            std::vector<Card> cards;
            for (const std::string& l : lines(testsupport::readFile(r.dir / file))) {
                if (l.rfind("14", 0) != 0)
                    continue;
                EXPECT_EQ(l.substr(2, 6), curve.bus1 + std::string(6 - curve.bus1.size(), ' ')) << file;
                EXPECT_EQ(l.substr(8, 2), curve.kind == "I-bran" ? "-1" : " 1") << file;
                cards.push_back({std::stod(l.substr(10, 10)), std::stod(l.substr(20, 10)), std::stod(l.substr(30, 10))});
            }
            ASSERT_FALSE(cards.empty()) << file;
            double scale = 0, worst = 0;
            for (std::size_t i = 0; i < 200; ++i) {
                const double t = static_cast<double>(i) * kDt; // from the window's start
                double v = mean;
                for (const Card& c : cards)
                    v += c.a * std::cos(2 * kPi * c.f * t + c.ph * kPi / 180);
                scale = std::max(scale, std::fabs(y[first + i]));
                worst = std::max(worst, std::fabs(v - y[first + i]));
            }
            EXPECT_LT(worst, 1e-6 * scale) << file << " rebuilds its curve within " << worst;
        }
    }
}

// BODE on one requested curve of a scan of pairs draws that curve's pair:
// its magnitude in decibels and its own angle, named by the curve, as the
// first of a pair or both requested alike. The scan (gen_pl4.py
// exports_scan) holds, at f = 10 .. 500 Hz, the current N1-N2 of magnitude
// 2.5e-4 f and angle 90 - 0.1 f degrees.
TEST(OutputNames, BodeDrawsTheRequestedCurvesPair)
{
    for (const char* request : {"#3", "#3 4"}) {
        SCOPED_TRACE(request);
        pptest::WalkProgram r;
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                                           "exports_scan", r.dir.path().string()},
                                          &out),
                  0)
            << out;
        r.start("exports_scan.pl4", std::string("SET NOGNU = 0\nBODE\n") + request + "\nGO\n", true);
        ASSERT_TRUE(r.has("bodepl01.gnu")) << r.screen();
        const std::vector<Column> cols = readGnuplot(r.dir / "bodepl01.gnu");
        ASSERT_EQ(cols.size(), 2u);
        EXPECT_EQ(cols[0].label, "Bode plot (Magnitude (N1    -N2)");
        EXPECT_EQ(cols[1].label, "Bode plot(Phase(N1    -N2)");
        ASSERT_EQ(cols[0].value.size(), 50u);
        ASSERT_EQ(cols[1].value.size(), 50u);
        for (std::size_t i = 0; i < 50; ++i) {
            const double f = cols[0].time[i];
            // four digits in the script
            const double db = 20 * std::log10(2.5e-4 * f), deg = 90 - 0.1 * f;
            EXPECT_NEAR(cols[0].value[i], db, 6e-4 * std::fabs(db)) << f;
            EXPECT_NEAR(cols[1].value[i], deg, 6e-4 * std::fabs(deg) + 1e-9) << f;
        }
    }
}

// Tessiva's channels name the curves they hold.
TEST(OutputNames, TessivaChannelsHoldTheCurvesTheyName)
{
    testsupport::TempDir dir;
    const Oracle o(dir.path());
    std::string out;
    ASSERT_EQ(testsupport::runCommandIn(dir.path(),
                                        {(testsupport::binaryDir() / "converter/tessiva").string(), "names.pl4",
                                         "ASCII", "1999"},
                                        &out),
              0)
        << out;
    const std::vector<Column> cols = readComtrade(dir / "names.cfg");
    ASSERT_EQ(cols.size(), 5u);
    for (const Column& c : cols)
        expectHolds(o, c);
}

// The walk covers the command table: a command that writes names of curves
// is walked above; every other names none.
TEST(OutputNames, EveryCommandIsWalkedOrNamesNoCurve)
{
    const std::set<pp::Cmd> walked = {
        pp::Cmd::Csv, pp::Cmd::Relay, pp::Cmd::Save, pp::Cmd::Pss, pp::Cmd::Matlab, pp::Cmd::Matka,
        pp::Cmd::Mathcad, pp::Cmd::Comtrade, pp::Cmd::Join, pp::Cmd::Go, pp::Cmd::Request, pp::Cmd::Plot,
        pp::Cmd::XyPlot, pp::Cmd::Sequence, pp::Cmd::Seq012, pp::Cmd::Hsource, pp::Cmd::Fourier,
        pp::Cmd::Extrema, pp::Cmd::Type1, pp::Cmd::Bode,
        // the function requests' and the impedance's legends and values:
        // OutputsWalkTest.cpp (CurveLegends, AnalysisWalk)
        pp::Cmd::Impedance,
        // the listing commands: tests/postproc/studies/SolverListingTest.cpp
        pp::Cmd::Sso, pp::Cmd::Phasor, pp::Cmd::Dice, pp::Cmd::Param,
    };
    // Commands that write no name of a curve: settings, switches, dialogues,
    // files of other kinds, and analyses whose tables are of harmonics or
    // statistics rather than of named curves.
    const std::set<pp::Cmd> noNames = {
        pp::Cmd::Type, pp::Cmd::At, pp::Cmd::Choice, pp::Cmd::Stop, pp::Cmd::Help, pp::Cmd::Shaft, pp::Cmd::Menu,
        pp::Cmd::Label, pp::Cmd::Factor, pp::Cmd::Offset, pp::Cmd::Rescale, pp::Cmd::Limits, pp::Cmd::AllTime,
        pp::Cmd::TimeUnits, pp::Cmd::Timespan, pp::Cmd::Time, pp::Cmd::Level, pp::Cmd::Name, pp::Cmd::Vector,
        pp::Cmd::OsBang, pp::Cmd::LinuxDos, pp::Cmd::File, pp::Cmd::Pl4, pp::Cmd::ScanPl4, pp::Cmd::ScanPlot,
        pp::Cmd::Hartley, pp::Cmd::Set, pp::Cmd::EndLoop, pp::Cmd::Loop, pp::Cmd::Zeroes, pp::Cmd::Peaks,
        pp::Cmd::AutoScale, pp::Cmd::Cache, pp::Cmd::Kizilcay, pp::Cmd::Polar, pp::Cmd::Adf,
        pp::Cmd::Logx, pp::Cmd::Logy, pp::Cmd::Agfplot, pp::Cmd::Slope, pp::Cmd::I2t, pp::Cmd::Rms, pp::Cmd::Integ,
        pp::Cmd::Dibclp, pp::Cmd::Pause, pp::Cmd::Pcvp, pp::Cmd::Trv, pp::Cmd::Split,
        pp::Cmd::Thd, pp::Cmd::Filter, pp::Cmd::Average,
    };
    for (const pp::CommandRow& c : pp::commandTable())
        EXPECT_TRUE(walked.count(c.cmd) || noNames.count(c.cmd))
            << "command " << (c.words.empty() ? std::string("?") : c.words[0]) << " is neither walked nor said to name no curve";
}

} // namespace names_walk_test
