// The curves in separate windows through the recording backend: page layout,
// value ranges, the rescale, the time factor, limits, the logarithmic axis,
// the crossed-axis notice on a test clock, one picture on every device, and
// the real files read back by independent tools.
#include "postproc/commands/session.h"
#include "postproc/plot/CurvePlot.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace curve_plot_test {

namespace {

// Checks the separate-windows plot mainly by the text of its drawing calls. Plot builds curves
// from a function of curve and abscissa, lets the arguments refer to its own arrays and opens the
// PNG device alone; record() runs MCCPLOT against a call log and returns the lines, in which the
// tests look up positions, ranges and labels. The plot scales abscissa, curves and factors in
// place, so tests read results back from the fixture and take a new one for another recording. The
// last test leaves the log out, draws real files and hands them to outside programs.
struct Plot {
    pp::PlotArrays arrays;
    std::array<double, 20> fact{}, offs{}, lo{}, hi{};
    std::array<std::string, 20> names, labels;
    pp::CurvePlotArgs args;
    pp::PlotSwitches set;

    // n curves of `points` points; curve k's value at abscissa t is f(k, t).
    Plot(int n, int points, double t1, const std::function<double(int, double)>& f)
    {
        arrays.allocate(points, n);
        for (int i = 1; i <= points; ++i) {
            // A single point sits at 0, because the even spacing would divide 0 by 0 and put a NaN
            // on the abscissa.
            const double t = points == 1 ? 0 : t1 * (i - 1) / (points - 1);
            arrays.XPLOT[static_cast<std::size_t>(i - 1)] = t;
            for (int k = 1; k <= n; ++k)
                arrays.y(i, k) = f(k, t);
        }
        fact.fill(1.0);
        for (int k = 0; k < 20; ++k)
            names[static_cast<std::size_t>(k)] = "BUS" + std::to_string(k + 1) + "  -";
        args.first = 1;
        args.last = points;
        args.ncurve = n;
        args.nplot = 1;
        args.names = names;
        args.labels = labels;
        args.xlabel = "Time(s)";
        args.fact = fact;
        args.offs = offs;
        args.ylim1 = lo;
        args.ylim2 = hi;
        args.FILENAME = "case.pl4";
        args.TIME19 = "13-Dec-2026 17:48  ";
        // 1 turns a device off and 0 turns it on, so a recording holds one device cycle unless a
        // test opens more switches. Tests that count calls or cycles rely on this.
        set.NOHPGL = set.NOCGM = set.NOWMF = set.NOJAVA = set.NOPDF = set.NOPPM = set.NOPOST = 1;
        set.NOBMP = set.NOGIF = set.NOSVG = set.NOSCREEN = 1;
        set.NOPNG = 0;
    }

    std::vector<std::string> record(pptest::Harness& h)
    {
        plottest::InFolder dir;  // the pass still removes an unwanted HP-GL file
        plotkit::CallLog log;
        pp::MCCPLOT(h.con, set, args, arrays, {&log, true});
        return log.lines();
    }
};

using plottest::has;

using plottest::starting;

} // namespace

TEST(CurvePlot, ThreeWindowGolden)
{
    Plot p(3, 5, 0.04, [](int k, double t) { return k * std::sin(100 * t); });
    p.args.titles = {"CASE 1", "SWITCHING", "", ""};
    p.labels[0] = "kV";
    p.fact[1] = 2;
    // These switches are negative too: 0 asks for the grid, the box, the date and so on, which
    // puts their calls into the golden file.
    p.set.NOGRID = p.set.NOBOX = p.set.NOCROSS = p.set.NOCOLOR = p.set.NODATE = p.set.NOFILE = p.set.NOFRAME = 0;
    p.set.FONTNAME = "HELVE";
    pptest::Harness h;
    const auto lines = p.record(h);
    const auto path = testsupport::sourceDir() / "tests/postproc/plot/mccplot-3.golden";
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, plottest::joined(lines));
    EXPECT_EQ(plottest::joined(lines), testsupport::readFile(path));
    // Nothing on the screen: no trace line breaks into a question before it.
    EXPECT_EQ(h.out.str(), "");
}

