/*
 * Models a universal machine with up to five rotor coils, split over a d- and a q-axis, as a
 * source behind a constant conductance matrix. Construction checks the data, and Prepare turns
 * them into the constants of a trapezoidal step. StampPhasor and InitFromPhasors then find the
 * steady state the run starts from. In each step TimeStep builds histories and injects a source
 * for a predicted rotor angle; after the network is solved, FindStateChange recomputes the
 * currents from the solved voltages and iterates them with the shaft. These methods share the Park
 * matrix, whose angle moves between them, so their order matters.
 */
#include "SolverUM.h"

#include "common/ComponentName.h"
#include "numerics/NumberText.h"
#include "solver/CompNames.h"
#include "solver/Stamps.h"
#include "solver/elements/machines/MachineGate.h"
#include "solver/elements/machines/SolverMultiMass.h"
#include "solver/elements/machines/SpeedIteration.h"
#include "solver/ElementMath.h"
#include "solver/elements/machines/StatorAxes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::solver {
namespace {

// The machine type: the digit in the fourth character of the support name.
int TypeOf(const TDrawnData& comp) {
    const std::string name = BareSupportName(comp.SupportName);
    // The length is tested before the fourth character is read, so a short name ends as type -1
    // and is refused below.
    const bool digit = name.size() >= 4 && name[3] >= '0' && name[3] <= '9';
    const int type = digit ? name[3] - '0' : -1;
    if (type != 1 && type != 3 && type != 4 && type != 6 && type != 8) {
        // A name that gives no type is no member's: the deck refuses it in
        // the same words.
        if (!comp.UnknownMember.empty())
            throw ESolverError(comp.UnknownMember);
        throw ESolverError("Universal machine " + common::ComponentHead(comp.Id, name) +
                           ": the built-in solver knows the universal machine types 1, 3, 4, 6 and 8 only.");
    }
    return type;
}

// The data item of rotor coil i's (0-based) resistance or inductance: coils
// 1 to 3 follow the stator's items; coils 4 and 5 sit at 2i + 3, moved by
// `offset` behind the items a longer data list puts first.
int CoilItem(int i, int offset, bool inductance) {
    // The resistance is the first of each pair and the inductance the second: index 2 gives items
    // 25 and 26, and index 3 with offset 0 gives items 9 and 10.
    return (i <= 2 ? 21 + 2 * i : 2 * i + 3 + offset) + (inductance ? 1 : 0);
}

// Reads the 1-based item i straight from the drawing, as MachineCopy runs before the base object
// exists. An item past the end of the list reads as zero, so a missing coupling item counts as
// coupling 0.
double DataOf(const TDrawnData& comp, int i) {
    return i >= 1 && U(i) <= comp.Data.size() ? comp.Data[U(i - 1)] : 0.0;
}

// Inverts the square block of `m` from `first` over `n` rows in place;
// false when it is singular.
bool InvertBlock(std::array<TSolverUM::TCoils, TSolverUM::kMaxCoils>& m, int first, int n) {
    // Gauss-Jordan elimination on the block with the identity matrix to its right. The array
    // allows n up to 5, and because the work is done on a copy, m is unchanged when the inversion
    // fails.
    double a[5][10] = {};
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            a[r][c] = m[U(first + r)][U(first + c)];
        a[r][n + r] = 1;
    }
    // The largest entry of the block makes the pivot test relative: with entries up to 200 a pivot
    // must exceed 2e-12. A block of zeros fails, since 0 is not greater than 0.
    double scale = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            scale = std::max(scale, std::fabs(a[r][c]));
    for (int c = 0; c < n; ++c) {
        // The largest entry left in the column becomes the pivot, which allows a zero on the
        // diagonal and limits rounding errors.
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // The negated comparison also turns a NaN pivot into a failure, which a plain "less than"
        // would let through.
        if (!(std::fabs(a[pivot][c]) > 1e-14 * scale))
            return false;
        if (pivot != c)
            for (int k = 0; k < 2 * n; ++k)
                std::swap(a[c][k], a[pivot][k]);
        // The pivot is held apart because the loop overwrites a[c][c] while the rest of the row
        // still has to be divided by it.
        const double p = a[c][c];
        for (int k = 0; k < 2 * n; ++k)
            a[c][k] /= p;
        for (int r = 0; r < n; ++r)
            if (r != c && a[r][c] != 0) {
                // Held apart for the same reason: the loop brings a[r][c] to zero before it
                // reaches the columns to its right.
                const double f = a[r][c];
                for (int k = 0; k < 2 * n; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            m[U(first + r)][U(first + c)] = a[r][n + c];
    return true;
}

} // namespace

// Builds the drawing the base class is constructed from, so a refusal here comes before any member
// of the machine is set. The nodes come out as stator, shaft and outer node, which puts the stator
// phases at indices 0 to 2, the shaft at 3 and the outer terminals from 4 on.
TDrawnData TSolverUM::MachineCopy(const TDrawnData& comp) {
    TypeOf(comp); // an unknown type is refused before anything is made
    const std::string who = "Universal machine " + common::IdOrNoId(comp.Id);
    if (comp.Nodes.size() < 2 || comp.Nodes[0].PhaseNames.size() != 3 || comp.Nodes[1].PhaseNames.empty())
        throw ESolverError(who + ": it needs a three-phase stator node and a shaft node.");
    const int coupling = RoundHalfEven(DataOf(comp, 2));
    if (coupling < Y || coupling > External)
        throw ESolverError(who + ": its stator coupling (data 2) is not 0 to 3.");
    TDrawnData c = comp;
    c.NumPhases = 3;
    // Stator, shaft node and, by the coupling, the neutral or the three
    // external terminals on the last node; the other nodes of the drawing
    // belong to the deck's coils and initialisation and take no part here.
    std::vector<TDrawnNode> nodes{comp.Nodes[0], comp.Nodes[1]};
    nodes[0].Enabled = nodes[1].Enabled = true;
    // One phase is kept on the shaft node; more would push the outer node away from index 4, where
    // ReturnRow looks for it.
    nodes[1].PhaseNames.resize(1);
    if (coupling == Y || coupling == External) {
        // A star needs one neutral terminal and the external coupling three. The last node may
        // have more phases than that; the surplus is cut off. The delta couplings add no third
        // node.
        const std::size_t want = coupling == Y ? 1 : 3;
        if (comp.Nodes.size() < 3 || comp.Nodes.back().PhaseNames.size() < want)
            throw ESolverError(who + (coupling == Y ? ": its star coupling needs a neutral node."
                                                    : ": its external coupling needs three terminals on its last node."));
        TDrawnNode outer = comp.Nodes.back();
        outer.PhaseNames.resize(want);
        outer.Enabled = true;
        nodes.push_back(std::move(outer));
    }
    c.Nodes = std::move(nodes);
    return c;
}

// The order of reading matters: the coil numbers are checked before the loop that fills the coil
// arrays, and CheckEnergy comes last because it needs all resistances, inductances and coil
// numbers.
TSolverUM::TSolverUM(TRunContext& run, const TDrawnData& comp, const TDrawnUM& machine,
                     const TBuildOptions& options)
    : TSolverComp(run, MachineCopy(comp), options) {
    UseArena("TSolverUM");
    MachineType = TypeOf(comp);
    MachineNo = machine.MachineNo;
    NumPhases = 3;
    Phasors().assign(3, TComplex{});
    Dynamic = HasEvents = Recorded = true;
    Coupling = RoundHalfEven(GetData(2));
    NodeRefs[3]->Kind = 15;
    outer_ = 4;
    PolePairs = RoundHalfEven(GetData(3));
    FreqRounded = RoundHalfEven(GetData(4));
    const int coils = RoundHalfEven(GetData(1));
    // The units digit counts the d-axis coils and the tens digit the q-axis coils: 23 means three
    // d coils and two q coils, which just fits the five places. In the coil arrays the d coils
    // come first and the q coils start at index DCoils.
    DCoils = coils % 10;
    QCoils = coils / 10;
    // Type 4 takes three d coils whatever the digits say, though a negative number is still
    // refused below.
    if (MachineType == 4) {
        DCoils = 3;
        QCoils = 0;
    }
    if (coils < 0 || DCoils + QCoils > kMaxCoils)
        Refuse("its rotor coil numbers (data 1) ask for " + std::to_string(DCoils + QCoils) +
               " coils; it has room for five");
    if (PolePairs < 1)
        Refuse("its number of pole pairs (data 3) is below 1");
    LMUD = GetData(7);
    LMUQ = GetData(8);
    // A zero-axis resistance of 0 is replaced by the d-axis one, so leaving data 15 empty does not
    // give a zero axis without resistance unless Rd is 0 too.
    StatorR = {GetData(17), GetData(19), GetData(15) == 0 ? GetData(17) : GetData(15)};
    StatorL = {GetData(18), GetData(20), GetData(16)};
    // A list of more than 36 items holds coils 4 and 5 at items 37 to 40, a shorter one at items 9
    // to 12.
    const int c = DataCount() > 36 ? 28 : 0;
    for (int i = 0; i < CoilCount(); ++i) {
        CoilR[U(i)] = GetData(CoilItem(i, c, false));
        CoilL[U(i)] = GetData(CoilItem(i, c, true));
    }
    // Percent becomes a fraction: 3 gives 0.03. For machine type 1 the same item is the amplitude
    // of the steady-state sources, and StampPhasor sets the slip back to zero.
    Slip = GetData(35) / 100;
    SetStateCount(3);
    CheckEnergy(c);
}

// The coils of each axis share its magnetising inductance: stator and rotor
// coils of the axis form one inductance matrix, which with the windings'
// resistances must store and dissipate energy, never make it.
void TSolverUM::CheckEnergy(int coilData) const {
    auto coilItems = [&](int i, bool inductance) { return std::to_string(CoilItem(i, coilData, inductance)); };
    TMachineGate gate;
    const char* statorName[3] = {"d-axis stator", "q-axis stator", "zero-axis stator"};
    const char* statorItems[3] = {"Rd (data 17)", "Rq (data 19)", "R0 (data 15, or Rd when R0 is 0)"};
    for (int a = 0; a < 3; ++a)
        gate.Resistance(statorName[a], StatorR[U(a)], statorItems[a]);
    for (int k = 0; k < CoilCount(); ++k)
        gate.Resistance("rotor coil " + std::to_string(k + 1) + "'s", CoilR[U(k)],
                        "R" + std::to_string(k + 1) + " (data " + coilItems(k, false) + ")");
    for (int axis = 0; axis < 2; ++axis) {
        const bool d = axis == 0;
        const double m = d ? LMUD : LMUQ;
        // The coils of this axis are collected together with the names and numbers of their data
        // items, so that a refusal can point at every item that enters the matrix.
        std::vector<int> coils;
        std::string names = d ? "LMUD, Ld" : "LMUQ, Lq", numbers = d ? "7, 18" : "8, 20";
        for (int k = 0; k < CoilCount(); ++k)
            if (IsDCoil(k) == d) {
                coils.push_back(k);
                names += ", L" + std::to_string(k + 1);
                numbers += ", " + coilItems(k, true);
            }
        const std::string items = names + " (data " + numbers + ")";
        const int n = int(coils.size()) + 1;
        // Each entry starts as the shared magnetising inductance, and the diagonal then gains each
        // winding's own part. With LMUD 1, Ld 0.1 and one coil of 0.2 the rows are 1.1, 1 and 1,
        // 1.2.
        std::vector<double> l(U(n * n), m);
        l[0] += StatorL[U(axis)];
        for (int r = 1; r < n; ++r)
            l[U(r * n + r)] += CoilL[U(coils[U(r - 1)])];
        gate.Inductance(d ? "d-axis" : "q-axis", std::move(l), n, items);
    }
    gate.Inductance("zero-axis", {StatorL[Z]}, 1, "L0 (data 16)");
    if (gate.Fault())
        Refuse(gate.Fault().Message);
}

void TSolverUM::Refuse(const std::string& what) const {
    const std::string node = NodeCount() > 0 ? NodeRefs.front()->Name : std::string{};
    throw ESolverError("Universal machine " + common::IdOrNoId(Id) +
                       (node.empty() ? std::string{} : " at node " + node) + ": " + what + ".");
}

// True when the shaft has this machine as its single linked machine. InitFromPhasors then sets the
// shaft's synchronous speed, and FindStateChange advances the shaft.
bool TSolverUM::DrivesShaft() const {
    return MultiMass && MultiMass->LinkedMachines.size() == 1 && MultiMass->LinkedMachines.front() == this;
}

// The four readers below take the mass at RotorIndex of the shared shaft, in mechanical units; the
// electrical angle is PolePairs times the angle. Without a shaft they give zero.
double TSolverUM::RotorSpeed() const {
    return MultiMass ? MultiMass->Shaft->MassSpeed[U(MultiMass->Shaft->RotorIndex)] : 0.0;
}
double TSolverUM::RotorAngle() const {
    return MultiMass ? MultiMass->Shaft->MassAngle[U(MultiMass->Shaft->RotorIndex)] : 0.0;
}
double TSolverUM::RotorSpeedOld() const {
    return MultiMass ? MultiMass->Shaft->MassSpeedOld[U(MultiMass->Shaft->RotorIndex)] : 0.0;
}
double TSolverUM::RotorAngleOld() const {
    return MultiMass ? MultiMass->Shaft->MassAngleOld[U(MultiMass->Shaft->RotorIndex)] : 0.0;
}

// Adds three rows for the currents of the steady-state voltage sources of a type 1 machine. A
// machine with load flow role 1 gets none, as its currents are read from Phasors() instead. The
// count makes a second call do nothing.
void TSolverUM::AddExtraNodeRefs() {
    if (ExtraCount > 0)
        return;
    if (MachineType != 1 || LoadFlowRole == 1)
        return;
    for (int i = 0; i < 3; ++i)
        AddOwnRef(std::make_unique<TNodeRef>(GetNodeName(i + 1), 4, this, std::string{}, 1));
    ExtraCount = 3;
}

// The extra rows are the last three references, so anything added behind them would break this
// lookup. Without extra rows the answer is -1, which StampPhasor tests before it writes to the
// right-hand side.
int32_t TSolverUM::ExtraRowOf(int i) const { return ExtraCount > 0 ? NodeIndex(NodeCount() - 3 + i) : -1; }

// Gives the row at the other end of stator winding i. In DLead the windings lie between phases
// 1-2, 2-3 and 3-1, in DLag between 1-3, 2-1 and 3-2. In a star all three end at the neutral.
int32_t TSolverUM::ReturnRow(int i) const {
    switch (Coupling) {
    case DLead: return NodeIndex((i + 1) % 3);
    case DLag: return NodeIndex((i + 2) % 3);
    case External: return NodeIndex(outer_ + i);
    default: return NodeIndex(outer_);
    }
}

// Computes what stays constant over the run at a fixed time step, and clears the rotor currents
// and voltages. It must run before StampPhasor, InitFromPhasors and TimeStep, which use its
// results and divide by values checked here.
void TSolverUM::Prepare() {
    const double dt = Dt();
    // Written as a negation so that a NaN step is refused as well.
    if (!(dt > 0))
        Refuse("the time step is not positive");
    const bool induction = MachineType == 3 || MachineType == 4;
    // The divisors of the steady state and of the step, found before any
    // division.
    if (induction && Slip == 0)
        Refuse("its slip (data 35) is zero");
    // LMUD is a divisor twice: in the magnetising branch of an induction machine, and in the field
    // current that InitFromPhasors finds for type 1.
    if ((induction || MachineType == 1) && LMUD == 0)
        Refuse("its d-axis magnetising inductance LMUD (data 7) is zero");
    // A coil with neither value would be a branch of zero impedance, whose admittance StampPhasor
    // could not form.
    if (induction)
        for (int k = 0; k < DCoils; ++k)
            if (CoilR[U(k)] == 0 && CoilL[U(k)] == 0)
                Refuse("its rotor coil " + std::to_string(k + 1) + " has neither resistance nor inductance");
    if (MachineType == 1 && DCoils < 1)
        Refuse("a synchronous machine needs a field coil on the d-axis (data 1)");

    RotorCurrent = {};
    RotorVoltage = {};
    StatorRotorMutual = {};
    StatorRotorMutualDt = {};
    for (int k = 0; k < CoilCount(); ++k) {
        StatorRotorMutual[U(k)] = IsDCoil(k) ? LMUD : LMUQ;
        StatorRotorMutualDt[U(k)] = (2 / dt) * StatorRotorMutual[U(k)];
    }
    AxisInductance = {StatorL[D] + LMUD, StatorL[Q] + LMUQ, StatorL[Z]};
    // The trapezoidal rule turns an inductance into a resistance of 2L/dt. With R 0.5, L 0.01 and
    // a step of 1e-4 the sum is 0.5 + 200 = 200.5.
    for (int a = 0; a < 3; ++a)
        AxisResistance[U(a)] = StatorR[U(a)] + (2 / dt) * AxisInductance[U(a)];
    RotorInductance = {};
    // Coils on one axis couple through its whole magnetising inductance, and coils on different
    // axes not at all. The matrix therefore falls into a d block and a q block.
    for (int k = 0; k < CoilCount(); ++k) {
        for (int l = 0; l < CoilCount(); ++l)
            if (IsDCoil(k) == IsDCoil(l))
                RotorInductance[U(k)][U(l)] = IsDCoil(k) ? LMUD : LMUQ;
        RotorInductance[U(k)][U(k)] += CoilL[U(k)];
    }
    RotorInv = {};
    for (int k = 0; k < CoilCount(); ++k)
        for (int l = 0; l < CoilCount(); ++l)
            RotorInv[U(k)][U(l)] = (2 / dt) * RotorInductance[U(k)][U(l)] + (k == l ? CoilR[U(k)] : 0.0);
    // Each block is inverted by itself; an axis without coils is skipped, since an empty block
    // would not make sense as a matrix to test. The zeros between the blocks stay as they are.
    if ((DCoils > 0 && !InvertBlock(RotorInv, 0, DCoils)) || (QCoils > 0 && !InvertBlock(RotorInv, DCoils, QCoils)))
        Refuse("its rotor step matrix is singular");
    // The weight with which each rotor coil's voltage and history act on the stator of its axis
    // once the rotor currents are eliminated.
    RotorCoupling = {};
    for (int j = 0; j < CoilCount(); ++j)
        for (int k = 0; k < CoilCount(); ++k)
            if (IsDCoil(k) == IsDCoil(j))
                RotorCoupling[U(j)] += StatorRotorMutualDt[U(k)] * RotorInv[U(k)][U(j)];
    RdEq = AxisResistance[D];
    RqEq = AxisResistance[Q];
    // Eliminating the rotor coils lowers the stator's step resistance. With an axis resistance of
    // 200, one coil of step resistance 190 and a mutual term of 180, about 200 - 180 * 180 / 190 =
    // 29.5 is left.
    for (int k = 0; k < CoilCount(); ++k)
        (IsDCoil(k) ? RdEq : RqEq) -= RotorCoupling[U(k)] * StatorRotorMutualDt[U(k)];
    const bool delta = Coupling == DLead || Coupling == DLag;
    if (RdEq + RqEq == 0)
        Refuse("its d- and q-axis step resistances add up to zero");
    // A delta has no path for a zero-axis current here, so its zero-axis conductance is set to 0
    // and the resistance is not needed as a divisor.
    if (!delta && AxisResistance[Z] == 0)
        Refuse("its zero-axis step resistance is zero");
    // Both axes get the conductance of their mean resistance. With equal values for d and q the
    // phase matrix does not depend on the rotor angle, so it can be stamped once and kept; the
    // difference between the axes goes into the source.
    const double g = 2 / (RdEq + RqEq);
    const double g0 = delta ? 0.0 : 1 / AxisResistance[Z];
    AxisConductance = {g, g, g0};
    // In a delta each terminal touches two windings, hence 2g and -g. Otherwise each row sums to
    // g0: with g 0.6 and g0 0.3 the diagonal is 0.5 and the other entries are -0.1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            PhaseConductance[U(i)][U(j)] = delta ? (i == j ? 2 * g : -g) : (g0 - g) / 3 + (i == j ? g : 0.0);
}

// Puts the machine into the steady-state network: an induction machine as an admittance, type 1 as
// three voltage sources unless its load flow role is 1. It also keeps SteadyAdmittance and
// MagnetisingRatio for InitFromPhasors.
bool TSolverUM::StampPhasor(TCSparseMatrix& y, TCVector& in, double freq, bool) {
    const double w = 2 * kPi * NodeFrequency(-1);
    const double e = 2 * kPi * freq;
    const bool delta = Coupling == DLead || Coupling == DLag;
    if (MachineType == 3 || MachineType == 4) {
        // The magnetising branch and the rotor coils lie in parallel, each coil with its
        // resistance divided by the slip. Prepare has refused a zero slip.
        TComplex ysum = TComplex{1.0} / TComplex{0, w * LMUD};
        for (int k = 0; k < DCoils; ++k)
            ysum = ysum + TComplex{1.0} / TComplex{CoilR[U(k)] / Slip, w * CoilL[U(k)]};
        // With stator impedance Zs in front of the parallel branches, 1 / (1 + Zs * ysum) is the
        // share of the terminal voltage left at the magnetising branch, and ysum times that share
        // is the admittance seen from the terminals.
        const TComplex wr = TComplex{1.0} + TComplex{StatorR[D], w * StatorL[D]} * ysum;
        MagnetisingRatio = TComplex{1.0} / wr;
        const TComplex yeq = ysum / wr;
        if (delta) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    SteadyAdmittance[U(i)][U(j)] = i == j ? TComplex{2.0} * yeq : -yeq;
            SteadyImpedance = TComplex{1.0 / 3} / yeq;
        } else {
            const TComplex y0 = TComplex{1.0} / TComplex{StatorR[Z], w * StatorL[Z]};
            const TComplex off = (y0 - yeq) / 3.0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    SteadyAdmittance[U(i)][U(j)] = i == j ? off + yeq : off;
            SteadyImpedance = TComplex{1.0} / yeq;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                y.Add(NodeIndex(i), NodeIndex(j), SteadyAdmittance[U(i)][U(j)]);
        if (Coupling == Y) {
            const TComplex yn = TComplex{1.0} / TComplex{StatorR[Z], e * StatorL[Z]};
            const int32_t n = NodeIndex(outer_);
            for (int i = 0; i < 3; ++i) {
                y.Add(NodeIndex(i), n, -yn);
                y.Add(n, NodeIndex(i), -yn);
            }
            y.Add(n, n, TComplex{3.0} * yn);
        } else if (Coupling == External) {
            // The outer terminals carry the same matrix with the signs that make the current
            // depend on the voltage across each winding, and what enters at one end leaves at the
            // other.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const TComplex s = SteadyAdmittance[U(i)][U(j)];
                    y.Add(NodeIndex(outer_ + i), NodeIndex(outer_ + j), s);
                    y.Add(NodeIndex(i), NodeIndex(outer_ + j), -s);
                    y.Add(NodeIndex(outer_ + i), NodeIndex(j), -s);
                }
        }
        return false;
    }
    // Types 6 and 8 put nothing into the steady-state network.
    if (MachineType != 1)
        return false;
    SteadyImpedance = TComplex{StatorR[Q], w * (StatorL[Q] + LMUQ)};
    Slip = 0;
    if (LoadFlowRole == 1)
        return true;
    // Data 35 and 36 give the phase voltage of an equivalent star; across a delta winding it is
    // larger by the root of 3 and turned by 30 degrees. An amplitude of 100 in DLead becomes
    // 173.2, turned 30 degrees ahead.
    const double amp = Coupling == DLead || Coupling == DLag ? std::sqrt(3.0) * GetData(35) : GetData(35);
    const double shift = Coupling == DLead ? 30 : (Coupling == DLag ? -30 : 0);
    for (int i = 0; i < 3; ++i) {
        const int32_t x = ExtraRowOf(i);
        const int32_t t = NodeIndex(i);
        const int32_t o = ReturnRow(i);
        // The column of the extra row carries the source's current, taken out at the winding's
        // terminal and returned at its other end.
        y.SetValue(t, x, TComplex{1.0});
        y.SetValue(o, x, TComplex{-1.0});
        if (delta && i == 2) {
            // Three sources around the delta would fix one voltage twice
            // and leave the current around it open: the last row holds
            // that current at zero, the third voltage follows.
            for (int k = 0; k < 3; ++k)
                y.SetValue(x, ExtraRowOf(k), TComplex{1.0});
            if (x >= 0 && U(x) < in.size())
                in[U(x)] = TComplex{};
            continue;
        }
        // The row itself fixes the voltage across the winding to the value placed on the
        // right-hand side.
        y.SetValue(x, t, TComplex{1.0});
        y.SetValue(x, o, TComplex{-1.0});
        if (x >= 0 && U(x) < in.size())
            in[U(x)] = Polar(amp, (GetData(36) + shift - 120.0 * i) * kPi / 180);
    }
    return true;
}

// Sets the state at the start from the solved phasors: winding voltages, their symmetrical
// components, machine currents, rotor position, axis currents, fluxes and torque. Stator currents
// count as positive when they flow out of the machine, hence the minus signs.
void TSolverUM::InitFromPhasors(const TCVector& v, double omega, double) {
    const TComplex a = Polar(1.0, 2 * kPi / 3);
    const TComplex a2 = a * a;
    const bool delta = Coupling == DLead || Coupling == DLag;
    std::array<TComplex, 3> u{}, j{};
    for (int i = 0; i < 3; ++i)
        u[U(i)] = At(v, NodeIndex(i)) - At(v, ReturnRow(i));
    const TComplex v1 = (u[0] + a * u[1] + a2 * u[2]) / 3.0;
    const TComplex v2 = (u[0] + a2 * u[1] + a * u[2]) / 3.0;
    const TComplex v0 = (u[0] + u[1] + u[2]) / 3.0;
    TComplex i1, i2, i0;
    const auto& s = SteadyAdmittance;
    if (MachineType == 3 || MachineType == 4) {
        if (delta) {
            // Undoes the phase matrix: 2y on the diagonal and -y beside it add up to the winding
            // admittance y.
            const TComplex yd = s[0][0] + s[0][1];
            i1 = -(yd * v1);
            i2 = -(yd * v2);
        } else {
            // For the other couplings the difference of the two entries gives the admittance of
            // the positive and negative sequence, and the diagonal plus twice the other entry
            // gives that of the zero sequence.
            const TComplex y1 = s[0][0] - s[0][1];
            const TComplex y0 = s[0][0] + TComplex{2.0} * s[0][1];
            i1 = -(y1 * v1);
            i2 = -(y1 * v2);
            i0 = -(y0 * v0);
        }
    } else if (MachineType == 1) {
        for (int i = 0; i < 3; ++i)
            j[U(i)] = LoadFlowRole == 1 ? -Phasors()[U(i)] : At(v, ExtraRowOf(i));
        i1 = -(j[0] + a * j[1] + a2 * j[2]) / 3.0;
        i2 = -(j[0] + a2 * j[1] + a * j[2]) / 3.0;
        i0 = -(j[0] + j[1] + j[2]) / 3.0;
    }
    const double lq = AxisInductance[Q], ld = AxisInductance[D];
    // The voltage behind the stator's q-axis impedance lies along the q-axis, so its angle shows
    // where the rotor stands before the current is split into axes.
    const TComplex e = v1 + TComplex{StatorR[Q], omega * lq} * i1;
    const double delta0 = CArg(e);
    const int p = PolePairs;
    // The Park angle is 90 degrees ahead of the q-axis, and the shaft turns PolePairs times
    // slower: with delta0 at 10 degrees and two pole pairs the shaft stands at 50 degrees.
    ShaftAngle0 = (delta0 + kPi / 2) / p;
    ParkMatrix(delta0 + kPi / 2);
    // Scales a phase amplitude to axis values that keep the power: an amplitude of 100 becomes
    // about 122.5. Turning by -delta0 then puts the q part on the real axis and the d part on the
    // imaginary one.
    const double k = std::sqrt(1.5);
    const TComplex turn = Polar(1.0, -delta0);
    const double vq = k * (v1 * turn).Re;
    const TComplex ir = i1 * turn;
    const double iq = k * ir.Re;
    const double id = k * ir.Im;
    StatorCurrent = {id, iq, delta ? 0.0 : std::sqrt(3.0) * i0.Re};
    RotorCurrent = {};
    if (MachineType == 1) {
        // Solves the steady q-axis voltage equation for the field current. The other rotor coils
        // keep zero, as they carry no current at synchronous speed.
        RotorCurrent[0] = (StatorR[Q] * iq + vq - omega * ld * id) / (omega * StatorRotorMutual[0]);
    } else if (MachineType == 3 || MachineType == 4) {
        const TComplex vm = TComplex{k} * v1 * turn * MagnetisingRatio;
        for (int c = 0; c < DCoils; ++c) {
            const TComplex ic = vm / TComplex{CoilR[U(c)] / Slip, omega * CoilL[U(c)]};
            RotorCurrent[U(c)] = ic.Im;
            if (c < QCoils)
                RotorCurrent[U(DCoils + c)] = -ic.Re;
        }
    }
    // Needs both the stator and the rotor currents set above, and the torque on the next line
    // needs its fluxes.
    ComputeFluxes();
    Te = p * (StatorFlux[D] * iq - StatorFlux[Q] * id);
    // The warning starts at one percent: 1.5 A of negative sequence against 100 A of positive
    // sequence is reported, 0.5 A is not.
    if (CAbs(i2) > 0.01 * CAbs(i1))
        LogWarning("Universal machine " + common::IdOrNoId(Id) + " at node " + GetNodeName(1) +
                   " starts with a negative-sequence current of " + std::to_string(CAbs(i2)) + " A against " +
                   std::to_string(CAbs(i1)) + " A positive sequence; its initial state takes the positive sequence only.");
    // Three equal points make the first current prediction in TimeStep equal to the starting
    // current.
    StatorCurrentOld = StatorCurrentOlder = StatorCurrent;
    PhaseCurrent = Park.ToPhases(StatorCurrent);
    RotorVoltage = {};
    // The rotor equations take a coil's voltage as minus R times i in the steady state, so this
    // value holds the field current constant.
    if (MachineType == 1)
        RotorVoltage[0] = -CoilR[0] * RotorCurrent[0];
    // The electrical speed divided by the pole pairs: 377 rad/s and two pairs give 188.5. An
    // induction machine with a slip of 0.03 starts at about 182.8.
    if (DrivesShaft()) {
        if (MachineType == 1)
            MultiMass->SyncSpeed = omega / p;
        else if (MachineType == 3 || MachineType == 4)
            MultiMass->SyncSpeed = omega * (1 - Slip) / p;
    }
    Texc = omega != 0 ? -p * RotorVoltage[0] * RotorCurrent[0] / omega : 0.0;
    DqHistoryOld = DqHistory = {};
    StatorFluxOld = StatorFlux;
    RotorCurrentOld = RotorCurrent;
    RotorFluxOld = RotorFlux;
    RotorVoltageOld = RotorVoltage;
    for (int i = 0; i < 3; ++i)
        State[U(i)] = 0;
}

// Finds the flux linkages from the present currents, so StatorCurrent and RotorCurrent must both
// be up to date. Each rotor coil adds to the stator flux of its own axis and links with the coils
// of that axis.
void TSolverUM::ComputeFluxes() {
    StatorFlux = {AxisInductance[D] * StatorCurrent[D], AxisInductance[Q] * StatorCurrent[Q],
                  AxisInductance[Z] * StatorCurrent[Z]};
    for (int k = 0; k < CoilCount(); ++k) {
        StatorFlux[IsDCoil(k) ? D : Q] += StatorRotorMutual[U(k)] * RotorCurrent[U(k)];
        double f = StatorRotorMutual[U(k)] * AxisCurrent(k);
        for (int l = 0; l < CoilCount(); ++l)
            if (IsDCoil(k) == IsDCoil(l))
                f += RotorInductance[U(k)][U(l)] * RotorCurrent[U(l)];
        RotorFlux[U(k)] = f;
    }
}

void TSolverUM::CurrentsFromVoltages() {
    // The machine's own trapezoidal step at the solved terminal voltages,
    // in the axes of the rotor angle this pass stands on: the history
    // turned by that angle, each axis through its own step resistance.
    // The network's source stood on the mean of the two and on a predicted
    // current; taken into the machine's state, that prediction's error
    // would be carried from step to step, and a machine of unlike axes
    // would converge in the first order of the step only.
    TThree e{};
    // The rotor coils seen from the stator: each coil's voltage less its history, weighted by
    // RotorCoupling, becomes a voltage on its axis.
    for (int k = 0; k < CoilCount(); ++k)
        e[IsDCoil(k) ? D : Q] += (RotorVoltage[U(k)] - RotorHistory[U(k)]) * RotorCoupling[U(k)];
    const TThree h = Park.ToAxes(PhaseHistory);
    const TThree vdq = Park.ToAxes(TerminalVoltage);
    const double own[2] = {RdEq, RqEq};
    // An axis resistance of zero cannot be divided by; then the network's own history and mean
    // conductance are used, which exist because Prepare refuses a zero sum of the two.
    for (int j = 0; j < 2; ++j)
        StatorCurrent[U(j)] = own[j] != 0 ? (e[U(j)] + h[U(j)] - vdq[U(j)]) / own[j]
                                          : (DqHistory[U(j)] - vdq[U(j)]) * AxisConductance[U(j)];
    StatorCurrent[Z] = (h[Z] - vdq[Z]) * AxisConductance[Z];
    TCoils y{};
    // The rotor currents follow from the new stator currents, so this must come after the stator
    // axes are solved.
    for (int k = 0; k < CoilCount(); ++k)
        y[U(k)] = -StatorRotorMutualDt[U(k)] * AxisCurrent(k) - RotorVoltage[U(k)] + RotorHistory[U(k)];
    for (int k = 0; k < CoilCount(); ++k) {
        double x = 0;
        for (int l = 0; l < CoilCount(); ++l)
            if (IsDCoil(k) == IsDCoil(l))
                x += RotorInv[U(k)][U(l)] * y[U(l)];
        RotorCurrent[U(k)] = x;
    }
}

void TSolverUM::ReadTerminalVoltages(const TVector& x) {
    for (int i = 0; i < 3; ++i)
        TerminalVoltage[U(i)] = x.GetValue(NodeIndex(i)) - x.GetValue(ReturnRow(i));
}

// Prepares the step before the network is solved: stamps the conductances, forms the histories
// from the state of the last step, predicts rotor and current, and injects the resulting source.
int TSolverUM::TimeStep(bool first, int pass, double, double b, double, bool&) {
    // All the work is done in the first pass; the correction after the solution happens in
    // FindStateChange, so later passes add nothing twice.
    if (pass > 0)
        return kNoRowChanged;
    const double dt = b;
    ReadTerminalVoltages(*WorkSpace->X);
    // The conductances do not depend on the rotor angle, so they are added to the matrix once.
    if (first) {
        TSparseMatrix& y = *WorkSpace->Y;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                y.Add(NodeIndex(i), NodeIndex(j), PhaseConductance[U(i)][U(j)]);
        // Each phase row of the conductance matrix sums to g0. The neutral column takes that away
        // again, so equal voltages on all four terminals drive no current.
        if (Coupling == Y) {
            const int32_t n = NodeIndex(outer_);
            const double g0 = AxisConductance[Z];
            for (int i = 0; i < 3; ++i) {
                y.Add(NodeIndex(i), n, -g0);
                y.Add(n, NodeIndex(i), -g0);
            }
            y.Add(n, n, 3 * g0);
        } else if (Coupling == External) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const double g = PhaseConductance[U(i)][U(j)];
                    y.Add(NodeIndex(outer_ + i), NodeIndex(outer_ + j), g);
                    y.Add(NodeIndex(i), NodeIndex(outer_ + j), -g);
                    y.Add(NodeIndex(outer_ + i), NodeIndex(j), -g);
                }
        }
    }
    // The stator's resistance drop taken in its own axes: equal to the
    // per-phase drop when the three axis resistances are equal.
    TThree drop{};
    for (int a = 0; a < 3; ++a)
        drop[U(a)] = StatorR[U(a)] * StatorCurrent[U(a)];
    const TThree dropAbc = Park.ToPhases(drop);
    PhaseCurrent = Park.ToPhases(StatorCurrent);
    const TThree flux = Park.ToPhases(StatorFlux);
    // The part of the trapezoidal rule known from the last step: minus the resistance drop, minus
    // the voltage, plus 2/dt times the flux. It is kept in phases, where it holds for any rotor
    // angle and can be turned again in each pass of the update.
    for (int i = 0; i < 3; ++i)
        PhaseHistory[U(i)] = -dropAbc[U(i)] - TerminalVoltage[U(i)] + (2 / dt) * flux[U(i)];
    for (int k = 0; k < CoilCount(); ++k)
        RotorHistory[U(k)] = -CoilR[U(k)] * RotorCurrent[U(k)] + (2 / dt) * RotorFlux[U(k)] - RotorVoltage[U(k)];
    // Speed and angle are carried on along a straight line: 376 followed by 377 predicts 378.
    PredictedSpeed = 2 * RotorSpeed() - RotorSpeedOld();
    PredictedAngle = 2 * RotorAngle() - RotorAngleOld();
    // The weights add up to 1 and follow a straight line exactly: the values 1, 2, 3 give 3.75 + 1
    // - 0.75 = 4.
    for (int j = 0; j < 3; ++j)
        PredictedCurrent[U(j)] = 1.25 * StatorCurrent[U(j)] + 0.5 * StatorCurrentOld[U(j)] - 0.75 * StatorCurrentOlder[U(j)];
    // Park may turn to the predicted angle no earlier than here, because the drop, current and
    // flux above belong to the angle of the last step.
    ParkMatrix(PolePairs * PredictedAngle);
    TThree e{};
    for (int k = 0; k < CoilCount(); ++k)
        e[IsDCoil(k) ? D : Q] += (RotorVoltage[U(k)] - RotorHistory[U(k)]) * RotorCoupling[U(k)];
    const TStatorNorton norton = StatorNorton(Park, e, PhaseHistory, PredictedCurrent, RdEq, RqEq, AxisConductance);
    DqHistory = norton.DqHistory;
    TVector& inj = *WorkSpace->B;
    for (int i = 0; i < 3; ++i) {
        State[U(i)] = norton.Phases[U(i)];
        InjectCurrent(inj, ReturnRow(i), NodeIndex(i), norton.Phases[U(i)]);
    }
    return kNoRowChanged;
}

