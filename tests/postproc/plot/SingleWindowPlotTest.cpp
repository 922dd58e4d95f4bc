// All curves in one frame through the recording backend: the one-curve page,
// COMTRADE channel sizes, legend heights, symbol spacing, the y-name height,
// symmetric ranges, an impossible logarithmic axis, an X-Y plot with a
// factored abscissa, and what is given back to the caller.
#include "postproc/commands/session.h"
#include "postproc/plot/SingleWindowPlot.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace single_window_plot_test {

namespace {

// One plot request with everything it refers to. The tests change fact and offs after construction
// and expect the new values in the legend, so args looks at these members instead of holding its
// own numbers. A copied Frame would therefore still draw with the factors of the one it was copied
// from.
struct Frame {
    pp::PlotArrays arrays;
    std::array<double, 20> fact{}, offs{};
    std::array<std::string, 20> labels;
    pp::SinglePlotArgs args;
    pp::PlotSwitches set;

    // Samples f(curve, time) at evenly spaced times from 0 to t1, both ends included. It needs at
    // least two points, because the step divides by points - 1; 21 points up to 0.02 give a step
    // of 0.001. Curves and points count from 1 in f and y, while XPLOT counts from 0.
    Frame(int n, int points, double t1, const std::function<double(int, double)>& f)
    {
        arrays.allocate(points, n);
        for (int i = 1; i <= points; ++i) {
            const double t = t1 * (i - 1) / (points - 1);
            arrays.XPLOT[static_cast<std::size_t>(i - 1)] = t;
            for (int k = 1; k <= n; ++k)
                arrays.y(i, k) = f(k, t);
        }
        // Factor 1 with the zero offsets of the initialiser leaves the curves unscaled; a test
        // then changes just the entry it is about.
        fact.fill(1.0);
        for (int k = 0; k < 20; ++k)
            labels[static_cast<std::size_t>(k)] = "BUS" + std::to_string(k + 1) + "  -      ";
        args.last = points;
        args.ncurve = n;
        args.nplot = 1;
        args.labels = labels;
        args.XTITLE = "Time (s)";
        args.fact = fact;
        args.offs = offs;
        args.FILENAME = "case.pl4";
        args.TIME19 = "13-Dec-26  18.00.00";
        // The switches are negative: 1 turns a thing off and 0 turns it on. PNG without the screen
        // lets the tests run with no display.
        set.NOSCREEN = 1;
        set.NOPNG = 0;
    }

    // Draws into a log and returns its calls as text, one per line, such as "htitle(44)". It
    // cannot be const: COMPLOT gets args and arrays themselves, and some tests look afterwards at
    // what it did to them.
    std::vector<std::string> record(pptest::Harness& h)
    {
        plottest::InFolder dir;
        plotkit::CallLog log;
        pp::COMPLOT(h.con, set, args, arrays, {&log, true});
        return log.lines();
    }
};

using plottest::starting;

using plottest::has;

} // namespace

// A large offset with a small swing: the exponent labels give the digits
// that tell the ticks apart.
TEST(SingleWindowPlot, ExponentLabelsOfALargeOffsetDiffer)
{
    // At 1e9 the swing of 64 is less than a ten-millionth of the value, so labels cut to six
    // digits would all read 1.00000E+09.
    for (double offset : {1e6 + 1, 1e9, -3e7}) {
        Frame f(1, 201, 0.04, [&](int, double t) { return offset + 64 * std::sin(2 * 3.141592653589793 * 50 * t); });
        pptest::Harness h;
        const auto frames = plottest::expYTickLabels(f.record(h));
        // With no labels recorded the loop below would check nothing and pass, hence the fatal
        // check first.
        ASSERT_FALSE(frames.empty()) << offset;
        for (const auto& labels : frames) { // the frame is drawn once per axis name
            ASSERT_GE(labels.size(), 3u);
            for (std::size_t k = 1; k < labels.size(); ++k)
                EXPECT_NE(labels[k], labels[k - 1]) << offset << ": " << labels[k];
        }
    }
}

