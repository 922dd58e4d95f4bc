// A sudden three-phase short circuit at the terminals of a machine without
// load, against the continuous solution of its coil and shaft equations
// (tests/tools/sm_fault_ref.py): the phase currents and the air-gap torque
// agree, and halving the time step cuts the error as a second-order method
// does, also where the subtransient reactances of the two axes differ, as
// in nearly every real machine.
#include "tests/solver/sm/SmFixture.h"

#include "solver/elements/SolverSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <cstdlib>

namespace solver_sm_order_test {

using namespace smtest;

namespace {

constexpr double kTf = 0.010037; // the fault closes, between two steps
constexpr double kWindow = 0.1;

std::string Num(double x) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", x);
    return b;
}

struct Errors {
    double current = 0, torque = 0; // largest deviations [A], [N·m]
    double peak = 0, torquePeak = 0;
    double early = 0; // the currents' in the first millisecond of the fault [A]
};

struct Rows {
    std::vector<double> ia, ib, ic, te;
};

Rows Reference(const TSolverSM& sm, const MachineData& m, double dt, double rsw, double lsw) {
    const std::vector<std::string> args = {
        "Ra=" + Num(sm.Ra),       "Ll=" + Num(sm.Ll),       "Lad=" + Num(sm.Lad),       "Laq=" + Num(sm.Laq),
        "L0=" + Num(sm.L0),       "Lkf=" + Num(sm.Lkf),     "Lf=" + Num(sm.LfLeak),     "Lkd=" + Num(sm.LkdLeak),
        "Lg=" + Num(sm.LgLeak),   "Lkq=" + Num(sm.LkqLeak), "Rf=" + Num(sm.Rf),         "Rkd=" + Num(sm.Rkd),
        "Rg=" + Num(sm.Rg),       "Rkq=" + Num(sm.Rkq),     "p=" + Num(m.poles / 2),    "V=" + Num(m.vpeak),
        "f=" + Num(m.f),          "phi=" + Num(m.angle),    "J=" + Num(1e6 * m.masses[0].inertia),
        "Rsw=" + Num(rsw),        "Lsw=" + Num(lsw),        "tf=" + Num(kTf),         "T=" + Num(kWindow),        "dt=" + Num(dt)};
    Rows r;
    for (const auto& row : ScriptRows("sm_fault_ref.py", args)) {
        if (row.size() != 6)
            continue;
        r.ia.push_back(row[1]);
        r.ib.push_back(row[2]);
        r.ic.push_back(row[3]);
        r.te.push_back(row[4]);
    }
    return r;
}

// The fault at `dt`; the reference on the grid of `refDt`, computed once
// from the first run's machine.
Errors Deviations(const MachineData& m, double dt, Rows& ref, double refDt, double rsw, double lsw) {
    SmRun s;
    TRunSettings set;
    set.Tmax = kWindow;
    // A fault through a network: the switches close onto it.
    const bool through = rsw > 1e-6 || lsw > 0;
    std::string path;
    for (const char* p : {"A", "B", "C"})
        path += std::string("RLC F") + p + " 0 " + Num(rsw) + " " + Num(lsw) + " 0\n";
    s.Start("dt " + Num(dt) + "\nfreq " + Num(m.f) + "\n" + (through ? path : std::string()), set);
    auto* sm = dynamic_cast<TSolverSM*>(s.AddDrawn(DrawMachine(s.c, m, "GEN")));
    for (const char* p : {"A", "B", "C"})
        s.Add(std::make_unique<TSolverSwitch>(
            s.run->Context(),
            solvertest::Drawn("TSWITCH", {kTf, 1e3, 0, 0, 0}, {{std::string("GEN") + p}, {through ? std::string("F") + p : "0"}}),
            TBuildOptions{}));
    s.Build();
    if (ref.ia.empty())
        ref = Reference(*sm, m, refDt, rsw, lsw);
    s.run->Execute();
    EXPECT_FALSE(s.run->Failed) << s.run->Log();
    EXPECT_EQ(s.run->Log().find("The speed"), std::string::npos) << s.run->Log();
    const auto ia = s.Column("S1:IA"), ib = s.Column("S1:IB"), ic = s.Column("S1:IC");
    const auto te = s.Column("S1:TGEN");
    const auto every = static_cast<std::size_t>(std::lround(refDt / dt));
    Errors e;
    EXPECT_EQ(ia.size(), (ref.ia.size() - 1) * every + 1);
    for (std::size_t k = 0; k < ref.ia.size() && k * every < ia.size(); ++k) {
        const std::size_t j = k * every;
        e.current = std::max({e.current, std::fabs(ia[j] - ref.ia[k]), std::fabs(ib[j] - ref.ib[k]),
                              std::fabs(ic[j] - ref.ic[k])});
        e.torque = std::max(e.torque, std::fabs(1e6 * te[j] - ref.te[k]));
        e.peak = std::max({e.peak, std::fabs(ref.ia[k]), std::fabs(ref.ib[k]), std::fabs(ref.ic[k])});
        const double t = double(k) * refDt;
        if (t > kTf && t <= kTf + 1e-3 + 1e-9)
            e.early = std::max({e.early, std::fabs(ia[j] - ref.ia[k]), std::fabs(ib[j] - ref.ib[k]),
                                std::fabs(ic[j] - ref.ic[k])});
        e.torquePeak = std::max(e.torquePeak, std::fabs(ref.te[k]));
    }
    return e;
}

struct Machine {
    const char* name;
    MachineData machine;
    double rsw = 1e-6; // the fault's resistance [ohm]
    double lsw = 0;    // and inductance [H]
};

Machine Library(double xqpp) {
    MachineData m;
    m.xqpp = xqpp;
    m.masses[0].inertia = 1; // the library's 1e6 kg·m²
    m.outputs = (1 << 7) | (1 << 8) | (1 << 9) | (1 << 13);
    return {xqpp == m.xdpp ? "LibraryRound" : "LibraryXqSt035", m};
}

// The IEEE first benchmark model's generator (892.4 MVA, 26 kV, 60 Hz).
Machine FirstBenchmark() {
    MachineData m;
    m.f = 60;
    m.mva = 892.4;
    m.kv = 26;
    m.poles = 2;
    m.ra = 0;
    m.xd = 1.79, m.xq = 1.71, m.xl = 0.13;
    m.xdp = 0.169, m.xqp = 0.228, m.xdpp = 0.135, m.xqpp = 0.2;
    m.tdp = 4.3, m.tqp = 0.85, m.tdpp = 0.032, m.tqpp = 0.05;
    m.tcKind = 2; // open-circuit time constants
    m.x0 = 0.13, m.xc = 0.13;
    m.vpeak = 26000 * 0.816496580927726;
    m.masses[0].inertia = 0.08;
    m.outputs = (1 << 7) | (1 << 8) | (1 << 9) | (1 << 13);
    return {"FirstBenchmark", m};
}

} // namespace

