// The curve exports read back by the program's own readers: the PISA file of
// SAVE, the CSV files of CSV and WRITECSV, and the joined WIDE file of JOIN,
// with the power and energy marks; and the name question's refusals.
#include "postproc/commands/fortran_format.h"
#include "postproc/exports/CurveExports.h"
#include "postproc/exports/D2cu.h"
#include "postproc/exports/D2cw.h"
#include "postproc/readers/PlotReaders.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace curve_exports_test {

namespace fs = std::filesystem;

namespace {

// Node voltage, branch current, then a power and an energy.
void fill(pp::Session& s, int np, double t0, double dt, double scale = 1.0)
{
    // Fills the store in place, so a second call replaces the first file's curves. The lists name
    // variables by number and a minus sign marks a power or an energy: variable 3 is the power (-3
    // in LIST8), variable 4 the energy (-4 in LIST9). The three counts below must agree with the
    // lists and with VTYPE.
    pp::CurveStore& c = s.shared.curves;
    pp::PlotHeader& h = s.shared.hdr;
    const int nv = 4;
    c.allocate(np, nv);
    h.NPOINT = np;
    h.NUMVAR = nv;
    c.VTYPE = {4, 9, 8, 9};
    c.BUS1 = {"BUSA  ", "BUSA  ", "GEN   ", "GEN   "};
    c.BUS2 = {"      ", "BUSB  ", "LOAD  ", "LOAD  "};
    c.LIST4 = {1, 0, 0, 0};
    c.LIST8 = {-3, 0, 0, 0};
    c.LIST9 = {2, -4, 0, 0};
    h.NTYPE4 = 1;
    h.NTYPE8 = 1;
    h.NTYPE9 = 2;
    for (int i = 1; i <= np; ++i) {
        const double t = t0 + (i - 1) * dt;
        c.TPOINT[static_cast<std::size_t>(i - 1)] = t;
        // The sine's amplitude grows tenfold per variable, 0.1, 1, 10 and 100 before scaling, so a
        // swapped column shows. The added third keeps the values at t = 0 off zero, where each is
        // scale / 3: with scale 123.456 that is 41.152.
        for (int v = 1; v <= nv; ++v)
            c.yRef(i, v) = scale * (std::sin(1e4 * t * v) * std::pow(10.0, v - 2) + 1.0 / 3.0);
    }
    // front() and back() need at least one point, so np must be 1 or more.
    h.TMIN = c.TPOINT.front();
    h.TMAX = c.TPOINT.back();
}

// Reads one file into data of its own, apart from the session that wrote it, so nothing left in
// the writer's store can pass for a value read back. Use a new one for each file.
struct Read {
    std::ostringstream console;
    pp::SharedData data;
    bool read(const fs::path& p)
    {
        // The reader's text goes to a stream of its own, which the tests print when a read fails.
        const pp::ReaderIo io{console, nullptr, false, {}};
        std::string name = p.string();
        // readPlotFile is handed just data and io, so the file's variant and name must be in data
        // before the call.
        data.KFORM = pp::variantOf(name, nullptr);
        data.FILENAME = name;
        return pp::readPlotFile(data, io) == pp::ReadOutcome::Read;
    }
};

// Each test gets a new scratch folder, console and session. The exports write into the folder, and
// a test pushes the answer to the name question before it calls the export.
struct CurveExports : ::testing::Test {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    void SetUp() override
    {
        h.con.workDir = dir.path();
        // PSS files take their stem from this name, and CSV must refuse it as an answer. No such
        // file exists unless a test writes it.
        s.shared.FILENAME = "source.pl4";
        s.run.KFILE = 0;
    }
    std::vector<int> all() const { return {1, 2, 3, 4}; }
};

// A fixed clock makes the date in SAVE's header a constant to compare with. tm counts months from
// 0 and years from 1900, so this is 5 January 2009, 07:03:59.
std::tm fixedNow()
{
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 0;
    t.tm_year = 109;
    t.tm_hour = 7;
    t.tm_min = 3;
    t.tm_sec = 59;
    return t;
}

// The stored marks: a power and an energy come back as negative entries.
void expectMarks(const pp::SharedData& d)
{
    // Holds for files whose columns kept the order 1 to 4. Where an export sorts its columns by
    // type the marks move with them, and those tests check -2 for the power instead.
    EXPECT_EQ(d.hdr.NTYPE8, 1);
    EXPECT_EQ(d.curves.LIST8[0], -3) << "power mark of the branch-voltage column";
    EXPECT_EQ(d.hdr.NTYPE9, 2);
    EXPECT_EQ(d.curves.LIST9[1], -4) << "energy mark of the second branch-current column";
    EXPECT_EQ(d.curves.LIST9[0], 2);
}

// Turns a padded field into the number the program's own reader would take from it. A field of
// blanks alone would make substr throw, as no first character is found.
double readBack(const std::string& field)
{
    return pp::readNumberText(field.substr(field.find_first_not_of(' ')));
}

} // namespace

