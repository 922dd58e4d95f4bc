// Induction machines started from their slip admittance: the initial
// current and torque against the per-phase equivalent circuit, a second of
// running that stays where it started, the three-coil rotor of type 4, and
// a supply dip the speed iteration follows.
#include "tests/solver/um/UmFixture.h"

#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverSwitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace solver_um_induction_test {

using namespace umtest;
constexpr double kPi = std::numbers::pi;
// Peak phase voltage of a 400 V line-to-line supply: 400/√3·√2 = 326.6 V.
const double kVpk = 400 * std::sqrt(2.0 / 3.0);

// The stator current's peak from the three phase currents of a balanced
// set: i_a² + i_b² + i_c² = 1.5·|I|².
double Amplitude(double a, double b, double c) { return std::sqrt((a * a + b * b + c * c) / 1.5); }

// Asks the Python script for the equivalent circuit's answer and returns its first row, empty when
// it printed no numbers. The tests use entry 0 as the stator current's peak and entry 2 as the
// torque. Just the first rotor coil goes in, so the spec needs at least one, and the order of the
// arguments has to match the script.
std::vector<double> Reference(const UmSpec& m, double slip) {
    const auto rows = solvertest::NumberRows([&] {
        std::string out;
        const std::vector<std::string> cmd = {
            testsupport::python(), (testsupport::sourceDir() / "tests/tools/induction_ref.py").string(),
            Num(m.rd), Num(m.ld), Num(m.lmud), Num(m.rotor[0].r), Num(m.rotor[0].l), Num(slip), Num(m.freq),
            Num(kVpk), Num(m.polePairs)};
        // EXPECT and not ASSERT: the lambda returns a value, and a fatal assertion can only return
        // void.
        EXPECT_EQ(testsupport::runCommand(cmd, &out, false), 0) << out;
        return out;
    }());
    return rows.empty() ? std::vector<double>{} : rows.front();
}

class InductionSlip : public ::testing::TestWithParam<double> {};

TEST_P(InductionSlip, StartsFromTheEquivalentCircuitAndStaysThere) {
    const double percent = GetParam();
    UmSpec m;
    // The slip goes into the machine in percent, but into the reference as a fraction: 3 and 0.03.
    m.amplum = percent;
    m.output = 1 | 4 | 16; // torque, speed, currents
    const std::vector<double> ref = Reference(m, percent / 100);
    // Guards the ref[0] and ref[2] below when the script gave nothing.
    ASSERT_EQ(ref.size(), 3u);

    UmRun s;
    TRunSettings set;
    set.Tmax = 1;
    s.Start("dt 2e-5\nfreq 50\n" + Supply("GEN", kVpk), set);
    s.AddDrawn(DrawUM(s.c, m, "GEN", "SH"));
    s.AddDrawn(DrawShaft(s.c, ShaftSpec{}, "SH"));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    EXPECT_EQ(s.run->Log().find("The speed"), std::string::npos) << s.run->Log();

    const auto te = s.Column("U1:TQGEN");
    const auto speed = s.Column("U1:OMEGM");
    const auto ia = s.Column("U1:IPA"), ib = s.Column("U1:IPB"), ic = s.Column("U1:IPC");
    // 1 s in steps of 20 µs is 50000 steps, and the starting point makes one more.
    ASSERT_EQ(te.size(), 50001u);
    ASSERT_EQ(ia.size(), te.size());
    // A motor: the electrical torque brakes the rotor.
    EXPECT_NEAR(te[0], -ref[2], 1e-6 * ref[2]);
    EXPECT_NEAR(Amplitude(ia[0], ib[0], ic[0]), ref[0], 1e-6 * ref[0]);
    // The shaft's SyncSpeed is the speed at the given slip, not that of the field. With 3 % and
    // two pole pairs, for example, it would be 314.159·0.97/2 = 152.4 rad/s.
    const double sync = 2 * kPi * 50 * (1 - percent / 100) / m.polePairs;
    EXPECT_NEAR(s.Shaft()->SyncSpeed, sync, 1e-12 * sync);
    for (std::size_t i = 0; i < te.size(); ++i) {
        // Drift is measured from the run's own first torque, which was held against the reference
        // above; speed and current are measured from the expected values themselves.
        ASSERT_NEAR(te[i], te[0], 1e-4 * std::fabs(te[0])) << i;
        ASSERT_NEAR(speed[i], sync, 1e-4 * sync) << i;
        ASSERT_NEAR(Amplitude(ia[i], ib[i], ic[i]), ref[0], 1e-4 * ref[0]) << i;
    }
}

// The cast drops decimals, so 1.2 and 1.7 would both be named Percent1 and clash.
INSTANTIATE_TEST_SUITE_P(Slips, InductionSlip, ::testing::Values(1.0, 3.0, 10.0),
                         [](const auto& info) { return "Percent" + std::to_string(static_cast<int>(info.param)); });

