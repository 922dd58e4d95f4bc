// DICE as a user runs it from a command file, over listings that
// tests/tools/gen_lis.py writes: console and log against goldens
// (RZ_UPDATE_GOLDEN=1 rewrites them), the settings that change what is
// printed and drawn, and the tables that cannot be read.
#include "postproc/commands/startup.h"
#include "postproc/multirun/Dice.h"
#include "postproc/plotkit/Recorder.h"
#include "postproc/readers/MurvainHooks.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/multirun/MultirunTestSupport.h"
#include "tests/postproc/plot/PlotTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace dice_test {

namespace fs = std::filesystem;

namespace {

void generate(const fs::path& dir)
{
    std::string out;
    for (const char* tool : {"gen_pl4.py", "gen_lis.py"}) {
        const std::vector<std::string> argv = {testsupport::python(),
                                               (testsupport::sourceDir() / "tests/tools" / tool).string(),
                                               tool == std::string("gen_pl4.py") ? "two_sine" : "all", dir.string()};
        if (testsupport::runCommand(argv, &out) != 0)
            throw std::runtime_error(out);
    }
}

// The program over a scratch folder, its keyboard closed after the lines
// given, commands and answers from the command file "dice.txt".
struct DiceRun {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pp::StudyRoutines study;
    int rc = -1;

    explicit DiceRun(const std::string& commands, std::vector<std::string> keys = {})
    {
        generate(dir.path());
        testsupport::writeFile(dir / "dice.txt", commands);
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", "two_sine.pl4"};
        h.keys.push("@dice.txt");
        for (std::string& k : keys)
            h.keys.push(std::move(k));
        hooks.TESTTI = pp::testtiForMurvain;
        hooks.read = pp::readForMurvain;
        pp::wireMultirun(study);
    }
    void run() { rc = pp::runMurvain(s, h.con, hooks, {}, study); }
    std::string screen() const { return scrub(h.out.str()); }
    std::string log() const { return scrub(testsupport::readFile(dir / "murvain.log")); }
    std::string scrub(std::string text) const
    {
        const std::string d = dir.path().string();
        for (std::size_t p = text.find(d); p != std::string::npos; p = text.find(d, p))
            text.replace(p, d.size(), "<dir>");
        return text;
    }
    std::string from(const std::string& text, const std::string& mark) const
    {
        const std::size_t at = text.find(mark);
        return at == std::string::npos ? std::string() : text.substr(at);
    }
};

const char* const kSettings = "SET NOSCREEN = 1\nSET NOGNU = 0\nSET NSTATI = 2\n";

} // namespace

TEST(Dice, TranscriptOfTheDialogue)
{
    DiceRun r(std::string(kSettings) +
                  // named on the line: node and current plotted, the rewind, the node again
                  "DICE case.lis\n\n\nABORT\n"
                  // the file prompt: a bare name, another extension, DIR without a choice, END
                  "DICE\ncase\nFILE\ncase.xyz\nFILE\nDIR\nEND\n"
                  // every table skipped for a whole pass
                  "DICE case.lis\nskip\nSKIP\n"
                  // the command file ends at the table prompt
                  "DICE case.lis\n",
              {"0"});
    // The file list shows in folder order: one listing keeps it fixed.
    for (const char* other : {"none", "badrow", "truncated", "onerow", "build"})
        fs::remove(r.dir / (std::string(other) + ".lis"));
    r.run();
    EXPECT_EQ(r.rc, 0);
    mrtest::golden("dice_console.txt", r.screen());
    mrtest::golden("dice_log.txt", r.log());
    EXPECT_EQ(r.s.next.NPLOT, 4);
    EXPECT_EQ(r.h.keys.left(), 0u); // DIR took its choice from the keyboard
}

