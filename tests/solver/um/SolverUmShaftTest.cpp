// The multi-mass shaft under its machine: the twist of a loaded shaft by
// the masses' shares, its outputs, the machine's outputs by its output
// byte, and the set-ups the built-in solver refuses.
#include "tests/solver/um/UmFixture.h"

#include "solver/CircuitRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace solver_um_shaft_test {

using namespace umtest;
constexpr double kPi = std::numbers::pi;
const double kVpk = 400 * std::sqrt(2.0 / 3.0);

// Three masses, the rotor in the middle, the prime mover's torque shared
// 0.3 : 0 : 0.7 (a motor's load on both ends).
ShaftSpec ThreeMasses() {
    ShaftSpec s;
    // Masses count from 1 here, so 2 is masses[1], the one without a share of the torque.
    s.rotor = 2;
    // The value after the first flag is the spring to the next mass in 10^6 N·m/rad: 0.02 between
    // masses 1 and 2, 0.05 between 2 and 3. The last mass has 0, as nothing follows it. The shares
    // add up to 1.
    s.masses = {MassSpec{2, 0, 0, 0.3, true, 0.02, 0, true}, MassSpec{5, 0, 0, 0.0, true, 0.05, 0, true},
                MassSpec{3, 0, 0, 0.7, true, 0, 0, true}};
    return s;
}

TEST(MultiMass, ThreeMassTwistBySharesAndItsSectionTorques) {
    // The torques and the twist must come out the same whether IPLOT is 1 or 5; the columns are
    // compared with one another by index, so their lengths are checked first.
    for (const int iplot : {1, 5}) {
        UmRun s;
        TRunSettings set;
        set.Tmax = 0.2;
        set.IPLOT = iplot;
        s.Start("dt 5e-5\nfreq 50\n" + Supply("GEN", kVpk), set);
        UmSpec m;
        m.output = 1;
        s.AddDrawn(DrawUM(s.c, m, "GEN", "SH"));
        s.AddDrawn(DrawShaft(s.c, ThreeMasses(), "SH"));
        s.Build();
        TSolverUM* um = s.Machine();
        TSolverMultiMass* shaft = s.Shaft();
        // Fatal, since the pointer is followed from here on.
        ASSERT_NE(shaft, nullptr);
        ASSERT_EQ(shaft->LinkedMachines.size(), 1u);
        EXPECT_EQ(um->MultiMass, shaft);
        // Springs in 10^6 N·m/rad.
        EXPECT_DOUBLE_EQ(shaft->Shaft->StiffnessMatrix(0, 1), -0.02e6);
        // Off the diagonal the matrix holds the negated spring, so 0.05 in the drawing becomes
        // -50000.
        EXPECT_DOUBLE_EQ(shaft->Shaft->StiffnessMatrix(1, 2), -0.05e6);
        // The shaft comes after its machine: it initialises from it.
        int machineAt = -1, shaftAt = -1;
        // Finds both elements by their address and keeps their places in the run's element list.
        for (int i = 0; i < s.run->Elements.Count(); ++i) {
            machineAt = s.run->Elements.Get(i) == um ? i : machineAt;
            shaftAt = s.run->Elements.Get(i) == shaft ? i : shaftAt;
        }
        EXPECT_LT(machineAt, shaftAt);
        s.run->Execute();
        ASSERT_FALSE(s.run->Failed) << s.run->Log();
        const double sync = 2 * kPi * 50 * (1 - m.amplum / 100) / m.polePairs;
        EXPECT_NEAR(shaft->SyncSpeed, sync, 1e-12 * sync);
        const auto te = s.Column("U1:TQGEN");
        ASSERT_FALSE(te.empty());
        // The prime mover's torque is the machine's (no damping): the
        // sections carry the shares of the masses beyond them, each
        // K·(θk − θk+1).
        const double tm = te[0];
        // Opposite signs, because the rotor sits between the loads and both sections measure the
        // angle of the lower-numbered mass less that of the next. With Tm = -100 N·m, section 1
        // carries 0.3·(-100) = -30 and section 2 carries -0.7·(-100) = 70.
        const auto trq1 = s.Column("M:trq1"), trq2 = s.Column("M:trq2");
        ASSERT_EQ(trq1.size(), te.size());
        ASSERT_EQ(trq2.size(), te.size());
        // Mass 3 asks for a torque output too, but a torque belongs to the section after a mass;
        // it gets its speed column and no torque column.
        EXPECT_TRUE(s.Column("M:trq3").empty()) << "no section beyond the last mass";
        EXPECT_EQ(s.Column("M:vel3").size(), te.size());
        for (std::size_t i = 0; i < te.size(); ++i) {
            ASSERT_NEAR(trq1[i], 0.3 * tm, 1e-4 * std::fabs(tm)) << iplot << " " << i;
            ASSERT_NEAR(trq2[i], -0.7 * tm, 1e-4 * std::fabs(tm)) << iplot << " " << i;
        }
        // The twist by hand: θ1 − θ2 = 0.3·Tm/K12, θ3 − θ2 = 0.7·Tm/K23
        // (a motor's Tm is negative: the rotor leads both loads).
        const TMasses& sh = *shaft->Shaft;
        EXPECT_LT(tm, 0);
        // The angles are those left at the end of the run. With Tm = -100 N·m, θ1 − θ2 is
        // -30/20000 = -0.0015 rad and θ3 − θ2 is -70/50000 = -0.0014 rad.
        EXPECT_NEAR(sh.MassAngle[0] - sh.MassAngle[1], 0.3 * tm / 0.02e6, 1e-4 * std::fabs(0.3 * tm / 0.02e6));
        EXPECT_NEAR(sh.MassAngle[2] - sh.MassAngle[1], 0.7 * tm / 0.05e6, 1e-4 * std::fabs(0.7 * tm / 0.05e6));
    }
}

