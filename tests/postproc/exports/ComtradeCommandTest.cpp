// The COMTRADE command in the command loop: the first one announces and the
// next plot request writes the files instead of drawing; COMTRADE ALL writes
// every variable at once and leaves nothing pending, so the next request draws.
#include "postproc/commands/startup.h"
#include "postproc/exports/ComtradeWiring.h"
#include "postproc/readers/MurvainHooks.h"
#include "tests/postproc/commands/FakeRoutines.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace comtrade_command_test {

TEST(ComtradeCommand, PendingExportAndAllThenADrawing)
{
    testsupport::TempDir dir;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                                       "two_sine", dir.path().string()},
                                      &out),
              0)
        << out;
    pptest::Harness h;
    h.con.workDir = dir.path();
    h.con.programFolder = dir.path().string() + "/";
    h.con.args = {"murvain", "two_sine.pl4"};
    // A blank answer to the export's tags writes files beside the plot file.
    for (const char* k : {"COMTRADE", "#1", "GO", "", "COMTRADE ALL", "", "#1 2", "GO"})
        h.keys.push(k);
    pp::Session s;
    pp::ReaderHooks hooks;
    hooks.TESTTI = pp::testtiForMurvain;
    hooks.read = pp::readForMurvain;
    pptest::FakeRoutines f;
    pp::StudyRoutines study;
    pp::wireComtrade(hooks, f.r, study);
    EXPECT_EQ(pp::runMurvain(s, h.con, hooks, f.r, study), 0);
    EXPECT_EQ(f.names(), "GETVAR GETVAR COMPLOT"); // only the request after COMTRADE ALL draws
    EXPECT_EQ(f.last("COMPLOT").draw.NCURVE, 2);
    EXPECT_EQ(s.next.ICOMTR, -1);
    EXPECT_EQ(h.keys.left(), 0u);
    EXPECT_EQ(h.count("   ---  Instead, the next plot will be sent to IEEE PES-compatible disk files."), 2);
}

// Files named by a loop of links have no place to go: the export says so,
// writes nothing and leaves the links.
TEST(ComtradeCommand, FilesNamedByALoopOfLinksAreRefused)
{
    testsupport::TempDir dir;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                                       "two_sine", dir.path().string()},
                                      &out),
              0)
        << out;
    std::filesystem::create_symlink("two_sine.cfg", dir / "two_sine.cfg");
    pptest::Harness h;
    h.con.workDir = dir.path();
    h.con.programFolder = dir.path().string() + "/";
    h.con.args = {"murvain", "two_sine.pl4"};
    for (const char* k : {"COMTRADE ALL", ""})
        h.keys.push(k);
    pp::Session s;
    pp::ReaderHooks hooks;
    hooks.TESTTI = pp::testtiForMurvain;
    hooks.read = pp::readForMurvain;
    pptest::FakeRoutines f;
    pp::StudyRoutines study;
    pp::wireComtrade(hooks, f.r, study);
    pp::runMurvain(s, h.con, hooks, f.r, study);
    EXPECT_EQ(h.count("loop"), 1) << "the refusal names the loop";
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "two_sine.cfg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "two_sine.dat"));
}

// A frequency scan is refused, whether for the next request or ALL at once,
// and no file is written.
TEST(ComtradeCommand, AFrequencyScanIsRefusedWithItsReason)
{
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"COMTRADE", "#1 2", "GO", ""}, std::vector<std::string>{"COMTRADE ALL", ""}}) {
        testsupport::TempDir dir;
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                                           "exports_scan", dir.path().string()},
                                          &out),
                  0)
            << out;
        pptest::Harness h;
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", "exports_scan.pl4"};
        for (const std::string& k : keys)
            h.keys.push(k);
        pp::Session s;
        pp::ReaderHooks hooks;
        hooks.TESTTI = pp::testtiForMurvain;
        hooks.read = pp::readForMurvain;
        pptest::FakeRoutines f;
        pp::StudyRoutines study;
        pp::wireComtrade(hooks, f.r, study);
        EXPECT_EQ(pp::runMurvain(s, h.con, hooks, f.r, study), 0);
        EXPECT_EQ(h.count("The file holds a frequency scan: its points are frequencies in Hz"), 1) << keys[0];
        for (const char* ext : {".cfg", ".dat"})
            EXPECT_FALSE(std::filesystem::exists(dir / (std::string("exports_scan") + ext))) << keys[0] << ext;
    }
}

}  // namespace comtrade_command_test
