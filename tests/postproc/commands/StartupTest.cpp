// Start-up, file connection and the first prompt.
#include "postproc/commands/startup.h"
#include "postproc/commands/utilities.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace startup_test {

using pptest::Harness;
using testsupport::TempDir;

namespace {

// Runs the whole program in a folder of its own, with fakes in place of the format test and the
// readers. Arguments, keys and files have to be set up before `run`. The hooks hold `this`, so an
// object must not be copied or moved once it is built.
struct MurvainRun {
    TempDir dir;
    Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    std::vector<std::string> tested;
    std::vector<int> readKinds;
    int kind = 1;
    // Starts at a value the tests do not accept, so a run that never returned a code cannot pass
    // for success.
    int rc = -1;
    // Header a fake reader leaves behind.
    int npoint = 1001, ihspl4 = 0, modhfs = 0;
    double tmin = 0.0, tmax = 1.0e-3;

    MurvainRun()
    {
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain"};
        // The plot files in these tests hold a single "x", so the kind comes from `kind` and not
        // from the content. The path is noted to show which file was tested.
        hooks.TESTTI = [this](pp::Session&, pp::Console&, const std::string& p) {
            tested.push_back(p);
            return kind;
        };
        // Does the part of a reader that start-up depends on: it leaves a header behind, from
        // which the summary line and the axis limits are made.
        hooks.read = [this](pp::Session& s, pp::Console&, int k) {
            readKinds.push_back(k);
            s.shared.hdr.NPOINT = npoint;
            s.shared.hdr.IHSPL4 = ihspl4;
            s.shared.hdr.MODHFS = modhfs;
            s.shared.hdr.TMIN = tmin;
            s.shared.hdr.TMAX = tmax;
        };
    }
    void run() { rc = pp::runMurvain(s, h.con, hooks); }
    std::string log() const { return testsupport::readFile(dir / "murvain.log"); }
};

} // namespace

