// The text readers (FORMATTED, WIDE, ADF, PSS, CSV): goldens of pp-storedump
// over the generated fixtures, damaged files refused with the previous store
// left whole, the state that must not carry from file to file, the ADF
// dialogue, and free-format lines read as gfortran's list-directed READ reads
// them.
#include "postproc/commands/console.h"
#include "postproc/readers/Leea.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/TextReader.h"
#include "tests/postproc/readers/Fixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace text_readers_test {

namespace {

using testsupport::binaryDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::sourceDir;

// As with the record-framed files, slot 0 is for "all" and slot 1 for every other set name; the
// slots are static, so the folders last until the program ends.
std::filesystem::path generated(const char* set)
{
    static std::unique_ptr<testsupport::TempDir> dirs[2];
    return readertest::generate(set, dirs[std::string(set) == "all" ? 0 : 1], "gen_pl4_text.py");
}

// The fixture's file, whatever its extension.
std::string find(const std::filesystem::path& dir, const std::string& name)
{
    // The extensions are tried in this order and the first file that exists wins, so a fixture
    // name must not be used for two formats within one set.
    for (const char* ext : {".pl4", ".adf", ".pss", ".csv"})
        if (std::filesystem::exists(dir / (name + ext)))
            return (dir / (name + ext)).string();
    // A misspelled name stops the test here with the name in the message, instead of reaching a
    // reader as a path that does not exist.
    throw std::runtime_error("no fixture " + name);
}

std::string fixture(const std::string& name) { return find(generated("all"), name); }
std::string faultFile(const std::string& name) { return find(generated("faults"), name); }

using readertest::Reading;
using readertest::snapshot;

// ---- goldens: one table over every reader's edge cases ----

using readertest::GoldenCase;
using readertest::goldenName;

// The prefix of each name tells which reader the entry exercises. An added fixture needs an entry
// here to be compared, and a name that find can resolve in the "all" set.
const GoldenCase kGoldens[] = {
    {"fmt_basic", false},         {"fmt_basic", true},        {"fmt_lists_12_0", false},
    {"fmt_lists_11", false},      {"fmt_modhfs", false},      {"fmt_ssomit", false},
    {"fmt_power", false},         {"fmt_busnums", false},     {"fmt_equal_times", false},
    {"fmt_decreasing", false},    {"fmt_nenerg", false},      {"fmt_no_marker", false},
    {"wide_time13", false},       {"wide_second", false},     {"wide_freq", false},
    {"wide_noword", false},       {"wide_key_after_npower", false},
    {"adf_comment_time", false},  {"adf_step", false},        {"adf_zero", false},
    {"adf_names", false},         {"pss_4", false},           {"pss_5", false},
    {"pss_10", false},            {"pss_25", false},          {"pss_12_9", false},
    {"csv_full", false},          {"csv_full", true},         {"csv_noheader", false},
    {"csv_typeonly", false},      {"csv_no_marker", false},   {"csv_blank_lines", false},
    {"csv_trailing_comma", false}, {"csv_power", false},
    {"csv_hertz", false},
};

class TextStoreDump : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TextStoreDump, MatchesGolden)
{
    readertest::expectStoreDumpGolden(GetParam(), fixture(GetParam().fixture));
}

// The test name is built from the whole case, since fmt_basic and csv_full each appear with both
// values of the flag and gtest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(Fixtures, TextStoreDump, ::testing::ValuesIn(kGoldens),
                         [](const auto& info) { return goldenName(info.param); });

// Ten thousand columns without a names line: the default names run out of
// four digits at column 10000.
TEST(TextReaders, TenThousandCsvColumns)
{
    Reading r;
    ASSERT_EQ(r.read(fixture("csv_10000")), pp::ReadOutcome::Read);
    EXPECT_EQ(r.data.hdr.NUMVAR, 10000);
    EXPECT_EQ(r.data.hdr.NPOINT, 3);
    // BUS1 counts from 0, so index 9998 is column 9999, the last whose number fits the four places
    // after "V-". Column 10000 needs five digits and gets asterisks, as a Fortran field does when
    // a number is too wide for it. The y call below counts points and columns from 1.
    EXPECT_EQ(r.data.curves.BUS1[9998], "V-9999");
    EXPECT_EQ(r.data.curves.BUS1[9999], "V-****");
    EXPECT_EQ(r.data.curves.y(3, 10000), 9999.0);
    EXPECT_EQ(r.data.hdr.NTYPE4, 10000);
}

