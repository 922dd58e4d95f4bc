// What Murvain prints, draws and exports, through the program's own wiring
// on files of known content: the legends of every request, samples that are
// not numbers, windows with nothing in them, and a walk over the analysis
// commands against the numbers of tests/tools/murvain_walk_ref.py.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/analysis/Dfourd.h"
#include "postproc/commands/control_commands.h"
#include "postproc/commands/frame_cache.h"
#include "postproc/commands/harmonic_commands.h"
#include "postproc/commands/plot_options.h"
#include "postproc/commands/startup.h"
#include "postproc/commands/study_commands.h"
#include "postproc/exports/ComtradeWiring.h"
#include "postproc/exports/CurveExports.h"
#include "postproc/plot/CurveWiring.h"
#include "postproc/plot/PlotWiring.h"
#include "postproc/readers/MurvainHooks.h"
#include "postproc/readers/ReaderCommands.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/commands/WalkProgram.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace outputs_walk_test {

namespace fs = std::filesystem;

namespace {

// The walk's fixtures, written once per test into its own folder, with the
// oracle's numbers.
struct Fixtures {
    std::vector<std::vector<std::string>> expected; // one line of the oracle, split

    explicit Fixtures(const fs::path& dir)
    {
        std::string out;
        if (testsupport::runCommand({testsupport::python(),
                                     (testsupport::sourceDir() / "tests/tools/murvain_walk_ref.py").string(), "write",
                                     dir.string()},
                                    &out, false) != 0)
            throw std::runtime_error(out);
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) {
            std::istringstream w(l);
            std::vector<std::string> f;
            for (std::string x; w >> x;)
                f.push_back(x);
            expected.push_back(f);
        }
    }
    std::vector<std::vector<std::string>> rows(const std::string& kind) const
    {
        std::vector<std::vector<std::string>> r;
        for (const auto& f : expected)
            if (!f.empty() && f[0] == kind)
                r.push_back(f);
        return r;
    }
};

using Drawing = pptest::Drawing;

// The program over a scratch folder with the walk's fixtures in it.
struct Session : pptest::WalkProgram {
    std::unique_ptr<Fixtures> fixtures;
    Session() { fixtures = std::make_unique<Fixtures>(dir.path()); }
};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> r;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        r.push_back(l);
    return r;
}

// The numbers of the rows that follow the first line holding `header`,
// `count` rows, each read from column `from` on.
std::vector<std::vector<double>> tableAfter(const std::string& text, const std::string& header, int count,
                                            std::size_t from, std::size_t skip = 0)
{
    const std::vector<std::string> l = lines(text);
    std::vector<std::vector<double>> r;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (l[i].find(header) == std::string::npos)
            continue;
        if (seen++ < skip)
            continue;
        for (std::size_t j = i + 1; j < l.size() && static_cast<int>(r.size()) < count; ++j) {
            if (l[j].size() <= from)
                continue;
            std::istringstream in(l[j].substr(from));
            std::vector<double> v;
            for (double x; in >> x;)
                v.push_back(x);
            r.push_back(v);
        }
        break;
    }
    return r;
}

double num(const std::string& s) { return std::stod(s); }

// Printed in exponent form with `digits` significant digits: agreement to
// a few units of the last digit, and to a small part of the curve's scale.
void expectPrinted(double got, double want, double scale, const std::string& what, int digits = 6)
{
    EXPECT_NEAR(got, want, 3.0 * std::pow(10.0, 1 - digits) * std::fabs(want) + 1e-6 * scale) << what;
}

} // namespace

// Every request labels each curve by the variable it draws, on a binary plot
// file and on an ASCII data file alike.
TEST(CurveLegends, EachCurveIsLabelledByItsVariable)
{
    struct Case {
        std::string request;
        std::vector<std::string> binary, adf;
    };
    const std::vector<Case> cases = {
        {"#3 1", {"C     -", "A     -"}, {"c", "a"}},
        {"#-2 3", {"      -B", "C     -"}, {"-b", "c"}},
        {"plot var(1) rms(1) int(1) der(1) i2t(1) power(1 2) energy(1 2)",
         std::vector<std::string>(7, "A     -"),
         std::vector<std::string>(7, "a")},
        {"plot der(2) var(3)", {"B     -", "C     -"}, {"b", "c"}},
    };
    for (bool adf : {false, true}) {
        std::string commands = adf ? "ADF\nwalk.adf\n" : "";
        for (const Case& c : cases)
            commands += c.request + "\nGO\n";
        Session r;
        r.start("walk.pl4", commands);
        ASSERT_EQ(r.drawings.size(), cases.size()) << r.screen();
        for (std::size_t k = 0; k < cases.size(); ++k)
            EXPECT_EQ(r.drawings[k].legends, adf ? cases[k].adf : cases[k].binary)
                << (adf ? "ADF: " : "plot file: ") << cases[k].request;
    }
}