// Ends the step after the network is solved: saves the old state, then finds currents, torque and
// shaft motion that agree with the solved voltages. It reports no event time: the list is emptied
// and the result is false.
bool TSolverUM::FindStateChange(TVector& times, double stepEnd, double, double dt) {
    times.SetSize(0, false);
    // The oldest value must be moved first; in the reverse order all three points of the current
    // would become the same.
    StatorCurrentOlder = StatorCurrentOld;
    StatorCurrentOld = StatorCurrent;
    DqHistoryOld = DqHistory;
    StatorFluxOld = StatorFlux;
    RotorVoltageOld = RotorVoltage;
    RotorCurrentOld = RotorCurrent;
    RotorFluxOld = RotorFlux;
    ReadTerminalVoltages(*WorkSpace->X);
    if (!DrivesShaft())
        return false; // the set-up lets no such machine run
    // The shaft keeps its own history, shifted once per step and before the passes, which then
    // repeat the advance of this same step.
    MultiMass->Shaft->ShiftHistory();
    const int p = PolePairs;
    // The exciter's power over the synchronous electrical speed.
    const double excDivisor = 2 * kPi * FreqRounded;
    // The time step turned Park to the predicted angle; each pass turns it
    // to the angle the shaft reached.
    double parkAngle = p * PredictedAngle, passAngle = parkAngle;
    // One pass takes the currents at the angle Park stands on, then fluxes, torque and shaft, and
    // turns Park to the new angle for the next pass. passAngle remembers the angle the currents
    // were found with.
    const auto pass = [&](double predicted) {
        passAngle = parkAngle;
        CurrentsFromVoltages();
        ComputeFluxes();
        Te = p * (StatorFlux[D] * StatorCurrent[Q] - StatorFlux[Q] * StatorCurrent[D]);
        Texc = excDivisor != 0 ? -p * RotorVoltage[0] * RotorCurrent[0] / excDivisor : 0.0;
        MultiMass->AdvanceShaft(Texc, Te, predicted, dt);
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
    const std::string node = GetNodeName(1);
    // A state that has run away would reach the network through the next
    // injection and end the run at some node far from here.
    bool finite = std::isfinite(RotorSpeed()) && std::isfinite(RotorAngle()) && std::isfinite(Te);
    for (int i = 0; i < 3; ++i)
        finite = finite && std::isfinite(StatorCurrent[U(i)]) && std::isfinite(StatorFlux[U(i)]);
    if (!finite) {
        // stepEnd counts time steps, so the time is the product with dt: 200 steps of 5e-5 give
        // 0.01.
        Fail("The state of the universal machine connected to node " + node + " is not finite at time " +
             numtext::Number(stepEnd * dt, {15, true}) + " (speed " + numtext::Number(RotorSpeed(), {7, true}) +
             " rad/s): the time step may be too large for the machine");
    }
    if (r.End == TSpeedIterationEnd::ZeroSpeed) {
        LogLine("The speed of the universal machine connected to node " + node + " is zero");
    } else if (r.End == TSpeedIterationEnd::NotConverged) {
        LogLine("The speed " + numtext::Number(RotorSpeed(), {7, true}) +
                " of the universal machine connected to node " + node);
        LogLine(" did not converge after 50 iterations at time " + numtext::Number(stepEnd * dt, {15, true}));
    }
    return false;
}

// Moves the state back to a point inside the last step: a fraction of 1 keeps the new values and 0
// gives the old ones. With old 8, new 12 and a fraction of 0.25 the result is 9.
void TSolverUM::Interpolate(double fraction) {
    const double f = fraction, g = 1 - f;
    const auto blend3 = [&](TThree& x, const TThree& old) {
        for (std::size_t i = 0; i < 3; ++i)
            x[i] = f * x[i] + g * old[i];
    };
    const auto blendCoils = [&](TCoils& x, const TCoils& old) {
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = f * x[i] + g * old[i];
    };
    // The newest current must be blended before the old one. Both points then move back by the
    // same part of a step, and stay one step apart for the prediction in TimeStep.
    blend3(StatorCurrent, StatorCurrentOld);
    blend3(StatorCurrentOld, StatorCurrentOlder);
    blend3(DqHistory, DqHistoryOld);
    blend3(StatorFlux, StatorFluxOld);
    blendCoils(RotorVoltage, RotorVoltageOld);
    blendCoils(RotorCurrent, RotorCurrentOld);
    blendCoils(RotorFlux, RotorFluxOld);
    if (MultiMass)
        MultiMass->Shaft->Interpolate(fraction);
    // Comes after the shaft is interpolated, so that Park matches the rotor angle of the blended
    // currents.
    ParkMatrix(PolePairs * RotorAngle());
}

// The position in the list is the code that ControlVariable takes, so both must change together. A
// code outside the list gives an empty name.
const char* TSolverUM::VariableName(int code) {
    static constexpr const char* kNames[kVariableCount] = {"OMEGM",  "TQGEN",  "IPA", "IPB", "IPC",
                                                           "IE1",    "IE2",    "IMD", "IMQ", "FLUXMD",
                                                           "FLUXMQ", "THETAM", "IE3", "IE4"};
    return code >= 0 && code < kVariableCount ? kNames[code] : "";
}

double TSolverUM::ControlVariable(int code) const {
    // Rotor currents are given out with the opposite sign to the one used inside; a coil the
    // machine does not have reads as zero.
    const auto coil = [&](int k) { return k < CoilCount() ? -RotorCurrent[U(k)] : 0.0; };
    // The stator current and all rotor currents of one axis together, which is the current through
    // the shared magnetising inductance of that axis.
    const auto axisSum = [&](bool dAxis) {
        double sum = StatorCurrent[dAxis ? 0 : 1];
        for (int k = 0; k < CoilCount(); ++k)
            if (IsDCoil(k) == dAxis)
                sum += RotorCurrent[U(k)];
        return sum;
    };
    switch (code) {
    case 0: return RotorSpeed();
    case 1: return Te;
    case 2:
    case 3:
    case 4: {
        // The time step has turned Park to the coming rotor angle; the
        // currents belong to the angle of the update.
        TParkMatrix park;
        // A local matrix is used because this method must not change the state: the member Park
        // has to keep its angle for the update that follows.
        park.SetAngle(PolePairs * RotorAngle());
        return park.ToPhases(StatorCurrent)[U(code - 2)];
    }
    case 5: return coil(0);
    case 6: return coil(1);
    case 7: return axisSum(true);
    case 8: return axisSum(false);
    case 9: return StatorFlux[0];
    case 10: return StatorFlux[1];
    case 11: return RotorAngle();
    case 12: return coil(2);
    case 13: return coil(3);
    default: return 0;
    }
}

// Collects the values chosen by the bits of Output and, when asked, their names. Conditions and
// order must stay the same in both calls, or a name would stand over another value's column.
void TSolverUM::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double, uint8_t) {
    const int b = Output;
    // Bits are counted from 1, so bit(1) tests the lowest one.
    const auto bit = [&](int k) { return ((b >> (k - 1)) & 1) != 0; };
    const std::string head = "U" + std::to_string(MachineNo);
    std::vector<float> values;
    // Value and name are added in one place, which keeps the two lists in step.
    const auto put = [&](const std::string& suffix, double value) {
        values.push_back(static_cast<float>(value));
        if (addNames && names)
            names->push_back(head + suffix);
    };
    double dSum = StatorCurrent[D], qSum = StatorCurrent[Q];
    for (int k = 0; k < CoilCount(); ++k)
        (IsDCoil(k) ? dSum : qSum) += RotorCurrent[U(k)];
    // Bits 1 and 2 act as a level from 0 to 3: 1 gives the torque, 2 adds the d-axis flux, and 3
    // adds the d-axis current sum as well. Bits 3 and 4 do the same for speed and q-axis.
    if (bit(1) || bit(2))
        put(":TQGEN", Te);
    if (bit(2))
        put(":FLUXMD", StatorFlux[D]);
    if (bit(1) && bit(2))
        put(":IMD", dSum);
    if (bit(3) || bit(4))
        put(":OMEGM", RotorSpeed());
    if (bit(4))
        put(":FLUXMQ", StatorFlux[Q]);
    if (bit(3) && bit(4))
        put(":IMQ", qSum);
    if (bit(7))
        put(":THETAM", RotorAngle());
    if (bit(5)) {
        PhaseCurrent = Park.ToPhases(StatorCurrent);
        put(":IPA", PhaseCurrent[0]);
        put(":IPB", PhaseCurrent[1]);
        put(":IPC", PhaseCurrent[2]);
        // The number of columns depends on the machine's coils, and the sign is turned as in
        // ControlVariable.
        for (int k = 0; k < CoilCount(); ++k)
            put(":IE" + std::to_string(k + 1), -RotorCurrent[U(k)]);
    }
    RecordBuffer() = std::move(values);
}

} // namespace rz::solver
