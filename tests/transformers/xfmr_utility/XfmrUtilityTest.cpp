// The transformer utility computations beside numpy and scipy: the power-law
// fit, the arrester segments, both RMS-to-peak conversions, the matrix
// inverse and the two interpolations.
#include "transformers/XfmrUtility.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace xfmr_utility_test {

using namespace rz::transformers;

namespace {

std::vector<std::vector<double>> Reference(std::vector<std::string> args) {
    // Both insertions go to the front, so the later one ends up first: interpreter, script, then
    // the caller's arguments. The vector is taken by value because it is changed here.
    args.insert(args.begin(), (testsupport::sourceDir() / "tests/tools/xfmr_utility_ref.py").string());
    args.insert(args.begin(), testsupport::python());
    std::string out;
    EXPECT_EQ(testsupport::runCommand(args, &out, false), 0) << out;
    // Each printed line becomes one row of numbers, so callers check the number of rows before
    // indexing.
    return testsupport::numberRows(out);
}

std::string Text(double x) {
    std::ostringstream s;
    // Seventeen significant digits are enough to bring any double back unchanged, so the reference
    // computes with the very same inputs as the code under test.
    s.precision(17);
    s << x;
    return s.str();
}

void Append(std::vector<std::string>& args, const std::vector<double>& v, bool separator = true) {
    // The separator marks where one list ends and the next begins. The first list of a command
    // passes false, since it directly follows the mode name or the scalar arguments.
    if (separator)
        args.push_back("--");
    for (double x : v)
        args.push_back(Text(x));
}

// Collects what a routine reports.
struct Sink {
    std::vector<std::string> texts;
    TErrorSink fn() {
        // The lambda keeps a pointer to this Sink, so the Sink must outlive the call it is passed
        // to. The text is copied into a string because a string_view does not own its characters.
        return [this](std::string_view t) { texts.emplace_back(t); };
    }
};

} // namespace

TEST(XfmrUtilityFit, PowerLawMatchesPolyfitOfTheLogs) {
    // Entry 0 is a filler: the fit is told to start at index 1 and take 5 points. Including it
    // would mean taking the logarithm of zero.
    const tOpenArray v = {0, 1.1e5, 1.3e5, 1.6e5, 2.0e5, 2.2e5};
    const tOpenArray i = {0, 1e-3, 0.02, 0.9, 150, 2200};
    tOpenArray err;
    double p = 0, q = 0;
    FitPowerLaw(5, 1, v, 1e5, i, p, q, err);
    std::vector<std::string> args = {"polyfit", "1e5"};
    Append(args, {v.begin() + 1, v.end()}, false);
    Append(args, {i.begin() + 1, i.end()});
    const auto ref = Reference(args);
    ASSERT_EQ(ref.size(), 1u);
    // The fitted law is i = p * (v / 1e5)^q. The reference prints the exponent first and the
    // factor second, hence the crossed indices.
    EXPECT_NEAR(q, ref[0][0], 1e-9 * std::fabs(ref[0][0]));
    EXPECT_NEAR(p, ref[0][1], 1e-9 * ref[0][1]);
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(err[size_t(k)], std::fabs((i[size_t(k)] - p * std::pow(v[size_t(k)] / 1e5, q)) / i[size_t(k)]), 1e-12);
}

