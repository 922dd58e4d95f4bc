// The simple signal models: the transformations against numpy's matrix
// products, the meters on sines, the frequency meter after a gap, the polar
// converter at zero, and set-ups refused.
#include "tests/solver/recorder/RecorderFixture.h"

#include "solver/elements/scripts/SolverSimpleScript.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace simple_script_test {

using namespace recordertest;

using Simple = TDriven<TSolverSimpleScript>;

constexpr double kPi = 3.14159265358979323846;

// Checks three transformations on 20 random sets of three values and an angle. Our results are
// collected first, then numpy computes the same products in one run and the two lists are compared
// by position.
TEST(SimpleScript, TransformationsMatchNumpyMatrixProducts)
{
    // The fixed seed gives the same sets on each run, so a failing index can be reproduced.
    std::mt19937_64 gen(86);
    std::uniform_real_distribution<double> u(-100, 100), th(-2 * kPi, 2 * kPi);
    std::vector<std::array<double, 4>> sets(20);
    for (auto& s : sets)
        s = {u(gen), u(gen), u(gen), th(gen)};
    std::ostringstream in;
    // 17 significant digits bring a double back unchanged from text, so Python multiplies exactly
    // the values used here.
    in.precision(17);
    std::vector<double> ours;
    TRunBench b(1e-4, 0.01);
    for (const auto& s : sets) {
        in << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3] << '\n';
        // The angle reaches the first element as its data value and the second as a fourth input,
        // s[3] at position 3. Both must give the same Park result.
        Simple d(b.run, ScriptDrawn("ABC2DQ0D", {s[3]}, 6, 3));
        Simple i(b.run, ScriptDrawn("ABC2DQ0I", {}, 7, 4));
        Simple x(b.run, ScriptDrawn("ABC2XYZ", {}, 6, 3));
        for (Simple* e : {&d, &i, &x}) {
            e->Input = [&](int pos, double) { return s[size_t(pos)]; };
            e->Prepare();
            // An end time of 0 still runs step 0, so each element is run exactly once.
            e->Drive(1e-4, 0);
            ASSERT_EQ(e->Out.size(), 3u);
            // Three outputs from d, i and x in turn make nine numbers a set, the order in which
            // the script prints park, park and clarke. Changing one order means changing the
            // other.
            for (int j = 0; j < 3; ++j)
                ours.push_back(e->Out[j]);
        }
        EXPECT_EQ(i.InputCount, 4);
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "sets.txt", in.str());
    std::string out;
    const char* script = R"(
import sys, numpy as np
for a, b, c, t in np.loadtxt(sys.argv[1], ndmin=2):
    def park(t):
        k = 2 * np.pi / 3
        return np.sqrt(2 / 3) * np.array([[np.cos(t), np.cos(t - k), np.cos(t + k)],
                                          [-np.sin(t), -np.sin(t - k), -np.sin(t + k)],
                                          [1 / np.sqrt(2)] * 3])
    clarke = np.sqrt(2 / 3) * np.array([[1, -0.5, -0.5], [0, np.sqrt(3) / 2, -np.sqrt(3) / 2], [1 / np.sqrt(2)] * 3])
    v = np.array([a, b, c])
    print(*['%.17g' % x for x in np.concatenate([park(t) @ v, park(t) @ v, clarke @ v])])
)";
    ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3", "-c", script, (dir / "sets.txt").string()}, &out, false), 0)
        << out;
    std::vector<double> theirs;
    for (const auto& row : testsupport::numberRows(out))
        theirs.insert(theirs.end(), row.begin(), row.end());
    ASSERT_EQ(theirs.size(), ours.size());
    // The tolerance is relative for results above 1 and absolute below, so values near zero don't
    // demand an impossible precision.
    for (std::size_t k = 0; k < ours.size(); ++k)
        EXPECT_NEAR(ours[k], theirs[k], 1e-12 * std::max(1.0, std::fabs(theirs[k]))) << k;
}

TEST(SimpleScript, RmsAfterOnePeriodAtTwoSamplingRates)
{
    const double amp = 7;
    for (double fs : {10000.0, 2500.0}) {
        TRunBench b(1e-4, 0.05);
        // 1 f, 2 unused, 3 gain, 4 sampling frequency.
        Simple e(b.run, ScriptDrawn("ABC2RMS", {50, 0, 1, fs}, 6, 3));
        e.Input = [&](int pos, double t) { return amp * std::sin(2 * kPi * 50 * t - pos * 2 * kPi / 3); };
        e.Prepare();
        // The step of 1e-4 s is 10 kHz: sampling at 10000 Hz uses each step, at 2500 Hz one in
        // four. Drive gets this same decimation below, so the element runs only at its own
        // sampling instants.
        EXPECT_EQ(e.Decimation, fs == 10000 ? 1 : 4);
        bool early = false;
        e.Drive(1e-4, 0.05, e.Decimation, [&](double t) {
            // Before one full period of 0.02 s no output may have been set at all, which is why
            // the map is tested for being empty. The 1e-9 absorbs rounding in k * dt.
            if (t < 0.02 - 1e-9 && !e.Out.empty())
                early = true;
            if (t > 0.021) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(e.Out[i], amp / std::sqrt(2.0), 1e-9) << fs << " " << t;
            }
        });
        EXPECT_FALSE(early) << fs;
    }
}

