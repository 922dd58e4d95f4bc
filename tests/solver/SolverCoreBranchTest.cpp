// Linear branches driven by prescribed node voltages against an independent
// trapezoidal discretisation of their differential equations
// (tests/tools/trap_branch.py), their prepared constants, and the
// steady-state start.
#include "solver/Stamps.h"
#include "solver/elements/SolverBranch.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>

namespace solver_core_branch_test {

using namespace rz;
using namespace rz::solver;
using enum TCompName;

namespace {

// Drives TSolverBranch by hand, with chosen voltages in place of a solved network. A Rig supplies
// the workspace, vectors and matrix that a branch reads and writes; after Connect and Prepare,
// each TimeStep call turns the last voltages into history terms, and PhaseCurrent then reads the
// currents for the voltages loaded next. Every kind is compared this way with currents from an
// external Python script. The other tests check single numbers worked out by hand: the first stamp
// and injection, the prepared conductances and admittances, the error for zero impedance, and the
// history set from phasors.
constexpr double kPi = std::numbers::pi;

// One run with its vectors; terminal t of the branch sits on row t.
struct Rig {
    TVector x{8, false};
    TVector b{8, false};
    TSparseMatrix y{8, 8, 64, nullptr};
    TWorkSpace ws;
    TRunContext run;
    TNodeRefList nodes;

    // The workspace keeps pointers to this object's own members and branches are built on run, so
    // a Rig must stay in place and outlive its branches; a copy would still point into the
    // original.
    explicit Rig(double dt, double freq = 50) {
        ws.X = &x;
        ws.B = &b;
        ws.Y = &y;
        ws.Dt = dt;
        ws.SysFreq = freq;
        ws.Frequencies.SetValue(0, freq);
        run.WorkSpace = &ws;
    }

    // Terminals named N0, N1 ...; a name in `ground` stays blank.
    void Connect(TSolverComp& e, int terminals, std::vector<int> ground = {}) {
        for (int t = 0; t < terminals; ++t) {
            const bool g = std::find(ground.begin(), ground.end(), t) != ground.end();
            e.AddNodeRefs({g ? std::string() : "N" + std::to_string(t)});
        }
        e.RegisterNodes(nodes);
        // Overwrites the indices after registration so that terminal t reads x[t] and writes row
        // t, as NodeV and the expected models assume. Refs of Kind 14 keep what registration gave
        // them.
        for (int t = 0; t < terminals; ++t)
            if (e.NodeRefs[t]->Kind != 14)
                e.NodeRefs[t]->Index = t;
    }
};

// Node voltage of row r at step n: smooth, zero at t = 0, different per row.
double NodeV(int r, double t) {
    // The argument t is time in seconds, not a step number; callers pass n * dt. Row 0 is a plain
    // 100 V sine, while higher rows add a faster sine and a ramp: row 1 has ramped by 72 V at t =
    // 0.024 s.
    const double w = 2 * kPi * 50;
    return (100 - 17 * r) * std::sin(w * t * (1 + 0.37 * r)) + 8 * r * std::sin(3.1 * w * t) + 3 * r * t * 1e3;
}

// One line of currents per line of branches.
std::vector<std::vector<double>> Oracle(const std::string& request) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "branch.txt", request);
    std::string out;
    // The exit code is checked with EXPECT because ASSERT needs a function returning void. After a
    // failed run, parsing goes on and the size checks in CompareWithOracle catch short output.
    const int rc = testsupport::runCommand(
        {testsupport::python(), "-S", (testsupport::sourceDir() / "tests/tools/trap_branch.py").string(),
         (dir / "branch.txt").string()},
        &out, false);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::vector<double>> v;
    std::istringstream s(out);
    for (std::string line; std::getline(s, line);) {
        std::istringstream ls(line);
        v.emplace_back();
        for (double x; ls >> x;)
            v.back().push_back(x);
    }
    return v;
}

std::string Num(double x) {
    std::ostringstream s;
    // 17 significant digits bring a double back unchanged from text. The default of 6 would by
    // itself cause errors far above the 1e-12 tolerance.
    s.precision(17);
    s << x;
    return s.str();
}

// For "rlc" the parameters are series R, L and C, where 0 means the element is absent, even for C.
// For "lp" they are L and the resistance parallel to it, 0 meaning none.
struct PhaseModel {
    std::string kind; // "rlc" or "lp"
    std::vector<double> params;
    int a, b;         // terminal rows (-1 ground)
};

