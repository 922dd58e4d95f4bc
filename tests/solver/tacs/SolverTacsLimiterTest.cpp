// The limiters of the transfer-function blocks: state changes at their
// interpolated instants, logged, held, and left again.
#include "TacsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace solver_tacs_limiter_test {

namespace {

using namespace tacstest;

struct Change {
    std::string names;
    int state;
    double at;
};

// The log's "Limiter NAMES change state to D at T seconds." lines.
std::vector<Change> Changes(const std::string& log) {
    std::vector<Change> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t from = line.find("Limiter ");
        if (from == std::string::npos)
            continue;
        std::istringstream words(line.substr(from));
        std::string limiter, change, state, to, at, seconds;
        Change c;
        if (words >> limiter >> c.names >> change >> state >> to >> c.state >> at >> c.at >> seconds &&
            limiter == "Limiter" && change == "change" && state == "state" && to == "to" && at == "at" &&
            seconds == "seconds.")
            out.push_back(c);
    }
    return out;
}

} // namespace

TEST(Limiter, GainRampedThroughItsHighLimitHoldsItAndLetsGo) {
    // 2 sin(2 pi 50 t) through K = 1 with a high limit of 1; the fixed low
    // limit of 0 is no limit.
    TacsNet n;
    n.Block("TRANSFK", {1, 0, 1}, {"Y", "X", "", "", "", "", "", ""});
    n.Block("AC_02", {2, 50, -90, 0, 0}, {"X"});
    const double dt = 1e-4;
    ASSERT_TRUE(n.Run(dt, 0.02)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    const std::vector<Change> changes = Changes(n.run->Log());
    ASSERT_EQ(changes.size(), 2u) << n.run->Log();
    const double w = 2 * std::numbers::pi * 50;
    // The instant lies where the line between the samples on either side
    // crosses the limit.
    const auto crossing = [&](double exact) {
        const double n = std::ceil(exact / dt);
        const double before = 2 * std::sin(w * (n - 1) * dt), after = 2 * std::sin(w * n * dt);
        return (n - 1 + (1 - before) / (after - before)) * dt;
    };
    EXPECT_EQ(changes[0].names, "YX");
    EXPECT_EQ(changes[0].state, 2);
    EXPECT_NEAR(changes[0].at, crossing(std::asin(0.5) / w), 1e-12);
    EXPECT_NEAR(changes[0].at, std::asin(0.5) / w, 3e-3 * dt);
    EXPECT_EQ(changes[1].state, 0);
    EXPECT_NEAR(changes[1].at, crossing((std::numbers::pi - std::asin(0.5)) / w), 1e-12);
    double lowest = 0;
    for (int k = 1; k <= n.Steps(); ++k) {
        const double t = n.capture->Times[static_cast<std::size_t>(k - 1)];
        const double x = 2 * std::sin(w * t);
        // Next to a change the solution is averaged back half a step twice.
        if (t > changes[0].at + dt && t < changes[1].at - dt)
            EXPECT_NEAR(n.At("Y", k), 1, 1e-12) << t;
        else if (t < changes[0].at - dt || t > changes[1].at + 3 * dt) {
            EXPECT_NEAR(n.At("Y", k), x, 1e-9) << t;
        }
        lowest = std::min(lowest, n.At("Y", k));
    }
    EXPECT_LT(lowest, -1.99);
}

TEST(Limiter, LimitedIntegratorFollowsTheClampedRampAndLeavesWhenTheInputTurns) {
    // 1/s of +1 until 10 ms and of -1 after it, held at 5 mV.
    TacsNet n;
    n.Block("TRANSF", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0.005},
            {"Y", "P", "MINUS1", "", "", "", "", ""});
    n.Block("DC_01", {2, 0, 0.01005}, {"P"});
    const double dt = 1e-4;
    ASSERT_TRUE(n.Run(dt, 0.02)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    const std::vector<Change> changes = Changes(n.run->Log());
    ASSERT_EQ(changes.size(), 2u) << n.run->Log();
    // The trapezoidal rule takes the input as rising over the first step:
    // the ramp is t - dt/2.
    EXPECT_EQ(changes[0].state, 2);
    EXPECT_NEAR(changes[0].at, 0.005 + dt / 2, 1e-12);
    EXPECT_EQ(changes[1].state, 0);
    EXPECT_NEAR(changes[1].at, 0.01005, 1e-12);
    for (int k = 1; k <= n.Steps(); ++k) {
        const double t = n.capture->Times[static_cast<std::size_t>(k - 1)];
        const double want = t < 0.00505 ? t - dt / 2 : (t < 0.01005 ? 0.005 : 0.005 - (t - 0.01005));
        // The jump of the input falls inside a step, which the trapezoidal
        // rule and the interpolation take as a slope: off by less than a step.
        const bool after = t > 0.01005 - 3 * dt;
        const bool nearChange = std::fabs(t - 0.00505) < 3 * dt || after;
        EXPECT_NEAR(n.At("Y", k), want, nearChange ? dt : 1e-12) << t;
        if (t > 0.01005 + 3 * dt) {
            EXPECT_NEAR(n.At("Y", k) - n.At("Y", k - 1), -dt, 1e-12) << t;
        }
    }
}

TEST(Limiter, DynamicLimitMovingPastAFlatOutputRunsOn) {
    // UNITY under a high limit 2 cos(2 pi 50 t) that falls through it and
    // rises again.
    TacsNet n;
    n.Block("TRANSFK", {1, 0, 0}, {"Y", "UNITY", "", "", "", "", "", "LIM"});
    n.Block("AC_02", {2, 50, 0, 0, 0}, {"LIM"});
    ASSERT_TRUE(n.Run(1e-4, 0.02)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    const std::vector<Change> changes = Changes(n.run->Log());
    ASSERT_EQ(changes.size(), 2u) << n.run->Log();
    EXPECT_EQ(changes[0].state, 2);
    EXPECT_EQ(changes[1].state, 0);
    for (int k = 1; k <= n.Steps(); ++k) {
        const double y = n.At("Y", k);
        ASSERT_TRUE(std::isfinite(y));
        // Held, the output follows the limit that holds it; the change that a
        // flat output cannot place comes at the end of its step, and the steps
        // after a change are averaged: within two steps' change of the limit.
        EXPECT_NEAR(y, std::min(1.0, n.At("LIM", k)), 0.13) << k;
    }
}

} // namespace solver_tacs_limiter_test
