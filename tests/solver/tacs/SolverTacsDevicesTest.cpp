// The devices 50 to 66, each drawn with the sources that feed it and run.
#include "TacsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace solver_tacs_devices_test {

namespace {

using namespace tacstest;

// Nodes of a device: output, five summed inputs, two control inputs.
std::vector<std::string> Device(const std::string& out, std::vector<std::string> inputs, const std::string& c1 = "",
                                const std::string& c2 = "") {
    // Pads with empty names, which leave an input unconnected, and would drop a sixth input. The
    // list always has eight entries, as the device tells its nodes apart by position: output at 0,
    // inputs at 1 to 5, controls at 6 and 7.
    inputs.resize(5);
    std::vector<std::string> nodes = {out};
    nodes.insert(nodes.end(), inputs.begin(), inputs.end());
    nodes.push_back(c1);
    nodes.push_back(c2);
    return nodes;
}

// draw adds the blocks before the run and check reads the results after it. Many checks use step
// numbers or grid times worked out from dt, so changing dt or tmax means going over the check as
// well.
struct DeviceCase {
    const char* name;
    double dt, tmax;
    std::function<void(TacsNet&)> draw;
    std::function<void(const TacsNet&)> check;
};

// The value at time t (a grid point).
double At(const TacsNet& n, const std::string& name, double t, double dt) {
    // Rounding rather than truncating keeps a quotient that falls just below a whole number on the
    // intended step.
    return n.At(name, static_cast<int>(std::lround(t / dt)));
}

std::vector<DeviceCase> Cases() {
    return {
        {"FrequencyMeterOnACosine", 1e-5, 0.05,
         [](TacsNet& n) {
             // The meter is drawn before the source that feeds it, so the result must not depend
             // on the drawing order.
             n.Block("DEVICE50", {98, 50, 10}, Device("F", {"X"}));
             n.Block("AC_02", {1, 50, 0, 0, 0}, {"X"});
         },
         [](const TacsNet& n) {
             // Crossings at 5 ms (waiting: timed from the step after it) and
             // 15 ms (the first half period), then every half period.
             EXPECT_EQ(At(n, "F", 0.0149, 1e-5), 0);
             // The first half period is timed up to one step short, as 0.01 - 1e-5 s, which reads
             // about 50.05 Hz. The bound is that error, 50 * 1e-5 / 0.00999, with a factor of
             // 1.001 for rounding.
             EXPECT_NEAR(At(n, "F", 0.0151, 1e-5), 50, 1.001 * 50 * 1e-5 / (0.01 - 1e-5));
             EXPECT_NEAR(At(n, "F", 0.0251, 1e-5), 50, 1e-6);
             EXPECT_NEAR(At(n, "F", 0.049, 1e-5), 50, 1e-6);
         }},
        {"FrequencyMeterAfterAGap", 2e-5, 0.2,
         [](TacsNet& n) {
             // 50 Hz to 20 ms, then 100 ms without a crossing, then 52 Hz.
             n.Block("DEVICE50", {98, 50, 10}, Device("F", {"A", "B", "C"}));
             n.Block("AC_02", {1, 50, 0, 0, 0.02}, {"A"});
             // The constant 2 holds the summed input above zero from 20 to 120 ms, so the meter
             // sees no crossing and has to keep its last reading.
             n.Block("DC_01", {2, 0.02, 0.12}, {"B"});
             n.Block("AC_02", {1, 52, 0, 0.12, 0}, {"C"});
         },
         [](const TacsNet& n) {
             // Its only reading before the gap is the first one, off by up to
             // a step in a half period.
             EXPECT_NEAR(At(n, "F", 0.1, 2e-5), 50, 1.001 * 50 * 2e-5 / (0.01 - 2e-5)) << "kept through the gap";
             // A meter that counted the gap as a half period, or stopped timing during it, would
             // not read 52 Hz here.
             EXPECT_NEAR(At(n, "F", 0.19, 2e-5), 52, 1e-4) << "timing again after the gap";
         }},
        {"TransportDelayInterpolatesInsideAStep", 1e-4, 0.006,
         [](TacsNet& n) {
             // The delay of 2.05 ms is no whole number of steps, so each output lies halfway
             // between two stored samples of X.
             n.Block("DEVICE53", {98, 0.00205, 0.005}, Device("Y", {"X"}));
             n.Block("DC_01", {1, 0.00105, 0}, {"X"});
         },
         [](const TacsNet& n) {
             EXPECT_EQ(At(n, "X", 0.0011, 1e-4), 1);
             EXPECT_EQ(At(n, "Y", 0.003, 1e-4), 0);
             // Y at 3.1 ms is X at 1.05 ms, midway between the samples at 1.0 ms (0) and 1.1 ms
             // (1), hence 0.5. A step earlier it looks back to 0.95 ms and reads 0, a step later
             // to 1.15 ms and reads 1.
             EXPECT_NEAR(At(n, "Y", 0.0031, 1e-4), 0.5, 1e-9);
             EXPECT_NEAR(At(n, "Y", 0.0032, 1e-4), 1, 1e-12);
         }},
        {"QuantiserFloorsToItsLevels", 1e-3, 0.003,
         [](TacsNet& n) {
             n.Block("DEVICE55", {98, 1, 4, 2}, Device("Q1", {"A"}));
             n.Block("DEVICE55", {98, 1, 4, 2}, Device("Q2", {"B"}));
             n.Block("TCONST", {0.9}, {"A"});
             n.Block("TCONST", {-0.1}, {"B"});
         },
         [](const TacsNet& n) {
             // The pair settles the rounding rule: 0.9 would give 1 if rounded to nearest, and
             // -0.1 would give 0 if truncated towards zero. Flooring alone gives 0 and -1.
             EXPECT_EQ(n.At("Q1", 2), 0);
             EXPECT_EQ(n.At("Q2", 2), -1);
         }},
        {"TimeSequencedSwitch", 1e-3, 0.06,
         [](TacsNet& n) { n.Block("DEVICE57", {0.0105, 0.0205, 0.0505, 9999, 9999}, {"UNITY", "S"}); },
         [](const TacsNet& n) {
             for (int k = 1; k <= n.Steps(); ++k) {
                 const double t = k * 1e-3;
                 // The data are on and off times in turn: on at 10.5 ms, off at 20.5 ms, on again
                 // at 50.5 ms, with 9999 lying beyond the run. The half-step offsets keep each
                 // grid time clear of an edge.
                 EXPECT_EQ(n.At("S", k), (t > 0.0105 && t < 0.0205) || t > 0.0505 ? 1 : 0) << t;
             }
         }},
        // On and off at times of the step grid: on from the step at the on
        // time, off from the step at the off time.
        {"TimeSequencedSwitchOnTheStepGrid", 1e-4, 0.025,
         [](TacsNet& n) { n.Block("DEVICE57", {0.005, 0.02, 9999, 9999}, {"UNITY", "S"}); },
         [](const TacsNet& n) {
             // The off time is step 200, so a run that ended sooner would never test the opening.
             // The loop compares step numbers, 5 ms being step 50 and 20 ms step 200, to keep
             // rounding of the times out of the expectation.
             ASSERT_GE(n.Steps(), 240);
             for (int k = 1; k <= n.Steps(); ++k)
                 EXPECT_EQ(n.At("S", k), k >= 50 && k < 200 ? 1 : 0) << k;
         }},
        {"SelectorTakesTheNearestInput", 1e-3, 0.003,
         [](TacsNet& n) {
             n.Block("DEVICE61", {98, -1, -2}, Device("S", {"A", "B", "C"}, "", "SEL"));
             n.Block("TCONST", {10}, {"A"});
             n.Block("TCONST", {20}, {"B"});
             n.Block("TCONST", {30}, {"C"});
             // 2.4 is nearest to 2, so the second input, B with 20, is taken. The selector signal
             // is the second control input, which is why the first is left empty.
             n.Block("TCONST", {2.4}, {"SEL"});
         },
         [](const TacsNet& n) { EXPECT_EQ(n.At("S", 3), 20); }},
        {"SampleAndTrackHoldsTheSampledValue", 1e-4, 0.02,
         [](TacsNet& n) {
             n.Block("DEVICE62", {98}, Device("H", {"TIMEX"}, "ZERO", "P"));
             // The pulses start at 5.05 and 15.05 ms, so P is first seen high at 5.1 and 15.1 ms.
             n.Block("PULSE_03", {1, 0.01, 0.002, 0.00505, 0}, {"P"});
         },
         [](const TacsNet& n) {
             EXPECT_EQ(At(n, "H", 0.004, 1e-4), 0);
             // The input is the time itself, so the held value tells when it was sampled: 0.0051
             // during the first pulse and still at 12 ms, then 0.0151 in the second. Following the
             // input through the pulse would give 0.0058 here.
             EXPECT_NEAR(At(n, "H", 0.0058, 1e-4), 0.0051, 1e-12);
             EXPECT_NEAR(At(n, "H", 0.012, 1e-4), 0.0051, 1e-12);
             EXPECT_NEAR(At(n, "H", 0.0158, 1e-4), 0.0151, 1e-12);
         }},
        {"AccumulatorCountsUntilItsReset", 1e-3, 0.008,
         [](TacsNet& n) {
             n.Block("DEVICE65", {98, 0}, Device("N", {"UNITY"}, "R", ""));
             // R comes on at 4.5 ms and stays on, so the count reaches 4 at step 4, falls to 0 at
             // step 5 and must not start again.
             n.Block("DC_01", {1, 0.0045, 0}, {"R"});
         },
         [](const TacsNet& n) {
             for (int k = 1; k <= 4; ++k)
                 EXPECT_EQ(n.At("N", k), k);
             for (int k = 5; k <= n.Steps(); ++k)
                 EXPECT_EQ(n.At("N", k), 0);
         }},
        {"RmsMeterOfAUnitSine", 1e-4, 0.04,
         [](TacsNet& n) {
             n.Block("DEVICE66", {98, 50}, Device("R", {"X"}));
             n.Block("AC_02", {1, 50, -90, 0, 0}, {"X"});
         },
         [](const TacsNet& n) {
             // One period at 50 Hz is 200 steps. Checking starts at 250, when the measuring window
             // holds a full period of the sine.
             for (int k = 250; k <= n.Steps(); ++k)
                 EXPECT_NEAR(n.At("R", k), std::sqrt(0.5), 1e-9) << k;
         }},
        {"ControlledIntegratorAndItsReset", 1e-3, 0.008,
         [](TacsNet& n) {
             n.Block("DEVICE58", {98, 1, 0, 1}, Device("Y", {"UNITY"}, "M", "R"));
             // M turns to -1 at 5.05 ms, which step 6 is the first to see; the output then takes
             // the value of R, 7, instead of integrating on.
             n.Block("DC_01", {-1, 0.00505, 0}, {"M"});
             n.Block("TCONST", {7}, {"R"});
         },
         [](const TacsNet& n) {
             for (int k = 1; k <= 5; ++k)
                 EXPECT_NEAR(n.At("Y", k), (k - 0.5) * 1e-3, 1e-15) << k;
             EXPECT_EQ(n.At("Y", 6), 7);
         }},
        {"DerivativeSelectorAndExtremes", 1e-4, 0.004,
         [](TacsNet& n) {
             n.Block("DEVICE59", {98, 2}, Device("D", {"TIMEX"}));
             // A is passed while TIMEX is below L and C once it is above. The limit of 2.05 ms
             // falls between steps 20 and 21, so the two are never equal and B is not called for.
             n.Block("DEVICE60", {98, 0}, Device("S", {"A", "B", "C", "TIMEX", "L"}));
             // The 2 in the third place negates NB, so the values compared are 3, 5 and 4. Taken
             // with its own sign, -5 would make the maximum 4 and the minimum -5.
             n.Block("DEVICE63", {98, 1}, Device("MX", {"A", "NB", "C"}), {1, 1, 2, 1});
             n.Block("DEVICE63", {98, 0}, Device("MN", {"A", "NB", "C"}), {1, 1, 2, 1});
             n.Block("TCONST", {3}, {"A"});
             n.Block("TCONST", {-5}, {"NB"});
             n.Block("TCONST", {4}, {"C"});
             n.Block("TCONST", {0.00205}, {"L"});
         },
         [](const TacsNet& n) {
             // The slope of TIMEX is 1 and the gain 2. Step 1 is left out because a difference
             // there would reach back before the first step.
             for (int k = 2; k <= n.Steps(); ++k)
                 EXPECT_NEAR(n.At("D", k), 2, 1e-9) << k;
             EXPECT_EQ(n.At("S", 20), 3);
             EXPECT_EQ(n.At("S", 21), 4);
             EXPECT_EQ(n.At("MX", 3), 5);
             EXPECT_EQ(n.At("MN", 3), 3);
         }},
        {"MaximumTrackingAndItsReset", 1e-4, 0.012,
         [](TacsNet& n) {
             n.Block("DEVICE64", {98, 1, 0}, Device("Y", {"X"}, "R", ""));
             n.Block("AC_02", {1, 50, -90, 0, 0}, {"X"});
             n.Block("DC_01", {1, 0.01005, 0}, {"R"});
         },
         [](const TacsNet& n) {
             // Step 40 is 4 ms, while the sine still rises, so the output equals the input. By
             // step 80 the peak of 1 at 5 ms has passed and must be held. At step 110 the reset
             // has taken it to 0, though the sine itself is negative there.
             EXPECT_NEAR(n.At("Y", 40), std::sin(2 * std::numbers::pi * 50 * 0.004), 1e-12);
             EXPECT_NEAR(n.At("Y", 80), 1, 1e-12);
             EXPECT_EQ(n.At("Y", 110), 0);
         }},
        {"RelaySwitchClosedOnAZeroInput", 1e-3, 0.005,
         [](TacsNet& n) {
             n.Block("DEVICE51", {98, 2, 0.5, 0}, Device("Z", {"ZERO"}, "ZERO", "UNITY"));
             // The same data and control inputs as for Z, but with a live input: a zero output
             // alone could not show that the switch is closed, while W following 2 * X does.
             n.Block("DEVICE51", {98, 2, 0.5, 0}, Device("W", {"X"}, "ZERO", "UNITY"));
             n.Block("AC_02", {1, 50, 0, 0, 0}, {"X"});
         },
         [](const TacsNet& n) {
             for (int k = 2; k <= n.Steps(); ++k) {
                 EXPECT_EQ(n.At("Z", k), 0) << k;
                 EXPECT_EQ(n.ChangeAt("Z", k), 0) << "no change while closed, step " << k;
                 // While closed the output follows 2 times its input.
                 EXPECT_NEAR(n.At("W", k), 2 * n.At("X", k), 1e-12) << k;
             }
         }},
    };
}

class Devices : public ::testing::TestWithParam<DeviceCase> {};

} // namespace

