/*
 * Converts a synchronous machine's reactances and time constants into d- and q-axis circuits and
 * runs them in the network as a constant conductance with a current source. The constructor checks
 * and converts the data and builds the shaft, Prepare forms the step matrices, and InitFromPhasors
 * sets the steady state. In a time step, TimeStep injects a source from predicted angle and
 * currents, PortMismatch states its error at the solved voltages, and FindStateChange recomputes
 * currents, fluxes and shaft motion. Park and the histories are shared by these calls, so their
 * order matters.
 */
#include "SolverSM.h"

#include "common/ComponentName.h"
#include "solver/elements/machines/MachineGate.h"

#include "common/CardField.h"
#include "solver/PortCorrection.h"
#include "solver/Stamps.h"
#include "solver/elements/SolverBranch.h"
#include "solver/elements/machines/SpeedIteration.h"
#include "solver/ElementMath.h"
#include "solver/elements/machines/StatorAxes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace rz::solver {
namespace {

// The order is part of the design: the d-axis circuits come first, so F + k and G + k with k = 0,
// 1 walk one axis, and k < 2 means the d-axis.
constexpr int F = 0, KD = 1, G = 2, KQ = 3; // rotor circuits
// A rotor circuit's resistance beyond this many base impedances is that of a
// circuit the data leave out: the difference of two equal reactances.
constexpr double kAbsentCircuit = 1e9;

std::string NeutralName(int machineNo) {
    std::string name = "NEUT" + std::to_string(machineNo);
    // Names are held to six characters: machine 7 gives NEUT7, machine 123 gives NEUT12.
    if (name.size() > 6)
        name.resize(6);
    return name;
}

} // namespace

// Runs as an argument of the base class constructor, before the object exists, so it must not use
// members and throws its error directly instead of through Refuse. The base then sees one
// three-phase node and, for a star winding, one neutral terminal.
TDrawnData TSolverSM::MachineCopy(const TDrawnData& comp, const TDrawnMachine& machine) {
    TDrawnData c = comp;
    c.NumPhases = 3;
    if (c.Nodes.empty() || c.Nodes.front().PhaseNames.size() != 3)
        throw ESolverError("Synchronous machine " + common::IdOrNoId(comp.Id) +
                           ": its first node has not three phases.");
    c.Nodes.front().Enabled = true;
    if (machine.IsDelta) {
        c.Nodes.resize(1);
    } else {
        c.Nodes.resize(2);
        TDrawnNode& n = c.Nodes[1];
        n.Terminal = "NEUT";
        n.PhaseNames = {NeutralName(machine.MachineNo)};
        n.Enabled = true;
    }
    return c;
}

TSolverSM::TSolverSM(TRunContext& run, const TDrawnData& comp, const TDrawnMachine& machine,
                     const TBuildOptions& options)
    : TSolverComp(run, MachineCopy(comp, machine), options) {
    UseArena("TSolverSM");
    // The control nodes are read from the original comp because the copy given to the base was cut
    // to one or two nodes. The accepted kinds 1 to 29 are the span of codes that ControlVariable
    // tests.
    for (std::size_t n = 3; n < comp.Nodes.size() && n < 8; ++n) {
        const TDrawnNode& node = comp.Nodes[n];
        if (node.Enabled && node.Kind >= 1 && node.Kind <= 29 && !node.PhaseNames.empty())
            controlOutputs_.emplace_back(FoldNodeName(TNodeRef(node.PhaseNames.front(), 0, nullptr, {}, 0).Name),
                                         node.Kind);
    }
    delta_ = machine.IsDelta;
    MachineNo = machine.MachineNo;
    firstNodeRawName_ = machine.FirstNodeRawName;
    NumPhases = 3;
    Phasors().assign(3, TComplex{});
    PShare = QShare = 1;
    Dynamic = HasEvents = Recorded = true;

    // The data the conversion divides by, checked before any division.
    if (GetData(4) < 2)
        Refuse("the number of poles (data 4) is below 2");
    // A machine's poles come in pairs: an odd or broken count has no
    // machine, and rounding it would run another one.
    if (const double poles = GetData(4); std::fmod(poles, 2) != 0)
        Refuse("the number of poles (data 4), " + General(poles) + ", is not an even whole number");
    if (GetData(1) == 0)
        Refuse("the rated frequency (data 1) is zero");
    if (GetData(2) == 0)
        Refuse("the rated power (data 2) is zero");
    if (GetData(28) == 0)
        Refuse("the field current (data 28) is zero");
    // delta_ and firstNodeRawName_ must be set by now: the conversion uses the first for the field
    // ratio and the second in its warning.
    ConvertMachineData();
    // Base impedance: 20 for data 3 and 100 for data 2 give 20² / 100 = 4 Ω, so a per-unit neutral
    // resistance of 0.01 becomes 0.04 Ω.
    const double zb = GetData(3) * GetData(3) / GetData(2);
    Rn = zb * GetData(18);
    Ln = zb * GetData(19) / (2 * kPi * GetData(1));
    PolePairs = RoundHalfEven(GetData(4) / 2);
    SetStateCount(3);

    if (!delta_) {
        TNodeRef* neutral = NodeRefs[U(NeutralTerminal())];
        if (std::fabs(Rn) <= 1e-12 && std::fabs(Ln) <= 1e-12) {
            // A solidly grounded neutral: the terminal is ground itself.
            neutral->Name.clear();
            neutral->Kind = 14;
        } else {
            // A neutral impedance lives in a branch owned by the machine and not by the network's
            // list. RegisterNodes, BindRows, Prepare, StampPhasor, InitFromPhasors, TimeStep and
            // Interpolate therefore pass their calls on to it.
            NeutralBranch = std::make_unique<TSolverBranch>(run, TCompName::cnRLC, 1, std::vector<double>{Rn, Ln, 0.0});
            NeutralBranch->AddNodeRefs(std::vector<std::string>{neutral->Name, std::string{}});
        }
    }

    const int masses = std::max(RoundHalfEven(GetData(40)), 1);
    Shaft = std::make_unique<TMasses>(masses, RoundHalfEven(GetData(41)), RoundHalfEven(GetData(42)));
    TMasses& s = *Shaft;
    for (int k = 0; k < masses; ++k) {
        // Six data items belong to a mass, starting at 43: mass 0 uses 43 to 48 and mass 1 uses 49
        // to 54.
        const int b = 43 + 6 * k;
        if (U(k) < machine.MassOutputs.size()) {
            s.AngleOut[U(k)] = machine.MassOutputs[U(k)][0];
            s.SpeedOut[U(k)] = machine.MassOutputs[U(k)][1];
            s.TorqueOut[U(k)] = machine.MassOutputs[U(k)][2];
        }
        s.InertiaMatrix(k, k) = 1e6 * GetData(b + 1);
        s.DampingMatrix(k, k) += GetData(b + 3) + GetData(b + 2);
        // The section data stand at the end of the previous mass's group. For k = 1, b is 49, so
        // the mutual damping is data 47 and the spring data 48.
        if (k >= 1)
            s.AddSection(k, GetData(b - 2), 1e6 * GetData(b - 1));
        // Balances the deviation damping of data b + 2 at synchronous speed, where the matrix term
        // D·ω would otherwise brake. At 50 Hz with 2 pole pairs that speed is 157.08 rad/s.
        s.DevDampingTorque[U(k)] = 2 * kPi * GetData(1) * GetData(b + 2) / PolePairs;
        s.TorqueShare[U(k)] = GetData(b);
    }
    // Data 39 equal to zero selects other units for the shaft data. The whole matrices are
    // converted after the sections are in, so the off-diagonal couplings scale together with the
    // diagonals.
    if (RoundHalfEven(GetData(39)) == 0) {
        for (int r = 0; r < masses; ++r)
            for (int c = 0; c < masses; ++c) {
                s.DampingMatrix(r, c) *= 1.3558179483314;
                s.StiffnessMatrix(r, c) *= 1.3558179483314;
                s.InertiaMatrix(r, c) *= 0.0421401101;
            }
        // The speed-deviation damping gives no torque at synchronous speed
        // in either unit system.
        for (double& t : s.DevDampingTorque)
            t *= 1.3558179483314;
    }
    // Needs the finished, converted matrices, since the check looks at inertias and springs.
    if (const std::string why = s.DataProblem(); !why.empty())
        Refuse(why);
    WarnTypingSlips();
}

