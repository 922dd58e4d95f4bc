// The matrix exports (MATLAB, MATKA) and the MATHCAD table: their files line
// by line at a fixed clock, their names, and the files loaded by the
// programs they are meant for: Octave loads the .mat text matrices and a
// stdlib reader of the Mathematica subset reads the .m lists, each to the
// stored doubles bit for bit.
#include "postproc/exports/CurveExports.h"
#include "postproc/exports/D2cu.h"
#include "postproc/exports/MathcadExport.h"
#include "postproc/exports/MatrixExports.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/exports/FixedClock.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <sstream>

namespace matrix_exports_test {

namespace fs = std::filesystem;

namespace {

// Fills a curve store in memory, runs exports on it in a temporary folder, and compares the files
// with the expected text. A fixture test calls store(), sets the header fields and counter it
// needs, calls an export with a list of curve numbers, and reads the result with text(). The
// exports share one session, so a value set for one call stays in force until the test changes it.
// Two tests pass the written file to an outside reader and compare bit patterns through hexLists()
// and hex(); the number and clock tests need no session.
struct Curve {
    // Decides the first letter of the exported name: the expected texts below show v for 4 and 8,
    // i for 9, and x for 1 in the MATLAB file.
    int type;
    const char* bus1;
    const char* bus2;
};

struct MatrixExports : ::testing::Test {
    // Declared first, so it is destroyed last, after the harness that has it as its work folder.
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    void SetUp() override
    {
        h.con.workDir = dir.path();
        s.shared.FILENAME = "case.pl4";
        // Gives the 01 in case01. The exports called here leave the counter as it is, so a test
        // that wants a second set of files must raise it itself.
        s.next.NEXPORT = 1;
    }
    // The curves with values value(i, v) at the given abscissae.
    template <class F>
    void store(const std::vector<double>& t, const std::vector<Curve>& curves, F value)
    {
        // Replaces whatever an earlier call stored. Point and curve numbers passed to value() and
        // yRef() start at 1, while the vectors start at 0, so point i has its abscissa in TPOINT[i
        // - 1].
        pp::CurveStore& c = s.shared.curves;
        const int np = static_cast<int>(t.size());
        const int nv = static_cast<int>(curves.size());
        c.allocate(np, nv);
        // The header repeats the two sizes given to allocate(); keep them in step with the store
        // when changing either.
        s.shared.hdr.NPOINT = np;
        s.shared.hdr.NUMVAR = nv;
        c.TPOINT.assign(t.begin(), t.end());
        // Cleared before the loop appends to them; otherwise a second store() in the same test
        // would leave the old curves in front of the new ones.
        c.VTYPE.clear();
        c.BUS1.clear();
        c.BUS2.clear();
        for (int v = 1; v <= nv; ++v) {
            const Curve& k = curves[static_cast<std::size_t>(v - 1)];
            c.VTYPE.push_back(k.type);
            c.BUS1.push_back(k.bus1);
            c.BUS2.push_back(k.bus2);
            for (int i = 1; i <= np; ++i)
                c.yRef(i, v) = value(i, v);
        }
    }
    std::string text(const std::string& name) const { return testsupport::readFile(dir.path() / name); }
};

using exporttest::saturday;

std::string crlf(const std::vector<std::string>& lines)
{
    // The last line gets its CR LF too, so a comparison with this text also checks how the file
    // ends. An empty string stands for a blank line.
    std::string r;
    for (const std::string& l : lines)
        r += l + "\r\n";
    return r;
}

std::string hex(double v)
{
    // Bits are compared instead of values so that -0.0 differs from 0.0. The text is 16 digits,
    // 1.0 giving 3ff0000000000000, the form Octave's num2hex prints.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return buf;
}

// "name hex hex ..." lines of a reader's output, by name.
std::map<std::string, std::vector<std::string>> hexLists(const std::string& out)
{
    std::map<std::string, std::vector<std::string>> r;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, word;
        if (!(words >> name) || name == "error:")
            continue;
        // A name that occurs twice has its values joined into one list, which then fails the
        // callers' check on the number of points.
        auto& list = r[name];
        while (words >> word)
            list.push_back(word);
    }
    return r;
}

// Curves 2 and 4 have the same type and buses, which forces the exports to tell their names apart;
// the hyphen in SM-1 is a character that neither format keeps in a name.
const std::vector<Curve> kFour = {
    {4, "BUSA  ", "      "}, {8, "BUSA  ", "BUSB  "}, {9, "SM-1  ", "      "}, {8, "BUSA  ", "BUSB  "}};

double golden(int i, int v)
{
    // One row per curve and one column per point, so it serves v from 1 to 4 and i from 1 to 3
    // only. The values cover both exponent signs, a fraction that needs 16 digits, and whole
    // numbers.
    const double values[][3] = {{0.1, -2.5e-7, 1.0 / 3.0}, {0.0, 1e21, -7.0}, {1.5e-20, 2.0, 0.5}, {1, 2, 3}};
    return values[v - 1][i - 1];
}

} // namespace

