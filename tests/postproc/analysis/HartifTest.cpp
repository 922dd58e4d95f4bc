// The telephone weighting factor: table points exact, the values between
// them, the flat tail beyond 6000 Hz, extrapolation below 0, and the shape
// kept on a dense grid; the vector evaluator's error flag.
#include "postproc/analysis/Hartif.h"
#include "postproc/analysis/ShapeSpline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hartif_test {

namespace {

// Five significant digits.
void nearSig5(double got, double want)
{
    EXPECT_NEAR(got, want, 0.5e-4 * std::pow(10.0, std::floor(std::log10(std::fabs(want))) + 1) / 10 * 1.0001)
        << "want " << want;
}

} // namespace

TEST(Hartif, TablePointsAreExact)
{
    for (int i = 0; i + 1 < pp::kWeightPoints; ++i)
        EXPECT_EQ(pp::HARTIF(pp::kWeightFreq[static_cast<std::size_t>(i)]), pp::kWeightValue[static_cast<std::size_t>(i)]);
    EXPECT_EQ(pp::HARTIF(60), 0.5);
    EXPECT_EQ(pp::HARTIF(1000), 5000);
    EXPECT_EQ(pp::HARTIF(6000), 840);
    EXPECT_EQ(pp::HARTIF(0), 0);
}

TEST(Hartif, ValuesBetweenTablePoints)
{
    const std::pair<double, double> cases[] = {{50, 0.35178},  {100, 4.6174},  {120, 9.2394},  {150, 18.404},
                                               {250, 127.31},  {350, 366.38},  {2600, 10595}, {5000, 1430.2}};
    for (auto [f, w] : cases)
        nearSig5(pp::HARTIF(f), w);
}

TEST(Hartif, TailAndNegativeFrequency)
{
    for (double f : {6000.5, 7000.0, 1e4, 1e6})
        EXPECT_NEAR(pp::HARTIF(f), 840, 1e-9) << f;
    // Below 0 the first interval's piece goes on: continuous at 0 and its
    // value is what the vector evaluator gives with the extrapolation flag.
    std::vector<double> m;
    pp::SLOPES(pp::kWeightFreq, pp::kWeightValue, m);
    const double t[] = {-30.0};
    double v[] = {0.0};
    EXPECT_EQ(pp::MEVAL(t, v, pp::kWeightFreq, pp::kWeightValue, m), 1);
    EXPECT_EQ(pp::HARTIF(-30), v[0]);
    EXPECT_TRUE(std::isfinite(v[0]));
    EXPECT_NEAR(pp::HARTIF(-1e-6), 0.0, 1e-9);
}

TEST(Hartif, DenseGridStaysInsideMonotoneIntervals)
{
    const auto& x = pp::kWeightFreq;
    const auto& y = pp::kWeightValue;
    int checked = 0;
    for (int i = 0; i + 2 < pp::kWeightPoints; ++i) {
        const std::size_t a = static_cast<std::size_t>(i);
        // Monotone data around the interval: its neighbours go the same way.
        const double d0 = i > 0 ? y[a] - y[a - 1] : y[a + 1] - y[a];
        const double d1 = y[a + 1] - y[a], d2 = y[a + 2] - y[a + 1];
        if (!(d0 * d1 > 0 && d1 * d2 > 0))
            continue;
        ++checked;
        const double lo = std::min(y[a], y[a + 1]), hi = std::max(y[a], y[a + 1]);
        for (int s = 1; s < 200; ++s) {
            const double t = x[a] + (x[a + 1] - x[a]) * s / 200.0;
            const double w = pp::HARTIF(t);
            EXPECT_GE(w, lo) << t;
            EXPECT_LE(w, hi) << t;
        }
    }
    EXPECT_GT(checked, 30);
}

TEST(ShapeSpline, VectorEvaluatorFlags)
{
    const std::vector<double> x{0, 1, 2, 3}, y{0, 1, 4, 9};
    std::vector<double> m;
    pp::SLOPES(x, y, m);
    std::vector<double> inside{0, 0.5, 1.5, 3}, out(4, -7.0);
    EXPECT_EQ(pp::MEVAL(inside, out, x, y, m), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 9);
    EXPECT_GT(out[1], 0);
    EXPECT_LT(out[1], 1);
    std::vector<double> outside{-1, 2, 4};
    std::vector<double> o3(3, -7.0);
    EXPECT_EQ(pp::MEVAL(outside, o3, x, y, m), 1);
    EXPECT_EQ(o3[1], 4);
    std::vector<double> unordered{1, 0.5};
    std::vector<double> o2(2, -7.0);
    EXPECT_EQ(pp::MEVAL(unordered, o2, x, y, m), 2);
    EXPECT_EQ(o2, (std::vector<double>{-7.0, -7.0}));
}

}  // namespace hartif_test
