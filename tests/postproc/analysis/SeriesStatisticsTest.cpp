// Distortion statistics of a frequency-scan series: per-run values, their
// statistics and the histogram's bins against Python's statistics module
// (8 and 5 runs), the log tables' golden, the histogram's recorded golden,
// equal runs, a missing fundamental, a zero fundamental, no run, and the
// character heights of the "DISALF" font.
#include "postproc/analysis/Wthd.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace series_statistics_test {

namespace {

// Builds made-up series of frequency scans, runs the distortion statistics on them and checks the
// per-run values, their summary and the histogram bins. The series are filled from a function of
// row and run, and SeriesRun does the analysis in its constructor with a log file opened
// beforehand. Inputs and results are then written as text for a Python script that works them out
// again, while tables and drawings are compared with recordings. The remaining cases cover series
// with nothing to analyse or a fundamental of zero.
const std::vector<double> kRows{0, 25, 50, 100, 125, 150};

// SURFTAB(k, j) = a(k, j) over the given frequencies.
pp::AnalysisResults series(const std::vector<double>& f, int runs, const std::function<double(int, int)>& a)
{
    pp::AnalysisResults res;
    res.surfRows = int(f.size());
    res.surfCols = runs;
    res.SURFAXIS = f;
    // The run is the outer loop, so the rows of one run lie next to each other: value (k, j) is at
    // (j - 1) * rows + (k - 1). The test below reads the table back by the same rule.
    for (int j = 1; j <= runs; ++j)
        for (int k = 1; k <= res.surfRows; ++k)
            res.SURFTAB.push_back(a(k, j));
    return res;
}

double spread(int k, int j)
{
    const double base[] = {2, 3, 100, 5, 4, 3};
    // Row 3, the 50 Hz fundamental, is 100 in all runs, so the distortion changes through the
    // other rows alone. Row 4 grows with the square of the run, from 5.7 in run 1 to 49.8 in run
    // 8, which spreads the runs unevenly over the bins.
    return base[k - 1] + (k == 4 ? 0.7 * j * j : k == 6 ? 0.5 * j : k == 2 ? 0.1 * j : 0.0);
}

struct SeriesRun {
    pptest::Harness h;
    plotkit::CallLog log;
    testsupport::TempDir dir;
    pp::SeriesStatistics s;

    // The run count is given apart from the series, so a request for 0 runs can be made on a table
    // that holds one.
    SeriesRun(const pp::AnalysisResults& res, int runs, double freqfr = 50, pp::PlotSwitches set = antest::pngOnly())
    {
        h.con.openLog(dir.path() / "murvain.log");
        pp::SeriesRequest r{int(res.SURFAXIS.size()), runs, 21, "V-node BUSA   ", freqfr};
        s = pp::WTHD(h.con, set, res, r, {&log, true});
        // The log is read from disk by logText, so what is still buffered has to be written first.
        h.con.flush();
    }
    std::string logText() const { return testsupport::readFile(dir.path() / "murvain.log"); }
};

} // namespace

TEST(SeriesStatistics, AgainstPythonStatistics)
{
    testsupport::TempDir dir;
    std::string text;
    char buf[64];
    auto num = [&](double v) {
        std::snprintf(buf, sizeof buf, "%.17g ", v);
        text += buf;
    };
    for (int runs : {8, 5, 3}) {
        // With three runs the run number is ignored and spread is taken at 1 throughout, which
        // makes the runs identical.
        const auto res = runs == 3 ? series(kRows, 3, [](int k, int) { return spread(k, 1); })
                                   : series(kRows, runs, spread);
        SeriesRun run(res, runs);
        // The third row, 50 Hz, is the fundamental in all three cases.
        ASSERT_EQ(run.s.R, 3);
        text += "case runs" + std::to_string(runs) + "\n50 6 " + std::to_string(runs) + "\n";
        for (int k = 1; k <= 6; ++k) {
            num(kRows[std::size_t(k - 1)]);
            for (int j = 1; j <= runs; ++j)
                num(res.SURFTAB[std::size_t(j - 1) * 6 + std::size_t(k - 1)]);
            text += "\n";
        }
        for (const auto& v : run.s.runs) {
            // The per-run values are floats. Widening them to double is exact, so the script sees
            // the stored value and not a rounded print of it.
            for (float x : v)
                num(x);
            text += "\n";
        }
        for (const auto* st : {&run.s.min, &run.s.max, &run.s.mean, &run.s.stddev}) {
            for (double x : *st)
                num(x);
            text += "\n";
        }
        text += std::to_string(run.s.NB);
        for (int c : run.s.counts)
            text += " " + std::to_string(c);
        text += "\n";
        if (runs == 8) {
            EXPECT_EQ(run.s.NB, 4);
            // Every run counted once, the largest at the last bin's upper edge.
            EXPECT_EQ(run.s.counts, (std::vector<int>{4, 1, 1, 2}));
        }
        if (runs == 5) {
            EXPECT_EQ(run.s.NB, 3);
            antest::golden("wthd-log.txt", run.logText());
            antest::golden("wthd-histogram.txt", plottest::joined(run.log.lines()));
        }
        if (runs == 3) {
            EXPECT_EQ(run.s.NB, 0); // equal runs: the tables only
            EXPECT_TRUE(run.log.lines().empty());
            EXPECT_NE(run.logText().find("R M S"), std::string::npos);
        }
    }
    testsupport::writeFile(dir.path() / "cases.txt", text);
    std::string out;
    const int rc = testsupport::runCommand({"/usr/bin/python3",
                                            (testsupport::sourceDir() / "tests/tools/series_stats_ref.py").string(),
                                            (dir.path() / "cases.txt").string()},
                                           &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("cases 3 mismatches 0"), std::string::npos) << out;
}

TEST(SeriesStatistics, MissingAndZeroFundamentalsNoRunsAndDisalfHeights)
{
    // The table has neither a 55 Hz row nor a 50 Hz one to fall back on. The warning goes to the
    // console, and the log stays empty.
    SeriesRun none(series({40, 80}, 4, [](int k, int j) { return k * j; }), 4, 55);
    EXPECT_EQ(none.s.R, 0);
    EXPECT_EQ(none.h.count("WARNING!, No fundamental found\n"), 1);
    EXPECT_EQ(none.logText(), "");
    EXPECT_TRUE(none.log.lines().empty());

    // FREQFR 60 without a 60 Hz row takes the 50 Hz row; run 2 has none.
    SeriesRun zero(series(kRows, 4, [](int k, int j) { return k == 3 && j == 2 ? 0.0 : spread(k, j); }), 4, 60);
    EXPECT_EQ(zero.s.R, 3);
    EXPECT_EQ(zero.h.count("Run 2 has a zero fundamental"), 1);
    for (int q = 0; q < 8; ++q)
        EXPECT_EQ(zero.s.runs[1][std::size_t(q)], 0.0f);

    // The table holds one run but the request says 0, and the request decides.
    SeriesRun empty(series(kRows, 1, spread), 0);
    EXPECT_EQ(empty.h.count("There are no runs in the series"), 1);

    pp::PlotSwitches set = antest::pngOnly();
    set.FONTNAME = "DISALF";
    SeriesRun disalf(series(kRows, 8, spread), 8, 50, set);
    for (const char* h : {"height(66)", "height(55)", "height(44)"})
        EXPECT_TRUE(plottest::has(disalf.log.lines(), h)) << h;
    // With this font the page must not be switched to landscape, besides having the three
    // character heights above.
    EXPECT_FALSE(plottest::has(disalf.log.lines(), "pagmod(\"LAND\")"));
}

}  // namespace series_statistics_test
