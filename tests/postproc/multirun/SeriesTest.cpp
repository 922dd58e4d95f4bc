// A series of plot files collected into the surface table: the run files of
// the multi-run split (a C-LIKE study of several runs split by 54321), then
// the WIDE series reader over hand-written files.
#include "postproc/commands/control_commands.h"
#include "postproc/commands/session.h"
#include "postproc/commands/startup.h"
#include "postproc/multirun/Lee00.h"
#include "postproc/multirun/Lee54.h"
#include "postproc/multirun/Leew0.h"
#include "postproc/plot/PlotWiring.h"
#include "postproc/readers/MurvainHooks.h"
#include "postproc/readers/PlotReaders.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace series_test {

namespace fs = std::filesystem;

namespace {

// Reads into a store of its own, so the expected values never come from the session under test. A
// file that is not read throws, which ends the test before it compares empty data.
pp::SharedData readFile(const fs::path& file)
{
    std::ostringstream console;
    pp::SharedData d;
    std::string name = file.string();
    d.KFORM = pp::variantOf(name, nullptr);
    d.FILENAME = name;
    const pp::ReaderIo io{console, nullptr, false, {}};
    if (pp::readPlotFile(d, io) != pp::ReadOutcome::Read)
        throw std::runtime_error("not read: " + name);
    return d;
}

// A study of `nrun` runs split into case.001.., with case.001 as the open file.
struct Series {
    // The counts start at -1 so that a routine which never sets them can be told from one that
    // reports 0 files.
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    int points = -1, files = -1;

    // The split must come first: it writes the case.001 that open then reads. A generator failure
    // throws with the tool's output as its text.
    explicit Series(int nrun)
    {
        h.con.workDir = dir.path();
        std::string out;
        if (testsupport::runCommand({testsupport::python(),
                                     (testsupport::sourceDir() / "tests/tools/gen_pl4_split.py").string(), "runs",
                                     std::to_string(nrun), dir.path().string()},
                                    &out) != 0)
            throw std::runtime_error(out);
        pp::LEE54(s, h.con, "54321 case.pl4", 0);
        open("case.001");
    }
    // Loads one run, then overwrites the name, KFORM and NOLOG with known values. LEE00 takes the
    // series stem from that name, case.pl4 leading to case.001 and so on, and expectRestored later
    // looks for the same three values.
    void open(const std::string& name)
    {
        s.shared = readFile(dir / name);
        s.shared.FILENAME = "case.pl4";
        s.shared.KFORM = 2;
        s.shared.hdr.NOLOG = 0;
    }
    void run(int curve) { pp::LEE00(s, h.con, curve, points, files); }
    // k is the point and j the run, both from 1, with one run's points lying together. With 100
    // points, k = 2 and j = 3 give index 2 * 100 + 1 = 201. It needs run() first, since points is
    // -1 until then.
    double table(int k, int j) const
    {
        return s.analysis.SURFTAB[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(points) +
                                  static_cast<std::size_t>(k - 1)];
    }
};

// LEE00 reads other files on its way, so the open file's name, variant and log switch have to be
// back afterwards, also when the series ends early.
void expectRestored(const Series& se)
{
    EXPECT_EQ(se.s.shared.FILENAME, "case.pl4");
    EXPECT_EQ(se.s.shared.KFORM, 2);
    EXPECT_EQ(se.s.shared.hdr.NOLOG, 0);
}

} // namespace

TEST(Series, ColumnJHoldsRunJsVariableWithItsOwnSign)
{
    Series se(5);
    // The minus sign belongs to the request alone: the table is compared below with the plain
    // values y(k, m), not with negated ones.
    const int m = se.s.shared.hdr.NUMVAR; // the last variable, asked for with a minus sign
    ASSERT_GE(m, 2);
    se.run(-m);
    // Fatal on purpose, as are the checks on m and points: the loops below index the table and the
    // run files by these counts.
    ASSERT_EQ(se.files, 5) << se.h.out.str();
    const pp::SharedData first = readFile(se.dir / "case.001");
    ASSERT_EQ(se.points, first.hdr.NPOINT);
    for (int j = 1; j <= 5; ++j) {
        const pp::SharedData run = readFile(se.dir / ("case.00" + std::to_string(j)));
        for (int k = 1; k <= se.points; ++k) {
            EXPECT_EQ(se.table(k, j), run.curves.y(k, m)) << "run " << j << " point " << k;
            EXPECT_EQ(se.s.analysis.SURFAXIS[static_cast<std::size_t>(k - 1)], run.curves.TPOINT[k - 1]);
        }
    }
    EXPECT_EQ(se.s.shared.hdr.TMAX, se.s.analysis.SURFAXIS.back());
    EXPECT_NE(se.h.out.str().find("PROCESSING MULTIPLE FILES OF PCVP"), std::string::npos);
    expectRestored(se);
}

