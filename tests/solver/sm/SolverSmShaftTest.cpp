// The shaft masses: torsional modes of a six-mass turbine generator against
// the eigenvectors of J⁻¹K, the steady twist of a shaft with torque shares,
// one mass, interpolation and the two prime-mover modes.
#include "tests/solver/sm/SmFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_sm_shaft_test {

using namespace smtest;
constexpr double kPi = std::numbers::pi;

// The IEEE First Benchmark Model shaft: HP, IP, LPA, LPB, generator,
// exciter; H in s, K in pu torque per radian on 892.4 MVA, two poles, 60 Hz.
TMasses FirstBenchmarkShaft(std::vector<double>& j, std::vector<double>& k) {
    const double h[] = {0.092897, 0.155589, 0.858670, 0.884215, 0.868495, 0.0342165};
    const double kpu[] = {19.303, 34.929, 52.038, 70.858, 2.822};
    const double s = 892.4e6, wm = 2 * kPi * 60;
    TMasses shaft(6, 5, 6);
    for (int i = 0; i < 6; ++i) {
        j.push_back(2 * h[i] * s / (wm * wm));
        shaft.InertiaMatrix(i, i) = j.back();
    }
    for (int i = 1; i < 6; ++i) {
        k.push_back(kpu[i - 1] * s / wm);
        shaft.AddSection(i, 0, k.back());
    }
    return shaft;
}