void TSolverSM::WarnTypingSlips() {
    // Time constants in the wrong order and a negative Canay reactance still
    // give circuits that store and dissipate energy (the gate above holds
    // that): they run as typed, and the user is told which items look
    // slipped.
    const bool open = RoundHalfEven(GetData(23)) == 2;
    const std::string head = "Synchronous machine " + common::IdOrNoId(Id) + " at node " +
                             (NodeCount() > 0 ? NodeRefs.front()->Name : std::string()) + ": ";
    const std::string o = open ? "o" : "";
    const struct {
        int slow, fast;
        const char* axis;
    } pairs[] = {{13, 15, "d"}, {14, 16, "q"}};
    // Only a strictly longer subtransient constant is reported: 0.9 s in data 15 against 0.05 s in
    // data 13 logs the d-axis line, while equal values log nothing. The data themselves are not
    // changed.
    for (const auto& p : pairs) {
        const double t1 = GetData(p.slow), t2 = GetData(p.fast);
        if (t2 > t1)
            LogWarning(head + "T''" + p.axis + o + " (" + (p.fast == 15 ? "Td_st" : "Tq_st") + ", data " +
                           std::to_string(p.fast) + ") " + ShortNumber(t2) + " s is above T'" + p.axis + o + " (" +
                           (p.slow == 13 ? "Td_t" : "Tq_t") + ", data " + std::to_string(p.slow) + ") " +
                           ShortNumber(t1) + " s: the subtransient time constant is the shorter one. The machine "
                           "runs with the circuits these values give; swap them if they were typed in the wrong "
                           "places.",
                       true);
    }
    const double xc = GetData(20), xl = GetData(8);
    if (xc < 0)
        LogWarning(head + "Xc (data 20) " + ShortNumber(xc) +
                       " pu is below 0: Canay's characteristic reactance lies near the leakage reactance Xl (data 8) " +
                       ShortNumber(xl) + " pu. The machine runs with the field-damper coupling this value gives.",
                   true);
}

TSolverSM::~TSolverSM() = default;

void TSolverSM::Refuse(const std::string& what) const {
    const std::string node = NodeCount() > 0 ? NodeRefs.front()->Name : std::string{};
    throw ESolverError("Synchronous machine " + common::IdOrNoId(Id) +
                       (node.empty() ? std::string{} : " at node " + node) + ": " + what + ".");
}

// Given one pair of time constants, open- or short-circuit, finds the other pair for one axis. All
// four results are returned multiplied by the rated angular frequency. The first of a pair is the
// transient constant, the second the subtransient one.
void TSolverSM::ConvertTimeConstants(int axis, double x, double xt, double xst, double t1, double t2,
                                     bool openCircuit, double& to1, double& to2, double& ts1, double& ts2) {
    const std::string name(axis == 0 ? "d" : "q");
    const std::string items = axis == 0 ? "data 9 and 11" : "data 10 and 12";
    if (xt == 0 || xst == 0)
        Refuse("a transient or subtransient reactance of the " + name + "-axis (" + items + ") is zero");
    // Times become radians: 1 s at 50 Hz is 314.16. A per-unit reactance divided by such a time is
    // then directly a per-unit resistance.
    const double w = OmegaRated;
    // Both branches solve the same two relations: m·ts1 + k·ts2 = to1 + to2, and ts1·ts2·x/xst =
    // to1·to2. With x = 2, xt = 0.4 and xst = 0.2, k = 1 − 5 + 10 = 6 and m = 5.
    const double k = 1 - x / xt + x / xst;
    const double m = x / xt;
    if (openCircuit) {
        to1 = w * t1;
        to2 = w * t2;
        const double s = to1 + to2;
        const double c = to1 * to2 * xst / xt;
        double disc = s * s - 4 * k * c;
        if (disc < 0) {
            std::string line = "WARNING! Conversion to open-circuit time constants in ";
            line += name;
            line += "-axis failed. Machine connected to ";
            line += firstNodeRawName_;
            LogLine(line);
            NoteNotAsDrawn(line);
            // With the root set to zero the run continues on ts2 = s / (2k) and ts1 = s / (2m).
            // These still satisfy the sum relation, but no longer the product; hence the note to
            // the user.
            disc = 0;
        }
        if (k == 0 || m == 0)
            Refuse("the reactances of the " + name + "-axis give no short-circuit time constants");
        ts2 = (s - std::sqrt(disc)) / (2 * k);
        ts1 = (s + std::sqrt(disc)) / (2 * m);
    } else {
        ts1 = w * t1;
        ts2 = w * t2;
        // b is the sum and c the product of the open-circuit constants, found as roots of one
        // quadratic. With m = 5, k = 6, x/xst = 10, ts1 = 5 and ts2 = 1: b = 31, c = 50, and the
        // roots are about 29.29 and 1.71.
        const double b = ts1 * m + k * ts2;
        const double c = ts1 * ts2 * x / xst;
        const double rad = b * b - 4 * c;
        if (rad < 0)
            Refuse("the short-circuit time constants of the " + name +
                   "-axis give no open-circuit ones (negative radicand)");
        to1 = (std::sqrt(rad) + b) / 2;
        to2 = (b - std::sqrt(rad)) / 2;
    }
}