TEST(StartUp, SummaryLinesOfEachFileKind)
{
    struct Case { int ihspl4; int modhfs; int nolog; const char* line; const char* vars; int ntime; };
    // For an IHSPL4 of 3 the limits are exponents of ten: 0 and 3 are shown as 1 Hz and 1000 Hz.
    // MODHFS chooses the line on the variables, and the kind of axis chooses the time code 3, 6 or
    // 7.
    const Case cases[] = {
        {0, 0, 0, "      1001 Timepoints,  T-min, T-max(sec)   0.00000E+00   1.00000E-03\n", nullptr, 3},
        {2, 1, 0, "   1001 Freqpoints,  F-min, F-max  (Hz)   0.00000E+00   1.00000E-03\n",
         " Variables: Mag Angle Mag Angle...\n", 6},
        {3, 2, 1, " 1001 Freqpoints,  F-min, F-max  (Hz)   1.00000E+00   1.00000E+03\n",
         " Variables: Real Imag Real Imag...\n", 7},
        {2, 3, 0, "   1001 Freqpoints,  F-min, F-max  (Hz)   0.00000E+00   1.00000E-03\n",
         " Variables: Mag Angle Real Imag...\n", 6},
    };
    for (const Case& c : cases) {
        MurvainRun r;
        testsupport::writeFile(r.dir / "case.pl4", "x");
        r.ihspl4 = c.ihspl4;
        r.modhfs = c.modhfs;
        if (c.ihspl4 == 3) {
            r.tmin = 0.0;
            r.tmax = 3.0;
        }
        r.h.con.args = {"murvain", "case"};
        // Replaces the common reader because NOLOG lives in the header: it has to be set after the
        // header is cleared, or the clearing would wipe it. The case is captured by value and the
        // run by reference.
        r.hooks.read = [&r, c](pp::Session& s, pp::Console&, int) {
            s.shared.hdr = pp::PlotHeader();
            s.shared.hdr.NOLOG = c.nolog;
            s.shared.hdr.NPOINT = 1001;
            s.shared.hdr.IHSPL4 = r.ihspl4;
            s.shared.hdr.MODHFS = r.modhfs;
            s.shared.hdr.TMIN = r.tmin;
            s.shared.hdr.TMAX = r.tmax;
        };
        // Ends the run at the first PLOT: prompt, once the file has been connected.
        r.h.keys.push("stop");
        r.run();
        EXPECT_EQ(r.rc, 0);
        const std::string out = r.h.out.str();
        EXPECT_NE(out.find("File = case\n\n           === Ok, ready to connect case.pl4\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        if (c.vars) {
            EXPECT_NE(out.find(c.vars), std::string::npos);
        }
        // The summary goes to the log only while NOLOG is 0, but to the screen in both cases. The
        // line on the variables is for the screen alone.
        EXPECT_EQ(r.log().find(c.line) != std::string::npos, c.nolog == 0);
        if (c.vars) {
            EXPECT_EQ(r.log().find(c.vars), std::string::npos);
        }
        EXPECT_EQ(r.s.set.NTIME, c.ntime);
        EXPECT_EQ(r.s.shared.FILENAME, "case.pl4");
        EXPECT_EQ(r.s.shared.KFORM, 1);
        EXPECT_EQ(r.s.next.IWORK.size(), 1001u);
        // The limit is kept as read: for the logarithmic case it is the exponent 3, not 1000 Hz.
        EXPECT_DOUBLE_EQ(r.s.next.FTMAX, r.tmax);
        EXPECT_NE(out.find("\nLAST COMMAND:[]\nPLOT: "), std::string::npos);
    }
}

TEST(StartUp, KindFromTheLastPathComponent)
{
    struct Case { const char* name; int kind; };
    // Only the ending of the last component counts, in any letter case. A 0 means that the name
    // does not decide, as for a folder called "runs.csv" or a file named just ".csv", which has no
    // ending of its own.
    for (const Case c : {Case{"a.cfg", 9}, Case{"a.CFF", 10}, Case{"x/y.Pss", 8}, Case{"b.csv", 11},
                         Case{"runs.csv/case.pl4", 0}, Case{"data.cfg.d/case", 0}, Case{".csv", 0}, Case{"a.pl4", 0}})
        EXPECT_EQ(pp::kindFromExtension(c.name), c.kind) << c.name;

    // A ".pss" name gives its code without an existence test.
    MurvainRun p;
    p.h.con.args = {"murvain", "Missing.PSS"};
    p.h.keys.push("stop");
    p.run();
    EXPECT_EQ(p.s.shared.KFORM, 8);
    EXPECT_EQ(p.s.shared.FILENAME, "Missing.PSS");
    EXPECT_EQ(p.s.run.KFAMILY, 1);
    // The reader is called with code 8 although no such file was created.
    EXPECT_EQ(p.readKinds, std::vector<int>{8});

    // A folder named like a CSV file does not make the plot file in it one.
    MurvainRun f;
    std::filesystem::create_directories(f.dir / "runs.csv");
    testsupport::writeFile(f.dir / "runs.csv" / "Case.pl4", "x");
    f.h.con.args = {"murvain", "runs.csv/Case"};
    f.h.keys.push("stop");
    f.run();
    EXPECT_EQ(f.s.shared.FILENAME, "runs.csv/Case.pl4");
    // The name gave no kind, so the content test was asked once, with the full path and the added
    // ".pl4".
    ASSERT_EQ(f.tested.size(), 1u);
    EXPECT_EQ(f.tested[0], (f.dir / "runs.csv/Case.pl4").string());
}

TEST(StartUp, ProgramFolderFromTheRunningProgramAndLinuxName)
{
    // The shell's "_" may name anything; the folder is the running program's.
    const char* old = std::getenv("_");
    // Copied at once, because the setenv call below may invalidate the pointer that getenv
    // returned.
    const std::string saved = old ? old : "";
    ::setenv("_", "/nowhere/else/prog", 1);
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // The slash is kept, so a program at "/a/b/prog" gives "/a/b/" and a file name can be added
    // directly.
    EXPECT_EQ(pp::GETXDIR(), exe.substr(0, exe.rfind('/') + 1));
    // The environment belongs to the whole test process. A variable that was unset before must be
    // unset again, not left empty.
    if (old)
        ::setenv("_", saved.c_str(), 1);
    else
        ::unsetenv("_");
    EXPECT_EQ(pp::GETSYSOP(), "linux");
}

TEST(StartUp, CommandFileStart)
{
    MurvainRun r;
    // A comment line, a setting and a stop: the run can only end well with NX at 1280 if all three
    // were read from the file and the first was skipped.
    testsupport::writeFile(r.dir / "Cmds.txt", "c a comment\nset nx=1280\nstop\n");
    r.h.con.args = {"murvain", "@@Cmds.txt"};
    r.run();
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.s.set.NX, 1280);
    EXPECT_NE(r.h.out.str().find("OK, READING COMMANDS FROM Cmds.txt \n"), std::string::npos);
    EXPECT_TRUE(r.readKinds.empty());

    // Absent: the message names it and the file prompt comes again.
    MurvainRun m;
    m.h.con.args = {"murvain", "@@nothere.txt"};
    m.h.keys.push("END");
    m.run();
    EXPECT_EQ(m.rc, 0);
    const std::string out = m.h.out.str();
    const std::size_t msg = out.find("THE FILE nothere.txt DOESN'T EXIST!\n");
    ASSERT_NE(msg, std::string::npos);
    // The search starts at the message, so a prompt printed before it would not count.
    EXPECT_NE(out.find("SEND .PL4 FILE NAME [<CR> to PLOT: prompt, DIR, END] ", msg), std::string::npos);
}

