// Harmonics against time: the surface's axes (ten harmonics over 180
// windows, an all-zero table, one harmonic), the counter's file names, a
// refused size, and the scripts of a run series and of the harmonics over
// time, run by gnuplot.
#include "postproc/analysis/Wplot.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace surface_plot_test {

namespace {

using plottest::starting;

// SURFTAB(h, w) = f(h, w) for `rows` harmonics over `cols` windows, its
// transpose in SLIDETAB, the windows starting 1 ms apart in SURFAXIS, and
// XPLOT the times of points ten times closer: the windows' times are their
// own, not those of the points.
struct Table {
    pp::AnalysisResults res;
    pp::PlotArrays plot;
    Table(int rows, int cols, const std::function<double(int, int)>& f)
    {
        res.surfRows = rows;
        res.surfCols = cols;
        res.SURFTAB.resize(std::size_t(rows) * std::size_t(cols));
        res.SLIDETAB.resize(res.SURFTAB.size());
        for (int w = 1; w <= cols; ++w)
            for (int h = 1; h <= rows; ++h) {
                res.SURFTAB[std::size_t(w - 1) * std::size_t(rows) + std::size_t(h - 1)] = f(h, w);
                res.SLIDETAB[std::size_t(h - 1) * std::size_t(cols) + std::size_t(w - 1)] = f(h, w);
            }
        res.SURFAXIS.resize(std::size_t(cols));
        for (int w = 1; w <= cols; ++w)
            res.SURFAXIS[std::size_t(w - 1)] = (w - 1) * 1e-3;
        plot.allocate(std::max(rows, cols), 1);
        for (int i = 1; i <= plot.rows; ++i)
            plot.XPLOT[std::size_t(i - 1)] = (i - 1) * 1e-4;
    }
};

pp::SurfacePlot request(int rows, int cols, int counter = 7)
{
    return {rows, cols, counter, "I-bran BUSA   ", "slide.pl4"};
}

std::vector<std::string> draw(pptest::Harness& h, const Table& t, const pp::SurfacePlot& p,
                              pp::PlotSwitches set = antest::pngOnly())
{
    plotkit::CallLog log;
    pp::WPLOT(h.con, set, t.res, t.plot, p, {&log, true});
    return log.lines();
}

} // namespace

TEST(SurfacePlot, AxesOfHarmonicsOverWindows)
{
    pptest::Harness h;
    const Table big(10, 180, [](int hh, int w) { return 100.0 / hh + 0.1 * w; });
    EXPECT_EQ(starting(draw(h, big, request(10, 180)), "graf3d(").at(0),
              "graf3d(0, 9, 0, 4, 0, 0.179, 0, 0.08, 0, 120, 0, 40)");
    // All zero, and one harmonic: the zero-width axes end at one step.
    const Table zero(10, 5, [](int, int) { return 0.0; });
    EXPECT_EQ(starting(draw(h, zero, request(10, 5)), "graf3d(").at(0), "graf3d(0, 9, 0, 4, 0, 0.004, 0, 0.002, 0, 0.4, 0, 0.4)");
    const Table one(1, 5, [](int, int w) { return w; });
    EXPECT_EQ(starting(draw(h, one, request(1, 5)), "graf3d(").at(0), "graf3d(0, 0.4, 0, 0.4, 0, 0.004, 0, 0.002, 0, 6, 0, 2)");
    EXPECT_EQ(h.out.str(), "");

    pptest::Harness g;
    pp::PlotSwitches set = antest::pngOnly();
    set.NOCOLOR = 0;
    set.NOGRID = 0;
    const Table small(4, 6, [](int hh, int w) { return hh * w; });
    antest::golden("wplot-4x6.txt", plottest::joined(draw(g, small, request(4, 6), set)));
}