// Works in per unit until both axes have their rotor branches, then scales to ohms and henries.
// The results still describe a star-equivalent rotor; Prepare applies the delta scaling later.
void TSolverSM::ConvertMachineData() {
    OmegaRated = 2 * kPi * GetData(1);
    const double w = OmegaRated;
    const double xd = GetData(6), xq = GetData(7);
    const bool open = RoundHalfEven(GetData(23)) == 2;
    double tdo1 = 0, tdo2 = 0, td1 = 0, td2 = 0, tqo1 = 0, tqo2 = 0, tq1 = 0, tq2 = 0;
    ConvertTimeConstants(0, xd, GetData(9), GetData(11), GetData(13), GetData(15), open, tdo1, tdo2, td1, td2);
    ConvertTimeConstants(1, xq, GetData(10), GetData(12), GetData(14), GetData(16), open, tqo1, tqo2, tq1, tq2);
    const double xl = GetData(8);
    const double xad = xd - xl;
    const double xaq = xq - xl;
    const double xc = GetData(20);
    // Xd − Xc is the divisor both in xkf, where it appears as xad + xl − xc, and in FieldRatio.
    if (xd - xc == 0)
        Refuse("Xd - Xc (data 6 - data 20) is zero");
    if (xad == 0 || xaq == 0)
        Refuse("a synchronous reactance (data 6 or 7) equals the leakage reactance (data 8)");
    // Extra reactance that field and damper share with each other but not with the stator. It is
    // zero when xc equals xl. With xd = 1.8, xl = 0.2 and xc = 0.3 it is 0.1 · 1.6 / 1.5 = 0.107.
    const double xkf = (xc - xl) * xad / (xad + xl - xc);

    // d-axis: field and damper.
    double so = tdo1 + tdo2, ss = td1 + td2, po = tdo1 * tdo2, ps = td1 * td2;
    if (so == ss)
        Refuse("the d-axis open- and short-circuit time constants have equal sums");
    // a is the parallel value of the two rotor resistances: 1/r1 + 1/r2 below comes to 1/a.
    // Likewise cd is (x1 + x2) / (r1 + r2).
    const double a = xad * xad / xd / (so - ss);
    const double bd = (ss * xd - so * xl) / xad - xkf / a;
    const double cd = (po - ps) / (so - ss);
    const double dd = (xd * ps - xl * po) / xad - xkf * cd / a;
    if (bd * bd - 4 * dd < 0)
        Refuse("the d-axis data give no rotor circuits (negative radicand)");
    // The roots of t² − bd·t + dd = 0 are the branches' own ratios x/r, and rd is the gap between
    // them. With bd = 5, dd = 4, cd = 2 and a = 0.5: rd = 3, r1 = 0.75, x1 = 3, r2 = 1.5 and x2 =
    // 1.5, giving ratios of 4 and 1.
    const double rd = std::sqrt(bd * bd - 4 * dd);
    const double r1 = 2 * a * rd / (bd - 2 * cd + rd), x1 = (rd + bd) * r1 / 2;
    const double r2 = 2 * a * rd / (2 * cd - bd + rd), x2 = (bd - rd) * r2 / 2;
    double rf = 0, xf = 0, rkd = 0, xkd = 0;
    // The algebra does not say which branch is the field. The one with the longer open-circuit
    // time constant, its total reactance over its resistance, is taken as the field and the other
    // as the damper.
    if ((xad + xkf + x1) / r1 <= (xad + xkf + x2) / r2) {
        rf = r2, xf = x2, rkd = r1, xkd = x1;
    } else {
        rf = r1, xf = x1, rkd = r2, xkd = x2;
    }

    // q-axis: circuits g and kq.
    so = tqo1 + tqo2, ss = tq1 + tq2, po = tqo1 * tqo2, ps = tq1 * tq2;
    if (so == ss)
        Refuse("the q-axis open- and short-circuit time constants have equal sums");
    // Same solution as on the d-axis, without the xkf terms because the q-axis has no shared
    // reactance of that kind. No sorting follows: g keeps the root with the larger x/r.
    const double aq = xaq * xaq / ((so - ss) * xq);
    const double bq = (ss * xq - so * xl) / xaq;
    const double dq = (xq * ps - xl * po) / xaq;
    const double cq = (po - ps) / (so - ss);
    if (bq * bq - 4 * dq < 0)
        Refuse("the q-axis data give no rotor circuits (negative radicand)");
    const double rq = std::sqrt(bq * bq - 4 * dq);
    const double rg = 2 * aq * rq / (bq - 2 * cq + rq), xg = (rq + bq) * rg / 2;
    const double rkq = 2 * aq * rq / (2 * cq - bq + rq), xkq = (bq - rq) * rkq / 2;

    // From here on everything is in ohms and henries. With zb = 4 Ω at 50 Hz, a reactance of 0.2
    // per unit becomes 0.2 · 4 / 314.16 = 2.55 mH.
    const double zb = GetData(3) * GetData(3) / GetData(2);
    Ra = GetData(5) * zb;
    Ll = xl * zb / w;
    Lad = xad * zb / w;
    Laq = xaq * zb / w;
    L0 = GetData(17) * zb / w;
    Lkf = xkf * zb / w;
    LfLeak = xf * zb / w;
    LkdLeak = xkd * zb / w;
    LgLeak = xg * zb / w;
    LkqLeak = xkq * zb / w;
    Rf = rf * zb;
    Rkd = rkd * zb;
    Rg = rg * zb;
    Rkq = rkq * zb;
    // Links the internal rotor quantities to the real field winding. Data 3 = 20, xd − xc = 1.5
    // and data 28 = 1000 give 20000 / 1500 = 13.33. Currents are divided by it and voltages
    // multiplied on output, which keeps their product, the power, unchanged.
    FieldRatio = 1000 * GetData(3) / ((xd - xc) * GetData(28));
    if (delta_)
        FieldRatio *= std::sqrt(3.0);
    // Catches infinities and NaN from the divisions above. The sign test that follows compares
    // with < and >, which are false for NaN, so such a value would pass through it unnoticed.
    for (double v : {Ra, Ll, Lad, Laq, L0, Lkf, LfLeak, LkdLeak, LgLeak, LkqLeak, Rf, Rkd, Rg, Rkq, FieldRatio})
        if (!std::isfinite(v))
            Refuse("the reactances and time constants (data 5 to 20) give no model");

    // A circuit the data leave out (X' = X on the q-axis of a salient-pole
    // machine) has an infinite resistance and leakage; round-off gives them
    // either sign, and the limit of data that exist is the positive one.
    for (auto [r, l] : {std::pair{&Rf, &LfLeak}, std::pair{&Rkd, &LkdLeak}, std::pair{&Rg, &LgLeak},
                        std::pair{&Rkq, &LkqLeak}})
        if (*r < 0 && *l < 0 && -*r > kAbsentCircuit * zb) {
            *r = -*r;
            *l = -*l;
        }

    // The circuit must be a machine that stores and dissipates energy; the
    // conversion takes any numbers, and reactances or time constants that
    // belong to no machine give coils of negative resistance or inductance.
    const std::string dAxis = "Xd, Xd_t, Xd_st, Xl and Xc with Td_t and Td_st (data 6, 9, 11, 8, 20, 13, 15)";
    const std::string qAxis = "Xq, Xq_t, Xq_st and Xl with Tq_t and Tq_st (data 7, 10, 12, 8, 14, 16)";
    TMachineGate gate;
    gate.Resistance("armature", Ra, "Ra (data 5)");
    gate.Resistance("field", Rf, dAxis);
    gate.Resistance("d-axis damper", Rkd, dAxis);
    gate.Resistance("first q-axis circuit's", Rg, qAxis);
    gate.Resistance("second q-axis circuit's", Rkq, qAxis);
    const double ld = Ll + Lad, lf = Lad + Lkf;
    // Rows and columns are stator, field, damper. Field and damper see Lad + Lkf between them, but
    // each sees only Lad towards the stator.
    gate.Inductance("d-axis", {ld, Lad, Lad, Lad, lf + LfLeak, lf, Lad, lf, lf + LkdLeak}, 3, dAxis);
    const double lq = Ll + Laq;
    gate.Inductance("q-axis", {lq, Laq, Laq, Laq, Laq + LgLeak, Laq, Laq, Laq, Laq + LkqLeak}, 3, qAxis);
    gate.Inductance("zero-axis", {L0}, 1, "X0 (data 17)");
    if (gate.Fault())
        Refuse(gate.Fault().Message);
}

