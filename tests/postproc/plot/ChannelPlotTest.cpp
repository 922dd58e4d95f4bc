// The channels of a COMTRADE recording in stacked windows: the recorded calls
// of a three-channel page, the time factor of a short recording, the rescale
// of a tiny channel with its factor legend, and limits beside automatic ones.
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

namespace channel_plot_test {

namespace {

// Checks the stacked channel plot by its recorded drawing calls, not by pictures. Channels fills n
// curves from a function of channel and time and lets the plot arguments refer to its own arrays;
// record() runs COMMCCPLOT against a call log and returns the calls as text. Since the arguments
// refer to the fixture's members, a test may set limits after construction and finds the rescaled
// factors and data in the same fixture afterwards. A fixture therefore serves one recording, and a
// second recording in a test builds a new one.
struct Channels {
    pp::PlotArrays arrays;
    std::array<double, 20> fact{}, offs{}, lo{}, hi{};
    std::array<std::string, 20> names, units;
    pp::CurvePlotArgs args;
    pp::PlotSwitches set;

    Channels(int n, int points, double t1, const std::function<double(int, double)>& f)
    {
        arrays.allocate(points, n);
        for (int i = 1; i <= points; ++i) {
            // The points run evenly from 0 to t1 inclusive, so there must be at least 2 of them:
            // the step divides by points - 1. With 5 points over 0.04 s they are 0, 0.01, 0.02,
            // 0.03 and 0.04.
            const double t = t1 * (i - 1) / (points - 1);
            arrays.XPLOT[static_cast<std::size_t>(i - 1)] = t;
            for (int k = 1; k <= n; ++k)
                arrays.y(i, k) = f(k, t);
        }
        // 1 is the neutral factor. The offsets stay 0, and limits of 0 and 0 leave a channel's
        // range automatic.
        fact.fill(1.0);
        for (int k = 0; k < 20; ++k) {
            std::string name = "IA-LINE" + std::to_string(k + 1) + "  A";
            // Blanks fill the name to 32 characters, the width the golden test expects in legini;
            // the longest name, with number 20, has 12 before padding.
            names[static_cast<std::size_t>(k)] = name + std::string(32 - name.size(), ' ');
        }
        args.last = points;
        args.ncurve = n;
        args.nplot = 1;
        args.names = names;
        args.labels = units;
        args.xlabel = "Time (s)";
        args.fact = fact;
        args.offs = offs;
        args.ylim1 = lo;
        args.ylim2 = hi;
        args.FILENAME = "relay.cfg";
        args.TIME19 = "13-Dec-26  18.00.00";
        set.NOSCREEN = 1;
        set.NOPNG = 0;
    }

    std::vector<std::string> record(pptest::Harness& h)
    {
        plottest::InFolder dir;
        plotkit::CallLog log;
        pp::COMMCCPLOT(h.con, set, args, arrays, {&log, true});
        return log.lines();
    }
};

using plottest::starting;

} // namespace

TEST(ChannelPlot, ThreeChannelGolden)
{
    Channels c(3, 5, 0.04, [](int k, double t) { return k * std::cos(100 * t); });
    c.args.titles = {"FAULT RECORD", "", "", ""};
    c.units[0] = "A";
    c.set.NOGRID = c.set.NOBOX = c.set.NODATE = c.set.NOFILE = c.set.NOFRAME = 0;
    pptest::Harness h;
    const auto lines = c.record(h);
    const auto path = testsupport::sourceDir() / "tests/postproc/plot/commccplot-3.golden";
    // With the variable set, the comparison below reads back what was just written and cannot
    // fail; the explicit numbers after it still check.
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, plottest::joined(lines));
    EXPECT_EQ(plottest::joined(lines), testsupport::readFile(path));
    EXPECT_EQ(h.err.str(), "");
    // 0.9 CSIZE: title height 49; one title line: ny = (1900 - 2*49 - 150) / 3
    EXPECT_EQ(starting(lines, "axspos("),
              (std::vector<std::string>{"axspos(550, 705)", "axspos(550, 1305)", "axspos(550, 1905)"}));
    // 1652 / 3 gives 550 in whole numbers; the positions above step by 600, a window and a gap of
    // 50.
    EXPECT_EQ(starting(lines, "axslen(").front(), "axslen(1800, 550)");
    EXPECT_EQ(starting(lines, "legini(").front(), "legini(1, 32)");
    EXPECT_EQ(starting(lines, "fixspc(").front(), "fixspc(0.72)");
    EXPECT_EQ(starting(lines, "htitle(").size(), 1u);  // the top window only
    EXPECT_EQ(h.out.str(), "");
}