// ---- damaged files ----

struct FaultCase {
    const char* file;
    const char* expected; // part of the message, after "name: line N: "
};

// Each text is a fragment, with the line number where the entry pins the place too. Some entries
// announce far more than the file holds, such as 9000000 channels or an NPOWER of 900000000; the
// reader must answer with its own message, not by trusting the count.
const FaultCase kFaults[] = {
    {"fmt_cut_header", "line 1: the header line ends at column 40"},
    {"fmt_cut_names", "line 2: the file ends inside the first name list (MAXBUS) after 11 of 12"},
    {"fmt_cut_step", "the file ends inside data step 3"},
    {"fmt_text_in_step", "bad real number \"1.05x00000E+01\""},
    {"fmt_index_out", "names no name for output 1 (9, 0)"},
    {"fmt_odd_nc", "NC (3) is not an even count"},
    {"fmt_modhfs7", "MODHFS (7) is not 0 to 3"},
    {"fmt_bad_key", "the key IHSPL4 holds no integer"},
    {"fmt_names_lie", "the file ends inside the first name list (MAXBUS)"},
    {"fmt_power_short", "the file ends"},
    {"wide_no_marker", "the file ends before the end marker (-9999) of the data, after 1 steps"},
    {"wide_cut_headings", "the file ends inside its three heading lines"},
    {"wide_text_in_data", "bad real number \"ten\""},
    {"wide_bad_key", "the key IHSPL4 holds no integer in columns 12-20"},
    {"adf_cut_point", "line 4: the file ends inside point 2"},
    {"adf_text_value", "line 4: bad real number \"one\""},
    {"adf_no_names", "line 2: the names line names no variable"},
    {"pss_no_end", "the file ends before the end record (time -9999), after 2 time steps"},
    {"pss_text_value", "bad real number \"x\""},
    {"pss_count_lies", "the file ends inside the channel names, after 32 of 9000000"},
    {"pss_no_count", "the file ends before the channel count line holds its two numbers"},
    {"csv_text_value", "line 3: point 2: bad real number \"x\""},
    {"csv_keys_no_marker", "line 3: the time of point 3 is no number"},
    {"csv_bad_key", "line 3: the key IHSPL4 holds no integer"},
    {"csv_short_names", "line 2: the names line names 1 of the 2 columns"},
    {"csv_power_lies", "NPOWER (900000000) is not 0 to the 1 variables"},
    {"csv_only_header", "the file ends before its first data line"},
    // A record short of values is refused where it stands: read on, it would
    // take the next record's values and every point after it would be wrong.
    {"csv_short_line", "line 4: point 3 holds 2 of the 3 values of a data line"},
    {"csv_long_line", "line 3: point 2 holds 3 values where a data line holds 2"},
    {"pss_short_row", "line 6: the group of values of time step 1 (channels 1-3) starts on this line and runs on to line 7"},
    {"wide_short_step", "line 5: data step 2 (the time and 2 outputs) holds 2 of the 3 values it needs on its line"},
    {"adf_short_point", "line 4: point 2 starts on this line and runs on to line 5"},
    {"fmt_short_step", "line 7: data step 2 starts on this line and runs on to line 9, leaving values unread"},
};

// Each damaged file is read over the store of fmt_power, which has to survive the refusal.
TEST(TextReaders, DamagedFilesAreRefusedNamingFileAndLine)
{
    for (const auto& c : kFaults) {
        const std::string path = faultFile(c.file);
        const std::string what = readertest::refusalLeavingStore(fixture("fmt_power"), path);
        if (what.empty())
            continue;
        // Searching backwards from position 0 can match only there, so this demands that the
        // message starts with the path, not just that it contains it.
        EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
        EXPECT_NE(what.find(c.expected), std::string::npos) << c.file << ": " << what;
    }
}