// A NaN or an infinite sample is named when the file is read, and no export
// writes it as a number: each refuses and leaves no file behind.
TEST(BadSamples, NamedAtReadingAndRefusedByEveryExport)
{
    struct Export {
        std::string commands; // the export command and its answers before the request
        std::vector<std::string> files;
    };
    const std::vector<Export> exports = {
        {"CSV\n\n", {"csv.csv"}},           {"RELAY\n\n", {"relay.lis"}}, {"SAVE\n", {"save.pl4"}},
        {"TYPE1\n", {"type1.pch"}},         {"MATLAB\n", {}},             {"MATHCAD\n", {}},
        {"MATKA\n", {}},                    {"PSS\n", {}},                {"COMTRADE\n", {"bad.cfg", "bad.dat"}},
    };
    for (const Export& e : exports) {
        Session r;
        // The answers a written export would ask for follow, so that a
        // refusal that fails shows as a file.
        r.start("bad.pl4", e.commands + "#1 2\nGO\n\nout\n\n");
        const std::string screen = r.screen();
        EXPECT_NE(screen.find("variable 1 (A) is not a number at point 2, 1.000000E-03 s"), std::string::npos)
            << e.commands << screen;
        EXPECT_NE(screen.find("export is abandoned, no file written"), std::string::npos) << e.commands << screen;
        for (const fs::path& p : fs::directory_iterator(r.dir.path())) {
            const std::string n = p.filename().string();
            EXPECT_TRUE(n == "walk.pl4" || n == "walk.adf" || n == "bad.pl4" || n == "run.txt" ||
                        n == "murvain.log")
                << e.commands << " left " << n;
        }
        for (const std::string& f : e.files)
            EXPECT_FALSE(r.has(f)) << f;
    }
    // A drawing of running functions says where they stop having a value.
    {
        Session d;
        d.start("bad.pl4", "plot var(2) rms(1) int(1)\nGO\n");
        ASSERT_EQ(d.drawings.size(), 1u) << d.screen();
        EXPECT_EQ(d.h.count("has no value from"), 3) << d.screen();
        EXPECT_NE(d.screen().find("Curve 2 (A     -) has no value from  1.000000E-03"), std::string::npos)
            << d.screen();
        EXPECT_NE(d.screen().find("Curve 1 (B     -) has no value from  2.000000E-03"), std::string::npos)
            << d.screen();
    }
    // The infinite sample of the second variable is named too.
    Session r;
    r.start("bad.pl4", "CSV\n\n#2\nGO\n");
    EXPECT_NE(r.screen().find("variable 2 (B) is infinite at point 3"), std::string::npos) << r.screen();
}

TEST(BadSamples, TheFourierAndHartleyWindowsSayWhyTheyCannotCompute)
{
    pp::PlotArrays p;
    p.allocate(8, 1);
    for (int i = 1; i <= 8; ++i) {
        p.XPLOT[static_cast<std::size_t>(i - 1)] = (i - 1) * 0.0025;
        p.y(i, 1) = std::sin(i);
    }
    EXPECT_EQ(pp::fourierWindowProblem(p, 1, 8, 50.0), "");
    p.y(5, 1) = std::nan("");
    EXPECT_NE(pp::fourierWindowProblem(p, 1, 8, 50.0).find("The Fourier window of 8 points from point 1 is refused: "
                                                           "the sample of point 5"),
              std::string::npos);
    EXPECT_NE(pp::fourierWindowProblem(p, 1, 8, 50.0).find("not a number"), std::string::npos);
    // A window that stops before the bad sample is analysed.
    EXPECT_EQ(pp::fourierWindowProblem(p, 1, 4, 50.0), "");
    p.y(5, 1) = INFINITY;
    EXPECT_NE(pp::fourierWindowProblem(p, 2, 6, 50.0, "Hartley").find("The Hartley window of 6 points"),
              std::string::npos);
    EXPECT_NE(pp::fourierWindowProblem(p, 2, 6, 50.0, "Hartley").find("infinite"), std::string::npos);
}

