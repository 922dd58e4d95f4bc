// The studies of the plot path and their commands: sequence components
// against numpy (sequence_ref.py), their CSV file, the shaft window, SHAFT,
// TYPE through the stand-in pager.
#include "postproc/commands/command_loop.h"
#include "postproc/commands/plot_path.h"
#include "postproc/commands/study_commands.h"
#include "tests/postproc/commands/FakeRoutines.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/commands/OracleSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace study_commands_test {

using pptest::FakeRoutines;
using pptest::Harness;

namespace {

// Runs the sequence, shaft and pager commands on a session whose drawing routines are fakes, and
// compares what those fakes received with reference values. For a sequence case the rig goes
// through reference(), sequence(), request() and go() in that order: the curves must be stored and
// the order set before the plot is asked for, and COMPLOT then receives the calculated columns.
// The real sequenceComponents sits in the fake table, so the numbers are calculated while the
// drawing is recorded. The shaft and pager tests go through runCommand instead and look at what
// SHAFT or the pager was given.
struct Rig {
    Harness h;
    pp::Session s;
    FakeRoutines f;
    std::vector<std::vector<double>> want; // expected plot columns
    std::vector<double> last;             // |S0| |S1| |S2| of the last window

    Rig()
    {
        s.run.IOPEN = 1;
        s.run.KFAMILY = 1;
        s.shared.hdr.NOLOG = 1;
        f.r.sequence = pp::sequenceComponents;
    }
    void store(const std::vector<double>& t, const std::vector<std::vector<double>>& vars)
    {
        // Variables count from 1, so k = 1, 2, 3 gives PHA, PHB and PHC, the names the legends are
        // later expected to carry.
        pptest::storeCurves(s, t, vars, [](int k) { return "PH" + std::string(1, static_cast<char>('A' + k - 1)); });
    }
    void reference(const std::string& name)
    {
        pptest::OracleRows rows = pptest::runOracle("sequence_ref.py", name);
        want = rows["col"];
        // at(0) throws when the reference gave no such row, which stops the test before it
        // compares against nothing.
        last = rows["last"].at(0);
        store(rows["t"].at(0), rows["var"]);
    }
    void sequence(int order)
    {
        s.next.ISEQ = 1;
        // The sign travels in KSEQIN alone: order -1 gives KSEQ 1 and KSEQIN -1, and that pair is
        // what the RMS cases ask for.
        s.next.KSEQ = std::abs(order);
        s.next.KSEQIN = order;
    }
    void request(const std::string& line) { pp::plotRequest(s, h.con, f.r, line); }
    void go() { pp::GO(s, h.con, f.r); }
};

} // namespace

TEST(Sequence, ComponentsMatchNumpy)
{
    struct Case {
        const char* name;
        int order;
        int ntime;
        int strong; // the component that holds the amplitude, -1 none
    };
    // The "positive" data run with NTIME 3 and again with 4. The reference is called by name
    // alone, so both runs must give the same columns.
    const Case cases[] = {{"positive", 1, 3, 1}, {"negative", 1, 3, 2},   {"zero", 1, 3, 0},
                          {"unbalanced", 1, 3, -1}, {"fifth", 5, 3, 1}, {"positive", 1, 4, 1},
                          {"from1s", 1, 3, 1},  {"rms", -1, 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " NTIME " + std::to_string(c.ntime));
        Rig g;
        g.reference(c.name);
        g.s.set.NTIME = c.ntime;
        g.sequence(c.order);
        g.request("#1 2 3");
        g.go();
        const pptest::Call& d = g.f.last("COMPLOT");
        // ASSERT, because the loops below index the three columns and would read past the end if
        // fewer had been drawn.
        ASSERT_EQ(d.cols.size(), 3u);
        for (std::size_t m = 0; m < 3; ++m)
            for (std::size_t i = 0; i < g.want[m].size(); ++i)
                ASSERT_NEAR(d.cols[m][i], g.want[m][i], 1e-5) << "component " << m << " point " << i + 1;
        // last comes from the reference rows, so this checks that the case holds its amplitude
        // where intended: "negative" must give 0, 0, 100. Mixed and RMS cases have no single
        // strong component and pass by.
        if (c.strong >= 0) {
            for (int m = 0; m < 3; ++m)
                EXPECT_NEAR(g.last[static_cast<std::size_t>(m)], m == c.strong ? 100.0 : 0.0, 1e-4);
        }
        // The plot covers the whole store, from point 1 to NPOINT, including the opening stretch
        // where no full period lies behind a point.
        EXPECT_EQ(d.draw.IFIRST, 1);
        EXPECT_EQ(d.draw.ILAST, g.s.shared.hdr.NPOINT);
        EXPECT_EQ(pp::rtrim(d.draw.LEGEND[0]), "V0 PHA/PHB/PHC");
        EXPECT_EQ(pp::rtrim(d.draw.LEGEND[2]), "V2 PHA/PHB/PHC");
        EXPECT_NE(g.h.out.str().find("\nWait a moment, please. I am working...\n"), std::string::npos);
    }
}