TEST(MultiMass, OneMassTakesTheWholeTorqueAndNamesRepeat) {
    UmRun s;
    TRunSettings set;
    set.Tmax = 0.01;
    s.Start("dt 5e-5\nfreq 50\n" + Supply("GEN", kVpk) + Supply("MOT", kVpk), set);
    ShaftSpec one;
    // A share that does not add up to 1 on purpose: with a single mass it has to become 1.0, as
    // checked below.
    one.masses[0].share = 0.25;
    one.masses[0].speedOut = true;
    // Asked for in vain: one mass has no section, so the names below hold no trq1.
    one.masses[0].torqueOut = true;
    UmSpec m;
    s.AddDrawn(DrawUM(s.c, m, "GEN", "SH"));
    s.AddDrawn(DrawShaft(s.c, one, "SH"));
    // A second machine with a shaft of its own, since two machines on one shaft are refused.
    s.AddDrawn(DrawUM(s.c, m, "MOT", "SI", "0", 2));
    s.AddDrawn(DrawShaft(s.c, one, "SI"));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    std::vector<std::string> shaftNames;
    for (const std::string& n : s.run->OutputNames)
        if (n.rfind("M:", 0) == 0)
            shaftNames.push_back(n);
    // The names carry the mass number but nothing of the shaft, so two shafts give the same name
    // twice. Column and Shaft below may take either one, as both shafts and their machines have
    // the same data.
    EXPECT_EQ(shaftNames, (std::vector<std::string>{"M:vel1", "M:vel1"}));
    TSolverMultiMass* shaft = s.Shaft();
    EXPECT_EQ(shaft->Shaft->TorqueShare[0], 1.0);
    const auto vel = s.Column("M:vel1");
    ASSERT_FALSE(vel.empty());
    EXPECT_NEAR(vel.back(), shaft->SyncSpeed, 1e-4 * shaft->SyncSpeed);
}

