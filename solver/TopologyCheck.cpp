#include "TopologyCheck.h"

#include "numerics/NumberText.h"
#include "numerics/SparseMatrix.h"
#include "solver/SolverThread.h"
#include "solver/elements/SolverSource.h"
#include "solver/elements/SolverSwitch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace rz::solver {
namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : (i + 1 == names.size() ? " and " : ", ")) + names[i];
    return out;
}

void AddOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// The time of a solution on the step's grid: twelve digits leave out the
// round-off of a position inside a step.
std::string AtTime(double t) { return "At t = " + numtext::Number(t, {12, true}) + " s "; }

std::string SourceText(const TSolverSource& s, int k) {
    const int second = s.SecondTerminalPosition(k);
    return s.Named() + " at " + s.GetNodeName(k + 1) + (second > 0 ? "-" + s.GetNodeName(second) : std::string());
}

} // namespace

TTopologyCheck::TTopologyCheck(const TSolverCompList& network, const TSolverCompList& events, int32_t nodeRows)
    : nodeRows_(nodeRows) {
    std::vector<int32_t> sourceRows;
    for (int e = 0; e < network.Count(); ++e) {
        const auto* s = dynamic_cast<const TSolverSource*>(network.Get(e));
        if (!s)
            continue;
        for (int k = 0; k < s->NumPhases; ++k) {
            const int32_t a = s->TerminalRow(k), b = s->SecondTerminalRow(k);
            if (!s->IsVoltageSource()) {
                if (a >= 0 || b >= 0)
                    currentSources_.push_back({s, k, a, b});
                continue;
            }
            // Sources between the same nodes share their row and add their
            // voltages: one branch.
            const int32_t row = s->SourceRow(k);
            if (row >= 0 && std::find(sourceRows.begin(), sourceRows.end(), row) != sourceRows.end())
                continue;
            sourceRows.push_back(row);
            edges_.push_back({Node(a), Node(b), s, nullptr, k});
        }
    }
    for (int e = 0; e < events.Count(); ++e)
        if (const auto* s = dynamic_cast<const TSolverSwitch*>(events.Get(e)); s && s->NumPhases > 0) {
            firstEdge_.emplace(s, static_cast<int32_t>(edges_.size()));
            for (int k = 0; k < s->NumPhases; ++k)
                edges_.push_back({Node(s->NodeIndex(k)), Node(s->NodeIndex(s->NumPhases + k)), nullptr, s, k});
        }
    // Counted, then filled: one list for the whole network, as most of its
    // nodes touch no source and no switch.
    incidentStart_.assign(GraphNodes() + 1, 0);
    for (const TEdge& edge : edges_)
        if (edge.a != edge.b) {
            ++incidentStart_[static_cast<std::size_t>(edge.a) + 1];
            ++incidentStart_[static_cast<std::size_t>(edge.b) + 1];
        }
    std::partial_sum(incidentStart_.begin(), incidentStart_.end(), incidentStart_.begin());
    incident_.resize(static_cast<std::size_t>(incidentStart_.back()));
    std::vector<int32_t> filled(incidentStart_.begin(), incidentStart_.end() - 1);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const TEdge& edge = edges_[i];
        if (edge.a == edge.b)
            continue;
        incident_[static_cast<std::size_t>(filled[static_cast<std::size_t>(edge.a)]++)] = static_cast<int32_t>(i);
        incident_[static_cast<std::size_t>(filled[static_cast<std::size_t>(edge.b)]++)] = static_cast<int32_t>(i);
    }
}