TEST(ChannelPlot, ShortRecordingShowsMilliseconds)
{
    Channels c(2, 6, 0.005, [](int k, double t) { return k + t; });
    pptest::Harness h;
    const auto lines = c.record(h);
    EXPECT_EQ(starting(lines, "graf(").front().substr(0, 15), "graf(0, 5, 0, 1");
    EXPECT_DOUBLE_EQ(c.arrays.XPLOT.back(), 5.0);
    // The title names the milliseconds drawn; no multiplier beside them.
    EXPECT_TRUE(starting(lines, "messag(\"*\"").empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "name(\"Time (ms)\", \"X\")"), lines.end());
    // A title of the user's keeps the multiplier: "*" beside the end of the
    // bottom axis: y(2) = 49 + 2 * 875 + 50 + 57, plus int(50 * 0.9) / CSIZE
    Channels own(2, 6, 0.005, [](int k, double t) { return k + t; });
    own.args.xlabel = "t";
    pptest::Harness ho;
    const auto ownLines = own.record(ho);
    const auto foot = starting(ownLines, "messag(\"*\"");
    ASSERT_EQ(foot.size(), 1u);
    EXPECT_EQ(foot[0], "messag(\"*\", 2450, " + std::to_string(1906 + 45) + ")");
    EXPECT_EQ(starting(ownLines, "number(").front(), "number(-3, 0, 999, 999)");
}

TEST(ChannelPlot, TinyChannelRescalesEveryCurve)
{
    // Channel 2 climbs from 2e-7 to 2e-7 + 75e-7 * 0.04 = 5e-7, which brings a factor of 10^6 for
    // both channels: the constant 3 becomes 3e6 and the last point 0.5.
    Channels c(2, 4, 0.04, [](int k, double t) { return k == 2 ? 2e-7 + 75e-7 * t : 3.0; });
    pptest::Harness h;
    const auto lines = c.record(h);
    EXPECT_DOUBLE_EQ(c.fact[0], 1e6);
    EXPECT_DOUBLE_EQ(c.fact[1], 1e6);
    EXPECT_DOUBLE_EQ(c.arrays.y(1, 1), 3e6);
    EXPECT_NEAR(c.arrays.y(4, 2), 0.5, 1e-9);
    // the channel form of the factor legend, once per window on the one device
    const auto texts = starting(lines, "leglin(\" 0.10E+07");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "leglin(\" 0.10E+07   0.00E+00\", 1)");
}

TEST(ChannelPlot, LimitsOfOneChannelLeaveTheOtherAutomatic)
{
    Channels c(2, 11, 1.0, [](int, double t) { return 7 * t; });
    c.lo[1] = -5;
    c.hi[1] = 5;
    pptest::Harness h;
    // Both channels run from 0 to 7. The first gets a range around that; the second keeps -5 to 5
    // although its curve goes beyond 5.
    const auto graf = starting(c.record(h), "graf(");
    ASSERT_EQ(graf.size(), 2u);
    EXPECT_NE(graf[0].find(", -2, 8, -2, 2)"), std::string::npos) << graf[0];
    EXPECT_NE(graf[1].find(", -5, 5, -5, 2.5)"), std::string::npos) << graf[1];
}

}  // namespace channel_plot_test