TEST(Sequence, RmsValuesAreZeroOverTheFirstPeriod)
{
    Rig g;
    g.reference("rms");
    g.sequence(-1);
    g.request("#1 2 3");
    g.go();
    const pptest::Call& d = g.f.last("COMPLOT");
    for (std::size_t m = 0; m < 3; ++m) {
        // Indices 0 to 99 must be exactly 0, not merely close to it; index 100 is the first point
        // with a value.
        for (std::size_t i = 0; i < 100; ++i)
            ASSERT_EQ(d.cols[m][i], 0.0);
        EXPECT_GT(d.cols[m][100], 1.0); // RMS values: none negative, all well above 0
    }
}

TEST(Sequence, RefusalsDrawNothing)
{
    Rig two;
    two.reference("positive");
    two.sequence(1);
    two.request("#1 2");
    two.go();
    // GETVAR without COMPLOT shows that the curves were fetched and the refusal came before the
    // drawing. The wait of 3 seconds is recorded in waits.
    EXPECT_EQ(two.f.names(), "GETVAR");
    EXPECT_NE(two.h.out.str().find("No, I cannot calculate sequence values with   2 variables\n"), std::string::npos);
    EXPECT_EQ(two.h.waits, std::vector<double>{3.0});

    Rig shortFile; // 100 points a period, 100 points: not one period and a step
    std::vector<double> t;
    // 100 points lie 99 steps apart from first to last, 99 * 0.0002 = 0.0198 s, just short of the
    // 0.02 s that one period of 50 Hz takes.
    for (int i = 0; i < 100; ++i)
        t.push_back(i * 2e-4);
    shortFile.store(t, {t, t, t});
    shortFile.sequence(1);
    shortFile.request("#1 2 3");
    shortFile.go();
    EXPECT_EQ(shortFile.f.names(), "GETVAR");
    EXPECT_NE(shortFile.h.out.str().find("No, the curves do not span one period of       50.000 Hz"), std::string::npos)
        << shortFile.h.out.str();
}

TEST(Sequence, CsvFileOfTheComponents)
{
    // The number is padded to two digits but not cut, so 123 keeps all three.
    EXPECT_EQ(pp::sequenceFileName(7), "sequence07.csv");
    EXPECT_EQ(pp::sequenceFileName(123), "sequence123.csv");
    for (int width : {10, 7}) {
        SCOPED_TRACE(width);
        // A fresh directory for each width makes sequence01.csv the file of this pass and not a
        // leftover of the one before.
        testsupport::TempDir dir;
        Rig g;
        g.h.con.workDir = dir.path();
        g.reference("small");
        g.s.set.NCSV = width;
        g.s.set.NOCSV = 0;
        g.sequence(1);
        g.request("#1 2 3");
        g.go();
        const std::string name = "sequence-ncsv" + std::to_string(width) + ".csv";
        const auto golden = testsupport::sourceDir() / "tests/postproc/commands/golden" / name;
        const std::string got = testsupport::readFile(dir / "sequence01.csv");
        // With the variable set, to whatever value, the golden file is rewritten first and the
        // comparison below then reads back what was just written, so such a run accepts the
        // present output.
        if (std::getenv("RZ_UPDATE_GOLDEN"))
            testsupport::writeFile(golden, got);
        EXPECT_EQ(got, testsupport::readFile(golden));
    }
}