TEST(Shaft, FreeOscillationTurnsAtTheTrapezoidalFrequencyOfEachMode) {
    std::vector<double> j, k;
    TMasses shaft = FirstBenchmarkShaft(j, k);
    EXPECT_EQ(shaft.DataProblem(), "");
    std::vector<std::string> args;
    for (double x : j)
        args.push_back(std::to_string(x));
    args.push_back("/");
    for (double x : k)
        args.push_back(std::to_string(x));
    // The arguments as printed are the shaft the oracle sees; so is ours.
    for (int i = 0; i < 6; ++i)
        shaft.InertiaMatrix(i, i) = std::stod(args[static_cast<std::size_t>(i)]);
    shaft.StiffnessMatrix = TShaftMatrix(6);
    for (int i = 1; i < 6; ++i)
        shaft.AddSection(i, 0, std::stod(args[static_cast<std::size_t>(6 + i)]));
    const auto modes = ScriptRows("shaft_modes_ref.py", args);
    ASSERT_EQ(modes.size(), 5u);
    const double published[] = {15.71, 20.21, 25.55, 32.28, 47.46};
    const double dt = 50e-6;
    ASSERT_TRUE(shaft.PrepareStep(dt));
    for (std::size_t m = 0; m < modes.size(); ++m) {
        const double w = std::sqrt(modes[m][0]);
        EXPECT_NEAR(w / (2 * kPi), published[m], 0.05) << m;
        const std::vector<double> v(modes[m].begin() + 1, modes[m].end());
        // Start at rest, displaced along the mode.
        TMasses s = shaft;
        for (int i = 0; i < 6; ++i) {
            s.MassAngle[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
            s.MassSpeed[static_cast<std::size_t>(i)] = 0;
        }
        double norm = 0;
        for (int i = 0; i < 6; ++i)
            norm += v[static_cast<std::size_t>(i)] * j[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(i)];
        const double phi = 2 * std::atan(w * dt / 2);
        for (int n = 1; n <= 4000; ++n) {
            s.ShiftHistory();
            s.AdvanceStep(0, 0, 0, dt, 0, TPrimeMover::ConstantTorque);
            double q = 0;
            for (int i = 0; i < 6; ++i)
                q += v[static_cast<std::size_t>(i)] * j[static_cast<std::size_t>(i)] * s.MassAngle[static_cast<std::size_t>(i)];
            ASSERT_NEAR(q / norm, std::cos(n * phi), 1e-6) << "mode " << m << " step " << n;
        }
    }
}

TEST(Shaft, ThreeMassTwistWithSharesCarriesEachSectionsTorque) {
    // Turbine (share 0.3), rotor (0.7 of the prime mover, mass 2), exciter.
    TMasses s(3, 2, 3);
    const double ws = 100 * kPi;
    for (int i = 0; i < 3; ++i)
        s.InertiaMatrix(i, i) = 1000;
    s.DampingMatrix(0, 0) = 2;     // absolute
    s.DampingMatrix(1, 1) = 3 + 4; // absolute + speed deviation
    s.DevDampingTorque[1] = 4 * ws;
    s.AddSection(1, 0.5, 2e6);
    s.AddSection(2, 0.25, 1e5);
    s.TorqueShare = {0.3, 0.7, 0};
    s.ElecTorque = 5e4;
    s.ExcTorque = 1e3;
    s.MassAngle[1] = 0.4;
    std::fill(s.MassSpeed.begin(), s.MassSpeed.end(), ws);
    s.InitTwist(ws, 1e-4);
    // Hand values: the prime mover covers the loads and the absolute
    // dampings; the exciter section carries the exciter's torque, the
    // turbine section what the turbine gives less its own damping.
    const double mech = 5e4 + 1e3 + 2 * ws + 3 * ws;
    EXPECT_NEAR(s.MechTorque, mech, 1e-9 * mech);
    EXPECT_NEAR(s.MassAngle[2], 0.4 - 1e3 / 1e5, 1e-12);
    EXPECT_NEAR(s.MassAngle[0], 0.4 + (0.3 * mech - 2 * ws) / 2e6, 1e-12);
    EXPECT_NEAR(s.MassAngleOld[0], s.MassAngle[0] - 1e-4 * ws, 1e-12);
    // Balanced: the speeds stay synchronous step after step.
    ASSERT_TRUE(s.PrepareStep(1e-4));
    for (int n = 0; n < 200; ++n) {
        s.ShiftHistory();
        s.AdvanceStep(5e4, 1e3, ws, 1e-4, ws, TPrimeMover::ConstantPower);
    }
    for (double w : s.MassSpeed)
        EXPECT_NEAR(w, ws, 1e-9 * ws);
    s.SectionTorquesFromState();
    EXPECT_NEAR(s.SectionTorque[1], 2 * 0 + 1e5 * (-1e3 / 1e5), 1e-6);
}

TEST(Shaft, ExciterOnTheRotorMassIsBalancedToo) {
    TMasses s(2, 2, 2);
    const double ws = 100 * kPi;
    s.InertiaMatrix(0, 0) = s.InertiaMatrix(1, 1) = 500;
    s.AddSection(1, 0, 1e6);
    s.TorqueShare = {1, 0};
    s.ElecTorque = 2e4;
    s.ExcTorque = 500;
    std::fill(s.MassSpeed.begin(), s.MassSpeed.end(), ws);
    s.InitTwist(ws, 1e-4);
    EXPECT_NEAR(s.MassAngle[0] - s.MassAngle[1], 2.05e4 / 1e6, 1e-12);
    ASSERT_TRUE(s.PrepareStep(1e-4));
    for (int n = 0; n < 100; ++n) {
        s.ShiftHistory();
        s.AdvanceStep(2e4, 500, ws, 1e-4, ws, TPrimeMover::ConstantPower);
    }
    EXPECT_NEAR(s.MassSpeed[0], ws, 1e-9 * ws);
    EXPECT_NEAR(s.MassSpeed[1], ws, 1e-9 * ws);
}

TEST(Shaft, OneMassCarriesTheWholeTorqueAndInterpolates) {
    TMasses s(1, 0, 0);
    EXPECT_EQ(s.RotorIndex, 0);
    EXPECT_EQ(s.ExciterIndex, -1);
    EXPECT_TRUE(s.SectionTorque.empty());
    s.InertiaMatrix(0, 0) = 2000;
    s.DampingMatrix(0, 0) = 7;
    s.TorqueShare[0] = 1;
    s.ElecTorque = 1e4;
    s.MassSpeed[0] = 50;
    s.InitTwist(50, 1e-3);
    EXPECT_DOUBLE_EQ(s.MechTorque, 7 * 50 + 1e4);
    ASSERT_TRUE(s.PrepareStep(1e-3));
    s.ShiftHistory();
    s.AdvanceStep(0.5e4, 0, 50, 1e-3, 50, TPrimeMover::ConstantTorque);
    const TMasses after = s;
    s.Interpolate(1);
    EXPECT_EQ(s.MassSpeed, after.MassSpeed);
    EXPECT_EQ(s.MassAngle, after.MassAngle);
    EXPECT_EQ(s.ElecTorque, after.ElecTorque);
    s.Interpolate(0);
    EXPECT_EQ(s.MassSpeed, after.MassSpeedOld);
    EXPECT_EQ(s.MassAngle, after.MassAngleOld);
    EXPECT_EQ(s.ElecTorque, after.ElecTorqueOld);
    EXPECT_EQ(s.MechTorque, after.MechTorqueOld);
}

TEST(Shaft, ConstantTorqueAndConstantPowerAccelerateAsTheirLaws) {
    const double j = 100, t = 2000, ws = 100, dt = 1e-3;
    for (TPrimeMover mode : {TPrimeMover::ConstantTorque, TPrimeMover::ConstantPower}) {
        TMasses s(1, 1, 0);
        s.InertiaMatrix(0, 0) = j;
        s.TorqueShare[0] = 1;
        s.MassSpeed[0] = ws;
        s.InitTwist(ws, dt); // no load: the prime mover gives nothing
        s.MechTorque = t;    // until it gives T at synchronous speed
        ASSERT_TRUE(s.PrepareStep(dt));
        for (int n = 1; n <= 1000; ++n) {
            s.ShiftHistory();
            double predicted = 2 * s.MassSpeedOld[0] - s.MassSpeedOlder[0];
            for (int k = 0; k < 50; ++k) {
                s.AdvanceStep(0, 0, predicted, dt, ws, mode);
                predicted = s.MassSpeed[0];
            }
        }
        const double time = 1.0;
        // J dω/dt = T, or J ω dω/dt = T ωs.
        const double want = mode == TPrimeMover::ConstantTorque ? ws + t * time / j
                                                                : std::sqrt(ws * ws + 2 * t * ws * time / j);
        EXPECT_NEAR(s.MassSpeed[0], want, 1e-6 * want) << static_cast<int>(mode);
    }
}

TEST(Shaft, RefusesUnsoundData) {
    TMasses s(2, 3, 0);
    s.InertiaMatrix(0, 0) = s.InertiaMatrix(1, 1) = 1;
    s.AddSection(1, 0, 1);
    EXPECT_NE(s.DataProblem().find("rotor mass 3"), std::string::npos);
    TMasses e(2, 1, 3);
    e.InertiaMatrix(0, 0) = e.InertiaMatrix(1, 1) = 1;
    e.AddSection(1, 0, 1);
    EXPECT_NE(e.DataProblem().find("exciter mass 3"), std::string::npos);
    TMasses z(2, 1, 0);
    z.InertiaMatrix(0, 0) = 1;
    EXPECT_NE(z.DataProblem().find("inertia of mass 2"), std::string::npos);
    z.InertiaMatrix(1, 1) = 1;
    EXPECT_NE(z.DataProblem().find("no spring constant"), std::string::npos);
    TMasses singular(1, 1, 0);
    EXPECT_FALSE(singular.PrepareStep(1e-3));
}

} // namespace
