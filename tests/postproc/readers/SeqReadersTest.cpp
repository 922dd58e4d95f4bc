// The record-framed readers: UNFORMATTED files written by gfortran and by the
// generator, SALFORD UNF. files from the generator; goldens of pp-storedump,
// and damaged files refused with the previous store left whole.
#include "postproc/readers/Leeu.h"
#include "postproc/readers/PlotReaders.h"
#include "tests/postproc/readers/Fixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace seq_readers_test {

namespace {

using testsupport::binaryDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::sourceDir;

// The static slots keep a set's folder alive between calls, until the program ends. Slot 0 belongs
// to "all" and every other name falls into slot 1, so a third set would need a slot of its own or
// it would share the one of "faults".
std::filesystem::path generated(const char* set)
{
    static std::unique_ptr<testsupport::TempDir> dirs[2];
    return readertest::generate(set, dirs[std::string(set) == "all" ? 0 : 1], "gen_pl4_seq.py");
}

std::string fixture(const std::string& name)
{
    return (generated("all") / (name + ".pl4")).string();
}

std::string faultFile(const std::string& name)
{
    return (generated("faults") / (name + ".pl4")).string();
}

using readertest::Reading;
using readertest::snapshot;

// ---- goldens ----

using readertest::GoldenCase;
using readertest::goldenName;

// Most layouts appear once per framing, with the prefix unf_ or sal_. The basic file of each
// framing is listed twice, once with each value of the flag, so a golden is identified by fixture
// and flag together.
const GoldenCase kGoldens[] = {
    {"unf_basic", false},        {"unf_basic", true},          {"unf_full8", false},
    {"unf_1500", false},         {"unf_power", false},         {"unf_fscan_mod1", false},
    {"unf_fscan_mod3", false},   {"unf_ssomit", false},        {"unf_busnums", false},
    {"unf_terminator_first", false}, {"unf_nenerg", false},    {"sal_basic", false},
    {"sal_basic", true},         {"sal_numvar62", false},      {"sal_numvar63", false},
    {"sal_full8", false},        {"sal_numbus0_empty", false}, {"sal_numbus0_three", false},
    {"sal_power", false},        {"sal_nenerg", false},        {"sal_l4key", false},
};

class SeqStoreDump : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SeqStoreDump, MatchesGolden)
{
    readertest::expectStoreDumpGolden(GetParam(), fixture(GetParam().fixture));
}

// gtest demands a distinct name for each parameter, so goldenName has to tell apart the two
// entries that share the fixture unf_basic, and likewise those of sal_basic.
INSTANTIATE_TEST_SUITE_P(Fixtures, SeqStoreDump, ::testing::ValuesIn(kGoldens),
                         [](const auto& info) { return goldenName(info.param); });

// ---- damaged files ----

struct FaultCase {
    // Bare name in the "faults" set; faultFile adds the folder and the extension .pl4.
    const char* file;
    const char* expected;  // part of the message
};

// Where both framings can carry the same damage, the pair expects the same message, so the checks
// must not depend on the framing. Byte positions are the exception: data record 2 starts at byte
// 106 in one file and at 76 in the other. The last two entries damage the lengths and exist for
// UNFORMATTED alone.
const FaultCase kFaults[] = {
    {"unf_cut_header", "ends inside the header record"},
    {"sal_cut_header", "ends inside the header record"},
    {"unf_cut_data", "ends before the terminator record"},
    {"sal_cut_data", "ends before the terminator record"},
    {"unf_cut_text", "ends inside the text record 1"},
    {"sal_cut_text", "ends inside the text record 1"},
    {"unf_bad_key", "key MODHFS holds no integer"},
    {"sal_bad_key", "key MODHFS holds no integer"},
    {"unf_odd_nc", "NC (3) is not an even count"},
    {"sal_odd_nc", "NC (3) is not an even count"},
    {"unf_index_out", "names no name for variable 1 (9, 0)"},
    {"sal_index_out", "names no name for variable 1 (9, 0)"},
    {"unf_modhfs7", "MODHFS (7) is not 0 to 3"},
    {"sal_modhfs7", "MODHFS (7) is not 0 to 3"},
    {"unf_names_lie", "first name list (MAXBUS) holds 6 bytes, not the 5400"},
    {"sal_names_lie", "first name list (MAXBUS) holds 6 bytes, not the 5400"},
    {"unf_power_out", "power index block of NPOWER (99)"},
    {"sal_power_out", "power index block of NPOWER (99)"},
    {"unf_power_short", "power index block holds 8 bytes, not the 24"},
    {"sal_power_short", "power index block holds 8 bytes, not the 24"},
    {"unf_mixed_length", "data record 2 at byte 106 is not framed like the first one"},
    {"sal_mixed_length", "data record 2 at byte 76 is not framed like the first one"},
    {"unf_negative_length", "has the negative length -5"},
    {"unf_text_length_lies", "gives the text length 500 in 12 bytes"},
};