TEST(Shaft, WindowSwitchAndGo)
{
    Rig g;
    std::vector<double> t, y;
    for (int i = 0; i < 10; ++i) {
        t.push_back(i * 1e-3);
        y.push_back(i * 10.0);
    }
    g.store(t, {y, y});
    std::vector<double> got;
    int kfile = -1;
    // SHAFT only notes its input here. got and kfile are captured by reference and must outlive
    // the commands run below.
    g.f.r.SHAFT = [&](pp::Session&, pp::Console&, const std::vector<double>& v, int k) {
        got = v;
        kfile = k;
    };
    // Go reaches the real shaftWindow through this slot, which cuts out the time window and hands
    // the values to the fake SHAFT above.
    g.f.r.shaftGo = [&g](pp::Session& s, pp::Console& con) { pp::shaftWindow(s, con, g.f.r); };
    const pp::ReaderHooks hooks;
    const pp::StudyRoutines study;
    const pp::Routines routines{hooks, g.f.r, study};
    const auto run = [&](pp::Cmd cmd) { pp::runCommand(cmd, g.s, g.h.con, routines); };

    run(pp::Cmd::Shaft);
    EXPECT_EQ(g.h.out.str(), "  ---- Ok, begin shaft loss-of-life estimation.\n");
    g.request("#2");
    // Both ends of the window belong to it: 0.002 to 0.005 s at 1 ms a point takes indices 2 to 5,
    // hence 20, 30, 40, 50.
    g.s.shared.hdr.TMIN = 0.002;
    g.s.shared.hdr.TMAX = 0.005;
    g.s.run.KFILE = 1;
    run(pp::Cmd::Go);
    EXPECT_EQ(got, (std::vector<double>{20, 30, 40, 50}));
    EXPECT_EQ(kfile, 1);
    EXPECT_EQ(g.f.names(), "GETVAR"); // no plot

    // The study is still on and refuses two curves with this message, while the same selection is
    // plotted below once the study is cancelled.
    g.request("#1 2");
    run(pp::Cmd::Go);
    EXPECT_NE(g.h.out.str().find("  ---- graph is being aborted for lack of curves.\n"
                                 "  (Select using # or NAME command after CHOICE).\n"),
              std::string::npos);

    // The same command switches the study off when it is on, so the next Go draws the curves
    // already selected.
    run(pp::Cmd::Shaft);
    EXPECT_NE(g.h.out.str().find("  ---- Ok, cancel shaft loss-of-life estimation.\n"), std::string::npos);
    run(pp::Cmd::Go);
    EXPECT_EQ(g.f.names(), "GETVAR GETVAR COMPLOT"); // plots as usual again
}

TEST(Type, PagerGetsTheNameAsOneArgument)
{
    EXPECT_EQ(pp::typeArgv("notes.txt"), (std::vector<std::string>{"less", "notes.txt"}));
    // A name that starts with a dash gets "./" in front, otherwise less would take it for options.
    EXPECT_EQ(pp::typeArgv("-n file"), (std::vector<std::string>{"less", "./-n file"}));

    testsupport::TempDir dir;
    const std::string record = (dir / "pager.txt").string();
    Harness h;
    {
        const pptest::StandInPager pager(testsupport::sourceDir() / "tests/standins/pager", dir.path(), record);
        h.con.runProgram = pp::runArgv; // the real start, through PATH
        pp::Session s;
        const pp::ReaderHooks hooks;
        const pp::PlotRoutines plot;
        const pp::StudyRoutines study;
        const pp::Routines routines{hooks, plot, study};
        s.run.TYPED = "TYPE $(touch x)"; // as the loop hands "  TYPE $(touch x) {a comment" over
        pp::runCommand(pp::Cmd::Type, s, h.con, routines);
        s.run.TYPED = "type `touch y`; touch z";
        pp::runCommand(pp::Cmd::Type, s, h.con, routines);
        // Without a name the command asks for one. The answer keeps its capitals, and the prompt
        // shows up once in the output because the first two commands brought their names along.
        s.run.TYPED = "TYPE";
        h.keys.push("Notes.TXT");
        pp::runCommand(pp::Cmd::Type, s, h.con, routines);
    }
    EXPECT_EQ(testsupport::readFile(record), "$(touch x)\n`touch y`; touch z\nNotes.TXT\n");
    EXPECT_EQ(h.out.str(), "FILE TO SEE : ");
    // A shell would have run the touch commands inside the names and left these files behind.
    for (const char* f : {"x", "y", "z"})
        EXPECT_FALSE(std::filesystem::exists(dir / f)) << f;
}

}  // namespace study_commands_test