TEST(StartUp, MissingPlotFileUnknownKindAndEndOfInput)
{
    MurvainRun m;
    m.h.con.args = {"murvain", "nofile"};
    m.run(); // the prompt then meets the end of input: ends as END, no hang
    EXPECT_EQ(m.rc, 0);
    EXPECT_NE(m.h.out.str().find("THE FILE nofile.pl4 DOESN'T EXIST!\n"), std::string::npos);
    // The pause after the message is recorded by the harness as 3 seconds.
    EXPECT_EQ(m.h.waits, std::vector<double>{3.0});

    MurvainRun u;
    testsupport::writeFile(u.dir / "odd.pl4", "x");
    // Kind 0 is the answer for a format nobody recognises. It is the one case here that ends with
    // a return code other than 0.
    u.kind = 0;
    u.h.keys.push("odd.pl4");
    u.run();
    EXPECT_NE(u.rc, 0);
    EXPECT_NE(u.h.out.str().find(" UNKNOWN FILE FORMAT\n"), std::string::npos);

    // Enter at the prompt: nothing read, the keyboard prompt follows; end of
    // input there ends the run.
    MurvainRun e;
    // Switched on beforehand to show that connecting without a file clears the plot switches to -1
    // as well.
    e.s.next.IBODE = 1;
    e.h.keys.push("");
    e.run();
    EXPECT_EQ(e.rc, 0);
    EXPECT_EQ(e.s.shared.hdr.NUMVAR, 0);
    // The open upper limit is a single-precision constant widened to double, so the expected value
    // is built the same way.
    EXPECT_DOUBLE_EQ(e.s.shared.hdr.TMAX, static_cast<double>(1.0e38f));
    EXPECT_EQ(e.s.next.IBODE, -1);
    EXPECT_EQ(e.s.run.IOPEN, 0);
    EXPECT_TRUE(e.readKinds.empty());
    EXPECT_NE(e.h.out.str().find("\nLAST COMMAND:[]\nPLOT: "), std::string::npos);
}