TEST(CurvePlot, PageLayoutOfThreeWindows)
{
    Plot p(3, 11, 1.0, [](int k, double t) { return k * t; });
    // With title height 55 and no title line, a window is (1900 - 55 - 3 * 50) / 3 = 565 high. The
    // first bottom edge is at 55 + 565 + 57 = 677, and the next ones follow 565 + 50 = 615 further
    // down the page.
    p.set.CSIZE = 1;
    pptest::Harness h;
    const auto l = p.record(h);
    EXPECT_EQ(starting(l, "axspos("),
              (std::vector<std::string>{"axspos(550, 677)", "axspos(550, 1292)", "axspos(550, 1907)"}));
    // The top window reaches from 677 - 565 = 112 down to 677, so the legend position at 75 below
    // lies above its upper edge.
    EXPECT_EQ(starting(l, "axslen(").front(), "axslen(1800, 565)");
    // name legend above each window's corner; the multiplier legend is not drawn
    EXPECT_EQ(starting(l, "legpos(").front(), "legpos(2250, 75)");
    EXPECT_FALSE(has(l, "legend(2)"));
}

TEST(CurvePlot, ValueRangesOfAWindow)
{
    struct Case {
        const char* what;
        int nosymm;
        std::function<double(int, double)> f;
        std::string graf;
    };
    // The texts are compared exactly, down to the last digit of a double. The limits are whole
    // multiples of the step: -2 and 8 with step 2, -12 and 12 with step 4. For the zero curve 3 *
    // 0.4 gives 1.2000000000000002 in double arithmetic, hence the odd digits. A constant curve
    // still gets a range of some height.
    const Case cases[] = {
        {"0..7 own range", 1, [](int, double t) { return 7 * t; }, "graf(0, 1, 0, 0.2, -2, 8, -2, 2)"},
        {"0..7 symmetric", 0, [](int, double t) { return 7 * t; }, "graf(0, 1, 0, 0.2, -12, 12, -12, 4)"},
        {"zero curve", 1, [](int, double) { return 0.0; }, "graf(0, 1, 0, 0.2, -1.2000000000000002, 1.2000000000000002, -1.2000000000000002, 0.4)"},
        {"constant 5", 1, [](int, double) { return 5.0; }, "graf(0, 1, 0, 0.2, 0, 6, 0, 1)"},
    };
    for (const Case& c : cases) {
        Plot p(2, 11, 1.0, c.f);
        p.set.NOSYMM = c.nosymm;
        pptest::Harness h;
        const auto l = p.record(h);
        EXPECT_EQ(starting(l, "graf(").back(), c.graf) << c.what;
    }
}