TEST(InductionTypeFour, ThreeDCoilsInParallelWhateverData1Says) {
    UmSpec m;
    m.support = "UM_4";
    m.coils = 12; // asks for one d- and two q-coils
    m.rotor = {{0.08, 0.002}, {0.3, 0.004}, {0.02, 0.001}};
    UmRun s;
    TRunSettings set;
    // Ends the run at its start, so the currents checked below are those of the initial steady
    // state.
    set.Tmax = 0;
    s.Start("dt 1e-4\nfreq 50\n" + Supply("GEN", kVpk), set);
    s.AddDrawn(DrawUM(s.c, m, "GEN", "SH"));
    s.AddDrawn(DrawShaft(s.c, ShaftSpec{}, "SH"));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    TSolverUM* um = s.Machine();
    ASSERT_NE(um, nullptr);
    EXPECT_EQ(um->DCoils, 3);
    EXPECT_EQ(um->QCoils, 0);
    using C = std::complex<double>;
    // The circuit by hand: the magnetising reactance and the three rotor coils in parallel, each
    // coil with its resistance divided by the slip. At a slip of 2 %, for example, the first
    // coil's 0.08 Ω counts as 4 Ω beside a reactance of 314.16·0.002 = 0.628 Ω.
    const double w = 2 * kPi * 50, slip = m.amplum / 100;
    C y = 1.0 / C(0, w * m.lmud);
    for (const CoilSpec& k : m.rotor)
        y += 1.0 / C(k.r / slip, w * k.l);
    // The stator's own resistance and leakage are in series with that parallel group.
    const C z = C(m.rd, w * m.ld) + 1.0 / y;
    EXPECT_NEAR(um->SteadyImpedance.Re, z.real(), 1e-12 * std::abs(z));
    EXPECT_NEAR(um->SteadyImpedance.Im, z.imag(), 1e-12 * std::abs(z));
    // The terminals draw what that impedance draws.
    const TComplex v = s.run->PhasorV[static_cast<std::size_t>(s.Row("GENA"))];
    EXPECT_NEAR(Amplitude(um->PhaseCurrent[0], um->PhaseCurrent[1], um->PhaseCurrent[2]), CAbs(v) / std::abs(z),
                1e-9 * CAbs(v) / std::abs(z));
}

TEST(InductionSpeedIteration, ASupplyDipConvergesWithoutAMessage) {
    UmSpec m;
    m.output = 1 | 4;
    ShaftSpec shaft;
    shaft.masses[0].inertia = 0.5;
    UmRun s;
    TRunSettings set;
    set.Tmax = 0.3;
    std::string net = "dt 1e-4\nfreq 50\n" + Supply("SUP", kVpk);
    // The series resistors let the fault pull the terminals down. With the machine's current left
    // aside, 2 Ω behind 0.5 Ω leaves 2/2.5 = 0.8 of the supply voltage.
    for (const char* p : {"A", "B", "C"})
        net += std::string("R SUP") + p + " GEN" + p + " 0.5\n";
    s.Start(net, set);
    // A fault resistor at the machine's terminals from 0.1 s to 0.15 s.
    for (const char* p : {"GENA", "GENB", "GENC"}) {
        // Each phase gets its switch to a node of its own, GENAF for GENA, and the 2 Ω resistor
        // from there to ground.
        s.Add(std::make_unique<TSolverSwitch>(s.run->Context(), solvertest::Drawn("TSWITCH", {0.1, 0.15, 0, 0, 0},
                                                                                    {{p}, {std::string(p) + "F"}}),
                                              TBuildOptions{}));
        s.run->AddElement(std::make_unique<TSolverBranch>(
            s.run->Context(), solvertest::Drawn("RESISTOR", {2.0}, {{std::string(p) + "F"}, {"0"}}), TBuildOptions{}));
    }
    s.AddDrawn(DrawUM(s.c, m, "GEN", "SH"));
    s.AddDrawn(DrawShaft(s.c, shaft, "SH"));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    EXPECT_EQ(s.run->Log().find("The speed"), std::string::npos) << s.run->Log();
    const auto speed = s.Column("U1:OMEGM");
    // At 1e-4 s a step, index 1000 is 0.1 s, 1500 is 0.15 s and 3000 is the end at 0.3 s.
    ASSERT_EQ(speed.size(), 3001u);
    // The dip slows the motor down; it runs at its old speed again
    // afterwards.
    EXPECT_LT(speed[1500], speed[1000] * 0.999);
    EXPECT_NEAR(speed[3000], speed[0], 0.01 * speed[0]);
}

// Runs once balanced and once with phase B at 0.9. The missing tenth of one phase leaves a
// negative-sequence voltage of 0.1/3, about 3.3 % of the peak, and the second run has to warn
// about the current it drives.
TEST(InductionNegativeSequence, AnUnbalancedSupplyGivesAFramedWarningAndTheRunGoesOn) {
    for (const double b : {1.0, 0.9}) {
        UmRun s;
        TRunSettings set;
        set.Tmax = 1e-3;
        std::string net = "dt 5e-5\nfreq 50\n";
        const double amp[] = {kVpk, b * kVpk, kVpk};
        for (int p = 0; p < 3; ++p)
            net += std::string("V GEN") + "ABC"[p] + " 0 " + Num(amp[p]) + " " + Num(-120.0 * p) + " 50 -1\n";
        s.Start(net, set);
        s.AddDrawn(DrawUM(s.c, UmSpec{}, "GEN", "SH"));
        s.AddDrawn(DrawShaft(s.c, ShaftSpec{}, "SH"));
        s.Build();
        s.run->Execute();
        ASSERT_FALSE(s.run->Failed) << s.run->Log();
        const std::string& log = s.run->Log();
        const std::size_t at = log.find("Universal machine C0001 at node GENA starts with a negative-sequence current");
        // Tests both directions at once: a warning in the balanced run fails as much as a missing
        // one in the other.
        EXPECT_EQ(at != std::string::npos, b != 1.0) << log;
        if (at != std::string::npos) {
            // Searches backwards from the message, so the frame has to stand before it.
            EXPECT_NE(log.rfind("ERROR/ERROR", at), std::string::npos) << "framed";
        }
    }
}

} // namespace solver_um_induction_test
