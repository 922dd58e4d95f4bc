// The study and control commands against the recorder: each hand-over with
// what it reads, TRV by NOTRV, PCVP with the open file read again, SET and
// STOP.
#include "postproc/commands/study_commands.h"
#include "postproc/readers/MurvainHooks.h"
#include "tests/postproc/commands/SettingsText.h"
#include "tests/postproc/commands/StudyRig.h"

#include <gtest/gtest.h>

namespace control_commands_test {

namespace fs = std::filesystem;
using pptest::StudyRig;

// Each case gets its own rig, so calls() holds a single entry. KFILE, KAGF and NOLOG are set to
// values other than 0, so a handler that passed on zeros instead of the session's state would fail
// the string compare.
TEST(ControlCommands, HandOversPassTheLineAndTheirValues)
{
    struct Case {
        const char* typed;
        const char* routine;
    };
    // The typed word need not be the routine's name: PHASOR reaches HFASOR, while CMCP and a line
    // starting with 54321 both reach LEE54. The lower-case entries show that case does not matter
    // for the match, yet the line is recorded exactly as typed.
    const Case cases[] = {{"AGFPLOT fit.agf", "AGFPLOT"}, {"param cable.lis", "PARAM"}, {"DIBCLP", "DIBCLP"},
                          {"PHASOR case.lis", "HFASOR"},  {"sso x.lis", "SSO"},         {"CMCP", "LEE54"},
                          {"54321 stat.pl4", "LEE54"}};
    for (const Case& c : cases) {
        StudyRig r;
        r.s.run.KFILE = 1;
        r.s.cmds.KAGF = 4;
        r.s.shared.hdr.NOLOG = 1;
        r.send(c.typed);
        EXPECT_EQ(r.calls(), std::string(c.routine) + "(" + c.typed + " KFILE 1 KAGF 4 NOLOG 1)");
    }
}

// Every command that reads its line as typed (the study hand-overs, the shell
// words, TYPE) gets it as every other command does: cut before its "{"
// comment, and inside a LOOP with the pass number in its first "[]".
TEST(ControlCommands, TypedLinesLoseTheirCommentAndCarryThePassNumber)
{
    // The order counts: the command file is written from this table and the expected calls are
    // built from it in the same sequence.
    const std::pair<const char*, const char*> handOvers[] = {
        {"AGFPLOT", "AGFPLOT"}, {"PARAM", "PARAM"}, {"DIBCLP", "DIBCLP"}, {"PHASOR", "HFASOR"},
        {"SSO", "SSO"},         {"54321", "LEE54"}};
    std::string file = "LOOP 2\n";
    for (const auto& [word, routine] : handOvers)
        file += std::string(word) + " Run[].lis {a remark\n";
    // The blanks before "{" vary on purpose. "LINUX echo Lx[]   {x" must arrive as "echo Lx001",
    // so the blanks in front of the comment go with it.
    file += "OS echo Run[] {a remark\n! echo Bang[] {x\nLINUX echo Lx[]   {x\nTYPE Notes[].txt {x\nENDLOOP\n";
    StudyRig r;
    testsupport::writeFile(r.dir / "run.cmd", file);
    r.s.shared.FILENAME = "@" + (r.dir / "run.cmd").string();
    r.s.shared.OSNAME = "linux";
    pp::runCommandLoop(r.s, r.h.con, pp::NextPrompt::CommandFile, r.routines);

    // Hand-overs, shell lines and started programs are recorded in three separate lists, so the
    // order is checked within each list but not between them.
    std::string want, shell;
    std::vector<std::vector<std::string>> pager;
    // LOOP 2 puts its pass number in as three digits, so "Run[].lis" becomes Run001.lis and then
    // Run002.lis.
    for (const char* pass : {"001", "002"}) {
        for (const auto& [word, routine] : handOvers)
            want += std::string(want.empty() ? "" : "; ") + routine + "(" + word + " Run" + pass +
                    ".lis KFILE 1 KAGF 0 NOLOG 0)";
        shell += std::string("echo Run") + pass + "|echo Bang" + pass + "|echo Lx" + pass + "|";
        pager.push_back(pp::typeArgv(std::string("Notes") + pass + ".txt"));
        pager.push_back({"clear"}); // TYPE clears the console after the pager
    }
    EXPECT_EQ(r.calls(), want);
    std::string got;
    for (const std::string& l : r.h.shellLines)
        got += l + "|";
    EXPECT_EQ(got, shell);
    EXPECT_EQ(r.h.programs, pager);

    // No handler reads the line as it was read: LASTCMD is the prompt's.
    for (const auto& e : fs::recursive_directory_iterator(testsupport::sourceDir() / "postproc")) {
        const std::string name = e.path().filename().string();
        // This is a plain text search: even a remark naming LASTCMD in another .cpp file under
        // postproc fails the test. Headers are not searched.
        if (e.path().extension() != ".cpp" || name == "command_loop.cpp")
            continue;
        EXPECT_EQ(testsupport::readFile(e.path()).find("LASTCMD"), std::string::npos) << e.path();
    }
}

// The refused first TRV must leave KTRV at 0, so the three accepted ones count 1, 2, 3. Both
// variants share that counter, and of the values tried only NOTRV -1 selects TRV0.
TEST(ControlCommands, TrvNeedsAPlotAndChoosesItsVariantByNotrv)
{
    StudyRig r;
    r.timeStore(10, 1e-3, 2);
    r.s.next.NCURVE = 2;
    r.send("TRV");
    EXPECT_EQ(r.h.count("You must send \"GO\" command before \"TRV\""), 1);
    EXPECT_EQ(r.s.cmds.KTRV, 0);
    r.s.next.IGO = 1;
    for (int notrv : {1, -1, 0}) {
        r.s.set.NOTRV = notrv;
        r.send("trv");
    }
    EXPECT_EQ(r.calls(), "TRV(KTRV 1 NCURVE 2); TRV0(KTRV 2 NCURVE 2); TRV(KTRV 3 NCURVE 2)");
}

TEST(ControlCommands, PcvpDrawsTheSurfaceAndReadsTheOpenFileAgain)
{
    struct Case {
        int nosave, nognu, modhfs;
        const char* calls;
    };
    // NOSAVE 0 adds BIN2TXT before the surface and NOGNU 0 adds GWPLOT after it. With MODHFS 1
    // WTHD replaces WSURF, and GWPLOT is not called even though NOGNU is 0. The long decimal is
    // 0.02 rounded to single precision, so it is still in seconds although TSCALE is 1000.
    const Case cases[] = {
        {1, 1, 0, "LEE00(-2 NOSAVE 1); WSURF(21 3 NPLOT 1 N2    -B var -2 last 0.019999999552965164)"},
        {0, 0, 0,
         "LEE00(-2 NOSAVE 0); BIN2TXT(21 NPLOT 1); WSURF(21 3 NPLOT 1 N2    -B var -2 last 0.019999999552965164); "
         "GWPLOT(21 3 NPLOT 1 N2    -B var -2 last 0.019999999552965164)"},
        {1, 0, 1, "LEE00(-2 NOSAVE 1); WTHD(21 3 NPLOT 1 N2    -B var -2 last 60)"},
    };
    for (const Case& c : cases) {
        StudyRig r;
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(), "two_sine",
                                           r.dir.path().string()},
                                          &out),
                  0)
            << out;
        r.hooks.TESTTI = pp::testtiForMurvain;
        r.hooks.read = pp::readForMurvain;
        r.s.shared.FILENAME = (r.dir / "two_sine.pl4").string();
        r.s.shared.KFORM = pp::testtiForMurvain(r.s, r.h.con, r.s.shared.FILENAME);
        pp::connect(r.s, r.h.con, r.hooks);
        // Taken before PCVP runs, because the command reads the file into this same store; the
        // comparisons below need the state the first connect left.
        const pp::CurveStore fresh = r.s.shared.curves;
        const pp::PlotHeader freshHeader = r.s.shared.hdr;
        ASSERT_GE(freshHeader.NUMVAR, 2);
        // KPLOT 2 with SIGNC -1 is the "-2" in the expected calls. NCURVE, TSCALE and IXY get
        // values that differ from those checked at the end, so their reset is visible.
        r.s.next.NCURVE = 1;
        r.s.next.KPLOT[0] = 2;
        r.s.next.SIGNC[0] = -1.0;
        r.s.next.LEGEND[0] = "N2    -B";
        r.s.next.TSCALE = 1000.0;
        r.s.next.IXY = 1;
        r.s.set.NOSAVE = c.nosave;
        r.s.set.NOGNU = c.nognu;
        r.s.set.FREQFR = 60.0;
        r.s.shared.hdr.MODHFS = c.modhfs;
        r.send("PCVP");
        // two_sine: 21 points to 0.02 s (single precision).
        EXPECT_EQ(r.calls(), c.calls);
        EXPECT_EQ(r.s.shared.curves.YDATA, std::vector<double>(fresh.YDATA));
        EXPECT_EQ(r.s.shared.curves.TPOINT, std::vector<double>(fresh.TPOINT));
        EXPECT_EQ(r.s.shared.curves.BUS1, fresh.BUS1);
        EXPECT_EQ(r.s.shared.hdr.NPOINT, freshHeader.NPOINT);
        EXPECT_EQ(r.s.next.NCURVE, 0);
        EXPECT_EQ(r.s.next.TSCALE, 1.0);
        EXPECT_EQ(r.s.next.IXY, 0);
        // One message comes from the connect above, the other from PCVP reading the file again.
        EXPECT_EQ(r.h.count("=== Ok, ready to connect"), 2);
    }

    // Without a curve request PCVP stops at its message, before any routine is called.
    StudyRig none;
    none.send("PCVP");
    EXPECT_EQ(none.h.count("There are not curves to plot!"), 1);
    EXPECT_EQ(none.calls(), "");
}