// Each damaged file is read after unf_power, a good file, whose store the refusal must leave as it
// was. The message has to hold both the full path and the text of the table.
TEST(SeqReaders, DamagedFilesAreRefusedNamingFileAndRecord)
{
    for (const auto& c : kFaults) {
        const std::string path = faultFile(c.file);
        const std::string what = readertest::refusalLeavingStore(fixture("unf_power"), path);
        // Without a message there is no text to search; going on to the next entry keeps one bad
        // case from hiding the others.
        if (what.empty())
            continue;
        EXPECT_NE(what.find(path + ": "), std::string::npos) << what;
        EXPECT_NE(what.find(c.expected), std::string::npos) << c.file << ": " << what;
    }
}

// Every prefix of a file of each framing is read or refused, never more.
TEST(SeqReaders, EveryPrefixIsRefusedWithoutHarm)
{
    // One path serves all the cuts and is overwritten for each length, so the tests do not pile up
    // thousands of files.
    testsupport::TempDir dir;
    const auto cut = dir / "cut.pl4";
    for (const char* name : {"unf_power", "unf_fscan_mod1", "unf_full8", "sal_power", "sal_numvar63",
                             "sal_numbus0_empty"}) {
        const std::string whole = readFile(fixture(name));
        // Lengths grow byte by byte up to one short of the whole, so cuts fall inside length
        // fields and values as well as between records.
        for (std::size_t len = 5; len < whole.size(); ++len) {
            testsupport::writeFile(cut, whole.substr(0, len));
            // A new Reading filled from sal_basic for each length gives every cut the same known
            // store to preserve, whatever the cut before it did.
            Reading r;
            ASSERT_EQ(r.read(fixture("sal_basic")), pp::ReadOutcome::Read);
            const std::string before = snapshot(r.data);
            try {
                // A cut after the terminator may only lose trailing text records.
                if (r.read(cut.string()) == pp::ReadOutcome::Read) {
                    // A cut accepted as Read must still have brought data points; an empty store
                    // passed off as a success would fail here.
                    EXPECT_GT(r.data.hdr.NPOINT, 0) << name << " cut at " << len;
                }
            } catch (const pp::PlotFileError& e) {
                // PlotFileError is the one refusal allowed. Another exception type is not caught
                // here and fails the test.
                EXPECT_NE(std::string(e.what()).find(cut.string() + ": "), std::string::npos) << e.what();
                EXPECT_EQ(snapshot(r.data), before) << name << " cut at " << len;
            }
        }
    }
}

TEST(SeqReaders, MultiRunFilesLeaveThePreviousStoreWhole)
{
    // Several runs are reported as an outcome, not thrown as an error, but the promise is the
    // same: the store read from unf_basic stays untouched. The user gets the number of simulations
    // on the console and one single wait of 3.0, which the Reading records.
    for (const char* multi : {"unf_nenerg", "sal_nenerg"}) {
        Reading r;
        ASSERT_EQ(r.read(fixture("unf_basic")), pp::ReadOutcome::Read);
        const std::string before = snapshot(r.data);
        EXPECT_EQ(r.read(fixture(multi)), pp::ReadOutcome::MultiRun) << multi;
        EXPECT_EQ(snapshot(r.data), before) << multi;
        EXPECT_EQ(r.waits, std::vector<double>({3.0})) << multi;
        EXPECT_NE(r.console.str().find("    It has    12 statistics simulations\n"), std::string::npos);
    }
}

