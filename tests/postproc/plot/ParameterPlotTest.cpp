// The parameter plot against frequency and its gnuplot twin: devices and the
// converter, counters, logarithmic ranges, the linear fallback, symbol
// spacing, colours without a screen mode, and scripts run by gnuplot.
#include "postproc/commands/session.h"
#include "postproc/plot/ParameterPlot.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace parameter_plot_test {

namespace {

// Curves over `points` frequencies from f1 to f2 (logarithmic spacing).
pp::ParameterPlot plot(int curves, int points, double f1 = 10, double f2 = 1e5)
{
    pp::ParameterPlot p;
    // Equal ratios between neighbours: two points from 10 to 100 give just 10 and 100. A single
    // point takes exponent 0, which avoids dividing by points - 1 = 0.
    for (int i = 0; i < points; ++i)
        p.freq.push_back(f1 * std::pow(f2 / f1, points == 1 ? 0.0 : double(i) / (points - 1)));
    // Curve j is j times the first curve and above zero everywhere, so a logarithmic value axis
    // stays possible until a test puts in a zero.
    for (int j = 1; j <= curves; ++j) {
        std::vector<double> c;
        for (double f : p.freq)
            c.push_back(j * 0.01 * std::sqrt(f));
        p.curves.push_back(c);
        // The sixteen blanks make the name longer than the 16 characters the gnuplot script keeps,
        // so the goldens also show the cut.
        p.names.push_back("MODE " + std::to_string(j) + std::string(16, ' '));
    }
    p.title1 = "SEMLYEN SETUP (LINE)";
    p.title2 = "Characteristic impedance";
    p.yName = "Ohm";
    return p;
}

// The switches are negative: 1 leaves a device out and 0 brings it in. Tests that compare whole
// lists of calls rely on these settings giving a single device cycle.
pp::PlotSwitches recordOnly()
{
    pp::PlotSwitches s;
    s.NOSCREEN = 1;
    s.NOPNG = 0;
    return s;
}

// Both p and counter are passed by reference because CPPLOT changes them: it moves the counter on
// and may reset yScale, which callers check afterwards.
std::vector<std::string> record(pptest::Harness& h, pp::ParameterPlot& p, const pp::PlotSwitches& s, int& counter)
{
    plotkit::CallLog log;
    pp::CPPLOT(h.con, s, counter, p, {&log, true});
    return log.lines();
}

using plottest::starting;

// gnuplot draws the script on a text terminal and ends well; `warning` is the
// one notice it may give (an empty data block).
void runsInGnuplot(const std::string& file, const std::string& warning = "")
{
    // The match covers all the error output, so an allowed warning has to stand before the prompt.
    // The prompt is passed in because this script has one blank on each side of <CR>, where the
    // helper's default has two.
    plottest::runsInGnuplot(file, warning + "Send <CR> to end plot");
}

} // namespace

TEST(ParameterPlot, PcxOnlyLeavesThePicture)
{
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    struct PathGuard {
        std::string old;
        ~PathGuard() { setenv("PATH", old.c_str(), 1); }
    } guard{oldPath};
    plottest::InFolder dir;
    setenv("PATH", ((testsupport::sourceDir() / "tests/standins").string() + ":" + oldPath).c_str(), 1);
    pptest::Harness h;
    h.con.runProgram = pp::runArgv;
    pp::PlotSwitches s;
    s.NOHPGL = 1;
    // This number reaches the converter as the value after -d in the argument list below.
    s.NRPCX = 150;
    s.NOSCREEN = 1;
    int counter = 0;
    auto p = plot(2, 8);
    EXPECT_EQ(pp::CPPLOT(h.con, s, counter, p), "parame01");
    EXPECT_EQ(testsupport::readFile(dir.path() / "hp2xx.args"), "parame01.plt\n-d\n150\n-m\npcx\n-f\nparame01.pcx\n");
    // The converter reads parame01.plt although HP-GL output is switched off, so the plot file is
    // only an intermediate and must be gone at the end.
    EXPECT_EQ(dir.files(), (std::set<std::string>{"hp2xx.args", "parame01.pcx"}));
}

TEST(ParameterPlot, CounterNamesTheFiles)
{
    pptest::Harness h;
    auto p = plot(1, 5);
    // The counter is raised before it is used, so 98 gives parame99. From 100 on the stem loses
    // its last letter to make room for the third digit, and at 1000 the name simply grows.
    int counter = 98;
    EXPECT_EQ(pp::CPPLOT(h.con, recordOnly(), counter, p, {nullptr, true}), "parame99");
    EXPECT_EQ(pp::CPPLOT(h.con, recordOnly(), counter, p, {nullptr, true}), "param100");
    counter = 999;
    EXPECT_EQ(pp::CPPLOT(h.con, recordOnly(), counter, p, {nullptr, true}), "param1000");
    EXPECT_EQ(counter, 1000);
}