TEST(XfmrUtilityFit, SegmentsOfOneAndTwoLaws) {
    // One law: one segment starting where it carries Imin.
    tOpenArray v, i;
    for (double x : {1.0, 1.2, 1.4, 1.7, 2.0}) {
        v.push_back(1e5 * x);
        i.push_back(0.5 * std::pow(x, 25));
    }
    tOpenArray p, q, vs;
    int count = 0;
    FitMovSegments(int(v.size()), 0, v, 1e5, i, p, q, vs, count, 1e-9, 1e-4, {});
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(q[0], 25, 1e-9);
    EXPECT_NEAR(p[0], 0.5, 1e-9);
    // The start voltage solves 0.5 * (v / 1e5)^25 = 1e-4, which gives about 0.711 * 1e5, well
    // below the first data point.
    EXPECT_NEAR(vs[0], 1e5 * std::pow(1e-4 / 0.5, 1 / 25.0), 1e-9 * 1e5);
    // Two laws meeting at 1.4: two segments sharing that point.
    tOpenArray v2, i2;
    for (double x : {1.0, 1.2, 1.4, 1.7, 2.0}) {
        v2.push_back(1e5 * x);
        // The second law is scaled by the current of the first at 1.4, so the curve has a bend
        // there but no jump, and the point at 1.4 satisfies both laws.
        i2.push_back(x <= 1.4 ? 0.5 * std::pow(x, 25) : 0.5 * std::pow(1.4, 25) * std::pow(x / 1.4, 10));
    }
    FitMovSegments(int(v2.size()), 0, v2, 1e5, i2, p, q, vs, count, 1e-9, 1e-4, {});
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(q[0], 25, 1e-9);
    EXPECT_NEAR(q[1], 10, 1e-9);
    // The second segment starts where the two fitted laws cross, which is the shared point at 1.4
    // * 1e5.
    EXPECT_NEAR(vs[1], 1.4e5, 1e-9 * 1e5);
    // Without tolerance every window keeps two points at least.
    FitMovSegments(int(v2.size()), 0, v2, 1e5, i2, p, q, vs, count, -1, 1e-4, {});
    // No error can meet a tolerance of -1, so each window shrinks to its minimum of two points.
    // Five points then give four windows, each sharing its end with the next.
    EXPECT_EQ(count, 4);
    for (int s = 0; s < count; ++s)
        EXPECT_TRUE(std::isfinite(p[size_t(s)]) && std::isfinite(q[size_t(s)]));
}

TEST(XfmrUtilityRms, PeakCurveGivesBackEachRmsCurrentByQuadrature) {
    for (bool origin : {false, true}) {
        tOpenPoints pts;
        if (origin)
            pts.push_back({0, 0});
        for (auto [irms, u] : std::vector<std::pair<double, double>>{{0.2, 80e3}, {0.5, 100e3}, {2.0, 110e3}, {9.0, 120e3}})
            pts.push_back({irms, u});
        // The conversion overwrites the points in place, so the RMS values are kept for the
        // comparison: X turns from RMS into peak current, Y from RMS voltage into peak flux.
        const tOpenPoints rms = pts;
        ASSERT_TRUE(RmsToPeakCurve(int(pts.size()), pts, 50));
        std::vector<double> cur, psi;
        for (const auto& p : pts) {
            cur.push_back(p.X);
            psi.push_back(p.Y);
        }
        std::vector<std::string> args = {"quad"};
        Append(args, cur, false);
        Append(args, psi);
        const auto ref = Reference(args);
        ASSERT_EQ(ref.size(), pts.size());
        for (size_t k = 0; k < pts.size(); ++k) {
            // The reference integrates the converted curve back to an RMS current. The floor of
            // 1.0 makes the tolerance absolute for small currents and keeps it above zero at the
            // origin point.
            EXPECT_NEAR(ref[k][0], rms[k].X, 1e-9 * std::max(rms[k].X, 1.0)) << k;
            // Peak flux of a sine voltage is sqrt(2) * U / (2 * pi * f): 100e3 V at 50 Hz gives
            // about 450.2 Vs.
            EXPECT_NEAR(psi[k], std::sqrt(2.0) * rms[k].Y / (2 * M_PI * 50), 1e-12 * psi[k]);
        }
    }
}

TEST(XfmrUtilityRms, CurvesBreakingTheRulesFailWithAMessageAndStayAsTheyWere) {
    struct Case {
        const char* what;
        tOpenPoints pts;
    };
    // The last row shows the limit of the origin rule: a first point {0, 0} is allowed, as the
    // test above uses one, but the next point must have a current above zero.
    const std::vector<Case> cases = {
        {"falling voltage", {{0.1, 100}, {0.2, 90}}},
        {"zero voltage", {{0.1, 0}, {0.2, 90}}},
        {"negative current", {{0.1, 100}, {-0.2, 120}}},
        {"zero current after the origin", {{0, 0}, {0, 100}}},
    };
    for (const Case& c : cases) {
        tOpenPoints pts = c.pts;
        Sink sink;
        EXPECT_FALSE(RmsToPeakCurve(int(pts.size()), pts, 50, sink.fn())) << c.what;
        ASSERT_EQ(sink.texts.size(), 1u) << c.what;
        // rfind with start position 0 can only match at the beginning, so this tests for a prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(sink.texts[0].rfind("The excitation curve cannot be converted.\n", 0), 0u) << c.what;
        for (size_t k = 0; k < pts.size(); ++k) {
            EXPECT_EQ(pts[k].X, c.pts[k].X) << c.what;
            EXPECT_EQ(pts[k].Y, c.pts[k].Y) << c.what;
        }
    }
}