// A window that holds no point of the file, and a slope listing without two
// points, say why there is nothing to show.
TEST(EmptyWindows, TimeOutsideTheFileAndSlopeOfOnePoint)
{
    for (const std::string window : {"time 5 6", "time -1 -0.5", "time 0.01002 0.01008"}) {
        Session r;
        r.start("walk.pl4", "#1\n" + window + "\nGO\n");
        EXPECT_TRUE(r.drawings.empty()) << window;
        EXPECT_EQ(r.h.count("holds no point of the file"), 2) << window << r.screen();
        EXPECT_NE(r.screen().find("nothing to plot"), std::string::npos);
    }
    Session r;
    testsupport::writeFile(r.dir / "one.adf", "// one point\nt x y\n0.5 1.0 2.0\n");
    r.start("walk.pl4", "ADF\none.adf\n#1 2\nGO\nSLOPE -1\n");
    ASSERT_EQ(r.drawings.size(), 1u) << r.screen();
    EXPECT_EQ(r.screen().find("1.0E+30"), std::string::npos) << r.screen();
    EXPECT_EQ(r.screen().find("E+30"), std::string::npos) << r.screen();
    EXPECT_EQ(r.h.count("no slope: the window holds no two points"), 2) << r.screen();
}

// A file larger than the format's 32-bit byte positions is refused for that
// reason, not as a file of unknown kind.
TEST(LargeFiles, APlotFileOverTwoGigabytesIsRefusedForItsSize)
{
    Session r;
    {
        std::ofstream f(r.dir / "big.pl4", std::ios::binary);
        f << "05-Mar-24  12.34.56";
    }
    fs::resize_file(r.dir / "big.pl4", 2147483648ULL + 100); // sparse: no disk is used
    r.start("big.pl4", "");
    EXPECT_NE(r.rc, 0);
    EXPECT_NE(r.screen().find("larger than a plot file can be"), std::string::npos) << r.screen();
    EXPECT_EQ(r.screen().find("UNKNOWN FILE FORMAT"), std::string::npos) << r.screen();
}

namespace {

struct CfgFile {
    std::vector<std::string> lines;
    explicit CfgFile(const std::string& text)
    {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            lines.push_back(l);
        }
    }
};

std::vector<std::string> commaFields(const std::string& l)
{
    std::vector<std::string> f;
    std::string cur;
    for (char c : l) {
        if (c == ',') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    f.push_back(cur);
    return f;
}

} // namespace

// The COMTRADE export writes the run's line frequency, the plot file's name
// as the station, and the nearest code of every sample.
TEST(ComtradeExport, FrequencyStationAndNearestCodes)
{
    Session r;
    const std::string path = (r.dir / "walk.pl4").string();
    r.start(path, "COMTRADE\n#1 2 3\nGO\n\n");
    ASSERT_TRUE(r.has("walk.cfg")) << r.screen();
    const CfgFile cfg(testsupport::readFile(r.dir / "walk.cfg"));
    ASSERT_GE(cfg.lines.size(), 8u);
    EXPECT_EQ(cfg.lines[0].substr(0, 39), "MURVAIN creates from walk.pl4,999,1999 ");
    EXPECT_EQ(cfg.lines[0].find(r.dir.path().string()), std::string::npos);
    EXPECT_EQ(cfg.lines[5], " 50");

    // Read the ASCII data back: every sample lies within half a code step.
    const std::string dat = testsupport::readFile(r.dir / "walk.dat");
    std::vector<double> a(3), b(3);
    for (int c = 0; c < 3; ++c) {
        const std::vector<std::string> f = commaFields(cfg.lines[2 + static_cast<std::size_t>(c)]);
        a[static_cast<std::size_t>(c)] = std::stod(f[5]);
        b[static_cast<std::size_t>(c)] = std::stod(f[6]);
    }
    const pp::CurveStore& store = r.s.shared.curves;
    int row = 0;
    double worst = 0.0;
    for (const std::string& l : lines(dat)) {
        const std::vector<std::string> f = commaFields(l);
        ASSERT_EQ(f.size(), 5u) << l;
        ++row;
        for (int c = 0; c < 3; ++c) {
            const auto k = static_cast<std::size_t>(c);
            const double back = std::stod(f[2 + k]) * a[k] + b[k];
            worst = std::max(worst, std::fabs(back - store.y(row, c + 1)) / a[k]);
        }
    }
    EXPECT_EQ(row, 401);
    EXPECT_LE(worst, 0.5 + 1e-6);
    EXPECT_GT(worst, 0.3); // truncation's errors would reach close to 1
}