// A shaft without a machine is accepted and runs, while a machine without a shaft is refused in
// the set-up (NoShaft below).
TEST(MultiMass, WithoutAMachineItStaysAtRest) {
    UmRun s;
    TRunSettings set;
    set.Tmax = 0.001;
    s.Start("dt 5e-5\nfreq 50\n" + Load("GEN", 1, 0) + Supply("GEN", kVpk), set);
    ShaftSpec shaft = ThreeMasses();
    s.AddDrawn(DrawShaft(s.c, shaft, "SH"));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    for (const char* name : {"M:vel1", "M:trq1", "M:vel2", "M:trq2", "M:vel3"}) {
        const auto v = s.Column(name);
        ASSERT_FALSE(v.empty()) << name;
        // Compared exactly, without a tolerance: no torque acts on the shaft, so the outputs have
        // to stay at 0.
        for (double x : v)
            ASSERT_EQ(x, 0.0) << name;
    }
}

// An output byte and the names it should bring, in the order of the output columns and without the
// machine's prefix.
struct OutputCase {
    uint8_t byte;
    std::vector<std::string> suffixes;
};

// The bits add up: 3 is 1 + 2 and puts FLUXMD and IMD after the torque, 15 adds 4 and 8 for the
// speed and the q-axis pair, and 80 is 16 + 64.
TEST(UmOutputs, NamesInTheTablesOrderByTheOutputByte) {
    const OutputCase cases[] = {
        {0, {}},
        {1, {":TQGEN"}},
        {3, {":TQGEN", ":FLUXMD", ":IMD"}},
        {15, {":TQGEN", ":FLUXMD", ":IMD", ":OMEGM", ":FLUXMQ", ":IMQ"}},
        {80, {":THETAM", ":IPA", ":IPB", ":IPC", ":IE1", ":IE2"}},
    };
    for (const OutputCase& k : cases) {
        UmRun s;
        TRunSettings set;
        set.Tmax = 1e-4;
        s.Start("dt 5e-5\nfreq 50\n" + Supply("GEN", kVpk), set);
        UmSpec m;
        m.output = k.byte;
        // The last argument is the machine's number. 7 makes the prefix U7, which the loop below
        // tests for and cuts off with substr(2).
        s.AddDrawn(DrawUM(s.c, m, "GEN", "SH", "0", 7));
        s.AddDrawn(DrawShaft(s.c, ShaftSpec{}, "SH"));
        s.Build();
        s.run->Execute();
        ASSERT_FALSE(s.run->Failed) << s.run->Log();
        std::vector<std::string> names;
        for (const std::string& n : s.run->OutputNames)
            if (n.rfind("U7", 0) == 0)
                names.push_back(n.substr(2));
        EXPECT_EQ(names, k.suffixes) << int(k.byte);
        TSolverUM* um = s.Machine();
        if (k.byte == 80) {
            // The IE columns hold the rotor coil currents with the sign turned. The last recorded
            // point is compared with the machine's state after the run, in float precision.
            EXPECT_FLOAT_EQ(s.Column("U7:IE1").back(), static_cast<float>(-um->RotorCurrent[0]));
            EXPECT_FLOAT_EQ(s.Column("U7:IE2").back(), static_cast<float>(-um->RotorCurrent[1]));
            EXPECT_FLOAT_EQ(s.Column("U7:THETAM").back(), static_cast<float>(um->RotorAngle()));
        }
        if (k.byte == 3) {
            // The magnetising current of the d-axis is the sum of the stator's and the first rotor
            // coil's current; the second coil, RotorCurrent[1], does not enter it.
            EXPECT_FLOAT_EQ(s.Column("U7:IMD").back(),
                            static_cast<float>(um->StatorCurrent[0] + um->RotorCurrent[0]));
        }
    }
}

