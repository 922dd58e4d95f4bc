// Type-1 machines behind their steady-state source in each stator
// coupling start from the phasor solution and stay there; behind a
// load-flow bus they take the bus's currents and need no rows of their own.
#include "tests/solver/um/UmFixture.h"

#include "solver/elements/SolverLoadFlow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_um_synchronous_test {

using namespace umtest;
constexpr double kPi = std::numbers::pi;
const double kVpk = 400 * std::sqrt(2.0 / 3.0);

// For a balanced set the squares sum to 1.5 times the peak squared at every instant, so this gives
// the peak without knowing the angle: 10, -5, -5 gives sqrt(150 / 1.5) = 10.
double Amplitude(double a, double b, double c) { return std::sqrt((a * a + b * b + c * c) / 1.5); }

// The coil count stays at the default 11, one d- and one q-coil, which is what the two rotor
// entries fill. The output bits select torque, speed and currents, the columns the run below
// reads.
UmSpec Synchronous(int coupling) {
    UmSpec m;
    m.support = "UM_1";
    m.coupling = coupling;
    m.rotor = {{0.5, 0.01}, {0.1, 0.003}}; // field, q-axis damper
    m.amplum = kVpk;
    m.anglum = 20;
    m.output = 1 | 4 | 16;
    return m;
}

struct CouplingCase {
    const char* name;
    int coupling;
    double amplitude, shift; // of the source per AMPLUM, ANGLUM
};

class SynchronousCoupling : public ::testing::TestWithParam<CouplingCase> {};

// Each coupling runs twice on the same circuit: with Tmax 0 to check the source in the phasor
// solution, then for one second to check that nothing drifts from it.
TEST_P(SynchronousCoupling, SourceAsTabledAndAFlatStart) {
    const CouplingCase& k = GetParam();
    const UmSpec m = Synchronous(k.coupling);
    const bool external = k.coupling == TSolverUM::External;
    std::string net = "dt 2e-5\nfreq 50\n" + Load("GEN", 5, 0.01);
    if (external)
        net += Load("EXT", 1, 0);
    for (const bool run : {false, true}) {
        UmRun s;
        TRunSettings set;
        set.Tmax = run ? 1 : 0;
        s.Start(net, set);
        s.AddDrawn(DrawUM(s.c, m, "GEN", "SH", external ? "EXT" : "0"));
        s.AddDrawn(DrawShaft(s.c, ShaftSpec{}, "SH"));
        s.Build();
        // The machine's source adds three rows, one per phase, that only the phasor solution has;
        // behind a load-flow bus, in the test further down, the count is 0.
        EXPECT_EQ(s.run->PhasorOnlyRows, 3);
        s.run->Execute();
        ASSERT_FALSE(s.run->Failed) << s.run->Log();
        TSolverUM* um = s.Machine();
        ASSERT_NE(um, nullptr);
        if (!run) {
            // The source between each terminal and its coil's other end.
            for (int i = 0; i < 3; ++i) {
                const std::string t = std::string("GEN") + "ABC"[i];
                // Stays empty in star coupling, where the lambda below returns zero for the coil's
                // other end. In delta the other end is the next phase (A to B) for DLead and the
                // one before (A to C) for DLag.
                std::string o;
                if (k.coupling == TSolverUM::DLead)
                    o = std::string("GEN") + "ABC"[(i + 1) % 3];
                else if (k.coupling == TSolverUM::DLag)
                    o = std::string("GEN") + "ABC"[(i + 2) % 3];
                else if (external)
                    o = std::string("EXT") + "ABC"[i];
                const auto at = [&](const std::string& n) {
                    return n.empty() ? TComplex{} : s.run->PhasorV[static_cast<std::size_t>(s.Row(n))];
                };
                const TComplex u = at(t) - at(o);
                // Phase i lies 120 degrees further back. Phase B in DLead gets 20 + 30 - 120 = -70
                // degrees, with a magnitude of sqrt(3) * 326.6 = 565.7 V.
                const double a = (m.anglum + k.shift - 120.0 * i) * kPi / 180;
                EXPECT_NEAR(u.Re, k.amplitude * m.amplum * std::cos(a), 1e-9 * m.amplum) << t;
                EXPECT_NEAR(u.Im, k.amplitude * m.amplum * std::sin(a), 1e-9 * m.amplum) << t;
            }
            // With Tmax 0 there is no time course to compare, so the checks below are for the
            // second pass.
            continue;
        }
        EXPECT_EQ(s.run->Log().find("The speed"), std::string::npos) << s.run->Log();
        const auto te = s.Column("U1:TQGEN");
        const auto speed = s.Column("U1:OMEGM");
        const auto ia = s.Column("U1:IPA"), ib = s.Column("U1:IPB"), ic = s.Column("U1:IPC");
        // One second in steps of 20 µs is 50000 steps, plus the row at time zero.
        ASSERT_EQ(te.size(), 50001u);
        ASSERT_EQ(ia.size(), te.size());
        EXPECT_GT(te[0], 0) << "a generator";
        // The shaft's mechanical speed, the electrical one over the pole pairs: 314.16 / 2 =
        // 157.08 rad/s.
        const double sync = 2 * kPi * 50 / m.polePairs;
        const double i0 = Amplitude(ia[0], ib[0], ic[0]);
        // Torque and current are held to their own first row, the speed to the synchronous value.
        // ASSERT ends the test at the first row that strays instead of reporting thousands of
        // them.
        for (std::size_t i = 0; i < te.size(); ++i) {
            ASSERT_NEAR(te[i], te[0], 1e-4 * std::fabs(te[0])) << i;
            ASSERT_NEAR(speed[i], sync, 1e-4 * sync) << i;
            ASSERT_NEAR(Amplitude(ia[i], ib[i], ic[i]), i0, 1e-4 * i0) << i;
        }
    }
}

