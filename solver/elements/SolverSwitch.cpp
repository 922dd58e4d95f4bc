/*
 * Solves each phase of a switch as one extra unknown, its current, whose matrix row says either
 * that the voltage across the phase equals resistance times current or that the current is zero.
 * Drawn data is brought to one form, Prepare settles the time of a study switch, and the phasor
 * and first-step stamps then set the starting states. In the run, FindStateChange asks per phase
 * when within the step the state changes, and ChangeState flips that phase and rewrites its row.
 * Instants are counted in steps, not seconds, from the step's start. ChangeState relies on the
 * triac direction left by the latest search, and both share the bound that lets quiet steps skip
 * the search.
 */
#include "SolverSwitch.h"
#include "common/ComponentName.h"
#include "numerics/NumberText.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rz::solver {
namespace {

// The first instant of the first step, as a fraction of it: where a timed
// switch that closes at t = 0 closes.
constexpr double kAtStart = 1e-12;

using enum TCompName;


std::string DefaultFloat(double x) {
    return numtext::Number(x, {15, true});
}

// A node name as the run compares it: without blanks, at most six
// characters, in upper case.
std::string ComparableName(const std::string& name) {
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // A character other than a blank exists here, so the search for the last one succeeds. Blanks
    // inside the name stay and count towards the six: "  node12a " becomes "node12" before
    // folding.
    std::string s = name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (s.size() > 6)
        s.resize(6);
    return FoldNodeName(s);
}

// Node is counted from 0. A node that is not drawn, or has no phases, gives an empty name, so the
// caller need not check how many nodes there are.
std::string FirstPhaseName(const TDrawnData& comp, std::size_t node) {
    return node < comp.Nodes.size() && !comp.Nodes[node].PhaseNames.empty() ? comp.Nodes[node].PhaseNames.front()
                                                                             : std::string();
}

} // namespace

// Rewrites the drawn data in place. The items must land where GetData, which counts from 1, reads
// them later: the time of a study switch in item 2, its kind of link in item 1.
void TSolverSwitch::TakeLibraryForm(TDrawnData& comp) {
    const std::string name = BareSupportName(comp.SupportName);
    // Cuts the nodes from the given one on to their first phase; a node with no phases is left
    // alone.
    const auto onePhase = [&](std::size_t from) {
        for (std::size_t n = from; n < comp.Nodes.size(); ++n)
            if (comp.Nodes[n].PhaseNames.size() > 1)
                comp.Nodes[n].PhaseNames.resize(1);
        comp.NumPhases = 1;
    };
    if (name == "SELECTN") {
        if (comp.Nodes.empty())
            return;
        TDrawnNode& node = comp.Nodes.front();
        const double chosen = comp.Data.size() >= 2 ? comp.Data[1] : 1.0;
        // Halves round to the even number, so 2.5 selects phase 2. The range check uses the
        // rounded number while the message shows the typed one. Without a second item the first
        // phase is taken.
        const int phase = RoundHalfEven(chosen);
        const int phases = static_cast<int>(node.PhaseNames.size());
        if (phase < 1 || phase > phases)
            throw ESolverError("Phase selector " + common::IdOrNoId(comp.Id) +
                               " (SELECTN): the phase it selects, " + DefaultFloat(chosen) +
                               ", is not one of the " + std::to_string(phases) + " phases of its node " +
                               node.Terminal + ".");
        // The chosen name is copied into the list before the old names go. With phases A, B, C and
        // a choice of 2 only B stays, which is why onePhase then starts at the second node.
        node.PhaseNames = {node.PhaseNames[static_cast<std::size_t>(phase - 1)]};
        onePhase(1);
    } else if (name == "STATSWIT" || name == "SYSTSWIT") {
        // Independent switches that close: their times in the places the
        // newer forms keep them.
        const auto item = [&](std::size_t i) { return i < comp.Data.size() ? comp.Data[i] : 0.0; };
        if (name == "STATSWIT") {
            // The first typed item is dropped. Type 0 makes the switch no slave, and Closing 1
            // makes StudyOpens false, so it closes at T.
            comp.Data = {0.0, item(1), item(2), item(3), 0.0, 1.0};
            comp.DataNames = {"Type", "T", "Dev", "Ie", "Distrib", "Closing"};
        } else {
            // Each typed item moves up one place to make room for the type; StudyAdvice then finds
            // the increment in item 3 and the number of steps in item 4.
            comp.Data = {0.0, item(0), item(1), item(2)};
            comp.DataNames = {"Type", "T", "INCT", "NSTEP"};
        }
        onePhase(0);
    } else if (name == "SW_STAT" || name == "SW_SYST") {
        // The master's nodes name a switch elsewhere; they are no
        // terminals of this one.
        for (std::size_t n = 2; n < comp.Nodes.size(); ++n)
            comp.Nodes[n].Enabled = false;
        onePhase(0);
    }
}