// A recording read back keeps the blanks of its channel names, and an export
// that has no column for a status channel says that it leaves it out.
TEST(ComtradeExport, ARecordingsNamesKeepTheirBlanksAndItsStatusChannelIsNamed)
{
    Session r;
    testsupport::writeFile(r.dir / "rec.cfg",
                           "station,1,1999\r\n2,1A,1D\r\n1,phase A volts,,,V,0.1,0.0,0,-32767,32767,1,1,P\r\n"
                           "2,breaker closed,,,0\r\n50\r\n1\r\n1000,3\r\n01/01/2024,00:00:00.000000\r\n"
                           "01/01/2024,00:00:00.000000\r\nASCII\r\n1\r\n");
    testsupport::writeFile(r.dir / "rec.dat", "1,0,10,0\r\n2,1000,20,1\r\n3,2000,30,1\r\n");
    r.start("rec.cfg", "CSV ALL\n\nout.csv\n");
    ASSERT_GE(r.s.shared.comtrade.CHNAME.size(), 2u) << r.screen();
    EXPECT_EQ(pp::rtrim(r.s.shared.comtrade.CHNAME[0]), "phase A volts");
    EXPECT_EQ(pp::rtrim(r.s.shared.comtrade.CHNAME[1]), "breaker closed");
    EXPECT_TRUE(r.has("out.csv")) << r.screen();
    EXPECT_NE(r.screen().find("the curve 2 (breaker closed), a status channel"), std::string::npos) << r.screen();
}

