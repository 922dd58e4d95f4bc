/*
 * Models a saturable transformer as a star circuit: winding 1 runs from its start to a star point,
 * the magnetising branch and loss resistance lie from there to winding 1's end, and further
 * windings couple to the voltage between these two by their voltage ratio. The constructor settles
 * node names, node references, the branch count and the parts, in that order. Prepare then turns
 * the data into one set of branch coefficients shared by the phases, which StampPhasor and
 * InitFromPhasors use for the steady state and TimeStep for the transient. The history terms in
 * State link one step to the next.
 */
#include "SolverSatTrafo.h"

#include "common/CardField.h"
#include "solver/Stamps.h"
#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/SolverTrfIdeal.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::solver {
namespace {

// Rounded to the nearest integer, halves to even; values no count or code
// can take (and NaN) give 0 or a large value rather than overflow.

std::string TrimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

char PhaseLetter(int phase) { return static_cast<char>('A' + phase - 1); }

// Takes off one turn only, which is enough here: a phase of at most 3 plus a step of at most 2
// gives 5, which becomes 2.
int Wrap(int phase) { return phase > 3 ? phase - 3 : phase; }

} // namespace

// A negative shift passes too, since -30 % 30 is 0.
bool YShiftHeld(int shift) { return shift % 30 == 0; }

// Counter 7 with suffix "B" gives "T0007B". Branches that must meet at an internal node do so by
// arriving at the same number and letter.
std::string InternalNodeName(int counter, const std::string& suffix) {
    return "T" + cardfield::IntToZeroPadded(counter, 4) + suffix;
}

// Node and phase count from 1, and a node outside the drawing gives an empty name. Names listed
// per phase win. Otherwise the last character of the first name is moved on, so "BUSA" becomes
// "BUSC" for phase 3; without PhaseLetters the phases share one name.
std::string DrawnNodeName(const TDrawnData& comp, int node, int phase) {
    if (node < 1 || node > static_cast<int>(comp.Nodes.size()))
        return {};
    const TDrawnNode& n = comp.Nodes[static_cast<std::size_t>(node - 1)];
    if (n.PhaseNames.empty())
        return {};
    if (phase >= 1 && phase <= static_cast<int>(n.PhaseNames.size()))
        return n.PhaseNames[static_cast<std::size_t>(phase - 1)];
    std::string name = n.PhaseNames.front();
    if (n.PhaseLetters && !name.empty() && phase > 1)
        name.back() = static_cast<char>(name.back() + phase - 1);
    return name;
}

// Letters A to F are folded by threes onto the given letters. DrawnNodeName can run past C: "X1C"
// moved on for phase 2 is "X1D", which "ABC" brings back to "X1A". A name ending otherwise, or
// fewer than three letters, comes back unchanged.
std::string ReplacePhaseLetter(const std::string& name, const std::string& letters) {
    const std::string t = TrimBlanks(name);
    if (t.empty() || letters.size() < 3)
        return name;
    const char c = t.back();
    if (c < 'A' || c > 'F')
        return name;
    return t.substr(0, t.size() - 1) + letters[static_cast<std::size_t>((c - 'A') % 3)];
}