TEST(SurfacePlot, CounterNamesAndRefusedSize)
{
    plottest::InFolder dir;
    pptest::Harness h;
    const Table t(4, 6, [](int hh, int w) { return hh + w; });
    pp::PlotSwitches set;
    set.NOSCREEN = 1;
    set.NOPNG = 0;
    set.NOSVG = 0;
    ASSERT_TRUE(pp::WPLOT(h.con, set, t.res, t.plot, request(4, 6, 100)));
    pp::AnalysisResults res = t.res;
    ASSERT_TRUE(pp::GWPLOT(h.con, res, t.plot, 1, request(4, 6, 100)));
    EXPECT_EQ(dir.files(), (std::set<std::string>{"murva100.png", "murva100.svg", "murva100.gnu"}));
    // More windows than the table holds: one line, nothing drawn or written.
    pptest::Harness r;
    EXPECT_FALSE(pp::WPLOT(r.con, set, t.res, t.plot, request(4, 7, 101)));
    EXPECT_FALSE(pp::GWPLOT(r.con, res, t.plot, 0, request(5, 6, 101)));
    EXPECT_EQ(r.count("is refused"), 2);
    EXPECT_EQ(dir.files().size(), 3u);
}

TEST(SurfaceScript, RunSeriesAndHarmonicsOverTime)
{
    plottest::InFolder dir;
    pptest::Harness h;
    // Kind 0: three runs of five points, every point and run in three blocks.
    Table runs(5, 3, [](int i, int j) { return 10 * j + i; });
    runs.res.SURFAXIS = {0.5, 0.6, 0.7, 0.8, 0.9};
    for (int i = 1; i <= runs.plot.rows; ++i)
        runs.plot.XPLOT[std::size_t(i - 1)] = (i - 1) * 1e-3;
    ASSERT_TRUE(pp::GWPLOT(h.con, runs.res, runs.plot, 0, request(5, 3, 8)));
    const std::string text = testsupport::readFile(dir.path() / "murvai08.gnu");
    antest::golden("murvai08.gnu", text);
    // Each point at the abscissa the series read, whatever the plot arrays
    // hold (no plot need come first); the abscissae stay for later studies.
    EXPECT_EQ(runs.res.SURFAXIS, (std::vector<double>{0.5, 0.6, 0.7, 0.8, 0.9}));
    {
        std::istringstream lines(text);
        int row = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream f(line);
            double x, run, z;
            if (line.size() == 60 && f >> x >> run >> z) {
                EXPECT_NEAR(x, runs.res.SURFAXIS[static_cast<std::size_t>(row % 5)], 1e-9) << line;
                EXPECT_EQ(z, 10 * (run + 1) + row % 5 + 1) << line;
                ++row;
            }
        }
        EXPECT_EQ(row, 15);
    }
    plottest::runsInGnuplot("murvai08.gnu");

    // Kind 1: 3 harmonics over 8 windows, each pair once at its window's time.
    const Table slide(3, 8, [](int hh, int w) { return hh * 100 + w; });
    pp::AnalysisResults res = slide.res;
    ASSERT_TRUE(pp::GWPLOT(h.con, res, slide.plot, 1, request(3, 8, 9)));
    const std::string s = testsupport::readFile(dir.path() / "murvai09.gnu");
    antest::golden("murvai09.gnu", s);
    std::istringstream in(s);
    std::set<std::pair<int, int>> seen;
    int blocks = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == " ")
            ++blocks;
        std::istringstream f(line);
        double hh, t, a;
        if (line.size() == 60 && f >> hh >> t >> a) {
            const int w = static_cast<int>(std::lround(t * 1000)) + 1;
            EXPECT_EQ(a, (hh + 1) * 100 + w);
            EXPECT_TRUE(seen.insert({static_cast<int>(hh), w}).second);
        }
    }
    EXPECT_EQ(seen.size(), 24u);
    EXPECT_EQ(blocks, 8);
    plottest::runsInGnuplot("murvai09.gnu");
    // A series of frequency scans: the run layout over frequency.
    ASSERT_TRUE(pp::GWPLOT(h.con, runs.res, runs.plot, 2, request(5, 3, 10)));
    EXPECT_NE(testsupport::readFile(dir.path() / "murvai10.gnu").find("set xlabel 'Frequency (Hz)'\n"), std::string::npos);
    EXPECT_EQ(h.count("Writing gnuplot plot to murvai10.gnu\nDone.\n"), 1);
}

}  // namespace surface_plot_test