// Flux is inductance times the present currents, with no coupling between the d, q and zero axes.
// Call it after new currents are set, or torque and the next histories use old fluxes. Interpolate
// needs no call because it blends the fluxes itself.
void TSolverSM::ComputeFluxes() {
    const auto& L = RotorInductance;
    const auto& M = StatorRotorMutual;
    const auto& i = StatorCurrent;
    const auto& ir = RotorCurrent;
    StatorFlux[D] = AxisInductance[D] * i[D] + M[F] * ir[F] + M[KD] * ir[KD];
    StatorFlux[Q] = AxisInductance[Q] * i[Q] + M[G] * ir[G] + M[KQ] * ir[KQ];
    StatorFlux[Z] = AxisInductance[Z] * i[Z];
    RotorFlux[F] = L[F][F] * ir[F] + M[F] * i[D] + L[F][KD] * ir[KD];
    RotorFlux[KD] = L[F][KD] * ir[F] + M[KD] * i[D] + L[KD][KD] * ir[KD];
    RotorFlux[G] = L[G][G] * ir[G] + M[G] * i[Q] + L[G][KQ] * ir[KQ];
    RotorFlux[KQ] = L[G][KQ] * ir[G] + M[KQ] * i[Q] + L[KQ][KQ] * ir[KQ];
}

bool TSolverSM::ParallelOperation() const { return RoundHalfEven(GetData(25)) > 0; }

// The shares stay at 1 unless this is called. InitFromPhasors multiplies the terminal's active and
// reactive power by them, so data 26 = 0.6 starts the machine with 60 % of the active power.
void TSolverSM::UseParallelShares() {
    PShare = GetData(26);
    QShare = GetData(27);
}

// Adds three unknowns for the currents of the ideal sources that stand for the machine in the
// phasor solution. With LoadFlowRole 1 the currents come from Phasors() instead, so no rows are
// needed. A second call does nothing.
void TSolverSM::AddExtraNodeRefs() {
    if (LoadFlowRole == 1 || extraRefs_ > 0)
        return;
    auto* partner = dynamic_cast<TSolverSM*>(Linked);
    if (partner && partner->HasExtraRows()) {
        // Both machines stand behind the partner's source.
        const int n = partner->NodeCount();
        for (int i = 0; i < 3; ++i)
            AddSharedRef(partner->NodeRefs[U(n - 3 + i)]);
    } else {
        for (int i = 0; i < 3; ++i)
            AddOwnRef(std::make_unique<TNodeRef>(GetNodeName(i + 1), 4, this, std::string{}, 1));
    }
    extraRefs_ = 3;
}

// Relies on the three extra refs being the last ones: with 7 refs they are numbers 4 to 6. Refs
// appended after them would shift the rows.
int32_t TSolverSM::ExtraRowOf(int i) const { return extraRefs_ > 0 ? NodeIndex(NodeCount() - 3 + i) : -1; }

// The far end of winding i. In delta the windings run 0–1, 1–2 and 2–0; in star they all end at
// the neutral.
int32_t TSolverSM::ReturnRow(int i) const { return delta_ ? NodeIndex((i + 1) % 3) : NodeIndex(NeutralTerminal()); }

void TSolverSM::RegisterNodes(TNodeRefList& nodeList) {
    TSolverComp::RegisterNodes(nodeList);
    if (NeutralBranch)
        NeutralBranch->RegisterNodes(nodeList);
}

void TSolverSM::BindRows() {
    TSolverComp::BindRows();
    if (NeutralBranch)
        NeutralBranch->BindRows();
}