// The walk: one file of known content through the analysis commands, every
// printed number against the oracle's.
TEST(AnalysisWalk, PrintedNumbersMatchTheOracle)
{
    Session r;
    const std::string commands =
        "#2\nZEROES\nGO\nPEAKS\nGO\n"
        "EXTREMA\n#1 2 3\nGO\n"
        "plot var(1) rms(1) int(1) der(1) i2t(1) power(1 2) energy(1 2)\nGO\n"
        "#1 2 3\nLEVEL\n50 -40 0.5\ntime 0.01 0.03\n"
        "SLOPE -1\nSLOPE 0.01234\n";
    r.start("walk.pl4", commands);
    const std::string out = r.screen();
    const Fixtures& fx = *r.fixtures;

    // EXTREMA of the plain curves, then of the derived curves drawn.
    const auto ex = fx.rows("extrema");
    ASSERT_EQ(ex.size(), 10u);
    const std::string head = " MPLOT  Name-1  Name-2       Minimum       Maximum";
    const auto plain = tableAfter(out, head, 3, 22, 0);
    const auto derived = tableAfter(out, head, 7, 22, 1);
    ASSERT_EQ(plain.size(), 3u) << out;
    ASSERT_EQ(derived.size(), 7u) << out;
    for (std::size_t k = 0; k < ex.size(); ++k) {
        const std::vector<double>& got = k < 3 ? plain[k] : derived[k - 3];
        ASSERT_EQ(got.size(), 4u) << k;
        const double scale = std::max(std::fabs(num(ex[k][3])), std::fabs(num(ex[k][4])));
        const std::string what = ex[k][1] + " curve " + ex[k][2];
        expectPrinted(got[0], num(ex[k][3]), scale, what + " minimum");
        expectPrinted(got[1], num(ex[k][4]), scale, what + " maximum");
        EXPECT_NEAR(got[2], num(ex[k][5]), 1e-7) << what << " time of minimum";
        EXPECT_NEAR(got[3], num(ex[k][6]), 1e-7) << what << " time of maximum";
    }

    // ZEROES and PEAKS of the second curve over the whole file.
    auto after = [](const std::string& line, const std::string& key) {
        return std::stod(line.substr(line.find(key) + key.size()));
    };
    std::vector<std::string> zeroLines, peakLines;
    for (const std::string& l : lines(out)) {
        if (l.rfind("Zero at t=", 0) == 0)
            zeroLines.push_back(l);
        if (l.rfind("Peak at ", 0) == 0)
            peakLines.push_back(l);
    }
    const auto zs = fx.rows("zero");
    const auto ps = fx.rows("peak");
    ASSERT_EQ(zeroLines.size(), zs.size()) << out;
    ASSERT_EQ(peakLines.size(), ps.size()) << out;
    for (std::size_t k = 0; k < zs.size(); ++k) {
        EXPECT_NE(zeroLines[k].find("(interpolated)"), std::string::npos) << zeroLines[k];
        expectPrinted(after(zeroLines[k], "Zero at t="), num(zs[k][2]), 0.0, "zero time");
        expectPrinted(after(zeroLines[k], "slope="), num(zs[k][3]), 0.0, "zero slope");
    }
    for (std::size_t k = 0; k < ps.size(); ++k) {
        EXPECT_NEAR(after(peakLines[k], "Peak at "), num(ps[k][2]), 1e-8) << peakLines[k];
        expectPrinted(after(peakLines[k], "= "), num(ps[k][3]), 0.0, "peak value", 7);
    }

    // LEVEL: the first crossing inside the window 0.01 .. 0.03 s.
    const auto lv = fx.rows("level");
    const auto levels = tableAfter(out, "Levels sougth   1st hit time", 3, 30, 0);
    ASSERT_EQ(levels.size(), 3u) << out;
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(levels[k].size(), 2u);
        EXPECT_NEAR(levels[k][levels[k].size() - 1], num(lv[k][3]), 1e-7) << "level of curve " << k + 1;
    }

    // SLOPE: steepest slopes in the window, and the slopes at one time.
    const auto sl = fx.rows("slope");
    const auto steep = tableAfter(out, "VAR.   T MIN SLOPE     MIN SLOPE", 3, 4, 0);
    ASSERT_EQ(steep.size(), 3u) << out;
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(steep[k].size(), 4u);
        const double scale = std::max(std::fabs(num(sl[k][3])), std::fabs(num(sl[k][5])));
        EXPECT_NEAR(steep[k][0], num(sl[k][2]), 1e-8);
        expectPrinted(steep[k][1], num(sl[k][3]), scale, "min slope");
        EXPECT_NEAR(steep[k][2], num(sl[k][4]), 1e-8);
        expectPrinted(steep[k][3], num(sl[k][5]), scale, "max slope");
    }
    const auto sa = fx.rows("slopeat");
    const auto at = tableAfter(out, "VAR.        TSLOPE          T(1)", 3, 4, 0);
    ASSERT_EQ(at.size(), 3u) << out;
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(at[k].size(), 6u);
        EXPECT_NEAR(at[k][1], num(sa[k][3]), 1e-8);
        EXPECT_NEAR(at[k][2], num(sa[k][4]), 1e-8);
        // V(1) and V(2) are printed with five digits.
        expectPrinted(at[k][3], num(sa[k][5]), std::fabs(num(sa[k][5])), "V(1)", 5);
        expectPrinted(at[k][4], num(sa[k][6]), std::fabs(num(sa[k][6])), "V(2)", 5);
        expectPrinted(at[k][5], num(sa[k][7]), std::fabs(num(sa[k][7])), "slope");
    }
}

// The rows of a harmonic table printed after the line holding `head`: the
// harmonic number and its numbers, some rows after a pause prompt.
std::map<int, std::vector<double>> harmonicTable(const std::string& out, const std::string& head)
{
    std::map<int, std::vector<double>> table;
    bool inTable = false;
    for (std::string l : lines(out)) {
        const std::string pause = "<CR> to continue ";
        if (l.rfind(pause, 0) == 0)
            l = l.substr(pause.size());
        if (l.find(head) != std::string::npos) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        std::istringstream in(l);
        int h = -1;
        std::vector<double> v;
        if (!(in >> h))
            break;
        for (double x; in >> x;)
            v.push_back(x);
        table[h] = v;
    }
    return table;
}