TEST(XfmrUtilityRms, ThreePhaseConversionMeetsTheSampledRms) {
    for (bool delta : {false, true}) {
        std::vector<double> i = {0.3, 0.8, 2.5, 10};
        std::vector<double> v = {90e3, 100e3, 110e3, 118e3};
        // Copies, because RmsToPeakCurve3 replaces both vectors by the converted curve.
        const std::vector<double> irms = i, vrms = v;
        ASSERT_TRUE(RmsToPeakCurve3(int(i.size()), 30, i, v, 50, delta));
        const double w = 2 * M_PI * 50;
        // In delta the winding carries the line current divided by sqrt(3): 0.3 A RMS gives a peak
        // of about 0.424 A in wye and 0.245 A in delta.
        EXPECT_NEAR(i[0], delta ? std::sqrt(2.0) * irms[0] / std::sqrt(3.0) : std::sqrt(2.0) * irms[0], 1e-12);
        // For the voltage it is the other way round: wye divides by sqrt(3) and delta does not.
        // 90e3 V at 50 Hz gives about 233.9 Vs in wye and 405.1 Vs in delta.
        EXPECT_NEAR(v[0], delta ? std::sqrt(2.0) * vrms[0] / w : std::sqrt(2.0) * vrms[0] / (w * std::sqrt(3.0)),
                    1e-9);
        // The sample count 30 must equal the one given to the conversion, since both sides form
        // the RMS from samples.
        std::vector<std::string> args = {"rms3", delta ? "1" : "0", "30"};
        Append(args, i, false);
        Append(args, v);
        const auto ref = Reference(args);
        ASSERT_EQ(ref.size(), i.size());
        // Point 0 is the closed form above; every later one is bisected
        // until the sampled RMS meets its current.
        for (size_t k = 1; k < i.size(); ++k)
            EXPECT_NEAR(ref[k][0], irms[k], irms[k] / 1000 * 1.0001) << delta << " " << k;
    }
}

TEST(XfmrUtilityRms, ThreePhaseConversionThatDoesNotConvergeSaysSo) {
    // The voltage falls from 100 to 90, which breaks the rule of a rising curve.
    std::vector<double> i = {1.0, 2.0}, v = {100, 90};
    Sink sink;
    EXPECT_FALSE(RmsToPeakCurve3(2, 30, i, v, 50, false, sink.fn()));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(v[1], 90); // refused before anything changed
    // Two samples give a zero RMS whatever the current: no trial converges.
    std::vector<double> i2 = {1.0, 3.0}, v2 = {100, 200};
    Sink sink2;
    EXPECT_FALSE(RmsToPeakCurve3(2, 2, i2, v2, 50, false, sink2.fn()));
    ASSERT_EQ(sink2.texts.size(), 1u);
    EXPECT_EQ(sink2.texts[0], "The solution is not converging.\nCheck the data.");
    // The point whose search failed keeps its input current instead of the last trial value.
    EXPECT_EQ(i2[1], 3.0);
}

TEST(XfmrUtilityMatrix, InverseMatchesNumpyForEveryOrder) {
    // Orders 1..21 in one run of the reference: "inv N a..." per order.
    std::vector<std::vector<std::vector<double>>> mats;
    std::vector<std::string> args = {"inv"};
    for (int n = 1; n <= 21; ++n) {
        // The static_cast is needed: with size_t(n) in both places the line could be read as the
        // declaration of a function named a.
        std::vector<std::vector<double>> a(size_t(n), std::vector<double>(static_cast<size_t>(n)));
        args.push_back(std::to_string(n));
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                // Diagonally heavy, with a zero on the diagonal now and then
                // so that rows must be swapped.
                double x = std::sin(1.0 + r * 7.0 + c * 3.0);
                // The zeros fall on rows 1, 5, 9 and so on, counted from 0, so order 2 is the
                // first whose matrix has one.
                if (r == c)
                    x = (r % 4 == 1) ? 0.0 : x + 3.0;
                a[size_t(r)][size_t(c)] = x;
                args.push_back(Text(x));
            }
        mats.push_back(a);
    }
    const auto ref = Reference(args);
    // Order n prints n rows, so 21 orders give 1 + 2 + ... + 21 = 231.
    ASSERT_EQ(ref.size(), size_t(21 * 22 / 2));
    // Runs on across the orders and is not reset, because the reference prints all inverses one
    // below the other.
    size_t row = 0;
    for (int n = 1; n <= 21; ++n) {
        auto& a = mats[size_t(n - 1)];
        // The inverse replaces the matrix, so a holds the result from here on.
        ASSERT_TRUE(InvertMatrix(n, a)) << n;
        for (int r = 0; r < n; ++r, ++row)
            for (int c = 0; c < n; ++c)
                EXPECT_NEAR(a[size_t(r)][size_t(c)], ref[row][size_t(c)], 1e-9) << n << " " << r << " " << c;
    }
}