TEST_F(CurveExports, SaveReadsBackAsPisaWithHeaderAndMarks)
{
    fill(s, 1001, 0.0, 1e-6);
    // An empty answer accepts the default name, save.pl4.
    h.keys.push("");
    pp::SAVE(s, h.con, all(), fixedNow());
    const fs::path p = dir.path() / "save.pl4";
    ASSERT_TRUE(fs::exists(p)) << h.out.str();
    // An 80-byte header, 16 bytes of type and names for each of four curves, then 1001 points of
    // five 4-byte values, the time and the curves: 80 + 64 + 20020 = 20164 bytes.
    EXPECT_EQ(fs::file_size(p), 80u + 16 * 4 + 4 * 5 * 1001);
    const std::string bytes = testsupport::readFile(p);
    // Where char is signed this byte is negative, and without the cast it would not equal 0x84.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x84);
    EXPECT_EQ(bytes.substr(1, 19), " 5-Jan-09  07.03.59");
    EXPECT_EQ(bytes.substr(80, 16), "   4BUSA        ");
    EXPECT_EQ(bytes.substr(96, 16), "   9BUSA  BUSB  ");
    // In the file the power has type 6 and the energy type 7, while the store holds 8 and 9 with a
    // negative list entry. The reader has to turn them back, which expectMarks checks below.
    EXPECT_EQ(bytes.substr(112, 16), "   6GEN   LOAD  ");
    EXPECT_EQ(bytes.substr(128, 16), "   7GEN   LOAD  ");
    Read r;
    ASSERT_TRUE(r.read(p)) << r.console.str();
    EXPECT_EQ(r.data.hdr.NPOINT, 1001);
    EXPECT_EQ(r.data.hdr.NUMVAR, 4);
    for (int v = 1; v <= 4; ++v)
        for (int i : {1, 500, 1001})
            EXPECT_EQ(r.data.curves.y(i, v), static_cast<double>(static_cast<float>(s.shared.curves.y(i, v))));
    // The request was 1 to 4 in order, so the column numbers in the marks are unchanged.
    expectMarks(r.data);
    EXPECT_NE(h.out.str().find("  --- Done creating special output file of   1001 time steps."), std::string::npos);
}

TEST_F(CurveExports, SaveOfTwoCurvesOffZero)
{
    // Times are 0.5, 0.75 and 1.0 s, all exact in single precision.
    fill(s, 3, 0.5, 0.25);
    s.shared.curves.BUS1[2] = "SM-1  ";
    h.keys.push("pick.pl4");
    pp::SAVE(s, h.con, {3, 1}, fixedNow());
    const std::string b = testsupport::readFile(dir.path() / "pick.pl4");
    // Must stop the test on a short file, since the lambdas below copy from fixed offsets without
    // a bounds check.
    ASSERT_EQ(b.size(), 80u + 32 + 4 * 3 * 3);
    // memcpy takes the four bytes in the machine's own order and needs no alignment within the
    // string.
    auto f32 = [&](std::size_t at) {
        float f;
        std::memcpy(&f, b.data() + at, 4);
        return f;
    };
    auto i32 = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    EXPECT_FLOAT_EQ(f32(40), 0.25f);         // DELTAT from the first two points
    // The last time less half a step: 1.0 - 0.25 / 2 = 0.875.
    EXPECT_FLOAT_EQ(f32(36), 1.0f - 0.125f); // TMAX
    EXPECT_EQ(i32(48), 4);                   // NC
    // Positions count from 1: the header and two name records take 80 + 32 = 112 bytes, so the
    // data starts at byte 113. Three points of three 4-byte values make 36 bytes, which puts LLAST
    // one past the end of the 148-byte file.
    EXPECT_EQ(i32(52), 113);                 // LFIRST
    EXPECT_EQ(i32(56), 113 + 36);            // LLAST
    // Variable 3 was asked for first and has the first record, though its stored type 8 is above
    // the node voltage's 4.
    EXPECT_EQ(b.substr(80, 4), "   1");      // SM- wins over the power mark
    EXPECT_EQ(b.substr(96, 4), "   4");
}