template <class Closed>
std::vector<const TTopologyCheck::TEdge*> TTopologyCheck::Path(int32_t from, int32_t to, const TEdge* skip,
                                                               Closed&& closed) const {
    // Breadth first through the shorts: the loops a circuit has are few and
    // short, and this walks only the part of the network they touch. The
    // marks stay between searches and only those set are cleared: a large
    // circuit closes thousands of switches one at a time, and marking its
    // whole network afresh for each cost more than its branches' steps.
    std::vector<int32_t>& via = via_;
    if (via.size() != GraphNodes())
        via.assign(GraphNodes(), -2);
    // The nodes reached, in the order reached: the search's queue too.
    std::vector<int32_t>& reached = reached_;
    reached.assign(1, from);
    via[static_cast<std::size_t>(from)] = -1;
    for (std::size_t next = 0; next < reached.size() && via[static_cast<std::size_t>(to)] == -2; ++next) {
        const int32_t n = reached[next];
        for (int32_t at = incidentStart_[static_cast<std::size_t>(n)];
             at < incidentStart_[static_cast<std::size_t>(n) + 1]; ++at) {
            const int32_t i = incident_[static_cast<std::size_t>(at)];
            const TEdge& edge = edges_[static_cast<std::size_t>(i)];
            if (&edge == skip || (edge.sw && !closed(edge)))
                continue;
            const int32_t other = edge.a == n ? edge.b : edge.a;
            if (via[static_cast<std::size_t>(other)] != -2)
                continue;
            via[static_cast<std::size_t>(other)] = i;
            reached.push_back(other);
        }
    }
    std::vector<const TEdge*> path;
    if (via[static_cast<std::size_t>(to)] != -2)
        for (int32_t n = to; n != from;) {
            const TEdge& edge = edges_[static_cast<std::size_t>(via[static_cast<std::size_t>(n)])];
            path.push_back(&edge);
            n = edge.a == n ? edge.b : edge.a;
        }
    for (int32_t n : reached)
        via[static_cast<std::size_t>(n)] = -2;
    return path;
}

bool TTopologyCheck::ClosesByVoltage(const TSolverSwitch& s) {
    using enum TCompName;
    return s.Kind == cnDIODE || s.Kind == cnSW_VALVE || s.Kind == cnSWITCHVC || s.Kind == cnTRIAC;
}

void TTopologyCheck::AfterEvents(bool changed) {
    if (pending_.empty())
        return;
    std::string text;
    text.swap(pending_);
    if (!changed)
        throw ESolverError(text);
}

std::string TTopologyCheck::SwitchText(const TSolverSwitch& s, int k) {
    return s.Named() + " (" + s.GetNodeName(k + 1) + "-" + s.GetNodeName(s.NumPhases + k + 1) + ")";
}

std::string TTopologyCheck::LoopText(const std::vector<const TEdge*>& loop, bool listSwitches) {
    std::vector<std::string> sources, switches;
    for (const TEdge* e : loop) {
        if (e->source)
            AddOnce(sources, SourceText(*e->source, e->phase));
        else
            AddOnce(switches, SwitchText(*e->sw, e->phase));
    }
    std::string text = (sources.size() == 1 ? "voltage source " : "voltage sources ") + Joined(sources);
    if (listSwitches && !switches.empty())
        text += (switches.size() == 1 ? " and the closed switch " : " and the closed switches ") + Joined(switches);
    return text;
}

namespace {

std::string LoopConsequence(bool switches) {
    return std::string(": the voltages around it would have to add up to zero, and the current in it has no value. "
                       "Put an impedance into the loop") +
           (switches ? ", or leave the switch open." : ".");
}

} // namespace

void TTopologyCheck::CheckStart() const {
    // Union-find over the shorts in the first step's states; a branch whose
    // ends are joined already closes a loop.
    std::vector<int32_t> parent(GraphNodes());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int32_t n) {
        while (parent[static_cast<std::size_t>(n)] != n)
            n = parent[static_cast<std::size_t>(n)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(n)])];
        return n;
    };
    const auto closed = [](const TEdge& e) {
        return e.sw->ClosedAtStart(e.phase, false) && e.sw->OnResistance(e.phase) <= kShort;
    };
    std::vector<bool> taken(edges_.size(), false);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const TEdge& edge = edges_[i];
        if (edge.sw && !closed(edge))
            continue;
        const int32_t ra = root(edge.a), rb = root(edge.b);
        if (ra != rb) {
            parent[static_cast<std::size_t>(ra)] = rb;
            taken[i] = true;
            continue;
        }
        // Through the branches taken so far: the forest's one path.
        std::vector<const TEdge*> loop =
            Path(edge.a, edge.b, &edge, [&](const TEdge& e) { return taken[static_cast<std::size_t>(&e - edges_.data())]; });
        loop.push_back(&edge);
        // Switches alone in parallel carry their currents by their
        // resistances: the run says so elsewhere.
        if (std::none_of(loop.begin(), loop.end(), [](const TEdge* e) { return e->source != nullptr; }))
            continue;
        std::string text = LoopText(loop, true);
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        const bool switches = std::any_of(loop.begin(), loop.end(), [](const TEdge* e) { return e->sw; });
        throw ESolverError(text + " form a loop without impedance" + LoopConsequence(switches));
    }
}

