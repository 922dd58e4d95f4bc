/*
 * Builds a three-phase hybrid transformer out of simpler solver elements and passes the solver's
 * calls on to them. The constructor turns the transformer record into a coupled leakage part,
 * optional winding resistances, optional winding capacitances and an optional core network of
 * separate branches. The parts meet by node name alone: leakage conductors, resistances and core
 * branches join wherever they are given the same name, so the naming steps decide the circuit.
 * Record faults found early are stored and raised when the run prepares. After that each phase of
 * the run goes to the leakage part first and then to the others.
 */
#include "SolverXFMR.h"

#include "common/ComponentName.h"
#include "common/CardField.h"
#include "solver/Stamps.h"
#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/lines/SolverLineAR.h"
#include "solver/elements/lines/SolverLinePI.h"
#include "solver/elements/transformers/SolverSatTrafo.h"
#include "solver/ElementMath.h"
#include "transformers/TransformerChecks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::solver {
namespace {

using transformers::tBasedOn;
using transformers::tCurve;

// Names that agree in their first six characters become the same node: ABCDEFG and ABCDEFH both
// give ABCDEF. Comparisons between names of the parts therefore have to cut both sides, as
// tieInFront does.
std::string Cut(std::string s) {
    if (s.size() > 6)
        s.resize(6);
    return s;
}

// A drawn two-node component of one phase between `from` and `to`.
TDrawnData TwoNodes(const TRorazodComp* drawn, const std::string& id, const std::string& support,
                    const std::string& from, const std::string& to) {
    TDrawnData d;
    d.Comp = drawn;
    d.Id = id;
    d.SupportName = support;
    d.NumPhases = 1;
    d.Nodes.resize(2);
    d.Nodes[0].PhaseNames = {Cut(from)};
    d.Nodes[1].PhaseNames = {Cut(to)};
    return d;
}

// The drawn start and end node of each winding, as 1-based pairs: winding w has its start at index
// 2w-2 and its end at 2w-1, so winding 3 reads indices 4 and 5 and lies between nodes 5 and 6.
// Nodes 7 and 8 are left out because the core takes them.
const std::vector<int> kWindingNodes = {1, 3, 2, 4, 5, 6, 9, 10};

} // namespace