TEST_F(CurveExports, CsvReadsBackAtEveryWidthWithMarks)
{
    fill(s, 21, 0.0, 1e-4, 123.456);
    for (int w : {7, 10, 21}) {
        s.next.KCSV = w;
        h.keys.push("out" + std::to_string(w) + ".csv");
        // The current is asked for before the node voltage, so the file can match only if CSV
        // sorts the columns by type.
        pp::CSV(s, h.con, {2, 1, 3, 4});
        const fs::path p = dir.path() / ("out" + std::to_string(w) + ".csv");
        ASSERT_TRUE(fs::exists(p)) << h.out.str();
        std::istringstream in(testsupport::readFile(p));
        std::string first;
        std::getline(in, first);
        // A field is w + 1 columns, right-aligned, and a comma. At w = 7 that is four blanks and
        // "Time,", then two blanks and "V-node,", 18 characters in all.
        EXPECT_EQ(first.substr(0, static_cast<std::size_t>(2 * w + 4)), std::string(static_cast<std::size_t>(w - 3), ' ') + "Time," +
                             std::string(static_cast<std::size_t>(w - 5), ' ') + "V-node,")
            << "node voltage first";
        Read r;
        ASSERT_TRUE(r.read(p)) << w << r.console.str();
        ASSERT_EQ(r.data.hdr.NPOINT, 21);
        // Columns by type: node voltage, power, current, energy.
        const int order[] = {1, 3, 2, 4};
        for (int k = 1; k <= 4; ++k)
            for (int i : {1, 7, 21}) {
                const double v = s.shared.curves.y(i, order[k - 1]);
                // A narrow field cannot hold all the digits, so the value is compared with the
                // text D2CU makes of it at this width, read back the same way, and not with the
                // stored double.
                EXPECT_DOUBLE_EQ(r.data.curves.y(i, k), readBack(pp::D2CU(v, w)))
                    << "w " << w << " k " << k << " i " << i;
            }
        EXPECT_EQ(r.data.hdr.NPOWER, 1);
        // The marks follow the sorted columns: the power, variable 3, is now column 2, while the
        // energy stays in column 4.
        EXPECT_EQ(r.data.curves.LIST8[0], -2);
        EXPECT_EQ(r.data.curves.LIST9[1], -4);
    }
}

TEST_F(CurveExports, WritecsvNamesTheFileByThePlot)
{
    fill(s, 11, 0.0, 1e-3);
    s.set.NCSV = 10;
    pp::PlotArrays& p = s.shared.plot;
    p.allocate(11, 2);
    // Plain whole numbers show which rows and which curve were written: curve 1 is twice the point
    // number, curve 2 its negative.
    for (int i = 1; i <= 11; ++i) {
        p.XPLOT[static_cast<std::size_t>(i - 1)] = i;
        p.y(i, 1) = 2 * i;
        p.y(i, 2) = -i;
    }
    // Curve 1 draws variable 2, the current, and curve 2 draws variable 1, the node voltage.
    // WRITECSV needs this to sort its columns by type.
    s.next.KPLOT[0] = 2;
    s.next.KPLOT[1] = 1;
    pp::DrawSettings d;
    d.NCURVE = 2;
    d.NPLOT = 3;
    // Points 3 to 8 are drawn, so the file holds six rows and begins at abscissa 3.
    d.IFIRST = 3;
    d.ILAST = 8;
    pp::WRITECSV(s, h.con, d);
    Read r;
    ASSERT_TRUE(r.read(dir.path() / "murvai03.csv")) << h.out.str();
    EXPECT_EQ(r.data.hdr.NPOINT, 6);
    EXPECT_EQ(r.data.curves.TPOINT[0], 3.0);
    EXPECT_EQ(r.data.curves.y(1, 1), -3.0); // the node voltage is the first column
    // Row 6 is point 8, and the current now stands in column 2: 2 * 8 = 16.
    EXPECT_EQ(r.data.curves.y(6, 2), 16.0);
    // The message gives 5, one less than the six points read back.
    EXPECT_NE(h.out.str().find("file of      5 time steps."), std::string::npos);
}

