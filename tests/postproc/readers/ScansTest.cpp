// The scan dumps: their text against dumps written by the fixture generator
// from the layouts alone, the pager started as an argument vector (the stub
// pager logs it), and the working folder left as it was.
#include "postproc/commands/console.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/Scans.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace scans_test {

namespace {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::sourceDir;
namespace fs = std::filesystem;

// Two folders keep the evidence apart: fixtures holds the plot file and the pager's log, while
// work is the console's working folder, so a test can list work and see what the dumps left there.
// The streams and the keyboard come before con because con is built from them.
struct ScanRun {
    testsupport::TempDir fixtures, work;
    pp::ScriptedLineSource keyboard;
    std::ostringstream out, err;
    pp::Console con{out, err, keyboard};
    pp::SharedData data;
    std::vector<std::string> shown;    // the dump as the pager got it
    std::vector<std::string> programs; // the program of each argument vector
    // Any other value is returned as the pager's exit status without starting a program; shown and
    // programs are filled all the same.
    int pagerStatus = -2;           // -2: run the stub pager

    // Generates the fixture, reads it into data and routes the console's programs to the recorder
    // below. Setup failures throw because gtest's fatal assertions cannot be used in a
    // constructor.
    explicit ScanRun(const std::string& fixture)
    {
        std::string log;
        if (runCommand({testsupport::python(), (sourceDir() / "tests/tools/gen_pl4_text.py").string(), fixture,
                        fixtures.path().string()},
                       &log) != 0)
            throw std::runtime_error(log);
        data.FILENAME = (fixtures / (fixture + ".csv")).string();
        data.KFORM = 11;
        std::ostringstream sink;
        const pp::ReaderIo io{sink, nullptr, false, {}};
        if (pp::readPlotFile(data, io) != pp::ReadOutcome::Read)
            throw std::runtime_error("fixture not read");
        con.workDir = work.path();
        ::setenv("PAGER_RECORD", (fixtures / "pager.argv").c_str(), 1);
        // The closure holds this, so a ScanRun must stay where it was built, neither copied nor
        // moved, as long as con is in use.
        con.runProgram = [this](const std::vector<std::string>& argv) {
            programs.push_back(argv.at(0));
            if (argv.at(0) == "clear")
                return 0;
            // The dump has to be read here, during the call: once the scan command returns its
            // file is gone from the working folder.
            shown.push_back(readFile(argv.at(1)));
            if (pagerStatus != -2)
                return pagerStatus;
            // Just the program is swapped for the stub; the arguments go through as the command
            // built them, so the log shows the real vector.
            std::vector<std::string> stub = argv;
            stub[0] = (sourceDir() / "tests/standins/pager/less").string();
            return pp::runArgv(stub);
        };
    }

    std::string argvLog() const { return readFile(std::getenv("PAGER_RECORD")); }

    // The generator's dumps for the window and curves.
    std::pair<std::string, std::string> expected(const std::string& fixture, const char* t1, const char* t2,
                                                 const char* curves)
    {
        // The expected dumps get a folder of their own, so they cannot add to what work holds.
        // Both are read into strings before dir is destroyed on return.
        testsupport::TempDir dir;
        std::string log;
        if (runCommand({testsupport::python(), (sourceDir() / "tests/tools/gen_pl4_text.py").string(), "scan",
                        fixture, t1, t2, curves, dir.path().string()},
                       &log) != 0)
            throw std::runtime_error(log);
        return {readFile(dir / "SCANPL4.XYZ"), readFile(dir / "SCANPLOT.XYZ")};
    }
};

TEST(Scans, DumpsEqualTheirLayoutsAndLeaveNoFile)
{
    ScanRun r("csv_full");
    // An earlier file of the dump's name is neither overwritten nor removed.
    testsupport::writeFile(r.work / "SCANPL4.XYZ", "the user's own file\n");
    const auto [pl4, plot] = r.expected("csv_full", "0.0001", "0.0008", "1,3");

    pp::SCANPL4(r.con, r.data, 1e-4, 8e-4);
    pp::SCANPLOT(r.con, r.data, {1, -3}, 1e-4, 8e-4);
    ASSERT_EQ(r.shown.size(), 2u);
    EXPECT_EQ(r.shown[0], pl4);
    // Points 1-4 straddle the window's start and point 9 is no whole group:
    // only points 5-8 appear.
    EXPECT_EQ(r.shown[1], plot);
    // These two look at the generator's text itself: equality alone would also hold if both sides
    // chose the same wrong group of points.
    EXPECT_NE(plot.find("4.00E-04"), std::string::npos);
    EXPECT_EQ(plot.find("8.00E-04"), std::string::npos);

    const std::string argv = r.argvLog();
    // SCANPL4.XYZ is taken, so that dump moves to the suffix _1, while SCANPLOT.XYZ is free and
    // keeps its plain name.
    EXPECT_EQ(argv, (r.work / "SCANPL4_1.XYZ").string() + "\n" + (r.work / "SCANPLOT.XYZ").string() + "\n");
    EXPECT_EQ(r.programs, (std::vector<std::string>{"less", "clear", "less", "clear"}));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(r.work.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"SCANPL4.XYZ"});
    EXPECT_EQ(readFile(r.work / "SCANPL4.XYZ"), "the user's own file\n");
    EXPECT_NE(r.out.str().find("Wait a moment, please...\n"), std::string::npos);
}

TEST(Scans, FewerThanFourPointsGiveCurveHeadersOnly)
{
    ScanRun r("csv_noheader");
    const auto [pl4, plot] = r.expected("csv_noheader", "0", "1", "1,2");
    pp::SCANPLOT(r.con, r.data, {1, 2}, 0.0, 1.0);
    pp::SCANPL4(r.con, r.data, 0.0, 1.0);
    ASSERT_EQ(r.shown.size(), 2u);
    // SCANPLOT runs first here, so its dump is shown[0], the reverse of the test above.
    EXPECT_EQ(r.shown[0], plot);
    EXPECT_EQ(plot, "        *** Begin next curve number  =   1\n        *** Begin next curve number  =   2\n");
    EXPECT_EQ(r.shown[1], pl4);
}

TEST(Scans, WithoutAPagerTheDumpGoesToTheConsole)
{
    ScanRun r("csv_noheader");
    // 127 is the status a shell gives for a command it cannot find.
    r.pagerStatus = 127;
    pp::SCANPL4(r.con, r.data, 0.0, 1.0);
    EXPECT_NE(r.out.str().find("cannot be started; the dump follows.\n" + r.shown.at(0)), std::string::npos)
        << r.out.str();
    EXPECT_TRUE(fs::is_empty(r.work.path()));
}

} // namespace

}  // namespace scans_test