TEST(ParameterPlot, PageAndAxes)
{
    struct Case {
        double f1, f2;
        int yScale;
        std::string graf;
        int yScaleAfter;
    };
    // The frequency axis runs over whole decades: 5 to 1e6 widens to exponents 0 to 6 and steps by
    // 2, while 10 to 1e5 fits 1 to 5 and steps by 1. With yScale 1 the value axis is linear and
    // starts at 0.
    for (const Case& c : {Case{5, 1e6, -1, "graf(0, 6, 0, 2, ", -1}, Case{10, 1e5, -1, "graf(1, 5, 1, 1, ", -1},
                          Case{10, 1e5, 1, "graf(1, 5, 1, 1, 0, ", 1}}) {
        pptest::Harness h;
        auto p = plot(2, 8, c.f1, c.f2);
        p.yScale = c.yScale;
        int counter = 0;
        const auto l = record(h, p, recordOnly(), counter);
        EXPECT_EQ(starting(l, "graf(").front().substr(0, c.graf.size()), c.graf) << starting(l, "graf(").front();
        EXPECT_EQ(p.yScale, c.yScaleAfter);
        // The page is A4 landscape in tenths of a millimetre. From the lower left corner at 445,
        // 1848 the axes reach 2821 across and 336 at the top, which leaves a margin on each side.
        EXPECT_EQ(starting(l, "page(").front(), "page(2970, 2100)");
        EXPECT_EQ(starting(l, "axspos(").front(), "axspos(445, 1848)");
        EXPECT_EQ(starting(l, "axslen(").front(), "axslen(2376, 1512)");
    }
    // a zero value: the caller asked for a log value axis and gets a linear one
    pptest::Harness h;
    auto p = plot(1, 8);
    // Zero has no logarithm, so one such value is enough to turn the whole value axis linear.
    // CPPLOT writes the change back to p.yScale, and only X is then set to LOG.
    p.curves[0][3] = 0;
    int counter = 0;
    const auto l = record(h, p, recordOnly(), counter);
    EXPECT_EQ(p.yScale, 1);
    EXPECT_EQ(starting(l, "axsscl("), (std::vector<std::string>{"axsscl(\"LOG\", \"X\")"}));
    EXPECT_EQ(starting(l, "labdig("), (std::vector<std::string>{"labdig(-1, \"X\")", "labdig(-2, \"Y\")"}));
}

TEST(ParameterPlot, SymbolsColoursAndTitles)
{
    struct Case {
        int curves, points;
        std::vector<std::string> incmrk;
    };
    // Symbol spacing grows with the number of points: 8 points give 0 and 25 give 2. A single
    // curve gets no incmrk call at all, hence the empty list.
    for (const Case& c : {Case{3, 8, {"incmrk(0)"}}, Case{3, 25, {"incmrk(2)"}}, Case{1, 25, {}}}) {
        pptest::Harness h;
        auto p = plot(c.curves, c.points);
        auto s = recordOnly();
        s.NOSYMBOL = 0;
        int counter = 0;
        EXPECT_EQ(starting(record(h, p, s, counter), "incmrk("), c.incmrk);
    }
    pptest::Harness h;
    auto p = plot(3, 8);
    p.title2 = "";
    auto s = recordOnly();
    // With NOREV 2 the curves get no colours of their own, even though NOCOLOR is 0; the two
    // setclr(1) calls are all there is, and the line types 0, 1 and 2 tell the curves apart.
    s.NOREV = 2;
    s.NOCOLOR = 0;
    int counter = 0;
    const auto l = record(h, p, s, counter);
    EXPECT_TRUE(starting(l, "scrmod(").empty());
    EXPECT_EQ(starting(l, "setclr("), (std::vector<std::string>{"setclr(1)", "setclr(1)"}));
    EXPECT_EQ(starting(l, "vkytit("), (std::vector<std::string>{"vkytit(-360)"}));
    EXPECT_EQ(starting(l, "lintyp("), (std::vector<std::string>{"lintyp(0)", "lintyp(1)", "lintyp(2)"}));
    // With NOREV 1 the three curves take colours 254, 45 and 124 between the same two setclr(1)
    // calls.
    s.NOREV = 1;
    const auto m = record(h, p, s, counter);
    EXPECT_EQ(starting(m, "setclr("),
              (std::vector<std::string>{"setclr(1)", "setclr(254)", "setclr(45)", "setclr(124)", "setclr(1)"}));
}

TEST(ParameterPlot, MoreThanTwentyCurves)
{
    pptest::Harness h;
    auto p = plot(22, 5);
    int counter = 0;
    const auto l = record(h, p, recordOnly(), counter);
    // The two surplus curves are reported and left out; the plot itself still goes ahead.
    EXPECT_EQ(h.out.str(), "Only the first 20 of 22 curves are drawn.\n");
    EXPECT_EQ(starting(l, "curve(").size(), 20u);
}