// The references run in order: node 1's phases, node 2's phases, then any control inputs, with one
// own reference per phase added for the current. The stamps and the search index by this order, so
// changing it means changing them all.
TSolverSwitch::TSolverSwitch(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, comp, options) {
    UseArena("TSolverSwitch");
    const int n = NumPhases;
    // A reference already of kind 14 keeps that kind, and a position beyond the drawn references
    // is ignored.
    const auto controlInput = [&](int at) {
        if (at < NodeCount() && NodeRefs[static_cast<std::size_t>(at)]->Kind != 14)
            NodeRefs[static_cast<std::size_t>(at)]->Kind = 7;
    };
    // Position 2 follows the two terminals of a single phase, and PhaseInstant reads the control
    // signal from that same place.
    if (Kind == cnSW_VALVE || Kind == cnSW_TACS)
        controlInput(2);
    if (Kind == cnTRIAC)
        for (int k = 0; k < n; ++k) {
            // Each phase has two gates, one per direction. With three phases, the second phase (k
            // = 1) has them at positions 7 and 10, as TriacInstant works them out again.
            controlInput(2 * n + k);
            controlInput(3 * n + k);
        }
    for (auto* v : {&openTime_, &closeTime_, &onResistance_, &closed_, &direction_, &lastDirection_,
                    &pendingDirection_}) {
        v->UseArena(Arena());
        v->assign(static_cast<std::size_t>(n), 0.0);
    }
    // The row names come from the drawn nodes, not from the references, so
    // that a blank terminal still names its row.
    for (int k = 0; k < n; ++k) {
        const auto name = [&](int node) {
            const auto& nodes = comp.Nodes;
            if (node >= static_cast<int>(nodes.size()))
                return std::string();
            const auto& phases = nodes[static_cast<std::size_t>(node)].PhaseNames;
            return static_cast<std::size_t>(k) < phases.size() ? phases[static_cast<std::size_t>(k)] : std::string();
        };
        AddOwnRef(std::make_unique<TNodeRef>(name(0), 3, this, name(1), 0));
        // A diode with exactly five data items brings its own resistance; the other cases take the
        // run's common value.
        onResistance_[static_cast<std::size_t>(k)] =
            Kind == cnDIODE && DataCount() == 5 ? GetData(5) : run.SwitchRes;
    }
    if (StudySwitch()) {
        // Only type 2 follows a master. The master's terminals are read from the third and fourth
        // drawn nodes, which TakeLibraryForm disables but leaves in the list.
        slave_ = RoundHalfEven(GetData(1)) == 2;
        masterFrom_ = ComparableName(FirstPhaseName(comp, 2));
        masterTo_ = ComparableName(FirstPhaseName(comp, 3));
    }
    Dynamic = true;
    HasEvents = true;
    Recorded = Output != 0;
}

// Only a statistic switch can be one that opens, when its item 6 rounds to 0; a systematic one
// closes.
bool TSolverSwitch::StudyOpens() const { return Kind == cnSW_STAT && RoundHalfEven(GetData(6)) == 0; }

std::string TSolverSwitch::StudyAdvice(double t) const {
    // A series of simulations whose Variables draw or step the switch's time
    // is what gives the study in the built-in solver.
    if (Kind == cnSW_STAT)
        return "For a statistic study in the built-in solver, give the switch's time a random law in the Variables, "
               "such as NORMAL(" +
               DefaultFloat(t) + ", " + DefaultFloat(GetData(3)) +
               ") for its mean time and deviation, and set #Simulations above 1.";
    // At least one step is assumed, so the sweep never ends before it starts. From 0.01 s with an
    // increment of 0.001 s and 5 steps, the last time is 0.01 + 4 · 0.001 = 0.014 s.
    const double steps = std::max(1.0, std::round(GetData(4)));
    return "For a systematic study in the built-in solver, give the switch's time a sweep in the Variables, such as "
           "@LIN " +
           DefaultFloat(t) + " " + DefaultFloat(t + (steps - 1) * GetData(3)) + " with #Simulations " +
           DefaultFloat(steps) + ".";
}