TEST_F(MatrixExports, MatlabFileLineByLine)
{
    auto curves = kFour;
    curves.push_back({1, "TACS  ", "X-Y   "}); // a type with no kind letter
    // Curve 5 must be caught before golden(), whose table has four rows. Its -0.0 shows that the
    // sign of zero reaches the file.
    store({0.0, 1e-3, 2e-3}, curves, [](int i, int v) { return v == 5 ? -0.0 : golden(i, v); });
    pp::MATLAB(s, h.con, {1, 2, 3, 4, 5}, saturday());
    // The two bus names are joined; blanks and hyphens inside become underscores, as does one
    // blank after the last letter, and the rest is padding up to 12 characters. "BUSA  " with
    // "BUSB  " gives vBUSA__BUSB_, and the number for a repeated name goes after those 12. The
    // time block pads its row count one column wider than the curve blocks.
    const std::string expected = crlf({
        "# Created by murvain Sat  5-Set-2026 10: 5:  ",
        "# name: time", "# type: matrix", "# rows:      3", "# columns: 1", "0", "0.001", "0.002", "", "",
        "# name: vBUSA_      ", "# type: matrix", "# rows:     3", "# columns: 1", "0.1", "-2.5e-07",
        "0.3333333333333333", "", "",
        "# name: vBUSA__BUSB_", "# type: matrix", "# rows:     3", "# columns: 1", "0", "1e+21", "-7", "", "",
        "# name: iSM_1_      ", "# type: matrix", "# rows:     3", "# columns: 1", "1.5e-20", "2", "0.5", "", "",
        // The same names again: a number is appended so that no vector hides another.
        "# name: vBUSA__BUSB_2", "# type: matrix", "# rows:     3", "# columns: 1", "1", "2", "3", "", "",
        "# name: xTACS__X_Y_ ", "# type: matrix", "# rows:     3", "# columns: 1", "-0", "-0", "-0", "", "",
        "", ""});
    EXPECT_EQ(text("case01.mat"), expected);
    EXPECT_NE(h.out.str().find(" The MATLAB file case01.mat was written\n"), std::string::npos) << h.out.str();
}

