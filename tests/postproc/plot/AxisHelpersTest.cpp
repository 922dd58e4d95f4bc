// Axis steps and their rounding against the worked examples, the property
// the step search promises, and inputs the search must end for; the font
// choice as recorded kit calls.
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plotkit/PlotKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace axis_helpers_test {

using pp::ESCALA;
using pp::ROUNDD;
using pp::ROUNDE;

TEST(Escala, WorkedExamplesAndEdges)
{
    struct Case {
        double a, b;
        double step;
        int ticks;
        double aAfter, bAfter;
    };
    const Case cases[] = {
        {1e-12, 1, 0.2, 2, 0, 1},  // negligible lower end is set to 0 in the caller's variable
        {1, 1e-12, 0.2, 2, 1, 0},
        {-3, 3, 2, 2, -3, 3},
        {0, 0.9, 0.2, 2, 0, 0.9},
        {0, 0.05, 0.01, 5, 0, 0.05},
        {0, 1, 0.2, 2, 0, 1},
        {0, 7, 2, 2, 0, 7},
        {0, 10, 2, 2, 0, 10},
        {0, 12, 4, 4, 0, 12},
        {0, 13, 4, 4, 0, 13},
        {0, 25, 5, 5, 0, 25},
        {0, 30, 10, 5, 0, 30},
        {0, 100, 20, 2, 0, 100},
        {0, 2.2, 0.4, 4, 0, 2.2},
        {0, 5.9, 1, 5, 0, 5.9},
        {0, 6, 2, 2, 0, 6},
        {-1, 1, 0.4, 4, -1, 1},
        {-100, 100, 40, 4, -100, 100},
        {7, 0, 2, 2, 7, 0},          // reverse order: same step
        {5, 5, 1, 5, 5, 5},          // zero width searched as |A|
        {0, 0, 0.2, 2, 0, 0},        // zero width at 0 searched as 1
    };
    for (const Case& c : cases) {
        double a = c.a, b = c.b;
        int ticks = -1;
        const double step = ESCALA(a, b, ticks);
        EXPECT_NEAR(step, c.step, c.step * 1e-12) << c.a << " .. " << c.b;
        EXPECT_EQ(ticks, c.ticks) << c.a << " .. " << c.b;
        EXPECT_EQ(a, c.aAfter);
        EXPECT_EQ(b, c.bAfter);
    }
}

TEST(Escala, EndsForHugeAndNonFiniteRanges)
{
    for (double big : {1e48, 1e50, 1e300, -1e300}) {
        double a = 0, b = big;
        int ticks = 0;
        const double step = ESCALA(a, b, ticks);
        EXPECT_TRUE(std::isfinite(step)) << big;
        const double q = std::trunc(std::fabs(big) / step);
        EXPECT_GE(q, 2) << big;
        EXPECT_LE(q, 5) << big;
    }
    double a = 0, b = INFINITY;
    int ticks = 0;
    EXPECT_EQ(ESCALA(a, b, ticks), 1.0);
    a = NAN;
    b = 1;
    EXPECT_EQ(ESCALA(a, b, ticks), 1.0);
    a = 0;
    b = 1e-310;  // below the smallest candidate: still returns
    EXPECT_GT(ESCALA(a, b, ticks), 0);
}

// Random ranges: the step is m * 10^e with m in {1, 2, 4, 5}; at most five
// whole steps fit, and the next smaller candidate fits at least five times.
TEST(Escala, StepProperty)
{
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> mant(-1, 1);
    std::uniform_int_distribution<int> exp(-30, 30);
    for (int n = 0; n < 20000; ++n) {
        const double a = mant(gen) * std::pow(10.0, exp(gen));
        const double b = a + std::fabs(mant(gen)) * std::pow(10.0, exp(gen)) + 1e-300;
        double aa = a, bb = b;
        int ticks = 0;
        const double step = ESCALA(aa, bb, ticks);
        const double r = std::fabs(bb - aa);
        if (r == 0 || aa != a || bb != b)
            continue;  // zero width and negligible ends are cases of their own
        const int e = static_cast<int>(std::floor(std::log10(step) + 1e-9));
        const double m = step / std::pow(10.0, e);
        const double mr = std::round(m);
        ASSERT_NEAR(m, mr, 1e-9) << a << " " << b;
        ASSERT_TRUE(mr == 1 || mr == 2 || mr == 4 || mr == 5) << step;
        ASSERT_EQ(ticks, mr == 2 ? 2 : mr == 4 ? 4 : 5);
        ASSERT_LE(std::trunc(r / step), 5) << a << " " << b << " step " << step;
        const double smaller = mr == 1 ? 5 * std::pow(10.0, e - 1) : (mr == 2 ? 1 : mr == 4 ? 2 : 4) * std::pow(10.0, e);
        ASSERT_GE(std::trunc(r / smaller), 5) << a << " " << b << " step " << step;
    }
}

TEST(Rounding, MovesOutwardToMultiples)
{
    struct Case {
        double x, step, down, up;
    };
    const Case cases[] = {
        {-2.5, 1, -3, -2}, {-2, 1, -3, -2}, {2, 1, 2, 3},   {2.5, 1, 2, 3},
        {0, 1, 0, 0},      {7, 2, 6, 8},    {-7, 2, -8, -6}, {0.3, 0.2, 0.2, 0.4},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ROUNDD(c.x, c.step), c.down, 1e-12) << c.x;
        EXPECT_NEAR(ROUNDE(c.x, c.step), c.up, 1e-12) << c.x;
    }
    // Quotients beyond the integers still give finite ends.
    EXPECT_TRUE(std::isfinite(ROUNDE(1e300, 1e-10)));
    int digits = 7;
    pp::DIGIX(3, 4, digits);
    EXPECT_EQ(digits, -2);
}

TEST(Fuentes, FontCallsByName)
{
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"DISALF", "", {"simplx()", "disalf()"}},
        {"COMPLX", "", {"simplx()", "complx()"}},
        {"DUPLX ", "", {"simplx()", "duplx()"}},
        {"DUPLX", "", {"simplx()", "duplx()"}},
        {"TRIPLX", "", {"simplx()", "triplx()"}},
        {"SERIF ", "", {"simplx()", "serif()", "shdcha()"}},
        {"HELVE ", "", {"simplx()", "helve()", "shdcha()"}},
        {"duplx ", "", {"simplx()"}},
        {"duplx ", "/fonts/My Font.ttf   ", {"simplx()", "tffont(\"/fonts/My Font.ttf\")", "shdcha()"}},
        {"      ", "   ", {"simplx()"}},
    };
    for (const Case& c : cases) {
        plotkit::CallLog log;
        plotkit::PlotKit kit(&log, plotkit::Output::RecordOnly);
        kit.metafl("PNG");
        kit.setfil("x.png");
        kit.disini();
        log.clear();
        try {
            pp::FUENTES(kit, c.name, c.file);
        } catch (const plotkit::PlotError&) {
            // the kit may refuse a font file it cannot find; the calls are what count
        }
        EXPECT_EQ(log.lines(), c.calls) << c.name;
    }
}

}  // namespace axis_helpers_test
