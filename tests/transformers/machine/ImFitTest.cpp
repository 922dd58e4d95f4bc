// The induction machine's circuit and fit against numpy and scipy
// (im_fit_ref.py): admittance and torque of the textbook circuit, the torque
// scan, the fit beside scipy's L-BFGS-B on the same objective, and a circuit
// fitted back from the figures it produces.
#include "transformers/machine/InductionFit.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

using namespace rz::machines;
using namespace testsupport;

namespace {

std::vector<std::vector<double>> oracle(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/usr/bin/python3", (sourceDir() / "tests" / "tools" / "im_fit_ref.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(runCommand(argv, &out, false), 0) << out;
    return numberRows(out);
}

std::string num(double v)
{
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

struct Circuit {
    double rs, xs, xm, xr, ra, rb, xb;
    std::vector<std::string> args() const { return {num(rs), num(xs), num(xm), num(xr), num(ra), num(rb), num(xb)}; }
    TCageCircuit at(double slip) const { return CircuitAtSlip(rs, xs, xm, xr, ra, rb, xb, rb != 0, slip); }
};

const Circuit kCircuits[] = {
    {0.02, 0.08, 3.0, 0.07, 0.025, 0, 0},
    {0.015, 0.06, 2.6, 0.05, 0.09, 0.02, 0.11},
};

void expectRel(double got, double want, double tol, const std::string& what)
{
    EXPECT_NEAR(got, want, tol * std::max(1.0, std::abs(want))) << what;
}

TEST(im_fit, AdmittanceAndTorqueMatchTheTextbookCircuit)
{
    for (const Circuit& c : kCircuits) {
        auto args = c.args();
        args.insert(args.begin(), "circuit");
        const auto rows = oracle(args);
        ASSERT_EQ(rows.size(), 8u);
        for (const auto& r : rows) {
            const TCageCircuit at = c.at(r[0]);
            const auto y = MachineAdmittance(at);
            const std::string what = "slip " + num(r[0]) + (c.rb != 0 ? " double" : " single");
            expectRel(y.real(), r[1], 1e-12, what);
            expectRel(y.imag(), r[2], 1e-12, what);
            expectRel(MachineTorque(at), r[3], 1e-12, what);
        }
        args[0] = "maxtorque";
        const auto max = oracle(args);
        ASSERT_EQ(max.size(), 1u);
        expectRel(MachineMaxTorque(c.at(1)), max[0][0], 1e-12, "maximum torque");
    }
}

TInductionFit targets(double pf, double eff, double s, double ist, double tst, double irat, double tmax, double m)
{
    TInductionFit f;
    f.pf = pf;
    f.eff = eff;
    f.s = s;
    f.Ist = ist;
    f.Tst = tst;
    f.Irat = irat;
    f.Tmax = tmax;
    f.m = m;
    f.hp = 200;
    f.kv = 0.4;
    f.Freq = 50;
    f.rpm = 1470;
    return f;
}

TEST(im_fit, TheFitReachesScipysOptimumOfTheSameObjective)
{
    struct Case {
        const char* what;
        TInductionFit fit;
    } cases[] = {
        {"single cage", targets(0.86, 0.92, 0.025, 6.5, 1.8, 1, 2.6, 0)},
        {"double cage", targets(0.85, 0.9, 0.03, 6, 1.6, 1, 2.5, 0.5)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TInductionFit& f = c.fit;
        std::vector<std::string> args{"fit"};
        for (double v : {f.pf, f.eff, f.s, f.Ist, f.Tst, f.Irat, f.Tmax, f.m})
            args.push_back(num(v));
        for (double v : f.w)
            args.push_back(num(v));
        const auto ref = oracle(args);
        ASSERT_EQ(ref.size(), 1u);
        ASSERT_EQ(ref[0].size(), 5u);
        TInductionFit probe = f;
        // The minimiser's tolerances of 1e-18 end a converged fit at the
        // precision limit, which it reports as a failed line search.
        f.RunFit();
        // The optimum's objective with the original targets.
        const double mine = probe.FitObjective({f.xs, f.xm, f.rst, f.s});
        EXPECT_LE(mine, ref[0][4] + 1e-9);
        expectRel(f.xs, ref[0][0], 1e-4, "xs");
        expectRel(f.xm, ref[0][1], 1e-4, "xm");
        expectRel(f.rst, ref[0][2], 1e-4, "rst");
        expectRel(f.s, ref[0][3], 1e-4, "s");
    }
}

TEST(im_fit, AKnownCircuitIsFittedBackFromItsFigures)
{
    const double xs = 0.08, xm = 3.0, rst = 0.04, s = 0.03;
    const auto t = oracle({"targets", num(xs), num(xm), num(rst), num(s), "0"});
    ASSERT_EQ(t.size(), 1u);
    // Its figures are those of a stator without resistance: the efficiency
    // lies at its limit 1 - s, which the fit takes a hair below.
    TInductionFit f = targets(t[0][0], std::min(t[0][1], (1 - s) * (1 - 1e-10)), s, t[0][2], t[0][3], t[0][4],
                              t[0][5], 0);
    EXPECT_TRUE(f.RunFit()) << f.Refusal << f.CircuitFault;
    // Within 1e-5 relative (the standstill resistance lies above the rated
    // one, as the bound of the fit asks).
    expectRel(f.xs, xs, 1e-5, "xs");
    expectRel(f.xm, xm, 1e-5, "xm");
    expectRel(f.rst, rst, 1e-5, "rst");
    expectRel(f.s, s, 1e-5, "s");
    expectRel(f.pf, t[0][0], 1e-6, "pf");
    expectRel(f.Tmax, t[0][5], 1e-5, "Tmax");
}

TEST(im_fit, CagesAndComponentValues)
{
    TInductionFit single = targets(0.86, 0.92, 0.025, 6.5, 1.8, 1, 2.6, 0);
    single.RunFit();
    EXPECT_EQ(single.r2, 0.0);
    EXPECT_EQ(single.x2, 0.0);
    EXPECT_EQ(single.x1, single.xs);

    TInductionFit cage = targets(0.85, 0.9, 0.03, 6, 1.6, 1, 2.5, 0.5);
    cage.RunFit();
    EXPECT_NEAR(cage.r1 * cage.r2 / (cage.r1 + cage.r2), cage.rr, 1e-12);
    EXPECT_NEAR(cage.x2, (cage.r1 + cage.r2) / 0.5, 1e-12);

    // No initial estimate: 1/Ist² < (rs + rst)²; nothing changes. (The
    // maximum torque stays above the starting torque, or that alone refuses.)
    TInductionFit none = targets(0.86, 0.9, 0.025, 1.5, 40, 1, 41, 0);
    none.xs = 7;
    EXPECT_FALSE(none.RunFit());
    EXPECT_EQ(none.Info, TInductionFit::kNoEstimate);
    EXPECT_EQ(none.xs, 7);

    // Items 24-32 in Ω and H, on the rated input: the catalogue's power
    // factor and efficiency.
    const auto v = single.ComponentValues();
    const double mva = 200 * 0.7457 / (0.86 * 0.92 * 1000), z = 0.4 * 0.4 / mva, w = 2 * M_PI * 50;
    const double want[9] = {single.rs * z, single.xs * z / w, single.xm * z / w, 0, single.xs * z / w,
                            single.r1 * z, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(v[size_t(i)], want[i], 1e-12 * std::max(1.0, std::abs(want[i]))) << "item " << 24 + i;
}

// The machine written into the component, in ohms and henries, against the
// circuit worked out in numpy: it draws the catalogue's input (rated power
// over efficiency) when the fit meets power factor, efficiency, slip and
// rated current, and the adjusted efficiency and starting torque (a
// multiple of the rated torque) are the circuit's also when the fit misses
// its figures. A single cage cannot meet typical catalogue data: the fit,
// converged, says which figures it misses and suggests the double cage.
TEST(im_fit, TheWrittenMachineDrawsTheCatalogueInput)
{
    struct Case {
        const char* what;
        TInductionFit fit;
        std::array<double, 7> w;
        bool meets;
    } cases[] = {
        // The maximum torque left out (0): given, the circuit would miss it
        // grossly and be refused.
        {"figures of the rated point", targets(0.87, 0.95, 0.012, 6.5, 1.5, 1, 0, 0), {1, 1, 1, 0, 0, 1, 0}, true},
        {"typical catalogue figures", targets(0.86, 0.92, 0.025, 6.5, 1.8, 1, 2.6, 0), {1, 1, 1, 1, 1, 1, 0}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TInductionFit& f = c.fit;
        f.w = c.w;
        const double pfCat = f.pf, effCat = f.eff, sCat = f.s;
        EXPECT_TRUE(f.RunFit()) << "result code " << f.Info;
        const auto v = f.ComponentValues();
        const auto drawn = oracle({"drawn", num(f.kv), num(f.Freq), num(f.hp), num(f.s), num(v[0]), num(v[1]),
                                   num(v[2]), num(v[4]), num(v[5])});
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].size(), 6u);
        expectRel(f.eff, drawn[0][1], 1e-9, "adjusted efficiency");
        expectRel(f.pf, drawn[0][2], 1e-9, "adjusted power factor");
        // numpy takes the rated torque at the fitted slip, the fit the catalogue's.
        expectRel(f.Tst * (1 - f.s) / (1 - sCat), drawn[0][4], 1e-9, "starting torque per rated torque");
        if (c.meets) {
            expectRel(drawn[0][0], 200 * 0.7457 / effCat, 1e-6, "input power in kW");
            expectRel(f.pf, pfCat, 1e-6, "power factor");
            expectRel(f.s, sCat, 1e-6, "slip");
            // Only the figures without weight are missed (and named so).
            for (const TFitMiss& miss : f.Misses())
                EXPECT_FALSE(miss.weighted) << f.MissText();
            EXPECT_NE(f.MissText().find("Current start by +204.0 % (weight 0)"), std::string::npos) << f.MissText();
        } else {
            const std::string text = f.MissText();
            EXPECT_NE(text.find("The fitted circuit misses"), std::string::npos) << text;
            EXPECT_NE(text.find("double cage"), std::string::npos) << text;
            EXPECT_FALSE(f.Misses().empty());
        }
    }
}

// Impossible figures are refused before any fit, naming the figure as the
// window labels it, and leave an earlier fit as it was.
TEST(im_fit, ImpossibleFiguresAreRefusedByName)
{
    struct Row {
        const char* what;
        std::function<void(TInductionFit&)> set;
        const char* message;
    };
    const Row rows[] = {
        {"power factor 0", [](TInductionFit& f) { f.pf = 0; }, "Power factor 0: it must lie between 0 and 1"},
        {"power factor 1", [](TInductionFit& f) { f.pf = 1; }, "Power factor 1: it must lie between 0 and 1"},
        {"efficiency 0", [](TInductionFit& f) { f.eff = 0; }, "Efficiency 0: it must lie between 0 and 1"},
        {"efficiency above 1 - s", [](TInductionFit& f) { f.eff = 0.99; },
         "Efficiency 0.99 is not below 1 - slip = 0.975"},
        {"slip 0", [](TInductionFit& f) { f.s = 0; }, "Slip [%] 0: the rated slip must lie between 0 and 100 %"},
        {"slip 100 %", [](TInductionFit& f) { f.s = 1; }, "Slip [%] 100: the rated slip must lie between 0 and 100 %"},
        {"starting current below rated", [](TInductionFit& f) { f.Ist = 0.8; },
         "Current start 0.8 is not above Current rated 1"},
        {"starting current 0", [](TInductionFit& f) { f.Ist = 0; }, "Current start 0 is not above Current rated 1"},
        {"starting torque 0", [](TInductionFit& f) { f.Tst = 0; }, "Torque start 0: the starting torque must lie above 0"},
        {"maximum torque below rated", [](TInductionFit& f) { f.Tmax = 0.9; },
         "Maximum torque 0.9: it must lie above the rated torque (1), or be 0 (not given)."},
        {"weighted maximum torque not given", [](TInductionFit& f) { f.Tmax = 0, f.w[ftMaxTorque] = 1; },
         "Maximum torque 0: it must lie above the rated torque (1)."},
        {"maximum torque below starting torque", [](TInductionFit& f) { f.Tmax = 1.5; },
         "Maximum torque 1.5 is below Torque start 1.8: the maximum of the torque curve cannot lie below"},
        // The digits that differ are shown, not six that do not.
        {"maximum torque a hair below starting torque", [](TInductionFit& f) { f.Tmax = 1.8 - 1e-9; },
         "Maximum torque 1.799999999 is below Torque start 1.8: "},
        {"power factor 0.999999", [](TInductionFit& f) { f.pf = 0.999999; },
         "Power factor 0.999999: no induction machine runs its rated load at a power factor above 0.98"},
        {"speed above a two-pole machine's synchronous speed", [](TInductionFit& f) { f.Freq = 60, f.rpm = 3700; },
         "Speed rpm 3700: the rated speed must lie below the synchronous speed of a two-pole machine at 60 Hz, "
         "3600 rpm."},
        {"slip 0.0001 % with efficiency 0.9999", [](TInductionFit& f) { f.s = 1e-6, f.eff = 0.9999; },
         "Slip [%] 0.0001: a machine at its rated load runs at 0.1 % slip or more"},
        {"efficiency 0.995", [](TInductionFit& f) { f.s = 0.002, f.eff = 0.995; },
         "Efficiency 0.995: no induction machine converts more than 0.99 of its input"},
        {"speed that does not go with the slip", [](TInductionFit& f) { f.Freq = 60, f.rpm = 3000; },
         "Speed rpm 3000 does not go with Slip [%] 2.5 at 60 Hz: the nearest synchronous speed above it, 3600 rpm "
         "(2 poles), gives a slip of 16.6667 %."},
        {"slip that does not go with the speed", [](TInductionFit& f) { f.s = 0.07; },
         "Speed rpm 1470 does not go with Slip [%] 7 at 50 Hz: the nearest synchronous speed above it, 1500 rpm "
         "(4 poles), gives a slip of 2 %."},
        {"0 kV", [](TInductionFit& f) { f.kv = 0; }, "Voltage kv 0 kV: the rated voltage must lie above 0."},
        {"no power", [](TInductionFit& f) { f.hp = 0; }, "Power hp 0 hp: the rated power must lie above 0."},
        {"no frequency", [](TInductionFit& f) { f.Freq = 0; }, "Frequency f 0 Hz: the rated frequency must lie above 0."},
        {"no speed", [](TInductionFit& f) { f.rpm = -1480; }, "Speed rpm -1480: the rated speed must lie above 0."},
        {"negative cage factor", [](TInductionFit& f) { f.m = -0.5; }, "Cage factor -0.5: 0 fits a single cage"},
        {"negative weight", [](TInductionFit& f) { f.w[ftSlip] = -1; }, "Weight of Slip -1: a weight is 0 or above."},
        {"not a number", [](TInductionFit& f) { f.pf = std::nan(""); }, "Power factor nan"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fitted circuit, then the impossible figure.
        TInductionFit f = targets(0.86, 0.92, 0.025, 6.5, 1.8, 1, 2.6, 0);
        ASSERT_TRUE(f.RunFit());
        const TInductionFit earlier = f;
        // The catalogue's figures again, one of them impossible.
        f.pf = 0.86, f.eff = 0.92, f.s = 0.025, f.Ist = 6.5, f.Tst = 1.8, f.Tmax = 2.6;
        r.set(f);
        EXPECT_EQ(f.CheckTargets().rfind(r.message, 0), 0u) << f.CheckTargets();
        EXPECT_FALSE(f.RunFit());
        EXPECT_EQ(f.Info, TInductionFit::kRefused);
        EXPECT_EQ(f.Refusal, f.CheckTargets());
        // The earlier circuit stays.
        const double now[] = {f.rs, f.xs, f.xm, f.r1, f.r2, f.x2, f.rst, f.rr};
        const double then[] = {earlier.rs, earlier.xs, earlier.xm, earlier.r1,
                               earlier.r2, earlier.x2, earlier.rst, earlier.rr};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(now[i], then[i]) << i;
        EXPECT_EQ(f.Ys, earlier.Ys);
    }
}

// Figures each within 5 % can still give a machine that draws too little
// and develops too little torque at the catalogue's own slip: the input
// power and the torque there are checked too, against numpy's machine of
// the written values (a 50 hp double cage).
TEST(im_fit, InputPowerAndTorqueAtRatedSlipAreChecked)
{
    TInductionFit f = targets(0.84, 0.9, 0.02, 6, 2, 1, 2.8, 1);
    f.hp = 50;
    f.kv = 0.46;
    f.Freq = 60;
    f.rpm = 1764;
    ASSERT_TRUE(f.RunFit()) << f.Info;
    EXPECT_LT(std::fabs(f.pf / 0.84 - 1), 0.05);
    EXPECT_LT(std::fabs(std::abs(f.Ys) - 1), 0.05);
    const auto v = f.ComponentValues();
    const auto drawn = oracle({"drawn", num(f.kv), num(f.Freq), num(f.hp), num(0.02), num(v[0]), num(v[1]),
                               num(v[2]), num(v[4]), num(v[5]), num(v[7]), num(v[8])});
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), 6u);
    const double catalogueInput = 50 * 0.7457 / 0.9; // kW
    expectRel(f.InputPowerRatio, drawn[0][0] / catalogueInput, 1e-9, "input power at rated slip");
    expectRel(f.RatedTorqueRatio, drawn[0][5], 1e-9, "torque at rated slip");
    EXPECT_LT(f.InputPowerRatio, 0.95);
    EXPECT_LT(f.RatedTorqueRatio, 0.95);
    const std::string text = f.MissText();
    EXPECT_NE(text.find("Input power at rated slip by -6.1 %"), std::string::npos) << text;
    EXPECT_NE(text.find("Torque at rated slip by -6.0 %"), std::string::npos) << text;

    // The library's 200 hp default, a single cage: its breakdown torque
    // (weight 0) misses widely and is named.
    TInductionFit lib = targets(0.88, 0.95, 0.013, 6, 1.5, 1, 2.5, 0);
    lib.w = {1, 1, 1, 1, 1, 1, 0};
    ASSERT_TRUE(lib.RunFit()) << lib.CircuitFault;
    EXPECT_NE(lib.MissText().find("Maximum torque by +39.0 % (weight 0)"), std::string::npos) << lib.MissText();
}

TEST(im_fit, EscapeEndsTheFit)
{
    TInductionFit f = targets(0.85, 0.9, 0.03, 6, 1.6, 1, 2.5, 0.5);
    int calls = 0;
    EXPECT_FALSE(f.RunFit([&] { return ++calls >= 2; }));
    EXPECT_EQ(f.Info, 0);
    EXPECT_EQ(calls, 2);
}

} // namespace
// A circuit fitted to the starting and rated currents and torques alone
// can draw a third of the catalogue's input at its rated slip: that is not
// the catalogue's machine, and the fit says so instead of passing it on
// with the list of misses (the window then writes nothing).
TEST(im_fit, ACircuitFarOffTheRatedInputIsNotPassedOn)
{
    TInductionFit f = targets(0.88, 0.95, 0.013, 6, 1.5, 1, 2.5, 0);
    f.w = {0, 0, 0, 1, 1, 1, 1};
    EXPECT_FALSE(f.RunFit());
    EXPECT_TRUE(f.Converged);
    EXPECT_LT(f.InputPowerRatio, 0.5);
    EXPECT_EQ(f.CircuitFault.rfind("The fitted circuit misses Input power at rated slip by -67.0 %: it is not the "
                                   "catalogue's machine.",
                                   0),
              0u)
        << f.CircuitFault;
}

namespace im_fit_published {

using namespace rz::machines;
using namespace testsupport;

// Figures worked out exactly from three published single-cage circuits
// (stator and rotor leakage equal) come back as those circuits: the values
// the window writes, in ohms and henries, and the input power at the
// catalogue's slip.
TEST(im_fit, PublishedSingleCageCircuitsAreFittedBack)
{
    for (const char* hp : {"50", "500", "2250"}) {
        SCOPED_TRACE(std::string(hp) + " hp");
        std::string out;
        ASSERT_EQ(runCommand({"/usr/bin/python3", (sourceDir() / "tests" / "tools" / "im_fit_ref.py").string(),
                              "published", hp},
                             &out, false),
                  0)
            << out;
        const auto rows = numberRows(out);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].size(), 15u);
        const auto& r = rows[0];
        TInductionFit f;
        f.pf = r[0], f.eff = r[1], f.s = r[2], f.Ist = r[3], f.Tst = r[4], f.Tmax = r[5];
        f.Irat = 1;
        f.hp = r[6], f.kv = r[7], f.Freq = r[8], f.rpm = r[9];
        ASSERT_TRUE(f.RunFit()) << f.Refusal << f.CircuitFault << " result " << f.Info;
        const auto v = f.ComponentValues();
        const double want[5] = {r[10], r[11], r[12], r[13], r[14]};
        const double got[5] = {v[0], v[1], v[2], v[4], v[5]};
        const char* names[5] = {"Rs", "Ls", "Lm", "Lr", "Rr"};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-4 * want[k]) << names[k];
        EXPECT_NEAR(f.InputPowerRatio, 1, 1e-6);
        EXPECT_NEAR(f.RatedTorqueRatio, 1, 1e-6);
        // The maximum torque comes from the scan in steps of 1 % slip, which
        // finds the peak within a few parts in ten thousand.
        EXPECT_TRUE(f.Misses(1e-3).empty()) << f.MissText();
    }
}

} // namespace im_fit_published