TEST(ParameterPlot, RealFilesReadBack)
{
    plottest::InFolder dir;
    pptest::Harness h;
    auto p = plot(3, 30);
    pp::PlotSwitches s;
    s.NOSCREEN = 1;
    s.NOPDF = s.NOSVG = s.NOPNG = 0;
    int counter = 6;
    // No recorder is passed, so the kit writes real files. Counter 6 becomes 07 in all three
    // names.
    pp::CPPLOT(h.con, s, counter, p);
    std::string out;
    // Each format is opened by an outside program, whose exit status 0 shows that the file can be
    // read.
    EXPECT_EQ(testsupport::runCommand({"pdfinfo", "parame07.pdf"}, &out), 0) << out;
    EXPECT_EQ(testsupport::runCommand({"identify", "parame07.png"}, &out), 0) << out;
    EXPECT_EQ(testsupport::runCommand({"rsvg-convert", "-o", "check.png", "parame07.svg"}, &out), 0) << out;
}

TEST(ParameterScript, Goldens)
{
    struct Case {
        const char* what;
        int curves, legendPos;
        bool zero;
        std::string golden;
    };
    // The values are the two points of plot(): 0.01 * sqrt(10) = 0.03162 and 0.01 * sqrt(100) =
    // 0.1. The zeros of the second curve are left out because a log scale can't show them, but its
    // closing e stays, since gnuplot expects one for every '-' in the plot command.
    const std::string twoCurves = "set style data linespoints\n"
                                  "set title 'SEMLYEN SETUP (LINE) Characteristic impedance'\n"
                                  "set grid\n"
                                  "set logscale\n"
                                  "set key top right\n"
                                  "set xlabel 'Frequency (Hz)'\n"
                                  "set ylabel 'Ohm'\n"
                                  "plot '-' title 'MODE 1          ', \\\n"
                                  "'-' title ' MODE 2          '\n"
                                  "    0.1000E+02    0.3162E-01\n"
                                  "    0.1000E+03    0.1000E+00\n"
                                  "e\n"
                                  "e\n"
                                  "pause -1 'Send <CR> to end plot'\n";
    // This is the whole file: with one curve and position 5 the script has no set lines, so
    // titles, grid and log scale are absent.
    const std::string oneCurve = "plot '-' title 'MODE 1          '\n"
                                 "    0.1000E+02    0.3162E-01\n"
                                 "    0.1000E+03    0.1000E+00\n"
                                 "e\n"
                                 "pause -1 'Send <CR> to end plot'\n";
    for (const Case& c : {Case{"all-zero second curve", 2, 7, true, twoCurves},
                          Case{"position 5, one curve", 1, 5, false, oneCurve}}) {
        plottest::InFolder dir;
        pptest::Harness h;
        auto p = plot(c.curves, 2, 10, 100);
        p.legendPos = c.legendPos;
        if (c.zero)
            p.curves[1] = {0.0, 0.0};
        int counter = 0;
        pp::GPPLOT(h.con, counter, p);
        EXPECT_EQ(testsupport::readFile(dir.path() / "parame01.gnu"), c.golden) << c.what;
        EXPECT_EQ(h.out.str(), "Writing gnuplot plot to parame01.gnu\nDone.\n");
        runsInGnuplot("parame01.gnu",
                      c.zero ? "\"parame01.gnu\" line 13: warning: Skipping data file with no valid points\n" : "");
    }
}

TEST(ParameterScript, ThreeCurvesAndHostileNames)
{
    plottest::InFolder dir;
    pptest::Harness h;
    auto p = plot(3, 4);
    // In a single-quoted gnuplot string a doubled quote stands for one quote, so the name must
    // stay text. It is cut to 16 characters before the quotes are doubled, which ends it after
    // "touch" and can't split a pair.
    p.names[1] = "A';system('touch pwned');'";
    // A value that is not a number must be dropped from the data block, not written as nan.
    p.curves[2][1] = std::nan("");
    p.legendPos = 8;
    int counter = 0;
    pp::GPPLOT(h.con, counter, p);
    const std::string script = testsupport::readFile(dir.path() / "parame01.gnu");
    EXPECT_NE(script.find("'-' title ' MODE 3          '\n"), std::string::npos);
    EXPECT_NE(script.find("'-' title 'A'';system(''touch' , \\\n"), std::string::npos) << script;
    EXPECT_EQ(script.find("nan"), std::string::npos);
    runsInGnuplot("parame01.gnu");
    // The script ran in this folder, so a command started from the curve name would have left its
    // file here.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

}  // namespace parameter_plot_test
