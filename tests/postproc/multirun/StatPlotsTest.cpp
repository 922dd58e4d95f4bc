// The histogram and the probability plot of a statistics table as recorded
// kit calls, the histogram's gnuplot script run by gnuplot, and one drawing's
// files checked by outside readers.
#include "postproc/commands/console.h"
#include "postproc/multirun/Ginver.h"
#include "postproc/plotkit/Recorder.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/multirun/MultirunTestSupport.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace stat_plots_test {

namespace {

using plottest::has;
using plottest::starting;

// Draws statistics tables through the plotting functions and compares what comes out with expected
// text. Small helpers build the plot description and the statistics, so a test states just the
// values it varies. The Histogram and Probability tests go through a fixture that hands over a
// call log and returns the recorded calls as lines, which are then matched whole, by prefix or by
// parsing numbers out of them. The StatFiles tests pass no log and look at the files written into
// a temporary folder, which has to be set up before anything is drawn.
pp::StatPlot plot(int nstati, int counter = 7)
{
    pp::StatPlot p;
    p.shots = 200;
    p.KPLOT = counter;
    p.kind = 1;
    p.titles = {"SWITCHING SURGES", "energisation of line 3", "", ""};
    p.name = "BUS1A";
    p.NSTATI = nstati;
    p.NSHADS = 5;
    return p;
}

// One drawing environment per test or case. The switches in set stay open to change until hist or
// prob is called, since both pass them on at that moment.
struct Drawn {
    pptest::Harness h;
    plotkit::CallLog log;
    pp::PlotSwitches set = mrtest::pngOnly();
    std::vector<std::string> hist(const pp::StatisticsTable& t, const pp::StatPlot& p, double mean, double sd)
    {
        // Without clearing, a second drawing from the same fixture would return the calls of the
        // first one as well, and checks that expect a single match would fail.
        log.clear();
        pp::HISTPLO(h.con, set, t, p, mean, sd, {&log, true});
        return log.lines();
    }
    // The table is taken by non-const reference because PROBPLO replaces per cents in TABPCT with
    // ordinates; a test can read them from its own table afterwards.
    std::vector<std::string> prob(pp::StatisticsTable& t, const pp::StatPlot& p, const pp::TableStatistics& st)
    {
        log.clear();
        pp::PROBPLO(h.con, set, t, p, st, {&log, true});
        return log.lines();
    }
};

// Returns the single call that starts with the prefix. With none or several it returns a text
// opening with a bracket and the count, which no later search or sscanf pattern matches, so the
// test fails and the count can show in its message.
std::string one(const std::vector<std::string>& lines, const std::string& prefix)
{
    const auto got = starting(lines, prefix);
    return got.size() == 1 ? got[0] : "(" + std::to_string(got.size()) + " calls of " + prefix + ")";
}

// Both entries of each array get the same value, so the result doesn't depend on which one the
// drawing reads. The 2 % value lies 2.0537494 deviations above the mean: mean 1.3 and deviation
// 0.2 give about 1.711.
pp::TableStatistics stats(double mean, double sd)
{
    pp::TableStatistics st;
    st.mean = {mean, mean};
    st.deviation = {sd, sd};
    st.variance = {sd * sd, sd * sd};
    st.twoPercent = {mean + 2.0537494 * sd, mean + 2.0537494 * sd};
    return st;
}

} // namespace

TEST(Histogram, GoldenRecording)
{
    Drawn d;
    d.set.NOGRID = 0;
    auto t = mrtest::table({1.1, 1.2, 1.3, 1.4, 1.5}, {3, 12, 7, 2, 0});
    mrtest::golden("histplo.txt", plottest::joined(d.hist(t, plot(1), 1.25, 0.1)));
}