TEST(Series, EndsAtAGapAMissingFirstFileOrAnotherLength)
{
    {
        Series se(5);
        // case.005 is still there, but the series stops at the first gap, so the count is 3 and
        // not 4.
        fs::remove(se.dir / "case.004");
        se.run(1);
        EXPECT_EQ(se.files, 3);
        expectRestored(se);
    }
    {
        Series se(3);
        // With no first file the message names case.001 and the PROCESSING heading is not printed.
        fs::remove(se.dir / "case.001");
        se.run(1);
        EXPECT_EQ(se.files, 0);
        EXPECT_NE(se.h.out.str().find("case.001"), std::string::npos);
        EXPECT_EQ(se.h.out.str().find("PROCESSING"), std::string::npos);
        expectRestored(se);
    }
    {
        // The open file holds one point less than the runs.
        Series se(3);
        // The open file's NPOINT sets the length that the runs must have. Lowering it in the store
        // makes case.001 one point too long, so the series ends before its first file.
        se.s.shared.hdr.NPOINT -= 1;
        se.run(1);
        EXPECT_EQ(se.files, 0);
        EXPECT_NE(se.h.out.str().find("The series ends before case.001"), std::string::npos);
        expectRestored(se);
    }
    {
        Series se(3);
        // One past the last variable is the nearest number out of range; it is refused with a
        // message and a count of 0.
        se.run(se.s.shared.hdr.NUMVAR + 1);
        EXPECT_EQ(se.files, 0);
        EXPECT_NE(se.h.out.str().find("no variable"), std::string::npos);
    }
}

TEST(Series, FourDigitNamesWhenThreeAreMissingOrNenergPasses999)
{
    Series se(3);
    for (int j = 1; j <= 3; ++j)
        fs::rename(se.dir / ("case.00" + std::to_string(j)), se.dir / ("case.000" + std::to_string(j)));
    // No three-digit name is left in the folder, so the three files can be found under case.0001
    // to case.0003 only.
    se.run(2);
    EXPECT_EQ(se.files, 3);
    // The stem ends at the first dot of the last path component: run.a.pl4 becomes run.007, not
    // run.a.007. In the next line the dot in the folder name d.x is left alone.
    EXPECT_EQ(pp::seriesName("../d/run.a.pl4", 7, 3), "../d/run.007");
    EXPECT_EQ(pp::seriesName("d.x/case", 12, 4), "d.x/case.0012");
    EXPECT_EQ(pp::seriesDigits(se.h.con, "case.pl4", 1000), 4);
}