TEST(ControlCommands, SetSwitchesAutomaticUnitsOffAndRereadsAfterEdit)
{
    StudyRig r;
    // Starts from the automatic state, so the 0 in IAUTOT can only come from the SET command.
    r.s.set.NTIME = -1;
    r.s.run.IAUTOT = 1;
    r.send("SET NTIME = 3");
    EXPECT_EQ(r.s.set.NTIME, 3);
    EXPECT_EQ(r.s.run.IAUTOT, 0);

    // The stub editor writes a settings file with another fundamental.
    StudyRig e;
    // The trailing slash is needed: the settings path expected below is this folder directly
    // followed by murvain.ini.
    e.s.run.XDIR = e.dir.path().string() + "/";
    e.h.con.runProgram = [&](const std::vector<std::string>& argv) {
        e.h.programs.push_back(argv);
        testsupport::writeFile(argv.at(1), pptest::iniText({{1, 2, "60."}, {3, 5, "1"}}));
        return 0;
    };
    // SET takes its answer EDIT from the command file. The console is given only the address of
    // the source, so it has to live until send returns.
    e.s.run.KFILE = 1;
    pp::ScriptedLineSource file{"EDIT"};
    e.h.con.setCommandFile(&file);
    e.send("SET");
    ASSERT_EQ(e.h.programs.size(), 1u);
    // The stub wrote to argv[1], so FREQFR 60 and NOSCREEN 1 below show that SET read that same
    // file after the editor returned.
    EXPECT_EQ(e.h.programs[0], (std::vector<std::string>{"edit", e.dir.path().string() + "/murvain.ini"}));
    EXPECT_EQ(e.s.set.FREQFR, 60.0);
    EXPECT_EQ(e.s.set.NOSCREEN, 1);
    EXPECT_EQ(e.s.run.KREREAD, 0);
    EXPECT_EQ(e.s.run.LASTCMD, "SET (EDIT)");
    EXPECT_EQ(e.s.run.KFILE, 0);
}

