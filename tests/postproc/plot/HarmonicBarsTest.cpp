// The harmonic bars of a frequency scan: percent values and THD against a
// Python computation written from the rules, the fundamental search, the
// many-bars warning, zero and missing fundamentals, what the arrays hold
// afterwards, and the table in the log.
#include "postproc/commands/session.h"
#include "postproc/plot/HarmonicBars.h"
#include "postproc/plot/SingleWindowPlot.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

namespace harmonic_bars_test {

namespace {

// A harmonic scan: points at `freqs`, curve k's amplitude at point i is amp(i, k).
struct Scan {
    pp::PlotArrays arrays;
    std::array<double, 20> fact{}, offs{};
    std::array<std::string, 20> labels;
    pp::SinglePlotArgs args;
    pp::PlotSwitches set;

    // Points and curves count from 1 in amp and in arrays.y, while XPLOT is indexed from 0.
    Scan(const std::vector<double>& freqs, int n, double (*amp)(int, int))
    {
        const int points = static_cast<int>(freqs.size());
        arrays.allocate(points, n);
        for (int i = 1; i <= points; ++i) {
            arrays.XPLOT[static_cast<std::size_t>(i - 1)] = freqs[static_cast<std::size_t>(i - 1)];
            for (int k = 1; k <= n; ++k)
                arrays.y(i, k) = amp(i, k);
        }
        // Factors of 1 and offsets of 0 let the tests compare bar heights with the amplitudes
        // directly.
        fact.fill(1.0);
        for (int k = 0; k < 20; ++k)
            labels[static_cast<std::size_t>(k)] = "NODE" + std::to_string(k + 1) + " -LOAD" + std::to_string(k + 1) + "  ";
        args.last = points;
        args.ncurve = n;
        args.nplot = 1;
        args.labels = labels;
        args.XTITLE = "Frequency (Hz)";
        args.YTITLE = "Percent";
        args.HZAXIS = 1;
        args.IHSPL4 = 2;
        args.JGABOR = 1;
        args.fact = fact;
        args.offs = offs;
        set.NOSCREEN = 1;
        set.NOPNG = 0;
        // Both switches are negative: 0 keeps the bars and the conversion to percent turned on.
        set.NOBARS = 0;
        set.NOPERC = 0;
    }

    // Draws into a call log instead of a picture and returns the calls as text lines. COMPLOT
    // works on the members of this Scan, so a test can inspect the abscissae and the axis title
    // afterwards.
    std::vector<std::string> record(pptest::Harness& h)
    {
        plotkit::CallLog log;
        pp::COMPLOT(h.con, set, args, arrays, {&log, true});
        return log.lines();
    }
};

// Multiples of step beginning with step itself; a step of 1 gives the plain harmonic orders.
std::vector<double> harmonics(int count, double step = 50)
{
    std::vector<double> f;
    for (int i = 1; i <= count; ++i)
        f.push_back(step * i);
    return f;
}

double spectrum(int i, int k) { return i == 1 ? 100.0 * k : 30.0 / (i * i) + k; }

using plottest::starting;

} // namespace

TEST(HarmonicBars, PercentAndThdMatchTheOracle)
{
    // The expected f is the number of the fundamental's point, counted from 1, and 0 means that
    // none was found. A first point 10 Hz away from freqfr is still accepted; one at 70 Hz is not
    // when 50 is wanted. In the last row the scan starts below the fundamental, so point 2 is the
    // answer.
    struct Case {
        std::vector<double> freqs;
        double freqfr;
        int f;
    };
    for (const Case& c : {Case{harmonics(9), 50, 1}, Case{harmonics(9), 60, 1},
                          Case{harmonics(12, 60), 50, 1}, Case{harmonics(6, 70), 50, 0}, Case{{25, 50, 75, 100, 150}, 50, 2}}) {
        std::string rows;
        for (std::size_t i = 0; i < c.freqs.size(); ++i) {
            std::ostringstream r;
            // 17 significant digits bring a double through text unchanged; fewer would spoil the
            // comparison at 1e-12.
            r.precision(17);
            r << c.freqs[i] << ":" << spectrum(int(i) + 1, 1) << "," << spectrum(int(i) + 1, 2);
            // Points are joined by semicolons, each as frequency, colon and the two amplitudes.
            rows += (i ? ";" : "") + r.str();
        }
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/postproc/plot/harmonic_oracle.py").string(),
                                           std::to_string(c.freqfr), rows},
                                          &out),
                  0)
            << out;
        std::istringstream in(out);
        std::string word;
        int f = -1;
        in >> word >> f;
        const int found = pp::fundamentalPoint(c.freqs, c.freqfr);
        EXPECT_EQ(found, f);
        // The hand-written value guards against the oracle and the code sharing a mistake.
        EXPECT_EQ(found, c.f);
        // Without a fundamental there is nothing to refer the percentages to.
        if (found == 0)
            continue;
        Scan s(c.freqs, 2, spectrum);
        // Overwrites the amplitudes in s.arrays with percentages and returns one THD per curve,
        // which is why each case builds its own Scan.
        const auto thd = pp::percentAndThd(s.arrays, 1, s.args.last, 2, found);
        // The oracle prints the THD of a curve and then its points, so the reads must keep this
        // order.
        for (int k = 1; k <= 2; ++k) {
            double want;
            in >> want;
            EXPECT_NEAR(thd[static_cast<std::size_t>(k - 1)], want, 1e-12 * want);
            for (int i = 1; i <= s.args.last; ++i) {
                in >> want;
                EXPECT_NEAR(s.arrays.y(i, k), want, 1e-12 * std::abs(want)) << "point " << i << " curve " << k;
            }
        }
    }
}

