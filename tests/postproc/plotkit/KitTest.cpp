// The kit's layout and its rules, checked on the finished page (no files).
#include "postproc/plotkit/PlotKit.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace kit_test {

using namespace plotkit;

namespace {

std::vector<std::string> texts(const Page& p)
{
    std::vector<std::string> out;
    for (const auto& t : p.texts)
        out.push_back(t.text);
    return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

void open(PlotKit& k)
{
    k.metafl("PNG");
    k.setfil("unused.png");
    k.disini();
}

} // namespace

TEST(Recorder, LinesCarryEveryArgumentInAStableForm)
{
    CallLog log;
    PlotKit k(&log, Output::RecordOnly);
    open(k);
    k.titlin("Say \"hi\"\\", 2);
    k.graf(0, 1e-7, 0, 2.5e-8, -0.0, 0.1, 0, 0.1);
    const double x[] = {0, 0.5, std::numeric_limits<double>::quiet_NaN()};
    const double y[] = {1, -2.25, 3};
    k.curve(x, y, 3);
    std::string buf;
    // The buffer is the caller's storage and stays out of the logged line; only 1 and 4 appear.
    k.legini(buf, 1, 4);
    k.endgrf();
    k.disfin();
    const auto& l = log.lines();
    // Three calls from open and six from the test itself make nine lines.
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0], "metafl(\"PNG\")");
    EXPECT_EQ(l[3], "titlin(\"Say \\\"hi\\\"\\\\\", 2)");
    EXPECT_EQ(l[4], "graf(0, 1e-07, 0, 2.5e-08, 0, 0.1, 0, 0.1)");
    EXPECT_EQ(l[5], "curve([0 0.5 nan], [1 -2.25 3], 3)");
    EXPECT_EQ(l[6], "legini(1, 4)");
    EXPECT_EQ(l[8], "disfin()");
}

TEST(Kit, ZeroWidthRangesAndHopelessStepsStillGiveAFewLabels)
{
    struct Case { double a, e, step; };
    // The cases are limits that coincide, a step that would ask for 1e12 labels between 0 and 1, a
    // step of the wrong sign, and a span of 2e300 taken in steps of 1. Each has to finish with a
    // usable number of labels.
    for (Case c : {Case{5, 5, 0}, Case{0, 0, 1}, Case{0, 1, 1e-12}, Case{0, 1, -0.25}, Case{-1e300, 1e300, 1}}) {
        PlotKit k(nullptr, Output::RecordOnly);
        open(k);
        k.graf(c.a, c.e, c.a, c.step, c.a, c.e, c.a, c.step);
        k.endgrf();
        k.disfin();
        const size_t n = k.lastPage().texts.size();
        EXPECT_GE(n, 4u) << c.a << " " << c.e << " " << c.step;
        EXPECT_LE(n, 2u * 201u) << c.a << " " << c.e << " " << c.step;
    }
}

// Where the values are so large that adding one step no longer changes them
// (an origin far from the range, log exponents near 1e17), the step loops
// once stood still.
TEST(Kit, StepsLostInRoundingStillEnd)
{
    // Near 1e17 neighbouring doubles lie 16 apart, so 1e17 + 1 rounds back to 1e17. The LOG range
    // of 160 therefore spans just ten representable steps.
    struct Case { const char* scale; double a, e, orig, step; };
    for (Case c : {Case{"LIN", 0, 10, 1e17, 1}, Case{"LIN", 0, 1, -1e300, 1e-3},
                   Case{"LOG", 1e17, 1e17 + 160, 1e17, 1}}) {
        PlotKit k(nullptr, Output::RecordOnly);
        open(k);
        k.axsscl(c.scale, "XY");
        k.ticks(5, "XY");
        k.graf(c.a, c.e, c.orig, c.step, c.a, c.e, c.orig, c.step);
        k.endgrf();
        k.disfin();
        EXPECT_LE(k.lastPage().texts.size(), 2u * 201u) << c.scale << " " << c.a << " " << c.orig;
    }
}