void TSolverSM::Prepare() {
    const double dt = Dt();
    if (!(dt > 0))
        Refuse("the time step is not positive");
    // In delta the mutual inductances scale by r and the rotor's own inductances and resistances
    // by r². The quotient M²/L is unchanged, so the stator sees the same rotor, only with rotor
    // currents on another scale.
    const double r = delta_ ? 1 / std::sqrt(3.0) : 1.0;
    const double r2 = r * r;
    const double ld = Lad + Ll, lq = Laq + Ll;
    AxisInductance = {ld, lq, L0};
    const double lfkd = r2 * (Lad + Lkf);
    const double lff = r2 * (Lad + Lkf + LfLeak);
    const double lkdkd = r2 * (Lad + Lkf + LkdLeak);
    const double lgg = r2 * (Laq + LgLeak);
    const double lgkq = r2 * Laq;
    const double lkqkq = r2 * (Laq + LkqLeak);
    // These members are scaled in place, so the axis inductances and the rotor inductances above
    // must be formed first. For a delta machine a second call of Prepare would scale them again.
    Laq *= r;
    Lad *= r;
    Rf *= r2;
    Rkd *= r2;
    Rg *= r2;
    Rkq *= r2;

    // The listing shows reactances referred to the real field winding: rotor self terms carry
    // FieldRatio squared, and mutual terms to the armature carry it once.
    const double kf = FieldRatio, w = OmegaRated;
    const double s = std::sqrt(0.6666666666666666667);
    LogLine("Machine reactances and resistances in ohms. Quantities labeled as inductances are in fact reactances ):");
    const std::pair<double, const char*> lines[] = {
        {kf * kf * w * lff, "   Lf   =self-inductance of the field winding;"},
        {s * w * Lad * kf, "   Laf  =mutual inductance between field and armature;"},
        {kf * kf * w * lfkd, "   Lfkd =mutual inductance between field and damper;"},
        {(ld - lq) / 3 * w, "   Lm   =variable part of armature self/mutual inductance;"},
        {(ld + lq + L0) / 3 * w, "   Ls   =constant part of armature self inductance;"},
        {(L0 / 2 - (L0 + ld + lq) / 6) * w, "   Ms   =constant part of armature mutual inductance;"},
        {s * w * Lad * kf, "   Lakd =mutual inductance from armature phase-a to damper;"},
        {kf * kf * w * lkdkd, "   LKd  =self-inductance of d-axis damper winding;"},
        {kf * kf * w * lgg, "   Lg   =self-inductance of circuit 1 of the q-axis;"},
        {s * w * Laq * kf, "   Lag  =mutual inductance, q-axis circuit 1 to armature;"},
        {kf * kf * w * lgkq, "   Lgkq =mutual inductance, q-axis circuit 1 to circuit 2;"},
        {s * w * Laq * kf, "   Lakq  =mutual inductance, q-axis circuit 1 to armature;"},
        {kf * kf * w * lkqkq, "   Lkq  =self-inductance of circuit 2 of the q-axis;"},
        {Rn, "   Rn   =resistance of the neutral point;"},
        {Ln * w, "   Ln   =inductance of the neutral point;"},
        {kf * kf * Rf, "   Rf   =resistance of the field winding;"},
        {Ra, "   Ra   =resistance of the armature winding;"},
        {kf * kf * Rkd, "   Rkd  =resistance of the damper winding;"},
        {kf * kf * Rg, "   Rg   =resistance of circuit 1 of the q-axis;"},
        {kf * kf * Rkq, "   Rkq  =resistance of circuit 2 of the q-axis;"},
    };
    for (const auto& [value, legend] : lines)
        LogLine(cardfield::CardReal(12, false, true, value) + legend);

    RotorCurrent = {};
    RotorVoltage = {};
    StatorRotorMutual = {Lad, Lad, Laq, Laq};
    // The trapezoidal rule turns an inductance L into a step resistance 2L/dt: 1 mH at 50 µs gives
    // 40 Ω.
    for (int k = 0; k < 4; ++k)
        StatorRotorMutualDt[U(k)] = (2 / dt) * StatorRotorMutual[U(k)];
    for (int a = 0; a < 3; ++a)
        AxisResistance[U(a)] = (2 / dt) * AxisInductance[U(a)] + Ra;
    RotorResistance = {};
    RotorResistance[F][F] = Rf;
    RotorResistance[KD][KD] = Rkd;
    RotorResistance[G][G] = Rg;
    RotorResistance[KQ][KQ] = Rkq;
    RotorInductance = {};
    RotorInductance[F][F] = lff;
    RotorInductance[F][KD] = RotorInductance[KD][F] = lfkd;
    RotorInductance[KD][KD] = lkdkd;
    RotorInductance[G][G] = lgg;
    RotorInductance[G][KQ] = RotorInductance[KQ][G] = lgkq;
    RotorInductance[KQ][KQ] = lkqkq;

    std::array<std::array<double, 4>, 4> m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[U(i)][U(j)] = (2 / dt) * RotorInductance[U(i)][U(j)] + RotorResistance[U(i)][U(j)];
    // Since d and q circuits do not couple, the 4×4 step matrix falls into two 2×2 blocks, which
    // are inverted in closed form below.
    const double detD = m[F][F] * m[KD][KD] - m[F][KD] * m[F][KD];
    const double detQ = m[G][G] * m[KQ][KQ] - m[G][KQ] * m[G][KQ];
    // The determinant is compared with the size of its own terms, so the test does not depend on
    // units or step length. The negated comparison also refuses NaN.
    const double scaleD = std::fabs(m[F][F] * m[KD][KD]) + m[F][KD] * m[F][KD];
    const double scaleQ = std::fabs(m[G][G] * m[KQ][KQ]) + m[G][KQ] * m[G][KQ];
    if (!(std::fabs(detD) > 1e-14 * scaleD) || !(std::fabs(detQ) > 1e-14 * scaleQ))
        Refuse("its rotor step matrix is singular");
    RotorInvD = {{{m[KD][KD] / detD, -m[F][KD] / detD}, {-m[KD][F] / detD, m[F][F] / detD}}};
    RotorInvQ = {{{m[KQ][KQ] / detQ, -m[G][KQ] / detQ}, {-m[KQ][G] / detQ, m[G][G] / detQ}}};
    for (int j = 0; j < 2; ++j) {
        RotorCouplingD[U(j)] = StatorRotorMutualDt[F] * RotorInvD[0][U(j)] + StatorRotorMutualDt[KD] * RotorInvD[1][U(j)];
        RotorCouplingQ[U(j)] = StatorRotorMutualDt[G] * RotorInvQ[0][U(j)] + StatorRotorMutualDt[KQ] * RotorInvQ[1][U(j)];
    }
    // Eliminating the rotor currents leaves one resistance per axis: the stator's own less what
    // the rotor circuits take off. With 10 Ω, couplings of 0.5 and mutual terms of 4 Ω, it is 10 −
    // (2 + 2) = 6 Ω.
    RdEq = AxisResistance[D] - (RotorCouplingD[0] * StatorRotorMutualDt[F] + RotorCouplingD[1] * StatorRotorMutualDt[KD]);
    RqEq = AxisResistance[Q] - (RotorCouplingQ[0] * StatorRotorMutualDt[G] + RotorCouplingQ[1] * StatorRotorMutualDt[KQ]);
    if (RdEq == 0 || RqEq == 0 || (!delta_ && AxisResistance[Z] == 0))
        Refuse("its step resistances are zero");
    // One conductance for both axes makes the phase matrix independent of the rotor angle, so the
    // network matrix can stay constant. For RdEq = 3 and RqEq = 1 it is 0.5, while the axes' own
    // values are 0.333 and 1.
    const double g = 2 / (RdEq + RqEq);
    const double g0 = delta_ ? 0.0 : 1 / AxisResistance[Z];
    AxisConductance = {g, g, g0};
    if (!Shaft->PrepareStep(dt))
        Refuse("the step matrix of its shaft is singular");
    // Star with g = 0.5 and g0 = 0.8 gives 0.6 on the diagonal and 0.1 beside it. In delta a phase
    // touches two windings, hence 2g and −g: 1 and −0.5, and a row sums to zero.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            PhaseConductance[U(i)][U(j)] = delta_ ? (i == j ? 2 * g : -g) : (g0 - g) / 3 + (i == j ? g : 0.0);
    if (NeutralBranch)
        NeutralBranch->Prepare();
}

bool TSolverSM::StampPhasor(TCSparseMatrix& y, TCVector& in, double freq, bool flag) {
    if (LoadFlowRole != 1) {
        for (int i = 0; i < 3; ++i) {
            const int32_t e = ExtraRowOf(i);
            const int32_t t = NodeIndex(i);
            const int32_t n = ReturnRow(i);
            // The source current is the unknown e. It enters the current balance at both ends of
            // the winding, while row e fixes the voltage between those ends.
            y.SetValue(t, e, TComplex{1.0});
            y.SetValue(n, e, TComplex{-1.0});
            if (delta_ && i == 2) {
                // Three sources around the delta would fix one voltage
                // twice and leave the current around it open: the last row
                // holds that current at zero instead, and the third
                // voltage follows from the other two.
                for (int k = 0; k < 3; ++k)
                    y.SetValue(e, ExtraRowOf(k), TComplex{1.0});
                if (e >= 0 && static_cast<std::size_t>(e) < in.size())
                    in[U(e)] = TComplex{};
                continue;
            }
            y.SetValue(e, t, TComplex{1.0});
            y.SetValue(e, n, TComplex{-1.0});
            // A delta winding lies between two phases, so its voltage is √3 times the phase value
            // and 30° ahead: 1000 V at 0° becomes 1732 V at 30°.
            if (e >= 0 && static_cast<std::size_t>(e) < in.size())
                in[U(e)] = delta_ ? Polar(std::sqrt(3.0) * GetData(21), (GetData(22) + 30 - 120.0 * i) * kPi / 180)
                                  : Polar(GetData(21), (GetData(22) - 120.0 * i) * kPi / 180);
        }
    }
    if (NeutralBranch)
        NeutralBranch->StampPhasor(y, in, freq, flag);
    return true;
}