TEST_F(CurveExports, JoinPairsPointsByIndexUpToTheShorterSpan)
{
    pp::JoinMemory mem;
    fill(s, 51, 0.0, 1e-3); // 0 .. 0.05 s
    // One answer serves both calls, since the name is asked for in the first.
    h.keys.push("joined");
    pp::JOIN(s, h.con, mem, {2}, 1);
    // A copy is needed because the next fill overwrites the store. JOIN meets the same change, so
    // mem is what the two calls share.
    const pp::CurveStore firstStore = s.shared.curves;
    s.shared.FILENAME = "second.pl4";
    fill(s, 21, 0.0, 1e-3, 2.0); // 0 .. 0.02 s
    pp::JOIN(s, h.con, mem, {3, 1}, 2);
    Read r;
    ASSERT_TRUE(r.read(dir.path() / "joined.pl4")) << h.out.str();
    EXPECT_EQ(r.data.hdr.NPOINT, 21);
    ASSERT_EQ(r.data.hdr.NUMVAR, 3);
    // The columns of both files are sorted together by type: node voltage and power from the
    // second, then the current from the first.
    EXPECT_EQ(r.data.curves.VTYPE, (std::vector<int>{4, 8, 9}));
    EXPECT_EQ(r.data.curves.BUS1[2], "BUSA  ");
    // Point 21 is the last both files have, at 0.02 s. Column 3 must still hold the first file's
    // value there, not the second's.
    EXPECT_NEAR(r.data.curves.y(21, 3), firstStore.y(21, 2), 1e-6 * std::fabs(firstStore.y(21, 2)));
    EXPECT_NEAR(r.data.curves.y(5, 1), s.shared.curves.y(5, 1), 1e-6 * std::fabs(s.shared.curves.y(5, 1)));
    EXPECT_EQ(r.data.hdr.NPOWER, 1);
    EXPECT_EQ(r.data.curves.LIST8[0], -2);
    // The first file ran to 0.05 s, but its span is reported as cut to the shorter one.
    EXPECT_NE(h.out.str().find("      1st  .PL4 T-span =  0.200000E-01      2nd  .PL4 T-span =  0.200000E-01"),
              std::string::npos)
        << h.out.str();
    EXPECT_DOUBLE_EQ(s.shared.hdr.TMAX, 0.02);
}

// Files of one step but of unequal lengths: the joined file holds the points
// both have, it says so, and the count it gives is the count it wrote.
TEST_F(CurveExports, JoinOfUnequalLengthsSaysWhatItKept)
{
    // The longer file comes first, then second, then neither is longer.
    for (const auto& [n1, n2] : {std::pair{51, 21}, std::pair{21, 51}, std::pair{31, 31}}) {
        SCOPED_TRACE(std::to_string(n1) + " and " + std::to_string(n2));
        pp::JoinMemory mem;
        fill(s, n1, 0.0, 1e-3);
        h.keys.push("joined");
        pp::JOIN(s, h.con, mem, {2}, 1);
        fill(s, n2, 0.0, 1e-3, 2.0);
        // Drops the first call's text, so the searches below see what the second JOIN said.
        h.out.str("");
        pp::JOIN(s, h.con, mem, {1}, 2);
        Read r;
        ASSERT_TRUE(r.read(dir.path() / "joined.pl4")) << h.out.str();
        const int both = std::min(n1, n2);
        EXPECT_EQ(r.data.hdr.NPOINT, both);
        EXPECT_NE(h.out.str().find("Done creating special output file of " + pp::fmtI(both, 6) + " time steps."),
                  std::string::npos)
            << h.out.str();
        // Compares two truths: the notice must appear when the lengths differ and must be absent
        // for 31 and 31.
        EXPECT_EQ(h.out.str().find("the joined file holds the " + std::to_string(both) + " points both have.") !=
                      std::string::npos,
                  n1 != n2)
            << h.out.str();
    }
}