TEST(Kit, NonFinitePointsAreSkippedAndSplitTheLine)
{
    PlotKit k(nullptr, Output::RecordOnly);
    open(k);
    k.axsscl("LOG", "Y");
    // On a LOG axis graf takes exponents, so the Y limits 0 and 2 stand for values from 1 to 100.
    k.graf(0, 10, 0, 2, 0, 2, 0, 1);
    const size_t before = k.lastPage().strokes.size();
    (void)before;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const double x[] = {1, 2, 3, nan, 5, 6, 7, 8, 9};
    const double y[] = {1, 2, 3, 4, 5, inf, 7, -1, 9};  // -1 has no place on a log axis
    // Colour 2 draws as pure red, which is how the loop below tells curve strokes from axis
    // strokes.
    k.setclr(2);
    k.curve(x, y, 9);
    k.endgrf();
    k.disfin();
    int curvePieces = 0;
    for (const auto& s : k.lastPage().strokes) {
        if (!(s.colour == Rgb{255, 0, 0}))
            continue;
        ++curvePieces;
        for (const auto& p : s.points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    EXPECT_EQ(curvePieces, 1);  // only 1-2-3 forms a line; 5, 7 and 9 stand alone
}

TEST(Kit, LabelsFollowTypeAndDigits)
{
    PlotKit k(nullptr, Output::RecordOnly);
    open(k);
    // With -1 the Y labels are whole numbers, 250 and not 250.0; with -2 further down, the X step
    // of 0.25 gives the labels 0.25 and 0.75.
    k.labdig(-1, "Y");
    k.axsscl("LOG", "X");
    k.labels("LOG", "X");
    // The X limits are exponents. A label is drawn as the base 10 and a separate exponent text,
    // hence the separate search for 10 and -1 below.
    k.graf(-1, 2, -1, 1, 0, 1000, 0, 250);
    k.endgrf();
    k.labels("FLOAT", "X");
    k.axsscl("LIN", "X");
    k.labdig(-2, "X");
    k.graf(0, 1, 0, 0.25, 0, 1, 0, 0.5);
    k.endgrf();
    k.disfin();
    const auto t = texts(k.lastPage());
    for (const char* s : {"10", "-1", "2", "250", "1000", "0.25", "0.75"})
        EXPECT_TRUE(contains(t, s)) << s;
    EXPECT_FALSE(contains(t, "250.0"));
}

TEST(Kit, LegendLinesGoIntoTheCallersBufferAndOntoThePage)
{
    PlotKit k(nullptr, Output::RecordOnly);
    open(k);
    std::string buf;
    // Two lines of six characters: "first line" is cut to "first " and "two" is padded to six,
    // which gives the twelve characters checked below.
    k.legini(buf, 2, 6);
    k.leglin(buf, "first line", 1);
    k.leglin(buf, "two", 2);
    EXPECT_EQ(buf, "first two   ");
    EXPECT_THROW(k.leglin(buf, "x", 3), PlotError);
    k.graf(0, 1, 0, 1, 0, 1, 0, 1);
    k.legtit("");
    k.legend(buf, 7);
    k.endgrf();
    k.disfin();
    const auto t = texts(k.lastPage());
    EXPECT_TRUE(contains(t, "first"));
    EXPECT_TRUE(contains(t, "two"));
}

TEST(Kit, CallsOutOfOrderOrWithBadValuesAreRefused)
{
    // A refused call must leave the kit usable: the same object still opens normally after two
    // refusals and closes after four more.
    PlotKit k(nullptr, Output::RecordOnly);
    const double x[] = {0, 1};
    EXPECT_THROW(k.graf(0, 1, 0, 1, 0, 1, 0, 1), PlotError);  // before disini
    EXPECT_THROW(k.metafl("TIFF"), PlotError);
    open(k);
    EXPECT_THROW(k.curve(x, x, 2), PlotError);  // before graf
    EXPECT_THROW(k.graf(0, std::nan(""), 0, 1, 0, 1, 0, 1), PlotError);
    EXPECT_THROW(k.setclr(300), PlotError);
    EXPECT_THROW(k.disini(), PlotError);
    k.disfin();
}

TEST(Kit, NothingIsWrittenWithoutTheCallersFileName)
{
    testsupport::TempDir dir;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    PlotKit k;
    k.metafl("PNG");
    EXPECT_THROW(k.disini(), PlotError);
    testsupport::writeFile(dir / "kept.png", "old");
    k.setfil("kept.png");
    k.filmod("NEW");
    EXPECT_THROW(k.disini(), PlotError);
    k.filmod("DELETE");
    k.disini();
    k.disfin();
    // The working directory belongs to the whole process, so it is restored before ASSERT_EQ can
    // return early.
    std::filesystem::current_path(cwd);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "kept.png");
    // A PNG file starts with one signature byte followed by the letters PNG, so offset 1 shows
    // that the old content is gone.
    EXPECT_EQ(testsupport::readFile(dir / "kept.png").substr(1, 3), "PNG");
}

TEST(Kit, AMillionPointCurveIsThinnedWithoutLosingItsExtremes)
{
    PlotKit k(nullptr, Output::RecordOnly);
    open(k);
    const int n = 1000000;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = i;
        y[size_t(i)] = std::sin(i * 0.01) + (i == 777777 ? 5 : 0);
    }
    k.graf(0, n, 0, n / 5, -2, 6, -2, 2);
    k.setclr(2);
    k.curve(x.data(), y.data(), n);
    k.endgrf();
    k.disfin();
    size_t points = 0;
    double top = 1e9;
    for (const auto& s : k.lastPage().strokes)
        if (s.colour == Rgb{255, 0, 0})
            for (const auto& p : s.points) {
                ++points;
                // Page y grows downwards, so the smallest y is the highest point. The axis bottom
                // (-2) lies at 1800 and its top (6) at 600. The spike of about 4.27 belongs near
                // 859; without it the sine would reach only about 1350.
                top = std::min(top, p.y);
            }
    EXPECT_LT(points, 50000u);
    // the single-point spike must survive the thinning
    EXPECT_NEAR(top, 1800 - 1200 * (y[777777] + 2) / 8.0, 0.5);
}

}  // namespace kit_test