TEST(SingleWindowPlot, OneCurveGolden)
{
    // 314.159 * 0.02 is about 6.28, so the 21 points cover one period of the sine.
    Frame p(1, 21, 0.02, [](int, double t) { return 100 * std::sin(314.159 * t); });
    p.args.titles = {"CASE 1", "", "BREAKER OPENS", ""};
    p.args.YTITLE = "Voltage";
    p.set.NOSYMBOL = 0;  // one curve: no symbols all the same
    p.set.NOGRID = p.set.NOBOX = p.set.NOCOLOR = p.set.NODATE = p.set.NOFILE = p.set.NOFRAME = p.set.NOZERO = 0;
    pptest::Harness h;
    const auto lines = p.record(h);
    const auto path = testsupport::sourceDir() / "tests/postproc/plot/complot-1.golden";
    // With the variable set, the golden is rewritten just before it is read, so the comparison
    // below passes whatever was drawn. Look at the changed golden before keeping it.
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, plottest::joined(lines));
    EXPECT_EQ(plottest::joined(lines), testsupport::readFile(path));
    EXPECT_EQ(h.err.str(), "");
    EXPECT_TRUE(starting(lines, "incmrk(").empty());
    EXPECT_EQ(h.out.str(), "");  // the axes cross at the origin
}

// A short record's time axis is drawn in the unit that gives numbers of 1 and
// more, named by the title; only a title of the user's keeps the multiplier.
TEST(SingleWindowPlot, AShortTimeAxisNamesTheUnitOfItsNumbers)
{
    struct Case {
        double end;
        const char* title;
        const char* graf;    // the start of the axis system: the abscissa drawn
        const char* drawn;   // the title drawn
        const char* number;  // the multiplier's exponent, or none
    };
    // 2e-5 s is 20 us and 0.005 s is 5 ms. A title in ms says the data are in ms already, so 0.005
    // becomes 5 us. A title without a known unit cannot be renamed, so the axis runs to 20 and the
    // exponent -6 is written beside it. 0.1 s stays in seconds although it is below 1.
    const Case cases[] = {{2e-5, "Time (s)", "graf(0, 20, ", "Time (us)", nullptr},
                          {0.005, "Time (s)", "graf(0, 5, ", "Time (ms)", nullptr},
                          {0.005, "Time (ms)", "graf(0, 5, ", "Time (us)", nullptr},
                          {2e-5, "volts at bus A", "graf(0, 20, ", "volts at bus A", "number(-6, 0, 999, 999)"},
                          {0.1, "Time (s)", "graf(0, 0.1, ", "Time (s)", nullptr}};
    for (const Case& c : cases) {
        Frame p(1, 11, c.end, [](int, double t) { return t; });
        p.args.XTITLE = c.title;
        pptest::Harness h;
        const auto l = p.record(h);
        ASSERT_FALSE(starting(l, "graf(").empty());
        // Compares just the start of the call, up to the end of the abscissa. The comma closing
        // the expected text keeps a limit of 50 from passing for 5.
        EXPECT_EQ(starting(l, "graf(").front().substr(0, std::string(c.graf).size()), c.graf) << c.end << " " << c.title;
        EXPECT_TRUE(has(l, std::string("name(\"") + c.drawn + "\", \"X\")")) << c.end << " " << c.title;
        if (c.number)
            EXPECT_TRUE(has(l, c.number)) << c.end << " " << c.title;
        else
            EXPECT_TRUE(starting(l, "number(").empty()) << c.end << " " << c.title;
    }
}

TEST(SingleWindowPlot, TwelveChannelsUseTheChannelSizes)
{
    Frame p(12, 11, 1.0, [](int k, double t) { return k * t; });
    // The label length returns as the second argument of legini, after the number of curves.
    p.args.labelLength = 32;
    pptest::Harness h;
    const auto l = p.record(h);
    EXPECT_TRUE(has(l, "axspos(400, 1890)"));
    EXPECT_TRUE(has(l, "legini(12, 32)"));
    EXPECT_TRUE(has(l, "fixspc(0.78)"));
    EXPECT_TRUE(has(l, "htitle(44)"));  // int(55 * 0.8)
    EXPECT_TRUE(has(l, "height(32)"));  // legend int(40 * 0.8)
    EXPECT_EQ(starting(l, "leglin(").size(), 12u);
    EXPECT_TRUE(has(l, "legpos(2140, 400)"));  // 400 + 1740, 1890 - 1470 - 20
}