// Values are held in the width of the file's reals.
TEST(SeqReaders, ValuesAreHeldInTheWidthOfTheFile)
{
    // One file of each width is taken from each framing, since a reader could widen or narrow the
    // values in one framing and not in the other.
    readertest::expectValuesInTheWidthOfTheFile(
        {{"unf_basic", true}, {"unf_full8", false}, {"sal_basic", true}, {"sal_full8", false}}, fixture);
}

// Nothing of an earlier file or setting survives into the next file.
TEST(SeqReaders, HeaderStateIsFreshForEachFile)
{
    // A single Reading goes through all the files on purpose: with a new one for each read,
    // leftovers could not show.
    Reading r;
    ASSERT_EQ(r.read(fixture("sal_basic")), pp::ReadOutcome::Read);
    // These nonzero values are the precondition of the test. Without them the zero of LSHOT1 after
    // the next file would prove nothing.
    EXPECT_EQ(r.data.hdr.LSHOT1, 3);
    EXPECT_EQ(r.data.hdr.MODHFS, 1);
    ASSERT_EQ(r.read(fixture("sal_full8")), pp::ReadOutcome::Read);
    EXPECT_EQ(r.data.hdr.L4FULL, 1);
    EXPECT_EQ(r.data.hdr.LSHOT1, 0);
    ASSERT_EQ(r.read(fixture("sal_numvar62")), pp::ReadOutcome::Read);
    EXPECT_EQ(r.data.hdr.L4FULL, 0);
    // Point and variable count from 1 here. The expected value is 620 + 2 + 0.5 = 622.5, which a
    // 4-byte real holds exactly, so a plain equality is right.
    EXPECT_EQ(r.data.curves.y(3, 62), 62 * 10 + 2 + 0.5);
    r.data.hdr.L4FULL = 1;  // as the settings file may leave it
    // Its data ends before the first point, so no value can overwrite an old time range: TMIN,
    // TMAX and TPOINT have to be cleared by the reader itself.
    ASSERT_EQ(r.read(fixture("unf_terminator_first")), pp::ReadOutcome::Read);
    EXPECT_EQ(r.data.hdr.L4FULL, 0);
    EXPECT_EQ(r.data.hdr.TMIN, 0.0);
    EXPECT_EQ(r.data.hdr.TMAX, 0.0);
    EXPECT_TRUE(r.data.curves.TPOINT.empty());
}

// ---- files written by gfortran's own sequential unformatted records ----

std::string gfortran()
{
    // Looks in two fixed folders, not along PATH. The empty string returned when neither has the
    // compiler is what SetUpTestSuite takes as "skip".
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"}) {
        const std::string p = std::string(dir) + "gfortran";
        if (std::filesystem::exists(p))
            return p;
    }
    return {};
}

// Compiles the Fortran writer once for the whole suite and lets each test run it with its own
// arguments. A null dir_ means that there is no compiler, and SetUp then skips the test.
class FortranFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Returning before dir_ is set is the signal to SetUp; creating the folder first would let
        // the tests run without a program.
        if (gfortran().empty())
            return;
        dir_ = std::make_unique<testsupport::TempDir>();
        const std::string exe = (dir_->path() / "write_unf").string();
        std::string out;
        if (runCommand({gfortran(), (sourceDir() / "tests/postproc/readers/fortran/write_unf.f90").string(), "-o",
                        exe},
                       &out) != 0)
            throw std::runtime_error("gfortran failed: " + out);
    }
    // Removes the folder, with the program and its files, as soon as the suite ends instead of at
    // the destruction of statics.
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override
    {
        if (!dir_)
            GTEST_SKIP() << "gfortran is not installed";
    }

    // A file written by the Fortran program: WIDTH NPTS MODHFS NENERG.
    static std::string write(const std::string& name, int width, int npts, int modhfs, int nenerg)
    {
        // The name alone decides the path, so tests that want separate files must pass separate
        // names. Failure throws because gtest's fatal assertions work only in functions returning
        // void, and this one returns a string.
        const std::string path = (dir_->path() / (name + ".pl4")).string();
        std::string out;
        if (runCommand({(dir_->path() / "write_unf").string(), path, std::to_string(width), std::to_string(npts),
                        std::to_string(modhfs), std::to_string(nenerg)},
                       &out) != 0)
            throw std::runtime_error("write_unf failed: " + out);
        return path;
    }

    static std::unique_ptr<testsupport::TempDir> dir_;
};

