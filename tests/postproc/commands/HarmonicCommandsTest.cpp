// FOURIER, HARTLEY, THD and FILTER against recording fakes: the windows and
// frequency-scan tables come from harmonic_oracle.py, written from the rules.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/plotkit/Recorder.h"
#include "tests/postproc/commands/StudyRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace harmonic_commands_test {

namespace fs = std::filesystem;
using pptest::StudyRig;

namespace {

std::vector<std::vector<double>> oracle(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{testsupport::python(),
                                  (testsupport::sourceDir() / "tests/postproc/commands/harmonic_oracle.py").string()};
    // The first argument picks the table: "window" for the one-period bounds, "store" for the scan
    // data, "scan" for the expected analysis input.
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that returns
    // a value.
    EXPECT_EQ(testsupport::runCommand(argv, &out, false), 0) << out;
    std::vector<std::vector<double>> rows;
    std::istringstream in(out);
    // Each output line becomes one row, read as blank-separated numbers up to the first item that
    // is not a number. Rows may differ in length.
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::vector<double> row;
        for (double v; l >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// The 501-point time fixture of the oracle, curve 1 requested.
void timeRig(StudyRig& r, int ncurve = 1)
{
    // Times run from 0 to 500 * 1e-4 = 0.05 s. At 50 Hz a period is 0.02 s or 200 steps, so the
    // store holds two and a half periods.
    r.timeStore(501, 1e-4, 3);
    r.s.set.FREQFR = 50.0;
    r.s.next.NCURVE = ncurve;
    for (int j = 0; j < ncurve; ++j)
        r.s.next.KPLOT[j] = j + 1;
}

// The oracle's scan store: 5 frequencies, 8 variables (4 node voltages, 4 currents).
void scanRig(StudyRig& r, int modhfs, int k1)
{
    // Row 0 holds the five frequencies and row k the five values of variable k, which is why the
    // variable loop below can use k directly as row index.
    const auto rows = oracle({"store"});
    auto& c = r.s.shared.curves;
    auto& h = r.s.shared.hdr;
    c.allocate(5, 8);
    h.NPOINT = 5;
    h.NUMVAR = 8;
    // This value makes the commands treat the store as a frequency scan instead of a time record;
    // FILTER refuses the store of timeRig, which does not set it.
    h.IHSPL4 = 2;
    h.MODHFS = modhfs;
    h.NTYPE4 = 4;
    h.NTYPE9 = 4;
    for (int i = 0; i < 5; ++i)
        c.TPOINT[static_cast<std::size_t>(i)] = rows[0][static_cast<std::size_t>(i)];
    for (int k = 1; k <= 8; ++k) {
        // Every variable gets its own pair of names, so the legend built from them tells which
        // variable was taken.
        c.BUS1[static_cast<std::size_t>(k - 1)] = "B" + std::to_string(k);
        c.BUS2[static_cast<std::size_t>(k - 1)] = "C" + std::to_string(k);
        for (int i = 1; i <= 5; ++i)
            c.yRef(i, k) = rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(i - 1)];
    }
    // One curve is requested; the analysis itself adds the partner variable to the request.
    r.s.next.NCURVE = 1;
    r.s.next.KPLOT[0] = k1;
}

} // namespace

TEST(HarmonicCommands, FourierWindowsFollowTheRules)
{
    struct Case {
        const char* answer;
        double t0, freq; // what the oracle is asked
        double freqfrAfter;
        bool logsPair;
    };
    // The answer is start time, frequency and step. A blank line keeps start 0 and the 50 Hz
    // setting, and a frequency of 0 keeps the setting too. In the last case the period would end
    // at 0.045 + 0.02 = 0.065 s, past the 0.05 s of data.
    const Case cases[] = {
        {"", 0.0, 50.0, 50.0, false},
        {"0.02 60 0", 0.02, 60.0, 60.0, true},
        {"0.02 0", 0.02, 50.0, 50.0, true},
        {"0.01234 50", 0.01234, 50.0, 50.0, true},
        {"0.045 50", 0.045, 50.0, 50.0, true}, // the period runs past FTMAX
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        StudyRig r;
        timeRig(r);
        r.keys({c.answer});
        r.send("FOURIER");
        // The row holds the index ICERO, the period and point counts, the start and end times, the
        // time step, and last a flag that is nonzero when the window must be refused.
        const auto o = oracle({"window", pptest::num(c.t0), pptest::num(c.freq)})[0];
        const int icero = static_cast<int>(o[0]), iperiod = static_cast<int>(o[1]), ipoints = static_cast<int>(o[2]);
        // Flushed first so that the log read next has everything written so far.
        r.h.con.flush();
        const std::string log = r.log();
        EXPECT_NE(log.find("ICERO,IPERIOD,IPOINTS,TIME0,TIME0+PERIOD,DELTAT\n" +
                           pp::fformat("(3I6,3(1P,E16.6))", {icero, iperiod, ipoints, o[3], o[4], o[5]})),
                  std::string::npos)
            << log;
        // The pair is logged when the user typed values and left out for a blank answer.
        EXPECT_EQ(log.find("TIME0, FREQFR ") != std::string::npos, c.logsPair);
        EXPECT_EQ(r.s.set.FREQFR, c.freqfrAfter);
        // The plot number advances even when the window is then refused.
        EXPECT_EQ(r.s.next.NPLOT, 1);
        if (o[6] != 0.0) {
            EXPECT_EQ(r.calls(), "");
            EXPECT_EQ(r.h.count("is refused"), 1);
        } else {
            // The point count passed on is IPOINTS, not IPERIOD, followed by the start and end of
            // the window.
            EXPECT_EQ(r.calls(), "fourierPeriod(" + std::to_string(icero) + " " + std::to_string(ipoints) + " " +
                                     pptest::num(o[3]) + " " + pptest::num(o[4]) + ")");
        }
    }
}

TEST(HarmonicCommands, NegativeStartSlidesAndBlankKeepsTheSetting)
{
    StudyRig r;
    timeRig(r, 2);
    r.s.set.FREQFR = 60.0;
    // A negative start asks for the sliding analysis instead of one period; 50 replaces the
    // setting of 60 and 4 becomes the step.
    r.keys({"-1 50 4"});
    r.send("fourier");
    EXPECT_EQ(r.calls(), "SLIDE(freq 50 KSTEP 4 ITHD -1 NPLOT 1 XAXTIT Time (s))");
    EXPECT_EQ(r.s.set.FREQFR, 50.0);
    // The arrays hold both curves with their multipliers, in seconds.
    EXPECT_EQ(r.f.calls[0].cols.size(), 2u);
    EXPECT_DOUBLE_EQ(r.f.calls[0].x[100], 100 * 1e-4);
    // Indices 1 and 10 count from zero, so this is curve 2 at point 11: 2 + sin(11 / 7), just
    // under 3.
    EXPECT_DOUBLE_EQ(r.f.calls[0].cols[1][10], 2 + std::sin(11 / 7.0));

    StudyRig h;
    timeRig(h);
    // A frequency of 0 keeps the 50 Hz setting and a missing step becomes 1. HARTLEY slides
    // through the same call as FOURIER.
    h.keys({"-2 0"});
    h.send("HARTLEY");
    EXPECT_EQ(h.calls(), "SLIDE(freq 50 KSTEP 1 ITHD -1 NPLOT 1 XAXTIT Time (s))");

    StudyRig one;
    timeRig(one);
    one.keys({""});
    one.send("HARTLEY");
    // The 200 is one 50 Hz period in steps of the store: 0.02 / 1e-4.
    EXPECT_EQ(one.calls(), "HARTLEY(2 200); HHPLOT");

    StudyRig none;
    none.send("FOURIER");
    EXPECT_EQ(none.h.count("THERE ARE NOT CURVE TO ANALYSE!"), 1);
    // With no curve requested the command stops before it counts a plot.
    EXPECT_EQ(none.s.next.NPLOT, 0);
}

TEST(HarmonicCommands, AbortInACommandFileGoesToTheKeyboard)
{
    StudyRig r;
    timeRig(r);
    const fs::path cmd = r.dir / "run.cmd";
    // The abort answers FOURIER's question. The two lines after it are there to prove that the
    // rest of the file is dropped.
    testsupport::writeFile(cmd, "fourier\nabort\n#1\ngo\n");
    r.s.shared.FILENAME = "@" + cmd.string();
    // Records any curve request that gets through, so an empty call list shows that "#1" was never
    // run.
    r.f.r.GETVAR = [&](pp::Session&, pp::Console&, const std::string& line, pp::CurveList&, pp::SignList&) {
        r.f.calls.push_back({"GETVAR", line, {}, {}, {}});
        return 0;
    };
    pp::runCommandLoop(r.s, r.h.con, pp::NextPrompt::CommandFile, r.routines);
    EXPECT_EQ(r.calls(), "");
    EXPECT_EQ(r.s.run.KFILE, 0);
    // The plot was counted and its 501 rows were filled before the question was asked, so the
    // abort leaves both in place.
    EXPECT_EQ(r.s.next.NPLOT, 1);
    EXPECT_EQ(r.s.shared.plot.rows, 501);
}

TEST(HarmonicCommands, ScanTablesMatchTheOracle)
{
    struct Case {
        int modhfs, k1, derate;
    };
    // Node voltages are variables 1 to 4: their table draws the bars (1).
    for (const Case c : {Case{0, 2, 1}, Case{1, 3, 1}, Case{2, 1, 1}, Case{3, 1, 1}, Case{3, 3, 1}, Case{1, 5, 0},
                         Case{2, 7, 0}}) {
        SCOPED_TRACE(std::to_string(c.modhfs) + " " + std::to_string(c.k1));
        StudyRig r;
        scanRig(r, c.modhfs, c.k1);
        // With derating allowed, the flag in the recorded call depends on the kind of variable
        // alone: 1 for variables 1 to 4, 0 for the currents 5 and 7.
        r.s.set.NODERATE = 0;
        r.send("FOURIER");
        ASSERT_EQ(r.calls(), "IDFOURD(5 derate " + std::to_string(c.derate) + ")");
        const pptest::Call& call = r.f.calls[0];
        ASSERT_EQ(call.cols.size(), 4u);
        ASSERT_EQ(call.cols[0].size(), 2001u);
        const auto want = oracle({"scan", std::to_string(c.modhfs), std::to_string(c.k1)});
        // The columns have 2001 rows, but only the first five carry scan frequencies, and the
        // oracle gives three columns for them. The tolerance is absolute near zero and relative
        // for large values: about 1e-9 for a value of 1000.
        for (std::size_t i = 0; i < 5; ++i)
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(call.cols[k][i], want[i][k], 1e-12 * (1 + std::abs(want[i][k]))) << i << " " << k;
        // The variable after the requested one has joined the request as its partner.
        EXPECT_EQ(r.s.next.KPLOT[1], c.k1 + 1);
        // The first name fills six columns before the dash, so variable 2 reads "B2", four blanks,
        // "-C2".
        EXPECT_EQ(pp::rtrim(r.s.next.LEGEND[0]), "B" + std::to_string(c.k1) + "    -C" + std::to_string(c.k1));
    }

    StudyRig even;
    // Storage mode 1 holds variables in pairs, so a request must start on an odd number; mode 0
    // accepted variable 2 in the table above.
    scanRig(even, 1, 4);
    even.send("FOURIER");
    EXPECT_EQ(even.calls(), "");
    EXPECT_EQ(even.h.count("\nYour choice must be odd\n\n"), 1);
    // The refused choice has still used up a plot number.
    EXPECT_EQ(even.s.next.NPLOT, 1);

    StudyRig hartley;
    scanRig(hartley, 1, 4);
    hartley.send("HARTLEY");
    EXPECT_EQ(hartley.h.count("YOUR CHOICE MUST BE ODD"), 1);

    StudyRig built;
    scanRig(built, 2, 1);
    built.send("HARTLEY");
    EXPECT_EQ(built.calls(), "");
    // HARTLEY on a scan fills the same 2001-row table but starts no analysis routine.
    EXPECT_EQ(built.s.shared.plot.rows, 2001);

    StudyRig big;
    // One point more than the 2001 rows of the table, so the analysis has to be refused.
    big.timeStore(2002, 1.0, 2);
    big.s.shared.hdr.IHSPL4 = 2;
    big.s.next.NCURVE = 1;
    big.s.next.KPLOT[0] = 1;
    big.send("FOURIER");
    EXPECT_EQ(big.calls(), "");
    EXPECT_EQ(big.h.count("The analysis is not made."), 1);
}

TEST(HarmonicCommands, HarmonicSourceModeWritesOneCardFilePerCurve)
{
    StudyRig r;
    r.timeStore(501, 1e-4, 3, 9);
    r.s.next.NCURVE = 3;
    for (int j = 0; j < 3; ++j)
        r.s.next.KPLOT[j] = j + 1;
    r.s.next.IHSRC = 1;
    r.s.set.FREQFR = 50.0;
    // Puts the real routine in place of the recording fake, since the card files checked below
    // come from it.
    r.f.r.fourierSources = pp::fourierSources;
    r.keys({""});
    // GO in harmonic-source mode comes here.
    ASSERT_TRUE(r.f.r.harmonicSources);
    r.f.r.harmonicSources(r.s, r.h.con);
    EXPECT_EQ(r.h.count("To calculate HFS sources. But FOURIER first..."), 1);
    // Ends at the number of curves handled, one card file for each of the three.
    EXPECT_EQ(r.s.next.KHSRC, 3);
    for (const char* name : {"hsourc01.pch", "hsourc02.pch", "hsourc03.pch"})
        EXPECT_TRUE(fs::exists(r.dir / name)) << name;
    // Current sources: the card file says so through the source kind.
    EXPECT_EQ(r.s.next.IHSRC, 1);
}

TEST(HarmonicCommands, ThdNeedsAPlotAndRunsTheSlidingAnalysis)
{
    StudyRig r;
    timeRig(r);
    r.send("THD");
    EXPECT_EQ(r.h.count("You must send \"GO\" command before \"THD\""), 1);
    EXPECT_EQ(r.calls(), "");

    // Before any dialogue: the setting.
    r.s.next.IGO = 1;
    r.s.set.FREQFR = 60.0;
    r.send("THD 4");
    // The THD argument becomes the step, and ITHD 1 marks the run, where FOURIER's own sliding
    // analysis passes -1. The refused THD above took no plot number, so this is plot 1.
    EXPECT_EQ(r.calls(), "SLIDE(freq 60 KSTEP 4 ITHD 1 NPLOT 1 XAXTIT Time (s))");
    EXPECT_EQ(r.h.count("OK, next plot is THD plot.\n\n"), 1);
    EXPECT_EQ(r.s.next.IGO, 0);
    // The mark lasts for this run alone; left at 1 it would turn a later sliding FOURIER into a
    // THD run.
    EXPECT_EQ(r.s.cmds.ITHD, -1);
    EXPECT_EQ(r.s.next.PTMAX, r.s.next.FTMAX);
    // The next command that needs a plot asks for GO again.
    r.send("TRV");
    EXPECT_EQ(r.h.count("You must send \"GO\" command before \"TRV\""), 1);

    // After a dialogue at 50 Hz with a zero start: that frequency, step at least 1.
    r.keys({"0 55"});
    r.send("FOURIER");
    // The THD run cleared IGO, so it has to be set again here.
    r.s.next.IGO = 1;
    r.send("thd -3");
    EXPECT_EQ(r.f.calls.back().name, "SLIDE");
    // The frequency is the 55 typed in the FOURIER dialogue, and the step -3 is raised to 1. It is
    // plot 3: THD was the first and FOURIER the second.
    EXPECT_EQ(r.f.calls.back().args, "freq 55 KSTEP 1 ITHD 1 NPLOT 3 XAXTIT Time (s)");

    StudyRig none;
    none.send("THD");
    EXPECT_EQ(none.h.count("There are not curves to plot!"), 1);
}

TEST(HarmonicCommands, FilterRefusalsAndCounters)
{
    StudyRig r;
    timeRig(r);
    // Each refusal is cured before the next try, so the checks are met in turn: a scan store, a
    // suitable storage mode, a requested curve, then a GO.
    r.send("FILTER");
    EXPECT_EQ(r.h.count("FILTER requires FREQUENCY SCAN .pl4 file"), 1);
    scanRig(r, 0, 1);
    r.send("FILTER");
    EXPECT_EQ(r.h.count("FILTER requires POLAR, RECTANGULAR, or BOTH... .pl4 FILE"), 1);
    scanRig(r, 1, 1);
    r.s.next.NCURVE = 0;
    r.send("FILTER");
    EXPECT_EQ(r.h.count("There are not curves to plot!"), 1);
    r.s.next.NCURVE = 1;
    r.send("FILTER");
    EXPECT_EQ(r.h.count("You must send \"GO\" command before \"FILTER\""), 1);
    EXPECT_EQ(r.calls(), "");
    r.s.next.IGO = 1;
    r.send("FILTER 3");
    r.send("filter");
    r.send("filter -2");
    // KFILT numbers the filter runs of the session, and refused tries do not count. NFILT is the
    // argument, or 1 when it is missing or below 1. One GO serves all three runs, whereas THD uses
    // its GO up.
    EXPECT_EQ(r.calls(), "XFILTER(KFILT 1 NFILT 3); XFILTER(KFILT 2 NFILT 1); XFILTER(KFILT 3 NFILT 1)");
}

namespace {

// Marks each picture on the screen where it starts, so that pictures and
// the scripts' messages show in one order.
struct PictureMarks : plotkit::Recorder {
    explicit PictureMarks(std::ostream& o) : out(o) {}
    std::ostream& out;
    void record(std::string line) override
    {
        // Searching backwards from position 0 matches only at the start of the line, so the text
        // "setfil(" further inside a record is ignored.
        if (line.rfind("setfil(", 0) == 0)
            out << "[" << line << "]\n";
    }
};

} // namespace

TEST(HarmonicCommands, OnePeriodCallOrderBySwitches)
{
    struct Case {
        int nognu, noderate, type;
        const char* order;
    };
    // NOGNU = 1 drops both scripts, while -1 drops only the one for the derate plot. NODERATE = 1
    // removes the derate picture together with its script, and so does a store of type 4.
    const Case cases[] = {
        {0, 0, 9, "FFPLOT GFFPLOT DERATE GDERATE"},
        {1, 0, 9, "FFPLOT DERATE"},
        {-1, 0, 9, "FFPLOT GFFPLOT DERATE"},
        {0, 1, 9, "FFPLOT GFFPLOT"},
        {0, 0, 4, "FFPLOT GFFPLOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        StudyRig r;
        r.timeStore(501, 1e-4, 2, c.type);
        r.s.next.NCURVE = 1;
        r.s.next.KPLOT[0] = 1;
        r.s.set.FREQFR = 50.0;
        r.s.set.NOGNU = c.nognu;
        r.s.set.NODERATE = c.noderate;
        r.s.set.NOPNG = 0;
        r.s.set.NOSCREEN = 1;
        // Writes to the same stream as the console, which puts pictures and messages in one
        // sequence. The routine below holds it by reference, so it must live until the command has
        // run.
        PictureMarks marks(r.h.out);
        r.f.r.fourierPeriod = [&marks](pp::Session& s, pp::Console& con, const pp::FourierWindow& w) {
            pp::fourierPeriod(s, con, w, {&marks, true});
        };
        // The pauses take answers too; "0" draws the spectrum at its own peak
        // each time the peak is asked, until the answers end.
        r.keys({""});
        for (int k = 0; k < 12; ++k)
            r.keys({"0"});
        r.send("FOURIER");
        std::string order, previous;
        std::istringstream screen(r.h.out.str());
        for (std::string line; std::getline(screen, line);) {
            const char* what = nullptr;
            // Pictures are told apart by file name: one containing "derate" is the derating plot,
            // any other the spectrum.
            if (line.find("[setfil(") != std::string::npos)
                what = line.find("derate") != std::string::npos ? "DERATE" : "FFPLOT";
            else if (line.find("Writing gnuplot Fourier plot to") != std::string::npos)
                what = "GFFPLOT";
            else if (line.find("Writing gnuplot derate plot to") != std::string::npos)
                what = "GDERATE";
            // A picture drawn several times in a row counts once, so FFPLOT, FFPLOT, GFFPLOT
            // becomes "FFPLOT GFFPLOT".
            if (what && what != previous)
                order += (order.empty() ? "" : " ") + std::string(what);
            // Lines that match nothing leave the last mark standing, so prompts between two
            // redraws do not split them into separate entries.
            if (what)
                previous = what;
        }
        EXPECT_EQ(order, c.order);
    }
}

}  // namespace harmonic_commands_test
