// The arrester's power-law segments and the peak flux-current curve of an
// RMS excitation curve, beside numpy.
#include "transformers/XfmrUtility.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace transformers_curves_test {

using namespace rz::transformers;

namespace {

// Runs FitMovSegments and RmsToPeakCurve on small curves of known law and compares them with
// curve_ref.py, which works the same quantities out separately. A test turns its curve into
// command-line arguments with Lists and Text, and Reference puts the script and then the
// interpreter in front, starts it and parses the rows it prints. A failing script records a
// failure but does not end the test, so callers assert the number of rows before they index them.
std::vector<std::vector<double>> Reference(std::vector<std::string> args) {
    args.insert(args.begin(), (testsupport::sourceDir() / "tests/tools/curve_ref.py").string());
    args.insert(args.begin(), testsupport::python());
    std::string out;
    EXPECT_EQ(testsupport::runCommand(args, &out, false), 0) << out;
    return testsupport::numberRows(out);
}

// Seventeen significant digits carry a double through text unchanged; the stream's default of six
// would by itself exceed the 1e-9 tolerances below.
std::string Text(double x) {
    std::ostringstream s;
    s.precision(17);
    s << x;
    return s.str();
}

// No lengths are passed on: the "--" alone separates the two lists.
std::vector<std::string> Lists(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<std::string> v;
    for (double x : a)
        v.push_back(Text(x));
    v.push_back("--");
    for (double x : b)
        v.push_back(Text(x));
    return v;
}

} // namespace

TEST(FitMovSegments, OneLawIsOneSegmentStartingAtTheLowestCurrent) {
    const std::vector<double> v = {80, 90, 100, 110, 120};
    std::vector<double> i;
    for (double x : v)
        i.push_back(0.3 * std::pow(x / 100, 25));
    tOpenArray p, q, vseg;
    // A stale count shows that the function sets it and does not add to it.
    int count = -7;
    FitMovSegments(5, 0, v, 100, i, p, q, vseg, count, 1e-6, 1e-4, nullptr);
    ASSERT_EQ(count, 1);
    std::vector<std::string> args = {"fit", "100", "0", "4"};
    for (const std::string& s : Lists(v, i))
        args.push_back(s);
    const auto want = Reference(args);
    ASSERT_EQ(want.size(), 1u);
    // The script's row gives the exponent first and the coefficient second, so column 0 belongs to
    // q and column 1 to p.
    EXPECT_NEAR(q[0], want[0][0], 1e-9 * want[0][0]);
    EXPECT_NEAR(p[0], want[0][1], 1e-9 * want[0][1]);
    // The segment starts where its law reaches 1e-4 A: 100 * (1e-4 / 0.3)^(1/25) is about 72.6 V,
    // below the first point's 80 V.
    EXPECT_NEAR(vseg[0], 100 * std::pow(1e-4 / p[0], 1 / q[0]), 1e-9);
    EXPECT_LT(vseg[0], v[0]);
}

TEST(FitMovSegments, TwoLawsShareTheirMiddlePoint) {
    // 20 up to 100 V, 40 above, both through (100 V, 1 A).
    const std::vector<double> v = {70, 80, 90, 100, 110, 120, 130};
    std::vector<double> i;
    // Both laws give 1 A at 100 V; beside it 90 V gives 0.9^20 = 0.12 A and 110 V gives 1.1^40 =
    // 45 A.
    for (double x : v)
        i.push_back(std::pow(x / 100, x <= 100 ? 20 : 40));
    tOpenArray p, q, vseg;
    int count = 0;
    FitMovSegments(7, 0, v, 100, i, p, q, vseg, count, 1e-6, 1e-3, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(vseg[1], 100);
    // Point 3, the one at 100 V, ends the first range and begins the second, so each reference fit
    // includes it.
    for (int s = 0; s < 2; ++s) {
        std::vector<std::string> args = {"fit", "100", s == 0 ? "0" : "3", s == 0 ? "3" : "6"};
        for (const std::string& a : Lists(v, i))
            args.push_back(a);
        const auto want = Reference(args);
        ASSERT_EQ(want.size(), 1u);
        EXPECT_NEAR(q[static_cast<std::size_t>(s)], want[0][0], 1e-9 * want[0][0]) << s;
        EXPECT_NEAR(p[static_cast<std::size_t>(s)], want[0][1], 1e-9 * want[0][1]) << s;
    }
}

TEST(FitMovSegments, FewerThanTwoPointsReportAndGiveNoSegment) {
    tOpenArray p, q, vseg;
    int count = 5;
    std::string said;
    FitMovSegments(1, 0, {100}, 100, {1}, p, q, vseg, count, 0.01, 1e-3, [&](std::string_view s) { said = s; });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(said, "Less than two points in MOV.\nIncorrect Zod file format.");
}

TEST(RmsToPeakCurve, PeakCurveGivesBackEachRmsCurrent) {
    const double f = 50;
    const tOpenPoints rms = {{0.2, 100}, {0.5, 200}, {2, 240}, {10, 260}, {40, 280}};
    // The curve is converted in place, so the RMS values are kept apart for the comparison.
    tOpenPoints peak = rms;
    RmsToPeakCurve(static_cast<int>(peak.size()), peak, f);
    std::vector<double> cur, psi;
    for (const PointRec& pt : peak) {
        cur.push_back(pt.X);
        psi.push_back(pt.Y);
    }
    std::vector<std::string> args = {"rms"};
    for (const std::string& a : Lists(cur, psi))
        args.push_back(a);
    const auto got = Reference(args);
    ASSERT_EQ(got.size(), rms.size());
    for (std::size_t k = 0; k < rms.size(); ++k) {
        // Peak flux linkage is peak voltage over angular frequency: 200 V at 50 Hz gives 282.84 /
        // 314.16 = 0.900 Vs.
        EXPECT_NEAR(psi[k], std::sqrt(2.0) * rms[k].Y / (2 * std::numbers::pi * f), 1e-12) << k;
        EXPECT_NEAR(got[k][0], rms[k].X, 1e-7 * rms[k].X) << k;
    }
}

TEST(RmsToPeakCurve, OriginOnePointAndLinearCurves) {
    const double w = 2 * std::numbers::pi * 60;
    // A leading origin stays where it is, and the first point after it scales by the square root
    // of 2, since the curve is a straight line up to there.
    tOpenPoints origin = {{0, 0}, {1, 100}, {3, 150}};
    RmsToPeakCurve(3, origin, 60);
    EXPECT_EQ(origin[0].X, 0);
    EXPECT_EQ(origin[0].Y, 0);
    EXPECT_NEAR(origin[1].X, std::sqrt(2.0), 1e-12);
    tOpenPoints one = {{2, 50}};
    RmsToPeakCurve(1, one, 60);
    EXPECT_NEAR(one[0].X, 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(one[0].Y, std::sqrt(2.0) * 50 / w, 1e-12);
    tOpenPoints linear = {{1, 10}, {2, 20}, {5, 50}};
    RmsToPeakCurve(3, linear, 60);
    // The expected RMS currents are 1, 2 and 5: on a straight curve the current stays sinusoidal,
    // so every peak is just the square root of 2 times its RMS value.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(linear[k].X, std::sqrt(2.0) * (k == 2 ? 5 : k + 1), 1e-9) << k;
    tOpenPoints none = {{1, 10}};
    // The count governs, not the array's size: with 0 the one point present must stay untouched.
    RmsToPeakCurve(0, none, 60);
    EXPECT_EQ(none[0].X, 1);
}

} // namespace transformers_curves_test