// Finds which drawn node and which phase each end of one winding takes. Couplings 0 to 3 are wye,
// delta, autotransformer and zigzag, one less than in the data code, and a negative winding means
// the second half of a zigzag. In `nodes`, winding w has its start at position 2w-2 and its end at
// 2w-1. An end left at node 0 becomes an internal node and moves `counter` on, which the caller
// relies on.
void WindingTerminalNames(const TDrawnData& comp, int& counter, std::string& startName, std::string& endName,
                          int phase, int winding, int coupling, int shift, const std::vector<int>& nodes,
                          const std::string& letters) {
    const int w = std::abs(winding);
    const auto node = [&](int i) { return i >= 0 && i < static_cast<int>(nodes.size()) ? nodes[static_cast<std::size_t>(i)] : 0; };
    // The autotransformer's series order: winding 1 runs from its own start to winding 2's start,
    // and winding 2 from there to winding 1's end. With the table of CreateThreePhase these are
    // drawn nodes 1, 2 and 4.
    const int chain[] = {node(0), node(2), node(1)};
    if (winding < 0)
        coupling = 3;
    int n1 = 0, n2 = 0, s1 = 0, s2 = 0;
    switch (coupling) {
    case 0: {
        // The odd multiples of 60 degrees lie reversed; shifts pair as 0
        // and 30, 60 and 90 ... 300 and 330, a whole turn more or less the
        // same.
        shift = (shift % 360 + 360) % 360;
        // A reversed winding on another phase gives the angles that a phase alone cannot. With
        // phase B at -120 degrees, B reversed lies at +60, hence swapped ends and s2 = 1 for 60. A
        // shift of -30 arrives here as 330: reversed, on phase C for winding A.
        const bool swapped = shift == 60 || shift == 90 || shift == 180 || shift == 210 || shift == 300 || shift == 330;
        n1 = swapped ? node(2 * w - 1) : node(2 * w - 2);
        n2 = swapped ? node(2 * w - 2) : node(2 * w - 1);
        switch (shift) {
        case 60: case 90: s2 = 1; break;
        case 120: case 150: s1 = 2; break;
        case 240: case 270: s1 = 1; break;
        case 300: case 330: s2 = 2; break;
        default: break;
        }
        break;
    }
    case 1:
        // Both ends of a delta leg lie on the winding's start node, on two different phases. A
        // shift of 30 puts leg A between A and B, which leads A by 30 degrees. The default, A to
        // C, lags by 30 and so serves -30, which is not turned into 330 here as it is for wye.
        n1 = n2 = node(2 * w - 2);
        switch (shift) {
        case 30: case 60: s1 = 0; s2 = 1; break;
        case 90: case 120: s1 = 2; s2 = 1; break;
        case 150: case 180: s1 = 2; s2 = 0; break;
        case 210: case 240: s1 = 1; s2 = 0; break;
        case 270: case 300: s1 = 1; s2 = 2; break;
        default: s1 = 0; s2 = 2; break;
        }
        break;
    case 2:
        n1 = w >= 1 && w <= 3 ? chain[w - 1] : 0;
        n2 = w >= 1 && w <= 2 ? chain[w] : 0;
        break;
    default:
        // The first half runs from the terminal to an internal node lettered for another phase,
        // the second from the winding's end node to one lettered for its own phase. With equal
        // numbers, the first half of phase A and the second half of phase B meet at the node
        // lettered B; a negative shift pairs A with C instead.
        if (winding > 0) {
            n1 = node(2 * w - 2);
            s2 = shift < 0 ? 2 : 1;
        } else {
            n1 = node(2 * w - 1);
        }
        break;
    }
    const int startPhase = Wrap(phase + s1);
    const int endPhase = Wrap(phase + s2);
    const auto letters_ = [&](int n) {
        return n >= 1 && n <= static_cast<int>(comp.Nodes.size()) && comp.Nodes[static_cast<std::size_t>(n - 1)].PhaseLetters;
    };
    // Other letters name the winding's own terminal where something lies
    // in series with the winding (its resistance): that terminal, at
    // whichever end the shift puts it, and no other node. A delta winding
    // starts and ends on terminals and takes them at its start only, so
    // that each leg has the resistance of its own.
    const int terminal = winding > 0 ? node(2 * w - 2) : 0;
    const bool own = letters != "ABC";
    const bool startOwn = own && n1 != 0 && n1 == terminal;
    const bool endOwn = own && !startOwn && n2 != 0 && n2 == terminal;
    if (n1 == 0) {
        ++counter;
        startName = InternalNodeName(counter, std::string(1, PhaseLetter(phase)));
    } else {
        startName = DrawnNodeName(comp, n1, startPhase);
        if (letters_(n1) && startOwn)
            startName = ReplacePhaseLetter(startName, letters);
    }
    if (n2 == 0) {
        ++counter;
        endName = InternalNodeName(counter, std::string(1, PhaseLetter(endPhase)));
    } else {
        endName = DrawnNodeName(comp, n2, endPhase);
        if (letters_(n2) && endOwn)
            endName = ReplacePhaseLetter(endName, letters);
        else if (letters_(n2) && coupling == 0)
            endName = ReplacePhaseLetter(endName, "ABC");
    }
}