// Works out studyTime_, which the starting states and the search read, so it must run before
// either for a study switch. Other kinds only have their quiet bound cleared.
void TSolverSwitch::Prepare() {
    quietUntil_ = -std::numeric_limits<double>::infinity();
    if (!StudySwitch())
        return;
    double t = GetData(2);
    const TSolverSwitch* at = this;
    // Climbs from slave to master, adding each one's own time. A slave with 0.002 s, under a slave
    // with 0.001 s, under a master at 0.05 s, acts at 0.053 s.
    for (int hops = 0; at->slave_; ++hops) {
        // A link that is not set and a link to another class of component both give null here.
        const auto* master = dynamic_cast<const TSolverSwitch*>(at->Linked);
        if (!master)
            Fail("The master switch between " + at->masterFrom_ + " and " + at->masterTo_ +
                 " of a slave switch is not in the circuit");
        // Comparing with this switch finds a ring it belongs to. The hop limit ends the climb when
        // the ring lies further up and never comes back to this switch.
        if (master == this || hops > 1000)
            Fail("Slave switches follow each other in a ring");
        at = master;
        t += at->GetData(2);
    }
    studyTime_ = t;
    const bool stat = Kind == cnSW_STAT;
    const std::string text = std::string(stat ? "Statistic" : "Systematic") + " switch " +
                             common::IdOrNoId(Id) + " (" + GetNodeName(1) + "-" +
                             GetNodeName(2) + ") " + (StudyOpens() ? "opens" : "closes") + " at " +
                             DefaultFloat(t) + " s" +
                             (slave_ ? ", its master's time plus its own"
                                     : stat ? ", its mean time" : ", the first time of its series") +
                             ": the built-in solver runs the case once, not as a " +
                             (stat ? "statistic" : "systematic") + " study. " + StudyAdvice(t);
    LogLine(text);
    if (Thread && Thread->Sink)
        Thread->Sink->Message(text);
}

// All three arguments are in steps. The window leaves out its start and includes its end, so a
// time on a boundary belongs to one step only: 5 lies in the step from 4 to 5, not in that from 5
// to 6. A time that is not a number is due in every step of positive length.
bool TSolverSwitch::InWindow(double x, double stepStart, double stepEnd) {
    if (std::isnan(x))
        return stepStart < stepEnd;
    return stepStart < x && x <= stepEnd;
}

double TSolverSwitch::SwitchCurrent(const TVector& v, int k) const {
    const int32_t l = NodeIndex(Row(k));
    return l < 0 ? 0.0 : v.GetValue(l);
}

TComplex TSolverSwitch::PhasorSwitchCurrent(const TCVector& v, int k) const {
    const int32_t l = NodeIndex(Row(k));
    return l < 0 ? TComplex{} : NodeComplex(v, Row(k));
}

// The steady state takes a phase as closed only if it closes before zero, while the time run also
// accepts zero itself. A closing at -0.1 s is closed in both; one at 0 is open in the steady
// state. Kinds not listed start open.
bool TSolverSwitch::ClosedAtStart(int k, bool steadyState) const {
    const auto startsClosed = [&](double closing) { return steadyState ? closing < 0 : closing <= 0; };
    // A timed switch closing at t = 0 closes at the first instant of the
    // first step (PhaseInstant), where a run that takes changes at their
    // instants restarts the network with its inductors' currents and
    // capacitors' voltages. Closed from the first step's start instead, the
    // step would go from the open network's state to the closed one's as if
    // the switch had closed half a step late.
    const auto timed = [&](double closing) { return ClosesAtStartInstant(closing) ? false : startsClosed(closing); };
    switch (Kind) {
    case cnTSWITCH:
        return timed(GetData(1));
    case cnSWIT_3XT:
        return timed(GetData(2 * k + 1));
    case cnSWITCH_3:
        return timed(GetData(1));
    case cnDIODE:
    case cnSW_VALVE:
        return GetData(4) > 0;
    case cnTRIAC:
        return GetData(3) > 0;
    case cnSW_TACS:
        return GetData(1) > 0;
    case cnSWMEAS:
        return true;
    case cnSW_STAT:
    case cnSW_SYST:
        // A study switch that opens must conduct until then, so it starts closed whatever its
        // time. The closing one is not held back to the first instant as the timed kinds are.
        return StudyOpens() || startsClosed(studyTime_);
    default:
        return false;
    }
}

// Without a thread the run is taken as one that handles changes at their instants. PhaseInstant
// and WakeAt ask the same question, so that a phase left open here is closed in the first step.
bool TSolverSwitch::ClosesAtStartInstant(double closing) const {
    return closing == 0 && (!Thread || Thread->Interpolate);
}

// Without signals the input reads 0, which the gates and control tests take as off.
double TSolverSwitch::Input(int at) const { return WorkSpace->Signals ? NodeValue(*WorkSpace->Signals, at) : 0.0; }

