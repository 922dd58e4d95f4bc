// The derating plot and its script: the curve for K = 2, the title, the
// zero-range cases (K = 1, a flat current), the all-zero period, the two
// counters, and scripts run by gnuplot.
#include "postproc/analysis/Derate.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace derate_test {

namespace {

using antest::pngOnly;
using plottest::starting;
constexpr double kPi = 3.141592653589793;

pp::PlotArrays current(int n, const std::function<double(int)>& f)
{
    std::vector<double> y{99.0}; // row 1 lies before the period
    for (int i = 1; i <= n; ++i)
        y.push_back(f(i));
    y.push_back(-99.0);
    return antest::arrays({y});
}


std::vector<std::string> draw(pptest::Harness& h, const pp::PlotArrays& plot, int& counter, double K, int F = 1,
                              pp::PlotSwitches set = pngOnly())
{
    plotkit::CallLog log;
    pp::DERATE(h.con, set, plot, counter, {2, 8, K, F, "feeder.pl4", "05-Mar-24  12.34.56"}, {&log, true});
    return log.lines();
}

} // namespace

TEST(Derate, CurveAndTitle)
{
    const auto c = pp::deratingCurve(2);
    EXPECT_EQ(c.pec.size(), 201u);
    EXPECT_EQ(c.imax.front(), 100);
    EXPECT_NEAR(c.imax.back(), 100 * std::sqrt(1.2 / 1.4), 1e-5);
    EXPECT_EQ(pp::fmtF(c.imax.back(), 6, 2), " 92.58");
    EXPECT_NEAR(c.pec.back(), 20, 1e-5);
    EXPECT_EQ(pp::deratingTitle(2), "Transformer derating (ANSI 57.110) K=   2.00");
}

TEST(Derate, GoldenRecordingForKTwo)
{
    pptest::Harness h;
    auto set = pngOnly();
    set.NOGRID = 0;
    set.NOCOLOR = 0;
    set.NOCROSS = 0;
    int counter = 0;
    const auto plot = current(8, [](int i) { return 10 * std::sin(2 * kPi * i / 8) + 2 * std::sin(6 * kPi * i / 8); });
    const auto l = draw(h, plot, counter, 2, 1, set);
    EXPECT_EQ(counter, 1);
    antest::golden("derate-k2.txt", plottest::joined(l));
    EXPECT_EQ(starting(l, "graf(").at(0), "graf(0, 20, 0, 1, 92, 100, 92, 2)");
    EXPECT_EQ(starting(l, "titlin("), (std::vector<std::string>{"titlin(\"Transformer derating (ANSI 57.110) K=   2.00\", 1)"}));
    EXPECT_EQ(starting(l, "name(\"Cycles"), (std::vector<std::string>{"name(\"Cycles at fundamental frequency\", \"X\")"}));
    const auto m = draw(h, plot, counter, 2, 3);
    EXPECT_EQ(starting(m, "name(\"Cycles"), (std::vector<std::string>{"name(\"Cycles at lowest frequency\", \"X\")"}));
    EXPECT_EQ(starting(m, "setpag(").size(), 1u);
}

TEST(Derate, ZeroRanges)
{
    pptest::Harness h;
    int counter = 0;
    // K = 1: flat at 100 %, the graph spans 0 to 100.
    const auto plot = current(8, [](int i) { return std::sin(2 * kPi * i / 8); });
    EXPECT_EQ(starting(draw(h, plot, counter, 1), "graf(").at(0), "graf(0, 20, 0, 1, 0, 100, 0, 20)");
    // A flat current gets a range of one step around its value.
    const auto flat = current(8, [](int) { return 5.0; });
    const auto l = draw(h, flat, counter, 1);
    EXPECT_EQ(starting(l, "graf(").at(1), "graf(0, 2, 0, 0.4, 5, 6, 5, 1)");
    const auto neg = current(8, [](int) { return -2.5; });
    EXPECT_EQ(starting(draw(h, neg, counter, 1), "graf(").at(1), "graf(0, 2, 0, 0.4, -3, -2.5, -3, 0.5)");
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(h.out.str(), "");
}

TEST(Derate, AllZeroPeriodAndCounters)
{
    plottest::InFolder dir;
    pptest::Harness h;
    int plots = 0, scripts = 0;
    const auto zero = current(8, [](int) { return 0.0; });
    EXPECT_TRUE(draw(h, zero, plots, 2).empty());
    EXPECT_EQ(h.out.str(), "All the components are null. Plot and derate aborted\n");
    EXPECT_EQ(plots, 0);
    // The script has no such test: it is written, and the counters drift apart.
    pp::GDERATE(h.con, zero, scripts, 2, 8, 1, 2);
    EXPECT_EQ(scripts, 1);
    EXPECT_TRUE(dir.files().count("derate01.gnu"));
    plots = 99;
    const auto plot = current(8, [](int i) { return std::sin(2 * kPi * i / 8); });
    pp::PlotSwitches s;
    s.NOSCREEN = 1;
    s.NOPNG = 0;
    pp::DERATE(h.con, s, plot, plots, {2, 8, 2, 1, "", ""});
    EXPECT_TRUE(dir.files().count("derat100.png"));
}

TEST(DerateScript, GoldenAndGnuplot)
{
    plottest::InFolder dir;
    pptest::Harness h;
    int counter = 0;
    const auto plot = current(8, [](int i) { return 10 * std::sin(2 * kPi * i / 8) + 2 * std::sin(6 * kPi * i / 8); });
    pp::GDERATE(h.con, plot, counter, 2, 8, 1, 2);
    EXPECT_EQ(h.out.str(), "Writing gnuplot derate plot to derate01.gnu\nDone.\n");
    const std::string text = testsupport::readFile(dir.path() / "derate01.gnu");
    antest::golden("derate01.gnu", text);
    plottest::runsInGnuplot("derate01.gnu");
    // Nine lines before 2n - 1 waveform lines, eight before the 201 derating
    // lines, one "e" after each and the two closing lines.
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 9u + 15u + 1u + 8u + 201u + 1u + 2u);
    // K = 1 and a flat current still draw without a warning.
    const auto flat = current(8, [](int) { return 5.0; });
    pp::GDERATE(h.con, flat, counter, 2, 8, 2, 1);
    plottest::runsInGnuplot("derate02.gnu");
    const std::string t2 = testsupport::readFile(dir.path() / "derate02.gnu");
    EXPECT_NE(t2.find("set xlabel 'Cycles at lowest frequency'"), std::string::npos);
    EXPECT_NE(t2.find("set yrange [ 0 : 100 ]"), std::string::npos);
}

}  // namespace derate_test
