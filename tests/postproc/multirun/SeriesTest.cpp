// A series of plot files collected into the surface table: the run files of
// the multi-run split (a C-LIKE study of several runs split by 54321), then
// the WIDE series reader over hand-written files.
#include "postproc/commands/session.h"
#include "postproc/multirun/Lee00.h"
#include "postproc/multirun/Lee54.h"
#include "postproc/multirun/Leew0.h"
#include "postproc/readers/PlotReaders.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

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
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    int points = -1, files = -1;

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
    void open(const std::string& name)
    {
        s.shared = readFile(dir / name);
        s.shared.FILENAME = "case.pl4";
        s.shared.KFORM = 2;
        s.shared.hdr.NOLOG = 0;
    }
    void run(int curve) { pp::LEE00(s, h.con, curve, points, files); }
    double table(int k, int j) const
    {
        return s.analysis.SURFTAB[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(points) +
                                  static_cast<std::size_t>(k - 1)];
    }
};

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
    const int m = se.s.shared.hdr.NUMVAR; // the last variable, asked for with a minus sign
    ASSERT_GE(m, 2);
    se.run(-m);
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
        fs::remove(se.dir / "case.004");
        se.run(1);
        EXPECT_EQ(se.files, 3);
        expectRestored(se);
    }
    {
        Series se(3);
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
        se.s.shared.hdr.NPOINT -= 1;
        se.run(1);
        EXPECT_EQ(se.files, 0);
        EXPECT_NE(se.h.out.str().find("The series ends before case.001"), std::string::npos);
        expectRestored(se);
    }
    {
        Series se(3);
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
    se.run(2);
    EXPECT_EQ(se.files, 3);
    EXPECT_EQ(pp::seriesName("../d/run.a.pl4", 7, 3), "../d/run.007");
    EXPECT_EQ(pp::seriesName("d.x/case", 12, 4), "d.x/case.0012");
    EXPECT_EQ(pp::seriesDigits(se.h.con, "case.pl4", 1000), 4);
}

namespace {

void write(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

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
    EXPECT_EQ(w.d.hdr.NPOWER, 0);

    // Refused, the store as it was: a shorter later file, a text record, a
    // pair list longer than NUMVAR.
    write(w.dir / "short.002", " 0.0 3.0 4.0\n");
    write(w.dir / "text.002", " 0.0 3.0 4.0\n BUS 3.5 4.5\n");
    write(w.dir / "pairs.001", head + " 0.0 1.0 2.0\n -9999\n   NPOWER   2\n    3    2    4    5\n");
    for (const auto& [name, pos] : {std::pair<const char*, int>{"short.002", 2}, {"text.002", 2}, {"pairs.001", 1}}) {
        EXPECT_THROW(w.read(name, pos), pp::PlotFileError) << name;
        EXPECT_EQ(w.d.curves.y(2, 2), 4.5) << name;
    }
}

TEST(Series, WideHeadingEdgeCases)
{
    Wide w;
    // "Second" after "Time": w 16; no end record: every record is a point.
    write(w.dir / "a.001", "    Time  Second  I-bran\n                  X\n                  Y\n 0.0 1.0\n 1.0 2.0\n");
    ASSERT_EQ(w.read("a.001", 1), pp::ReadOutcome::Read);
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
    EXPECT_EQ(w.d.hdr.MODHFS, 0);
    EXPECT_EQ(w.d.hdr.NPOINT, 1);
    ASSERT_EQ(w.read("d.001", 1), pp::ReadOutcome::Read);
    EXPECT_EQ(w.d.curves.VTYPE[1], 0); // an unknown type word
}