TEST(Histogram, AxesLegendAndCurveByCase)
{
    std::vector<double> x25, f25;
    // The counts run 1 to 6, then 0, and repeat, so the largest is 6. With a step of 1 the axis
    // top becomes 7, one step above a maximum that is itself a multiple.
    for (int i = 1; i <= 25; ++i)
        x25.push_back(i), f25.push_back(i % 7);
    struct Case {
        const char* what;
        pp::StatisticsTable t;
        int nstati;
        std::string font;
        int shots;
        double sd;
        std::vector<std::string> want; // exact calls
        // Entries here are prefixes, unlike the whole calls in want: "curve(" rules out a curve
        // with any arguments.
        std::vector<std::string> absent;
    } cases[] = {
        {"fmax 12: step 2, top 14, labels every 1", mrtest::table({1, 2, 3}, {4, 12, 5}), 0, "", 200, 0.1,
         {"graf(1, 3, 1, 2, 0, 14, 0, 1)", "ticks(2, \"X\")", "legtit(\"   200 Shots\")"}, {"curve("}},
        {"25 rows on the interval axis: step 5 with 5 ticks", mrtest::table(x25, f25), 0, "", 200, 0.1,
         {"graf(1, 25, 1, 5, 0, 7, 0, 1)", "ticks(5, \"X\")", "name(\"Interval\", \"X\")"}, {}},
        {"DISALF with CSIZE 1: names 60 high", mrtest::table({1, 2, 3}, {1, 2, 1}), 0, "DISALF", 200, 0.1,
         {"hname(60)", "height(44)"}, {}},
        {"a negative shot count shows without its sign", mrtest::table({1, 2, 3}, {1, 2, 1}), 0, "", -200, 0.1,
         {"legtit(\"   200 Shots\")"}, {}},
        {"no shot in any row: one step of height", mrtest::table({1, 2, 3}, {0, 0, 0}), 0, "", 0, 0.1,
         {"graf(1, 3, 1, 2, 0, 1, 0, 1)", "legtit(\"     0 Shots\")"}, {}},
        {"NSTATI -1: bars only", mrtest::table({1.1, 1.2, 1.3}, {1, 2, 1}), -1, "", 200, 0.1,
         {"name(\"P.U.\", \"X\")"}, {"curve("}},
        {"a deviation of 0 draws no bell", mrtest::table({1.1, 1.2, 1.3}, {1, 2, 1}), 1, "", 200, 0.0, {},
         {"curve("}},
        {"NSTATI 2 names the table kind", mrtest::table({4e5, 5e5, 6e5}, {1, 2, 1}), 2, "", 200, 5e4,
         {"name(\"Bus voltage\", \"X\")", "labels(\"FLOAT\", \"X\")"}, {}},
    };
    for (Case& c : cases) {
        Drawn d;
        d.set.FONTNAME = c.font;
        pp::StatPlot p = plot(c.nstati);
        p.shots = c.shots;
        // The mean stays 1.2 in every case, even where the table runs from 4e5 to 6e5; that case
        // looks at the axis name and label format, not at the bell.
        const auto lines = d.hist(c.t, p, 1.2, c.sd);
        for (const auto& w : c.want)
            EXPECT_TRUE(has(lines, w)) << c.what << ": " << w << "\n" << plottest::joined(lines);
        for (const auto& a : c.absent)
            EXPECT_TRUE(starting(lines, a).empty()) << c.what << ": " << a;
    }
}

TEST(Histogram, NormalCurvePeaksAtTheTopOfTheAxis)
{
    Drawn d;
    // Mean at a curve point: x(i) = 1 + (i-1)*(5-1)/101, i = 51 gives 2.980...
    const double mean = 1 + 50 * 4.0 / 101;
    d.hist(mrtest::table({1, 2, 3, 4, 5}, {2, 9, 30, 9, 2}), plot(10), mean, 0.8);
    plotkit::CallLog& log = d.log;
    // The bell is highest at its mean, so the mean has to coincide with a sampled point; between
    // two points the largest recorded ordinate would stay below 32. The spaces in the search keep
    // 32 from matching part of a longer number.
    const std::string c = one(log.lines(), "curve(");
    // ymax = ROUNDE(30, 2) = 32 is the peak the curve reaches.
    EXPECT_NE(c.find(" 32 "), std::string::npos) << c;
    EXPECT_TRUE(has(log.lines(), "graf(1, 5, 1, 2, 0, 32, 0, 5)"));
}

TEST(Probability, GoldenRecording)
{
    Drawn d;
    d.set.NOGRID = 0;
    d.set.NOSYMBOL = 0;
    auto t = mrtest::table({1.1, 1.2, 1.3, 1.4, 1.5, 1.6}, {0, 3, 12, 7, 2, 0}, {100, 100, 98, 50, 2, 0});
    mrtest::golden("probplo.txt", plottest::joined(d.prob(t, plot(1, 8), stats(1.3, 0.1))));
}

