// An initial value starts the block it names from that value, in a run with
// a network steady state and in one without: every dynamic block kind it can
// name rests at that output until its input moves it, so the run follows the
// continuous response from that start.
#include "TacsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace solver_tacs_initial_value_test {

using namespace tacstest;

constexpr double kDt = 1e-4;
constexpr int kSteps = 200;
constexpr double kT = 5e-3;
constexpr double kStart = 5;

// Five summed inputs and two control inputs of a device.
std::vector<std::string> Device(const std::string& out, const std::string& in)
{
    return {out, in, "", "", "", "", "", ""};
}

// TRANSF data: K, N0 .. N7, D0 .. D7, low and high limit.
std::vector<double> Transf(double k, std::vector<double> n, std::vector<double> d, double low = 0, double high = 0)
{
    n.resize(8);
    d.resize(8);
    std::vector<double> data = {k};
    data.insert(data.end(), n.begin(), n.end());
    data.insert(data.end(), d.begin(), d.end());
    data.push_back(low);
    data.push_back(high);
    return data;
}

struct TInitCase {
    const char* name;
    const char* support;
    std::vector<double> data;
    std::vector<std::string> nodes; // the output is "Y"
    std::function<double(double)> want;
    double tolerance;
};

// A second-order low-pass 1/(1 + 2 zeta s/w + s^2/w^2) let go from y = 5 at
// rest with no input.
double SecondOrderFree(double t)
{
    const double w = 2 * std::numbers::pi * 100, zeta = 0.5;
    const double wd = w * std::sqrt(1 - zeta * zeta);
    return kStart * std::exp(-zeta * w * t) * (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t));
}

std::vector<TInitCase> Cases()
{
    const double w = 2 * std::numbers::pi * 100;
    const auto decay = [](double t) { return kStart * std::exp(-t / kT); };
    // A unit input switched on at t = 0 lies a half step behind a true step.
    const double half = kDt;
    return {
        {"integral", "INTEGRAL", {2}, {"UNITY", "Y"}, [](double t) { return kStart + 2 * t; }, 2 * half},
        {"lowPassFree", "LO_PASS", {2, kT}, {"ZERO", "Y"}, decay, 1e-3},
        {"lowPassDriven", "LO_PASS", {2, kT}, {"UNITY", "Y"},
         [](double t) { return 2 + (kStart - 2) * std::exp(-t / kT); }, 0.03},
        {"highPassFree", "HI_PASS", {1, kT}, {"ZERO", "Y"}, decay, 1e-3},
        {"firstOrder", "TRANSF1", {1, 1, 0, 1, kT, 0, 0, 0, 0}, {"ZERO", "Y", "", ""}, decay, 1e-3},
        {"transferOrderOne", "TRANSF", Transf(1, {1}, {1, kT}), {"Y", "ZERO", "", "", "", "", "", ""}, decay, 1e-3},
        {"transferOrderTwo", "TRANSF", Transf(1, {1}, {1, 2 * 0.5 / w, 1 / (w * w)}),
         {"Y", "ZERO", "", "", "", "", "", ""}, SecondOrderFree, 5e-3},
        {"transferWithLimits", "TRANSF", Transf(1, {1}, {1, kT}, -10, 10), {"Y", "UNITY", "", "", "", "", "", ""},
         [](double t) { return 1 + (kStart - 1) * std::exp(-t / kT); }, 0.03},
        // A derivative has no state: its first value is its value at t = 0
        // only, and it rests at 0 on a constant input.
        {"derivative", "DERIV", {1}, {"ZERO", "Y"}, [](double) { return 0.0; }, 1e-12},
        {"controlledIntegrator", "DEVICE58", {98, 1, 0, 1}, Device("Y", "UNITY"), [](double t) { return kStart + t; },
         2 * half},
        {"accumulator", "DEVICE65", {98, 0}, Device("Y", "UNITY"),
         [](double t) { return kStart + std::round(t / kDt); }, 1e-9},
        {"trackedMaximum", "DEVICE64", {98, 1, 0}, Device("Y", "UNITY"), [](double) { return kStart; }, 1e-12},
    };
}

TEST(InitialValue, StartsEveryDynamicBlockWithOrWithoutASteadyState)
{
    for (const TInitCase& c : Cases())
        for (const bool network : {true, false}) {
            TacsNet n;
            n.Block("INIT_T", {kStart}, {"Y"});
            n.Block(c.support, c.data, c.nodes);
            ASSERT_TRUE(n.Run(kDt, kSteps * kDt, {}, network ? "V N1 0 1 0 50 -1\nR N1 0 10\n" : ""))
                << c.name << ": " << n.error;
            ASSERT_FALSE(n.run->Failed) << c.name << ": " << n.run->Log();
            ASSERT_EQ(n.Steps(), kSteps) << c.name;
            double worst = 0;
            int at = 0;
            for (int k = 1; k <= n.Steps(); ++k) {
                const double e = std::fabs(n.At("Y", k) - c.want(k * kDt));
                if (e > worst) {
                    worst = e;
                    at = k;
                }
            }
            EXPECT_LE(worst, c.tolerance) << c.name << (network ? " with" : " without") << " a steady state, step "
                                          << at << ": " << n.At("Y", at) << " for " << c.want(at * kDt);
        }
}

} // namespace solver_tacs_initial_value_test