// Makes the parts in a fixed order. The leakage part comes first because the ground ties point at
// it until a resistance replaces them; the core comes last and reuses the internal names formed
// from c. Structural faults (phase count, winding count, coupling, order, core type) stop here,
// since the loops below index by them.
TSolverXFMR::TSolverXFMR(TRunContext& run, const TDrawnData& comp, const transformers::TXfmrComponent& xfmr)
    : TSolverComp(run, comp, TBuildOptions{false, 0, false}) {
    UseArena("TSolverXFMR");
    const transformers::tXFMR& x = xfmr.XfmrRecord();
    core_ = x.Core;
    freq_ = x.Freq;
    const int p = x.NumPhases;
    const int windings = x.NumWindings;
    // A record never filled has no parts to look at.
    if (p == 0 && windings == 0)
        Fail("Hybrid transformer: " + xfmr.XfmrModelRefusal());
    if (p != 3)
        Fail("A hybrid transformer of " + std::to_string(p) + " phases cannot be simulated: it needs three");
    if (windings < 2 || windings > 4)
        Fail("The winding count " + std::to_string(windings) + " is not 2 to 4");
    for (int w = 0; w < windings; ++w)
        if (x.Coupl[static_cast<std::size_t>(w)] > 3)
            Fail("The coupling " + std::to_string(x.Coupl[static_cast<std::size_t>(w)]) + " of winding " +
                 std::to_string(w + 1) + " is none of wye, delta, autotransformer and zigzag");
    NumPhases = p;
    // The value c names the internal core nodes of this transformer, one per phase. MakeCore forms
    // the same names from it again, which is what connects the core winding of the leakage part to
    // the core branches.
    Thread->InternalNodeCounter += 1;
    const int c = Thread->InternalNodeCounter;
    WindingCount = x.WindingPositions();
    // One conductor per phase for each winding position and one more for the core winding. Two
    // windings of which one is zigzag take three positions, so n = 3 * (3 + 1) = 12. The naming
    // loop has to push exactly this many starts and ends.
    const int n = p * (WindingCount + 1);
    if (n > transformers::kXfmrMatrixOrder)
        Fail("The matrix order " + std::to_string(n) + " is above the record's " +
             std::to_string(transformers::kXfmrMatrixOrder));
    if (x.TypeOfCore > 4)
        Fail("TypeOfCore " + std::to_string(x.TypeOfCore) + " is none of the five core types 0 to 4");
    // Found now, told when the run prepares: the parts are made to be
    // looked at also from data that cannot run.
    // A record whose data made no model says why, by the items the build
    // names; the model's own items come next.
    dataProblem_ = xfmr.XfmrModelRefusal();
    if (dataProblem_.empty())
        if (const auto fault = transformers::XfmrModelFault(x, n))
            dataProblem_ = fault.Message;
    // A delta winding whose terminal node nothing in the drawing touches
    // (no connection, no name of the user's) has no path to ground of its
    // own.
    for (int w = 1; w <= windings; ++w) {
        // The 0-based index of the winding's own terminal node: winding 3 gives 5 - 1 = 4. The
        // size test keeps a drawing with fewer nodes from being read past its end.
        const auto h = static_cast<std::size_t>(kWindingNodes[static_cast<std::size_t>(2 * w - 2)] - 1);
        if (x.Coupl[static_cast<std::size_t>(w - 1)] == 1 && h < comp.Nodes.size() && !comp.Nodes[h].Connected)
            floatingDeltas_.push_back({w, DrawnNodeName(comp, static_cast<int>(h) + 1, 1)});
    }

    // The leakage part in the [A] form, the drawn order of conductors.
    Leakage = std::make_unique<TSolverLineAR>(run, TCompName::cnXFMR, n);
    Leakage->DrawComp = comp.Comp;
    Leakage->Id = Id;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            Leakage->LMatrix(i, j) = x.A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    // With resistances the leakage conductors begin at nodes lettered X, Y, Z, leaving room for
    // the resistance branches between them and the drawn A, B, C. Without them the conductors sit
    // directly on the drawn terminals.
    const bool resistances = x.RBasedOn != tBasedOn::tbOmit;
    const std::string letters = resistances ? "XYZ" : "ABC";
    std::vector<std::string> starts, ends;
    // A reference, so the numbers taken for internal winding ends also advance the run's counter
    // and later elements do not get them again.
    int& counter = Thread->InternalNodeCounter;
    for (int ph = 1; ph <= 3; ++ph) {
        // Each phase counts again from c, so a given winding draws the same numbers in each phase
        // and its internal names differ by phase letter and not by number.
        counter = c;
        for (int w = 1; w <= windings + 1; ++w) {
            std::string a, b;
            // The extra pass after the last winding is the core winding, from drawn node 7 to the
            // internal core node. For core type 4 the middle phase's ends are exchanged, which
            // reverses its polarity against the other two; MakeCore keeps its own node order.
            if (w == windings + 1) {
                a = DrawnNodeName(comp, 7, ph);
                b = InternalNodeName(c, std::string(1, static_cast<char>('A' + ph - 1)));
                if (ph == 2 && x.TypeOfCore == 4)
                    std::swap(a, b);
            } else {
                const auto ww = static_cast<std::size_t>(w - 1);
                const float given = x.PhaseShift[ww];
                // The shift is clamped before the conversion because casting a float beyond the
                // range of int is undefined; a NaN or infinite shift counts as 0. For example 29.6
                // becomes 30.
                const int shift = std::isfinite(given) ? static_cast<int>(std::nearbyint(std::clamp(given, -1e6f, 1e6f))) : 0;
                // A zigzag winding gives two conductors. The first half is pushed here, the second
                // by the common lines below. Internal ends take the next counter value, so
                // stepping back by one lets the second half draw the same number as the first, and
                // the halves can meet at one internal node.
                if (x.Coupl[ww] == 3) {
                    counter += 1;
                    WindingTerminalNames(comp, counter, a, b, ph, w, 3, shift, kWindingNodes, letters);
                    starts.push_back(a);
                    ends.push_back(b);
                    counter -= 1;
                    WindingTerminalNames(comp, counter, a, b, ph, -w, 3, shift, kWindingNodes, letters);
                } else {
                    if (x.Coupl[ww] == 0 && !YShiftHeld(shift))
                        Fail("Winding " + std::to_string(w) + " is Y with the phase shift " + std::to_string(shift) +
                             ": a Y winding takes a multiple of 30 degrees");
                    WindingTerminalNames(comp, counter, a, b, ph, w, x.Coupl[ww], shift, kWindingNodes, letters);
                }
            }
            starts.push_back(a);
            ends.push_back(b);
        }
    }
    // All starts are added before all ends, so conductor i has its start at node i and its end at
    // node i + n. WriteDescription and the ground ties rely on this layout.
    for (const auto* names : {&starts, &ends})
        for (const std::string& name : *names)
            Leakage->AddNodeRefs(std::vector<std::string>{name});

    // The winding resistances between the drawn terminals and the leakage part.
    // The first phase's conductor starts are tied to ground where nothing
    // lies in series with them; a start behind a winding's resistance is
    // tied in front of it. Behind a frequency-dependent ladder the start
    // sees the ladder's compensating inductance, negative, in series with
    // the winding: together they store energy, but a tie there would close
    // a loop of that inductance and resistances alone, which grows.
    for (int k = 0; k <= WindingCount; ++k)
        groundTies_.emplace_back(Leakage.get(), k);
    // Moves the tie of each first-phase conductor that starts at `behind` to node 0 of the given
    // branch, the drawn terminal. Where the lettered node lies at the conductor's end no start
    // matches, and the tie stays at the leakage part. The bare pointer survives growth of
    // ResistanceParts, as it points at the branch and not at the vector's slot.
    const auto tieInFront = [&](const std::string& behind, const TSolverComp* ladder) {
        for (int k = 0; k <= WindingCount; ++k)
            if (Cut(starts[static_cast<std::size_t>(k)]) == Cut(behind))
                groundTies_[static_cast<std::size_t>(k)] = {ladder, 0};
    };
    if (resistances)
        for (int w = 1; w <= windings; ++w) {
            const int h = kWindingNodes[static_cast<std::size_t>(2 * w - 2)];
            const auto& r = x.R[static_cast<std::size_t>(w - 1)];
            for (int ph = 1; ph <= p; ++ph) {
                const std::string n0 = DrawnNodeName(comp, h, ph);
                const std::string o = ReplacePhaseLetter(n0, "OPQ");
                const std::string rr = ReplacePhaseLetter(n0, "RST");
                const std::string u = ReplacePhaseLetter(n0, "UVW");
                const std::string xx = ReplacePhaseLetter(n0, "XYZ");
                // The ladder in series: r[0], then r[1] parallel to inductance r[3], then r[2]
                // parallel to r[4], then inductance r[5]. With r[0..2] = 1, 2, 3 ohms the
                // resistance is 1 ohm at zero frequency, where the inductances short the other
                // two, and approaches 1 + 2 + 3 = 6 ohms at high frequency.
                if (x.RFReqDep != 0) {
                    ladder_ = true;
                    ResistanceParts.push_back(MakeRLBranch(n0, o, r[0], 0));
                    ResistanceParts.push_back(MakeRLBranch(o, rr, r[1], 0));
                    ResistanceParts.push_back(MakeRLBranch(o, rr, 0, r[3]));
                    ResistanceParts.push_back(MakeRLBranch(rr, u, r[2], 0));
                    ResistanceParts.push_back(MakeRLBranch(rr, u, 0, r[4]));
                    ResistanceParts.push_back(MakeRLBranch(u, xx, 0, r[5]));
                } else {
                    ResistanceParts.push_back(MakeRLBranch(n0, xx, r[0], 0));
                }
                // Picks the branch that touches the drawn terminal: the first of the six just
                // pushed for a ladder, or the single one otherwise. Adding another ladder branch
                // means changing the 6.
                if (ph == 1)
                    tieInFront(xx, ResistanceParts[ResistanceParts.size() - (x.RFReqDep != 0 ? 6 : 1)].get());
            }
        }

    // The winding capacitances: [C] has a row per winding and phase (no
    // zigzag halves, no core winding) and holds microfarads; half of it
    // lies at the winding starts, half at their ends, on the drawn
    // terminals as the engine's case puts it. An end at ground takes its
    // half to ground.
    if (x.CBasedOn != tBasedOn::tbOmit) {
        // Smaller than the leakage order: two windings give m = 6 while n is at least 9. The names
        // below follow the row order of [C], phase by phase and winding by winding within each
        // phase.
        const int m = p * windings;
        Capacitance = std::make_unique<TSolverLinePI>(run, TCompName::cnXFMR, m);
        Capacitance->SeriesBranch = false;
        Capacitance->DrawComp = comp.Comp;
        Capacitance->Id = Id;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                Capacitance->CMatrix(i, j) = 1e-6 * x.C[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        std::vector<std::string> cStarts, cEnds;
        for (int ph = 1; ph <= p; ++ph)
            for (int w = 1; w <= windings; ++w) {
                const auto ww = static_cast<std::size_t>(w - 1);
                const float given = x.PhaseShift[ww];
                const int shift =
                    std::isfinite(given) ? static_cast<int>(std::nearbyint(std::clamp(given, -1e6f, 1e6f))) : 0;
                const int coupling = x.Coupl[ww];
                // Internal names the calls might form are not the run's.
                int local = c;
                std::string a, b;
                WindingTerminalNames(comp, local, a, b, ph, w, coupling, shift, kWindingNodes, "ABC");
                cStarts.push_back(a);
                local = c;
                // The end of a zigzag winding is asked for as if it were wye, so the capacitance
                // goes to the outer end of the whole winding and not to the internal point between
                // its halves. The start in the call above keeps the real coupling.
                WindingTerminalNames(comp, local, a, b, ph, w, coupling == 3 ? 0 : coupling, shift, kWindingNodes,
                                     "ABC");
                cEnds.push_back(b);
            }
        for (const auto* names : {&cStarts, &cEnds})
            for (const std::string& name : *names)
                Capacitance->AddNodeRefs(std::vector<std::string>{name});
    }

    if (x.CoreBasedOn != tBasedOn::tbOmit)
        MakeCore(c, comp, x.TypeOfCore);
    Dynamic = true;
    // From two points on, MakeMagnetizingBranch makes a nonlinear branch, which AddEventElements
    // hands to the run.
    HasEvents = core_.Saturation[0].Count > 1;
    Recorded = false;
}

TSolverXFMR::~TSolverXFMR() = default;

// Drops the null that the branch makers return for a curve without current, so CoreParts holds no
// null and the loops over it need no test.
void TSolverXFMR::AddCorePart(std::unique_ptr<TSolverComp> part) {
    if (part)
        CoreParts.push_back(std::move(part));
}

// Lays out the core as a network between the drawn nodes m, the internal nodes t and the yoke node
// y. Curve 1 always lies across m-t in each phase, being the part every core type shares; the
// later curves are placed by type. Each magnetising branch has a loss branch of the same curve
// number beside it.
void TSolverXFMR::MakeCore(int c, const TDrawnData& comp, int type) {
    std::array<std::string, 3> t, m;
    for (int ph = 1; ph <= 3; ++ph) {
        t[static_cast<std::size_t>(ph - 1)] = InternalNodeName(c, std::string(1, static_cast<char>('A' + ph - 1)));
        m[static_cast<std::size_t>(ph - 1)] = DrawnNodeName(comp, 7, ph);
    }
    const std::string y = DrawnNodeName(comp, 8, 1);
    const std::string ground;
    const auto mag = [&](int k, const std::string& a, const std::string& b) { AddCorePart(MakeMagnetizingBranch(k, a, b)); };
    const auto loss = [&](int k, const std::string& a, const std::string& b) { AddCorePart(MakeCoreLossBranch(k, a, b)); };
    for (int ph = 0; ph < 3; ++ph)
        mag(1, m[static_cast<std::size_t>(ph)], t[static_cast<std::size_t>(ph)]);
    for (int ph = 0; ph < 3; ++ph)
        loss(1, m[static_cast<std::size_t>(ph)], t[static_cast<std::size_t>(ph)]);
    // Without a yoke to ground the core's nodes are coupled to the windings
    // by flux alone, an island of the network whose potential nothing sets:
    // a tie to ground sets it and carries no current. Three separate cores
    // are three islands.
    if (type == 0) {
        for (int ph = 0; ph < 3; ++ph)
            AddCorePart(MakeRLBranch(t[static_cast<std::size_t>(ph)], ground, 1, 0));
        return;
    }
    // Types 1 and 2 have the yoke node y, which gives them a path to ground. Types 3 and 4 have
    // none: their curve 2 lies parallel to curve 1, and curve 4 links neighbouring phases.
    const bool stacked = type == 1 || type == 2;
    if (stacked) {
        mag(2, m[1], y);
        mag(2, m[2], y);
        loss(2, m[1], y);
        loss(2, m[2], y);
    } else {
        for (int ph = 0; ph < 3; ++ph)
            mag(2, m[static_cast<std::size_t>(ph)], t[static_cast<std::size_t>(ph)]);
        for (int ph = 0; ph < 3; ++ph)
            loss(2, m[static_cast<std::size_t>(ph)], t[static_cast<std::size_t>(ph)]);
    }
    if (type == 1) {
        // Type 1 ties both the first phase's node and ground to y through 1e-6 ohm, so the three
        // are practically one node. Type 2 has curve 3 branches in the same two places.
        AddCorePart(MakeRLBranch(m[0], y, 1e-6, 0));
        AddCorePart(MakeRLBranch(ground, y, 1e-6, 0));
    } else if (type == 2) {
        mag(3, m[0], y);
        mag(3, ground, y);
        loss(3, m[0], y);
        loss(3, ground, y);
    } else {
        mag(3, m[0], t[0]);
        mag(3, m[2], t[2]);
        loss(3, m[0], t[0]);
        loss(3, m[2], t[2]);
        mag(4, m[0], m[1]);
        mag(4, m[1], m[2]);
        loss(4, m[0], m[1]);
        loss(4, m[1], m[2]);
    }
    // Joined by the zero-sequence paths below, a core without a yoke to
    // ground is one island.
    if (!stacked)
        AddCorePart(MakeRLBranch(t[0], ground, 1, 0));
    // The zero-sequence paths.
    const double lz = 2.0 / 3.0 * std::max(static_cast<double>(core_.ZeroInductance), 1e-6);
    double rd = core_.DampingResistance;
    const tCurve& s1 = core_.Saturation[0];
    // Without a given damping resistance, one hundredth of the reactance of the last saturation
    // segment is taken. At 50 Hz, a flux step of 0.1 over a current step of 10 is 0.01 H, or 3.14
    // ohms, so rd is 0.0314 ohm. A curve of fewer than two points has no slope and leaves rd at 0.
    if (rd == 0 && s1.Count >= 2) {
        const auto last = static_cast<std::size_t>(std::min<int>(s1.Count, 10) - 1);
        rd = 2 * std::numbers::pi * freq_ * (s1.X[last] - s1.X[last - 1]) / (s1.Y[last] - s1.Y[last - 1]) / 100;
    }
    // Together with the curve 1 branches these form one chain: m[0], t[0], m[1], t[1], m[2], t[2],
    // ground. The other types join the t nodes directly and use the resistance without lz.
    if (stacked) {
        AddCorePart(MakeRLBranch(t[0], m[1], rd, lz));
        AddCorePart(MakeRLBranch(t[1], m[2], rd, lz));
        AddCorePart(MakeRLBranch(t[2], ground, rd, lz));
    } else {
        // A path of no impedance takes the closed resistance of a switch.
        const double r = rd == 0 ? 1e-6 : rd;
        AddCorePart(MakeRLBranch(t[0], t[1], r, 0));
        AddCorePart(MakeRLBranch(t[1], t[2], r, 0));
    }
}

// The inductance is divided by 1000 on its way into the data: a zero inductance of 3 gives lz = 2,
// stored as 0.002. Callers have to pass it in the larger figure.
std::unique_ptr<TSolverComp> TSolverXFMR::MakeRLBranch(const std::string& from, const std::string& to, double r,
                                                       double l) {
    TDrawnData d = TwoNodes(DrawComp, Id, "RLC", from, to);
    d.Data = {r, l / 1000, 0};
    auto b = std::make_unique<TSolverBranch>(*Thread, d, TBuildOptions{true, 1, false});
    b->DrawComp = DrawComp;
    return b;
}

// The curve holds voltage in X and current in Y, and k counts from 1. A single point becomes a
// plain resistor, 100 over 0.5 giving 200 ohms; two or more become a nonlinear branch. At most ten
// points are used.
std::unique_ptr<TSolverComp> TSolverXFMR::MakeCoreLossBranch(int k, const std::string& from, const std::string& to) {
    const tCurve& curve = core_.Losses[static_cast<std::size_t>(k - 1)];
    const int n = std::min<int>(curve.Count, 10);
    std::unique_ptr<TSolverComp> part;
    if (n < 2) {
        // No loss current: no loss branch.
        if (!(curve.Y[0] != 0))
            return nullptr;
        TDrawnData d = TwoNodes(DrawComp, Id, "RESISTOR", from, to);
        d.Data = {curve.X[0] / curve.Y[0]};
        part = std::make_unique<TSolverBranch>(*Thread, d, TBuildOptions{true, 0, false});
    } else {
        TDrawnData d = TwoNodes(DrawComp, Id, "NLINRES", from, to);
        d.Data.assign(4, 0.0);
        auto b = std::make_unique<TSolverNLinBranch>(*Thread, d, TBuildOptions{true, 0, false});
        b->NonlinType = 1;
        std::vector<double> points;
        // The nonlinear branch takes its points as current first, then voltage, the reverse of the
        // curve's X and Y.
        for (int i = 0; i < n; ++i) {
            points.push_back(curve.Y[static_cast<std::size_t>(i)]);
            points.push_back(curve.X[static_cast<std::size_t>(i)]);
        }
        b->AssignPoints(points);
        part = std::move(b);
    }
    part->DrawComp = DrawComp;
    return part;
}

// The curve holds flux in X and current in Y; the helpers lambda and current count points from 1.
// One point makes a linear inductance, flux 1.2 over current 0.4 giving 3 H. More points make a
// nonlinear branch, either a single-valued curve or, for TypeInductance above 1, a hysteresis loop
// whose width is derived from the losses.
std::unique_ptr<TSolverComp> TSolverXFMR::MakeMagnetizingBranch(int k, const std::string& from,
                                                                const std::string& to) {
    const tCurve& curve = core_.Saturation[static_cast<std::size_t>(k - 1)];
    const int n = std::min<int>(curve.Count, 10);
    const auto lambda = [&](int i) { return curve.X[static_cast<std::size_t>(i - 1)]; };
    const auto current = [&](int i) { return curve.Y[static_cast<std::size_t>(i - 1)]; };
    std::unique_ptr<TSolverComp> part;
    if (n < 2) {
        // No magnetising current: no magnetising branch.
        if (!(current(1) != 0))
            return nullptr;
        TDrawnData d = TwoNodes(DrawComp, Id, "IND_RP", from, to);
        d.Data = {lambda(1) / current(1), 0};
        part = std::make_unique<TSolverBranch>(*Thread, d, TBuildOptions{true, 0, false});
    } else {
        const bool hysteresis = core_.TypeInductance > 1;
        TDrawnData d = TwoNodes(DrawComp, Id, hysteresis ? "NLIND96" : "NLININD", from, to);
        const double la = core_.FinalSlopeInductance;
        const bool finalSeg = core_.FinalSeg;
        std::vector<double> points;
        const auto point = [&](double i, double l) {
            points.push_back(i);
            points.push_back(l);
        };
        if (!hysteresis) {
            // The third point of the curve goes into the data, or the last one when there are only
            // two.
            const int m = std::min(n, 3);
            d.Data = {current(m), lambda(m)};
            for (int i = 1; i <= n; ++i)
                point(current(i), lambda(i));
            // Adds a last segment as wide in current as the whole curve, with slope la / 1000.
            // With a last point of 100 A and flux 1.5 and la = 0.2, the added point is 200 A at
            // 1.5 + 100 * 0.0002 = 1.52.
            if (finalSeg)
                point(2 * current(n), lambda(n) + current(n) * la / 1000);
        } else {
            double h = static_cast<double>(core_.HystLoss) / 100;
            // Written as a negated comparison so that NaN as well as zero or a negative share
            // falls back to one half.
            if (!(h > 0))
                h = 0.5;
            // The first loss point is scaled by the square of a flux ratio, from the middle point
            // q up to the loop's tip at n - 1. For n = 10 that is point 9 over point 5; for n = 2
            // or 3 both are the same point and e is 1.
            const int q = (n + 1) / 2;
            const double e = lambda(n - 1) / lambda(q);
            const tCurve& losses = core_.Losses[static_cast<std::size_t>(k - 1)];
            const double power = losses.X[0] * losses.Y[0] * h * e * e;
            // The half width of the loop. Shifting the curve by di up to point n - 2 and tapering
            // to nothing at n - 1 encloses 2 * di * (lambda(n-1) + lambda(n-2)), which must equal
            // the loss per cycle, power / freq. With 100 W, 50 Hz and fluxes 1.2 and 0.8, di = 1 /
            // 2 = 0.5 A. Two points have no n - 2 to read, so they get no width.
            const double di = n > 2 ? power / (2 * freq_) / (lambda(n - 1) + lambda(n - 2)) : 0.0;
            d.Data = {8888, 0, 0, 0, 0, 0, 0, 0};
            // The points run from the most negative flux to the most positive and describe the
            // side of the loop shifted towards positive current: di is added on both halves. The
            // tips at n - 1 and n are not shifted, so the loop closes there. That makes 2n points,
            // plus one at each end with a final segment.
            if (finalSeg)
                point(-2 * current(n), -lambda(n) - current(n) * la / 1000);
            point(-current(n), -lambda(n));
            point(-current(n - 1), -lambda(n - 1));
            for (int i = n - 2; i >= 1; --i)
                point(di - current(i), -lambda(i));
            for (int i = 1; i <= n - 2; ++i)
                point(current(i) + di, lambda(i));
            point(current(n - 1), lambda(n - 1));
            point(current(n), lambda(n));
            if (finalSeg)
                point(2 * current(n), lambda(n) + current(n) * la / 1000);
        }
        auto b = std::make_unique<TSolverNLinBranch>(*Thread, d, TBuildOptions{true, 0, false});
        b->NonlinType = 5;
        b->AssignPoints(points);
        part = std::move(b);
    }
    part->DrawComp = DrawComp;
    return part;
}

void TSolverXFMR::RegisterNodes(TNodeRefList& nodeList) {
    Leakage->RegisterNodes(nodeList);
    for (auto& r : ResistanceParts)
        r->RegisterNodes(nodeList);
    // Absent when the record omits the capacitances, hence the test here and in the calls below.
    if (Capacitance)
        Capacitance->RegisterNodes(nodeList);
    for (auto& c : CoreParts)
        c->RegisterNodes(nodeList);
}

void TSolverXFMR::BindRows() {
    TSolverComp::BindRows();
    Leakage->BindRows();
    for (auto& r : ResistanceParts)
        r->BindRows();
    if (Capacitance)
        Capacitance->BindRows();
    for (auto& c : CoreParts)
        c->BindRows();
}

// Raises the problem the constructor stored before any part is prepared. The warning about
// floating deltas is given once, even if the run prepares again.
void TSolverXFMR::Prepare() {
    if (!dataProblem_.empty())
        Fail("Hybrid transformer: " + dataProblem_);
    // The model holds such a winding at ground only through the 1e-7 S at
    // its first phase's start: its voltages to ground are not a network's.
    if (!floatingWarned_)
        for (const auto& [w, node] : floatingDeltas_)
            LogWarning("Hybrid transformer " + common::IdOrNoId(Id) + ": winding " +
                       std::to_string(w) + " (delta) at node " + node +
                       " is connected to nothing and has no path to ground; its voltages to ground are held only "
                       "by the model's 10 Mohm from its first phase's start" +
                       (Capacitance ? std::string(" and by the winding capacitances") : std::string()) +
                       ", and tell nothing of a network.");
    floatingWarned_ = true;
    Leakage->Prepare();
    for (auto& r : ResistanceParts)
        r->Prepare();
    if (Capacitance)
        Capacitance->Prepare();
    for (auto& c : CoreParts)
        c->Prepare();
}

void TSolverXFMR::InitFromPhasors(const TCVector& v, double omega, double dt) {
    Leakage->InitFromPhasors(v, omega, dt);
    for (auto& r : ResistanceParts)
        r->InitFromPhasors(v, omega, dt);
    if (Capacitance)
        Capacitance->InitFromPhasors(v, omega, dt);
    for (auto& c : CoreParts)
        c->InitFromPhasors(v, omega, dt);
}

bool TSolverXFMR::StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) {
    bool any = Leakage->StampPhasor(y, i, freq, flag);
    for (auto& r : ResistanceParts)
        r->StampPhasor(y, i, freq, flag);
    // The call stands before the `||` so that the capacitances are stamped even when the leakage
    // part has already returned true.
    if (Capacitance)
        any = Capacitance->StampPhasor(y, i, freq, flag) || any;
    for (auto& c : CoreParts)
        c->StampPhasor(y, i, freq, flag);
    return any;
}