// The abscissa's header says what its numbers are: the file's time or
// frequency, the logarithm of a logarithmic scan's frequency, and, in a
// plot's own file, the unit the plot drew them in.
TEST_F(CurveExports, TheAbscissaHeaderNamesItsNumbers)
{
    struct Case {
        bool plot; // WRITECSV of a drawing, else CSV of the store
        int ihspl4, ntime;
        // The first column's heading is spread over the file's first three lines, one word on
        // each.
        const char* words[3];
    };
    const Case cases[] = {
        {false, 0, 3, {"Time", "in", "second"}}, {false, 2, 6, {"Freq", "in", "Hertz"}},
        {false, 3, 7, {"Freq", "log10", "Hertz"}}, {true, 0, 3, {"Time", "in", "second"}},
        {true, 0, 4, {"Time", "in", "ms"}},          {true, 0, 5, {"Time", "in", "us"}},
        {true, 0, 1, {"Angle", "in", "degree"}},    {true, 0, 2, {"Time", "in", "cycles"}},
        {true, 2, 6, {"Freq", "in", "Hertz"}},
    };
    for (const Case& c : cases) {
        fill(s, 5, 0.0, 1e-3);
        // fill leaves IHSPL4 alone, so each case has to set it or it would keep the previous
        // one's.
        s.shared.hdr.IHSPL4 = c.ihspl4;
        s.set.NTIME = c.ntime;
        s.set.NCSV = 10;
        // A file left by an earlier case could otherwise be read in place of one that was not
        // written.
        fs::remove(dir.path() / "out.csv");
        fs::remove(dir.path() / "murvai03.csv");
        if (c.plot) {
            pp::PlotArrays& p = s.shared.plot;
            p.allocate(5, 1);
            for (int i = 1; i <= 5; ++i)
                p.XPLOT[static_cast<std::size_t>(i - 1)] = i;
            s.next.KPLOT[0] = 1;
            pp::DrawSettings d;
            d.NCURVE = 1;
            d.NPLOT = 3;
            d.IFIRST = 1;
            d.ILAST = 5;
            pp::WRITECSV(s, h.con, d);
        } else {
            h.keys.push("out.csv");
            pp::CSV(s, h.con, {1});
        }
        const std::string text = testsupport::readFile(dir.path() / (c.plot ? "murvai03.csv" : "out.csv"));
        std::istringstream in(text);
        for (const char* w : c.words) {
            std::string line;
            std::getline(in, line);
            // Cuts the line at its first comma, then drops the padding, so the width of the field
            // does not matter.
            const std::string first = line.substr(0, line.find(','));
            EXPECT_EQ(first.substr(first.find_first_not_of(' ')), w) << c.plot << " " << c.ihspl4 << " " << c.ntime;
        }
    }
}

// Files whose points stand at other times are not put side by side: each
// row would give one file's value of another instant.
TEST_F(CurveExports, JoinRefusesFilesWhosePointsAreAtOtherTimes)
{
    struct Case {
        double dt2, t02;
        bool joined;
    };
    // The cases are another step, the same step shifted by half of it, and equal times, which must
    // still join.
    for (const Case& c : {Case{1e-6, 0.0, false}, Case{1e-4, 5e-5, false}, Case{1e-4, 0.0, true}}) {
        pp::JoinMemory mem;
        fs::remove(dir.path() / "joined.pl4");
        fill(s, 51, 0.0, 1e-4);
        h.keys.push("joined");
        pp::JOIN(s, h.con, mem, {2}, 1);
        // Both files span 0.005 s, so length cannot be the reason for a refusal: a step of 1e-6
        // needs 5001 points, 1e-4 needs 51. Rounding guards against a quotient just under a whole
        // number, which the cast would cut down by one.
        fill(s, 1 + static_cast<int>(std::lround(0.005 / c.dt2)), c.t02, c.dt2, 2.0); // as long as the first
        h.out.str("");
        pp::JOIN(s, h.con, mem, {1}, 2);
        EXPECT_EQ(fs::exists(dir.path() / "joined.pl4"), c.joined) << c.dt2 << " " << c.t02 << h.out.str();
        if (!c.joined) {
            EXPECT_NE(h.out.str().find("The two files' points are not at the same times: point "), std::string::npos)
                << h.out.str();
        }
    }
}