namespace im_fit_unmeetable {

using namespace rz::machines;

// A maximum torque just above the rated one, with the starting current of a
// catalogue machine: no circuit of the method has it, and the fit refuses
// rather than writing a machine whose own breakdown torque is nearly three
// times the figure; left out (0), the rest is fitted.
TEST(im_fit, AMaximumTorqueTheMethodCannotMeetIsRefused)
{
    TInductionFit f;
    f.pf = 0.86, f.eff = 0.92, f.s = 0.025, f.Ist = 6.5, f.Tst = 0.9, f.Irat = 1, f.Tmax = 1.000001, f.m = 0;
    f.hp = 200, f.kv = 0.4, f.Freq = 50, f.rpm = 1470;
    TInductionFit left = f;
    EXPECT_FALSE(f.RunFit());
    EXPECT_TRUE(f.Converged);
    EXPECT_EQ(f.CircuitFault.rfind("The fitted circuit misses Maximum torque 1.000001 by +", 0), 0u) << f.CircuitFault;
    EXPECT_NE(f.CircuitFault.find("give it a weight, or 0 to leave it out, a double cage may."), std::string::npos)
        << f.CircuitFault;
    left.Tmax = 0;
    EXPECT_TRUE(left.RunFit()) << left.CircuitFault;
}

} // namespace im_fit_unmeetable