class SmOrder : public ::testing::TestWithParam<Machine> {};

TEST_P(SmOrder, TerminalFaultFollowsItsEquationsInTheSecondOrder) {
    const MachineData& m = GetParam().machine;
    const double steps[] = {100e-6, 50e-6};
    Rows ref;
    Errors e[2];
    for (int k = 0; k < 2; ++k) {
        e[k] = Deviations(m, steps[k], ref, steps[0], GetParam().rsw, GetParam().lsw);
        std::printf("%s dt %g s: current error %.3e of %.4g A peak (%.3e in the fault's first ms), torque error "
                    "%.3e of %.4g N·m peak\n",
                    GetParam().name, steps[k], e[k].current / e[k].peak, e[k].peak, e[k].early / e[k].peak,
                    e[k].torque / e[k].torquePeak, e[k].torquePeak);
    }
    // Also where the fault bends the currents: the step after it is as
    // accurate as any other, whatever the axes' reactances.
    EXPECT_GT(e[0].early / e[1].early, 3.0);
    ASSERT_GT(e[0].peak, 1e4);
    EXPECT_LT(e[1].current, 1e-3 * e[1].peak);
    EXPECT_LT(e[1].torque, 3e-3 * e[1].torquePeak);
    // Second order: half the step, a quarter of the error (3 leaves room
    // for the float results and the higher terms).
    EXPECT_GT(e[0].current / e[1].current, 3.0);
    EXPECT_GT(e[0].torque / e[1].torque, 3.0);
}

// The fault through a network of its own (0.05 pu resistance, 0.3 pu
// reactance): it, not a bolted short, takes the machine's currents and
// keeps what the step gave them, so what the network's source predicted of
// them counts.
Machine ThroughNetwork() {
    Machine m = Library(0.35);
    m.name = "LibraryXqSt035ThroughNetwork";
    m.rsw = 0.05 * m.machine.Zb();
    m.lsw = 0.3 * m.machine.Zb() / (2 * std::numbers::pi * m.machine.f);
    return m;
}

INSTANTIATE_TEST_SUITE_P(Machines, SmOrder,
                         ::testing::Values(Library(0.25), Library(0.35), FirstBenchmark(), ThroughNetwork()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace solver_sm_order_test