// The callers use 1 minus this value as the instant of the signal's change, in steps from the
// step's start: 0.25 puts it at 0.75. With no such vector the value is 0, which puts it one whole
// step after the start.
double TSolverSwitch::InputChange(int at) const {
    return WorkSpace->ControlOut ? NodeValue(*WorkSpace->ControlOut, at) : 0.0;
}

bool TSolverSwitch::StampPhasor(TCSparseMatrix& y, TCVector&, double, bool) {
    for (int k = 0; k < NumPhases; ++k) {
        const int32_t a = NodeIndex(k);
        const int32_t b = NodeIndex(NumPhases + k);
        const int32_t l = NodeIndex(Row(k));
        // The phase current leaves the first terminal and enters the second, hence the opposite
        // signs in the two node equations. They do not depend on the state; only the phase's own
        // row does.
        y.SetValue(a, l, TComplex{1.0});
        y.SetValue(b, l, TComplex{-1.0});
        if (ClosedAtStart(k, true)) {
            y.SetValue(l, a, TComplex{1.0});
            y.SetValue(l, b, TComplex{-1.0});
            y.SetValue(l, l, TComplex{-OnResistance(k)});
        } else {
            y.SetValue(l, a, TComplex{0.0});
            y.SetValue(l, b, TComplex{0.0});
            y.SetValue(l, l, TComplex{1.0});
        }
    }
    return false;
}

// Writes the same three entries in both states, so a change leaves nothing of the former equation
// behind. Closed means Va - Vb - r·i = 0: with r = 0.001 and i = 100 the drop is 0.1. Open means i
// = 0, and r is not used.
void TSolverSwitch::StampRow(TSparseMatrix& y, int k, bool closed, double r) const {
    const int32_t a = NodeIndex(k);
    const int32_t b = NodeIndex(NumPhases + k);
    const int32_t l = NodeIndex(Row(k));
    if (closed) {
        y.SetValue(l, a, 1.0);
        y.SetValue(l, b, -1.0);
        y.SetValue(l, l, -r);
    } else {
        y.SetValue(l, a, 0.0);
        y.SetValue(l, b, 0.0);
        y.SetValue(l, l, 1.0);
    }
}

// Acts only on the first pass of the first step. The current's column entries are written here
// once, and ChangeState later replaces just the row. With several phases the smallest factor place
// is returned.
int TSolverSwitch::TimeStep(bool first, int pass, double, double, double, bool&) {
    if (pass > 0 || !first)
        return kNoRowChanged;
    quietUntil_ = -std::numeric_limits<double>::infinity();
    TSparseMatrix& y = *WorkSpace->Y;
    int result = kNoRowChanged;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const int32_t l = NodeIndex(Row(k));
        y.SetValue(NodeIndex(k), l, 1.0);
        y.SetValue(NodeIndex(NumPhases + k), l, -1.0);
        const bool closed = ClosedAtStart(k, false);
        closed_[kk] = closed ? 1.0 : 0.0;
        // An open phase counts as having opened one second before zero, so a valve whose recovery
        // time is shorter than that can fire from the start.
        if (!closed)
            openTime_[kk] = -1;
        // Zero means no direction yet: TriacInstant then reads it from the current, and neither
        // valve is held back for deionisation.
        direction_[kk] = lastDirection_[kk] = 0;
        StampRow(y, k, closed, OnResistance(k));
        if (l >= 0)
            result = std::min(result, y.FactorPlace(l));
    }
    return result;
}

// Settings a kind does not have stay not-a-number, and an ordered comparison with such a value is
// false. A diode, for instance, fails the GateOff > 0 test and so never takes the gate turn-off
// branch.
TSolverSwitch::TSettings TSolverSwitch::Settings(int k) const {
    const double none = std::numeric_limits<double>::quiet_NaN();
    TSettings p{none, none, none, none, none, none, none, none, none};
    switch (Kind) {
    case cnTSWITCH:
        p.Close = GetData(1);
        p.Open = GetData(2);
        p.Margin = GetData(3);
        // For the reclosing and the second opening, 0 means that the event is not wanted.
        p.Reclose = GetData(4);
        p.SecondOpen = GetData(5);
        break;
    case cnSWIT_3XT:
        // Each phase has its own pair of times: the third phase (k = 2) reads items 5 and 6. The
        // margin in item 7 is common to all.
        p.Close = GetData(2 * k + 1);
        p.Open = GetData(2 * k + 2);
        p.Margin = GetData(7);
        break;
    case cnSWITCH_3:
        // One pair of times serves all phases, yet each phase still looks for its own current zero
        // to open at.
        p.Close = GetData(1);
        p.Open = GetData(2);
        p.Margin = GetData(3);
        break;
    case cnSWITCHVC:
        p.Close = GetData(1);
        // A delay here and not an instant: it counts from the phase's last closing, which is added
        // where it is used.
        p.Open = GetData(2);
        p.Margin = GetData(3);
        p.Level = GetData(4);
        break;
    case cnDIODE:
    case cnSW_VALVE:
        p.Level = GetData(1);
        p.Hold = GetData(2);
        p.Recovery = GetData(3);
        if (Kind == cnSW_VALVE)
            p.GateOff = GetData(5) > 0 ? 1 : 0;
        break;
    case cnSW_TACS:
        // GIFU (item 2 of SW_TACS; the older TACSSWIT has none): the control
        // signal alone opens the switch, else it goes out at its current zero.
        p.GateOff = DataCount() >= 2 && GetData(2) > 0 ? 1 : 0;
        break;
    case cnTRIAC:
        p.Hold = GetData(1);
        p.Recovery = GetData(2);
        break;
    default:
        break;
    }
    return p;
}

