// The surface plot: the recorded calls of one device cycle as a golden, and
// the axis cases of the surface over time and run number.
#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/session.h"
#include "postproc/plot/Wsurf.h"
#include "postproc/plotkit/Recorder.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace wsurf_test {

using plottest::starting;

namespace {

// A table of `points` x `runs` (each run's points together), value f(i, j).
pp::AnalysisResults table(int points, int runs, double (*f)(int, int))
{
    pp::AnalysisResults r;
    r.surfRows = points;
    r.surfCols = runs;
    for (int j = 1; j <= runs; ++j)
        for (int i = 1; i <= points; ++i)
            r.SURFTAB.push_back(f(i, j));
    return r;
}

// One recorded PNG cycle.
std::vector<std::string> draw(const pp::AnalysisResults& t, const pp::SurfaceArgs& a, pp::PlotSwitches set = {})
{
    set.NOPNG = 0;
    set.NOSCREEN = 1;
    pptest::Harness h;
    plottest::InFolder dir;
    plotkit::CallLog log;
    pp::WSURF(h.con, set, t, a, {&log, true});
    EXPECT_EQ(h.err.str(), "");
    return log.lines();
}

std::string one(const std::vector<std::string>& lines, const std::string& prefix)
{
    const auto l = starting(lines, prefix);
    return l.size() == 1 ? l[0] : "(" + std::to_string(l.size()) + " calls)";
}

} // namespace

TEST(Wsurf, RecordedCycleGolden)
{
    const auto t = table(6, 4, [](int i, int j) { return i * 0.5 - j; });
    pp::PlotSwitches set;
    set.NOGRID = 0;
    set.NOCOLOR = 0;
    const auto lines = draw(t, {6, 4, 7, "N1    -N2", 5, 0.02}, set);
    const auto path = testsupport::sourceDir() / "tests/postproc/plot/wsurf-6x4.golden";
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, plottest::joined(lines));
    EXPECT_EQ(plottest::joined(lines), testsupport::readFile(path));
    EXPECT_EQ(one(lines, "setfil("), "setfil(\"murvai07.png\")");
}

TEST(Wsurf, AxisCases)
{
    // All values 3: the range 2..4 gives a step of 0.8 and the axis 1.6..4.8;
    // TMAX 0.02 a time step of 0.008; ten runs a run step of 4.
    const auto flat = draw(table(5, 10, [](int, int) { return 3.0; }), {5, 10, 1, "X", 2, 0.02});
    EXPECT_EQ(one(flat, "graf3d("), "graf3d(0, 0.02, 0, 0.008, 0, 10, 0, 4, 1.6, 4.800000000000001, 1.6, 0.8)");
    EXPECT_EQ(one(flat, "view3d("), "view3d(6, -5, 4, \"ABS\")");
    EXPECT_EQ(one(flat, "surclr("), "(0 calls)");   // NOCOLOR 1
    EXPECT_EQ(one(flat, "grid3d("), "(0 calls)");   // NOGRID 1

    // A negative first curve turns the view point.
    const auto turned = draw(table(3, 2, [](int i, int j) { return i * j * 1.0; }), {3, 2, 1, "X", -2, 1.0});
    EXPECT_EQ(one(turned, "view3d("), "view3d(-6, 5, 4, \"ABS\")");

    // TMAX 0 and no run: the zero-width axes are one step wide and the plot ends.
    const auto zero = draw(table(3, 2, [](int i, int) { return i * 1.0; }), {3, 0, 1, "X", 1, 0.0});
    EXPECT_EQ(starting(zero, "graf3d(").size(), 1u);
    EXPECT_EQ(starting(zero, "disfin(").size(), 1u);

    // The table's second run of the first point reaches the kit as (point 1, run 2).
    const auto small = draw(table(2, 2, [](int i, int j) { return 10.0 * i + j; }), {2, 2, 1, "X", 1, 1.0});
    EXPECT_EQ(one(small, "surmat("), "surmat([[11 12] [21 22]], 2, 2, 0, 1)");
}

TEST(Wsurf, LeavesSurfaceBinAlone)
{
    pp::PlotSwitches set;
    set.NOPNG = 0;
    set.NOSCREEN = 1;
    pptest::Harness h;
    plottest::InFolder dir;
    testsupport::writeFile(dir.path() / "SURFACE.BIN", "user data");
    const auto t = table(3, 3, [](int i, int j) { return i + j * 1.0; });
    pp::WSURF(h.con, set, t, {3, 3, 2, "X", 1, 1.0});
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "SURFACE.BIN"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "murvai02.png"));
}

}  // namespace wsurf_test