// Sets the steady state from the phasor solution: terminal currents, then rotor angle, axis
// currents, field current, torques and shaft twist. The steps depend on one another in this order.
// Prepare must have run, because the inductances it forms are used here.
void TSolverSM::InitFromPhasors(const TCVector& v, double omega, double dt) {
    const double w = omega;
    const TComplex a = Polar(1.0, 2 * kPi / 3);
    const TComplex a2 = a * a;
    std::array<TComplex, 3> j{}, u{};
    for (int i = 0; i < 3; ++i) {
        j[U(i)] = LoadFlowRole == 1 ? TComplex{} - Phasors()[U(i)] : At(v, ExtraRowOf(i));
        u[U(i)] = At(v, NodeIndex(i)) - At(v, ReturnRow(i));
    }
    const TComplex third{1.0 / 3, 0};
    // The symmetrical components, with the sign turned because j flows into the machine and the
    // stator currents are counted out of it.
    TComplex i1 = TComplex{} - (j[0] + a * j[1] + a2 * j[2]) * third;
    const TComplex i2 = TComplex{} - (j[0] + a2 * j[1] + a * j[2]) * third;
    const TComplex i0 = TComplex{} - (j[0] + j[1] + j[2]) * third;
    const TComplex s = u[0] * CConj(i1);
    // Scales the power at the terminal and converts it back to a current. With both shares at 1
    // the current comes back unchanged.
    const TComplex shared{PShare * s.Re, QShare * s.Im};
    i1 = CConj(shared / u[0]);
    const double lq = AxisInductance[Q], ld = AxisInductance[D];
    // The voltage behind Ra and the q-axis reactance lies on the q-axis in steady state, so its
    // angle locates the rotor before id and iq are known. The d-axis angle used by Park is 90°
    // further on.
    const TComplex e = u[0] + TComplex{Ra, w * lq} * i1;
    const double delta = CArg(e);
    ParkMatrix(delta + kPi / 2);
    // Peak phase phasors become power-invariant axis values: 100 V peak gives 122.5 V.
    const double k = std::sqrt(1.5);
    const TComplex turn = Polar(1.0, -delta);
    const double vq = k * (u[0] * turn).Re;
    const TComplex ir = i1 * turn;
    const double iq = k * ir.Re;
    const double id = k * ir.Im;
    StatorCurrent = {id, iq, delta_ ? 0.0 : std::sqrt(3.0) * i0.Re};
    RotorCurrent = {};
    // Solves the steady q-axis equation vq = w·(ld·id + M·if) − Ra·iq for the field current. The
    // other rotor circuits start at zero, as nothing is induced in them at constant flux.
    RotorCurrent[F] = (Ra * iq + vq - w * ld * id) / (w * StatorRotorMutual[F]);
    ComputeFluxes();
    const int p = PolePairs;
    Shaft->ElecTorque = p * (StatorFlux[D] * iq - StatorFlux[Q] * id);
    if (CAbs(i2) > 0.01 * CAbs(i1))
        LogWarning("Synchronous machine " + common::IdOrNoId(Id) + " at node " +
                   GetNodeName(1) + " starts with a negative-sequence current of " + std::to_string(CAbs(i2)) +
                   " A against " + std::to_string(CAbs(i1)) +
                   " A positive sequence; its initial state takes the positive sequence only.");
    // With all three values equal, the predictor in TimeStep returns the same current, so the
    // first step sees no false change.
    StatorCurrentOld = StatorCurrentOlder = StatorCurrent;
    PhaseCurrent = Park.ToPhases(StatorCurrent);
    RotorVoltage = {};
    RotorVoltage[F] = -Rf * RotorCurrent[F];
    // Field loss divided by the mechanical speed w/p. FindStateChange forms the same torque from
    // field voltage and current, so the start is in balance.
    Shaft->ExcTorque = HasExciter() ? p * Rf * RotorCurrent[F] * RotorCurrent[F] / w : 0.0;
    const double ws = w / p;
    std::fill(Shaft->MassSpeed.begin(), Shaft->MassSpeed.end(), ws);
    std::fill(Shaft->MassSpeedOld.begin(), Shaft->MassSpeedOld.end(), ws);
    std::fill(Shaft->MassSpeedOlder.begin(), Shaft->MassSpeedOlder.end(), ws);
    // InitTwist takes both torques and this rotor angle as given. The mass angles are mechanical,
    // hence the division by the pole pairs.
    Shaft->MassAngle[U(Shaft->RotorIndex)] = (delta + kPi / 2) / p;
    Shaft->InitTwist(ws, dt);
    DqHistoryOld = DqHistory = {};
    StatorFluxOld = StatorFlux;
    RotorCurrentOld = RotorCurrent;
    RotorFluxOld = RotorFlux;
    RotorVoltageOld = RotorVoltage;
    for (int i = 0; i < 3; ++i)
        State[U(i)] = 0;
    if (NeutralBranch)
        NeutralBranch->InitFromPhasors(v, omega, dt);
}

void TSolverSM::ReadTerminalVoltages(const TVector& x) {
    for (int i = 0; i < 3; ++i)
        TerminalVoltage[U(i)] = x.GetValue(NodeIndex(i)) - x.GetValue(ReturnRow(i));
}

// Prepares the source for the coming solution, on pass 0 only; b is the time step. WorkSpace->X
// still holds the previous solution here, which is what the histories need.
int TSolverSM::TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) {
    if (pass > 0)
        return kNoRowChanged;
    const double dt = b;
    ReadTerminalVoltages(*WorkSpace->X);
    if (NeutralBranch)
        NeutralBranch->TimeStep(first, pass, a, b, c, needIteration);
    if (first) {
        TSparseMatrix& y = *WorkSpace->Y;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                y.Add(NodeIndex(i), NodeIndex(j), PhaseConductance[U(i)][U(j)]);
        // The zero-sequence current returns through the neutral. With g = 0.5 and g0 = 0.8 a phase
        // row sums to 0.1 + 0.1 + 0.6 = 0.8, which the −0.8 in the neutral column balances.
        if (!delta_) {
            const int32_t n = NodeIndex(NeutralTerminal());
            const double g0 = AxisConductance[Z];
            for (int i = 0; i < 3; ++i) {
                y.Add(NodeIndex(i), n, -g0);
                y.Add(n, NodeIndex(i), -g0);
            }
            y.Add(n, n, 3 * g0);
        }
    }
    // Park still stands at the angle of the last finished step, so these products must be taken
    // before ParkMatrix turns it to the predicted angle.
    PhaseCurrent = Park.ToPhases(StatorCurrent);
    const TThree flux = Park.ToPhases(StatorFlux);
    // The known half of the trapezoidal rule for v + Ra·i + dλ/dt = 0. Keeping it in phase
    // quantities means the rotation enters through the change of Park's angle, with no separate
    // speed voltage.
    for (int i = 0; i < 3; ++i)
        PhaseHistory[U(i)] = -Ra * PhaseCurrent[U(i)] - TerminalVoltage[U(i)] + (2 / dt) * flux[U(i)];
    for (int k = 0; k < 4; ++k)
        RotorHistory[U(k)] = -RotorResistance[U(k)][U(k)] * RotorCurrent[U(k)] + (2 / dt) * RotorFlux[U(k)] -
                             RotorVoltage[U(k)];
    PredictedSpeed = 2 * RotorSpeed() - RotorSpeedOld();
    PredictedAngle = 2 * RotorAngle() - RotorAngleOld();
    // The weights add up to 1 and continue a straight line exactly: currents of 1, 2 and 3 in
    // successive steps give 3.75 + 1 − 0.75 = 4.
    for (int j = 0; j < 3; ++j)
        PredictedCurrent[U(j)] = 1.25 * StatorCurrent[U(j)] + 0.5 * StatorCurrentOld[U(j)] - 0.75 * StatorCurrentOlder[U(j)];
    ParkMatrix(PolePairs * PredictedAngle);
    // The rotor's share of the source, left over from eliminating the rotor currents. The field
    // voltage is held at its present value over the step.
    TThree e{};
    for (int k = 0; k < 2; ++k) {
        e[D] += (RotorVoltage[U(F + k)] - RotorHistory[U(F + k)]) * RotorCouplingD[U(k)];
        e[Q] += (RotorVoltage[U(G + k)] - RotorHistory[U(G + k)]) * RotorCouplingQ[U(k)];
    }
    const TStatorNorton norton = StatorNorton(Park, e, PhaseHistory, PredictedCurrent, RdEq, RqEq, AxisConductance);
    DqHistory = norton.DqHistory;
    TVector& inj = *WorkSpace->B;
    for (int i = 0; i < 3; ++i) {
        State[U(i)] = norton.Phases[U(i)];
        InjectCurrent(inj, ReturnRow(i), NodeIndex(i), norton.Phases[U(i)]);
    }
    // Lets PortMismatch answer until FindStateChange has taken over the solved step.
    sourcePending_ = true;
    return kNoRowChanged;
}