// --help and its short forms show the usage and end before anything is
// deleted or asked: no clean-up of earlier plots, no log, no file prompt.
TEST(StartUp, HelpWordsShowTheUsageAndTouchNothing)
{
    for (const char* word : {"--help", "-h", "-?", "/?"}) {
        SCOPED_TRACE(word);
        MurvainRun m;
        m.h.con.args = {"murvain", word};
        // A leftover that an ordinary start would delete, as CleanHonoursNoclean shows; finding it
        // afterwards proves that the help came before the clean-up.
        testsupport::writeFile(m.dir / "murvai01.png", "old");
        m.run();
        EXPECT_EQ(m.rc, 0);
        const std::string out = m.h.out.str();
        // rfind with position 0 can match only at the very start, so this also checks that nothing
        // is printed before the usage.
        EXPECT_EQ(out.rfind("Murvain: plots, analyses and exports", 0), 0u) << out;
        EXPECT_NE(out.find("Usage: murvain [FILE | @@COMMANDFILE]\n"), std::string::npos) << out;
        EXPECT_NE(out.find("HELP shows the\nhelp on the commands"), std::string::npos) << out;
        EXPECT_EQ(out.find("DOESN'T EXIST"), std::string::npos) << out;
        EXPECT_EQ(out.find("SEND .PL4 FILE NAME"), std::string::npos) << out;
        EXPECT_TRUE(m.tested.empty());
        EXPECT_TRUE(std::filesystem::exists(m.dir / "murvai01.png"));
        EXPECT_FALSE(std::filesystem::exists(m.dir / "murvain.log"));
    }
}

TEST(StartUp, DirAnswerOpensFromThatFolder)
{
    MurvainRun r;
    std::filesystem::create_directories(r.dir / "sub");
    testsupport::writeFile(r.dir / "sub" / "one.pl4", "x");
    // Three answers for three prompts: list the folder, take entry 1, then stop at PLOT:. The
    // chosen name is joined to the folder, giving "sub/one.pl4".
    r.h.keys = pp::ScriptedLineSource{"DIR sub/", "1", "stop"};
    r.run();
    EXPECT_EQ(r.s.shared.FILENAME, "sub/one.pl4");
    EXPECT_NE(r.h.out.str().find("[  1]:one.pl4"), std::string::npos);
}

TEST(StartUp, CleanHonoursNoclean)
{
    for (int noclean : {0, 1}) {
        MurvainRun r;
        std::string ini;
        for (int g = 0; g < 9; ++g) {
            ini += "c\n";
            // Index 4 is the fifth group, whose eighth field is NOCLEAN. Seven fields of ten
            // characters go before it, so the widths must stay exact or another setting would
            // receive the value.
            if (g == 4)
                ini += "         1         1         1         1         1         0         3" +
                       std::string(noclean ? "         1" : "         0") + "\n";
            else if (g < 2)
                ini += "       50.       50.        1.\n";
            else
                ini += "         1         1         1         1         0         1         0         1\n";
        }
        ini += "c\nhp2xx\nc\nedit\nc\n\n";
        testsupport::writeFile(r.dir / "murvain.ini", ini);
        for (const char* f : {"murvai01.png", "kizil999.aft", "save07.bin", "agfpl100", "SCANPL4.XYZ"})
            testsupport::writeFile(r.dir / f, "old");
        // Shares its stem with a plot file but has another ending, so it is the user's own and
        // must survive with either setting.
        testsupport::writeFile(r.dir / "murvai01.txt", "mine");
        r.h.keys.push("END");
        r.run();
        // Checked first, since the results on the files mean nothing if the setting was not read
        // from the text above.
        EXPECT_EQ(r.s.set.NOCLEAN, noclean);
        for (const char* f : {"murvai01.png", "kizil999.aft", "save07.bin", "agfpl100", "SCANPL4.XYZ"})
            EXPECT_EQ(std::filesystem::exists(r.dir / f), noclean == 1) << f;
        EXPECT_TRUE(std::filesystem::exists(r.dir / "murvai01.txt"));
        EXPECT_TRUE(std::filesystem::exists(r.dir / "murvain.log"));
    }
}

}  // namespace startup_test
