// Linear control blocks: transfer functions fed by a cosine source sample
// by sample against the bilinear transform and lfilter of scipy, and the
// edge cases of the transfer-function blocks.
#include "TacsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace solver_tacs_linear_test {

namespace {

using namespace tacstest;

constexpr double kDt = 1e-4;
constexpr int kSteps = 200;

std::string Join(const std::vector<double>& v) {
    std::ostringstream s;
    s.precision(17);
    for (double x : v)
        s << x << ' ';
    return s.str();
}

// Worst deviation from the reference relative to the reference's peak.
double Deviation(const std::vector<double>& got, const std::vector<std::vector<double>>& want) {
    double peak = 0, worst = 0;
    for (const auto& row : want)
        peak = std::max(peak, std::fabs(row.at(0)));
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i)
        worst = std::max(worst, std::fabs(got[i] - want[i].at(0)));
    return worst / peak;
}

// A stable denominator of real time constants and a numerator of the same
// scale, both of order `order`.
void RandomTransfer(int order, std::vector<double>& num, std::vector<double>& den, double& k) {
    std::mt19937 gen(8200u + static_cast<unsigned>(order));
    std::uniform_real_distribution<double> tau(2e-4, 4e-3), unit(-1, 1), gain(0.5, 2);
    den = {1};
    for (int i = 0; i < order; ++i) {
        const double t = tau(gen);
        std::vector<double> next(den.size() + 1, 0.0);
        for (std::size_t j = 0; j < den.size(); ++j) {
            next[j] += den[j];
            next[j + 1] += t * den[j];
        }
        den = next;
    }
    num.clear();
    for (int i = 0; i <= order; ++i)
        num.push_back(unit(gen) * std::pow(1e-3, i));
    k = gain(gen);
}

// A TRANSF fed at input 1 by X, the cosine of AC_02.
std::vector<double> RunTransf(double k, std::vector<double> num, std::vector<double> den) {
    TacsNet n;
    num.resize(8, 0.0);
    den.resize(8, 0.0);
    std::vector<double> data = {k};
    data.insert(data.end(), num.begin(), num.end());
    data.insert(data.end(), den.begin(), den.end());
    data.insert(data.end(), {0, 0});
    n.Block("TRANSF", data, {"Y", "X", "", "", "", "", "", ""});
    n.Block("AC_02", {1, 50, 30, 0, 0}, {"X"});
    EXPECT_TRUE(n.Run(kDt, kSteps * kDt)) << n.error;
    EXPECT_FALSE(n.run->Failed) << n.run->Log();
    return n.Series("Y");
}

std::vector<std::vector<double>> Reference(const std::vector<double>& num, const std::vector<double>& den) {
    return ToolRows("tacs_filter_ref.py",
                    {"1e-4", std::to_string(kSteps), "1", "50", "30", Join(num), Join(den)});
}

class TransfOrder : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(TransfOrder, FollowsTheBilinearTransformOfScipy) {
    const int order = GetParam();
    std::vector<double> num, den;
    double k = 0;
    RandomTransfer(order, num, den, k);
    std::vector<double> scaled = num;
    for (double& x : scaled)
        x *= k;
    const double deviation = Deviation(RunTransf(k, num, den), Reference(scaled, den));
    RecordProperty("log10_deviation", std::to_string(std::log10(deviation)));
    // The coefficients sum terms (2/dt)^k D_k, with time constants up to
    // 4 ms at dt = 0.1 ms up to 80^k times the smallest: order 7 spans 2e13
    // and keeps about three of the sixteen digits in the worst case (7e-6
    // is what the seeded case shows); orders 1 to 3 lose at most six.
    EXPECT_LT(deviation, order <= 3 ? 1e-9 : 1e-4) << "order " << order;
}

INSTANTIATE_TEST_SUITE_P(Random, TransfOrder, ::testing::Values(1, 2, 3, 7));

namespace {

struct FixedCase {
    const char* name;
    const char* support;
    std::vector<double> data;
    std::vector<double> num, den;
};

class FixedTransfer : public ::testing::TestWithParam<FixedCase> {};

} // namespace