// The Create step must come before the sizing, because it sets WindingCount. That counts branches
// per phase, so a zigzag counts twice and a zero-sequence branch once more. Winding 1 holds one
// state and the others two: three branches on three phases give 3 * 5 = 15.
TSolverSatTrafo::TSolverSatTrafo(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, comp, TBuildOptions{false, 1, true, options.ConvertUnits, false, false}) {
    UseArena("TSolverSatTrafo");
    threePhase_ = BareSupportName(comp.SupportName) == "SATTRAFO";
    NumPhases = threePhase_ ? 3 : 1;
    if (threePhase_)
        CreateThreePhase(comp);
    else
        CreateSinglePhase(comp);
    const auto m = static_cast<std::size_t>(WindingCount);
    Ratios.assign(m, 0.0);
    CompanionG.assign(m, 0.0);
    HistoryFactor.assign(m, 0.0);
    Admittances.assign(m, TComplex{});
    SetStateCount(NumPhases * (2 * WindingCount - 1));
    BranchCurrents.assign(static_cast<std::size_t>(StateCount()), 0.0);
    Dynamic = true;
    HasEvents = true;
    Recorded = Output != 0;
}

TSolverSatTrafo::~TSolverSatTrafo() = default;

void TSolverSatTrafo::CreateSinglePhase(const TDrawnData& comp) {
    // Data with fewer than 22 entries have no winding count and mean two windings. Each winding
    // needs two drawn nodes, so a count of 3 asks for at least 6.
    windingsDrawn_ = DataCount() >= 22 ? RoundHalfEven(GetData(22)) : 2;
    if (windingsDrawn_ < 1 || 2 * windingsDrawn_ > static_cast<int>(comp.Nodes.size()))
        Fail("The winding count " + std::to_string(windingsDrawn_) + " does not fit the drawn nodes");
    WindingCount = windingsDrawn_;
    for (int node = 1; node <= 2 * WindingCount; ++node)
        AddNodeRefs(std::vector<std::string>{DrawnNodeName(comp, node, 1)});
    Thread->InternalNodeCounter += 1;
    // The prefix "TX" keeps the star point apart from the names InternalNodeName gives, which have
    // a digit after the T. Its reference is added after those of the windings.
    const std::string star = "TX" + cardfield::IntToZeroPadded(Thread->InternalNodeCounter, 4);
    AddNodeRefs(std::vector<std::string>{star});
    const int form = RoundHalfEven(GetData(DataCount()));
    MakeMagBranch(comp, form, {star}, {DrawnNodeName(comp, 2, 1)});
    MakeIdealWindings(comp);
}