// FOURIER over one period of the first curve: the coefficient table and the
// indices derived from it, against the oracle's series of the same samples.
TEST(AnalysisWalk, FourierSeriesMatchesTheOracle)
{
    Session r;
    r.start("walk.pl4", "#1 2 3\nGO\nFOURIER\n0.005 50 0\n\n");
    const std::string out = r.screen();
    const auto want = r.fixtures->rows("fourier");
    const auto stat = r.fixtures->rows("fourierstat");
    ASSERT_EQ(want.size(), 40u);
    ASSERT_EQ(stat.size(), 1u);

    const auto table = harmonicTable(out, "  number       coefficient");
    ASSERT_EQ(table.size(), want.size()) << out;
    const double a1 = num(want[1][4]);
    for (const auto& w : want) {
        const int h = std::stoi(w[1]);
        const std::vector<double>& got = table.at(h);
        ASSERT_EQ(got.size(), 5u) << "harmonic " << h;
        const std::string what = "harmonic " + w[1];
        expectPrinted(got[0], num(w[2]), a1, what + " cosine", 10);
        expectPrinted(got[1], num(w[3]), a1, what + " sine", 10);
        expectPrinted(got[2], num(w[4]), a1, what + " amplitude", 10);
        EXPECT_NEAR(got[3], num(w[5]), 2e-6) << what << " phase";
        EXPECT_NEAR(got[4], num(w[6]), 1e-7) << what << " fraction";
    }

    // The indices: RMS of fundamental (with the d.c. term), distortion and
    // total; THD, its even and odd parts; the K factor.
    auto valueAfter = [&out](const std::string& label, const std::string& key) {
        const std::size_t at = out.find(label);
        if (at == std::string::npos)
            return std::nan("");
        const std::size_t eq = out.find(key, at);
        return std::stod(out.substr(eq + key.size()));
    };
    const auto& st = stat[0];
    expectPrinted(valueAfter(" 1) RMS", "Fund. ="), num(st[1]), 0.0, "RMS fundamental", 5);
    expectPrinted(valueAfter(" 1) RMS", "Dist. ="), num(st[2]), 0.0, "RMS distortion", 5);
    expectPrinted(valueAfter(" 1) RMS", "Total ="), num(st[3]), 0.0, "RMS total", 5);
    expectPrinted(valueAfter(" 2) THD", "="), num(st[4]), 0.0, "THD", 5);
    expectPrinted(valueAfter(" 3) THD EVEN", "="), num(st[5]), 0.0, "THD even", 5);
    expectPrinted(valueAfter(" 4) THD ODD", "="), num(st[6]), 0.0, "THD odd", 5);
    expectPrinted(valueAfter(" 7) K factor", "="), num(st[7]), 0.0, "K factor", 5);
}

// HARTLEY over the same period as FOURIER: the two Hartley components, their
// sum and difference, amplitude, phase and fraction, against the oracle's.
TEST(AnalysisWalk, HartleySeriesMatchesTheOracle)
{
    Session r;
    r.start("walk.pl4", "#1 2 3\nGO\nHARTLEY\n0.005 50\n\n");
    const std::string out = r.screen();
    const auto want = r.fixtures->rows("hartley");
    ASSERT_EQ(want.size(), 40u);
    const auto table = harmonicTable(out, "  number         ");
    ASSERT_EQ(table.size(), want.size()) << out;
    const double a1 = num(want[1][6]);
    for (const auto& w : want) {
        const int h = std::stoi(w[1]);
        const std::vector<double>& got = table.at(h);
        ASSERT_EQ(got.size(), 7u) << "harmonic " << h;
        const std::string what = "harmonic " + w[1];
        for (std::size_t c = 0; c < 5; ++c)
            expectPrinted(got[c], num(w[2 + c]), a1, what + " column " + std::to_string(c + 1));
        EXPECT_NEAR(got[5], num(w[7]), 2e-6) << what << " phase";
        EXPECT_NEAR(got[6], num(w[8]), 1e-7) << what << " fraction";
    }
}