// Every cut of a file of each reader is read whole or refused, never half.
TEST(TextReaders, EveryPrefixIsReadOrRefusedWithoutHarm)
{
    testsupport::TempDir dir;
    for (const char* name : {"fmt_basic", "fmt_power", "wide_time13", "adf_comment_time", "pss_25", "csv_full",
                             "csv_power"}) {
        const std::string src = fixture(name);
        const std::string whole = readFile(src);
        // Each extension that find tries has four characters, dot included, so the last four of
        // the path are the extension. The cut must keep it because formats such as PSS and CSV are
        // told by it.
        const auto cut = dir / ("cut" + src.substr(src.size() - 4));
        // Every 13th length is tried, from the empty file on. As 13 shares no factor with common
        // line and field widths, the cuts fall at changing places in a line.
        for (std::size_t len = 0; len < whole.size(); len += 13) {
            testsupport::writeFile(cut, whole.substr(0, len));
            Reading r;
            ASSERT_EQ(r.read(fixture("fmt_busnums")), pp::ReadOutcome::Read);
            const std::string before = snapshot(r.data);
            try {
                // The outcome is not checked, since a cut at the end of a complete part may
                // rightly be read; what is checked is that a refusal names the file and changes
                // nothing.
                r.read(cut.string());
            } catch (const pp::PlotFileError& e) {
                EXPECT_EQ(std::string(e.what()).rfind(cut.string() + ": ", 0), 0u) << e.what();
                EXPECT_EQ(snapshot(r.data), before) << name << " cut at " << len;
            }
        }
    }
}

TEST(TextReaders, MultiRunFilesLeaveThePreviousStoreWhole)
{
    for (const char* multi : {"fmt_decreasing", "fmt_nenerg"}) {
        Reading r;
        // The store comes from the CSV reader and the refused files go to the FORMATTED one, so
        // the rule is tested across two readers.
        ASSERT_EQ(r.read(fixture("csv_full")), pp::ReadOutcome::Read);
        const std::string before = snapshot(r.data);
        EXPECT_EQ(r.read(fixture(multi)), pp::ReadOutcome::MultiRun) << multi;
        EXPECT_EQ(snapshot(r.data), before) << multi;
        EXPECT_EQ(r.waits, std::vector<double>({3.0})) << multi;
    }
}

// Nothing of an earlier file decides anything of the next one.
TEST(TextReaders, NothingCarriesOverFromTheFileBefore)
{
    // The same Reading is used to the end of the test, so each file meets what the one before it
    // left behind.
    Reading r;
    // The bus numbers of a FORMATTED file are not used by the next one, which
    // has none of its own.
    ASSERT_EQ(r.read(fixture("fmt_busnums")), pp::ReadOutcome::Read);
    testsupport::TempDir dir;
    std::string text = readFile(fixture("fmt_busnums"));
    // Old and new text are both 16 characters, two numbers of width 8, so the columns behind them
    // do not move. The second number goes from 3 to -1.
    text.replace(text.find("       3       3"), 16, "       3      -1");
    const std::size_t busLine = text.find("       2       3       1\n");
    // The line is three numbers of width 8 and the line feed, 3 * 8 + 1 = 25 characters. The file
    // now lacks the bus numbers that its names depend on.
    text.erase(busLine, 25);
    testsupport::writeFile(dir / "nobus.pl4", text);
    // It must be refused. If the numbers of the file read just before were still in use, the read
    // would succeed and give names that look right.
    EXPECT_THROW(r.read((dir / "nobus.pl4").string()), pp::PlotFileError);

    // A PSS file takes no date and no key of the file before.
    ASSERT_EQ(r.read(fixture("fmt_basic")), pp::ReadOutcome::Read);
    // A nonzero key to start from; only with it does the 0 after the PSS file show a reset.
    EXPECT_EQ(r.data.hdr.JGABOR, 7);
    ASSERT_EQ(r.read(fixture("pss_4")), pp::ReadOutcome::Read);
    // The fixed placeholder date, in place of the date of fmt_basic.
    EXPECT_EQ(r.data.hdr.TIME19, "00-XXX-00  00.00.00");
    EXPECT_EQ(r.data.hdr.LSHOT1, 0);
    EXPECT_EQ(r.data.hdr.JGABOR, 0);

    // A WIDE file decides its fourth heading line by its own texts, whatever
    // IHSPL4 the file before left.
    ASSERT_EQ(r.read(fixture("wide_freq")), pp::ReadOutcome::Read);
    // The 2 left here is what could mislead the next file, which has to come out with 0 and its
    // full three points.
    EXPECT_EQ(r.data.hdr.IHSPL4, 2);
    ASSERT_EQ(r.read(fixture("wide_time13")), pp::ReadOutcome::Read);
    EXPECT_EQ(r.data.hdr.IHSPL4, 0);
    EXPECT_EQ(r.data.hdr.NPOINT, 3);
    EXPECT_EQ(r.data.hdr.L4FULL, 0);
}