// A winding with neither resistance nor inductance would need an infinite conductance, so an ideal
// transformer holds it instead. The node names are read back from NodeRefs, so the star reference
// must have been added before this is called.
void TSolverSatTrafo::MakeIdealWindings(const TDrawnData& comp) {
    ideal_.assign(static_cast<std::size_t>(WindingCount), false);
    const std::string star = NodeRefs[static_cast<std::size_t>(StarOf(0))]->Name;
    const std::string end1 = NodeRefs[static_cast<std::size_t>(EndOf(0, 0))]->Name;
    for (int k = 0; k < WindingCount; ++k) {
        if (!NearZero(GetData(3 * k + 4)) || !NearZero(GetData(3 * k + 5)))
            continue;
        ideal_[static_cast<std::size_t>(k)] = true;
        TDrawnData w;
        w.Comp = comp.Comp;
        w.SupportName = "TRAFO_I";
        w.Id = comp.Id;
        w.NumPhases = 1;
        const std::string start = NodeRefs[static_cast<std::size_t>(StartOf(0, k))]->Name;
        const std::string end = NodeRefs[static_cast<std::size_t>(EndOf(0, k))]->Name;
        // Winding 1 is tied to the star itself: its second pair is twice the unnamed node, so no
        // voltage stands there and start and star are held equal. Other windings are set against
        // the voltage from the star to winding 1's end.
        const std::vector<std::string> nodes =
            k == 0 ? std::vector<std::string>{start, star, "", ""} : std::vector<std::string>{start, end, star, end1};
        for (const std::string& name : nodes) {
            TDrawnNode node;
            node.PhaseNames = {name};
            w.Nodes.push_back(std::move(node));
        }
        // Winding k's voltage is its ratio times the magnetising voltage.
        w.Data = {k == 0 ? 1.0 : GetData(3 * k + 6) / GetData(6)};
        w.DataNames = {"n"};
        IdealWindings.push_back(std::make_unique<TSolverTrfIdeal>(*Thread, w, TBuildOptions{}));
    }
}

void TSolverSatTrafo::CreateThreePhase(const TDrawnData& comp) {
    windingsDrawn_ = GetData(17) > 0 ? 3 : 2;
    zeroSequence_ = GetData(3) > 0;
    for (int w = 1; w <= windingsDrawn_; ++w) {
        // The code packs coupling and shift, with its sign belonging to the shift: 2030 is a delta
        // at 30 degrees, and -2030 a delta at -30.
        const double code = GetData(4 * w + 4);
        TWinding d;
        d.Coupling = std::abs(RoundHalfEven(code / 1000));
        d.Shift = RoundHalfEven(code - 1000 * std::trunc(code / 1000));
        if (d.Coupling < 1 || d.Coupling > 4)
            Fail("The coupling code " + cardfield::CardReal(10, false, false, code) + " of winding " +
                 std::to_string(w) + " is none of wye, delta, autotransformer and zigzag");
        if (d.Coupling == 1 && !YShiftHeld(d.Shift))
            Fail("The coupling code " + cardfield::CardReal(10, false, false, code) + " of winding " +
                 std::to_string(w) + " is wye with a phase shift of " + std::to_string(d.Shift) +
                 " degrees: a wye winding takes a multiple of 30 degrees");
        windings_.push_back(d);
    }
    // Drawn node numbers in pairs of start and end: winding 1 has 1 and 4, winding 2 has 2 and 5,
    // winding 3 has 6 and 7. Node 3 is left out because it is the star point.
    const std::vector<int> table = {1, 4, 2, 5, 6, 7};
    const int c0 = Thread->InternalNodeCounter;
    int& counter = Thread->InternalNodeCounter;
    std::vector<std::string> ends0;
    for (int p = 1; p <= 3; ++p) {
        // Phases start from the same number and are told apart by letter. This lets a zigzag half
        // or a zero-sequence branch of one phase name a node of another. `counter` refers to the
        // thread's own counter, so the numbers used here stay taken afterwards.
        counter = c0;
        int branches = 0;
        for (int w = 1; w <= windingsDrawn_; ++w) {
            const TWinding& d = windings_[static_cast<std::size_t>(w - 1)];
            std::string a, b;
            if (d.Coupling == 4) {
                counter += 1;
                WindingTerminalNames(comp, counter, a, b, p, w, 3, d.Shift, table, "ABC");
                AddNodeRefs(std::vector<std::string>{a, b});
                // Taking one back makes the second half reach the same number as the first: from
                // c0 both name their internal node with c0 + 2. Without it the halves of different
                // phases would not meet.
                counter -= 1;
                WindingTerminalNames(comp, counter, a, b, p, -w, 3, d.Shift, table, "ABC");
                AddNodeRefs(std::vector<std::string>{a, b});
                branches += 2;
            } else {
                WindingTerminalNames(comp, counter, a, b, p, w, d.Coupling - 1, d.Shift, table, "ABC");
                AddNodeRefs(std::vector<std::string>{a, b});
                branches += 1;
            }
        }
        if (zeroSequence_) {
            counter += 1;
            // Over the three phases this branch runs from the unnamed node to B, from B to C and
            // from C back to the unnamed node. The three thus close a loop, driven by the sum of
            // the phase voltages.
            const std::string nodeB = InternalNodeName(counter, "B");
            const std::string nodeC = InternalNodeName(counter, "C");
            const std::string from = p == 1 ? std::string() : (p == 2 ? nodeB : nodeC);
            const std::string to = p == 1 ? nodeB : (p == 2 ? nodeC : std::string());
            AddNodeRefs(std::vector<std::string>{from, to});
            branches += 1;
        }
        if (p == 1)
            WindingCount = branches;
        ends0.push_back(NodeRefs[static_cast<std::size_t>(StartOf(p - 1, 0) + 1)]->Name);
    }
    // The star point is the transformer's own node: one without a name is
    // no ground but a node of its own, as the deck's transformer has it.
    std::vector<std::string> stars;
    bool unnamed = false;
    for (int p = 1; p <= 3; ++p) {
        stars.push_back(DrawnNodeName(comp, 3, p));
        unnamed = unnamed || stars.back().empty();
    }
    if (unnamed) {
        // One number serves the unnamed star points, with the phase letter keeping them separate
        // nodes.
        ++counter;
        for (int p = 1; p <= 3; ++p)
            if (stars[static_cast<std::size_t>(p - 1)].empty())
                stars[static_cast<std::size_t>(p - 1)] = InternalNodeName(counter, std::string(1, PhaseLetter(p)));
    }
    AddNodeRefs(stars);
    MakeMagBranch(comp, RoundHalfEven(GetData(18)), stars, ends0);
}

