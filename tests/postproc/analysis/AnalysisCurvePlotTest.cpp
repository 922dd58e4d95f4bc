// The analysis curve plot and its script: the millisecond axis with XPLOT
// given back bit for bit, the vertical ranges, the refused log axis, crowded
// multiplier legends, the X-Y abscissa's factor, crossed axes off zero,
// equal and reversed limits; and the script's style, title, percent and
// log-axis cases, run by gnuplot.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/analysis/Ccplot.h"
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace analysis_curve_plot_test {

namespace {

using plottest::has;
using plottest::starting;

// `curves` curves over n points of XPLOT = x0 + i·dx; curve k is k·f(i).
pp::PlotArrays arrays(int n, int curves, double x0, double dx, const std::function<double(int)>& f)
{
    pp::PlotArrays p;
    p.allocate(n, curves);
    // The loops count from 1 because y() takes one-based rows and columns, while XPLOT is a plain
    // vector from 0. The first sample is therefore f(1), not f(0), and it stands at x0.
    for (int i = 1; i <= n; ++i) {
        p.XPLOT[std::size_t(i - 1)] = x0 + (i - 1) * dx;
        for (int k = 1; k <= curves; ++k)
            p.y(i, k) = k * f(i);
    }
    return p;
}

// A request over rows 1 to n with its own legend for each curve. FACT, OFFS and the limits keep
// their defaults, so a test that needs them sets them before drawing. The script tests also
// replace KPLOT, since the number in the script's file name comes from it.
pp::AnalysisPlot request(int n, int curves)
{
    pp::AnalysisPlot a;
    a.ILAST = n;
    a.NCURV = curves;
    a.KPLOT = 21;
    a.titles = {"THD OF THE FEEDER", "", "sliding window", ""};
    for (int k = 1; k <= curves; ++k)
        a.legends.push_back("curve " + std::to_string(k));
    a.ytitle = "THD (%)";
    a.FILENAME = "feeder.pl4";
    a.PLOTDATE = "05-Mar-24  12.34.56";
    return a;
}

// One recorded drawing with its own console, call log and switches, so messages and calls of two
// drawings never mix. Switches have to be changed before run(), which passes them on as they are
// at that moment.
struct Drawn {
    pptest::Harness h;
    plotkit::CallLog log;
    pp::PlotSwitches set = antest::pngOnly();
    void run(pp::AnalysisPlot& a, const pp::PlotArrays& p) { pp::CCPLOT(h.con, set, a, p, {&log, true}); }
    std::vector<std::string> lines() const { return log.lines(); }
    // The first graf call; at(0) throws when nothing was drawn, which fails the test instead of
    // comparing an empty text.
    std::string graf() const { return starting(log.lines(), "graf(").at(0); }
};

} // namespace

TEST(AnalysisCurves, MillisecondAxisGoldenKeepsXplot)
{
    Drawn d;
    d.set.NOGRID = 0;
    d.set.NOCOLOR = 0;
    d.set.NOSYMBOL = 0;
    auto p = arrays(11, 3, 0, 0.0005, [](int i) { return std::sin(i * 0.7); });
    // This copy is taken before drawing, as the drawing works on p itself and the comparison at
    // the end needs the old bits.
    const auto before = p.XPLOT;
    auto a = request(11, 3);
    a.FACT = {1, 2, 1};
    a.OFFS = {0, 0, 0.5};
    d.run(a, p);
    antest::golden("ccplot-ms.txt", d.log.text());
    // The abscissa ends at 0.005 s, which is 5 ms; being a multiple of the step 1, it moves one
    // step out to 6. The vertical axis starts at -3 because the lowest sample is 3·sin(4.9) =
    // -2.95. Factor 2 on curve 2 would reach -3.93, so FACT does not scale the samples here.
    EXPECT_EQ(d.graf().substr(0, 20), "graf(0, 6, 0, 1, -3,");
    EXPECT_TRUE(has(d.lines(), "number(-3, 0, 999, 999)"));
    // The comparison is by bytes, so scaling to milliseconds and back with a changed last bit
    // fails, and so does a zero that changed its sign.
    EXPECT_EQ(std::memcmp(p.XPLOT.data(), before.data(), before.size() * sizeof(double)), 0);
    EXPECT_EQ(d.h.out.str(), "");
}

TEST(AnalysisCurves, VerticalRanges)
{
    struct Case {
        const char* name; // also names the golden recording
        std::function<double(int)> f;
        int nosymm;
        double ylim1, ylim2;
        std::string graf;
    };
    // The abscissa runs from 0 to 10 with step 2 and ends one step out at 12. The flat zero curve
    // gets three steps of 0.4 to either side, and 3·0.4 in doubles is 1.2000000000000002. In the
    // last case the samples run from 1 to 11, so -3 to 5 shows that given limits win over the
    // data, even with the higher one first.
    const Case cases[] = {
        // -1..3 rounds to -2..4, then to the symmetric -6..6 in steps of 2.
        {"ccplot-symmetric", [](int i) { return -1.0 + (i - 1) * 0.4; }, 0, 0, 0, "graf(0, 12, 0, 2, -6, 6, -6, 2)"},
        {"ccplot-zero", [](int) { return 0.0; }, 1, 0, 0, "graf(0, 12, 0, 2, -1.2000000000000002, 1.2000000000000002, -1.2000000000000002, 0.4)"},
        {"ccplot-ylimits", [](int i) { return i * 1.0; }, 1, 5, -3, "graf(0, 12, 0, 2, -3, 5, -3, 2)"},
    };
    for (const Case& c : cases) {
        // A new recording for each case, because graf() reads the first call in the log and the
        // golden holds the whole log.
        Drawn d;
        d.set.NOSYMM = c.nosymm;
        auto p = arrays(11, 1, 0, 1, c.f);
        auto a = request(11, 1);
        a.YLIM1 = c.ylim1;
        a.YLIM2 = c.ylim2;
        d.run(a, p);
        EXPECT_EQ(d.graf(), c.graf) << c.name;
        antest::golden(std::string(c.name) + ".txt", d.log.text());
    }
}

TEST(AnalysisCurves, RefusedLogAxisCrossedAxesAndLimits)
{
    // A negative value: one message for both devices, linear, the LOGY switch
    // as the user set it.
    Drawn d;
    // A second device beside the PNG. The single message and the single pause of 3 below would
    // each come twice if the check ran once per device.
    d.set.NOSVG = 0;
    auto p = arrays(11, 1, 0, 1, [](int i) { return i - 3.0; });
    auto a = request(11, 1);
    a.LOGY = 1;
    d.run(a, p);
    EXPECT_EQ(d.h.count("Negative value, cannot do logarithmic y-axis\n"), 1);
    EXPECT_EQ(d.h.waits, (std::vector<double>{3.0}));
    EXPECT_EQ(a.LOGY, 1);
    EXPECT_TRUE(starting(d.lines(), "axsscl(").empty());
    antest::golden("ccplot-logy-refused.txt", d.log.text());
    // Positive values, 1.08 to 2321: the decades 10^0 to 10^4.
    Drawn l;
    auto pos = arrays(11, 1, 0, 1, [](int i) { return 0.5 * std::pow(10.0, i / 3.0); });
    // The same request is used again, so the switch is set anew and this half does not depend on
    // how the first one left it.
    a.LOGY = 1;
    l.run(a, pos);
    EXPECT_TRUE(has(l.lines(), "axsscl(\"LOG\", \"Y\")"));
    // On a logarithmic axis the limits are exponents: log10 of 1.08 is 0.03 and goes down to 0,
    // log10 of 2321 is 3.37 and goes up to 4.
    EXPECT_EQ(l.graf(), "graf(0, 12, 0, 2, 0, 4, 0, 1)");

    // Crossed axes off zero: the message and the pause, normal axes.
    Drawn z;
    z.set.NOZERO = 0;
    z.set.NOSVG = 0;
    // The abscissa runs from 1 to 11 and the curve from 6 to 16, so neither range holds a zero
    // where the axes could cross.
    auto off = arrays(11, 1, 1, 1, [](int i) { return 5.0 + i; });
    auto b = request(11, 1);
    z.run(b, off);
    EXPECT_EQ(z.h.count("No origin found for crossed axis system. Changed to normal axis.\nExtrema follow: "), 1);
    EXPECT_EQ(z.h.waits, (std::vector<double>{3.0}));
    EXPECT_FALSE(has(z.lines(), "axstyp(\"CROSS\")"));
    antest::golden("ccplot-off-zero.txt", z.log.text());
    Drawn o;
    o.set.NOZERO = 0;
    // Here the abscissa starts at 0 and the curve runs from -4 to 6, so the origin lies in both
    // ranges and the crossed axes stay.
    auto at0 = arrays(11, 1, 0, 1, [](int i) { return i - 5.0; });
    o.run(b, at0);
    EXPECT_TRUE(has(o.lines(), "axstyp(\"CROSS\")"));
    EXPECT_TRUE(o.h.waits.empty());

    // Equal limits are automatic; a reversed pair is swapped for the caller.
    struct Lim {
        double x1, x2;
        std::string graf;
    };
    // Limits are given in seconds and drawn in milliseconds: 0.004 and 0.001 become 1 to 4,
    // without the extra step an automatic range gets. The equal pair gives 0 to 6, the range of
    // the data. The texts are only the start of the call, as the vertical part does not matter
    // here.
    for (const Lim& c : {Lim{0.003, 0.003, "graf(0, 6, 0, 1,"}, Lim{0.004, 0.001, "graf(1, 4, 1, 1,"}}) {
        Drawn e;
        auto ms = arrays(11, 1, 0, 0.0005, [](int i) { return i; });
        auto r = request(11, 1);
        r.XLIM1 = c.x1;
        r.XLIM2 = c.x2;
        e.run(r, ms);
        EXPECT_EQ(e.graf().substr(0, c.graf.size()), c.graf);
        // run() takes the request by reference, so the swapped pair shows in r itself.
        EXPECT_LE(r.XLIM1, r.XLIM2);
        if (c.x1 == c.x2)
            antest::golden("ccplot-equal-limits.txt", e.log.text());
    }
}

TEST(AnalysisCurves, CrowdedFactorLegendsAndXyAbscissa)
{
    // The height of the curve legend shrinks with 13 to 20 factored curves.
    for (auto [curves, height] : {std::pair{12, 40}, {13, 38}, {16, 31}, {20, 25}}) {
        Drawn d;
        auto p = arrays(5, curves, 0, 1, [](int i) { return i; });
        auto a = request(5, curves);
        a.FACT.assign(std::size_t(curves), 1.0);
        // One factor other than 1, on the last curve, goes with a single factor legend for the
        // whole plot.
        a.FACT.back() = 3;
        d.run(a, p);
        const auto l = d.lines();
        const auto at = std::find(l.begin(), l.end(), "legtit(\" \")");
        // The test has to stop here if the title is not found, since the next line reads the entry
        // before it.
        ASSERT_NE(at, l.end());
        // The height has to be set directly before this title. The expected values fit 500 divided
        // by the number of curves, cut to a whole number and held at 40: 500/13 gives 38, 500/16
        // gives 31, and 500/12 would be 41.
        EXPECT_EQ(*(at - 1), "height(" + std::to_string(height) + ")") << curves;
        EXPECT_EQ(starting(l, "legtit(\"FACTOR & OFFSET\")").size(), 1u);
        if (curves == 20)
            antest::golden("ccplot-20-curves.txt", d.log.text());
    }
    // X-Y: the abscissa's own factor and offset beside the curves' legend.
    Drawn d;
    auto p = arrays(5, 2, 0, 1, [](int i) { return i; });
    auto a = request(5, 2);
    a.IXY = 1;
    // With IXY set, entry 0 of FACT and OFFS belongs to the abscissa and the curves follow, so two
    // curves need three entries. Curve 1 has factor 1 and offset 0, curve 2 has 4 and -1.
    a.FACT = {2, 1, 4};
    a.OFFS = {0.5, 0, -1};
    d.run(a, p);
    const auto l = d.lines();
    EXPECT_TRUE(has(l, "messag(\"FACTOR & OFFSET\", 2400, 1690)"));
    EXPECT_TRUE(has(l, "messag(\"2.000E+00  5.000E-01\", 2400, 1790)"));
    EXPECT_EQ(starting(l, "leglin(\"1.00E+00 0.00E+00\"").size(), 1u);
    EXPECT_EQ(starting(l, "leglin(\"4.00E+00-1.00E+00\"").size(), 1u);
    antest::golden("ccplot-xy.txt", d.log.text());
}

namespace {

// Writes the script into the current folder and reads it back. An InFolder has to be alive in the
// caller, and `file` has to carry the number in a.KPLOT.
std::string script(pptest::Harness& h, const pp::PlotSwitches& set, const pp::AnalysisPlot& a, const pp::PlotArrays& p,
                   const std::string& file)
{
    pp::GGPLOT(h.con, set, a, p);
    return testsupport::readFile(std::filesystem::current_path() / file);
}

} // namespace

TEST(AnalysisCurveScript, StylesTitlesPercentAndLogAxis)
{
    plottest::InFolder dir;
    pptest::Harness h;
    pp::PlotSwitches set;
    // 35 points: lines; the legend stays text.
    auto a = request(35, 1);
    a.titles = {"Harmonic distortion", "", "", ""};
    a.legends = {"a'\";system('id')"};
    a.KPLOT = 31;
    const auto p35 = arrays(35, 1, 0, 1e-3, [](int i) { return std::cos(i * 0.3); });
    const std::string lines = script(h, set, a, p35, "murvai31.gnu");
    EXPECT_NE(lines.find("set style data lines\n"), std::string::npos);
    // 34 points of a spectrum: no style line at all.
    auto b = request(34, 1);
    b.titles = {"Harmonic distortion", "bus 3", "", ""};
    b.IFREQ = 1;
    b.KPLOT = 32;
    const std::string none = script(h, set, b, arrays(34, 1, 50, 50, [](int i) { return 1.0 / i; }), "murvai32.gnu");
    EXPECT_EQ(none.find("set style"), std::string::npos);
    // Bars of two curves.
    pp::PlotSwitches bars = set;
    // The switches are copied so that this change does not reach the scripts written later from
    // `set`.
    bars.NOBARS = 0;
    auto c = request(10, 2);
    c.titles = {"Harmonic distortion", "bus 3", "case 2", ""};
    c.IFREQ = 1;
    c.KPLOT = 33;
    const std::string boxes = script(h, bars, c, arrays(10, 2, 50, 50, [](int i) { return 1.0 / i; }), "murvai33.gnu");
    EXPECT_NE(boxes.find("set style data boxes\nset boxwidth      0.500\n"), std::string::npos);
    // Percent of the first point; a curve starting at 0 stays as it is.
    pp::PlotSwitches percent = set;
    percent.NOPERC = 0;
    auto e = request(3, 2);
    e.titles = {"Harmonic distortion", "", "case 2", ""};
    e.IFREQ = 1;
    e.KPLOT = 34;
    pp::PlotArrays pp3;
    pp3.allocate(3, 2);
    pp3.XPLOT = {50, 100, 150};
    // The values lie curve after curve: 50, 10, 5 is the first and 0, 2, 1 the second.
    pp3.YPLOT = {50, 10, 5, 0, 2, 1};
    const auto copy = pp3.YPLOT;
    const std::string pct = script(h, percent, e, pp3, "murvai34.gnu");
    EXPECT_NE(pct.find("set ylabel 'Percent'\n"), std::string::npos);
    // The second point is 10/50 = 20 %. The first row does not hold 100 but the root of the summed
    // squares of the others: 20 % and 10 % give 22.36 %.
    EXPECT_NE(pct.find("  0.50000000E+02  0.22360680E+02\n  0.10000000E+03  0.20000000E+02\n"), std::string::npos);
    EXPECT_NE(pct.find("  0.50000000E+02  0.00000000E+00\n  0.10000000E+03  0.20000000E+01\n"), std::string::npos);
    // Percentages exist only in the script; the arrays and the axis title of the request stay as
    // they were.
    EXPECT_EQ(pp3.YPLOT, copy);
    EXPECT_EQ(e.ytitle, "THD (%)");
    EXPECT_EQ(h.count("Curve 2 starts at 0: it is written as it is, not in percent.\n"), 1);
    // A log axis: 0 is written as half the second abscissa, the arrays keep it.
    auto f = request(4, 1);
    f.LOGX = 1;
    f.KPLOT = 35;
    auto logp = arrays(4, 1, 0, 10, [](int i) { return i; });
    const std::string logx = script(h, set, f, logp, "murvai35.gnu");
    EXPECT_NE(logx.find("\n  0.50000000E+01  0.10000000E+01\n  0.10000000E+02"), std::string::npos);
    EXPECT_EQ(logp.XPLOT[0], 0);
    // A first abscissa above 0 is written unchanged. This script has the same number as the one
    // before and replaces it, so the golden compared below is this second one.
    auto positive = arrays(4, 1, 4, 10, [](int i) { return i; });
    EXPECT_NE(script(h, set, f, positive, "murvai35.gnu").find("\n  0.40000000E+01  0.10000000E+01\n"), std::string::npos);

    for (const char* file : {"murvai31.gnu", "murvai32.gnu", "murvai33.gnu", "murvai34.gnu", "murvai35.gnu"}) {
        antest::golden(file, testsupport::readFile(dir.path() / file));
        plottest::runsInGnuplot(file);
    }
    // Five scripts and nothing else: neither the writer nor the gnuplot runs may leave a further
    // file in the folder.
    EXPECT_EQ(dir.files().size(), 5u);
}

TEST(AnalysisCurveScript, WiredAfterOneFramePlots)
{
    plottest::InFolder dir;
    pptest::Harness h;
    pp::Session s;
    s.shared.plot = arrays(5, 1, 0, 1, [](int i) { return i; });
    pp::PlotRoutines r;
    // The call goes through the table of routines, so this checks how session and draw settings
    // become a request: NPLOT 7 gives the two-digit file number, and the 11-character legend comes
    // out filled with blanks to 15.
    pp::wireAnalysisRoutines(r);
    pp::DrawSettings d;
    d.IFIRST = 1;
    d.ILAST = 5;
    d.NCURVE = 1;
    d.NPLOT = 7;
    d.SUPTIT = "one";
    d.LEGEND[0] = "BUSA  -BUSB";
    d.set = s.set;
    r.GGPLOT(s, h.con, d);
    const std::string text = testsupport::readFile(dir.path() / "murvai07.gnu");
    EXPECT_NE(text.find("set title 'one'\n"), std::string::npos);
    EXPECT_NE(text.find("title 'BUSA  -BUSB    '\n"), std::string::npos);
}

}  // namespace analysis_curve_plot_test