TEST(SingleWindowPlot, LegendHeightAndSymbolSpacing)
{
    {
        Frame p(15, 11, 1.0, [](int k, double t) { return k * t; });
        p.fact[4] = 3;
        pptest::Harness h;
        const auto l = p.record(h);
        EXPECT_TRUE(has(l, "height(33)"));  // int(40 * 0.825)
        EXPECT_TRUE(has(l, "legtit(\"FACTOR & OFFSET\")"));
        EXPECT_TRUE(has(l, "leglin(\" 0.30E+01  0.00E+00\", 5)"));
    }
    struct Case {
        int curves, points;
        std::vector<std::string> incmrk;
    };
    // The whole list of incmrk calls is compared, so a surplus call fails as well as a missing
    // one. A lone curve must give none, even with symbols switched on.
    for (const Case& c : {Case{3, 25, {"incmrk(2)"}}, Case{3, 8, {"incmrk(0)"}}, Case{1, 25, {}}}) {
        Frame p(c.curves, c.points, 1.0, [](int k, double t) { return k * t; });
        p.set.NOSYMBOL = 0;
        pptest::Harness h;
        EXPECT_EQ(starting(p.record(h), "incmrk("), c.incmrk) << c.curves << " curves, " << c.points << " points";
    }
}

TEST(SingleWindowPlot, YNameHeightFollowsItsLength)
{
    for (const auto& [title, height] : std::vector<std::pair<std::string, int>>{
             {"", 55}, {"Voltage (V)", 55}, {std::string(50, 'V'), 36}}) {
        Frame p(1, 5, 1.0, [](int, double t) { return t; });
        p.args.YTITLE = title;
        pptest::Harness h;
        const auto names = starting(p.record(h), "hname(");
        // The y name's height is taken from the second hname call, so the count has to be right
        // before names[1] is read.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[1], "hname(" + std::to_string(height) + ")") << title.size();
    }
}

TEST(SingleWindowPlot, ValueRanges)
{
    struct Case {
        const char* what;
        int nosymm;
        double lo, hi;
        const char* graf;  // the value part of graf
    };
    // The four numbers are lower limit, upper limit, first label and step. The zero curve has no
    // width, is widened to -1..1 and gets a step of 0.4; three such steps are 1.2000000000000002
    // in double arithmetic. The text holds all digits, so even a reordered calculation of the
    // limits can break this case.
    for (const Case& c : {Case{"2.5..9.5 rounds to 2..10", 1, 2.5, 9.5, "2, 10, 2, 2)"},
                          // symmetric about 10: -10..10, stepped and rounded again
                          Case{"symmetric", 0, 2.5, 9.5, "-12, 12, -12, 4)"},
                          Case{"zero curve: -1..1 stepped anew", 1, 0, 0, "-1.2000000000000002, 1.2000000000000002, -1.2000000000000002, 0.4)"}}) {
        Frame p(1, 2, 1.0, [&](int, double t) { return t == 0 ? c.lo : c.hi; });
        p.set.NOSYMM = c.nosymm;
        pptest::Harness h;
        const auto graf = starting(p.record(h), "graf(");
        ASSERT_EQ(graf.size(), 2u);
        EXPECT_NE(graf[0].find(c.graf), std::string::npos) << c.what << ": " << graf[0];
    }
}

TEST(SingleWindowPlot, LogarithmicValuesNeedPositiveData)
{
    // Curve 1 runs from 10 to 1000, but curve 2 starts at 0, which has no logarithm. One such
    // curve is enough to refuse the axis for both.
    Frame p(2, 5, 1.0, [](int k, double t) { return k == 1 ? 10 + 990 * t : t; });
    p.args.LOGY = 1;
    pptest::Harness h;
    const auto l = p.record(h);
    EXPECT_EQ(h.out.str(), "Negative value, cannot do logarithmic y-axis\n");
    EXPECT_EQ(h.waits, (std::vector<double>{3.0}));
    // The refusal is written back into the caller's arguments as -1, while an axis that can be
    // drawn leaves the 1 in place, as checked for q below.
    EXPECT_EQ(p.args.LOGY, -1);
    EXPECT_FALSE(has(l, "axsscl(\"LOG\", \"Y\")"));

    Frame q(1, 5, 1.0, [](int, double t) { return 10 + 990 * t; });
    q.args.LOGY = 1;
    pptest::Harness h2;
    const auto m = q.record(h2);
    EXPECT_TRUE(has(m, "axsscl(\"LOG\", \"Y\")"));
    // On a logarithmic axis the limits are exponents: 0 to 3 in steps of 1 means 1 to 1000,
    // although the data start at 10.
    EXPECT_NE(starting(m, "graf(")[0].find("0, 3, 0, 1)"), std::string::npos) << starting(m, "graf(")[0];
    EXPECT_EQ(q.args.LOGY, 1);
}