// The drawing is taken by value, so turning it into a nonlinear inductor leaves the caller's data
// as they were. What is not overwritten here, such as the drawn characteristic, carries over to
// the branch. The number of star names sets its phases, one or three.
void TSolverSatTrafo::MakeMagBranch(TDrawnData copy, int form, std::vector<std::string> star,
                                    std::vector<std::string> end) {
    copy.SupportName = "NLININD";
    copy.NonlinType = form >= 1 ? 10 : 5;
    copy.HasNonlin = true;
    copy.NumPhases = static_cast<int>(star.size());
    copy.Data = {GetData(1), GetData(2)};
    copy.DataNames.clear();
    copy.Nodes.assign(2, TDrawnNode{});
    copy.Nodes[0].PhaseNames = std::move(star);
    copy.Nodes[1].PhaseNames = std::move(end);
    MagBranch = std::make_unique<TSolverNLinBranch>(*Thread, copy, TBuildOptions{true, 1, true});
}

// A magnitude of 1e-12 or less means that there is no loss resistance: the stamps then leave it
// out rather than divide by it.
double TSolverSatTrafo::MagResistance() const { return GetData(threePhase_ ? 4 : 3); }

void TSolverSatTrafo::RegisterNodes(TNodeRefList& nodeList) {
    TSolverComp::RegisterNodes(nodeList);
    MagBranch->RegisterNodes(nodeList);
    // The ideal windings' rows are the transformer's own: its stamps couple
    // them with its terminals.
    for (auto& w : IdealWindings) {
        w->RegisterNodes(nodeList);
        AddSharedRef(w->NodeRefs.back());
    }
}

void TSolverSatTrafo::BindRows() {
    TSolverComp::BindRows();
    MagBranch->BindRows();
    for (auto& w : IdealWindings)
        w->BindRows();
}

void TSolverSatTrafo::Interpolate(double fraction) {
    TSolverComp::Interpolate(fraction);
    MagBranch->Interpolate(fraction);
}