// THD after a plot: the least and greatest THD of the one-period windows
// slid along the first curve.
TEST(AnalysisWalk, SlidingThdMatchesTheOracle)
{
    Session r;
    r.start("walk.pl4", "#1\nGO\nTHD 20\n");
    const std::string out = r.screen();
    const auto want = r.fixtures->rows("thd");
    ASSERT_EQ(want.size(), 1u);
    const std::size_t at = out.find("Minimum THD ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream in(out.substr(at + 12));
    double lo = 0, hi = 0;
    std::string pct, word1, word2;
    in >> lo >> pct >> word1 >> word2 >> hi;
    EXPECT_EQ(word1 + " " + word2, "Maximum THD");
    EXPECT_NEAR(lo, num(want[0][2]), 2e-8) << "least THD";
    EXPECT_NEAR(hi, num(want[0][3]), 2e-8) << "greatest THD";
}

// The mode commands that replace the requested curves by a curve derived from
// them: the values drawn, point by point.
TEST(AnalysisWalk, ModeCurvesMatchTheOracle)
{
    const std::vector<std::string> modes = {"rms", "integ", "i2t", "slope", "average"};
    std::string commands = "#1\nGO\n";
    for (const std::string& m : modes)
        commands += m + "\nGO\n" + m + "\n";
    Session r;
    r.start("walk.pl4", commands);
    ASSERT_EQ(r.drawings.size(), modes.size() + 1) << r.screen();
    const auto want = r.fixtures->rows("curve");
    ASSERT_EQ(want.size(), modes.size());
    for (std::size_t k = 0; k < modes.size(); ++k) {
        ASSERT_EQ(want[k][1], modes[k]);
        const Drawing& g = r.drawings[k + 1];
        ASSERT_EQ(g.curves.size(), 1u) << modes[k];
        ASSERT_EQ(g.first, 1) << modes[k];
        ASSERT_EQ(g.curves[0].size() + 2, want[k].size()) << modes[k];
        // The last point of AVERAGE has no next point; its rule is not walked.
        const std::size_t n = g.curves[0].size() - (modes[k] == "average" ? 1 : 0);
        double scale = 0;
        for (std::size_t i = 0; i < n; ++i)
            scale = std::max(scale, std::fabs(num(want[k][i + 2])));
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(g.curves[0][i], num(want[k][i + 2]), 1e-9 * scale) << modes[k] << " at point " << i + 1;
    }
}

// SEQUENCE (012, RMS form) and IMPEDANCE replace the requested curves by
// curves computed over a sliding period: the values drawn, point by point.
TEST(AnalysisWalk, SequenceAndImpedanceCurvesMatchTheOracle)
{
    Session r;
    r.start("walk.pl4", "SET NOCSV = 1\n012 -1\n#1 2 3\nGO\n012\nIMPEDANCE\n#1 2\nGO\n0 50\n");
    const std::string out = r.screen();
    ASSERT_EQ(r.drawings.size(), 2u) << out;

    // Zero, positive and negative sequence: zero over the first period, then
    // the RMS of each component of the period before the point.
    const Drawing& seq = r.drawings[0];
    EXPECT_EQ(seq.legends, (std::vector<std::string>{"V0 A/B/C", "V1 A/B/C", "V2 A/B/C"}));
    const auto sq = r.fixtures->rows("seq");
    ASSERT_EQ(seq.curves.size(), 3u);
    ASSERT_EQ(seq.first, 1);
    for (const auto& w : sq) {
        const std::size_t i = static_cast<std::size_t>(std::stoi(w[1]) - 1);
        for (std::size_t m = 0; m < 3; ++m) {
            ASSERT_LT(i, seq.curves[m].size());
            EXPECT_NEAR(seq.curves[m][i], num(w[2 + m]), 1e-9 * 100.0) << "component " << m << " at point " << i + 1;
        }
    }

    // Resistance and reactance of curve 1 over curve 2 once a whole period is
    // in, named as such.
    const Drawing& z = r.drawings[1];
    EXPECT_EQ(z.legends, (std::vector<std::string>{"R A/B", "X A/B"}));
    const auto im = r.fixtures->rows("imped");
    ASSERT_EQ(z.curves.size(), 2u);
    ASSERT_FALSE(im.empty());
    for (const auto& w : im) {
        const std::size_t i = static_cast<std::size_t>(std::stoi(w[1]) - z.first);
        ASSERT_LT(i, z.curves[0].size());
        EXPECT_NEAR(z.curves[0][i], num(w[2]), 1e-9) << "R at point " << w[1];
        EXPECT_NEAR(z.curves[1][i], num(w[3]), 1e-9) << "X at point " << w[1];
    }
}

} // namespace outputs_walk_test