TEST_F(MatrixExports, MathematicaFileLineByLine)
{
    store({0.0, 1e-3, 2e-3}, kFour, golden);
    // The value 2 names the abscissa list f; with 0, further down, it is t.
    s.shared.hdr.IHSPL4 = 2;
    pp::MATKA(s, h.con, {1, 2, 3, 4});
    // Names keep only letters and digits, so SM-1 becomes SM1, and are padded to 15 characters
    // before " = {". Whole numbers get a trailing point, and the last value of a list has no
    // comma.
    const std::string expected = crlf({
        "f               = {", "0. ,", "0.001 ,", "0.002", "}",
        "vBUSA           = {", "0.1 ,", "-2.5*^-7 ,", "0.3333333333333333", "}",
        "vBUSABUSB       = {", "0. ,", "1.*^21 ,", "-7.", "}",
        "iSM1            = {", "1.5*^-20 ,", "2. ,", "0.5", "}",
        "vBUSABUSB2      = {", "1. ,", "2. ,", "3.", "}"});
    EXPECT_EQ(text("case01.m"), expected);
    EXPECT_NE(h.out.str().find(" The MATHEMATICA file case01.m was written\n"), std::string::npos);

    // One point: one value line and no comma.
    store({0.25}, {{4, "N1    ", "      "}}, [](int, int) { return 4.0; });
    s.shared.hdr.IHSPL4 = 0;
    // A new counter value, so that this export writes case02.m and not over the file checked
    // above.
    s.next.NEXPORT = 2;
    pp::MATKA(s, h.con, {1});
    EXPECT_EQ(text("case02.m"), crlf({"t               = {", "0.25", "}", "vN1             = {", "4.", "}"}));
}

TEST_F(MatrixExports, PairedScanNamesAndFrequencyAbscissa)
{
    // Curves 1 and 2 are one pair, 3 and 4 another. The members of a pair share type and buses,
    // and the second letter of the name separates them, so no number is appended.
    store({50.0, 60.0}, {{8, "BUSA  ", "BUSB  "}, {8, "BUSA  ", "BUSB  "}, {9, "A     ", "B     "},
                         {9, "A     ", "B     "}},
          [](int i, int v) { return i * v; });
    s.shared.hdr.IHSPL4 = 2;
    const struct {
        int modhfs;
        // The two-letter prefix leaves ten characters for the buses, so the closing underscore is
        // cut: vmBUSA__BUSB, against vBUSA__BUSB_ with a one-letter prefix.
        const char* matlab[4]; // the 12 characters written
        const char* mathematica[4];
    } cases[] = {
        {1, {"vmBUSA__BUSB", "vaBUSA__BUSB", "imA_____B_  ", "iaA_____B_  "}, {"vmBUSABUSB", "vaBUSABUSB", "imAB", "iaAB"}},
        {2, {"vrBUSA__BUSB", "viBUSA__BUSB", "irA_____B_  ", "iiA_____B_  "}, {"vrBUSABUSB", "viBUSABUSB", "irAB", "iiAB"}},
        {3, {"vmBUSA__BUSB", "vaBUSA__BUSB", "irA_____B_  ", "iiA_____B_  "}, {"vmBUSABUSB", "vaBUSABUSB", "irAB", "iiAB"}},
    };
    for (const auto& c : cases) {
        s.shared.hdr.MODHFS = c.modhfs;
        // The case number doubles as the counter, giving the three cases separate files, case01 to
        // case03.
        s.next.NEXPORT = c.modhfs;
        pp::MATLAB(s, h.con, {1, 2, 3, 4}, saturday());
        pp::MATKA(s, h.con, {1, 2, 3, 4});
        const std::string mat = text("case0" + std::to_string(c.modhfs) + ".mat");
        const std::string m = text("case0" + std::to_string(c.modhfs) + ".m");
        EXPECT_NE(mat.find("# name: frequency\r\n"), std::string::npos);
        EXPECT_EQ(m.substr(0, 19), "f               = {");
        for (int k = 0; k < 4; ++k) {
            // The line breaks on both sides make this a match of the whole line, trailing blanks
            // included, so a name with an appended number would not pass.
            EXPECT_NE(mat.find(std::string("\r\n# name: ") + c.matlab[k] + "\r\n"), std::string::npos)
                << c.modhfs << " " << c.matlab[k];
            std::string list = c.mathematica[k];
            list.resize(15, ' ');
            EXPECT_NE(m.find("\r\n" + list + " = {\r\n"), std::string::npos) << c.modhfs << " " << list;
        }
    }
}

