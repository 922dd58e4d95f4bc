// Every generated fixture, read through pp-storedump, gives the known-good
// dump: console lines, log lines, header state and store.
#include "tests/postproc/readers/Fixtures.h"

#include <gtest/gtest.h>

namespace golden_test {

using testsupport::binaryDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::sourceDir;

namespace {

// Runs the pp-storedump program on generated plot files and compares its whole output with stored
// text files. A table of cases drives one parameterized test, each case giving the input, whether
// the log is switched off, and the expected dump. A separate test cuts a good file short and
// checks the exit code and message.
struct GoldenCase {
    const char* fixture;
    bool nolog;
    // Base name of the expected text file. It is held apart from the fixture because clike_repair
    // and pisa_comments run twice, with and without the log, and each run has its own dump.
    const char* golden;
};

const GoldenCase kCases[] = {
    {"clike_basic", false, "clike_basic"},
    {"clike_full8", false, "clike_full8"},
    {"clike_power", false, "clike_power"},
    {"clike_fscan_mod3", false, "clike_fscan_mod3"},
    {"clike_fscan_mod2", false, "clike_fscan_mod2"},
    {"clike_ssomit", false, "clike_ssomit"},
    {"clike_busnums", false, "clike_busnums"},
    {"clike_partial", false, "clike_partial"},
    {"clike_repair", false, "clike_repair"},
    {"clike_repair", true, "clike_repair.nolog"},
    {"clike_equal_times", false, "clike_equal_times"},
    {"clike_untyped", false, "clike_untyped"},
    {"clike_nenerg", false, "clike_nenerg"},
    {"clike_backwards", false, "clike_backwards"},
    {"pisa_save", false, "pisa_save"},
    {"pisa_full8", false, "pisa_full8"},
    {"pisa_fscan14_mod3", false, "pisa_fscan14_mod3"},
    {"pisa_fscan15_mod3", false, "pisa_fscan15_mod3"},
    {"pisa_comments", false, "pisa_comments"},
    {"pisa_comments", true, "pisa_comments.nolog"},
    {"pisa_comments_zero", false, "pisa_comments_zero"},
    {"pisa_repair", false, "pisa_repair"},
    {"pisa_nenerg", false, "pisa_nenerg"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoldenCase; failures then show the golden's name.
void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.golden;
}

class StoreDump : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(StoreDump, MatchesGolden)
{
    const GoldenCase& c = GetParam();
    std::vector<std::string> argv{(binaryDir() / "tools/pp-storedump/pp-storedump").string()};
    if (c.nolog)
        argv.push_back("--nolog");
    // The first call to fixture() runs the generator script; later calls in the same process reuse
    // that folder. A failed generator throws here, before the tool is started.
    argv.push_back(readertest::fixture(c.fixture));
    std::string out;
    const int rc = runCommand(argv, &out, false);
    EXPECT_EQ(rc, 0);
    const std::string golden =
        readFile(sourceDir() / "tests/postproc/readers/golden" / (std::string(c.golden) + ".txt"));
    EXPECT_EQ(out, golden) << "fixture " << c.fixture;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StoreDump, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "clike_repair.nolog" becomes "clike_repair_nolog". The
                             // results must also stay unique across the table.
                             std::string n = info.param.golden;
                             for (char& ch : n)
                                 if (ch == '.')
                                     ch = '_';
                             return n;
                         });

TEST(StoreDumpTool, DamagedFileExitsWithMessageNamingTheFile)
{
    testsupport::TempDir dir;
    const auto path = dir / "short.pl4";
    std::string bytes = readFile(readertest::fixture("clike_basic"));
    // 30 bytes end inside the 47-byte header, which is what the message checked below reports.
    bytes.resize(30);
    testsupport::writeFile(path, bytes);
    std::string out;
    const int rc = runCommand({(binaryDir() / "tools/pp-storedump/pp-storedump").string(), path.string()}, &out);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find(path.string() + ": the file ends before its 47-byte header"), std::string::npos) << out;
}

} // namespace

}  // namespace golden_test
