// SSO: the steady-state solution table of generated listings against a
// golden and against the generator's numbers read back with Python's csv,
// the listing's names at the prompt and as argument, and the ends of a
// solution block.
#include "postproc/studies/Hfasor.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/Sso.h"
#include "tests/postproc/studies/FittingSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace sso_test {

namespace fs = std::filesystem;

namespace {

// Runs the SSO command on generated listings and checks the table it writes and the messages it
// prints. Each SsoRun generates its listings into a temporary folder of its own and makes that
// folder the console's work directory, so file names in a command resolve there. Prompt answers
// are queued before pp::SSO is called, because the call reads them as it runs. The screen text
// accumulates over the calls of one SsoRun, so a later search can also match an earlier call's
// message.
struct SsoRun {
    testsupport::TempDir dir;
    pptest::Harness h;
    explicit SsoRun(std::initializer_list<const char*> cases)
    {
        for (const char* c : cases)
            fittest::generate("gen_lis.py", {c, dir.path().string()});
        h.con.workDir = dir.path();
    }
    void sso(const std::string& line, std::initializer_list<const char*> answers = {})
    {
        for (const char* a : answers)
            h.keys.push(a);
        pp::SSO(line, 1, 0, h.con);
    }
    std::string screen() const { return h.out.str(); }
};

// Counts line ends and takes one off for the heading line: four line ends give 3 rows. A last line
// without its line end is not counted, and an empty text gives -1.
int rowsOf(const std::string& table)
{
    int n = 0;
    for (char c : table)
        n += c == '\n';
    return n - 1;
}

TEST(SsoTable, TwoBranchesGoldenAndReadBackByCsv)
{
    SsoRun r({"sso"});
    // The argument has no extension, and the listing read is sso.lis.
    r.sso("SSO sso");
    ASSERT_TRUE(fs::exists(r.dir / "sso.sso")) << r.screen();
    EXPECT_NE(r.screen().find("THE FILE sso.lis WAS CONVERTED TO sso.sso\n"), std::string::npos) << r.screen();
    const std::string table = testsupport::readFile(r.dir / "sso.sso");
    // The golden pins the exact text of the table; the script below checks its numbers against the
    // generator's JSON and reports agreement by exit status 0.
    fittest::golden("sso/sso.sso", table);
    std::string out;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/sso_check.py").string(),
                                       (r.dir / "sso.sso").string(), (r.dir / "sso.json").string()},
                                      &out),
              0)
        << out;
}

TEST(SsoTable, EndsOfTheSolutionBlock)
{
    struct Case {
        const char* name;
        int rows; // -1: no file
        const char* says;
    } cases[] = {
        {"sso_header", -1, "HAS THE STEADY-STATE SOLUTION HEADING BUT NO BRANCH IN ITS FIELDS"},
        {"sso_indented", 3, "WAS CONVERTED TO"},
        {"sso_cut", 1, "WAS CONVERTED TO"},
        {"sso_none", -1, "THE FILE sso_none.lis HOLDS NO STEADY-STATE SOLUTION"},
    };
    for (const auto& c : cases) {
        // A new run for each case keeps the screen text apart; two cases expect the same words,
        // which an earlier case's message would otherwise satisfy.
        SsoRun r({c.name});
        r.sso(std::string("SSO ") + c.name + ".lis");
        const fs::path out = r.dir / (std::string(c.name) + ".sso");
        EXPECT_NE(r.screen().find(c.says), std::string::npos) << r.screen();
        if (c.rows < 0) {
            EXPECT_FALSE(fs::exists(out)) << c.name;
            continue;
        }
        // Stops the test here, since the row count and the script both need the file.
        ASSERT_TRUE(fs::exists(out)) << c.name;
        const std::string table = testsupport::readFile(out);
        EXPECT_EQ(rowsOf(table), c.rows) << c.name << "\n" << table;
        std::string check;
        EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/sso_check.py").string(),
                                           out.string(), (r.dir / (std::string(c.name) + ".json")).string()},
                                          &check),
                  0)
            << c.name << check;
    }
}

TEST(SsoTable, NamesFromTheArgumentAndThePrompt)
{
    // case.out as argument is converted as it is named; at the prompt its
    // extension becomes .lis.
    SsoRun r({"sso"});
    fs::copy_file(r.dir / "sso.lis", r.dir / "case.out");
    fs::copy_file(r.dir / "sso.lis", r.dir / "a.b.lis");
    r.sso("SSO case.out");
    EXPECT_TRUE(fs::exists(r.dir / "case.sso"));
    // Removed so that the check after the prompt can tell whether case.sso was written again.
    fs::remove(r.dir / "case.sso");
    // The first answer becomes case.lis, which is not in the folder, so the prompt takes the
    // second, sso.out, and converts sso.lis.
    r.sso("SSO", {"case.out", "sso.out"});
    EXPECT_NE(r.screen().find("THE FILE case.lis NOT EXISTS\n"), std::string::npos) << r.screen();
    EXPECT_FALSE(fs::exists(r.dir / "case.sso"));
    EXPECT_NE(r.screen().find("THE FILE sso.lis WAS CONVERTED TO sso.sso"), std::string::npos);
    // The whole list is compared, so the two calls so far must have recorded exactly one pause
    // between them.
    EXPECT_EQ(r.h.waits, std::vector<double>{3.0}); // the pause after the message, on the test clock
    r.sso("SSO a.b.lis");
    EXPECT_TRUE(fs::exists(r.dir / "a.b.sso"));
    // The dot in the folder's name is not taken for the start of an extension.
    EXPECT_EQ(pp::ssoOutputName("dir.x/case"), "dir.x/case.sso");
    // END at the prompt, and the end of input there, write nothing.
    const auto before = std::distance(fs::directory_iterator(r.dir.path()), fs::directory_iterator());
    r.sso("SSO", {"END"});
    r.sso("SSO missing.lis");
    EXPECT_NE(r.screen().find("THE FILE missing.lis NOT EXISTS\n"), std::string::npos);
    // Compares the number of entries only, so a rewritten existing file would not show here.
    EXPECT_EQ(std::distance(fs::directory_iterator(r.dir.path()), fs::directory_iterator()), before);
    // A table that cannot be made: a message.
    SsoRun blocked({"sso"});
    // A folder already bearing the output's name makes opening it for writing fail, whatever the
    // user's permissions.
    fs::create_directory(blocked.dir / "sso.sso");
    blocked.sso("SSO sso.lis");
    EXPECT_NE(blocked.screen().find("THE FILE sso.sso CANNOT BE WRITTEN"), std::string::npos) << blocked.screen();
}

TEST(SsoTable, TheCommandInTheProgram)
{
    testsupport::TempDir dir;
    fittest::generate("gen_pl4.py", {"two_sine", dir.path().string()});
    fittest::generate("gen_lis.py", {"sso", dir.path().string()});
    // The second SSO has no argument and takes END as its prompt answer; the SET after it shows
    // that the program went on reading commands.
    fittest::ProgramRun run(dir.path(), "two_sine.pl4", "SSO sso\nSSO\nEND\nSET NOGRID = 0\n",
                            [](pp::StudyRoutines& st) { pp::wireSteadyState(st); });
    EXPECT_TRUE(fs::exists(dir / "sso.sso"));
    EXPECT_NE(testsupport::readFile(dir / "murvain.log").find("THE FILE sso.lis WAS CONVERTED TO sso.sso"),
              std::string::npos);
    EXPECT_EQ(run.s.set.NOGRID, 0);
}

} // namespace

}  // namespace sso_test
