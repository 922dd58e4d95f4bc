// A circuit that starts in its steady state: the control blocks fed by a
// network current start from that state too, so a derivative and low-passes
// of a steady 50 Hz current follow their continuous responses (numpy) from
// the first step, with no ringing from a step their input never made.
#include "TacsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace solver_tacs_steady_start_test {

using namespace tacstest;

constexpr double kDt = 1e-4;
constexpr int kSteps = 400;
// 100 V at 50 Hz, 30 degrees, into 10 ohms and 20 mH; low-passes of 1 ms.
const char* kNet = "V SRC 0 100 30 50 -1\nM SRC A\nR A B 10\nL B 0 0.02\n";

struct TSteadyNet {
    TacsNet n;
    std::vector<std::vector<double>> want;

    void Build(bool iterate)
    {
        n.Block("DREL_OUT", {91, 0, 0}, {"A"});
        n.Block("DERIV", {1}, {"A", "D"});
        n.Block("LO_PASS", {1, 1e-3}, {"A", "LP"});
        n.Block("LO_PASS", {1, 1e-3}, {"D", "LPD"});
        TRunSettings s;
        s.IterateTACS = iterate;
        ASSERT_TRUE(n.Run(kDt, kSteps * kDt, s, kNet)) << n.error;
        ASSERT_FALSE(n.run->Failed) << n.run->Log();
        want = ToolRows("tacs_steady_ref.py", {"1e-4", std::to_string(kSteps), "100", "30", "50", "10", "0.02", "1e-3"});
        ASSERT_EQ(want.size(), static_cast<std::size_t>(kSteps));
    }
    // Worst deviation over the run relative to the reference's peak.
    double Deviation(const std::string& signal, std::size_t column) const
    {
        const std::vector<double> got = n.Series(signal);
        double peak = 0, worst = 0;
        for (std::size_t k = 0; k < want.size() && k < got.size(); ++k) {
            peak = std::max(peak, std::fabs(want[k][column]));
            worst = std::max(worst, std::fabs(got[k] - want[k][column]));
        }
        EXPECT_EQ(got.size(), want.size()) << signal;
        return worst / peak;
    }
};

TEST(SteadyStart, BlocksOnANetworkCurrentFollowTheContinuousResponse)
{
    for (bool iterate : {true, false}) {
        TSteadyNet t;
        t.Build(iterate);
        if (::testing::Test::HasFatalFailure())
            return;
        // The network's own trapezoidal rule and the blocks' warp the
        // frequency by (w dt)^2/12, about 1e-5: far below these bounds.
        EXPECT_LT(t.Deviation("A", 1), 1e-4) << iterate;
        EXPECT_LT(t.Deviation("D", 2), 1e-3) << iterate;
        EXPECT_LT(t.Deviation("LP", 3), 1e-3) << iterate;
        EXPECT_LT(t.Deviation("LPD", 4), 1e-3) << iterate;
        // The first step already: the derivative of the current (peak
        // 2 pi 50 |I|, about 2660 A/s) rings by +-1.7e5 from a zero start.
        const double peak = 2 * std::numbers::pi * 50 * 100 / std::hypot(10.0, 2 * std::numbers::pi * 50 * 0.02);
        EXPECT_NEAR(t.n.At("D", 1), t.want[0][2], 1e-4 * peak) << iterate;
    }
}

// The devices that remember their input have read the steady current since
// long before t = 0: the simple derivative, the transport delay and the RMS
// meter give their continuous answers from the first step (a derivative
// taken over one step lags half a step: w dt / 2 of the peak).
TEST(SteadyStart, DevicesWithAMemoryStartFromThePastOfTheirInput)
{
    TacsNet n;
    const auto device = [](const std::string& out) { return std::vector<std::string>{out, "A", "", "", "", "", "", ""}; };
    n.Block("DREL_OUT", {91, 0, 0}, {"A"});
    n.Block("DEVICE59", {98, 1}, device("D"));
    n.Block("DEVICE53", {98, 0.002, 0.005}, device("LATE"));
    n.Block("DEVICE66", {98, 50}, device("RMS"));
    ASSERT_TRUE(n.Run(kDt, kSteps * kDt, {}, kNet)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    const auto want =
        ToolRows("tacs_device_steady_ref.py", {"1e-4", std::to_string(kSteps), "100", "30", "50", "10", "0.02", "0.002"});
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kSteps));
    const double current = 100 / std::hypot(10.0, 2 * std::numbers::pi * 50 * 0.02);
    const double slope = 2 * std::numbers::pi * 50 * current;
    const struct {
        const char* signal;
        std::size_t column;
        double tolerance;
    } checks[] = {{"D", 1, 0.02 * slope}, {"LATE", 2, 1e-4 * current}, {"RMS", 3, 1e-4 * current}};
    for (const auto& c : checks) {
        const std::vector<double> got = n.Series(c.signal);
        ASSERT_EQ(got.size(), want.size()) << c.signal;
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_NEAR(got[k], want[k][c.column], c.tolerance) << c.signal << " at step " << k + 1;
    }
}

// A block fed only by a constant still starts from zero: the constant
// switches on at t = 0 (the Part's edge case of an integral of UNITY).
TEST(SteadyStart, ConstantsStillSwitchOnAtZero)
{
    TacsNet n;
    n.Block("DREL_OUT", {91, 0, 0}, {"A"});
    n.Block("INTEGRAL", {1}, {"UNITY", "Y"});
    n.Block("LO_PASS", {2, 1e-3}, {"UNITY", "LP"});
    ASSERT_TRUE(n.Run(kDt, 3 * kDt, {}, kNet)) << n.error;
    EXPECT_NEAR(n.At("Y", 1), kDt / 2, 1e-15);
    EXPECT_NEAR(n.At("Y", 2), 1.5 * kDt, 1e-15);
    const double a0 = 1 + 2 / kDt * 1e-3;
    EXPECT_NEAR(n.At("LP", 1), 2 / a0, 1e-12);
}

} // namespace solver_tacs_steady_start_test