// Label types and digits of an upper window: exponent labels beyond 10^6 and
// one digit for a range inside -1..1; the hertz axis leaves the type alone.
TEST(CurvePlot, LabelDigitsOfUpperWindows)
{
    struct Case {
        const char* what;
        double scale;
        int hz;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"beyond 10^6", 2e6, 0, {"labels(\"EXP\", \"Y\")", "getlab(\"FLOAT\", \"EXP  \", \"FLOAT\")", "labdig(1, \"Y\")"}},
        {"inside -1..1", 0.5, 0, {"labels(\"FLOAT\", \"Y\")", "getlab(\"FLOAT\", \"FLOAT\", \"FLOAT\")", "labdig(1, \"Y\")"}},
        {"hertz axis", 2e6, 1, {"getlab(\"FLOAT\", \"FLOAT\", \"FLOAT\")", "labdig(-2, \"Y\")"}},
    };
    for (const Case& c : cases) {
        // The curve runs from -scale to +scale, so 2e6 passes the 10^6 bound and 0.5 stays inside
        // -1..1.
        Plot p(2, 11, 1.0, [&](int, double t) { return c.scale * (2 * t - 1); });
        p.args.HZAXIS = c.hz;
        pptest::Harness h;
        const auto l = p.record(h);
        // The calls from the first disini to the first endgrf belong to the upper of the two
        // windows; the bottom window is left out.
        const auto first = std::find(l.begin(), l.end(), "disini()");
        const auto second = std::find(first, l.end(), "endgrf()");
        std::vector<std::string> window1(first, second);
        std::vector<std::string> got;
        for (const auto& x : window1)
            if (x.rfind("labels(", 0) == 0 && x.find("\"Y\"") != std::string::npos)
                got.push_back(x);
        // The number of digits is read as the call right after getlab. The range stops before
        // endgrf, so if getlab is there and labdig follows it, g + 1 is still inside. The hertz
        // case finds no labels call for Y, and its list has two entries instead of three.
        const auto g = std::find_if(window1.begin(), window1.end(), [](const std::string& x) { return x.rfind("getlab", 0) == 0; });
        ASSERT_NE(g, window1.end()) << c.what;
        got.push_back(*g);
        got.push_back(*(g + 1));
        EXPECT_EQ(got, c.calls) << c.what;
    }
}

// A large offset with a small swing: every window's exponent labels give
// the digits that tell its ticks apart.
TEST(CurvePlot, ExponentLabelsOfALargeOffsetDiffer)
{
    for (int n : {1, 2, 3}) {
        // The swing of 64 is tiny beside 10^6: 1000000 and 1000064 both read 1.00E+06 with two
        // decimals and differ only from the fifth decimal on, as 1.00006E+06.
        Plot p(n, 201, 0.04, [](int k, double t) { return 1e6 * k + 64 * std::sin(2 * 3.141592653589793 * 50 * t); });
        pptest::Harness h;
        const auto windows = plottest::expYTickLabels(p.record(h));
        ASSERT_EQ(windows.size(), static_cast<std::size_t>(n)) << n;
        for (const auto& labels : windows) {
            // With fewer than two labels the loop below would compare nothing and pass.
            ASSERT_GE(labels.size(), 3u);
            for (std::size_t k = 1; k < labels.size(); ++k)
                EXPECT_NE(labels[k], labels[k - 1]) << n << " curves: " << labels[k];
        }
    }
}

TEST(CurvePlot, LimitsOfTheSecondWindow)
{
    Plot p(2, 11, 1.0, [](int, double t) { return 7 * t; });
    // Limits are set for curve 2 alone. Its window keeps -5 to 5 although the curve reaches 7,
    // while window 1, with limits 0 and 0, is ranged from the data.
    p.lo[1] = -5;
    p.hi[1] = 5;
    pptest::Harness h;
    const auto g = starting(p.record(h), "graf(");
    EXPECT_EQ(g, (std::vector<std::string>{"graf(0, 1, 0, 0.2, -2, 8, -2, 2)", "graf(0, 1, 0, 0.2, -5, 5, -5, 2.5)"}));
}

