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
#include <random>
#include <utility>

namespace solver_sm_conversion_test {

using namespace smtest;
constexpr double kPi = std::numbers::pi;

TEST(Conversion, OpenCircuitConstantsThereAndBack) {
    TRunContext run;
    auto sm = MakeMachine(run, MachineData{});
    const double w = 2 * kPi * 50;
    struct Axis {
        double x, xt, xst, t1, t2;
    };
    for (const Axis& a : {Axis{1.8, 0.3, 0.25, 1.0, 0.03}, Axis{1.7, 0.55, 0.25, 0.4, 0.05}}) {
        double to1 = 0, to2 = 0, ts1 = 0, ts2 = 0;
        sm->ConvertTimeConstants(0, a.x, a.xt, a.xst, a.t1, a.t2, false, to1, to2, ts1, ts2);
        EXPECT_DOUBLE_EQ(ts1, w * a.t1);
        EXPECT_GT(to1, ts1);
        double back1 = 0, back2 = 0, o1 = 0, o2 = 0;
        sm->ConvertTimeConstants(0, a.x, a.xt, a.xst, to1 / w, to2 / w, true, o1, o2, back1, back2);
        EXPECT_NEAR(o1, to1, 1e-12 * to1);
        EXPECT_NEAR(back1, ts1, 1e-12 * ts1);
        EXPECT_NEAR(back2, ts2, 1e-12 * ts1);
    }
    EXPECT_EQ(run.Log.find("WARNING!"), std::string::npos);
}

TEST(Conversion, NegativeDiscriminantWarnsAndTakesZero) {
    TRunContext run;
    auto sm = MakeMachine(run, MachineData{}, "BUSX");
    double to1 = 0, to2 = 0, ts1 = 0, ts2 = 0;
    // Equal open-circuit constants: S² < 4kc.
    sm->ConvertTimeConstants(1, 1.8, 0.3, 0.25, 0.5, 0.5, true, to1, to2, ts1, ts2);
    EXPECT_NE(run.Log.find("WARNING! Conversion to open-circuit time constants in q-axis failed. Machine connected to "
                           "BUSX\r\n"),
              std::string::npos)
        << run.Log;
    const double w = 2 * kPi * 50, s = 2 * 0.5 * w;
    const double k = 1 - 1.8 / 0.3 + 1.8 / 0.25, m = 1.8 / 0.3;
    EXPECT_NEAR(ts2, s / (2 * k), 1e-12 * s);
    EXPECT_NEAR(ts1, s / (2 * m), 1e-12 * s);
}

TEST(Conversion, CharacteristicReactanceOfTheLeakageGivesNoFieldDamperCoupling) {
    TRunContext run;
    MachineData m;
    m.xc = m.xl;
    EXPECT_EQ(MakeMachine(run, m)->Lkf, 0.0);
    m.xc = 0.2;
    EXPECT_NE(MakeMachine(run, m)->Lkf, 0.0);
}

TEST(Conversion, EnglishUnitsConvertTheShaft) {
    MachineData m;
    m.masses = {MassSpec{0.4, 2, 1, 3, 5, 7}, MassSpec{0.6, 4, 2, 6, 0, 0}};
    TRunContext run;
    auto si = MakeMachine(run, m);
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
    EXPECT_NEAR(si->Shaft->DevDampingTorque[1], 2 * 100 * kPi, 1e-9);
    EXPECT_EQ(si->Shaft->InertiaMatrix(1, 1), 4e6);
    EXPECT_EQ(si->Shaft->StiffnessMatrix(0, 1), -7e6);
    EXPECT_EQ(si->Shaft->DampingMatrix(0, 0), 3 + 1 + 5.0);
}

TEST(Conversion, DescriptionLinesMatchTheirGolden) {
    TRunContext run;
    TWorkSpace space;
    space.Dt = 5e-5;
    space.SysFreq = 50;
    run.WorkSpace = &space;
    MachineData m;
    m.rn = 0.01;
    m.xn = 0.05;
    m.xc = 0.2;
    auto sm = MakeMachine(run, m);
    run.Log.clear();
    sm->Prepare();
    const std::string golden =
        testsupport::readFile(testsupport::sourceDir() / "tests/solver/sm/golden/description.txt");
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

struct RefusalCase {
    const char* name;
    void (*edit)(MachineData&);
    const char* expected;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StopsTheSetUpNamingMachineAndItem) {
    MachineData m;
    GetParam().edit(m);
    drawn::DrawnCircuit c;
    DrawMachine(c, m, "GEN");
    TRunSettings set;
    set.Timestep = 5e-5;
    set.Tmax = 1e-3;
    try {
        auto run = MakeSolverRun(c.circuit.list, set, "/tmp/none", 1);
        FAIL() << "the run was made";
    } catch (const ESolverError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Synchronous machine C0001 at node GENA"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().expected), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Data, Refusal,
    ::testing::Values(
        RefusalCase{"OnePole", [](MachineData& m) { m.poles = 1; }, "number of poles (data 4)"},
        RefusalCase{"NoPower", [](MachineData& m) { m.mva = 0; }, "rated power (data 2)"},
        RefusalCase{"NoFieldCurrent", [](MachineData& m) { m.ifield = 0; }, "field current (data 28)"},
        RefusalCase{"XdEqualsXc", [](MachineData& m) { m.xc = m.xd; }, "Xd - Xc"},
        RefusalCase{"EqualSums",
                    [](MachineData& m) {
                        m.xdp = m.xd;
                        m.xdpp = m.xd;
                    },
                    "d-axis open- and short-circuit time constants have equal sums"},
        RefusalCase{"NegativeRadicand",
                    [](MachineData& m) {
                        m.tdp = 0.05;
                        m.tdpp = 0.06;
                        m.xdp = 0.25;
                        m.xdpp = 1.0;
                    },
                    "negative radicand"},
        RefusalCase{"NoInertia", [](MachineData& m) { m.masses[0].inertia = 0; }, "inertia of mass 1"},
        RefusalCase{"NoSpring", [](MachineData& m) { m.masses.push_back(MassSpec{}); }, "no spring constant"},
        RefusalCase{"RotorBeyond", [](MachineData& m) { m.rotor = 2; }, "rotor mass 2"},
        RefusalCase{"ExciterBeyond", [](MachineData& m) { m.exciter = 3; }, "exciter mass 3"},
        // Data that convert, but into coils that would make energy.
        RefusalCase{"NegativeArmature", [](MachineData& m) { m.ra = -0.002; }, "armature resistance is -0.00"},
        RefusalCase{"NegativeZeroSequence", [](MachineData& m) { m.x0 = -0.1; }, "zero-axis inductance matrix"},
        RefusalCase{"TransientAboveSynchronousD", [](MachineData& m) { m.xdp = 2.0; },
                    "its field resistance is -0.0949179 Ohm, and a negative resistance would make energy; check Xd, "
                    "Xd_t, Xd_st, Xl and Xc with Td_t and Td_st (data 6, 9, 11, 8, 20, 13, 15)"},
        RefusalCase{"SubtransientAboveTransientD", [](MachineData& m) { m.xdpp = 0.35; },
                    "its d-axis damper resistance is -0.0994684 Ohm"},
        RefusalCase{"SubtransientAboveTransientQ", [](MachineData& m) { m.xqpp = 0.6; },
                    "its second q-axis circuit's resistance is -0.391457 Ohm, and a negative resistance would make "
                    "energy; check Xq, Xq_t, Xq_st and Xl with Tq_t and Tq_st (data 7, 10, 12, 8, 14, 16)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A salient-pole machine's data leave its first q-axis circuit out (Xq' =
// Xq): the circuit's resistance and leakage are infinite, whatever sign
// round-off gives them, and the machine runs with an open circuit there.
TEST(Conversion, ACircuitTheDataLeaveOutIsOpen) {
    MachineData m;
    m.xqp = m.xq;
    TRunContext run;
    auto sm = MakeMachine(run, m);
    EXPECT_GT(sm->Rg, 1e9 * m.Zb());
    EXPECT_GT(sm->LgLeak, 0.0);
    EXPECT_NEAR(sm->LgLeak / sm->Rg, 0.4, 0.4); // a time constant of the data's order
    EXPECT_GT(sm->Rkq, 0.0);
    EXPECT_GT(sm->LkqLeak, 0.0);
}

// One axis of a machine that exists: the stator's leakage and magnetising
// reactance and two rotor circuits (per unit, resistances per unit), with a
// mutual leakage xkf between the rotor circuits (Xc's, on the d-axis).
struct PhysicalAxis {
    double xl, xa, x1, r1, x2, r2, xkf;
};

// The data of the axis by their definitions: T'0, T''0 from the rotor
// circuits with the stator open, T', T'' with it shorted, X'' = L(s -> inf)
// and X' from the partial fractions of 1/L(s) in the short-circuit
// constants (the definitions the data take). Times in seconds.
struct AxisData {
    double x, xt, xst, t1, t2;
};

// The time constants (seconds) of two coupled coils of self-reactances
// a, b, mutual m and resistances r1, r2: the eigenvalues of R^-1 L / w.
std::pair<double, double> TwoCoilTimes(double a, double b, double m, double r1, double r2, double w) {
    const double p = a / r1 + b / r2, q = (a * b - m * m) / (r1 * r2);
    const double d = std::sqrt(p * p - 4 * q);
    return {(p + d) / 2 / w, (p - d) / 2 / w};
}

AxisData DataOfAxis(const PhysicalAxis& c, double w) {
    const double x = c.xl + c.xa;
    const double m = c.xa + c.xkf;
    const double a = m + c.x1, b = m + c.x2;
    const auto [t10, t20] = TwoCoilTimes(a, b, m, c.r1, c.r2, w);
    // Shorted stator: each rotor self and mutual reactance loses xa^2 / x.
    const double k = c.xa * c.xa / x;
    const auto [t1, t2] = TwoCoilTimes(a - k, b - k, m - k, c.r1, c.r2, w);
    const double xst = x * t1 * t2 / (t10 * t20);
    const double xt = x * (t1 - t2) / (t10 + t20 - t2 - t2 * x / xst);
    return {x, xt, xst, t1, t2};
}

// Valid machines never refused, and the model each one runs is the
// circuit that made its data: 300 seeded random circuits of two rotor
// circuits an axis, half of them with a characteristic reactance apart from
// Xl (a mutual leakage between field and damper).
TEST(Conversion, MachinesMadeFromRandomPhysicalCircuitsGiveTheirCircuitsBack) {
    std::mt19937 rng(146);
    auto in = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const double w = 2 * kPi * 50;
    int compared = 0;
    for (int n = 0; n < 300; ++n) {
        const double xl = in(0.05, 0.2);
        const PhysicalAxis d{xl, in(0.5, 2.0), in(0.02, 0.3), in(3e-4, 3e-3), in(0.01, 0.2), in(5e-3, 5e-2),
                             n % 2 == 0 ? 0.0 : in(0.0, 0.1)};
        const PhysicalAxis q{xl, in(0.4, 1.9), in(0.05, 0.5), in(2e-3, 2e-2), in(0.01, 0.2), in(5e-3, 5e-2), 0.0};
        const AxisData ad = DataOfAxis(d, w), aq = DataOfAxis(q, w);
        MachineData m;
        m.ra = in(0.0, 0.01);
        m.xl = xl;
        m.xd = ad.x, m.xdp = ad.xt, m.xdpp = ad.xst, m.tdp = ad.t1, m.tdpp = ad.t2;
        m.xq = aq.x, m.xqp = aq.xt, m.xqpp = aq.xst, m.tqp = aq.t1, m.tqpp = aq.t2;
        m.xc = xl + d.xkf * d.xa / (d.xa + d.xkf);
        m.tcKind = 3;
        TRunContext run;
        std::unique_ptr<TSolverSM> sm;
        try {
            sm = MakeMachine(run, m);
        } catch (const ESolverError& e) {
            ADD_FAILURE() << "machine " << n << " refused: " << e.what();
            continue;
        }
        // In henry and ohm on the machine's base; the rotor circuit with the
        // longer time constant is the field, whichever the random draw made.
        const double zb = m.Zb(), h = zb / w;
        const bool firstIsField = (d.xa + d.xkf + d.x1) / d.r1 >= (d.xa + d.xkf + d.x2) / d.r2;
        const double xf = firstIsField ? d.x1 : d.x2, rf = firstIsField ? d.r1 : d.r2;
        const double xk = firstIsField ? d.x2 : d.x1, rk = firstIsField ? d.r2 : d.r1;
        // The q-axis pair has no roles: match by the leakage.
        const double xg = sm->LgLeak / h;
        const bool gIsFirst = std::fabs(xg - q.x1) < std::fabs(xg - q.x2);
        const auto near = [](double got, double want) { return std::fabs(got - want) <= 1e-7 * std::fabs(want) + 1e-12; };
        const bool ok = near(sm->Lad / h, d.xa) && near(sm->Laq / h, q.xa) && near(sm->Ll / h, xl) &&
                        near(sm->Lkf / h, d.xkf) && near(sm->LfLeak / h, xf) && near(sm->LkdLeak / h, xk) &&
                        near(sm->Rf / zb, rf) && near(sm->Rkd / zb, rk) &&
                        near(sm->LgLeak / h, gIsFirst ? q.x1 : q.x2) && near(sm->LkqLeak / h, gIsFirst ? q.x2 : q.x1) &&
                        near(sm->Rg / zb, gIsFirst ? q.r1 : q.r2) && near(sm->Rkq / zb, gIsFirst ? q.r2 : q.r1);
        EXPECT_TRUE(ok) << "machine " << n << ": d-axis xf " << sm->LfLeak / h << " (" << xf << "), xkd "
                        << sm->LkdLeak / h << " (" << xk << "), rf " << sm->Rf / zb << " (" << rf << "), rkd "
                        << sm->Rkd / zb << " (" << rk << "), xkf " << sm->Lkf / h << " (" << d.xkf << "); q-axis xg "
                        << xg << ", xkq " << sm->LkqLeak / h << " (" << q.x1 << ", " << q.x2 << ")";
        compared += ok;
    }
    EXPECT_EQ(compared, 300);
}

} // namespace solver_sm_conversion_test

namespace solver_sm_conversion_slips {

using namespace smtest;

// Time constants typed in the wrong order and a negative Canay reactance
// still give a machine that stores and dissipates energy: it runs, and the
// log and the run's notes name the items; sound data say nothing.
TEST(Conversion, TypingSlipsRunWithAWarningNamingTheItems) {
    struct Notes : TMessageSink {
        std::vector<std::string> lines;
        void Message(std::string_view) override {}
        void Note(std::string_view text) override { lines.emplace_back(text); }
    };
    struct Case {
        const char* what;
        MachineData machine;
        std::vector<std::string> said;
    };
    MachineData dSwapped, qSwappedOpen, canay, sound;
    std::swap(dSwapped.tdp, dSwapped.tdpp);
    qSwappedOpen.tcKind = 2;
    qSwappedOpen.tdp = 6, qSwappedOpen.tdpp = 0.04, qSwappedOpen.tqp = 0.06, qSwappedOpen.tqpp = 1.2;
    canay.xc = -1;
    const Case cases[] = {
        {"d-axis constants swapped", dSwapped,
         {"T''d (Td_st, data 15) 1 s is above T'd (Td_t, data 13) 0.03 s: the subtransient time constant is the "
          "shorter one"}},
        {"open-circuit q-axis constants swapped", qSwappedOpen,
         {"T''qo (Tq_st, data 16) 1.2 s is above T'qo (Tq_t, data 14) 0.06 s"}},
        {"negative Canay reactance", canay,
         {"Xc (data 20) -1 pu is below 0: Canay's characteristic reactance lies near the leakage reactance Xl "
          "(data 8) 0.15 pu"}},
        {"sound data", sound, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRunContext run;
        Notes notes;
        run.Sink = &notes;
        auto sm = MakeMachine(run, c.machine, "GEN");
        ASSERT_NE(sm, nullptr);
        EXPECT_EQ(notes.lines.size(), c.said.size());
        for (size_t k = 0; k < c.said.size() && k < notes.lines.size(); ++k) {
            EXPECT_NE(notes.lines[k].find("Synchronous machine"), std::string::npos) << notes.lines[k];
            EXPECT_NE(notes.lines[k].find(c.said[k]), std::string::npos) << notes.lines[k];
            EXPECT_NE(run.Log.find(c.said[k]), std::string::npos) << run.Log;
        }
    }
}

} // namespace solver_sm_conversion_slips