TEST(Dice, TranscriptOfListingsAndFaults)
{
    DiceRun r(std::string(kSettings) +
              // no tables
              "DICE none.lis\n"
              // tables that cannot be read, the next one still offered
              "DICE badrow.lis\n\n\nABORT\n"
              "DICE truncated.lis\n\n"
              "DICE missing.lis\n"
              // one row; the second shot-count form, base 0, a blank row and a SUMMARY table
              "DICE onerow.lis\n\nABORT\n"
              "DICE build.lis\n\n\nABORT\n");
    r.run();
    EXPECT_EQ(r.rc, 0);
    mrtest::golden("faults_console.txt", r.screen());
    mrtest::golden("faults_log.txt", r.log());
    // Two drawings per plotted table: badrow's current (1), onerow (1), build (2).
    EXPECT_EQ(r.s.next.NPLOT, 8);
    EXPECT_TRUE(fs::exists(r.dir / "murvai07.gnu"));
    EXPECT_FALSE(fs::exists(r.dir / "murvai08.gnu")); // the probability plot has no script
    EXPECT_EQ(pp::rtrim(r.s.next.LEGEND[0]), "SUMMARY");
    EXPECT_EQ(r.h.count("THE FILE missing.lis  DOESN'T EXIST!"), 1);
    EXPECT_EQ(r.h.count("THE FILE missing.lis"), 1); // the screen only
    EXPECT_EQ(r.log().find("missing.lis  DOESN'T"), std::string::npos);
}

TEST(Dice, ABuiltInSolverListingSaysWhereItsStudyKeepsItsPeaks)
{
    // The built-in solver tabulates nothing; the user is pointed at where
    // a built-in study's peaks are, not at the engine's data case.
    DiceRun r(std::string(kSettings) + "DICE solver.lis\nDICE none.lis\n");
    testsupport::writeFile(r.dir / "solver.lis", "Rorazod Solver Dec, 17, 2026, 12:00:00\r\n"
                                                 "Number of nodes: 4\r\nNumber of timesteps: 400\r\n");
    r.run();
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.h.count("This listing is the built-in solver's, which writes no statistics tabulation:"), 1)
        << r.screen();
    EXPECT_EQ(r.h.count("Write Monte Carlo model"), 1);
    // An engine listing without tables keeps its own words.
    EXPECT_EQ(r.h.count("No statistics tabulation required in Zod data case,"), 1);
    EXPECT_EQ(r.s.next.NPLOT, 0);
}

TEST(Dice, SettingsChangeStatisticsAndDrawings)
{
    struct Case {
        const char* set;
        int plots;           // plot counter after node and current table
        bool block;          // statistics block of the node table
        const char* variance; // the node table's variance line ends so
        bool scripts;
    } cases[] = {
        {"SET NSTATI = 0\n", 2, true, "1.00000000E-02     9.80000000E-03 p.u.^2", true},
        {"SET NSTATI = 10\n", 4, false, "", true},
        {"SET NSTATI = -1\n", 4, true, "1.00000000E-02     9.80000000E-03 p.u.^2", true},
        {"SET NSTATI = 12\n", 4, true, "1.66666666E+09     1.63333333E+09 V^2", true},
        {"SET NSTATI = 2\nSET NOGNU = 1\n", 4, true, "1.66666666E+09     1.63333333E+09 V^2", false},
    };
    for (const Case& c : cases) {
        DiceRun r(std::string("SET NOSCREEN = 1\nSET NOGNU = 0\n") + c.set + "DICE case.lis\n\n\nABORT\n");
        r.run();
        const std::string out = r.screen();
        EXPECT_EQ(r.s.next.NPLOT, c.plots) << c.set;
        EXPECT_EQ(out.find("Grouped data") != std::string::npos, c.block) << c.set;
        if (c.block) {
            EXPECT_NE(out.find(std::string(c.variance) + "\n"), std::string::npos) << c.set << out;
        }
        EXPECT_EQ(fs::exists(r.dir / "murvai01.gnu"), c.scripts) << c.set;
    }
}

TEST(Dice, PhysicalUnitsScaleByTheBase)
{
    DiceRun r(std::string(kSettings) + "DICE case.lis\n\nABORT\n");
    r.run();
    const std::string out = r.screen();
    // base 408248.29: mean 1.5 p.u.; variance 0.01 times the base squared.
    EXPECT_NE(out.find("                        Mean =      6.12372435E+05     6.08289952E+05 V"), std::string::npos)
        << out;
    // The variance of volts is in square volts.
    EXPECT_NE(out.find("                    Variance =      1.66666666E+09     1.63333333E+09 V^2\n"), std::string::npos);
    // 2 % = mean + 2.0537494 deviations, in volts.
    EXPECT_NE(out.find("              2% overvoltage =      6.96216403E+05     6.91295480E+05 V"), std::string::npos);
}