TEST_P(Devices, BehaveAsDescribed) {
    // A fresh net for each case, so no block or signal name carries over between cases. The
    // asserts stop the test before check reads values of a run that did not finish.
    const DeviceCase& c = GetParam();
    TacsNet n;
    c.draw(n);
    ASSERT_TRUE(n.Run(c.dt, c.tmax)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    c.check(n);
}

INSTANTIATE_TEST_SUITE_P(Table, Devices, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// item is the text that must appear in the error, with the data counted from 1: in {98, 0, 10} the
// zero is "data 2".
struct FaultCase {
    const char* name;
    const char* support;
    std::vector<double> data;
    const char* item;
};

class DeviceDataFaults : public ::testing::TestWithParam<FaultCase> {};

} // namespace

TEST_P(DeviceDataFaults, StopTheSetUpNamingBlockAndItem) {
    const FaultCase& c = GetParam();
    TacsNet n;
    n.Block(c.support, c.data, Device("Y", {"UNITY"}));
    // These faults are found while the run is being built, before any step, so the message is read
    // from error rather than from the run's own messages.
    EXPECT_FALSE(n.Build(1e-4, 0.01));
    EXPECT_NE(n.error.find(std::string("(") + c.support + ")"), std::string::npos) << n.error;
    EXPECT_NE(n.error.find(c.item), std::string::npos) << n.error;
}

// Each row turns a usable set of data into one the device would have to divide by. The integrator
// needs both denominator values at 0 for this, as the case above runs with 0 and 1; its message
// names the first of them.
INSTANTIATE_TEST_SUITE_P(Table, DeviceDataFaults,
                         ::testing::Values(FaultCase{"FrequencyMeterAtZeroHertz", "DEVICE50", {98, 0, 10}, "data 2"},
                                           FaultCase{"QuantiserOfNoLevels", "DEVICE55", {98, 1, 0, 2}, "data 3"},
                                           FaultCase{"IntegratorOfZeroDenominator", "DEVICE58",
                                                     {98, 1, 0, 0}, "data 3"},
                                           FaultCase{"RmsMeterAtZeroHertz", "DEVICE66", {98, 0}, "data 2"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace solver_tacs_devices_test