TEST_F(CurveExports, NameAnswersAreFileNamesOnlyAndInputsAreKept)
{
    fill(s, 5, 0.0, 1e-3);
    testsupport::writeFile(dir.path() / "source.pl4", "keep");
    const struct {
        const char* answer;
        const char* created; // nullptr: nothing written
    } cases[] = {{"x;touch pwned", "x;touch pwned"}, {"$(touch y)", "$(touch y)"}, {"source.pl4", nullptr}};
    // Shell characters are plain parts of a name: the file is created under the whole answer and
    // no command runs, so neither pwned nor y appears below.
    for (const auto& c : cases) {
        h.keys.push(c.answer);
        pp::CSV(s, h.con, all());
        if (c.created) {
            EXPECT_TRUE(fs::exists(dir.path() / c.created)) << c.answer;
        }
    }
    EXPECT_EQ(testsupport::readFile(dir.path() / "source.pl4"), "keep");
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists(dir.path() / "y"));
    // The end of input at the question writes nothing, here nor in a join.
    pp::SAVE(s, h.con, all(), fixedNow());
    pp::JoinMemory mem;
    s.next.IJOIN = 1;
    pp::JOIN(s, h.con, mem, {1}, 1);
    // With no answer to the name question the pending join is dropped, so no second file is waited
    // for.
    EXPECT_EQ(s.next.IJOIN, -1);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++files;
    // The two oddly named CSV files and source.pl4. Any other file would mean an unanswered
    // question still wrote something.
    EXPECT_EQ(files, 3u);
}

TEST_F(CurveExports, RelayReadsBackAsWideAtEveryWidth)
{
    fill(s, 21, 0.0, 1e-4, 123.456);
    s.shared.curves.VTYPE[1] = 1; // goes out as a branch current, stays 1 in the store
    // Width 21 puts "Time" past the 20 columns where the WIDE reader looks for it.
    for (int w : {7, 10, 18}) {
        s.next.KRELAY = w;
        h.keys.push("relay" + std::to_string(w) + ".lis");
        pp::RELAY(s, h.con, {2, 1, 3, 4});
        const fs::path p = dir.path() / ("relay" + std::to_string(w) + ".lis");
        std::istringstream in(testsupport::readFile(p));
        std::string first;
        std::getline(in, first);
        // Fields are w columns wide, right-aligned, with no comma between them, unlike those of
        // CSV.
        EXPECT_EQ(first.substr(0, static_cast<std::size_t>(2 * w)),
                  std::string(static_cast<std::size_t>(w - 4), ' ') + "Time" +
                      std::string(static_cast<std::size_t>(w - 6), ' ') + "V-node");
        Read r;
        ASSERT_TRUE(r.read(p)) << w << r.console.str() << h.out.str();
        ASSERT_EQ(r.data.hdr.NPOINT, 21);
        const int order[] = {1, 3, 2, 4};
        for (int k = 1; k <= 4; ++k)
            for (int i : {1, 7, 21}) {
                // D2CW changes v to the value a field of w columns can hold, so v is a copy and
                // the comparison is with that rounded value.
                double v = s.shared.curves.y(i, order[k - 1]);
                pp::D2CW(v, w);
                EXPECT_NEAR(r.data.curves.y(i, k), v, 1e-12 * std::fabs(v)) << "w " << w << " k " << k << " i " << i;
            }
        // The current that was stored as type 1 comes back in column 3 as type 9.
        EXPECT_EQ(r.data.curves.VTYPE, (std::vector<int>{4, 8, 9, 9}));
        EXPECT_EQ(r.data.hdr.NPOWER, 1);
        EXPECT_EQ(r.data.curves.LIST8[0], -2);
        EXPECT_EQ(r.data.curves.LIST9[1], -4);
    }
    EXPECT_EQ(s.shared.curves.VTYPE[1], 1);
}