// Steps the branch from a zero state through `steps` solutions and compares
// every phase's current with the oracle's.
void CompareWithOracle(Rig& rig, TSolverBranch& e, const std::vector<PhaseModel>& phases, int steps,
                       const std::string& label) {
    const double dt = rig.ws.Dt;
    const auto load = [&](int n) {
        for (int r = 0; r < 8; ++r)
            rig.x.SetValue(r, NodeV(r, n * dt));
    };
    std::vector<std::vector<double>> got(phases.size());
    // Step 0 is read before any TimeStep, so it shows the zero starting state at zero voltage.
    load(0);
    for (std::size_t k = 0; k < phases.size(); ++k)
        got[k].push_back(e.PhaseCurrent(static_cast<int>(k)));
    for (int n = 1; n <= steps; ++n) {
        // TimeStep must see the previous solution, since the history for step n is formed from the
        // voltages at n - 1. Loading step n first would shift the history by one step.
        load(n - 1);
        // Emptied before each step so that injections from earlier steps do not pile up.
        rig.b.Clear();
        rig.b.SetSize(8, false);
        bool again = false;
        EXPECT_EQ(e.TimeStep(n == 1, 0, n, dt, 1, again), kNoRowChanged);
        // The injection is the history current leaving a, entering b.
        load(n);
        for (std::size_t k = 0; k < phases.size(); ++k)
            got[k].push_back(e.PhaseCurrent(static_cast<int>(k)));
    }
    std::string request;
    // One line per phase: kind, parameters, dt, then steps + 1 branch voltages, which must come
    // back as steps + 1 currents to match got.
    for (std::size_t k = 0; k < phases.size(); ++k) {
        const PhaseModel& p = phases[k];
        request += p.kind;
        for (double x : p.params)
            request += " " + Num(x);
        request += " " + Num(dt);
        for (int n = 0; n <= steps; ++n) {
            const double va = p.a < 0 ? 0 : NodeV(p.a, n * dt);
            const double vb = p.b < 0 ? 0 : NodeV(p.b, n * dt);
            request += " " + Num(va - vb);
        }
        request += "\n";
    }
    const auto reference = Oracle(request);
    ASSERT_EQ(reference.size(), phases.size()) << label;
    for (std::size_t k = 0; k < phases.size(); ++k) {
        const std::vector<double>& want = reference[k];
        ASSERT_EQ(want.size(), got[k].size()) << label;
        // The tolerance follows the phase's largest current, because a limit relative to each
        // sample would shrink to nothing where the current crosses zero.
        double peak = 0;
        for (double w : want)
            peak = std::max(peak, std::fabs(w));
        for (std::size_t n = 0; n < want.size(); ++n)
            ASSERT_NEAR(got[k][n], want[n], 1e-12 * peak) << label << " phase " << k << " step " << n;
    }
}

} // namespace

