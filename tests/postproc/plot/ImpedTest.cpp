// The impedance curve: resistance and reactance of a voltage and current
// pair from the second period, a resistive pair, the start time, the answer
// with one number, and the refusals.
#include "postproc/commands/session.h"
#include "postproc/plot/Imped.h"
#include "tests/postproc/commands/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace imped_test {

namespace {

constexpr double kPi = 3.141592653589793;

// V = v cos(wt), I = i cos(wt - phi) at 50 Hz, 200 samples a period, over
// three periods; XPLOT in the display unit `scale`.
pp::SharedData pair(double v, double i, double phiDeg, double scale = 1.0)
{
    pp::SharedData d;
    const int np = 601;
    d.hdr.NPOINT = np;
    d.hdr.NOLOG = 1;
    d.curves.TPOINT.resize(np);
    d.plot.allocate(np, 2);
    const double w = 2 * kPi * 50;
    for (int k = 0; k < np; ++k) {
        const double t = k * 1e-4;
        d.curves.TPOINT[static_cast<std::size_t>(k)] = t;
        d.plot.XPLOT[static_cast<std::size_t>(k)] = t * scale;
        d.plot.y(k + 1, 1) = v * std::cos(w * t);
        d.plot.y(k + 1, 2) = i * std::cos(w * t - phiDeg * kPi / 180);
    }
    return d;
}

void expectFrom(const pp::SharedData& d, int from, double r, double x)
{
    for (int k = from; k <= d.hdr.NPOINT; ++k) {
        ASSERT_NEAR(d.plot.y(k, 1), r, 1e-9) << k;
        ASSERT_NEAR(d.plot.y(k, 2), x, 1e-9) << k;
    }
}

} // namespace

TEST(Imped, LaggingCurrentFromTheSecondPeriod)
{
    for (double scale : {1.0, 1000.0}) {
        SCOPED_TRACE(scale);
        pp::SharedData d = pair(100, 10, 30, scale);
        pp::ImpedState st;
        pptest::Harness h;
        h.keys.push("");
        pp::IMPED(h.con, d, 50.0, 0, st);
        EXPECT_EQ(h.out.str(), "0.000000E+00  5.00E+01 = Default beginning T-beg and frequency in [Hz] \n"
                               "\nSEND NEW PAIR <CR> to accept old ] : ");
        expectFrom(d, 200, 10 * std::cos(kPi / 6), 10 * std::sin(kPi / 6));
        EXPECT_EQ(st.FZ, 50.0);
    }
    pp::SharedData r = pair(50, 10, 0);
    pp::ImpedState st;
    pptest::Harness h;
    pp::IMPED(h.con, r, 50.0, 0, st); // end of input keeps the values
    expectFrom(r, 200, 5.0, 0.0);
}

TEST(Imped, StartTimeAndFrequencyAnswers)
{
    pp::SharedData d = pair(100, 10, 30);
    pp::ImpedState st;
    pptest::Harness h;
    h.keys.push("0.01055 60");
    pp::IMPED(h.con, d, 50.0, 0, st);
    EXPECT_EQ(st.TZ, 0.01055);
    EXPECT_EQ(st.FZ, 60.0);
    for (int k = 1; k <= 106; ++k) // before TZ: drawn as 0
        ASSERT_EQ(d.plot.y(k, 1) + d.plot.y(k, 2), 0.0) << k;
    EXPECT_NE(d.plot.y(107, 1), 0.0);

    // One number: a new TZ, and the frequency back to FPOWER.
    pp::SharedData again = pair(100, 10, 30);
    pptest::Harness one;
    one.keys.push("0.002");
    pp::IMPED(one.con, again, 50.0, 0, st);
    EXPECT_EQ(one.count("1.055000E-02  6.00E+01 = Default"), 1);
    EXPECT_EQ(st.TZ, 0.002);
    EXPECT_EQ(st.FZ, 50.0);
    expectFrom(again, 200, 10 * std::cos(kPi / 6), 10 * std::sin(kPi / 6));
}

TEST(Imped, RefusalsLeaveTheArrays)
{
    pp::SharedData d = pair(100, 10, 30);
    d.hdr.NPOINT = 1;
    const std::vector<double> before = d.plot.YPLOT;
    pp::ImpedState st;
    pptest::Harness h;
    pp::IMPED(h.con, d, 50.0, 0, st);
    EXPECT_EQ(h.out.str(), "IMPEDANCE needs at least two points a step apart.\n");
    EXPECT_EQ(d.plot.YPLOT, before);

    pp::SharedData one = pair(100, 10, 30);
    one.plot.allocate(601, 1);
    pptest::Harness c;
    pp::IMPED(c.con, one, 50.0, 0, st);
    EXPECT_EQ(c.out.str(), "IMPEDANCE needs two curves: a voltage and a current.\n");
}

}  // namespace imped_test