TEST(Dice, NologOneKeepsTheScreenAndEmptiesTheLog)
{
    const std::string dialogue = "DICE case.lis\n\n\nABORT\n";
    DiceRun logged(std::string(kSettings) + "SET NOLOG = 0\n" + dialogue);
    DiceRun silent(std::string(kSettings) + "SET NOLOG = 1\n" + dialogue);
    logged.run();
    silent.run();
    const std::string mark = "  Zod engine listing";
    EXPECT_EQ(silent.from(silent.screen(), mark), logged.from(logged.screen(), mark));
    EXPECT_NE(logged.log().find("CHOOSE"), std::string::npos);
    EXPECT_EQ(silent.from(silent.log(), "DICE"), "");
    EXPECT_EQ(silent.log().find("Grouped data"), std::string::npos);
}

TEST(Dice, OneRowIsWidenedToThreeBars)
{
    plottest::InFolder dir;
    generate(dir.path());
    pptest::Harness h;
    pp::Session s;
    s.set.NSTATI = 1;
    s.set.NOSCREEN = 1;
    s.set.NOPNG = 0;
    s.run.LASTCMD = s.run.TYPED = "DICE onerow.lis";
    s.run.KFILE = 1;
    pp::ScriptedLineSource answers{"", "ABORT"};
    h.con.setCommandFile(&answers);
    plotkit::CallLog log;
    pp::DICE(s, h.con, {&log, true});
    const auto& t = s.study.DICETAB;
    ASSERT_EQ(t.n, 3);
    EXPECT_EQ(t.TABX, (std::vector<double>{0.25, 1.25, 2.25}));
    EXPECT_EQ(t.TABFRQ, (std::vector<double>{0, 200, 0}));
    // The probability plot drew the middle row only and left its ordinate.
    EXPECT_EQ(t.TABPCT[0], 100.0);
    EXPECT_EQ(t.TABPCT[2], 0.0);
    EXPECT_TRUE(plottest::has(log.lines(), "bars([0.25 1.25 2.25], [0 200 0], [0 0 0], 3)"));
    EXPECT_EQ(plottest::starting(log.lines(), "disfin(").size(), 2u);
    EXPECT_EQ(s.next.NPLOT, 2);
}

TEST(Dice, NamesAndShotCounts)
{
    plottest::InFolder dir;
    fs::create_directories(dir.path() / "d");
    fs::create_directories(dir.path() / "w");
    generate(dir.path() / "d");
    // A listing without any shot-count line.
    std::string text = testsupport::readFile(dir.path() / "d/case.lis");
    text.erase(text.find("  The case involves"), text.find('\n', text.find("  The case involves")) + 1 -
                                                       text.find("  The case involves"));
    testsupport::writeFile(dir.path() / "d/noshots.lis", text);
    struct Case {
        const char* line;
        std::vector<std::string> answers;
        const char* legend; // legend title of the first histogram; "" for none drawn
    } cases[] = {
        {"DICE ../d/case.lis", {"", "ABORT"}, "   200 Shots"},
        {"DICE", {"../d/case.xyz", "", "ABORT"}, "   200 Shots"},
        {"DICE", {"../d/case", "", "ABORT"}, "   200 Shots"},
        {"dice   ../d/build.lis  ", {"", "ABORT"}, "   150 Shots"},
        {"DICE ../d/noshots.lis", {"", "ABORT"}, "     0 Shots"},
        {"DICE", {"end"}, ""},
        {"DICE", {}, ""}, // the answers end at the file prompt
        {"DICE ../d/case.lis", {}, ""}, // ... or at the table prompt
    };
    for (const Case& c : cases) {
        pptest::Harness h;
        h.con.workDir = dir.path() / "w";
        pp::Session s;
        s.set.NOSCREEN = 1;
        s.set.NOPNG = 0;
        s.run.LASTCMD = s.run.TYPED = c.line;
        s.run.KFILE = 1;
        pp::ScriptedLineSource answers;
        for (const auto& a : c.answers)
            answers.push(a);
        h.con.setCommandFile(&answers);
        plotkit::CallLog log;
        pp::DICE(s, h.con, {&log, true});
        const auto titles = plottest::starting(log.lines(), "legtit(");
        if (*c.legend == 0) {
            EXPECT_TRUE(titles.empty()) << c.line;
        } else {
            ASSERT_FALSE(titles.empty()) << c.line << h.out.str();
            EXPECT_EQ(titles[0], std::string("legtit(\"") + c.legend + "\")") << c.line;
        }
        EXPECT_EQ(answers.left(), 0u) << c.line;
    }
}

}  // namespace dice_test