std::unique_ptr<testsupport::TempDir> FortranFiles::dir_;

TEST_F(FortranFiles, BothWidthsOf1500Points)
{
    for (const int width : {4, 8}) {
        Reading r;
        ASSERT_EQ(r.read(write("t" + std::to_string(width), width, 1500, 0, 0)), pp::ReadOutcome::Read);
        const auto& h = r.data.hdr;
        EXPECT_EQ(r.data.KFORM, 3);
        EXPECT_EQ(h.NPOINT, 1500);
        EXPECT_EQ(h.NUMVAR, 2);
        EXPECT_EQ(h.L4FULL, width == 8 ? 1 : 0);
        EXPECT_EQ(h.TMIN, 0.0);
        // Points lie 0.0001 apart from time 0, so the last is 1499 * 0.0001 = 0.1499. That has no
        // exact binary form and the 4-byte time differs from the 8-byte one, hence the tolerance.
        EXPECT_NEAR(h.TMAX, 0.1499, 1e-7);
        // The value 1520.5 is exact in both widths, so it can be compared without a tolerance.
        EXPECT_EQ(r.data.curves.y(1500, 2), 20 + 1500 + 0.5);
        // The comment, the progress line once, and the custom notice for 8-byte values.
        const std::string console = r.console.str();
        EXPECT_NE(console.find("COMMENT:ABC\n"), std::string::npos);
        EXPECT_NE(console.find("Reading         1000  points"), std::string::npos);
        // 1500 points pass the mark of 1000 but not that of 2000, so a second progress line would
        // be wrong.
        EXPECT_EQ(console.find("2000"), std::string::npos);
        // Compares two truth values, so the test fails both when the notice is missing for width 8
        // and when it appears for width 4. The wait goes with the notice.
        EXPECT_EQ(console.find(" CUSTOM PLOT FILE\n") != std::string::npos, width == 8) << console;
        EXPECT_EQ(r.waits.size(), width == 8 ? 1u : 0u);
        // NPOWER 1 with the block (3, 3): variable 2, a current, is an energy.
        EXPECT_EQ(h.NPOWER, 1);
        EXPECT_EQ(r.data.curves.LIST9[0], -2);
    }
}

TEST_F(FortranFiles, FrequencyScansExpandEachOutput)
{
    // The second number is the expected NUMVAR. The program's two outputs become two variables
    // each with MODHFS 1, 2 * 2 = 4, and four each with MODHFS 3, 2 * 4 = 8.
    for (const auto& [modhfs, numvar] : {std::pair{1, 4}, std::pair{3, 8}}) {
        Reading r;
        ASSERT_EQ(r.read(write("f" + std::to_string(modhfs), 4, 3, modhfs, 0)), pp::ReadOutcome::Read);
        EXPECT_EQ(r.data.hdr.NUMVAR, numvar);
        EXPECT_EQ(r.data.hdr.IHSPL4, 2);
        EXPECT_EQ(r.data.hdr.TMAX, 150.0);
        // With zero-based indexes, numvar / 2 - 1 is the last variable of the first output and
        // numvar / 2 the first of the second: 1 and 2 for four variables, 3 and 4 for eight.
        // Looking on both sides of the border shows that the names are repeated for each part of
        // an output.
        EXPECT_EQ(r.data.curves.BUS1[static_cast<std::size_t>(numvar / 2 - 1)], "BUSA  ");
        EXPECT_EQ(r.data.curves.BUS2[static_cast<std::size_t>(numvar / 2)], "BUSC  ");
        EXPECT_EQ(r.data.hdr.NTYPE9, numvar / 2);
    }
}

TEST_F(FortranFiles, SeveralRunsAreRefused)
{
    Reading r;
    EXPECT_EQ(r.read(write("m", 4, 2, 0, 12)), pp::ReadOutcome::MultiRun);
    EXPECT_NE(r.console.str().find("    It has    12 statistics simulations"), std::string::npos);
    // The Reading was new, so an empty TPOINT shows that none of the refused file's points was
    // stored.
    EXPECT_TRUE(r.data.curves.TPOINT.empty());
}

} // namespace

}  // namespace seq_readers_test