TEST(CurvePlot, RescaleIsSettledBeforeTheDevices)
{
    // Curve 1 lies near 1 but moves by just 5e-7, and this small swing brings the rescale for both
    // curves.
    Plot p(2, 11, 1.0, [](int k, double t) { return k == 1 ? 1.0 + 5e-7 * t : t; });
    p.fact[1] = 2.0;  // a user factor stays in the legend, times 10^6
    p.set.NOHPGL = p.set.NOCGM = p.set.NOWMF = p.set.NOJAVA = p.set.NOPDF = p.set.NOPPM = p.set.NOPOST = 0;
    p.set.NOBMP = p.set.NOGIF = p.set.NOSVG = 0;
    pptest::Harness h;
    const auto l = p.record(h);
    EXPECT_DOUBLE_EQ(p.fact[0], 1e6);
    EXPECT_DOUBLE_EQ(p.fact[1], 2e6);
    // 1 + 5e-7 times 10^6 is 1000000.5. Curve 2 ends at 1 and becomes 1e6, not 2e6: the user's
    // factor 2 is not applied to the data. A rescale repeated for each device would multiply again
    // and show up here.
    EXPECT_DOUBLE_EQ(p.arrays.y(11, 1), 1000000.5);
    EXPECT_DOUBLE_EQ(p.arrays.y(11, 2), 1e6);
    const auto legends = starting(l, "leglin(");
    EXPECT_NE(std::find(legends.begin(), legends.end(), "leglin(\"1.00E+06  0.00E+00\", 1)"), legends.end());
    EXPECT_NE(std::find(legends.begin(), legends.end(), "leglin(\"2.00E+06  0.00E+00\", 1)"), legends.end());
    // Every device draws the same picture; CGM only in its own foreground colour.
    const auto cyc = plottest::cycles(l);
    ASSERT_EQ(cyc.size(), 11u);
    auto drawing = [](const std::vector<std::string>& c) {
        // The calls before disini name the device and its file and so differ by nature; the
        // comparison starts at disini.
        std::vector<std::string> d(std::find(c.begin(), c.end(), "disini()"), c.end());
        std::replace(d.begin(), d.end(), std::string("setclr(0)"), std::string("setclr(1)"));
        return d;
    };
    for (std::size_t i = 1; i < cyc.size(); ++i)
        EXPECT_EQ(drawing(cyc[i]), drawing(cyc[0])) << i;
}

TEST(CurvePlot, MillisecondsFootAndLogAbscissa)
{
    // A time-unit title names the unit of the scaled numbers, and no
    // multiplier stands beside them; the user's own title keeps it.
    Plot p(2, 6, 0.005, [](int k, double t) { return k * t; });
    pptest::Harness h;
    auto l = p.record(h);
    // The last graf belongs to curve 2, which ends at 2 * 0.005 = 0.01; the abscissa runs to 5
    // because 0.005 s is drawn as 5 ms.
    EXPECT_EQ(starting(l, "graf(").back(), "graf(0, 5, 0, 1, -0.002, 0.012, -0.002, 0.002)");
    EXPECT_TRUE(has(l, "name(\"Time (ms)\", \"X\")"));
    EXPECT_FALSE(has(l, "messag(\"*\", 2450, 1956)"));
    EXPECT_FALSE(has(l, "number(-3, 0, 999, 999)"));
    EXPECT_DOUBLE_EQ(p.arrays.XPLOT[5], 5.0);
    Plot own(2, 6, 0.005, [](int k, double t) { return k * t; });
    own.args.xlabel = "t";
    pptest::Harness ho;
    l = own.record(ho);
    EXPECT_TRUE(has(l, "name(\"t\", \"X\")"));
    EXPECT_TRUE(has(l, "messag(\"*\", 2450, 1956)"));
    EXPECT_TRUE(has(l, "number(-3, 0, 999, 999)"));
    // 20 us: numbers of 1 and more, in microseconds.
    Plot us(2, 3, 2e-5, [](int k, double t) { return k * t; });
    pptest::Harness hu;
    l = us.record(hu);
    // In milliseconds the end would be 0.02, below 1, so the factor is 10^6 and the end becomes
    // 20.
    EXPECT_DOUBLE_EQ(us.arrays.XPLOT[2], 20.0);
    EXPECT_TRUE(has(l, "name(\"Time (us)\", \"X\")"));
    EXPECT_FALSE(has(l, "number(-6, 0, 999, 999)"));

    Plot q(2, 3, 0.004, [](int, double t) { return t; });
    q.args.LOGX = 1;
    pptest::Harness hq;
    l = q.record(hq);
    // The first abscissa was 0, which has no logarithm; it is replaced by half of the next one,
    // 0.002 / 2 = 0.001. The value stays in seconds, as no time factor is used on a logarithmic
    // axis.
    EXPECT_DOUBLE_EQ(q.arrays.XPLOT[0], 0.001);
    const auto g = starting(l, "graf(");
    // The axis is given in powers of ten: 0.001 is -3, and the end, 0.004, lies below the decade
    // -2.
    EXPECT_EQ(g.back().substr(0, 16), "graf(-3, -2, -3,");
    EXPECT_FALSE(has(l, "number(-3, 0, 999, 999)"));
}