namespace outputs_walk_test {

// In a command file a bad answer ends its question: the lines after it
// stay commands, and the plot they ask for is drawn.
TEST(CommandFiles, ABadAnswerEndsTheQuestion)
{
    const std::vector<std::string> questions = {"time units nan\n", "time units\nnan\n", "LIMITS\nabc\n",
                                                "TIME\nxyz\n", "LEVEL\nqq\n"};
    for (const std::string& q : questions) {
        Session r;
        r.start("walk.pl4", "#1\n" + q + "#1 2\nGO\n");
        ASSERT_EQ(r.drawings.size(), 1u) << q << r.screen();
        EXPECT_EQ(r.drawings[0].legends.size(), 2u) << q;
        EXPECT_LE(r.h.count("Illegal data. Resend line"), 1) << q << r.screen();
        EXPECT_EQ(r.s.set.NTIME, 3) << q;
    }
}

// TIMESPAN widens its count past seven columns instead of printing asterisks.
TEST(Timespan, CountsOfEveryWidthArePrintedWhole)
{
    const pp::ReaderHooks hooks;
    const pp::PlotRoutines plot;
    const pp::StudyRoutines study;
    const pp::Routines routines{hooks, plot, study};
    for (const auto& [points, shown] : std::vector<std::pair<int, std::string>>{
             {401, "\n    401  Time points."}, {9999999, "\n9999999  Time points."},
             {67108864, "\n67108864  Time points."}, {2147483647, "\n2147483647  Time points."}}) {
        pptest::Harness h;
        pp::Session s;
        s.shared.hdr.NPOINT = points;
        s.shared.hdr.NOLOG = 1;
        pp::runCommand(pp::Cmd::Timespan, s, h.con, routines);
        EXPECT_EQ(h.out.str().substr(0, shown.size()), shown) << points;
        EXPECT_EQ(h.out.str().find('*'), std::string::npos) << h.out.str();
    }
}

} // namespace outputs_walk_test

namespace outputs_walk_test {

// Every Fourier-type analysis on one steady three-phase set: the one-period
// FOURIER and HARTLEY of a period from 5 ms, the source cards of HSOURCE,
// the sliding harmonics, the sliding THD and the sequence components, on
// records of a whole, a fractional and an odd number of points a period and
// one with points missing inside the period: each gives the harmonics a
// least-squares fit to the record's own points gives
// (tests/tools/fourier_walk_ref.py).
TEST(AnalysisWalk, EveryFourierAnalysisGivesTheCurvesOwnHarmonics)
{
    const std::pair<const char*, int> records[] = {
        {"walk_int.csv", 50}, {"walk_frac.csv", 60}, {"walk_odd.csv", 50}, {"walk_gap.csv", 60}};
    for (const auto& [record, f] : records) {
        SCOPED_TRACE(record);
        const std::string F = std::to_string(f);
        pptest::WalkProgram w;
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/fourier_walk_ref.py").string(),
                                           "write", w.dir.path().string()},
                                          &out, false),
                  0)
            << out;
        // Plots: FOURIER 1, HARTLEY 2, the cards 3, the sliding harmonics 4
        // (srfce004.txt), GO 5, THD 6, GO of the components 7 (sequence07.csv).
        w.start(record,
                "SET NOGNU = 0\nSET NFORSP = 12\nSET FREQFR = " + F +
                    "\nSET THRES = 0\nSET NOSAVE = 0\nSET NOCSV = 0\nSET NCSV = 16\n"
                    "#1\nFOURIER\n0.005 " + F + " 0\nEND\nHARTLEY\n0.005 " + F + "\nEND\n"
                    "HSOURCE\n#1 2 3\nFOURIER\n0.005 " + F + " 0\nHSOURCE\n"
                    "#1\nFOURIER\n-1 " + F + " 10\n#1\nGO\nTHD 10\nSEQUENCE\n#1 2 3\nGO\n",
                true);
        ASSERT_EQ(w.rc, 0) << w.screen();
        w.h.con.flush();
        testsupport::writeFile(w.dir / "screen.txt", w.screen());
        const int rc = testsupport::runCommand(
            {testsupport::python(), (testsupport::sourceDir() / "tests/tools/fourier_walk_ref.py").string(), "check",
             w.dir.path().string(), record, F, "0.005"},
            &out, false);
        EXPECT_EQ(rc, 0) << out.substr(0, 3000);
        EXPECT_NE(out.find(" mismatches 0"), std::string::npos) << out.substr(0, 300);
    }
}

} // namespace outputs_walk_test
