// The machine data into the model: time constants both ways, the failed
// open-circuit conversion, the classical d-axis when Xc = Xl, English
// units, the description lines, and the data the set-up refuses.
#include "tests/solver/sm/SmFixture.h"

#include "common/CardField.h"
#include "solver/CircuitRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_sm_conversion_test {

using namespace smtest;
// Checks how machine data become model parameters. Some tests convert one machine directly and
// inspect its inductances, shaft matrices or log; the refusal cases go through the making of a
// whole run, which must throw. Expected values are worked out beside the checks, found by
// converting back, or read from a golden text. Reactances are in per unit and times in seconds on
// the way in, while the converted time constants come out multiplied by the angular frequency.
constexpr double kPi = std::numbers::pi;

TEST(Conversion, OpenCircuitConstantsThereAndBack) {
    TRunContext run;
    auto sm = MakeMachine(run, MachineSpec{});
    const double w = 2 * kPi * 50;
    struct Axis {
        double x, xt, xst, t1, t2;
    };
    for (const Axis& a : {Axis{1.8, 0.3, 0.25, 1.0, 0.03}, Axis{1.7, 0.55, 0.25, 0.4, 0.05}}) {
        double to1 = 0, to2 = 0, ts1 = 0, ts2 = 0;
        // With false the given times are the short-circuit ones: they come back scaled in ts1 and
        // ts2, and the open-circuit pair is computed. With true the roles are exchanged.
        sm->ConvertTimeConstants(0, a.x, a.xt, a.xst, a.t1, a.t2, false, to1, to2, ts1, ts2);
        EXPECT_DOUBLE_EQ(ts1, w * a.t1);
        EXPECT_GT(to1, ts1);
        double back1 = 0, back2 = 0, o1 = 0, o2 = 0;
        // Divided by w because the method takes seconds and returns w times seconds: 1.0 s comes
        // out as 314.16.
        sm->ConvertTimeConstants(0, a.x, a.xt, a.xst, to1 / w, to2 / w, true, o1, o2, back1, back2);
        EXPECT_NEAR(o1, to1, 1e-12 * to1);
        EXPECT_NEAR(back1, ts1, 1e-12 * ts1);
        // Measured against the larger constant: in the first axis ts2 is about 9.4 while ts1 is
        // 314.
        EXPECT_NEAR(back2, ts2, 1e-12 * ts1);
    }
    EXPECT_EQ(run.Log.find("WARNING!"), std::string::npos);
}

TEST(Conversion, NegativeDiscriminantWarnsAndTakesZero) {
    TRunContext run;
    auto sm = MakeMachine(run, MachineSpec{}, "BUSX");
    double to1 = 0, to2 = 0, ts1 = 0, ts2 = 0;
    // Equal open-circuit constants: S² < 4kc.
    sm->ConvertTimeConstants(1, 1.8, 0.3, 0.25, 0.5, 0.5, true, to1, to2, ts1, ts2);
    // The first argument, 1, selects the q-axis, and BUSX is the node name given to MakeMachine.
    EXPECT_NE(run.Log.find("WARNING! Conversion to open-circuit time constants in q-axis failed. Machine connected to "
                           "BUSX\r\n"),
              std::string::npos)
        << run.Log;
    const double w = 2 * kPi * 50, s = 2 * 0.5 * w;
    // The ratios give k = 1 - 6 + 7.2 = 2.2 and m = 6. With the root taken as zero the sum s =
    // 314.16 splits evenly, so ts2 = 314.16 / 4.4 = 71.4 and ts1 = 314.16 / 12 = 26.2.
    const double k = 1 - 1.8 / 0.3 + 1.8 / 0.25, m = 1.8 / 0.3;
    EXPECT_NEAR(ts2, s / (2 * k), 1e-12 * s);
    EXPECT_NEAR(ts1, s / (2 * m), 1e-12 * s);
}

TEST(Conversion, CharacteristicReactanceOfTheLeakageGivesNoFieldDamperCoupling) {
    TRunContext run;
    MachineSpec m;
    m.xc = m.xl;
    EXPECT_EQ(MakeMachine(run, m)->Lkf, 0.0);
    m.xc = 0.2;
    // The counterpart of the check above: a coupling that was zero for all data would fail here.
    EXPECT_NE(MakeMachine(run, m)->Lkf, 0.0);
}

TEST(Conversion, EnglishUnitsConvertTheShaft) {
    MachineSpec m;
    // Nearly all the values differ, so a mixed-up field shows in the matrices.
    m.masses = {MassSpec{0.4, 2, 1, 3, 5, 7}, MassSpec{0.6, 4, 2, 6, 0, 0}};
    TRunContext run;
    auto si = MakeMachine(run, m);
    // The same numbers are now read as English units, so each entry must differ from the SI one by
    // the unit's factor alone: lb·ft² to kg·m² for inertia, lbf·ft to N·m for damping and springs.
    m.units = 0;
    auto english = MakeMachine(run, m);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(english->Shaft->InertiaMatrix(r, c), 0.0421401101 * si->Shaft->InertiaMatrix(r, c), 1e-6);
            EXPECT_NEAR(english->Shaft->DampingMatrix(r, c), 1.3558179483314 * si->Shaft->DampingMatrix(r, c), 1e-9);
            EXPECT_NEAR(english->Shaft->StiffnessMatrix(r, c), 1.3558179483314 * si->Shaft->StiffnessMatrix(r, c), 1e-3);
        }
    // The speed-deviation damping's constant torque goes with its damping.
    EXPECT_NEAR(english->Shaft->DevDampingTorque[0], 1.3558179483314 * si->Shaft->DevDampingTorque[0], 1e-9);
    // Speed-deviation damping acts on speed less synchronous speed, so its constant part is 2 *
    // 314.16 = 628.3 for mass 2.
    EXPECT_NEAR(si->Shaft->DevDampingTorque[1], 2 * 100 * kPi, 1e-9);
    EXPECT_EQ(si->Shaft->InertiaMatrix(1, 1), 4e6);
    // A spring between two masses enters the off-diagonal with a minus sign; the data are in units
    // of 1e6.
    EXPECT_EQ(si->Shaft->StiffnessMatrix(0, 1), -7e6);
    // Absolute damping 3, speed-deviation damping 1 and the section's damping 5 all add up on the
    // diagonal.
    EXPECT_EQ(si->Shaft->DampingMatrix(0, 0), 3 + 1 + 5.0);
}