// The converter's progress line shows whatever NOLOG holds, without the inner blanks.
TEST(TextReaders, ProgressLinesOfMurvainAndTessiva)
{
    testsupport::TempDir dir;
    std::string csv = "Time, V-node\n", fmt;
    // 2100 points pass the marks of 1000 and 2000 and end between marks, so the final count must
    // show up as a line of its own.
    for (int k = 0; k < 2100; ++k)
        csv += std::to_string(k) + ", 1\n";
    testsupport::writeFile(dir / "p.csv", csv + "-9999\n");
    for (const bool converter : {false, true}) {
        std::ostringstream console;
        pp::SharedData data;
        // NOLOG is set in both rounds, so a difference in the output can come only from the
        // converter flag in io.
        data.hdr.NOLOG = 1;
        data.FILENAME = (dir / "p.csv").string();
        data.KFORM = 11;
        const pp::ReaderIo io{console, nullptr, converter, {}};
        ASSERT_EQ(pp::readPlotFile(data, io), pp::ReadOutcome::Read);
        // The whole console text is compared. Each count starts with a carriage return and so
        // overwrites the one before it on the screen; the line feed comes once, at the end.
        // Without the converter flag just that line feed is left.
        EXPECT_EQ(console.str(), converter
                                     ? "\rReading     1000 points\rReading     2000 points\rReading     2100 points\n"
                                     : "\n");
    }
}

// ---- the ADF dialogue ----

struct Dialogue {
    // Runs LEEA against scripted answers: a test pushes what the user would type, calls LEEA and
    // then looks at out and at the session. Answers must be pushed before the call. The streams
    // and the keyboard are declared ahead of con, which is built from them.
    pp::ScriptedLineSource keyboard;
    std::ostringstream out, err;
    pp::Console con{out, err, keyboard};
    std::unique_ptr<pp::Session> s = std::make_unique<pp::Session>();
    testsupport::TempDir dir;

    Dialogue()
    {
        // File names typed without a folder are looked up here, so the tests can write a file into
        // dir and answer with its bare name.
        con.workDir = dir.path();
        // Waits return at once and do not slow the tests.
        con.sleep = [](double) {};
    }
};

TEST(AdfDialogue, EndLeavesEverythingAsItWas)
{
    Dialogue d;
    d.keyboard.push("END");
    // A filled store is needed: with an empty one, a dialogue that clears the data before the user
    // gives up would go unnoticed.
    Reading r;
    ASSERT_EQ(r.read(fixture("fmt_basic")), pp::ReadOutcome::Read);
    d.s->shared = r.data;
    d.s->shared.FILENAME = "missing.adf";
    // With this code LEEA tries FILENAME first, finds nothing and then asks; the END pushed above
    // answers that question.
    d.s->shared.KFORM = 7; // named as an ASCII data file
    const std::string before = snapshot(d.s->shared);
    EXPECT_FALSE(pp::LEEA(*d.s, d.con));
    EXPECT_EQ(snapshot(d.s->shared), before);
    EXPECT_EQ(d.s->shared.FILENAME, "missing.adf");
    // Message and prompt are searched as one text, which also fixes their order and that nothing
    // is printed between them.
    EXPECT_NE(d.out.str().find("THE FILE missing.adf DOESN'T EXIST!\nFile name with ASCII data [DIR, END] : "),
              std::string::npos)
        << d.out.str();
}

TEST(AdfDialogue, AskedFileFillsTheFirstTwentyLegends)
{
    Dialogue d;
    // The open plot file is not read as ASCII data: the user is asked.
    testsupport::writeFile(d.dir / "open.pl4", "not ascii data\n");
    d.s->shared.FILENAME = "open.pl4";
    d.s->shared.KFORM = 2;
    std::string text = "// 25 columns\nt";
    std::string row = "0";
    // Column k is named columnkxyz and holds the value k, so names and values can be traced to
    // their column.
    for (int k = 1; k <= 25; ++k) {
        text += " column" + std::to_string(k) + "xyz";
        row += " " + std::to_string(k);
    }
    testsupport::writeFile(d.dir / "wide.adf", text + "\n" + row + "\n");
    d.keyboard.push("wide.adf");
    // LEGEND[0] starts with a known text, so the check below shows that it was really replaced.
    d.s->next.LEGEND[0] = "unchanged";
    EXPECT_TRUE(pp::LEEA(*d.s, d.con));
    const auto& h = d.s->shared.hdr;
    EXPECT_EQ(h.NUMVAR, 25);
    EXPECT_EQ(h.JGABOR, 0); // FILENAME was not blank
    EXPECT_EQ(d.s->shared.FILENAME, "wide.adf");
    // A legend is the name filled with blanks to 13 characters and then two zero bytes, 15 in all:
    // "column1xyz" has 10 characters and takes three blanks, "column20xyz" has 11 and takes two.
    EXPECT_EQ(d.s->next.LEGEND[0], std::string("column1xyz   ") + std::string(2, '\0'));
    EXPECT_EQ(d.s->next.LEGEND[19], std::string("column20xyz  ") + std::string(2, '\0'));
    // A name is split after six characters: column25xyz gives "column" to BUS1 and "25xyz" to
    // BUS2, where a blank fills the sixth place. Index 24 lies past the twenty legends, so columns
    // beyond them are still stored.
    EXPECT_EQ(d.s->shared.curves.BUS2[24], "25xyz ");
    EXPECT_EQ(d.s->shared.curves.y(1, 25), 25.0);
}

