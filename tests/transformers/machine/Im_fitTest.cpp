// The induction machine's circuit and fit against numpy and scipy
// (im_fit_ref.py): admittance and torque of the textbook circuit, the torque
// scan, the fit beside scipy's L-BFGS-B on the same objective, and a circuit
// fitted back from the figures it produces.
#include "transformers/machine/InductionFit.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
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
    TInductionFit f = targets(t[0][0], t[0][1], s, t[0][2], t[0][3], t[0][4], t[0][5], 0);
    f.RunFit();
    // Within 1e-5 relative (the standstill resistance lies above the rated
    // one, as the bound of the fit asks).
    expectRel(f.xs, xs, 1e-5, "xs");
    expectRel(f.xm, xm, 1e-5, "xm");
    expectRel(f.rst, rst, 1e-5, "rst");
    expectRel(f.s, s, 1e-5, "s");
    expectRel(f.pf, t[0][0], 1e-6, "pf");
    expectRel(f.Tmax, t[0][5], 1e-5, "Tmax");
}

TEST(im_fit, CagesEfficiencyRefusalAndComponentValues)
{
    TInductionFit single = targets(0.86, 0.99, 0.025, 6.5, 1.8, 1, 2.6, 0);
    single.RunFit();
    EXPECT_EQ(single.r2, 0.0);
    EXPECT_EQ(single.x2, 0.0);
    EXPECT_EQ(single.x1, single.xs);

    TInductionFit cage = targets(0.85, 0.9, 0.03, 6, 1.6, 1, 2.5, 0.5);
    cage.RunFit();
    EXPECT_NEAR(cage.r1 * cage.r2 / (cage.r1 + cage.r2), cage.rr, 1e-12);
    EXPECT_NEAR(cage.x2, (cage.r1 + cage.r2) / 0.5, 1e-12);

    // An efficiency above 1 - slip is lowered before the fit.
    TInductionFit high = targets(0.86, 0.99, 0.025, 6.5, 1.8, 1, 2.6, 0);
    high.w = {0, 0, 0, 0, 0, 0, 0};
    high.RunFit();
    TInductionFit lowered = targets(0.86, 0.975, 0.025, 6.5, 1.8, 1, 2.6, 0);
    lowered.w = high.w;
    lowered.RunFit();
    EXPECT_EQ(high.xm, lowered.xm);
    EXPECT_EQ(high.rst, lowered.rst);

    // No initial estimate: 1/Ist² < (rs + rst)²; nothing changes.
    TInductionFit none = targets(0.86, 0.9, 0.025, 0.5, 40, 1, 2.6, 0);
    none.xs = 7;
    EXPECT_FALSE(none.RunFit());
    EXPECT_EQ(none.xs, 7);

    // Items 24-32 in Ω and H, on the rated input: the catalogue's power
    // factor and (lowered) efficiency.
    const auto v = single.ComponentValues();
    const double mva = 200 * 0.7457 / (0.86 * 0.975 * 1000), z = 0.4 * 0.4 / mva, w = 2 * M_PI * 50;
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
        {"figures of the rated point", targets(0.87, 0.95, 0.012, 6.5, 1.5, 1, 2.5, 0), {1, 1, 1, 0, 0, 1, 0}, true},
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
        ASSERT_EQ(drawn[0].size(), 5u);
        expectRel(f.eff, drawn[0][1], 1e-9, "adjusted efficiency");
        expectRel(f.pf, drawn[0][2], 1e-9, "adjusted power factor");
        // numpy takes the rated torque at the fitted slip, the fit the catalogue's.
        expectRel(f.Tst * (1 - f.s) / (1 - sCat), drawn[0][4], 1e-9, "starting torque per rated torque");
        if (c.meets) {
            expectRel(drawn[0][0], 200 * 0.7457 / effCat, 1e-6, "input power in kW");
            expectRel(f.pf, pfCat, 1e-6, "power factor");
            expectRel(f.s, sCat, 1e-6, "slip");
            EXPECT_EQ(f.MissText(), "");
        } else {
            const std::string text = f.MissText();
            EXPECT_NE(text.find("The fitted circuit misses"), std::string::npos) << text;
            EXPECT_NE(text.find("double cage"), std::string::npos) << text;
            EXPECT_FALSE(f.Misses().empty());
        }
    }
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
