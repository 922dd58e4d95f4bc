// The slope listing: three curves at a time between and on samples, the
// steepest slopes of a sine, ten decimals for nanosecond steps, the last
// point, and plot arrays left as drawn.
#include "postproc/commands/session.h"
#include "postproc/plot/Slope.h"
#include "tests/postproc/commands/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace slope_test {

namespace {

pp::SharedData store(const std::vector<double>& t, const std::vector<std::vector<double>>& vars)
{
    pp::SharedData d;
    d.hdr.NPOINT = static_cast<int>(t.size());
    d.hdr.NUMVAR = static_cast<int>(vars.size());
    d.hdr.NOLOG = 1;
    d.curves.allocate(d.hdr.NPOINT, d.hdr.NUMVAR);
    d.curves.TPOINT = t;
    for (std::size_t k = 0; k < vars.size(); ++k)
        for (std::size_t i = 0; i < t.size(); ++i)
            d.curves.yRef(static_cast<int>(i + 1), static_cast<int>(k + 1)) = vars[k][i];
    return d;
}

const std::string kHeading = "\nSlope is calculated as (V(2)-V(1))/(T(2)-T(1)\n\n"
                             "VAR.        TSLOPE          T(1)          T(2)          V(1)          V(2)         SLOPE\n";

} // namespace

TEST(Slope, ThreeCurvesBetweenAndOnSamples)
{
    pp::SharedData d = store({0.0, 0.001, 0.002, 0.003},
                             {{0, 1, 4, 9}, {5, 5, 5, 5}, {0, -2, -4, -6}, {7, 7, 7, 7}});
    d.plot.allocate(4, 3);
    d.plot.XPLOT = {0, 1, 2, 3}; // drawn in milliseconds
    const std::vector<double> drawn = d.plot.YPLOT;
    const int kcurve[3] = {1, 2, 3};

    pptest::Harness h;
    pp::SLOPE(h.con, d, 0.0015, 1, 4, kcurve, d.hdr.NOLOG);
    EXPECT_EQ(h.out.str(), kHeading +
                               "   1    0.00150000    0.00100000    0.00200000   0.10000E+01   0.40000E+01  0.300000E+04\n"
                               "   2    0.00150000    0.00100000    0.00200000   0.50000E+01   0.50000E+01  0.000000E+00\n"
                               "   3    0.00150000    0.00100000    0.00200000  -0.20000E+01  -0.40000E+01 -0.200000E+04\n");
    pptest::Harness on;
    pp::SLOPE(on.con, d, 0.001, 1, 4, std::span<const int>(kcurve, 1), 1);
    EXPECT_EQ(on.out.str(),
              kHeading + "   1    0.00100000    0.00100000    0.00200000   0.10000E+01   0.40000E+01  0.300000E+04\n");
    // On the curve's last point the step before it gives the slope.
    pptest::Harness last;
    pp::SLOPE(last.con, d, 0.003, 1, 4, std::span<const int>(kcurve, 1), 1);
    EXPECT_EQ(last.out.str(),
              kHeading + "   1    0.00300000    0.00200000    0.00300000   0.40000E+01   0.90000E+01  0.500000E+04\n");
    // Outside the window: the heading only; 0 lists nothing.
    pptest::Harness out;
    pp::SLOPE(out.con, d, 0.0015, 3, 4, kcurve, 1);
    EXPECT_EQ(out.out.str(), kHeading);
    pptest::Harness zero;
    pp::SLOPE(zero.con, d, 0.0, 1, 4, kcurve, 1);
    EXPECT_EQ(zero.out.str(), "");
    EXPECT_EQ(d.plot.YPLOT, drawn);
    EXPECT_EQ(d.plot.XPLOT, (std::vector<double>{0, 1, 2, 3}));
}

TEST(Slope, SteepestSlopesOfASineAtTheirLeftSamples)
{
    const double w = 2 * 3.141592653589793 * 50;
    std::vector<double> t, y;
    for (int i = 0; i <= 400; ++i) {
        t.push_back(i * 1e-4);
        y.push_back(std::sin(w * t.back()));
    }
    pp::SharedData d = store(t, {y});
    const int kcurve[1] = {1};
    pptest::Harness h;
    pp::SLOPE(h.con, d, -1.0, 1, 401, kcurve, 1);
    // The steepest fall is the step that straddles 0.01 s (t = 0.00995 is
    // no sample: the left one is 0.0099 or 0.01, the later of equal slopes
    // wins); the steepest rise straddles 0.02 and 0.04.
    double smin = 1e30, smax = -1e30, tmin = 0, tmax = 0;
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
        const double s = (y[k + 1] - y[k]) / (t[k + 1] - t[k]);
        if (s >= smax) {
            smax = s;
            tmax = t[k];
        }
        if (s <= smin) {
            smin = s;
            tmin = t[k];
        }
    }
    EXPECT_NEAR(smin, -w, w * 1e-3);
    EXPECT_NEAR(smax, w, w * 1e-3);
    char want[128];
    std::snprintf(want, sizeof want, "   1%14.8f%14.6E%14.8f%14.6E\n", tmin, smin, tmax, smax);
    EXPECT_EQ(h.out.str(), std::string("\nVAR.   T MIN SLOPE     MIN SLOPE   T MAX SLOPE     MAX SLOPE\n") + want);
}

TEST(Slope, NanosecondStepsInTenDecimals)
{
    pp::SharedData d = store({0.0, 1e-9, 2e-9, 3e-9}, {{0, 2, 3, 3}});
    const int kcurve[1] = {1};
    pptest::Harness h;
    pp::SLOPE(h.con, d, 1.5e-9, 1, 4, kcurve, 1);
    EXPECT_EQ(h.out.str(),
              kHeading + "   1  0.0000000015  0.0000000010  0.0000000020   0.20000E+01   0.30000E+01  0.100000E+10\n");
    pptest::Harness x;
    pp::SLOPE(x.con, d, -1.0, 1, 4, kcurve, 1);
    EXPECT_EQ(x.out.str(), "\nVAR.   T MIN SLOPE     MIN SLOPE   T MAX SLOPE     MAX SLOPE\n"
                           "   1  0.0000000020  0.000000E+00  0.0000000000  2.000000E+09\n");
}

}  // namespace slope_test
