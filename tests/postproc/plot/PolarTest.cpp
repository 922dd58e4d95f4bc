// The polar plot: a recorded cycle as golden, the zero real range, a window
// after the first point, DISALF sizes, the grid switch and the file names.
#include "postproc/commands/session.h"
#include "postproc/plot/Polar.h"
#include "postproc/plotkit/Recorder.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace polar_test {

namespace {

using plottest::starting;

pp::PlotArrays arrays(const std::vector<double>& re, const std::vector<double>& im) { return antest::arrays({re, im}); }

pp::PlotSwitches pngOnly()
{
    pp::PlotSwitches s;
    s.NOSCREEN = 1;
    s.NOPNG = 0;
    return s;
}

std::vector<std::string> draw(const pp::PlotArrays& p, const pp::PolarPlot& a, const pp::PlotSwitches& set = pngOnly())
{
    pptest::Harness h;
    plotkit::CallLog log;
    pp::POLAR(h.con, set, p, a, {&log, true});
    return log.lines();
}

void golden(const std::string& name, const std::string& text)
{
    const auto path = testsupport::sourceDir() / "tests/postproc/plot/golden" / name;
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, text);
    EXPECT_EQ(text, testsupport::readFile(path)) << name;
}

const pp::PolarPlot kPlot{1, 4, {"Impedance locus", "Relay 21", "", ""}, "Z1-R    -Z1-X  ", 12};

} // namespace

TEST(Polar, RecordedCycleWithBothGrids)
{
    pp::PlotSwitches set = pngOnly();
    set.NOGRID = 0;
    set.NOFRAME = 0;
    set.NOCOLOR = 0;
    const auto l = draw(arrays({1, 2, 3, 4}, {-1, 0.5, 2, 7}), kPlot, set);
    EXPECT_EQ(starting(l, "setfil("), (std::vector<std::string>{"setfil(\"polar012.png\")"}));
    EXPECT_EQ(starting(l, "grdpol(").size(), 2u);
    EXPECT_EQ(starting(l, "grid(").size(), 1u);
    golden("polar-grid.txt", plottest::joined(l));
}

TEST(Polar, EdgeCases)
{
    // Real parts all 0: the real range becomes -1 .. 1 before the step.
    const auto zero = draw(arrays({0, 0, 0}, {1, 2, 3}), {1, 3, {}, "Z", 1});
    // -1 .. 1 takes the step 0.4 and is rounded out to -1.2 .. 1.2.
    const std::string zg = starting(zero, "graf(").at(0);
    EXPECT_EQ(zg.rfind("graf(-1.2000000000000002, 1.2000000000000002, -1.2000000000000002, 0.4, ", 0), 0u) << zg;

    // A window after the first point: ranges and curve over the same points.
    const auto late = draw(arrays({-50, 1, 2, 3}, {-50, 4, 5, 6}), {2, 4, {}, "Z", 1});
    const std::string g = starting(late, "graf(").at(0);
    EXPECT_EQ(g.find("-50"), std::string::npos) << g;
    EXPECT_EQ(starting(late, "curve(").at(0).find("-50"), std::string::npos);

    // DISALF at CSIZE 1: labels 48 high, names and titles 66.
    pp::PlotSwitches disalf = pngOnly();
    disalf.FONTNAME = "DISALF";
    const auto d = draw(arrays({1, 2}, {3, 4}), kPlot, disalf);
    EXPECT_EQ(starting(d, "height(").at(0), "height(48)");
    EXPECT_EQ(starting(d, "hname(").at(0), "hname(66)");
    EXPECT_EQ(starting(d, "htitle(").at(0), "htitle(66)");
    EXPECT_TRUE(starting(d, "fixspc(").empty());

    // NOGRID 1: only the first, dotted polar grid.
    const auto plain = draw(arrays({1, 2}, {3, 4}), kPlot);
    EXPECT_EQ(starting(plain, "grdpol(").size(), 1u);
    EXPECT_TRUE(starting(plain, "grid(").empty());

    // Counters beyond 999 widen the number.
    EXPECT_EQ(starting(draw(arrays({1, 2}, {3, 4}), {1, 2, {}, "Z", 1000}), "setfil("),
              (std::vector<std::string>{"setfil(\"polar1000.png\")"}));

    // Nothing to draw: one line, no cycle.
    pptest::Harness h;
    pp::PlotArrays one;
    one.allocate(3, 1);
    plotkit::CallLog log;
    EXPECT_EQ(pp::POLAR(h.con, pngOnly(), one, kPlot, {&log, true}), "");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(h.out.str(), "The polar plot needs two curves and a point to draw. The polar plot is aborted\n");
}

}  // namespace polar_test