TEST(Probability, RowsOrdinatesAndNormalLine)
{
    Drawn d;
    auto t = mrtest::table({1.1, 1.2, 1.3, 1.4, 1.5, 1.6}, {0, 3, 12, 7, 2, 0}, {100, 100, 98, 50, 2, 0});
    const auto lines = d.prob(t, plot(1), stats(1.3, 0.2));
    // Rows 3..5 only: the leading 100 % and the trailing 0 % have no ordinate.
    const std::string c = one(lines, "curve(");
    EXPECT_NE(c.find("curve([1.3 1.4 1.5], ["), std::string::npos) << c;
    // The drawn rows now hold ordinates instead of per cents. The scale is symmetric about 50: 50
    // % stays 50, while 98 % and 2 % become 77.606 and 22.394, which add up to 100.
    EXPECT_DOUBLE_EQ(t.TABPCT[3], 50.0);
    EXPECT_NEAR(t.TABPCT[2], 77.606, 1e-3);
    EXPECT_NEAR(t.TABPCT[4], 22.394, 1e-3);
    EXPECT_EQ(t.TABPCT[0], 100.0); // rows left out keep their per cents
    // The normal line across the rounded range, through both 2 % points.
    const double x1 = 1.3 - 2.0537494 * 0.2, x2 = 1.3 + 2.0537494 * 0.2;
    // The per cents fall as the value rises, so the 98 % point belongs to the lower abscissa x1,
    // about 0.889, and the 2 % point to x2, about 1.711. The slope is therefore negative.
    const double y1 = pp::probabilityOrdinate(0.98), y2 = pp::probabilityOrdinate(0.02);
    const double slope = (y2 - y1) / (x2 - x1);
    const std::string gr = one(lines, "graf(");
    double xmin, xmax;
    // Reads just the first two arguments of the axis call. ASSERT stops the test here if they are
    // missing, because the comparisons below would otherwise use unset numbers.
    ASSERT_EQ(std::sscanf(gr.c_str(), "graf(%lf, %lf", &xmin, &xmax), 2) << gr;
    double a, b, c2, e;
    ASSERT_EQ(std::sscanf(one(lines, "rline(").c_str(), "rline(%lf, %lf, %lf, %lf)", &a, &b, &c2, &e), 4);
    EXPECT_DOUBLE_EQ(a, xmin);
    EXPECT_DOUBLE_EQ(c2, xmax);
    EXPECT_NEAR(b, y1 + slope * (xmin - x1), 1e-6);
    EXPECT_NEAR(e, y1 + slope * (xmax - x1), 1e-6);
    double sx, sy;
    // Symbol 16 marks the 2 % point and symbol 21 the mean at 50, so the number belongs in the
    // prefix to tell the two calls apart.
    ASSERT_EQ(std::sscanf(one(lines, "rlsymb(16").c_str(), "rlsymb(16, %lf, %lf)", &sx, &sy), 2);
    EXPECT_NEAR(sx, x2, 1e-12);
    EXPECT_NEAR(sy, y2, 1e-9);
    EXPECT_TRUE(has(lines, "rlsymb(21, 1.3, 50)"));
    // The 2 % value 1.71 lies beyond the last row drawn (1.5) and widens the axis.
    EXPECT_GE(xmax, x2);
    EXPECT_LE(xmin, 1.3);
    EXPECT_EQ(starting(lines, "addlab(").size(), 9u);
}

// The last digit of NSTATI picks the axis name: 1 gives P.U., 2 the table kind, 0 Interval. A
// magnitude of 10 or more draws stairs, and the normal line needs a positive value whose last
// digit isn't 0. So -12 gives stairs over Bus voltage without a line.
TEST(Probability, VariantsByNstati)
{
    struct Case {
        int nstati;
        bool stairs, line;
        const char* xname;
    } cases[] = {
        {1, false, true, "P.U."},        {2, false, true, "Bus voltage"}, {11, true, true, "P.U."},
        {12, true, true, "Bus voltage"}, {-1, false, false, "P.U."},      {-12, true, false, "Bus voltage"},
        {10, true, false, "Interval"},   {-10, true, false, "Interval"},
    };
    for (const Case& c : cases) {
        Drawn d;
        auto t = mrtest::table({1, 2, 3, 4}, {1, 5, 3, 1}, {100, 90, 40, 10});
        const auto lines = d.prob(t, plot(c.nstati), stats(2.5, 0.8));
        EXPECT_EQ(has(lines, "polcrv(\"STAIRS\")"), c.stairs) << c.nstati;
        EXPECT_EQ(!starting(lines, "rline(").empty(), c.line) << c.nstati;
        EXPECT_TRUE(has(lines, std::string("name(\"") + c.xname + "\", \"X\")")) << c.nstati;
    }
}

TEST(Probability, NothingBetweenTheLimitsDrawsAllButTheCurve)
{
    Drawn d;
    auto t = mrtest::table({1, 2, 3}, {0, 9, 0}, {100, 100, 0});
    const auto lines = d.prob(t, plot(1), stats(2, 0.5));
    EXPECT_TRUE(starting(lines, "curve(").empty());
    // The nine axis labels don't depend on the rows, and the single disfin shows that the drawing
    // is still closed when no row has an ordinate.
    EXPECT_EQ(starting(lines, "addlab(").size(), 9u);
    EXPECT_EQ(starting(lines, "disfin(").size(), 1u);
}