TEST(Conversion, DescriptionLinesMatchTheirGolden) {
    TRunContext run;
    TWorkSpace space;
    space.Dt = 5e-5;
    space.SysFreq = 50;
    run.WorkSpace = &space;
    MachineSpec m;
    m.rn = 0.01;
    m.xn = 0.05;
    m.xc = 0.2;
    auto sm = MakeMachine(run, m);
    // Drops what the set-up logged, so that the golden holds only the lines Prepare writes.
    run.Log.clear();
    sm->Prepare();
    const std::string golden =
        testsupport::readFile(testsupport::sourceDir() / "tests/solver/sm/golden/description.txt");
    // Compared character for character, so a change of wording or number format needs a new
    // golden.
    EXPECT_EQ(run.Log, golden);
    // Two lines by hand: the neutral's resistance and the armature's.
    EXPECT_NE(run.Log.find(cardfield::CardReal(12, false, true, 0.01 * m.Zb()) +
                           "   Rn   =resistance of the neutral point;\r\n"),
              std::string::npos);
    EXPECT_NE(run.Log.find(cardfield::CardReal(12, false, true, 0.002 * m.Zb()) +
                           "   Ra   =resistance of the armature winding;\r\n"),
              std::string::npos);
    EXPECT_NE(run.Log.find("   Lakq  =mutual inductance"), std::string::npos);
}

// edit is a plain function pointer, so the lambdas in the table cannot capture anything.
struct RefusalCase {
    const char* name;
    void (*edit)(MachineSpec&);
    const char* expected;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StopsTheSetUpNamingMachineAndItem) {
    MachineSpec m;
    GetParam().edit(m);
    drawn::DrawnCircuit c;
    DrawMachine(c, m, "GEN");
    TRunSettings set;
    set.Timestep = 5e-5;
    set.Tmax = 1e-3;
    // FAIL leaves the test without throwing, so the handler below does not catch it. An exception
    // of another type is not caught here either and fails the test.
    try {
        auto run = MakeSolverRun(c.circuit.list, set, "/tmp/none", 1);
        FAIL() << "the run was made";
    } catch (const ESolverError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Synchronous machine C0001 at node GENA"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().expected), std::string::npos) << what;
    }
}

// Each case spoils the default data in one respect and names a fragment of the message. The
// default shaft has one mass, so rotor mass 2 and exciter mass 3 lie beyond it, and an added
// second mass lacks its spring.
INSTANTIATE_TEST_SUITE_P(
    Data, Refusal,
    ::testing::Values(
        RefusalCase{"OnePole", [](MachineSpec& m) { m.poles = 1; }, "number of poles (data 4)"},
        RefusalCase{"NoPower", [](MachineSpec& m) { m.mva = 0; }, "rated power (data 2)"},
        RefusalCase{"NoFieldCurrent", [](MachineSpec& m) { m.ifield = 0; }, "field current (data 28)"},
        RefusalCase{"XdEqualsXc", [](MachineSpec& m) { m.xc = m.xd; }, "Xd - Xc"},
        RefusalCase{"EqualSums",
                    [](MachineSpec& m) {
                        // With Xd' and Xd'' equal to Xd both reactance ratios are 1, so the
                        // open-circuit constants have the same sum as the short-circuit ones.
                        m.xdp = m.xd;
                        m.xdpp = m.xd;
                    },
                    "d-axis open- and short-circuit time constants have equal sums"},
        RefusalCase{"NegativeRadicand",
                    [](MachineSpec& m) {
                        // The subtransient time and reactance are set above the transient ones,
                        // the reverse of the usual order.
                        m.tdp = 0.05;
                        m.tdpp = 0.06;
                        m.xdp = 0.25;
                        m.xdpp = 1.0;
                    },
                    "negative radicand"},
        RefusalCase{"NoInertia", [](MachineSpec& m) { m.masses[0].inertia = 0; }, "inertia of mass 1"},
        RefusalCase{"NoSpring", [](MachineSpec& m) { m.masses.push_back(MassSpec{}); }, "no spring constant"},
        RefusalCase{"RotorBeyond", [](MachineSpec& m) { m.rotor = 2; }, "rotor mass 2"},
        RefusalCase{"ExciterBeyond", [](MachineSpec& m) { m.exciter = 3; }, "exciter mass 3"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace solver_sm_conversion_test