// PCVP as a user runs it: the program opened on case.001 of a split study,
// the request and the command from a command file, the routines wired as
// the program wires them.
TEST(Series, PcvpFromACommandFileWritesTheTableAndReopensTheFile)
{
    // Supplies the run files and the variable count only; the program below gets a harness and a
    // session of its own.
    Series se(4);
    const int m = se.s.shared.hdr.NUMVAR;
    pptest::Harness h;
    pp::Session s;
    h.con.workDir = se.dir.path();
    h.con.programFolder = se.dir.path().string() + "/";
    h.con.args = {"murvain", "case.001"};
    // The request line #-m picks the last variable with a minus sign before PCVP runs. The zeros
    // for NOSAVE and NOGNU go with the text files and the gnuplot script looked for further down.
    testsupport::writeFile(se.dir / "pcvp.txt", "SET NOSCREEN = 1\nSET NOSAVE = 0\nSET NOGNU = 0\n#-" +
                                                     std::to_string(m) + "\nPCVP\n");
    h.keys.push("@pcvp.txt");
    pp::ReaderHooks hooks;
    hooks.TESTTI = pp::testtiForMurvain;
    hooks.read = pp::readForMurvain;
    pp::PlotRoutines plot;
    pp::wirePlotRoutines(plot);
    pp::StudyRoutines study;
    pp::wireStudyRoutines(study);
    pp::wireSeries(study);
    EXPECT_EQ(pp::runMurvain(s, h.con, hooks, plot, study), 0);
    const std::string screen = h.out.str();
    EXPECT_NE(screen.find("PROCESSING MULTIPLE FILES OF PCVP"), std::string::npos) << screen;
    EXPECT_NE(screen.find("=== Ok, ready to connect"), std::string::npos);

    // srfce001: the axis line, then one line per run; extre001: each run's
    // extremes. Read back as numbers, they are the runs' own values.
    auto numbers = [](const std::string& line, std::size_t from, std::size_t width) {
        // Cuts the line by column, not at blanks. The loop takes whole fields only, so a CR after
        // the last one is dropped: at p = 16 * np one character is left and 16 are needed.
        std::vector<double> v;
        for (std::size_t p = from; p + width <= line.size(); p += width)
            v.push_back(std::strtod(line.substr(p, width).c_str(), nullptr));
        return v;
    };
    std::istringstream srfce(testsupport::readFile(se.dir / "srfce001.txt"));
    std::istringstream extre(testsupport::readFile(se.dir / "extre001.txt"));
    std::string line;
    ASSERT_TRUE(std::getline(srfce, line));
    const pp::SharedData first = readFile(se.dir / "case.001");
    const int np = first.hdr.NPOINT;
    ASSERT_EQ(line.size(), 16u * static_cast<std::size_t>(np) + 1) << line; // and its CR
    const std::vector<double> axis = numbers(line, 0, 16);
    for (int k = 1; k <= np; ++k)
        EXPECT_NEAR(axis[static_cast<std::size_t>(k - 1)], first.curves.TPOINT[k - 1], 5e-10) << k;
    for (int j = 1; j <= 4; ++j) {
        const pp::SharedData run = readFile(se.dir / ("case.00" + std::to_string(j)));
        ASSERT_TRUE(std::getline(srfce, line)) << j;
        const std::vector<double> row = numbers(line, 0, 16);
        double lo = 1e300, hi = -1e300;
        for (int k = 1; k <= np; ++k) {
            const double y = run.curves.y(k, m);
            // The tolerance is relative for large values and absolute near zero: about 0.005 for y
            // = 1000 and 5e-6 for y = 0.
            EXPECT_NEAR(row[static_cast<std::size_t>(k - 1)], y, 5e-6 * (1 + std::fabs(y))) << j << " " << k;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        ASSERT_TRUE(std::getline(extre, line)) << j;
        // A line of extre001 holds the run number in 6 columns, then the minimum and the maximum
        // in 16 columns each.
        EXPECT_EQ(std::stoi(line.substr(0, 6)), j);
        const std::vector<double> ends = numbers(line, 6, 16);
        EXPECT_NEAR(ends[0], lo, 5e-6 * (1 + std::fabs(lo)));
        EXPECT_NEAR(ends[1], hi, 5e-6 * (1 + std::fabs(hi)));
    }
    // Nothing may follow the fourth run's line.
    EXPECT_FALSE(std::getline(srfce, line));
    EXPECT_NE(screen.find("Writing gnuplot plot to "), std::string::npos); // the surface's script
    // The open file is back in the store.
    EXPECT_EQ(pp::rtrim(s.shared.FILENAME).substr(pp::rtrim(s.shared.FILENAME).size() - 8), "case.001");
    // The name alone would not show a proper reopening; the values must be those of case.001
    // again, not of case.004, the last run of the series.
    EXPECT_EQ(s.shared.curves.YDATA, std::vector<double>(first.curves.YDATA));
    EXPECT_EQ(s.next.NPLOT, 1);
}

namespace {

// Binary mode keeps the line ends exactly as the test spells them on any platform.
void write(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// One store serves successive reads, because a file at position 2 or later has no headings and
// relies on those the first file left in d. A test must therefore read position 1 first.
struct Wide {
    testsupport::TempDir dir;
    std::ostringstream console, log;
    pp::SharedData d;
    pp::ReadOutcome read(const std::string& name, int position)
    {
        d.FILENAME = (dir / name).string();
        return pp::LEEW0(d, pp::ReaderIo{console, &log, false, {}}, position);
    }
};

} // namespace

TEST(Series, WideFilesTakeTheFirstFilesHeadings)
{
    Wide w;
    // "Time" at columns 5-8, "V-node" at 11-16 and 19-24: w 8, two variables.
    const std::string head = "    Time  V-node  V-node\n            BUSA    BUSB\n\n";
    // The -9999 record closes the points. After it come an NPOWER line announcing one pair, the
    // pair itself, and a comment that is echoed to the console.
    write(w.dir / "s.001", head + " 0.0 1.0 2.0\n 1.0 1.5 2.5\n -9999\n   NPOWER   1\n    3    2\n    a comment\n");
    write(w.dir / "s.002", " 0.0 3.0 4.0\n 1.0 3.5 4.5\n -9999\n   IHSPL4  2\n");
    ASSERT_EQ(w.read("s.001", 1), pp::ReadOutcome::Read);
    EXPECT_EQ(w.d.hdr.NUMVAR, 2);
    EXPECT_EQ(w.d.hdr.NPOINT, 2);
    EXPECT_EQ(w.d.hdr.NTYPE4, 2);
    EXPECT_EQ(w.d.hdr.NPOWER, 1);
    EXPECT_EQ(w.d.hdr.JGABOR, 1);
    EXPECT_EQ(w.d.curves.BUS1[1], "  BUSB");
    EXPECT_NE(w.console.str().find("COMMENT: a comment"), std::string::npos);
    EXPECT_NE(w.log.str().find("WIDTH =        8"), std::string::npos);
    ASSERT_EQ(w.read("s.002", 2), pp::ReadOutcome::Read);
    EXPECT_EQ(w.d.curves.y(2, 2), 4.5);
    EXPECT_EQ(w.d.curves.BUS1[1], "  BUSB");
    EXPECT_EQ(w.d.hdr.IHSPL4, 2);
    // The headings carry over from s.001 but NPOWER does not: s.002 has no such line, so the 1
    // read before goes back to 0.
    EXPECT_EQ(w.d.hdr.NPOWER, 0);

    // Refused, the store as it was: a shorter later file, a text record, a
    // pair list longer than NUMVAR.
    write(w.dir / "short.002", " 0.0 3.0 4.0\n");
    write(w.dir / "text.002", " 0.0 3.0 4.0\n BUS 3.5 4.5\n");
    // Two pairs make four numbers against two variables. The single pair of s.001 just fits.
    write(w.dir / "pairs.001", head + " 0.0 1.0 2.0\n -9999\n   NPOWER   2\n    3    2    4    5\n");
    for (const auto& [name, pos] : {std::pair<const char*, int>{"short.002", 2}, {"text.002", 2}, {"pairs.001", 1}}) {
        EXPECT_THROW(w.read(name, pos), pp::PlotFileError) << name;
        // 4.5 comes from s.002, the last good read, so a refused file must leave no part of its
        // own points in the store.
        EXPECT_EQ(w.d.curves.y(2, 2), 4.5) << name;
    }
}

TEST(Series, WideHeadingEdgeCases)
{
    Wide w;
    // "Second" after "Time": w 16; no end record: every record is a point.
    write(w.dir / "a.001", "    Time  Second  I-bran\n                  X\n                  Y\n 0.0 1.0\n 1.0 2.0\n");
    ASSERT_EQ(w.read("a.001", 1), pp::ReadOutcome::Read);
    // The heading is 24 columns long, while a time and one variable at width 16 would take 32, so
    // no variable is counted. The two records still count as points.
    EXPECT_EQ(w.d.hdr.NUMVAR, 0);
    EXPECT_EQ(w.d.hdr.NPOINT, 2);
    EXPECT_NE(w.log.str().find("WIDTH =       16"), std::string::npos);
    // "Freq": a scan; a fourth record with "Mag" twice and no "." sets MODHFS
    // 1, one that starts with 50.0 is the first point.
    const std::string scan = "  FreqV-nodeV-bran\n           A     B\n           C     D\n";
    write(w.dir / "b.001", scan + "       Mag   Mag\n 50.0 1 2\n -9999\n");
    write(w.dir / "c.001", scan + " 50.0 1 2\n -9999\n");
    write(w.dir / "d.001", "  FreqV-nodeOther!\n           A     B\n           C     D\n 50.0 1 2\n");
    ASSERT_EQ(w.read("b.001", 1), pp::ReadOutcome::Read);
    EXPECT_EQ(w.d.hdr.IHSPL4, 1);
    EXPECT_EQ(w.d.hdr.MODHFS, 1);
    EXPECT_EQ(w.d.hdr.NPOINT, 1);
    ASSERT_EQ(w.read("c.001", 1), pp::ReadOutcome::Read);
    // b.001 left MODHFS at 1 in this same store, so the 0 shows that each read sets it anew.
    EXPECT_EQ(w.d.hdr.MODHFS, 0);
    EXPECT_EQ(w.d.hdr.NPOINT, 1);
    ASSERT_EQ(w.read("d.001", 1), pp::ReadOutcome::Read);
    // An unknown word is no reason to refuse the file: the second variable is kept with type 0.
    EXPECT_EQ(w.d.curves.VTYPE[1], 0); // an unknown type word
}

}  // namespace series_test