TEST_F(MatrixExports, FilesAreNamedByTheLoadedFileAndTheCounter)
{
    store({0.0, 1.0}, {{4, "N     ", "      "}}, [](int, int) { return 1.0; });
    const struct {
        const char* loaded;
        int nexport;
        const char* mat;
        const char* m;
        // The .m and MATHCAD names drop the last two letters of a seven or eight letter stem:
        // abcdefgh with 3 gives abcdef03, and abcdefg gives abcde03. The MATLAB name keeps the
        // whole stem. The counter has at least two digits, so 100 gives case100.
        const char* mathcad; // the .prn and .cfg files
    } cases[] = {
        {"case.pl4", 1, "case01.mat", "case01.m", "case01"},
        {"abcdefgh.pl4", 3, "abcdefgh03.mat", "abcdef03.m", "abcdef03"},
        {"abcdefg.pl4", 3, "abcdefg03.mat", "abcde03.m", "abcde03"},
        {"sub/abcdefgh.pl4", 12, "sub/abcdefgh12.mat", "sub/abcdef12.m", "sub/abcdef12"},
        {"case.pl4", 100, "case100.mat", "case100.m", "case100"},
    };
    // Made before the loop because the files of the fourth case go into it.
    fs::create_directory(dir.path() / "sub");
    for (const auto& c : cases) {
        s.shared.FILENAME = c.loaded;
        s.next.NEXPORT = c.nexport;
        pp::MATLAB(s, h.con, {1}, saturday());
        pp::MATKA(s, h.con, {1});
        pp::MATHCAD(s, h.con, {1});
        for (const std::string& name : {std::string(c.mat), std::string(c.m), std::string(c.mathcad) + ".prn",
                                       std::string(c.mathcad) + ".cfg"})
            EXPECT_TRUE(fs::exists(dir.path() / name)) << c.loaded << " " << name;
    }
}

TEST(MatrixNumbers, ShortestTextThatReadsBack)
{
    const struct {
        double v;
        const char* matlab;
        const char* mathematica;
    } cases[] = {
        {0.0, "0", "0."},
        {-0.0, "-0", "-0."},
        {1.0, "1", "1."},
        {0.001, "0.001", "0.001"},
        {1e-6, "1e-06", "1.*^-6"},
        {1.5e-20, "1.5e-20", "1.5*^-20"},
        {-1.25e300, "-1.25e+300", "-1.25*^300"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {5e-324, "5e-324", "5.*^-324"},
        {std::numeric_limits<double>::infinity(), "Inf", "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Inf", "-Infinity"},
        {std::nan(""), "NaN", "Indeterminate"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pp::matlabNumber(c.v), c.matlab);
        EXPECT_EQ(pp::mathematicaNumber(c.v), c.mathematica);
    }
    // A fixed seed, so a failing value comes up again on the next run.
    std::mt19937_64 rng(48);
    for (int n = 0; n < 20000; ++n) {
        // Random bits reach the whole range of exponents and both signs, which random decimal
        // values would not. Infinities and NaNs also turn up; they are skipped here and covered by
        // the table above.
        const double v = std::bit_cast<double>(rng());
        if (!std::isfinite(v))
            continue;
        const std::string t = pp::matlabNumber(v);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(t.c_str(), nullptr)), std::bit_cast<std::uint64_t>(v)) << t;
        char longest[40];
        // Seventeen significant digits are enough to read any double back, so this text is the
        // upper limit for one that claims to be the shortest.
        std::snprintf(longest, sizeof longest, "%.17g", v);
        EXPECT_LE(t.size(), std::string(longest).size()) << t;
    }
}

TEST(MatrixClock, JdayAgreesWithPythonForEveryDayOf1900To2100)
{
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/weekday_ref.py").string(), "1900",
                                       "2100"},
                                      &out, false),
              0);
    // Indexed by the result of JDAY, which counts from Saturday as 0 to Friday as 6.
    static const char* const days[] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
    std::istringstream in(out);
    int year = 0, month = 0, day = 0, count = 0;
    std::string name;
    while (in >> year >> month >> day >> name) {
        const int j = pp::JDAY(day, month, year);
        ASSERT_TRUE(j >= 0 && j <= 6 && name == days[j]) << year << "-" << month << "-" << day << " " << j;
        ++count;
    }
    // Also catches a reference script that stops early or prints a line the loop cannot parse: 201
    // * 365 + 49 = 73414.
    EXPECT_EQ(count, 73414); // 201 years of which 49 are leap years
    int d = 0, m = 0, y = 0, hh = 0, mm = 0, ss = 0;
    // The tm fields count years from 1900 and months from 0, so 126 and 8 must come back as 2026
    // and 9.
    pp::GETDAT(saturday(), d, m, y);
    pp::GETTIM(saturday(), hh, mm, ss);
    EXPECT_EQ((std::vector<int>{d, m, y, hh, mm, ss}), (std::vector<int>{5, 9, 2026, 10, 5, 0}));
}