// Trapezoidal companion of a series R-L branch: the current is CompanionG times the voltage plus a
// history term, and HistoryFactor weighs the last current in the next history. With r = 1, l =
// 0.001 and dt = 0.0001, 2l/dt is 20, so the conductance is 1/21 and the factor 19. Both depend on
// dt, so a new step needs a new Prepare.
void TSolverSatTrafo::PrepareBranch(std::size_t k, double r, double l, double ratio, double omega, double dt) {
    Ratios[k] = ratio;
    if (k < ideal_.size() && ideal_[k]) {
        // Its ideal transformer holds it: no branch of its own.
        CompanionG[k] = HistoryFactor[k] = 0;
        Admittances[k] = TComplex{};
        return;
    }
    if (std::fabs(r) <= 1e-12 && std::fabs(l) <= 1e-12)
        Fail("A winding branch has neither resistance nor inductance");
    CompanionG[k] = 1 / (r + 2 * l / dt);
    HistoryFactor[k] = 2 * l / dt - r;
    Admittances[k] = CInv(TComplex{r, omega * l});
}

void TSolverSatTrafo::Prepare() {
    const double dt = Dt();
    const double omega = 2 * std::numbers::pi * NodeFrequency(-1);
    if (!threePhase_) {
        const double v1 = GetData(6);
        if (std::fabs(v1) <= 1e-12)
            Fail("The reference voltage is zero");
        for (int k = 0; k < WindingCount; ++k)
            PrepareBranch(static_cast<std::size_t>(k), GetData(3 * k + 4), GetData(3 * k + 5), GetData(3 * k + 6) / v1,
                          omega, dt);
    } else {
        double vref = GetData(5);
        std::size_t k = 0;
        for (int w = 1; w <= windingsDrawn_; ++w) {
            const TWinding& d = windings_[static_cast<std::size_t>(w - 1)];
            const double v = GetData(4 * w + 1);
            const double r = std::max(GetData(4 * w + 2), 0.0);
            const double l = GetData(4 * w + 3);
            if (d.Coupling == 4) {
                // The two halves have voltages in the ratio 1 to kk and add up, at their angles,
                // to v. At 30 degrees kk is 1 and each half has v / 1.732. Resistance is split by
                // turns and inductance by turns squared, so that the parts sum to r and l. A shift
                // of 0 gives kk = 0, and the second half then fails in PrepareBranch.
                const double a = std::fabs(static_cast<double>(d.Shift)) * std::numbers::pi / 180;
                const double kk = std::sin(a) / std::sin(std::numbers::pi / 3 - a);
                const double e = v / (kk * std::cos(std::numbers::pi / 3 - a) + std::cos(a));
                // Branch 0 must have ratio 1, because the stamps connect it to the star without a
                // ratio. When winding 1 is a zigzag, its first half is that branch, so its voltage
                // becomes the reference for the windings after it.
                if (w == 1)
                    vref = e;
                if (std::fabs(vref) <= 1e-12)
                    Fail("The reference voltage is zero");
                PrepareBranch(k++, r / (1 + kk), l / (1 + kk * kk), e / vref, omega, dt);
                PrepareBranch(k++, kk * r / (1 + kk), kk * kk * l / (1 + kk * kk), kk * e / vref, omega, dt);
            } else {
                if (std::fabs(vref) <= 1e-12)
                    Fail("The reference voltage is zero");
                PrepareBranch(k++, r, l, v / vref, omega, dt);
            }
        }
        // The flag is set only when entry 3 is positive, so the division holds. A value of 2 gives
        // an inductance of 1/6.
        if (zeroSequence_)
            PrepareBranch(k, 0, 1 / (3 * GetData(3)), 1, omega, dt);
    }
    MagBranch->Prepare();
}