void TTopologyCheck::CheckClosing(const TSolverSwitch& s, int k, double t) const {
    if (s.OnResistance(k) > kShort)
        return;
    const auto first = firstEdge_.find(&s);
    const TEdge* self = first != firstEdge_.end() ? &edges_[static_cast<std::size_t>(first->second + k)] : nullptr;
    if (!self || self->a == self->b)
        return;
    std::vector<const TEdge*> loop = Path(self->a, self->b, self, [](const TEdge& e) {
        return e.sw->Closed(e.phase) && e.sw->OnResistance(e.phase) <= kShort;
    });
    if (loop.empty() || std::none_of(loop.begin(), loop.end(), [](const TEdge* e) { return e->source != nullptr; }))
        return;
    std::vector<const TEdge*> others;
    for (const TEdge* e : loop)
        if (e != self)
            others.push_back(e);
    const bool moreSwitches = std::any_of(others.begin(), others.end(), [](const TEdge* e) { return e->sw; });
    throw ESolverError(AtTime(t) + "switch " + SwitchText(s, k) + " closes a loop without impedance through " +
                       LoopText(others, moreSwitches) + LoopConsequence(true));
}

void TTopologyCheck::NoteRepairs(const std::vector<int32_t>& rows) {
    for (int32_t m : rows)
        if (std::find(repaired_.begin(), repaired_.end(), m) == repaired_.end())
            repaired_.push_back(m);
}

void TTopologyCheck::CheckCurrentSources(TSparseMatrix& y, double t, bool firstStep) {
    pending_.clear();
    if (currentSources_.empty() || repaired_.empty())
        return;
    const int32_t dim = y.Dim();
    TVector unit, z;
    unit.SetSize(dim, false);
    for (int32_t m : repaired_) {
        if (m < 0 || m >= dim)
            continue;
        // A repaired pivot stays in the factors as a conductance to ground
        // of the row. A unit current there meets the rest of the network
        // and that conductance: where the repair carries it, the network
        // leaves the row without a value, and the part of it that has none
        // answers with the repair's 1e8 ohm, far above everything else.
        unit.SetValue(m, 1);
        y.Solve(unit, z, INT_MAX);
        unit.SetValue(m, 0);
        const double zm = std::fabs(z.GetValue(m));
        if (!(zm * kRepairConductance > 0.5) || !std::isfinite(zm))
            continue;
        const auto at = [&](int32_t row) { return row >= 0 && row < dim ? z.GetValue(row) / zm : 0.0; };
        const double kIn = 1e-3;
        std::vector<std::string> sources, switches;
        std::string node;
        for (const TCurrentSource& c : currentSources_) {
            // A source whose time is over drives nothing any more.
            if (!(c.source->StopTime[static_cast<std::size_t>(c.phase)] > t) || !(std::fabs(at(c.a) - at(c.b)) > kIn))
                continue;
            AddOnce(sources, c.source->Named());
            if (node.empty())
                node = std::fabs(at(c.a)) >= std::fabs(at(c.b))
                           ? c.source->GetNodeName(c.phase + 1)
                           : c.source->GetNodeName(c.source->SecondTerminalPosition(c.phase));
        }
        if (sources.empty())
            continue;
        bool firing = false;
        for (const TEdge& e : edges_)
            if (e.sw && !e.sw->Closed(e.phase) &&
                std::fabs(at(e.sw->NodeIndex(e.phase)) - at(e.sw->NodeIndex(e.sw->NumPhases + e.phase))) > kIn) {
                AddOnce(switches, SwitchText(*e.sw, e.phase));
                firing = firing || ClosesByVoltage(*e.sw);
            }
        std::string text = (sources.size() == 1 ? "the current source " : "the current sources ") + Joined(sources) +
                           (sources.size() == 1 ? " feeds" : " feed") + " node " + node + ", which has no other path" +
                           (switches.empty() ? std::string()
                                             : std::string(" than through the open switch") +
                                                   (switches.size() == 1 ? " " : "es ") + Joined(switches)) +
                           ": the current cannot flow, and the node's voltage has no value. Give the node a path "
                           "(a resistance or a capacitance to ground" +
                           (switches.empty() ? "" : ", or the switch closed") + "), or feed it by a voltage source.";
        if (firstStep)
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        else
            text = AtTime(t) + text;
        // A diode or a valve beside the node closes on the voltage the
        // repair gives it, within this step: only when nothing changes does
        // the circuit stand as drawn.
        if (firing) {
            pending_ = std::move(text);
            return;
        }
        throw ESolverError(text);
    }
}

} // namespace rz::solver