// Gives the instant of the next change in steps after s, or e + 1, which exceeds the step's
// length, for none. The direction concerned goes out through valve, since ChangeState must know
// which valve fired or went out.
double TSolverSwitch::TriacInstant(int k, double e, double s, double dt, double& valve) const {
    const int n = NumPhases;
    const auto kk = static_cast<std::size_t>(k);
    const double none = e + 1;
    const double l = e - s;
    const TVector& x = *WorkSpace->X;
    const TVector& xOld = *WorkSpace->XOld;
    const TSettings p = Settings(k);
    if (Closed(k)) {
        const double iNew = SwitchCurrent(x, k);
        const double iOld = SwitchCurrent(xOld, k);
        // A phase closed from the start conducts the way its current flows.
        double d = direction_[kk];
        if (d == 0)
            d = iOld != 0 ? Sign(iOld) : Sign(iNew);
        if (d == 0)
            d = 1;
        valve = d;
        // Turned to the conducting direction, the current is positive while the valve conducts, so
        // one test serves both directions. With a hold of 0 and a current going from 10 to -5, the
        // valve goes out at 10/15 of the step.
        const double cNew = d * iNew, cOld = d * iOld;
        if (!(cNew < p.Hold + 1e-8))
            return none;
        // Equal currents would divide by zero below, so the middle of the step is taken.
        if (iNew == iOld)
            return 0.5 * l;
        if (cOld > p.Hold)
            return l * (p.Hold - cOld) / (cNew - cOld);
        // The current was already at or below the holding value when the step began, so the valve
        // goes out just after the start.
        return 1e-4 * l;
    }
    const double vNew = NodeVoltageDiff(x, k, n + k);
    const double vOld = NodeVoltageDiff(xOld, k, n + k);
    double best = none;
    // Both valves are tried and the earlier one wins; on a tie the forward valve, tried first, is
    // kept.
    for (const double d : {1.0, -1.0}) {
        const int gate = (d > 0 ? 2 : 3) * n + k;
        if (!(Input(gate) > 0))
            continue;
        // The valve that went out last blocks until it has deionised.
        if (d == lastDirection_[kk] && !(e - OpenTime(k) / dt > p.Recovery / dt))
            continue;
        const double fNew = d * vNew, fOld = d * vOld;
        if (!(fNew > 1e-8))
            continue;
        // A voltage already forward at the start fires almost at once, one that crosses zero fires
        // at the crossing: from -2 to 6 gives 2/8 of the step.
        double f = 1e-4 * l;
        if (vNew == vOld)
            f = 0.5 * l;
        else if (fOld < 0)
            f = l * -fOld / (fNew - fOld);
        // Firing cannot come before the gate signal does: a crossing at 0.25 with a signal change
        // at 0.6 gives 0.6.
        f = std::max(f, 1 - InputChange(gate));
        if (f < best) {
            best = f;
            valve = d;
        }
    }
    return best;
}