// ---- free-format lines against gfortran's list-directed READ ----

std::string gfortran()
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"})
        if (std::filesystem::exists(std::string(dir) + "gfortran"))
            return std::string(dir) + "gfortran";
    return {};
}

// Compiles a small Fortran program that reads the cases with read(10, *) and takes its output as
// the expected values, so the rules for blanks, commas, repeats and slashes come from gfortran
// itself and are not restated here.
TEST(FreeFormat, ReadsAsGfortranReads)
{
    if (gfortran().empty())
        GTEST_SKIP() << "gfortran is not installed";
    // Each case is one read of four values; a value left as it was shows -1.
    const std::vector<std::string> cases = {
        "1.0 2.0 3.0 4.0",      "1.0,2.0 , 3.0,,",   "2*7 2*",          "3*1.5d2 4",
        "1 /",                  ",2,,4",             "1.5D-3 -2.E+2 +.5 7",
        "1\n2\n3\n4",           "1.0\n,2.0,3.0 4",   "1,\n,3,4",        "1 2\n\n3 4 5",
        "1e2,2E-2,3d0,4D+1",    "  1  ,  2  ,  3  ,  4", "1 2 3 4 5 6",  "4*0.25",
    };
    testsupport::TempDir dir;
    std::string input;
    // All cases go into one input, read in order by both sides. A read that takes a line too many
    // or too few therefore also upsets the cases after it.
    for (const auto& c : cases)
        input += c + "\n";
    testsupport::writeFile(dir / "in.txt", input);
    // The format ES25.16E3 writes 17 significant digits, enough to give back the same 8-byte real,
    // which is why the values below can be compared for equality.
    testsupport::writeFile(dir / "r.f90",
                           "program r\n"
                           "  real(8) :: a(4)\n"
                           "  integer :: k\n"
                           "  open(10, file='" + (dir / "in.txt").string() + "', status='old')\n"
                           "  do k = 1, " + std::to_string(cases.size()) + "\n"
                           "    a = -1.0d0\n"
                           "    read(10, *) a\n"
                           "    write(*, '(4ES25.16E3)') a\n"
                           "  end do\n"
                           "end program\n");
    std::string out;
    ASSERT_EQ(runCommand({gfortran(), (dir / "r.f90").string(), "-o", (dir / "r").string()}, &out), 0) << out;
    ASSERT_EQ(runCommand({(dir / "r").string()}, &out, false), 0);
    std::istringstream expected(out);

    // Opened once for all the cases. After "1 2 3 4 5 6" the next read must start on a new line,
    // dropping the 5 and the 6 as a READ statement does.
    pp::TextFile file((dir / "in.txt").string());
    for (const auto& c : cases) {
        // The same -1 as in the Fortran program marks a value that the read passed over: "2*7 2*"
        // gives 7, 7, -1, -1 and "1 /" gives 1, -1, -1, -1.
        double a[4] = {-1, -1, -1, -1};
        // Full is expected even where values were skipped: an empty place between commas, or a
        // slash, satisfies the read.
        ASSERT_EQ(file.readValues(a, 4), pp::TextFile::Got::Full) << c;
        for (double v : a) {
            double e = 0;
            // The program prints four numbers for each case, so four extractions here keep the
            // stream in step with the loop over the cases.
            expected >> e;
            EXPECT_EQ(v, e) << "case \"" << c << "\"";
        }
    }
}

} // namespace

}  // namespace text_readers_test