TEST(ControlCommands, StopLogsAndDeletesOnlyThisRunsFrames)
{
    StudyRig r;
    r.timeStore(20, 1e-3, 2);
    r.send("#1 2");
    r.send("GO");
    r.keys({"SAVE", "SAVE", "SAVE", "END"});
    r.send("CACHE");
    EXPECT_EQ(r.s.next.NCACHE, 3);
    // One number past the three frames saved here: deleting by the pattern save*.bin would take
    // this file too.
    testsupport::writeFile(r.dir / "save04.bin", "left by an earlier run");
    testsupport::writeFile(r.dir / "notes.txt", "x");
    // Caught by hand rather than with EXPECT_THROW so that the exit code can be checked; a STOP
    // that returns reaches ADD_FAILURE.
    try {
        r.send("STOP");
        ADD_FAILURE() << "STOP did not end the program";
    } catch (const pp::ProgramStop& stop) {
        EXPECT_EQ(stop.code(), 0);
    }
    for (const char* gone : {"save01.bin", "save02.bin", "save03.bin"})
        EXPECT_FALSE(fs::exists(r.dir / gone)) << gone;
    EXPECT_TRUE(fs::exists(r.dir / "save04.bin"));
    EXPECT_TRUE(fs::exists(r.dir / "notes.txt"));
    const std::string log = r.log();
    // The expected ending is 28 characters long, so a change to the text must change this number
    // too. The command is logged in lower case, padded to six characters.
    EXPECT_EQ(log.substr(log.size() - 28), "\nLAST COMMAND:[stop  ]\nSTOP\n");

    // After KILL of frame 1 only frame 2 is left to delete; NOLOG keeps the log quiet.
    StudyRig k;
    k.timeStore(20, 1e-3, 2);
    k.send("#1");
    k.send("GO");
    k.keys({"SAVE", "SAVE", "KILL", "1", "END"});
    k.send("CACHE");
    k.s.shared.hdr.NOLOG = 1;
    // Read after CACHE has done its own logging, so the comparison covers STOP alone.
    const std::string before = k.log();
    EXPECT_THROW(k.send("stop"), pp::ProgramStop);
    // The file must go although frame 1 no longer exists, so the deletion cannot rely on frames
    // numbered from 1 without gaps.
    EXPECT_FALSE(fs::exists(k.dir / "save02.bin"));
    EXPECT_EQ(k.log(), before);
}

}  // namespace control_commands_test