TEST(HarmonicBars, OneCurveDrawsBarsOverOrders)
{
    Scan s(harmonics(10), 1, spectrum);
    // Copied before drawing, because the conversion to percent works on these same values.
    const std::vector<double> y0(s.arrays.YPLOT);
    pptest::Harness h;
    const auto l = s.record(h);
    const auto bars = starting(l, "bars(");
    ASSERT_EQ(bars.size(), 1u);
    // The 28 characters cover the abscissae: orders 1 to 10 in place of 50 to 500 Hz.
    EXPECT_EQ(bars[0].substr(0, 28), "bars([1 2 3 4 5 6 7 8 9 10],");
    EXPECT_EQ(starting(l, "messag(\"THD\"").size(), 1u);
    EXPECT_EQ(starting(l, "legtit(\"THD Percent\")").size(), 1u) << plottest::joined(l);
    // d = axis width / (last order + 1); gap d/20 and width 0.75 d, as widths in page units
    EXPECT_EQ(starting(l, "bargrp(").front(), "bargrp(1, " + plotkit::formatNumber(-1750.0 / 11 / 20) + ")");
    // With ten orders d is 1750 / 11, about 159.1, which gives a bar width of about 119.3 and a
    // gap of about 7.95.
    EXPECT_EQ(starting(l, "barwth(").front(), "barwth(" + plotkit::formatNumber(-1750.0 / 11 * 0.75) + ")");
    // afterwards the values are back, the abscissae are harmonic orders
    EXPECT_EQ(s.arrays.YPLOT, y0);
    EXPECT_EQ(s.arrays.XPLOT, harmonics(10, 1));
    EXPECT_EQ(s.args.XTITLE, "Harmonic order");
    EXPECT_EQ(h.err.str(), "");
}

TEST(HarmonicBars, FourCurvesWarnAndGroup)
{
    Scan s(harmonics(6), 4, spectrum);
    pptest::Harness h;
    const auto l = s.record(h);
    EXPECT_EQ(h.out.str(), "Warning: too much bars! you will have a ugly plot with  4 bars!\n");
    // The harness records the pause of 3 seconds that goes with the warning.
    EXPECT_EQ(h.waits, (std::vector<double>{3.0}));
    EXPECT_EQ(starting(l, "bargrp(").front().substr(0, 9), "bargrp(4,");
    EXPECT_EQ(starting(l, "bars(").size(), 4u);
    // The grouping is undone once after the four curves, so it does not carry over into later
    // drawing.
    EXPECT_EQ(starting(l, "reset(\"BARGRP\")").size(), 1u);
}

TEST(HarmonicBars, ZeroFundamentalDrawsRawValues)
{
    // Only curve 2 has a zero at its first point; curves 1 and 3 begin with 2 and 4. One such
    // curve is enough to stop the conversion for the whole plot, and the message comes once.
    Scan s(harmonics(5), 3, [](int i, int k) { return k == 2 ? 0.0 + (i - 1) : double(i + k); });
    s.args.ncurve = 3;
    pptest::Harness h;
    const auto l = s.record(h);
    EXPECT_EQ(h.count("The fundamental value is zero, the plot in percent is not possible\n"), 1);
    const auto bars = starting(l, "bars(");
    ASSERT_EQ(bars.size(), 3u);
    // Index 1 is the second curve, drawn with its raw values 0 to 4.
    EXPECT_NE(bars[1].find("[0 1 2 3 4]"), std::string::npos) << bars[1];
    EXPECT_TRUE(starting(l, "legtit(\"THD Percent\")").empty());
}

TEST(HarmonicBars, NoFundamentalDrawsNothing)
{
    plottest::InFolder dir;
    Scan s(harmonics(6, 70), 1, spectrum);
    pptest::Harness h;
    // No call log is passed here, so a picture would have to show up as a file in the folder.
    pp::COMPLOT(h.con, s.set, s.args, s.arrays);
    EXPECT_EQ(h.out.str(), "\n\nWARNING!, No fundamental found\nReview freqfr in murvain.ini, or in your SET command "
                           "line\n\n\n");
    EXPECT_TRUE(dir.files().empty());
    // Still in Hz: the change to harmonic orders does not happen when the plot is given up.
    EXPECT_EQ(s.arrays.XPLOT, harmonics(6, 70));
}

TEST(HarmonicBars, TableInTheLog)
{
    plottest::InFolder dir;
    Scan s(harmonics(5), 2, spectrum);
    pptest::Harness h;
    ASSERT_TRUE(h.con.openLog(dir.path() / "murvain.log"));
    s.record(h);
    h.con.flush();
    const std::string log = testsupport::readFile(dir.path() / "murvain.log");
    const auto path = testsupport::sourceDir() / "tests/postproc/plot/harmonic-table.golden";
    // With this variable set the golden file is rewritten from the present log, and the comparison
    // below then passes whatever the log holds; look through the changed file before keeping it.
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, log);
    EXPECT_EQ(log, testsupport::readFile(path));

    // left out when a zero fundamental stopped the conversion
    Scan z(harmonics(5), 1, [](int i, int) { return i == 1 ? 0.0 : 1.0; });
    pptest::Harness h2;
    ASSERT_TRUE(h2.con.openLog(dir.path() / "second.log"));
    z.record(h2);
    h2.con.flush();
    // The message is the entire log, which shows that the table was left out.
    EXPECT_EQ(testsupport::readFile(dir.path() / "second.log"),
              "The fundamental value is zero, the plot in percent is not possible\n");
}

}  // namespace harmonic_bars_test