// edit changes one working set-up into the one to refuse, and may also change how many shafts and
// machines are drawn. It is a plain function pointer, so the lambdas in the table cannot capture
// anything. expected is a part of the message, not all of it.
struct RefusalCase {
    const char* name;
    void (*edit)(UmSpec&, ShaftSpec&, int& shafts, int& machines);
    const char* expected;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Draws the edited set-up and expects MakeSolverRun itself to throw; nothing is executed. The
// message must name C0001 besides the expected text, so that a user can find the component.
TEST_P(Refusal, StopsTheSetUpWithAMessage) {
    UmSpec m;
    ShaftSpec shaft;
    int shafts = 1, machines = 1;
    GetParam().edit(m, shaft, shafts, machines);
    drawn::DrawnCircuit c;
    // All machines hang on the same shaft node SH, with terminals and numbers of their own; this
    // is what makes a count of two a case to refuse.
    for (int i = 0; i < machines; ++i)
        DrawUM(c, m, i == 0 ? "GEN" : "MOT", "SH", "0", i + 1);
    for (int i = 0; i < shafts; ++i)
        DrawShaft(c, shaft, "SH");
    TRunSettings set;
    set.Timestep = 5e-5;
    set.Tmax = 1e-3;
    try {
        auto run = MakeSolverRun(c.circuit.list, set, "/tmp/none", 1);
        // Reached only when no exception came; FAIL ends the test here.
        FAIL() << "the run was made";
    } catch (const ESolverError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("C0001"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().expected), std::string::npos) << what;
    }
}

// Each row spoils one thing and expects the message for just that. In SixCoils, 33 stands for 3
// d-coils and 3 q-coils, one more than the five there is room for. The slip must not be zero
// because rotor resistances are divided by it. The name of a row becomes the test's name, so it
// has to be unique.
INSTANTIATE_TEST_SUITE_P(
    SetUp, Refusal,
    ::testing::Values(
        RefusalCase{"Umsyn", [](UmSpec& m, ShaftSpec&, int&, int&) { m.support = "UMSYN"; }, "types 1, 3, 4, 6 and 8"},
        RefusalCase{"Umind", [](UmSpec& m, ShaftSpec&, int&, int&) { m.support = "UMIND"; }, "types 1, 3, 4, 6 and 8"},
        RefusalCase{"TypeTwo", [](UmSpec& m, ShaftSpec&, int&, int&) { m.support = "UM_2"; }, "no member of the standard library has this name"},
        RefusalCase{"SixCoils", [](UmSpec& m, ShaftSpec&, int&, int&) { m.coils = 33; }, "room for five"},
        RefusalCase{"ZeroSlip", [](UmSpec& m, ShaftSpec&, int&, int&) { m.amplum = 0; }, "slip (data 35) is zero"},
        RefusalCase{"ZeroLmud", [](UmSpec& m, ShaftSpec&, int&, int&) { m.lmud = 0; }, "LMUD (data 7) is zero"},
        RefusalCase{"SingularRotor",
                    [](UmSpec& m, ShaftSpec&, int&, int&) {
                        // A zero LMUD is refused by name in ZeroLmud; with UM_8 it gets as far as
                        // the step matrix. One coil without resistance, leakage or magnetising
                        // inductance then leaves that matrix all zero.
                        m.support = "UM_8";
                        m.lmud = 0;
                        m.coils = 1;
                        m.rotor = {{0, 0}};
                    },
                    "rotor step matrix is singular"},
        RefusalCase{"NoStepResistance",
                    [](UmSpec& m, ShaftSpec&, int&, int&) {
                        // Without rotor coils and with every d- and q-axis value at 0, nothing is
                        // left that could give a step resistance.
                        m.support = "UM_8";
                        m.coils = 0;
                        m.lmud = m.lmuq = 0;
                        m.rd = m.ld = m.rq = m.lq = 0;
                    },
                    "step resistances add up to zero"},
        RefusalCase{"NoZeroAxisResistance",
                    [](UmSpec& m, ShaftSpec&, int&, int&) {
                        // Only the zero axis is meant to fail here, so the magnetising inductances
                        // and the q-axis values stay as they are; zeroing them too would bring the
                        // case close to the one above.
                        m.support = "UM_8";
                        m.coils = 0;
                        m.r0 = m.l0 = m.rd = 0;
                    },
                    "zero-axis step resistance is zero"},
        // Coils that would make energy.
        RefusalCase{"NegativeRotorResistance", [](UmSpec& m, ShaftSpec&, int&, int&) { m.rotor[1].r = -0.08; },
                    "its rotor coil 2's resistance is -0.08 Ohm, and a negative resistance would make energy; check "
                    "R2 (data 23)"},
        RefusalCase{"NegativeStatorInductance", [](UmSpec& m, ShaftSpec&, int&, int&) { m.lq = -0.06; },
                    "its q-axis inductance matrix has the negative eigenvalue -0.0378303 H, and such coils would make "
                    "energy; check LMUQ, Lq, L2 (data 8, 20, 24)"},
        RefusalCase{"NegativeZeroAxisInductance", [](UmSpec& m, ShaftSpec&, int&, int&) { m.l0 = -0.001; },
                    "zero-axis inductance matrix has the negative eigenvalue -0.001 H"},
        RefusalCase{"NoShaft", [](UmSpec&, ShaftSpec&, int& shafts, int&) { shafts = 0; }, "no multi-mass shaft"},
        RefusalCase{"TwoMachinesOnOneShaft", [](UmSpec&, ShaftSpec&, int&, int& machines) { machines = 2; },
                    "one machine on a shaft"}),
    [](const auto& info) { return std::string(info.param.name); });