// Octave loads the text matrices, the names of recording channels included,
// and gets every stored double back bit for bit.
TEST_F(MatrixExports, OctaveLoadsEveryVectorBitForBit)
{
    const char* const octave = "/usr/bin/octave-cli";
    if (!fs::exists(octave))
        GTEST_SKIP() << "octave-cli is not installed (scripts/install-deps.sh installs it)";
    std::mt19937_64 rng(7);
    std::vector<double> t;
    for (int i = 0; i < 1001; ++i)
        t.push_back(i * 1e-6);
    store(t, {{4, "", ""}, {8, "", ""}, {9, "", ""}, {9, "", ""}}, [&rng](int i, int v) {
        // The first point of the four curves holds the edge cases: the smallest subnormal,
        // negative zero, the largest finite double, and a fraction without an exact decimal form.
        if (i == 1)
            return std::vector<double>{5e-324, -0.0, 1.7976931348623157e308, 1.0 / 3.0}[static_cast<std::size_t>(v - 1)];
        // The shift leaves a 53-bit integer, and subtracting 2^52 centres it on zero without
        // rounding. The power of two, from -100 to 99, then spreads the magnitudes.
        return std::ldexp(static_cast<double>(rng() >> 11) - 4503599627370496.0, static_cast<int>(rng() % 200) - 100);
    });
    // A recording: the names come from the channel names, whatever they hold.
    s.run.KFAMILY = 2;
    s.shared.comtrade.CHNAME = {"Ia (kA) #1.x", "VB-N", "I/1", "I/1"};
    pp::MATLAB(s, h.con, {1, 2, 3, 4}, saturday());
    std::string out;
    // Octave prints one line per loaded variable, its name and then the bits of its values in hex,
    // which is the form hexLists() takes apart.
    const int rc = testsupport::runCommand(
        {octave, "--no-gui", "--norc", "--eval",
         "x = load('" + (dir.path() / "case01.mat").string() +
             "'); f = fieldnames(x); for i = 1:numel(f), printf('%s', f{i}); "
             "printf(' %s', cellstr(num2hex(x.(f{i}))){:}); printf('\\n'); end"},
        &out, false);
    ASSERT_EQ(rc, 0) << out;
    const auto lists = hexLists(out);
    const pp::CurveStore& c = s.shared.curves;
    // Curve numbers by expected name, 0 meaning the abscissae. Characters other than letters and
    // digits become underscores and the name stops at 12 characters, so "Ia (kA) #1.x" loses its
    // x. The second I/1 gets a 2 appended.
    const std::map<std::string, int> names = {{"time", 0}, {"vIa__kA___1_", 1}, {"vVB_N_", 2}, {"iI_1_", 3},
                                              {"iI_1_2", 4}};
    // Equal sizes rule out an extra variable, and also two curves that ended up under one name.
    ASSERT_EQ(lists.size(), names.size()) << out;
    for (const auto& [name, v] : names) {
        ASSERT_TRUE(lists.count(name)) << name << "\n" << out;
        const auto& got = lists.at(name);
        ASSERT_EQ(got.size(), 1001u) << name;
        for (int i = 1; i <= 1001; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i - 1)],
                      hex(v == 0 ? c.TPOINT[static_cast<std::size_t>(i - 1)] : c.y(i, v)))
                << name << " point " << i;
    }
}