TEST(SolverBranch, EveryKindFollowsTheTrapezoidalOracle) {
    const double dt = 2e-4;
    const double w = 2 * kPi * 50;
    struct Case {
        std::string label;
        TCompName kind;
        int phases;
        std::vector<double> data;
        std::vector<PhaseModel> models;
        int terminals;
        std::vector<int> ground;
    };
    const double l = 0.02, c = 3e-6;
    // PQ loads: U²/(P²+Q²) scales the series elements.
    const double p = 2e4, u = 400;
    // Q enters squared, so both signs share one factor: 160000 / 6.25e8 = 2.56e-4. That gives R =
    // 5.12 ohm and |X| = 3.84 ohm, made into L = X/ω for positive Q or C = 1/(Xω) for negative Q.
    const double kNeg = u * u / (p * p + 1.5e4 * 1.5e4), kPos = kNeg;
    // Damping factors are relative to the element's trapezoidal resistance. Kp = 0.3 with L = 0.02
    // becomes 0.3 * 2L/dt = 60 ohm in parallel; Ks = 0.4 with C = 3e-6 becomes 0.4 * dt/(2C) =
    // 13.3 ohm in series. Separate phases run from terminal k to k + phases, the Y form shares row
    // 3, and the D form closes the ring 0-1, 1-2, 2-0.
    const std::vector<Case> cases = {
        {"resistor", cnRESISTOR, 1, {12.5}, {{"rlc", {12.5, 0, 0}, 0, 1}}, 2, {}},
        {"resistor to ground", cnRESISTOR, 1, {12.5}, {{"rlc", {12.5, 0, 0}, 0, -1}}, 2, {1}},
        {"rinf", cnRINF, 1, {40}, {{"rlc", {40, 0, 0}, 0, 1}}, 2, {}},
        {"inductor", cnIND_RP, 1, {l, 0}, {{"lp", {l, 0}, 0, 1}}, 2, {}},
        {"damped inductor", cnIND_RP, 1, {l, 1.0}, {{"lp", {l, 2 * l / dt}, 0, 1}}, 2, {}},
        {"damped inductor kp 0.3", cnIND_RP, 2, {l, 0.3},
         {{"lp", {l, 0.3 * 2 * l / dt}, 0, 2}, {"lp", {l, 0.3 * 2 * l / dt}, 1, 3}}, 4, {}},
        {"inductor i0", cnIND_I0, 1, {l, 5}, {{"lp", {l, 0}, 0, 1}}, 2, {}},
        {"capacitor", cnCAP_RS, 1, {c, 0}, {{"rlc", {0, 0, c}, 0, 1}}, 2, {}},
        {"damped capacitor", cnCAP_RS, 1, {c, 0.4}, {{"rlc", {0.4 * dt / (2 * c), 0, c}, 0, 1}}, 2, {}},
        {"capacitor u0", cnCAP_U0, 1, {c, 0, 0, 0}, {{"rlc", {0, 0, c}, 0, -1}}, 2, {1}},
        {"rlc", cnRLC, 1, {3, l, c}, {{"rlc", {3, l, c}, 0, 1}}, 2, {}},
        {"rl", cnRLC, 1, {3, l, 0}, {{"rlc", {3, l, 0}, 0, 1}}, 2, {}},
        {"rc", cnRLC, 1, {3, 0, c}, {{"rlc", {3, 0, c}, 0, 1}}, 2, {}},
        {"pqu capacitive", cnPQU, 1, {p, -1.5e4, u}, {{"rlc", {p * kNeg, 0, 1 / (kNeg * 1.5e4 * w)}, 0, 1}}, 2, {}},
        {"pqu inductive", cnPQU, 1, {p, 1.5e4, u}, {{"rlc", {p * kPos, 1.5e4 * kPos / w, 0}, 0, 1}}, 2, {}},
        {"pqu resistive", cnPQU, 1, {p, 0, u}, {{"rlc", {u * u / p, 0, 0}, 0, 1}}, 2, {}},
        {"rlc3", cnRLC3, 3, {1, l, c, 2, 2 * l, 0, 3, 0, 2 * c},
         {{"rlc", {1, l, c}, 0, 3}, {"rlc", {2, 2 * l, 0}, 1, 4}, {"rlc", {3, 0, 2 * c}, 2, 5}}, 6, {}},
        {"rlcy3", cnRLCY3, 3, {1, l, c, 2, 2 * l, 0, 3, 0, 2 * c},
         {{"rlc", {1, l, c}, 0, 3}, {"rlc", {2, 2 * l, 0}, 1, 3}, {"rlc", {3, 0, 2 * c}, 2, 3}}, 4, {}},
        {"rlcd3", cnRLCD3, 3, {1, l, c, 2, 2 * l, 0, 3, 0, 2 * c},
         {{"rlc", {1, l, c}, 0, 1}, {"rlc", {2, 2 * l, 0}, 1, 2}, {"rlc", {3, 0, 2 * c}, 2, 0}}, 3, {}},
    };
    for (const Case& cs : cases) {
        Rig rig(dt);
        TSolverBranch e(rig.run, cs.kind, cs.phases, cs.data);
        rig.Connect(e, cs.terminals, cs.ground);
        e.Prepare();
        CompareWithOracle(rig, e, cs.models, 120, cs.label);
    }
}