// Stamps the ground ties on the first call alone, then steps every part and returns the smallest
// row number any of them reports. The parts share needIteration, so each can ask for another
// iteration.
int TSolverXFMR::TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) {
    if (first)
        for (const auto& [part, k] : groundTies_)
            StampConductance(*WorkSpace->Y, part->NodeIndex(k), -1, 1e-7);
    int result = Leakage->TimeStep(first, pass, a, b, c, needIteration);
    for (auto& r : ResistanceParts)
        result = std::min(result, r->TimeStep(first, pass, a, b, c, needIteration));
    if (Capacitance)
        result = std::min(result, Capacitance->TimeStep(first, pass, a, b, c, needIteration));
    for (auto& part : CoreParts)
        result = std::min(result, part->TimeStep(first, pass, a, b, c, needIteration));
    return result;
}

void TSolverXFMR::Interpolate(double fraction) {
    Leakage->Interpolate(fraction);
    for (auto& r : ResistanceParts)
        r->Interpolate(fraction);
    for (auto& c : CoreParts)
        c->Interpolate(fraction);
    if (Capacitance)
        Capacitance->Interpolate(fraction);
}

// Takes loss branches as well as magnetising ones, since both are TSolverNLinBranch from two
// points on. The list gets bare pointers; CoreParts stays the owner.
void TSolverXFMR::AddEventElements(TSolverCompList& list) {
    for (auto& c : CoreParts)
        if (auto* nl = dynamic_cast<TSolverNLinBranch*>(c.get()))
            list.Add(nl);
}