TEST(SimpleScript, PowerMeterAfterOneWindow)
{
    TRunBench b(1e-4, 0.04);
    // 1 f, 2 windows a period.
    Simple e(b.run, ScriptDrawn("WMETER", {50, 2}, 10, 6));
    e.Input = [](int pos, double t) {
        const double w = std::cos(2 * kPi * 50 * t - (pos % 3) * 2 * kPi / 3);
        // Positions 0 to 2 carry an amplitude of 100, positions 3 to 5 amplitudes of 1, 2 and 3 in
        // the same phase. The mean of the squared cosine is 1/2, so the powers are 50, 100 and
        // 150, and the fourth output is their sum, 300.
        return pos < 3 ? 100 * w : (pos - 2) * w;
    };
    e.Prepare();
    e.Drive(1e-4, 0.04, 1, [&](double t) {
        // Two windows a period at 50 Hz last 0.01 s each; the outputs read 0 until the first is
        // complete.
        if (t < 0.01 - 1e-9) {
            EXPECT_EQ(e.Out[0], 0);
            EXPECT_EQ(e.Out[3], 0);
        } else {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(e.Out[i], 100 * (i + 1) / 2.0, 1e-9) << t;
            EXPECT_NEAR(e.Out[3], 300, 1e-9);
        }
    });
}

TEST(SimpleScript, FrequencyOf51HzAndAfterAGap)
{
    const double dt = 1e-5;
    TRunBench b(dt, 0.4);
    // f0 50, deviation 5 %: 51 Hz, then held at 1 for 100 ms, then 49 Hz.
    Simple e(b.run, ScriptDrawn("ABC2FRQ", {50, 5}, 6, 3));
    const double gapFrom = 0.1, gapTo = 0.2;
    // The constant 1 has no zero crossings. The 49 Hz sine starts afresh at gapTo with a phase of
    // 0.3, so it doesn't continue the first one.
    e.Input = [&](int pos, double t) {
        const double ph = pos * 2 * kPi / 3;
        if (t < gapFrom)
            return std::sin(2 * kPi * 51 * t + ph);
        if (t < gapTo)
            return 1.0;
        return std::sin(2 * kPi * 49 * (t - gapTo) + 0.3 + ph);
    };
    e.Prepare();
    int crossings = 0;
    double prev = e.Input(0, 0);
    e.Drive(dt, 0.4, 1, [&](double t) {
        const double v = e.Input(0, t);
        // The sine of position 0 starts at 0, so the product is 0 at the first step and that
        // counts as a crossing. The second comes after half a period of 51 Hz, about 9.8 ms, and
        // until then the output must stay at 50.
        if (t > 0 && prev * v <= 0)
            ++crossings;
        prev = v;
        if (crossings < 2) {
            EXPECT_EQ(e.Out[0], 50) << t;
        }
        if (t > 0.03 && t < gapFrom) {
            EXPECT_NEAR(e.Out[0], 51, 0.01) << t;
        }
        // The 40 ms after the gap are nearly two periods of 49 Hz; what the meter shows before
        // that, and during the gap, is not checked.
        if (t > gapTo + 0.04) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(e.Out[i], 49, 0.01) << t;
        }
    });
}

TEST(SimpleScript, PolarAtZeroPackerAndRefusedSetUps)
{
    TRunBench b(1e-4, 0.01);
    Simple p(b.run, ScriptDrawn("CAR2POL", {}, 12, 6));
    // Position 1 pairs with position 4: 3 and -4 give the magnitude 5 in output 1 and the angle in
    // output 4. Positions 0 and 3 are both zero and must give a plain 0 for magnitude and angle.
    p.Input = [](int pos, double) { return pos == 1 ? 3.0 : pos == 4 ? -4.0 : 0.0; };
    p.Prepare();
    p.Drive(1e-4, 0);
    EXPECT_EQ(p.Out[0], 0);
    EXPECT_EQ(p.Out[3], 0);
    EXPECT_EQ(p.Out[1], 5);
    EXPECT_DOUBLE_EQ(p.Out[4], std::atan2(-4.0, 3.0));

    Simple k(b.run, ScriptDrawn("PACKER", {}, 5, 2));
    k.Input = [](int pos, double) { return pos + 0.5; };
    k.Prepare();
    EXPECT_EQ(k.InputCount, 2);
    k.Drive(1e-4, 0);
    // Comparing the whole map also proves that no output beyond these two was set.
    EXPECT_EQ(k.Out, (std::map<int, double>{{0, 0.5}, {1, 1.5}}));
    EXPECT_EQ(k.NumPhases, 3);

    // Each row has one value that Prepare must refuse: a zero frequency, a negative sampling
    // frequency, zero windows and a frequency that is not a number.
    const struct {
        const char* model;
        std::vector<double> data;
        const char* item;
    } refused[] = {
        {"ABC2RMS", {0, 0, 1, 1000}, "item1"}, {"ABC2RMS", {50, 0, 1, -1}, "item4"},
        {"WMETER", {50, 0}, "item2"},          {"ABC2FRQ", {std::nan(""), 5}, "item1"},
    };
    for (const auto& r : refused) {
        TSolverSimpleScript e(b.run, ScriptDrawn(r.model, r.data, 10, 6));
        try {
            e.Prepare();
            ADD_FAILURE() << r.model;
        } catch (const ESolverError& err) {
            const std::string what = err.what();
            // M1 is the Id that ScriptDrawn gives, so the message has to name both the element and
            // the item at fault.
            EXPECT_NE(what.find("M1"), std::string::npos) << what;
            EXPECT_NE(what.find(r.item), std::string::npos) << what;
        }
    }
}

} // namespace simple_script_test