// The stator current of this step for any terminal voltages u, leaving the state alone. It repeats
// the formula of CurrentsFromVoltages, so the two must change together; Park still stands at the
// predicted angle when PortMismatch calls it.
TThree TSolverSM::OwnStatorCurrent(const TThree& u) const {
    TThree e{};
    for (int k = 0; k < 2; ++k) {
        e[D] += (RotorVoltage[U(F + k)] - RotorHistory[U(F + k)]) * RotorCouplingD[U(k)];
        e[Q] += (RotorVoltage[U(G + k)] - RotorHistory[U(G + k)]) * RotorCouplingQ[U(k)];
    }
    const TThree h = Park.ToAxes(PhaseHistory);
    const TThree vdq = Park.ToAxes(u);
    return {(e[D] + h[D] - vdq[D]) / RdEq, (e[Q] + h[Q] - vdq[Q]) / RqEq, (h[Z] - vdq[Z]) * AxisConductance[Z]};
}

// The network's matrix holds the mean of the two axes' step conductances
// and the source their difference times the predicted currents; a fault
// bends the currents, and for the first steps after it the prediction runs
// over the bend. Once the step is solved the machine states what it sends
// in at the solved voltages, with its own conductance in each axis.
bool TSolverSM::PortMismatch(const TVector& x, TPortMismatch& m) {
    if (!sourcePending_)
        return false;
    TThree u{};
    for (int i = 0; i < 3; ++i)
        u[U(i)] = x.GetValue(NodeIndex(i)) - x.GetValue(ReturnRow(i));
    const TThree own = Park.ToPhases(OwnStatorCurrent(u));
    // What the matrix draws at the ports: the mean conductance in the axes.
    TThree drawn = Park.ToAxes(u);
    for (int a = 0; a < 3; ++a)
        drawn[U(a)] *= AxisConductance[U(a)];
    drawn = Park.ToPhases(drawn);
    // Each axis's own conductance less the mean the matrix holds.
    const TThree excess = {1 / RdEq - AxisConductance[D], 1 / RqEq - AxisConductance[Q], 0.0};
    for (int i = 0; i < 3; ++i) {
        m.Into.push_back(NodeIndex(i));
        m.From.push_back(ReturnRow(i));
        // The network receives State less what the matrix draws, and Delta is what is lacking from
        // the machine's own current. With RdEq equal to RqEq it is zero apart from rounding.
        m.Delta.push_back(own[U(i)] - (State[U(i)] - drawn[U(i)]));
        // Adds row i of the change of Delta with the three port voltages, so the nine slopes are
        // stored row by row. RdEq = 3 and RqEq = 1 give axis excesses of −0.167 and 0.5.
        for (int j = 0; j < 3; ++j) {
            double slope = 0;
            for (int a = 0; a < 3; ++a)
                slope -= Park(i, a) * excess[U(a)] * Park(j, a);
            m.Slope.push_back(slope);
        }
    }
    return true;
}

// Keeps State equal to the current really injected, so that another PortMismatch measures only
// what remains.
void TSolverSM::TakePortCorrection(const double* added, std::size_t count) {
    for (std::size_t i = 0; i < count && i < 3; ++i)
        State[i] += added[i];
}

// Completes the solved step and reports no event times. The old values are saved first, then the
// currents, fluxes and shaft are recomputed from the solved voltages.
bool TSolverSM::FindStateChange(TVector& times, double, double, double dt) {
    times.SetSize(0, false);
    sourcePending_ = false;
    // Older must take Old before Old is overwritten, or the predictor loses its third point.
    StatorCurrentOlder = StatorCurrentOld;
    StatorCurrentOld = StatorCurrent;
    DqHistoryOld = DqHistory;
    StatorFluxOld = StatorFlux;
    RotorVoltageOld = RotorVoltage;
    RotorCurrentOld = RotorCurrent;
    RotorFluxOld = RotorFlux;
    Shaft->ShiftHistory();
    ReadTerminalVoltages(*WorkSpace->X);
    const int p = PolePairs;
    const double ws = OmegaRated / p;
    // The time step turned Park to the predicted angle; each pass turns it
    // to the angle the shaft reached.
    double parkAngle = p * PredictedAngle, passAngle = parkAngle;
    // One pass: currents at the present Park angle, fluxes, torques, a shaft step, then Park at
    // the new angle. passAngle remembers the angle the currents were computed on, for the check
    // after the speed iteration. The histories stay fixed, so a pass can be repeated.
    const auto pass = [&](double predicted) {
        passAngle = parkAngle;
        CurrentsFromVoltages();
        ComputeFluxes();
        const double te = p * (StatorFlux[D] * StatorCurrent[Q] - StatorFlux[Q] * StatorCurrent[D]);
        const double texc =
            HasExciter() ? -RotorVoltage[F] * RotorCurrent[F] / Shaft->MassSpeed[U(Shaft->ExciterIndex)] : 0.0;
        Shaft->AdvanceStep(te, texc, predicted, dt, ws, TPrimeMover::ConstantPower);
        parkAngle = p * RotorAngle();
        ParkMatrix(parkAngle);
        return RotorSpeed();
    };
    const TSpeedIterationResult r = IterateSpeed(PredictedSpeed, pass);
    // A speed that holds to its tolerance can still leave the currents on
    // the predicted angle rather than the one reached, an error of the
    // step's square each step that adds up to one of the first order: the
    // passes go on until the angle holds too.
    for (int extra = 0; extra < kSpeedIterationRepeats &&
                        std::fabs(parkAngle - passAngle) > 1e-12 * std::max(1.0, std::fabs(parkAngle));
         ++extra)
        pass(RotorSpeed());
    if (const std::string line = SpeedIterationLine("synchronous machine", GetNodeName(1), r); !line.empty())
        LogLine(line);
    return false;
}

void TSolverSM::CurrentsFromVoltages() {
    // The machine's own trapezoidal step at the solved terminal voltages,
    // in the axes of the rotor angle this pass stands on: the history
    // turned by that angle, each axis through its own step resistance.
    // The network's source stood on the mean of the two and on a predicted
    // current; taken into the machine's state, that prediction's error
    // would be carried from step to step, and a machine whose
    // subtransient reactances differ would converge in the first order of
    // the step only.
    TThree e{};
    for (int k = 0; k < 2; ++k) {
        e[D] += (RotorVoltage[U(F + k)] - RotorHistory[U(F + k)]) * RotorCouplingD[U(k)];
        e[Q] += (RotorVoltage[U(G + k)] - RotorHistory[U(G + k)]) * RotorCouplingQ[U(k)];
    }
    const TThree h = Park.ToAxes(PhaseHistory);
    const TThree vdq = Park.ToAxes(TerminalVoltage);
    StatorCurrent[D] = (e[D] + h[D] - vdq[D]) / RdEq;
    StatorCurrent[Q] = (e[Q] + h[Q] - vdq[Q]) / RqEq;
    StatorCurrent[Z] = (h[Z] - vdq[Z]) * AxisConductance[Z];
    // With the stator current known, the eliminated rotor currents follow from the two inverted
    // blocks. y is the rotor history less the rotor voltage and the voltage induced by the stator
    // current.
    std::array<double, 4> y{};
    for (int k = 0; k < 4; ++k) {
        const double axis = k < 2 ? StatorCurrent[D] : StatorCurrent[Q];
        y[U(k)] = -StatorRotorMutualDt[U(k)] * axis - RotorVoltage[U(k)] + RotorHistory[U(k)];
    }
    RotorCurrent[F] = RotorInvD[0][0] * y[F] + RotorInvD[0][1] * y[KD];
    RotorCurrent[KD] = RotorInvD[1][0] * y[F] + RotorInvD[1][1] * y[KD];
    RotorCurrent[G] = RotorInvQ[0][0] * y[G] + RotorInvQ[0][1] * y[KQ];
    RotorCurrent[KQ] = RotorInvQ[1][0] * y[G] + RotorInvQ[1][1] * y[KQ];
}