TEST_P(FixedTransfer, FollowsTheBilinearTransformOfScipy) {
    const FixedCase& c = GetParam();
    TacsNet n;
    n.Block(c.support, c.data, {"X", "Y"});
    n.Block("AC_02", {1, 50, 30, 0, 0}, {"X"});
    ASSERT_TRUE(n.Run(kDt, kSteps * kDt)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_LT(Deviation(n.Series("Y"), Reference(c.num, c.den)), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Blocks, FixedTransfer,
                         ::testing::Values(FixedCase{"LowPass", "LO_PASS", {2, 1e-3}, {2}, {1, 1e-3}},
                                           FixedCase{"HighPass", "HI_PASS", {2, 1e-3}, {0, 2}, {1, 1e-3}},
                                           FixedCase{"Integral", "INTEGRAL", {3}, {3}, {0, 1}},
                                           FixedCase{"Derivative", "DERIV", {0.5}, {0, 0.5}, {1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransferEdges, LowPassStepApproachesItsExponentialAndSettles) {
    TacsNet n;
    n.Block("LO_PASS", {2, 1e-3}, {"UNITY", "Y"});
    n.Block("HI_PASS", {2, 1e-3}, {"UNITY", "H"});
    ASSERT_TRUE(n.Run(1e-5, 0.03)) << n.error;
    for (int k = 1; k <= n.Steps(); ++k) {
        const double t = k * 1e-5;
        // The trapezoidal rule sees the step rise over the first step.
        ASSERT_NEAR(n.At("Y", k), 2 * (1 - std::exp(-t / 1e-3)), 2 * 1e-5 / 1e-3) << t;
    }
    EXPECT_NEAR(n.At("Y", n.Steps()), 2, 1e-4);
    EXPECT_NEAR(n.At("H", n.Steps()), 0, 1e-4);
}

TEST(TransferEdges, IntegralOfUnityStartsAtHalfAStep) {
    TacsNet n;
    n.Block("INTEGRAL", {1}, {"UNITY", "Y"});
    ASSERT_TRUE(n.Run(1e-3, 0.01)) << n.error;
    EXPECT_DOUBLE_EQ(n.At("Y", 1), 0.5e-3);
    for (int k = 2; k <= n.Steps(); ++k)
        EXPECT_NEAR(n.At("Y", k) - n.At("Y", k - 1), 1e-3, 1e-15);
}

TEST(TransferEdges, TransfOfFirstOrderIsTheLowPassAndOrderZeroAGain) {
    TacsNet n;
    n.Block("TRANSF", {2, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1e-3, 0, 0, 0, 0, 0, 0, 0, 0}, {"T", "X", "", "", "", "", "", ""});
    n.Block("LO_PASS", {2, 1e-3}, {"X", "L"});
    n.Block("TRANSF", {2, 3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"G", "X", "", "", "", "", "", ""});
    n.Block("AC_02", {1, 50, 30, 0, 0}, {"X"});
    ASSERT_TRUE(n.Run(kDt, 0.01)) << n.error;
    for (int k = 1; k <= n.Steps(); ++k) {
        EXPECT_NEAR(n.At("T", k), n.At("L", k), 1e-13) << k;
        EXPECT_NEAR(n.At("G", k), 1.5 * n.At("X", k), 1e-14) << k;
    }
}

TEST(TransferEdges, OneSignalAddedAndSubtractedGivesZero) {
    // X is a matrix signal here: the two entries of the row cancel.
    TacsNet n;
    n.Block("TRANSF", {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1e-3, 0, 0, 0, 0, 0, 0, 0, 0}, {"Z", "X", "X", "", "", "", "", ""},
            {1, 1, 2});
    n.Block("LO_PASS", {1, 1e-3}, {"S", "X"});
    n.Block("AC_02", {1, 50, 0, 0, 0}, {"S"});
    ASSERT_TRUE(n.Run(kDt, 0.01)) << n.error;
    EXPECT_GT(std::fabs(n.At("X", 50)), 0.1);
    for (int k = 1; k <= n.Steps(); ++k)
        EXPECT_EQ(n.At("Z", k), 0) << k;
}

// A block of a name the block table does not hold is no member of the
// library: the run is refused naming it, nothing of it is left out silently.
TEST(TransferEdges, ANameWithoutABlockIsRefusedNamingIt) {
    TacsNet n;
    n.Block("MYBLOCK", {}, {"UNITY", "R"});
    n.Block("SUM2", {}, {"UNITY", "R", "S"});
    EXPECT_FALSE(n.Run(1e-3, 0.005));
    EXPECT_NE(n.error.find("(MYBLOCK): no member of the standard library has this name"), std::string::npos)
        << n.error;
}

} // namespace solver_tacs_linear_test