TEST(SolverBranch, FirstStepStampsAndInjects) {
    Rig rig(1e-4);
    TSolverBranch toGround(rig.run, cnIND_RP, 1, {0.01});
    rig.Connect(toGround, 2, {1});
    toGround.Prepare();
    rig.x.SetValue(0, 10);
    bool again = false;
    toGround.TimeStep(true, 0, 1, 1e-4, 1, again);
    // G = dt/(2L) = 0.005 S. From zero history, 10 V gives i = 0.05 A, and the new history i + G·v
    // is 0.1 A, hence the factor 2 in the injection below.
    const double g = 1e-4 / (2 * 0.01);
    EXPECT_DOUBLE_EQ(rig.y.GetValue(0, 0), g);
    // Row 1 exists in the matrix but belongs to the blank terminal, so nothing may be written
    // there.
    EXPECT_EQ(rig.y.GetValue(1, 1), 0.0);
    EXPECT_EQ(rig.y.GetValue(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(rig.b.GetValue(0), -2 * g * 10); // h leaves node 0
    EXPECT_EQ(rig.b.GetValue(1), 0.0);
    // Later steps and repeated passes leave the matrix alone.
    toGround.TimeStep(false, 0, 2, 1e-4, 1, again);
    EXPECT_EQ(toGround.TimeStep(false, 1, 2, 1e-4, 1, again), kNoRowChanged);
    EXPECT_DOUBLE_EQ(rig.y.GetValue(0, 0), g);
}

TEST(SolverBranch, PreparedConstants) {
    const double dt = 1e-4;
    Rig rig(dt, 60);
    const double w = 2 * kPi * 60;
    struct Case {
        TCompName kind;
        std::vector<double> data;
        std::vector<double> conductances;
        TComplex y;
    };
    const double l = 0.05, c = 1e-5;
    const double kq = 100.0 * 100.0 / (300.0 * 300.0 + 400.0 * 400.0); // U = 100, P = 300, |Q| = 400
    // Inductors hold the total conductance, then that of L alone: L = 0.05 with Kp = 1 gives 2e-3
    // and 1e-3. Series kinds hold 1/(R + 2L/dt + dt/(2C)), 2L/dt - R - dt/(2C) and dt/(2C): R = 2
    // with both L and C gives 1/1007, 993 and 5. A PQ load with P = Q = 0 is an open branch with
    // all zeros, not an error.
    const std::vector<Case> cases = {
        {cnIND_RP, {l, 0}, {dt / (2 * l), dt / (2 * l)}, {0, -1 / (w * l)}},
        {cnIND_RP, {l, 1}, {dt / l, dt / (2 * l)}, {dt / (2 * l), -1 / (w * l)}},
        {cnIND_I0, {l, 2}, {dt / (2 * l), dt / (2 * l)}, {0, -1 / (w * l)}},
        {cnCAP_RS, {c, 0}, {2 * c / dt}, {0, w * c}},
        // Damped, the steady state is of the branch with its series Ks dt/(2C).
        {cnCAP_RS, {c, 0.5}, {2 * c / dt / 1.5}, TComplex{0, w * c} / TComplex{1, 0.5 * w * dt / 2}},
        {cnCAP_U0, {c, 1, 2, 3}, {2 * c / dt}, {0, w * c}},
        {cnRLC, {2, l, 0}, {1 / (2 + 2 * l / dt), 2 * l / dt - 2, 0}, TComplex{1} / TComplex{2, w * l}},
        {cnRLC, {2, l, c}, {1 / (2 + 2 * l / dt + dt / (2 * c)), 2 * l / dt - 2 - dt / (2 * c), dt / (2 * c)},
         TComplex{1} / TComplex{2, w * l - 1 / (w * c)}},
        {cnPQU, {300, -400, 100}, {}, TComplex{1} / TComplex{300 * kq, -400 * kq}},
        {cnPQU, {300, 400, 100}, {1 / (2 * (400 * kq / w) / dt + 300 * kq), 2 * (400 * kq / w) / dt - 300 * kq, 0},
         TComplex{1} / TComplex{300 * kq, 400 * kq}},
        {cnPQU, {300, 0, 100}, {1 / (100.0 * 100 / 300), -100.0 * 100 / 300, 0}, {300.0 / (100 * 100), 0}},
        {cnPQU, {0, 0, 100}, {0, 0, 0}, {0, 0}},
    };
    for (const Case& cs : cases) {
        TSolverBranch e(rig.run, cs.kind, 1, cs.data);
        // Prepare needs no connected nodes here; the constants depend on the data, dt and the
        // system frequency.
        e.Prepare();
        // An empty list skips the conductances; the capacitive PQ load uses this and has its
        // capacitor term checked after the loop.
        if (!cs.conductances.empty()) {
            ASSERT_EQ(e.Conductances.size(), cs.conductances.size()) << CompNameText(cs.kind);
            for (std::size_t i = 0; i < cs.conductances.size(); ++i)
                EXPECT_NEAR(e.Conductances[i], cs.conductances[i], 1e-12 * std::fabs(cs.conductances[i]) + 1e-300)
                    << CompNameText(cs.kind) << " " << i;
        }
        // Both parts are measured against the magnitude of y, so a part that should be 0 may carry
        // rounding noise. The 1e-300 matters only when y itself is 0.
        EXPECT_NEAR(e.Admittances[0].Re, cs.y.Re, 1e-12 * CAbs(cs.y) + 1e-300) << CompNameText(cs.kind);
        EXPECT_NEAR(e.Admittances[0].Im, cs.y.Im, 1e-12 * CAbs(cs.y) + 1e-300) << CompNameText(cs.kind);
    }
    // Q < 0: a series R-C with C = 1/(k·|Q|·ω).
    TSolverBranch rc(rig.run, cnPQU, 1, {300, -400, 100});
    rc.Prepare();
    const double cq = 1 / (kq * 400 * w);
    // With k = 0.04 the reactance is 16 ohm, so dt/(2C) = dt * 16 * ω / 2, about 0.302 ohm.
    EXPECT_NEAR(rc.Conductances[2], dt / (2 * cq), 1e-12 * dt / (2 * cq));
}

TEST(SolverBranch, ZeroImpedanceEndsTheRunNamingTheElement) {
    Rig rig(1e-4);
    // The three-phase case has only its middle phase at zero, so one bad phase must be enough. For
    // the capacitor, Ks = -1 cancels the element's own dt/(2C) and leaves a zero total.
    const std::vector<std::pair<TCompName, std::vector<double>>> bad = {
        {cnRESISTOR, {0}}, {cnRINF, {0}}, {cnIND_RP, {0}}, {cnIND_I0, {0, 1}}, {cnRLC, {0, 0, 0}},
        {cnRLC3, {1, 1e-3, 0, 0, 0, 0, 1, 0, 0}}, {cnCAP_RS, {1e-6, -1}}};
    for (const auto& [kind, data] : bad) {
        TSolverBranch e(rig.run, kind, kind == cnRLC3 ? 3 : 1, data);
        // Set after construction, so the message has to pick up the name when Prepare fails.
        e.Id = "LOAD7";
        try {
            e.Prepare();
            ADD_FAILURE() << CompNameText(kind);
        } catch (const ESolverError& err) {
            EXPECT_NE(std::string(err.what()).find("LOAD7"), std::string::npos) << err.what();
        }
    }
}

TEST(SolverBranch, SteadyStateStartHasNoOffset) {
    const double f = 50, w = 2 * kPi * f, dt = 1e-4;
    // 1 / (f * dt) = 200. It must change along with f or dt, or the sum below no longer covers
    // whole periods.
    const int perPeriod = 200;
    for (TCompName kind : {cnIND_RP, cnCAP_RS}) {
        Rig rig(dt, f);
        TSolverBranch e(rig.run, kind, 1, {kind == cnIND_RP ? 0.1 : 20e-6});
        rig.Connect(e, 2, {1});
        e.Prepare();
        const TComplex vp{100, 60};
        // One phasor is enough, as only row 0 is live and the other terminal is grounded.
        const TCVector v = {vp};
        e.InitFromPhasors(v, w, dt);
        const TComplex ip = e.Admittances[0] * vp;
        // For the inductor G = 5e-4 and Re(I) = 1.910, so h(0) = 1.860 and the first step raises
        // it to 1.960. The capacitor's history changes sign instead: -40.38 becomes -39.62.
        const double g = e.Conductances[0];
        // h(0) = Re(I) − G·Re(V); the first step makes it ±(i(0) + G·v(0)).
        EXPECT_NEAR(e.State[0], ip.Re - g * vp.Re, 1e-12 * CAbs(ip));
        double sum = 0, peak = 0;
        for (int n = 0; n < 4 * perPeriod; ++n) {
            rig.x.SetValue(0, (vp * TComplex{std::cos(w * n * dt), std::sin(w * n * dt)}).Re);
            rig.b.Clear();
            rig.b.SetSize(8, false);
            bool again = false;
            e.TimeStep(n == 0, 0, n + 1, dt, 1, again);
            if (n == 0) {
                const double hist = ip.Re + g * vp.Re;
                EXPECT_NEAR(e.State[0], kind == cnIND_RP ? hist : -hist, 1e-9 * CAbs(ip));
            }
            // Moves on to the end of the step before the current is read, so the sum takes samples
            // 1 to 800, exactly four periods.
            rig.x.SetValue(0, (vp * TComplex{std::cos(w * (n + 1) * dt), std::sin(w * (n + 1) * dt)}).Re);
            const double i = e.PhaseCurrent(0);
            sum += i;
            peak = std::max(peak, std::fabs(i));
        }
        // Trapezoidal warping changes amplitude by (ωΔt)²/12 at most; a DC
        // offset would survive in the mean over whole periods.
        EXPECT_NEAR(peak, CAbs(ip), 1e-3 * CAbs(ip)) << CompNameText(kind);
        // An inductor started from zero history would keep an offset of about -1.86 A, against a
        // limit near 0.0037 A.
        EXPECT_LT(std::fabs(sum / (4 * perPeriod)), 1e-3 * CAbs(ip)) << CompNameText(kind);
    }
}

}  // namespace solver_core_branch_test