// Moves the state back between the last two steps. A fraction of 0.25 with values 10 now and 6
// before gives 2.5 + 4.5 = 7. StatorCurrent must be blended before StatorCurrentOld, which is
// itself moved back towards the older value.
void TSolverSM::Interpolate(double fraction) {
    const double f = fraction, g = 1 - f;
    const auto blend3 = [&](TThree& x, const TThree& old) {
        for (std::size_t i = 0; i < 3; ++i)
            x[i] = f * x[i] + g * old[i];
    };
    const auto blend4 = [&](std::array<double, 4>& x, const std::array<double, 4>& old) {
        for (std::size_t i = 0; i < 4; ++i)
            x[i] = f * x[i] + g * old[i];
    };
    blend3(StatorCurrent, StatorCurrentOld);
    blend3(StatorCurrentOld, StatorCurrentOlder);
    blend3(DqHistory, DqHistoryOld);
    blend3(StatorFlux, StatorFluxOld);
    blend4(RotorVoltage, RotorVoltageOld);
    blend4(RotorCurrent, RotorCurrentOld);
    blend4(RotorFlux, RotorFluxOld);
    // The shaft goes first, because Park is then set from the blended rotor angle.
    Shaft->Interpolate(fraction);
    ParkMatrix(PolePairs * RotorAngle());
    if (NeutralBranch)
        NeutralBranch->Interpolate(fraction);
}

// The q-axis sum is weighted by Laq/Lad, which accounts for the weaker q-axis of a salient rotor.
// Dividing by FieldRatio expresses the result as a field current.
double TSolverSM::Mmf() const {
    const double dSum = StatorCurrent[D] + RotorCurrent[F] + RotorCurrent[KD];
    const double qSum = StatorCurrent[Q] + RotorCurrent[G] + RotorCurrent[KQ];
    return std::sqrt(dSum * dSum + qSum * qSum * (Lad != 0 ? Laq / Lad : 0.0)) / FieldRatio;
}

double TSolverSM::MmfAngle() const {
    const double dSum = StatorCurrent[D] + RotorCurrent[F] + RotorCurrent[KD];
    const double qSum = StatorCurrent[Q] + RotorCurrent[G] + RotorCurrent[KQ];
    return std::atan2(Laq * qSum, Lad * dSum);
}

// Codes 1 to 17 are electrical quantities and 18 to 29 mechanical ones. A code without a quantity,
// such as 15, gives 0.
double TSolverSM::ControlVariable(int code) const {
    const double kf = FieldRatio;
    switch (code) {
    case 1: return StatorCurrent[D];
    case 2: return StatorCurrent[Q];
    case 3: return StatorCurrent[Z];
    case 4: return RotorCurrent[F] / kf;
    case 5: return RotorCurrent[KD] / kf;
    case 6: return RotorCurrent[G] / kf;
    case 7: return RotorCurrent[KQ] / kf;
    case 8:
    case 9:
    case 10: {
        // The time step has turned Park to the coming rotor angle; the
        // voltages belong to the angle of the update.
        TParkMatrix park;
        park.SetAngle(PolePairs * RotorAngle());
        return park.ToAxes(TerminalVoltage)[U(code - 8)];
    }
    case 11: return RotorVoltage[F] * kf;
    case 12: return Mmf();
    case 13: return MmfAngle();
    case 14: return Shaft->ElecTorque;
    case 16: return StatorFlux[D];
    case 17: return StatorFlux[Q];
    default: break;
    }
    // Three codes belong to a mass, in the order angle, speed, torque. Code 22 gives (22 − 18) / 3
    // = 1 with remainder 1: the speed of the second mass. Masses beyond the shaft give 0.
    if (code < 18 || code > 29)
        return 0;
    const int mass = (code - 18) / 3;
    const auto m = static_cast<std::size_t>(mass);
    if (mass >= Shaft->Count)
        return 0;
    switch ((code - 18) % 3) {
    case 0: return Shaft->MassAngle[m];
    case 1: return Shaft->MassSpeed[m];
    default: return mass + 1 < Shaft->Count ? Shaft->SectionTorqueFromState(mass) : 0.0;
    }
}

void TSolverSM::RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double, uint8_t) {
    const int requests = RoundHalfEven(GetData(38));
    const std::string head = "S" + std::to_string(MachineNo);
    const double kf = FieldRatio;
    const auto& i = StatorCurrent;
    const auto& ir = RotorCurrent;
    PhaseCurrent = Park.ToPhases(StatorCurrent);
    struct Out {
        const char* suffix;
        double value;
    };
    const Out electrical[15] = {
        {":ID", i[D]},
        {":IQ", i[Q]},
        {":I0", i[Z]},
        {":If", ir[F] / kf},
        {":IKD", ir[KD] / kf},
        {":IG", ir[G] / kf},
        {":IKQ", ir[KQ] / kf},
        {":IA", PhaseCurrent[0]},
        {":IB", PhaseCurrent[1]},
        {":IC", PhaseCurrent[2]},
        {":EFD", RotorVoltage[F] * kf},
        {":MFORCE", Mmf()},
        {":MANG", MmfAngle()},
        {":TGEN", Shaft->ElecTorque * 1e-6},
        {":TEXC", Shaft->ExcTorque * 1e-6},
    };
    std::vector<float> values;
    std::vector<std::string> newNames;
    const auto put = [&](const std::string& name, double value) {
        values.push_back(static_cast<float>(value));
        if (addNames)
            newNames.push_back(name);
    };
    // Data 38 is a bit mask over the table above, lowest bit first: 5 selects :ID and :I0. The
    // exciter torque is skipped without an exciter mass even when asked for.
    for (int k = 1; k <= 15; ++k) {
        if (((requests >> (k - 1)) & 1) == 0 || (k == 15 && !HasExciter()))
            continue;
        put(head + electrical[k - 1].suffix, electrical[k - 1].value);
    }
    const double sync = 2 * kPi * GetData(1) / PolePairs;
    TMasses& s = *Shaft;
    s.SectionTorquesFromState();
    for (int m = 0; m < s.Count; ++m) {
        const std::string n = std::to_string(m + 1);
        // Angles are given in mechanical degrees after taking off the synchronous rotation, and
        // speeds as the deviation from synchronous, so a steady machine records constant values.
        if (s.AngleOut[U(m)])
            put(head + ":ANG " + n, (s.MassAngle[U(m)] - t * sync) * 180 / kPi);
        if (s.SpeedOut[U(m)])
            put(head + ":VEL " + n, s.MassSpeed[U(m)] - sync);
        if (s.TorqueOut[U(m)] && m + 1 < s.Count)
            put(head + ":TRQ " + n, s.SectionTorque[U(m)] * 1e-6);
    }
    RecordBuffer() = std::move(values);
    if (addNames && names)
        names->insert(names->end(), newNames.begin(), newNames.end());
}

} // namespace rz::solver