TEST(CurvePlot, CrossedAxisNoticeOnATestClock)
{
    Plot p(2, 11, 1.0, [](int, double t) { return 1 + t; });
    p.set.NOZERO = 0;
    p.set.NOPDF = 0;
    pptest::Harness h;
    p.record(h);
    // Two windows on two devices, PNG and PDF, give 4 notices. The curves run from 1 to 2 and the
    // range from 0.8 to 2.2, so 0 is not in it. The pauses of 1 second are collected in the
    // harness instead of being waited for.
    EXPECT_EQ(h.count("No origin found for crossed axis system. Changed to normal axis.\n"), 4);
    EXPECT_EQ(h.waits, std::vector<double>(4, 1.0));
    EXPECT_EQ(h.count("Extrema follow:     0.000000E+00    0.100000E+01    0.800000E+00    0.220000E+01\n"), 4) << h.out.str();
}

TEST(CurvePlot, OnePointAndNothingToDraw)
{
    Plot p(2, 1, 0.0, [](int k, double) { return k; });
    pptest::Harness h;
    const auto l = p.record(h);
    EXPECT_EQ(plottest::cycles(l).size(), 1u);
    // Neither axis may have zero length: the single abscissa 0 gets a range up to 0.2, and the
    // value 1 of curve 1 one from 0 to 1.2.
    EXPECT_EQ(starting(l, "graf(").front(), "graf(0, 0.2, 0, 0.2, 0, 1.2000000000000002, 0, 0.2)");

    Plot empty(2, 3, 1.0, [](int, double) { return 0.0; });
    // The count is what stops the plot, not the zeros, since an all-zero curve gets its window in
    // the range test. Nothing is recorded then, not even the opening of a device.
    empty.args.ncurve = 3;  // more windows than columns
    pptest::Harness he;
    EXPECT_TRUE(empty.record(he).empty());
    EXPECT_EQ(he.count("There are not curves to plot!"), 1);
}

TEST(CurvePlot, FilesPassIndependentReaders)
{
    plottest::InFolder dir;
    Plot p(4, 400, 0.1, [](int k, double t) { return k * std::sin(2 * M_PI * 50 * t + k); });
    p.args.titles = {"CASE 1", "SWITCHING", "THIRD", "LAST"};
    p.set.NOPDF = p.set.NOSVG = p.set.NOPNG = 0;
    p.set.NOGRID = p.set.NODATE = p.set.NOFILE = 0;
    p.args.nplot = 7;
    pptest::Harness h;
    EXPECT_EQ(pp::MCCPLOT(h.con, p.set, p.args, p.arrays), "murvai07");
    // This check has to precede the readers, because rsvg-convert adds svg.png to the same folder.
    EXPECT_EQ(dir.files(), (std::set<std::string>{"murvai07.pdf", "murvai07.png", "murvai07.svg"}));
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"pdfinfo", "murvai07.pdf"}, &out), 0) << out;
    EXPECT_EQ(testsupport::runCommand({"rsvg-convert", "-o", "svg.png", "murvai07.svg"}, &out), 0) << out;
    EXPECT_EQ(testsupport::runCommand({"identify", "murvai07.png"}, &out), 0) << out;
    // The file name has a small png, so capital PNG can come only from the format that identify
    // reports.
    EXPECT_NE(out.find("PNG"), std::string::npos);
}

}  // namespace curve_plot_test
