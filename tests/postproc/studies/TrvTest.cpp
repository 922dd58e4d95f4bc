// The recovery-voltage check over plot arrays set as a GO leaves them: the
// reply reading, the log report, the results file against the envelope
// formulas, and the recorded plot calls.
#include "postproc/commands/session.h"
#include "postproc/plotkit/Recorder.h"
#include "postproc/studies/Trv.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/studies/FittingSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace trv_test {

namespace fs = std::filesystem;

namespace {

// Feeds made-up curves and typed replies to the recovery-voltage check and compares what it leaves
// behind with values worked out here. The reply reader is tested directly; the other tests go
// through TrvRun, which fills a session's plot arrays, queues two replies and runs the check. They
// then read back its traces as text: the log, the results file in a temporary folder and the
// recorded plot calls. The function u() recomputes the envelope for the table, and two whole
// recordings are held against golden files.
TEST(TrvReply, ReadsTheTableOfReplies)
{
    // Blanks, commas or both separate the values, and quotes around a number are dropped. A slash
    // ends the reply. A value left out, between two commas or at the end, reads as 0, so
    // "245e3,,7" gives 245e3, 0, 7, 0.
    struct Case {
        const char* reply;
        std::vector<double> want;
    } cases[] = {
        {"100e3 200e-6 150e3 600e-6", {100e3, 200e-6, 150e3, 600e-6}},
        {"  100e3    200e-6  150e3 600e-6", {100e3, 200e-6, 150e3, 600e-6}},
        {"100e3,200e-6,150e3,600e-6", {100e3, 200e-6, 150e3, 600e-6}},
        {"100e3, 200e-6, 150e3, 600e-6", {100e3, 200e-6, 150e3, 600e-6}},
        {"100e3 ,  200e-6", {100e3, 200e-6, 0, 0}},
        {"245e3 500e-6 /", {245e3, 500e-6, 0, 0}},
        {"245e3,,7", {245e3, 0, 7, 0}},
        {"'1.5' \"2\" 3", {1.5, 2, 3, 0}},
        {"0.00010000000000000000001 2", {1e-4, 2, 0, 0}},
        {"5", {5, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto got = pp::readTrvReply(c.reply, 4);
        ASSERT_EQ(got.size(), 4u);
        // The reader rounds to single precision, so the wanted value takes the same path through
        // float; a plain 1e-4 would differ from the result in the later digits and the exact
        // comparison would fail.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], double(float(c.want[i]))) << c.reply << " value " << i;
    }
    // One bad value refuses the whole reply, even after good ones. 1e99 is a valid double but lies
    // beyond the largest float, about 3.4e38.
    for (const char* bad : {"1 2x 3", "inf", "1 nan", "1e99"})
        EXPECT_THROW(pp::readTrvReply(bad, 4), std::invalid_argument) << bad;
}

// A plot window of n samples at step dt, curves given per sample.
struct TrvRun {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    plotkit::CallLog calls;

    // The curve functions get the sample number counted from 1, as y() does, while XPLOT is
    // indexed from 0. Sample i therefore lies at time (i - 1) * dt, and the first sample at 0.
    TrvRun(int n, double dt, const std::vector<std::function<double(int)>>& curves, int notrv)
    {
        s.shared.plot.allocate(n, static_cast<int>(curves.size()));
        for (int i = 1; i <= n; ++i) {
            s.shared.plot.XPLOT[static_cast<std::size_t>(i - 1)] = (i - 1) * dt;
            for (std::size_t v = 0; v < curves.size(); ++v)
                s.shared.plot.y(i, static_cast<int>(v + 1)) = curves[v](i);
        }
        // The window is the whole array, both ends included and counted from 1.
        s.next.IFIRST = 1;
        s.next.ILAST = n;
        s.next.NCURVE = static_cast<int>(curves.size());
        for (std::size_t v = 0; v < curves.size(); ++v)
            s.next.LEGEND[v] = "CURVE" + std::to_string(v + 1);
        s.next.SUPTIT = "RECOVERY";
        s.set.NOTRV = notrv;
        s.hdr().NOLOG = 0;
        h.con.workDir = dir.path();
        h.con.openLog(dir / "murvain.log");
    }
    // Stepping KTRV first gives every check its own file number: from a fresh run the first writes
    // trvout01.out and the second trvout02.out. The replies are queued in the order they are asked
    // for, and the flush lets log() see the finished report.
    bool check(const std::string& r1, const std::string& r2, bool aligned = true)
    {
        ++s.cmds.KTRV;
        h.keys.push(r1);
        h.keys.push(r2);
        const bool ok = pp::recoveryVoltageCheck(s, h.con, aligned, {&calls, true});
        h.con.flush();
        return ok;
    }
    std::string log() const { return testsupport::readFile(dir / "murvain.log"); }
    std::vector<std::string> starting(const std::string& prefix) const { return fittest::starting(calls, prefix); }
};

// The envelope climbs straight from 0 to U1 at T1, then straight to UC at T2, and stays there. All
// times must share one unit. With 100 kV at 0.1 ms and 150 kV at 0.3 ms, t = 0.2 ms gives 100 + 50
// * 0.1 / 0.2 = 125 kV.
double u(double t, double U1, double T1, double UC, double T2)
{
    // T1 must be above 0 here, because t = 0 would otherwise divide 0 by 0.
    if (t <= T1)
        return U1 * t / T1;
    if (t <= T2)
        return U1 + (UC - U1) * (t - T1) / (T2 - T1);
    return UC;
}

TEST(Trv, FourParameterEnvelopeLogTableAndPlot)
{
    // Two curves starting at samples 3 and 7; 250 samples of 10 us.
    TrvRun r(250, 1e-5, {[](int i) { return i >= 3 ? 120e3 * std::sin(0.02 * (i - 2)) : 0.0; },
                         [](int i) { return i >= 7 ? -60e3 : 0.0; }},
             0);
    r.s.set.NOSYMBOL = 0;
    r.s.set.NOCOLOR = 0;
    // A copy, not a reference: the check reports in milliseconds but must leave the session's time
    // axis in seconds.
    const auto xplot = r.s.shared.plot.XPLOT;
    ASSERT_TRUE(r.check("100000 1e-4 150000 3e-4", "0 0 0 0 0"));
    fittest::golden("trv/recording.txt", r.calls.text());
    const std::string log = r.log();
    EXPECT_NE(log.find("CIRCUIT BREAKER FOUR PARAMETERS\n"), std::string::npos);
    // 100 kV in 100 us is 1.00 kV/us; the second line rises 50 kV in the 200 us from T1 to T2,
    // hence 0.25.
    EXPECT_NE(log.find("SLOPE OF FIRST LINE                   1.00 kV/us\n"), std::string::npos) << log;
    EXPECT_NE(log.find("SLOPE OF SECOND LINE                  0.25 kV/us\n"), std::string::npos) << log;
    EXPECT_EQ(r.s.shared.plot.XPLOT, xplot);

    const std::string out = testsupport::readFile(r.dir / "trvout01.out");
    EXPECT_EQ(out.rfind("U1       100000.00000000 C\n", 0), 0u) << out;
    EXPECT_NE(out.find("BUSES CURVE1         \nBUSES CURVE2         \n"), std::string::npos);
    EXPECT_NE(out.find("PDELAY      0.00000000v\n"), std::string::npos);
    // The table: time in ms from the reference curve's start (sample 2) to
    // 5 T2; each line's envelope from the formulas.
    std::istringstream in(out.substr(out.find("TIME        ")));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "TIME        CURVE1         CURVE2         LOWER ENVELOPE UPPER ENVELOPE ");
    // The parameters are rounded through float as the reply is, and f turns seconds into
    // milliseconds.
    const double f = 1000, U1 = double(100000.0f), T1 = double(1e-4f), UC = double(150000.0f), T2 = double(3e-4f);
    int k = 0;
    // A table row is a 10-character time and four 15-character columns, starting at 10, 25, 40 and
    // 55. The first line of another length ends the loop, so the row count below also catches a
    // table that breaks off early.
    while (std::getline(in, line) && line.size() == 10 + 4 * 15) {
        const double t = std::stod(line.substr(0, 10));
        EXPECT_NEAR(t, (xplot[1 + k] - xplot[1]) * f, 1e-8);
        EXPECT_NEAR(std::stod(line.substr(55, 15)), u(t, U1, T1 * f, UC, T2 * f), 1e-4) << line;
        EXPECT_NEAR(std::stod(line.substr(40, 15)), -u(t, U1, T1 * f, UC, T2 * f), 1e-4) << line;
        // Curve 2 is read from its own start, sample 6.
        EXPECT_NEAR(std::stod(line.substr(25, 15)), r.s.shared.plot.y(6 + k, 2), 1e-4);
        ++k;
    }
    // T2 as a float is slightly above 3e-4, which puts the window end at 1.50000007 ms, just past
    // the last row.
    EXPECT_EQ(k, 151); // 0 to 1.5 ms at 0.01 ms
    // 1.5 ms within the single-precision reply; the range rounded twice.
    EXPECT_EQ(r.starting("graf("), std::vector<std::string>{"graf(0, 1.500000071246177, 0, 0.4, -3e+05, 3e+05, -3e+05, 1e+05)"});
    EXPECT_EQ(r.starting("axspos("), std::vector<std::string>{"axspos(550, 1890)"});
    EXPECT_EQ(r.starting("axslen("), std::vector<std::string>{"axslen(1750, 1470)"});
    EXPECT_EQ(r.starting("legpos("), std::vector<std::string>{"legpos(2290, 400)"});
    EXPECT_EQ(r.starting("incmrk("), (std::vector<std::string>{"incmrk(2)", "incmrk(0)"}));
    EXPECT_EQ(r.starting("number("), std::vector<std::string>{"number(-3, 0, 999, 999)"});
    // The curves take the current colour table's colours, not the background.
    const auto clr = r.starting("setclr(");
    ASSERT_GE(clr.size(), 4u);
    EXPECT_EQ(clr[2], "setclr(" + std::to_string(r.s.drawing.COLTAB[11][0]) + ")");
    EXPECT_EQ(clr[3], "setclr(" + std::to_string(r.s.drawing.COLTAB[11][1]) + ")");
    // The line above would also hold if the table entry itself were 0, so this is checked
    // separately.
    EXPECT_NE(clr[3], "setclr(0)");
    EXPECT_EQ(r.starting("setpag(").size(), 2u);

    // Without a GO in between, a second check writes the same table.
    ASSERT_TRUE(r.check("100000 1e-4 150000 3e-4", "0 0 0 0 0"));
    // Only the text from the table on is compared. Times or curves left scaled or shifted by the
    // first check would show up here.
    const std::string again = testsupport::readFile(r.dir / "trvout02.out");
    EXPECT_EQ(again.substr(again.find("TIME")), out.substr(out.find("TIME")));
}

TEST(Trv, TwoParameterSlashAndZeroTimes)
{
    TrvRun r(100, 1e-5, {[](int i) { return i > 1 ? 1000.0 * i : 0.0; }}, 1);
    // The slash leaves the last two values 0, which selects the two-parameter form: the first pair
    // is then UC and T3, and the slope is 245 kV / 500 us = 0.49 kV/us.
    ASSERT_TRUE(r.check("245e3 500e-6 /", "1000 0 0 5000 0"));
    std::string log = r.log();
    EXPECT_NE(log.find("CIRCUIT BREAKER TWO PARAMETERS\nREFERENCE VOLTAGE           UC     245.00 kV\n"
                       "TIME TO REACH UC            T3     500.00 us\nSLOPE OF FIRST LINE            " "      0.49 kV/us\n"),
              std::string::npos)
        << log;
    // With NOTRV = 1 the report goes to the log but no results file is written; the runs with 0
    // and -1 do write one.
    EXPECT_FALSE(fs::exists(r.dir / "trvout01.out"));
    // T1 = 0 and T' = TD: slopes without a value show asterisks.
    ASSERT_TRUE(r.check("1000 0 0 0", "1000 1e-5 1e-5 0 0"));
    log = r.log();
    EXPECT_NE(log.find("SLOPE OF FIRST LINE            ********** kV/us"), std::string::npos) << log;
    EXPECT_NE(log.find("SLOPE OF DELAY LINE            ********** kV/us"), std::string::npos) << log;
    // The divisions by zero must not reach the plot as coordinates. The search covers the whole
    // recording, so a title containing these letters would fail it too.
    for (const char* bad : {"nan", "inf", "NAN", "INF"})
        EXPECT_EQ(r.calls.text().find(bad), std::string::npos) << bad;
}

TEST(Trv, AStartedCurveTrv0AndRefusals)
{
    // TRV0: one curve starts at sample 11; the envelope stays 0 up to ts.
    TrvRun r(50, 1e-4, {[](int i) { return i >= 12 ? 5000.0 : 0.0; }}, -1);
    // The check steps this to 100. A third digit takes the place of a letter, trvout01 becoming
    // trvou100, so the stem stays eight characters long.
    r.s.cmds.KTRV = 99;
    r.s.set.NOPNG = 0;
    ASSERT_TRUE(r.check("1000 1e-3 0 0", "0 0 0 500 1e-3", false));
    std::string recording = r.calls.text();
    const std::string d = r.dir.path().string();
    // The temporary folder's name must not get into the golden comparison, so a fixed mark
    // replaces it. The search can go on from the same position because the mark does not contain
    // the path.
    for (std::size_t p = recording.find(d); p != std::string::npos; p = recording.find(d, p))
        recording.replace(p, d.size(), "<dir>");
    fittest::golden("trv/recording-trv0.txt", recording);
    EXPECT_NE(recording.find("setfil(\"<dir>/trvpl100.png\")"), std::string::npos);
    const std::string out = testsupport::readFile(r.dir / "trvou100.out");
    std::istringstream in(out.substr(out.find("TIME        ")));
    std::string line;
    std::getline(in, line);
    int k = 0;
    // With one curve the row is a column shorter, so the lower envelope starts at 25 and the upper
    // at 40.
    while (std::getline(in, line) && line.size() == 10 + 3 * 15) {
        const double t = std::stod(line.substr(0, 10));
        const double up = std::stod(line.substr(40, 15));
        // Exact equality also holds on the flat part, since 0.0 and -0.0 compare equal.
        EXPECT_EQ(std::stod(line.substr(25, 15)), -up);
        // The row at 1.0 ms still belongs to the flat part; the small margin absorbs rounding in
        // the time. The first row above 0 is 1.1 ms.
        if (t <= 1.0 + 1e-9)
            EXPECT_EQ(up, 0.0) << line;
        else
            EXPECT_GT(up, 0.0) << line;
        ++k;
    }
    // All 50 samples are listed, from 0 to 4.9 ms. A table beginning at the curve's start, sample
    // 11, would have only 40 rows.
    EXPECT_EQ(k, 50);
    EXPECT_EQ(r.starting("curve(").size(), 2u * (1u + 2u + 2u)); // the PNG file and the screen

    // A reply that is not a number: a message, nothing drawn or written.
    r.calls.clear();
    EXPECT_FALSE(r.check("1000 1x-3", "", false));
    EXPECT_NE(r.h.out.str().find("is not a number"), std::string::npos);
    EXPECT_TRUE(r.calls.lines().empty());
    // KTRV went to 101 before the reply was refused, so this is the name a file would have had.
    EXPECT_FALSE(fs::exists(r.dir / "trvou101.out"));
}

TEST(Trv, EveryTimeFactor)
{
    // The window ends at five times the replied time, and the axis unit follows its size: 1000 s
    // gives 5000 s, shown as 5 with the label for 10^3, while 0.1 s gives 0.5 s without a label.
    // The samples span only 1.9e-9 s, so the reply and not the data sets the window.
    struct Case {
        const char* reply;
        const char* label; // nullptr: no power-of-ten label
        double xmax;       // window end in the axis unit
    } cases[] = {
        {"1 1000 0 0", "number(3, 0, 999, 999)", 5.0},
        {"1 0.1 0 0", nullptr, 0.5},
        {"1 1e-3 0 0", "number(-3, 0, 999, 999)", 5.0},
        {"1 1e-6 0 0", "number(-6, 0, 999, 999)", 5.0},
        {"1 1e-9 0 0", "number(-9, 0, 999, 999)", 5.0},
    };
    for (const auto& c : cases) {
        // A new run for every case keeps the recorded calls apart, so exactly one graf call is
        // expected.
        TrvRun r(20, 1e-10, {[](int i) { return i > 2 ? 0.5 : 0.0; }}, 1);
        const auto xplot = r.s.shared.plot.XPLOT;
        ASSERT_TRUE(r.check(c.reply, "")) << c.reply;
        EXPECT_EQ(r.starting("number("), c.label ? std::vector<std::string>{c.label} : std::vector<std::string>{})
            << c.reply;
        const auto graf = r.starting("graf(");
        ASSERT_EQ(graf.size(), 1u);
        // The window end is the second argument; stod skips the blank after the comma and stops at
        // the next one.
        const double xe = std::stod(graf[0].substr(graf[0].find(',') + 1));
        EXPECT_NEAR(xe, c.xmax, 1e-5 * c.xmax) << graf[0];
        EXPECT_EQ(r.s.shared.plot.XPLOT, xplot);
    }
}

} // namespace

}  // namespace trv_test