// Reads the solution at the step's end and the one before it, and interpolates linearly between
// them. The result is in steps after s; e + 1 lies beyond the step and means no change.
double TSolverSwitch::PhaseInstant(int k, double e, double s, double dt) const {
    const double none = e + 1;
    const double l = e - s;
    const TVector& x = *WorkSpace->X;
    const TVector& xOld = *WorkSpace->XOld;
    const double iNew = SwitchCurrent(x, k);
    const double iOld = SwitchCurrent(xOld, k);
    const double vNew = NodeVoltageDiff(x, k, NumPhases + k);
    const double vOld = NodeVoltageDiff(xOld, k, NumPhases + k);
    const bool closed = Closed(k);
    const TSettings p = Settings(k);
    const auto due = [&](double t) { return InWindow(t / dt, s, e); };
    // The point where the current falls to the margin. From 10 to -10 a margin of 0 gives half the
    // step and a margin of 2 gives 8/20 of it. Equal currents divide by zero, so the callers deal
    // with them separately.
    const auto zero = [&](double im) { return l * std::fabs(iOld - im) / std::fabs(iOld - iNew); };
    // Keeps the instant within the step, and takes the step's end when the division gave no
    // number.
    const auto capped = [&](double z) { return std::isnan(z) ? l : std::min(z, l); };
    // Tests the current at the step's end against the margin, or a change of sign within the step.
    // The second part catches a zero that was jumped over with both ends still large.
    const auto opening = [&](double im) { return std::fabs(iNew) <= im || iNew * iOld < 0; };
    switch (Kind) {
    case cnTSWITCH: {
        const double t1 = p.Close, t2 = p.Open, im = p.Margin, t3 = p.Reclose, t4 = p.SecondOpen;
        if (!closed) {
            // The due test leaves out the step's start, so a closing at exactly 0 would be missed
            // without this case.
            if (ClosesAtStartInstant(t1) && s == 0)
                return kAtStart;
            if (due(t1))
                return t1 / dt - s;
            if (t3 != 0 && due(t3))
                return t3 / dt - s;
            return none;
        }
        // Holds in every step from the opening time on, as the current may reach its zero much
        // later. It ends once a step starts at or past the reclosing time, from which the second
        // opening rules.
        if (t2 / dt <= e && (t3 == 0 || s < t3 / dt)) {
            if (!opening(im))
                return none;
            // With both ends within the margin, or a current that does not change, there is no
            // crossing to find and the phase opens at once.
            if ((std::fabs(iOld) < im && std::fabs(iNew) <= im) || iNew == iOld)
                return 1e-12;
            return std::max(zero(im), 1e-12);
        }
        if (t4 != 0 && t4 / dt <= s && opening(im) && iNew != iOld)
            return capped(zero(im));
        return none;
    }
    case cnSWIT_3XT:
    case cnSWITCH_3: {
        const double tc = p.Close, to = p.Open, im = p.Margin;
        if (!closed)
            return ClosesAtStartInstant(tc) && s == 0 ? kAtStart : due(tc) ? tc / dt - s : none;
        if (to / dt <= e && opening(im) && iNew != iOld)
            return capped(zero(im));
        return none;
    }
    case cnSWITCHVC: {
        const double level = p.Level;
        if (!closed) {
            if (!(p.Close / dt <= e && std::fabs(vNew) > level))
                return none;
            // Already past the level when the step began: close at once.
            if (vNew == vOld || std::fabs(vOld) > level)
                return 1e-12;
            // The level takes the sign of the new voltage, so both polarities work. From -50 to
            // 150 with a level of 100 this gives 150/200 of the step.
            return l * (Sign(vNew) * level - vOld) / (vNew - vOld);
        }
        // The opening delay counts from the closing, as the member's help
        // says (the latest opening may lie before it, or never was).
        if (e > (p.Open + CloseTime(k)) / dt && opening(p.Margin) && iNew != iOld)
            return capped(zero(p.Margin));
        return none;
    }
    case cnSW_TACS: {
        const double c = Input(2);
        if (!closed)
            return c >= 0.5 ? std::max(1 - InputChange(2), 1e-4 * l) : none;
        if (!(c < 0.5))
            return none;
        // Kept slightly above zero, so that the opening lies after the step's start.
        const double signalOff = std::max(1 - InputChange(2), 1e-4 * l);
        if (p.GateOff > 0)
            return signalOff;
        // Without GIFU the switch interrupts its current at a zero, as a
        // breaker does, found by the time switch's rule with no margin: a
        // zero on the step's end, or one crossed inside it, however close
        // to its start. A zero counts from the instant the signal went: in
        // the step where it goes off, from its change; once it was off
        // when the step began, from the step's start.
        const bool offBefore = WorkSpace->SignalsOld && !(NodeValue(*WorkSpace->SignalsOld, 2) >= 0.5);
        const double from = offBefore ? 0.0 : signalOff;
        if (!opening(0))
            return none;
        // No current at either end: open as soon as the signal lets it.
        if (iNew == iOld)
            return std::max(from, 1e-12);
        const double z = std::max(zero(0), 1e-12);
        // A zero from before the signal went does not count: with the signal off at 0.6, a zero at
        // 0.3 is passed over and the switch waits for a later one, while one at 0.8 opens it.
        return z >= from ? z : none;
    }
    case cnDIODE:
    case cnSW_VALVE: {
        const double ignition = p.Level, hold = p.Hold, recovery = p.Recovery;
        // Counts from the phase's last opening, in steps. The valve needs it to fire, the diode
        // does not; both need it to go out at the holding current.
        const bool recovered = e - OpenTime(k) / dt > recovery / dt;
        if (!closed) {
            const bool enabled = Kind == cnDIODE || (Input(2) > 0 && recovered);
            if (!(enabled && vNew > ignition + 1e-8))
                return none;
            // From a negative voltage the ignition level is interpolated: -10 to 30 with a level
            // of 10 gives 20/40 of the step. A voltage that was not negative fires just after the
            // start.
            double f = 1e-4 * l;
            if (vNew == vOld)
                f = 0.5 * l;
            else if (vOld < 0)
                f = l * (ignition - vOld) / (vNew - vOld);
            if (Kind == cnSW_VALVE)
                f = std::max(f, 1 - InputChange(2));
            return f;
        }
        // Gate turn-off: the valve opens when its gate signal goes.
        if (p.GateOff > 0 && !(Input(2) > 0))
            return std::max(1 - InputChange(2), 1e-4 * l);
        if (iNew < hold + 1e-8 && recovered) {
            if (iNew == iOld)
                return 0.5 * l;
            if (iOld > 0)
                return l * (hold - iOld) / (iNew - iOld);
            return 1e-4 * l;
        }
        return none;
    }
    case cnSW_STAT:
    case cnSW_SYST: {
        const double t = studyTime_;
        // A closing study switch acts in the one step that holds its time and does not open again;
        // the opening sort below never recloses.
        if (!StudyOpens())
            return !closed && due(t) ? t / dt - s : none;
        // Opening as a time switch does: at the first current zero from
        // its time on, at once when the current is already within the
        // margin.
        const double im = GetData(4);
        if (!closed || t / dt > e || !opening(im))
            return none;
        if ((std::fabs(iOld) < im && std::fabs(iNew) <= im) || iNew == iOld)
            return 1e-12;
        return std::max(zero(im), 1e-12);
    }
    default:
        return none;
    }
}