// Prepare is called first because the admittances stamped here come from it; InitFromPhasors
// relies on the same values.
bool TSolverSatTrafo::StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) {
    Prepare();
    const double rmag = MagResistance();
    const auto add = [&](int32_t r, int32_t c, TComplex x) {
        if (r >= 0 && c >= 0)
            y.Add(r, c, x);
    };
    for (int p = 0; p < NumPhases; ++p) {
        const int32_t s = NodeIndex(StarOf(p));
        const int32_t a0 = NodeIndex(StartOf(p, 0));
        const int32_t b0 = NodeIndex(EndOf(p, 0));
        StampAdmittance(y, a0, s, Admittances[0]);
        if (std::fabs(rmag) > 1e-12)
            StampAdmittance(y, s, b0, TComplex{1 / rmag, 0});
        for (int k = 1; k < WindingCount; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            const double n = Ratios[kk];
            const TComplex yk = Admittances[kk];
            const TComplex ny = TComplex{n * yk.Re, n * yk.Im};
            const TComplex minus{-ny.Re, -ny.Im};
            const int32_t ak = NodeIndex(StartOf(p, k));
            const int32_t bk = NodeIndex(EndOf(p, k));
            // Winding k carries yk * (Vak - Vbk - n * (Vs - Vb0)), and -n times that current flows
            // from star to winding 1's end. Multiplied out, this gives the n * n, n and plain
            // terms below. For yk = 10 and n = 0.1 they are 0.1, 1 and 10.
            StampAdmittance(y, s, b0, TComplex{n * n * yk.Re, n * n * yk.Im});
            StampAdmittance(y, ak, bk, yk);
            add(s, ak, minus);
            add(ak, s, minus);
            add(s, bk, ny);
            add(bk, s, ny);
            add(b0, ak, ny);
            add(ak, b0, ny);
            add(b0, bk, minus);
            add(bk, b0, minus);
        }
    }
    for (auto& w : IdealWindings)
        w->StampPhasor(y, i, freq, flag);
    return MagBranch->StampPhasor(y, i, freq, flag);
}

// Sets the histories so that conductance times voltage plus history gives the phasor current at
// time zero, which is the real part. In a phase, slot 0 is winding 1, and branch k has slot 2k-1
// for its current on the star side and 2k for its own.
void TSolverSatTrafo::InitFromPhasors(const TCVector& v, double omega, double dt) {
    const int per = 2 * WindingCount - 1;
    for (int p = 0; p < NumPhases; ++p) {
        const auto b = static_cast<std::size_t>(p * per);
        const int32_t s = NodeIndex(StarOf(p));
        const int32_t a0 = NodeIndex(StartOf(p, 0));
        const int32_t b0 = NodeIndex(EndOf(p, 0));
        const TComplex dv = ComplexBranchVoltage(v, a0, s);
        State[b] = (dv * Admittances[0]).Re - CompanionG[0] * dv.Re;
        const TComplex vm = ComplexBranchVoltage(v, s, b0);
        for (int k = 1; k < WindingCount; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            const double n = Ratios[kk];
            const TComplex dvk = ComplexBranchVoltage(v, NodeIndex(StartOf(p, k)), NodeIndex(EndOf(p, k)));
            const TComplex d = Admittances[kk] - TComplex{CompanionG[kk], 0};
            const double x = (vm * d).Re;
            const double yv = (dvk * d).Re;
            State[b + 2 * kk - 1] = (n * x - yv) * n;
            State[b + 2 * kk] = yv - n * x;
        }
    }
    MagBranch->InitFromPhasors(v, omega, dt);
}

