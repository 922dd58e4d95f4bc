// A universal machine of type 8 (the library member's data) started on an
// ideal supply from zero currents at its shaft's rated speed, against the
// continuous solution of its coil and shaft equations: the phase currents
// and the speed agree, and halving the time step cuts the error as a
// second-order method does. The speed iteration, the rotor angle the
// network step predicts and the saliency of the step resistances all
// enter: a step that lags one of them converges in the first order only.
#include "tests/solver/um/UmFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace solver_um_start_test {

using namespace umtest;
constexpr double kPi = std::numbers::pi;
const double kVpk = 400 * std::sqrt(2.0 / 3.0);
constexpr double kWindow = 0.1; // s
constexpr double kInertia = 0.2; // kg·m²: the speed swings by several per cent

// The library's UM_8: one d-axis coil, no q-axis coil.
UmSpec LibraryUm8() {
    UmSpec m;
    m.support = "UM_8";
    m.coils = 1;
    m.lmud = m.lmuq = 0.05;
    m.r0 = 0.1;
    m.l0 = 0.001;
    m.rd = m.rq = 0.1;
    m.ld = m.lq = 0.002;
    m.rotor = {{0.5, 0.01}};
    m.amplum = m.anglum = 0;
    m.output = 1 | 4 | 16; // torque, speed, currents
    return m;
}

struct Rows {
    std::vector<double> ia, ib, ic, w;
};

Rows Reference(const UmSpec& m, double w0, double dt) {
    std::vector<std::string> args = {
        "R=" + Num(m.rd), "L0=" + Num(m.l0), "Ld=" + Num(m.ld), "Lq=" + Num(m.lq), "LMUD=" + Num(m.lmud),
        "LMUQ=" + Num(m.lmuq), "p=" + Num(m.polePairs), "V=" + Num(kVpk), "f=" + Num(m.freq), "J=" + Num(kInertia),
        "w0=" + Num(w0), "T=" + Num(kWindow), "dt=" + Num(dt), "dcoils=" + Num(m.rotor[0].r) + "," + Num(m.rotor[0].l),
        "qcoils="};
    std::vector<std::string> cmd = {testsupport::python(), (testsupport::sourceDir() / "tests/tools/um_start_ref.py").string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(testsupport::runCommand(cmd, &out, false), 0) << out;
    Rows r;
    for (const auto& row : solvertest::NumberRows(out)) {
        if (row.size() != 5)
            continue;
        r.ia.push_back(row[1]);
        r.ib.push_back(row[2]);
        r.ic.push_back(row[3]);
        r.w.push_back(row[4]);
    }
    return r;
}

struct Errors {
    double current = 0, speed = 0; // largest deviations [A], [rad/s]
    double peak = 0, swing = 0;    // largest reference current, speed swing
};

Errors Deviations(const UmSpec& m, double dt, const Rows& ref, double refDt) {
    UmRun s;
    TRunSettings set;
    set.Tmax = kWindow;
    s.Start("dt " + Num(dt) + "\nfreq 50\n" + Supply("GEN", kVpk), set);
    ShaftSpec shaft;
    shaft.masses[0].inertia = kInertia;
    s.AddDrawn(DrawUM(s.c, m, "GEN", "SH"));
    s.AddDrawn(DrawShaft(s.c, shaft, "SH"));
    s.Build();
    s.run->Execute();
    EXPECT_FALSE(s.run->Failed) << s.run->Log();
    EXPECT_EQ(s.run->Log().find("The speed"), std::string::npos) << s.run->Log();
    const auto ia = s.Column("U1:IPA"), ib = s.Column("U1:IPB"), ic = s.Column("U1:IPC");
    const auto w = s.Column("U1:OMEGM");
    const auto every = static_cast<std::size_t>(std::lround(refDt / dt));
    Errors e;
    EXPECT_EQ(ia.size(), (ref.ia.size() - 1) * every + 1);
    const double w0 = ref.w.empty() ? 0 : ref.w[0];
    for (std::size_t k = 0; k < ref.ia.size() && k * every < ia.size(); ++k) {
        const std::size_t j = k * every;
        e.current = std::max({e.current, std::fabs(ia[j] - ref.ia[k]), std::fabs(ib[j] - ref.ib[k]),
                              std::fabs(ic[j] - ref.ic[k])});
        e.speed = std::max(e.speed, std::fabs(w[j] - ref.w[k]));
        e.peak = std::max({e.peak, std::fabs(ref.ia[k]), std::fabs(ref.ib[k]), std::fabs(ref.ic[k])});
        e.swing = std::max(e.swing, std::fabs(ref.w[k] - w0));
    }
    return e;
}

TEST(UmStart, TypeEightFromZeroCurrentsFollowsItsEquationsInTheSecondOrder) {
    const UmSpec m = LibraryUm8();
    const double w0 = 1500 * kPi / 30; // the shaft's rated speed
    const double steps[] = {20e-6, 10e-6};
    const Rows ref = Reference(m, w0, steps[0]);
    ASSERT_EQ(ref.ia.size(), static_cast<std::size_t>(std::lround(kWindow / steps[0])) + 1);
    Errors e[2];
    for (int k = 0; k < 2; ++k) {
        e[k] = Deviations(m, steps[k], ref, steps[0]);
        std::printf("dt %g s: current error %.3e A of %.1f A peak, speed error %.3e rad/s of %.3f swing\n", steps[k],
                    e[k].current, e[k].peak, e[k].speed, e[k].swing);
    }
    // A start that draws a real transient and moves the shaft.
    EXPECT_GT(e[0].peak, 50);
    EXPECT_GT(e[0].swing, 1);
    EXPECT_LT(e[1].current, 1e-3 * e[1].peak);
    EXPECT_LT(e[1].speed, 1e-3 * e[1].swing);
    // Second order: half the step, a quarter of the error (3 leaves room
    // for the float results and the higher terms).
    EXPECT_GT(e[0].current / e[1].current, 3.0);
    EXPECT_GT(e[0].speed / e[1].speed, 3.0);
}

} // namespace solver_um_start_test