// Gives the earliest step end at which this phase could change while its state stays as it is. It
// must follow the conditions of PhaseInstant: a bound that is too early only costs a search, one
// that is too late loses a change.
double TSolverSwitch::WakeAt(int k, double s, double dt) const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    constexpr double kAlways = -kNever;
    const bool closed = Closed(k);
    const TSettings p = Settings(k);
    // A rule that acts once the step's end reaches time t, from then on
    // (a time not a number: every step, as InWindow reads it).
    const auto from = [&](double t) { return std::isnan(t / dt) ? kAlways : t / dt; };
    // A rule that acts when t lies inside the step: once the steps start
    // at or past it, never again.
    const auto ahead = [&](double t) {
        const double x = t / dt;
        return std::isnan(x) ? kAlways : x > s ? x : kNever;
    };
    switch (Kind) {
    case cnTSWITCH: {
        if (!closed) {
            if (ClosesAtStartInstant(p.Close) && s == 0)
                return kAlways;
            return std::min(ahead(p.Close), p.Reclose != 0 ? ahead(p.Reclose) : kNever);
        }
        // Neither comparison in the next test holds for a time that is not a number, so the step
        // is searched instead of trusting them.
        if (std::isnan(p.Reclose / dt))
            return kAlways;
        const bool firstOpening = p.Reclose == 0 || s < p.Reclose / dt;
        return std::min(firstOpening ? from(p.Open) : kNever, p.SecondOpen != 0 ? from(p.SecondOpen) : kNever);
    }
    case cnSWIT_3XT:
    case cnSWITCH_3:
        if (!closed)
            return ClosesAtStartInstant(p.Close) && s == 0 ? kAlways : ahead(p.Close);
        return from(p.Open);
    case cnSWITCHVC:
        return closed ? from(p.Open + CloseTime(k)) : from(p.Close);
    case cnSW_STAT:
    case cnSW_SYST:
        if (StudyOpens())
            return closed ? from(studyTime_) : kNever;
        return closed ? kNever : ahead(studyTime_);
    // These depend on signals, voltages or currents and not on a known time, so no step can be
    // skipped.
    case cnSW_TACS:
    case cnDIODE:
    case cnSW_VALVE:
    case cnTRIAC:
        return kAlways;
    default:
        return kNever;
    }
}