int TSolverSatTrafo::TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) {
    // Only the first pass does the work: a run moves the histories on by one step, so repeating it
    // would advance them twice.
    if (pass > 0)
        return kNoRowChanged;
    // The loop below overwrites State in place, so the values before the step are kept first.
    std::copy(State.begin(), State.end(), OldState.begin());
    const double rmag = MagResistance();
    // The conductances stay constant from step to step, so they enter the matrix once. The pattern
    // is that of StampPhasor with real values.
    if (first) {
        TSparseMatrix& y = *WorkSpace->Y;
        const auto add = [&](int32_t r, int32_t col, double x) {
            if (r >= 0 && col >= 0)
                y.Add(r, col, x);
        };
        for (int p = 0; p < NumPhases; ++p) {
            const int32_t s = NodeIndex(StarOf(p));
            const int32_t a0 = NodeIndex(StartOf(p, 0));
            const int32_t b0 = NodeIndex(EndOf(p, 0));
            StampConductance(y, a0, s, CompanionG[0]);
            if (std::fabs(rmag) > 1e-12)
                StampConductance(y, s, b0, 1 / rmag);
            for (int k = 1; k < WindingCount; ++k) {
                const auto kk = static_cast<std::size_t>(k);
                const double n = Ratios[kk];
                const double g = CompanionG[kk];
                const int32_t ak = NodeIndex(StartOf(p, k));
                const int32_t bk = NodeIndex(EndOf(p, k));
                StampConductance(y, s, b0, n * n * g);
                StampConductance(y, ak, bk, g);
                add(s, ak, -n * g);
                add(ak, s, -n * g);
                add(s, bk, n * g);
                add(bk, s, n * g);
                add(b0, ak, n * g);
                add(ak, b0, n * g);
                add(b0, bk, -n * g);
                add(bk, b0, -n * g);
            }
        }
    }
    const TVector& v = *WorkSpace->X;
    TVector& inject = *WorkSpace->B;
    const int per = 2 * WindingCount - 1;
    for (int p = 0; p < NumPhases; ++p) {
        const auto base = static_cast<std::size_t>(p * per);
        const int32_t s = NodeIndex(StarOf(p));
        const int32_t a0 = NodeIndex(StartOf(p, 0));
        const int32_t b0 = NodeIndex(EndOf(p, 0));
        const double u = v.GetValue(a0) - v.GetValue(s);
        // The current needs the history left by the step before, so it is found before State is
        // replaced. With a conductance of 1/21, a factor of 19, 21 V and no history, the current
        // is 1 A and the new history 40/21, about 1.9 A.
        double i = CompanionG[0] * u + State[base];
        BranchCurrents[base] = i;
        State[base] = CompanionG[0] * (u + HistoryFactor[0] * i);
        InjectCurrent(inject, a0, s, State[base]);
        const double vm = v.GetValue(s) - v.GetValue(b0);
        for (int k = 1; k < WindingCount; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            const double n = Ratios[kk];
            const double g = CompanionG[kk];
            const double h = HistoryFactor[kk];
            const int32_t ak = NodeIndex(StartOf(p, k));
            const int32_t bk = NodeIndex(EndOf(p, k));
            // The voltage left across the winding's own impedance, once the share induced by the
            // magnetising voltage is taken off.
            const double e = v.GetValue(ak) - v.GetValue(bk) - n * vm;
            const std::size_t m = base + 2 * kk - 1;
            // The star side carries -n times the winding's current: 10 A at n = 0.1 appears there
            // as -1 A. State[m] stays -n times State[o], as InitFromPhasors sets it, so a change
            // to one history must be made to the other.
            i = -n * g * e + State[m];
            BranchCurrents[m] = i;
            State[m] = g * (-n * e + h * i);
            InjectCurrent(inject, s, b0, State[m]);
            const std::size_t o = base + 2 * kk;
            i = g * e + State[o];
            BranchCurrents[o] = i;
            State[o] = g * (e + h * i);
            InjectCurrent(inject, ak, bk, State[o]);
        }
    }
    int row = MagBranch->TimeStep(first, pass, a, b, c, needIteration);
    for (auto& w : IdealWindings)
        row = std::min(row, w->TimeStep(first, pass, a, b, c, needIteration));
    return row;
}

// The list gets a plain pointer while the transformer keeps ownership, so the transformer must
// outlive the list's use of it.
void TSolverSatTrafo::AddEventElements(TSolverCompList& list) { list.Add(MagBranch.get()); }

void TSolverSatTrafo::RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt,
                                    uint8_t mode) {
    if (Output == 0)
        return;
    // The branch records first, and its buffer is then taken over as the transformer's own, so
    // what is recorded is the magnetising branch's output.
    MagBranch->RecordOutputs(names, addNames, t, dt, mode);
    RecordBuffer() = MagBranch->RecordBuffer();
}

} // namespace rz::solver