// In delta the coil sees the difference of two phases: 1 at 0 degrees less 1 at -120 is sqrt(3) at
// +30, and less 1 at +120 it is sqrt(3) at -30. Star and external coils see the phase voltage
// itself.
INSTANTIATE_TEST_SUITE_P(Couplings, SynchronousCoupling,
                         ::testing::Values(CouplingCase{"Y", 0, 1, 0},
                                           CouplingCase{"Dlead", 1, std::sqrt(3.0), 30},
                                           CouplingCase{"Dlag", 2, std::sqrt(3.0), -30},
                                           CouplingCase{"External", 3, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SynchronousLoadFlow, LoadBusGivesTheCurrentsAndNoRows) {
    UmRun s;
    TRunSettings set;
    set.Tmax = 0;
    std::string net = "dt 2e-5\nfreq 50\n";
    // A stiff source behind a small series impedance feeds GEN, so the voltage there is free to
    // settle where the bus's power demands it.
    for (int p = 0; p < 3; ++p)
        net += std::string("V INF") + "ABC"[p] + " 0 " + Num(kVpk) + " " + Num(-120.0 * p) + " 50 -1\nRLC INF" +
               "ABC"[p] + " GEN" + "ABC"[p] + " 0.05 0.0005 0\n";
    s.Start(net, set);
    s.AddDrawn(DrawUM(s.c, Synchronous(0), "GEN", "SH"));
    s.AddDrawn(DrawShaft(s.c, ShaftSpec{}, "SH"));
    s.Add(std::make_unique<TSolverLoadFlow>(
        s.run->Context(), solvertest::Drawn("LF_PQ", {0.02, 0.005, 3, 0, 0.3, 0.35}, {{"GENA", "GENB", "GENC"}}),
        TBuildOptions{}));
    s.Build();
    TSolverUM* um = s.Machine();
    ASSERT_NE(um, nullptr);
    EXPECT_EQ(um->LoadFlowRole, 1);
    EXPECT_EQ(um->ExtraCount, 0);
    EXPECT_EQ(s.run->PhasorOnlyRows, 0);
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    for (int p = 0; p < 3; ++p) {
        const TComplex i = um->Phasors()[static_cast<std::size_t>(p)];
        EXPECT_GT(CAbs(i), 0);
        // The phasors are peak values on a cosine reference, so the instantaneous current at time
        // zero is the real part.
        EXPECT_NEAR(um->PhaseCurrent[static_cast<std::size_t>(p)], i.Re, 1e-6 * CAbs(i)) << p;
    }
    const TComplex v = s.run->PhasorV[static_cast<std::size_t>(s.Row("GENA"))];
    // Complex power is the voltage times the conjugate current. With peak phasors one phase
    // carries half the product, so three balanced phases carry 1.5 times it; the bus's 0.02 and
    // 0.005 are in MW and Mvar.
    const TComplex sa = v * TComplex{um->Phasors()[0].Re, -um->Phasors()[0].Im};
    EXPECT_NEAR(1.5 * sa.Re, 0.02e6, 1e-6 * 0.02e6);
    EXPECT_NEAR(1.5 * sa.Im, 0.005e6, 1e-6 * 0.02e6);
}

} // namespace solver_um_synchronous_test