// Logs each part with its nodes and data. Node names are asked for 1-based, while the loops count
// from 0.
void TSolverXFMR::WriteDescription() {
    const auto name = [](const TSolverComp& c, int i) { return c.GetNodeName(i + 1); };
    const auto lower = [&](const TLineMatrix& m) {
        for (int i = 0; i < m.N; ++i) {
            std::string line = "  ";
            // Prints the lower triangle with the diagonal, so row 3 shows three values; the upper
            // half is left to symmetry.
            for (int j = 0; j <= i; ++j)
                line += Fcr(m(i, j)) + " ";
            LogLine(line);
        }
    };
    LogLine(std::string(ClassName()) + "." + std::string(CompNameText(Kind)) + " created.");
    const int n = Leakage->NumPhases;
    LogLine("------Leakage (" + std::to_string(n) + "x" + std::to_string(n) + ")------");
    LogLine("  NODES:");
    for (int i = 0; i < n; ++i)
        LogLine(name(*Leakage, i) + "-" + name(*Leakage, i + n));
    LogLine("  A-matrix:");
    lower(Leakage->LMatrix);
    if (!ResistanceParts.empty()) {
        LogLine("------Resistance (" + std::to_string(ResistanceParts.size()) + ")------");
        for (const auto& r : ResistanceParts) {
            LogLine("Nodes: " + name(*r, 0) + "-" + name(*r, 1));
            LogLine("Data:" + Fcr(r->GetData(1)) + " " + Fcr(r->GetData(2)));
        }
    }
    if (Capacitance) {
        const int m = Capacitance->CMatrix.N;
        LogLine("------Capacitance (" + std::to_string(m) + "x" + std::to_string(m) + ")------");
        LogLine("Nodes:");
        for (int i = 0; i < m; ++i)
            LogLine(name(*Capacitance, i) + "-" + name(*Capacitance, i + m));
        LogLine("  C-matrix:");
        lower(Capacitance->CMatrix);
    }
    if (!CoreParts.empty()) {
        LogLine("------Core (" + std::to_string(CoreParts.size()) + ")------");
        for (const auto& c : CoreParts) {
            LogLine(std::string(c->ClassName()) + "." + std::string(CompNameText(c->Kind)) + " created.");
            LogLine("  NODES:   " + name(*c, 0) + "-" + name(*c, 1));
            LogLine("  DATA:  " + Fcr(c->GetData(1)) + " " + Fcr(c->GetData(2)));
            if (dynamic_cast<const TSolverNLinBranch*>(c.get()))
                for (int i = 1; i <= c->PointCount(); ++i)
                    LogLine("  " + Fcr(c->PointX(i)) + " " + Fcr(c->PointY(i)));
        }
    }
    LogLine("------End of XFMR component------");
}