TEST_F(CurveExports, PssNamesAndReadsBack)
{
    // "case" is kept whole, while names of seven and eight letters lose their last two: abcdefgh
    // gives abcdef03. A folder stays in front, a name without a dot leaves just the number, and
    // numbers have at least two digits but may have three.
    const struct {
        const char* loaded;
        int nexport;
        const char* name;
    } names[] = {{"case.pl4", 12, "case12"},       {"abcdefgh.pl4", 3, "abcdef03"}, {"abcdefg.pl4", 3, "abcde03"},
                 {"sub/abcdefgh.pl4", 1, "sub/abcdef01"}, {"noext", 4, "04"}, {"case.pl4", 100, "case100"}};
    for (const auto& n : names)
        EXPECT_EQ(pp::exportBase(n.loaded) + pp::exportNumber(n.nexport), n.name) << n.loaded;

    fill(s, 7, 0.0, 1e-3);
    for (int curves : {5, 10, 12}) {
        std::vector<int> req;
        for (int k = 0; k < curves; ++k)
            req.push_back(k % 4 + 1);
        // The curve count doubles as the export number, so the passes write source05.pss,
        // source10.pss and source12.pss. With more than four curves the request repeats the
        // variables.
        s.next.NEXPORT = curves;
        pp::WRITEPSS(s, h.con, req);
        const fs::path p = dir.path() / ("source" + pp::exportNumber(curves) + ".pss");
        const std::string text = testsupport::readFile(p);
        if (curves == 5) {
            EXPECT_EQ(text.substr(0, 24), "    5.000  0.20000E+01\r\n");
        }
        Read r;
        ASSERT_TRUE(r.read(p)) << r.console.str() << h.out.str();
        ASSERT_EQ(r.data.hdr.NUMVAR, curves);
        EXPECT_EQ(r.data.hdr.NPOINT, 7);
        // The text keeps few digits, hence the relative tolerance. The last point is checked
        // because an error in splitting the earlier records would shift it.
        for (int k = 1; k <= curves; ++k)
            EXPECT_NEAR(r.data.curves.y(7, k), s.shared.curves.y(7, req[static_cast<std::size_t>(k - 1)]),
                        1e-5 * std::fabs(s.shared.curves.y(7, req[static_cast<std::size_t>(k - 1)])));
    }
}

TEST_F(CurveExports, Type1CardsTenFieldsToALine)
{
    fill(s, 4, 0.0, 1e-3);
    h.keys.push("");
    pp::TYPE1(s, h.con, {1, 2, 3});
    std::istringstream in(testsupport::readFile(dir.path() / "type1.pch"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // Two heading lines, one line for each of the four points, and a closing line of 9999. The
    // lines end in CR LF and getline removes just the LF, so the expected texts keep the CR.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "C TYPE-1 SOURCE GENERATED BY MURVAIN\r");
    EXPECT_EQ(lines[2], pp::D2CU(s.shared.curves.y(1, 1), 8) + pp::D2CU(s.shared.curves.y(1, 2), 8) +
                            pp::D2CU(s.shared.curves.y(1, 3), 8) + "\r");
    EXPECT_EQ(lines[6], pp::D2CU(9999.0, 8) + pp::D2CU(9999.0, 8) + pp::D2CU(9999.0, 8) + "\r");

    fill(s, 25000, 0.0, 1e-6);
    h.keys.push("twelve.pch");
    pp::TYPE1(s, h.con, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4});
    const std::string text = testsupport::readFile(dir.path() / "twelve.pch");
    // Twelve fields need two lines, ten and then two, for each of the 25000 points and for the
    // closing 9999: 2 + 2 * 25001 = 50004 lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 2 * 25001);
    // The last line holds the two fields left over: 2 * 8 characters and CR LF make 18.
    EXPECT_EQ(text.substr(text.size() - 18), pp::D2CU(9999.0, 8) + pp::D2CU(9999.0, 8) + "\r\n");
    // Progress is shown at each 10000 points, so 25000 points give two such lines.
    EXPECT_EQ(h.count(" 10000\n"), 1);
    EXPECT_EQ(h.count(" 20000\n"), 1);
}

}  // namespace curve_exports_test