TEST(SingleWindowPlot, XYPlotWithFactoredAbscissa)
{
    // column 1 is the ordinate; entry 1 of the factors belongs to the abscissa
    Frame p(1, 11, 10.0, [](int, double x) { return x * x; });
    p.args.XYMODE = 1;
    // In X-Y mode the entries shift by one: fact[0] and offs[0] give the abscissa's text, 2 and 0,
    // and fact[1] and offs[1] that of curve 1, 1 and 0.5. The factor is printed but does not
    // stretch the axis, which ends at 12 and not beyond 20.
    p.fact[0] = 2;
    p.offs[1] = 0.5;
    pptest::Harness h;
    const auto l = p.record(h);
    EXPECT_TRUE(has(l, "messag(\"FACTOR & OFFSET\", 2400, 1690)"));
    EXPECT_TRUE(has(l, "messag(\" 0.200E+01   0.000E+00\", 2400, 1790)"));
    EXPECT_TRUE(has(l, "leglin(\" 0.10E+01  0.50E+00\", 1)"));
    // no time factor on an X-Y abscissa of 0..10, which ROUNDE takes to 12
    EXPECT_NE(starting(l, "graf(")[0].find("graf(0, 12, 0, 2,"), std::string::npos) << starting(l, "graf(")[0];
}

TEST(SingleWindowPlot, ArraysComeBackAsTheyWere)
{
    Frame p(2, 6, 0.005, [](int k, double t) { return k * t; });
    // The copy is compared exactly. Values scaled to milliseconds in place and divided back could
    // differ in the last digit and would fail here.
    const pp::PlotArrays before = p.arrays;
    p.set.NOSYMM = 0;
    p.set.NOBARS = 0;
    p.set.NOPERC = 0;
    pptest::Harness h;
    const auto l = p.record(h);
    EXPECT_NE(starting(l, "graf(")[0].find("graf(0, 5, 0, 1,"), std::string::npos);  // drawn in ms
    EXPECT_EQ(p.arrays.XPLOT, before.XPLOT);
    EXPECT_EQ(p.arrays.YPLOT, before.YPLOT);
    EXPECT_EQ(p.set.NOSYMM, 0);
    EXPECT_EQ(p.set.NOBARS, 0);
    EXPECT_EQ(p.set.NOPERC, 0);
}

TEST(SingleWindowPlot, CrossedAxesWithoutOriginOnTheScreenOnly)
{
    plottest::InFolder dir;
    // The values run from 2 to 3, so zero lies outside the value axis and the crossed axes have no
    // origin to meet in.
    Frame p(1, 5, 1.0, [](int, double t) { return 2 + t; });
    p.set.NOZERO = 0;
    pptest::Harness h;
    ASSERT_TRUE(h.con.openLog(dir.path() / "murvain.log"));
    const auto l = p.record(h);
    // The log is expected to be empty, which proves something only once buffered text has been
    // written out.
    h.con.flush();
    EXPECT_EQ(h.out.str(), "No origin found for crossed axis system. Changed to normal axis.\n"
                           "Extrema follow:     0.000000E+00    0.100000E+01    0.180000E+01    0.320000E+01\n");
    EXPECT_EQ(h.waits, (std::vector<double>{3.0}));
    EXPECT_EQ(testsupport::readFile(dir.path() / "murvain.log"), "");
    EXPECT_FALSE(has(l, "axstyp(\"CROSS\")"));
}

}  // namespace single_window_plot_test