// Returns whether some phase changes in the step, with each phase's instant in times. On a quiet
// step it returns before touching times, so the caller must not read them after false. The bound
// is in steps and holds only for the same dt.
bool TSolverSwitch::FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) {
    if (stepEnd < quietUntil_ && dt == quietDt_)
        return false;
    const int n = NumPhases;
    times.SetSize(n, false);
    const double l = stepEnd - stepStart;
    bool any = false;
    for (int k = 0; k < n; ++k) {
        double valve = 0;
        const double f = Kind == cnTRIAC ? TriacInstant(k, stepEnd, stepStart, dt, valve)
                                         : PhaseInstant(k, stepEnd, stepStart, dt);
        pendingDirection_[static_cast<std::size_t>(k)] = valve;
        times.SetValue(k, f);
        // A change on the step's end counts within a tolerance of 1e-8 steps, and an instant that
        // is not a number counts too.
        if (f < l || std::fabs(f - l) <= 1e-8 || std::isnan(f))
            any = true;
    }
    // The phase that can change first decides how long the whole switch stays quiet.
    double wake = std::numeric_limits<double>::infinity();
    for (int k = 0; k < n; ++k)
        wake = std::min(wake, WakeAt(k, stepStart, dt));
    quietUntil_ = wake;
    quietDt_ = dt;
    return any;
}

// A resistance of practically zero is replaced by 1e-6 when a phase closes during the run. A diode
// with its own resistance uses that as typed, even if it is zero.
double TSolverSwitch::ClosingResistance(int k) const {
    if (Kind == cnDIODE && DataCount() == 5)
        return GetData(5);
    const double r = OnResistance(k);
    return std::fabs(r) <= 1e-12 ? 1e-6 : r;
}

// Flips the phase whatever its state, so it must be called once per change: a second call would
// undo the first. An index outside the phases changes nothing.
int TSolverSwitch::ChangeState(int index, double dt, double t) {
    if (index < 0 || index >= NumPhases)
        return kNoRowChanged;
    // A closing at the first instant is the closing at t = 0.
    if (std::fabs(t) <= 2 * kAtStart * dt)
        t = 0;
    const auto kk = static_cast<std::size_t>(index);
    // The bound was worked out for the former state, so the next step has to be searched again.
    quietUntil_ = -std::numeric_limits<double>::infinity();
    TSparseMatrix& y = *WorkSpace->Y;
    const int32_t l = NodeIndex(Row(index));
    const int result = l >= 0 ? y.FactorPlace(l) : kNoRowChanged;
    const bool closed = !Closed(index);
    closed_[kk] = closed ? 1.0 : 0.0;
    if (Thread && Thread->PrintSwitchTimes && EventListed())
        LogLine(std::string(Kind == cnDIODE ? "Diode " : "Switch ") + GetNodeName(index + 1) + "-" +
                GetNodeName(NumPhases + index + 1) + " change state to " + (closed ? "1" : "0") + " at " +
                DefaultFloat(t) + " seconds.");
    if (!closed)
        openTime_[kk] = t;
    else
        closeTime_[kk] = t;
    if (Kind == cnTRIAC) {
        // The valve that fired conducts; the one that went out waits for
        // its deionisation before it fires again.
        if (closed)
            direction_[kk] = pendingDirection_[kk];
        else
            lastDirection_[kk] = pendingDirection_[kk];
    }
    StampRow(y, index, closed, ClosingResistance(index));
    return result;
}

// Mode 0 records instantaneous values from the time solution, 1 the real and other modes the
// imaginary parts of the phasors. With names to add, the old record is cleared first.
void TSolverSwitch::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double dt, uint8_t mode) {
    if (Output == 0)
        return;
    if (addNames)
        ClearRecord();
    int p = -1;
    for (int k = 0; k < NumPhases; ++k) {
        ++p;
        double v = 0, i = 0, u = 0;
        if (mode == 0) {
            const TVector& x = *WorkSpace->X;
            v = NodeVoltageDiff(x, k, NumPhases + k);
            i = SwitchCurrent(x, k);
            u = NodeValue(x, k);
        } else {
            const TCVector& pv = *WorkSpace->PhasorV;
            const TComplex cv = NodeComplexDiff(pv, k, NumPhases + k);
            const TComplex ci = PhasorSwitchCurrent(pv, k);
            const TComplex cu = NodeComplex(pv, k);
            v = mode == 1 ? cv.Re : cv.Im;
            i = mode == 1 ? ci.Re : ci.Im;
            u = mode == 1 ? cu.Re : cu.Im;
        }
        // Output 4 records the first terminal's own voltage in place of the voltage across the
        // switch, but only for instantaneous values.
        RecordBranchOutput(p, k + 1, i, Output == 4 && mode == 0 ? u : v, dt, names, addNames, mode != 0);
    }
}

} // namespace rz::solver