// Caches bare pointers on the first call, so the parts must not be added to or replaced
// afterwards. Absent capacitances are skipped.
const std::vector<const TSolverComp*>& TSolverXFMR::EnergyParts() const {
    // Listed once the parts are made: the guard asks at every step.
    if (energyParts_.empty()) {
        const auto take = [this](const TSolverComp* c) {
            if (c)
                energyParts_.push_back(c);
        };
        take(Leakage.get());
        for (const auto& p : ResistanceParts)
            take(p.get());
        take(Capacitance.get());
        for (const auto& p : CoreParts)
            take(p.get());
    }
    return energyParts_;
}

TSolverComp::TEnergyRole TSolverXFMR::EnergyRole() const {
    // A ladder's compensating inductance is negative: passive only together
    // with the winding it lies in series with, so the whole is watched.
    return ladder_ ? TEnergyRole::kWatched : CompositeRole(EnergyParts());
}

double TSolverXFMR::AbsorbedPower() const {
    double p = 0;
    for (const TSolverComp* c : EnergyParts())
        p += c->AbsorbedPower();
    return p;
}

// Summed over the whole because a ladder's negative inductance holds negative energy on its own;
// it makes sense only together with the leakage part in series with it.
double TSolverXFMR::HeldEnergy() const {
    double e = 0;
    for (const TSolverComp* c : EnergyParts())
        e += c->HeldEnergy();
    return e;
}

} // namespace rz::solver