TEST(XfmrUtilityMatrix, ZeroRowReportsSingularOnceAndFails) {
    std::vector<std::vector<double>> a = {{1, 2, 3}, {0, 0, 0}, {4, 5, 7}};
    Sink sink;
    EXPECT_FALSE(InvertMatrix(3, a, sink.fn()));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "Singular matrix");
    // The second row is one entry short for order 2. This must fail with a message of its own, not
    // be reported as singular.
    std::vector<std::vector<double>> shortRows = {{1, 2}, {3}};
    Sink other;
    EXPECT_FALSE(InvertMatrix(2, shortRows, other.fn()));
    ASSERT_EQ(other.texts.size(), 1u);
    EXPECT_EQ(other.texts[0], "Unidentified error occured while inverting the matrix");
}

TEST(XfmrUtilityInterpolation, MonotoneMatchesPchipOnInteriorSegments) {
    const std::vector<double> x = {0, 0.5, 1.5, 2, 3.5, 4, 6};
    const std::vector<double> y = {0, 0.2, 1.0, 1.05, 3, 8, 9};
    // Interior segments: between x[1] and x[5].
    std::vector<double> at;
    // Starts just above x[1] = 0.5 and stays below x[5] = 4. The odd step spreads the samples
    // unevenly over the segments.
    for (double u = 0.55; u < 4.0; u += 0.173)
        at.push_back(u);
    std::vector<std::string> args = {"pchip"};
    Append(args, x, false);
    Append(args, y);
    Append(args, at);
    const auto ref = Reference(args);
    ASSERT_EQ(ref.size(), at.size());
    for (size_t k = 0; k < at.size(); ++k) {
        EXPECT_NEAR(InterpolateMonotone(y, x, at[k]), ref[k][0], 1e-12) << at[k];
        // A negative argument gives the same value as its positive counterpart, with the sign not
        // carried over to the result.
        EXPECT_NEAR(InterpolateMonotone(y, x, -at[k]), ref[k][0], 1e-12);
    }
    // Outside the table: the end values; at a point: its value.
    EXPECT_EQ(InterpolateMonotone(y, x, 7), 9);
    EXPECT_EQ(InterpolateMonotone(y, x, 2), 1.05);
}

TEST(XfmrUtilityInterpolation, LinearOnePointAndExtension) {
    // A single point defines a line through the origin, and the size of the argument counts, not
    // its sign: 4 / 2 * 3 = 6.
    EXPECT_DOUBLE_EQ(InterpolateLinear({4}, {2}, -3), 6);
    // With the only point at 0 there is no slope to form, so its value is returned for any
    // argument tested here.
    EXPECT_DOUBLE_EQ(InterpolateLinear({4}, {0}, 3), 4);
    const std::vector<double> x = {1, 2, 4}, y = {10, 20, 30};
    // The slope of the first segment is 10 per unit, so 0.5 gives 10 - 0.5 * 10 = 5. At the other
    // end the slope is 5, and 6 gives 30 + 2 * 5 = 40.
    EXPECT_DOUBLE_EQ(InterpolateLinear(y, x, 0.5), 5);  // first segment extended
    EXPECT_DOUBLE_EQ(InterpolateLinear(y, x, 3), 25);
    EXPECT_DOUBLE_EQ(InterpolateLinear(y, x, 6), 40);   // last segment extended
    // Two points at the same place would divide by zero; the expected result is the mean of their
    // values, (1 + 3) / 2 = 2.
    EXPECT_DOUBLE_EQ(InterpolateLinear({1, 3}, {2, 2}, 2), 2);
}

TEST(XfmrUtilityRound, HalvesGoToTheEvenThousandth) {
    // 0.0625 and 0.1875 are exact in binary, so 62.5 and 187.5 thousandths are true ties: the
    // first goes down to 62, the second up to 188.
    EXPECT_DOUBLE_EQ(Round3(0.0625), 0.062);
    EXPECT_DOUBLE_EQ(Round3(0.1875), 0.188);
    // Not a tie: -1234.49 thousandths goes to the nearest whole one, -1234.
    EXPECT_DOUBLE_EQ(Round3(-1.23449), -1.234);
}

} // namespace xfmr_utility_test