TEST(StatFiles, CountersNameTheFiles)
{
    plottest::InFolder dir;
    pptest::Harness h;
    pp::PlotSwitches set = mrtest::pngOnly();
    // A NO switch set to 0 turns its format on, so each histogram leaves one SVG. The exact set
    // comparison below also catches a stray file.
    set.NOPNG = 1, set.NOSVG = 0;
    auto t = mrtest::table({1, 2, 3}, {1, 2, 1}, {100, 50, 25});
    // Counters 7 and 8 are padded to two digits after murvai; from three digits on the i is
    // dropped, giving murva100 and murva1000.
    for (int k : {7, 8, 100, 1000}) {
        pp::HISTPLO(h.con, set, t, plot(0, k), 2, 1);
        pp::GHISTPLO(h.con, t, plot(0, k), 1);
    }
    EXPECT_EQ(dir.files(), (std::set<std::string>{"murvai07.svg", "murvai07.gnu", "murvai08.svg", "murvai08.gnu",
                                                 "murva100.svg", "murva100.gnu", "murva1000.svg", "murva1000.gnu"}));
}

TEST(StatFiles, ScriptsRunInGnuplot)
{
    plottest::InFolder dir;
    pptest::Harness h;
    struct Case {
        int nstati;
        std::array<std::string, 4> titles;
        std::string name;
        bool title, xlabel;
    } cases[] = {
        {0, {"SURGES", "line 3", "case 1", ""}, "BUS1A", true, true},
        {1, {"SURGES", "", "case 1", ""}, "GEN1  -LOAD2", true, true},
        {2, {"SURGES", "", "", ""}, "a\";system(\"touch x\")", true, true},
        {11, {"A 'quoted' title", "back\\slash", "", ""}, "it's", true, false},
    };
    // Each case gets its own counter, so no script overwrites an earlier one and the message
    // checked at the end belongs to the first case.
    int k = 7;
    for (const Case& c : cases) {
        pp::StatPlot p = plot(c.nstati, k++);
        p.titles = c.titles;
        p.name = c.name;
        auto t = mrtest::table({1.1, 1.2, 1.3}, {1, 2, 1});
        pp::GHISTPLO(h.con, t, p, 0);
        const std::string file = pp::plotBaseName("murvai", "murva", p.KPLOT) + ".gnu";
        const std::string text = testsupport::readFile(dir.path() / file);
        EXPECT_EQ(text.find("set title") != std::string::npos, c.title) << text;
        EXPECT_EQ(text.find("set xlabel") != std::string::npos, c.xlabel) << text;
        // Without gnuplot the loop still checks the text of each script and leaves out just the
        // run.
        if (::access("/usr/bin/gnuplot", X_OK) != 0)
            continue;
        std::string out;
        // The order of the redirections matters: stderr goes to the captured output first, then
        // stdout, with the dumb terminal's drawing, is discarded. Input from /dev/null ends the
        // script's pause at once instead of waiting for a key.
        const int status = testsupport::runCommand(
            {"/bin/sh", "-c", "cd '" + dir.path().string() + "' && gnuplot -e 'set term dumb' " + file +
                                  " </dev/null 2>&1 >/dev/null"},
            &out);
        EXPECT_EQ(status, 0) << out;
        // The pause prompt must be the whole of stderr, so a gnuplot warning fails the test even
        // when the exit status is 0.
        EXPECT_EQ(out, "Send  <CR>  to end plot") << text;
    }
    // The third case's name would close a double-quoted string and run touch if it were written
    // unescaped. The script runs inside this folder, so a file x would appear here.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x"));
    EXPECT_EQ(h.count("Writing gnuplot statistic plot to murvai07.gnu"), 1);
}

TEST(StatFiles, OneDrawingPassesOutsideReaders)
{
    for (const char* tool : {"/usr/bin/pdfinfo", "/usr/bin/rsvg-convert", "/usr/bin/identify"})
        if (::access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed";
    plottest::InFolder dir;
    pptest::Harness h;
    pp::PlotSwitches set = mrtest::pngOnly();
    // All three formats come from one PROBPLO call with counter 8, hence the shared base name
    // murvai08 below.
    set.NOPDF = 0, set.NOSVG = 0, set.NOPNG = 0;
    auto t = mrtest::table({1.1, 1.2, 1.3, 1.4}, {1, 5, 3, 1}, {100, 90, 40, 10});
    pp::PROBPLO(h.con, set, t, plot(1, 8), stats(1.25, 0.1));
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"/usr/bin/pdfinfo", (dir.path() / "murvai08.pdf").string()}, &out), 0) << out;
    // Converting the SVG to a PNG makes the reader render the whole drawing, which asks more of
    // the file than reading its header.
    EXPECT_EQ(testsupport::runCommand({"/usr/bin/rsvg-convert", "-o", (dir.path() / "check.png").string(),
                                       (dir.path() / "murvai08.svg").string()},
                                      &out),
              0)
        << out;
    EXPECT_EQ(testsupport::runCommand({"/usr/bin/identify", (dir.path() / "murvai08.png").string()}, &out), 0)
        << out;
}

}  // namespace stat_plots_test