// The stdlib reader of the Mathematica subset (letters and digits in names,
// a point in every number, "*^" exponents) reads every double back.
TEST_F(MatrixExports, MathematicaListsReadBackBitForBit)
{
    std::mt19937_64 rng(11);
    std::vector<double> t;
    for (int i = 0; i < 501; ++i)
        t.push_back(i * 1e-6);
    // The mask clears the top exponent bit, so no infinity or NaN can arise and magnitudes stay
    // below 2; the sign bit is kept.
    store(t, kFour, [&rng](int, int) { return std::bit_cast<double>(rng() & 0xbfffffffffffffffULL); });
    // Set after store(), which would overwrite it. This is the one infinity in the file, so it
    // shows that -Infinity reads back as well.
    s.shared.curves.yRef(1, 1) = -std::numeric_limits<double>::infinity();
    pp::MATKA(s, h.con, {1, 2, 3, 4});
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/mathematica_lists.py").string(),
                                       (dir.path() / "case01.m").string()},
                                      &out, false),
              0)
        << out;
    const auto lists = hexLists(out);
    const std::map<std::string, int> names = {{"t", 0}, {"vBUSA", 1}, {"vBUSABUSB", 2}, {"iSM1", 3}, {"vBUSABUSB2", 4}};
    ASSERT_EQ(lists.size(), names.size()) << out;
    const pp::CurveStore& c = s.shared.curves;
    for (const auto& [name, v] : names) {
        ASSERT_EQ(lists.at(name).size(), 501u) << name;
        for (int i = 1; i <= 501; ++i)
            ASSERT_EQ(lists.at(name)[static_cast<std::size_t>(i - 1)],
                      hex(v == 0 ? c.TPOINT[static_cast<std::size_t>(i - 1)] : c.y(i, v)))
                << name << " point " << i;
    }
}

TEST_F(MatrixExports, MathcadLabelsAndColumnsByType)
{
    // The branch current is asked for first; the node voltage still comes first.
    store({0.0, 0.001}, {{4, "A     ", "      "}, {9, "A     ", "B     "}}, [](int i, int v) {
        return i == 1 ? 0.0 : v == 1 ? 1234567.125 : -0.5;
    });
    pp::MATHCAD(s, h.con, {2, 1});
    // The columns are 13 characters wide with nothing between them, and the two bus names stand on
    // separate lines under the type.
    EXPECT_EQ(text("case01.cfg"), crlf({"         Time       V-node       I-bran",
                                        "           in       A            A     ",
                                        "       second                    B     "}));
    // Zero is pinned as literal text. The other values below are formatted with D2CU itself, so
    // this test checks their place in the table and not their digits.
    const std::string z = pp::D2CU(0.0, 13);
    EXPECT_EQ(z, "          0.0");
    EXPECT_EQ(text("case01.prn"), crlf({z + "\t" + z + "\t" + z, "         .001\t" + pp::D2CU(1234567.125, 13) +
                                                                       "\t" + pp::D2CU(-0.5, 13)}));
    EXPECT_NE(h.out.str().find(" The MATHCAD data file  case01.prn was written\n"
                               " The configuration file case01.cfg was written\n"),
              std::string::npos)
        << h.out.str();

    // A frequency scan of magnitude/angle pairs: "Freq", " Hertz" and the pair line.
    s.shared.hdr.IHSPL4 = 2;
    // With IHSPL4 at 2, this adds the fourth line, Magnitude and Angle, to the .cfg file.
    s.shared.hdr.MODHFS = 1;
    s.next.NEXPORT = 2;
    // Only the types change; the buses and values are still those stored above, which is why the
    // second column alone shows a B.
    s.shared.curves.VTYPE = {8, 8};
    pp::MATHCAD(s, h.con, {1, 2});
    EXPECT_EQ(text("case02.cfg"), crlf({"         Freq       V-bran       V-bran",
                                        "           in       A            A     ",
                                        "        Hertz                    B     ",
                                        "                 Magnitude        Angle "}));
}

}  // namespace matrix_exports_test