// Machines that store and dissipate energy are all built: 200 seeded random
// induction and free-coil machines of one to five rotor coils, with
// resistances and inductances at or above 0, and a fifth of them with a
// negative leakage that the axis's magnetising inductance still outweighs.
TEST(UmEnergy, NoMachineOfPassiveCoilsIsRefused) {
    // The fixed seed gives the same machines on each run with the same standard library. Every
    // draw moves the generator on, so a draw added or left out changes all machines after it.
    std::mt19937 rng(146);
    auto in = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    int built = 0;
    for (int n = 0; n < 200; ++n) {
        UmSpec m;
        m.support = n % 2 == 0 ? "UM_3" : "UM_8";
        // d is 1 to 3 and q is 0 to 2, as int() cuts 2.99 down to 2; together at most five coils.
        // For d = 3 and q = 2 the coil number is 3 + 10·2 = 23.
        const int d = 1 + int(in(0, 2.99)), q = std::min(int(in(0, 2.99)), 5 - d);
        m.coils = d + 10 * q;
        m.lmud = in(0.01, 0.1);
        m.lmuq = in(0.01, 0.1);
        m.rd = in(0, 0.5), m.ld = in(0, 0.01), m.rq = in(0, 0.5), m.lq = in(0, 0.01);
        // r0 starts at 0.01 and not at 0, which keeps the zero-axis step resistance away from the
        // zero that NoZeroAxisResistance is refused for.
        m.r0 = in(0.01, 0.5), m.l0 = in(0, 0.01);
        m.rotor.clear();
        for (int k = 0; k < d + q; ++k)
            m.rotor.push_back({in(0.01, 1.0), in(0, 0.01)});
        // A negative stator leakage smaller than LMUD and the d-axis rotor
        // leakages in parallel keeps the axis's matrix positive definite.
        if (n % 5 == 0) {
            // With LMUD = 0.05 and one coil of 0.005 H, inverse is 20 + 200 = 220 and ld stays
            // above -0.99/220 = -0.0045 H. The determinant there is 0.0455·0.055 − 0.05² = 2.5e-6,
            // still above 0. A leakage of exactly 0 makes inverse infinite and ld zero, which is
            // fine.
            double inverse = 1 / m.lmud;
            for (int k = 0; k < d; ++k)
                inverse += 1 / m.rotor[std::size_t(k)].l;
            m.ld = -in(0, 0.99) / inverse;
        }
        drawn::DrawnCircuit c;
        DrawUM(c, m, "GEN", "SH", "0", 1);
        DrawShaft(c, ShaftSpec{}, "SH");
        TRunSettings set;
        set.Timestep = 5e-5;
        set.Tmax = 1e-3;
        try {
            auto run = MakeSolverRun(c.circuit.list, set, "/tmp/none", 1);
            ++built;
        } catch (const ESolverError& e) {
            // The catch is inside the loop, so one refusal does not hide the next; n tells which
            // machine it was.
            ADD_FAILURE() << "machine " << n << " refused: " << e.what();
        }
    }
    EXPECT_EQ(built, 200);
}

} // namespace solver_um_shaft_test
