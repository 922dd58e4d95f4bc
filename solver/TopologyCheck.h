#pragma once
// Circuits that contradict themselves, found before they run or at the
// event that makes them: voltage sources closed into a loop without
// impedance, by one another or through closed switches, whose voltages
// would have to add to zero around it and whose loop current has no value;
// and current sources left without a path, whose currents a node cannot
// take. Without this the run's nodal matrix is repaired by a small
// conductance, and the run answers with the voltage that conductance gives
// (the current over 1e-8 S) or a current of the switch's 1e-6 ohm.
#include "solver/SolverComp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace rz {
class TSparseMatrix;
}

namespace rz::solver {

class TSolverSource;
class TSolverSwitch;

class TTopologyCheck {
public:
    // The voltage and current sources among `network`, the switches among
    // `events` (a diode's switch is there, not among the network's); rows
    // below `nodeRows` are the network's nodes.
    TTopologyCheck(const TSolverCompList& network, const TSolverCompList& events, int32_t nodeRows);

    // Throws ESolverError when voltage sources and the switches closed at
    // the first step form a loop.
    void CheckStart() const;
    // Throws when phase `k` of `s`, which has just closed at time `t`,
    // closes such a loop.
    void CheckClosing(const TSolverSwitch& s, int k, double t) const;
    // The matrix rows whose zero pivots a factorisation repaired: the
    // repairs stay in the factors while the rows above a refactorisation's
    // start are kept.
    void NoteRepairs(const std::vector<int32_t>& rows);
    // After a factorisation of `y` (t the time of its solution; at the
    // first step the circuit is refused as drawn): throws when a current
    // source drives a part of the network that only a repair holds.
    // Where a diode or another switch that closes on its voltage stands
    // beside that part, the refusal waits for the step's events.
    void CheckCurrentSources(TSparseMatrix& y, double t, bool firstStep);
    // After the events of the step: throws the waiting refusal when nothing
    // changed state.
    void AfterEvents(bool changed);

    // A closed switch of this resistance or less counts as a short.
    static constexpr double kShort = 1e-6;

private:
    struct TEdge {
        int32_t a = 0, b = 0; // graph nodes: network rows, ground at nodeRows_
        const TSolverSource* source = nullptr;
        const TSolverSwitch* sw = nullptr;
        int phase = 0;
    };
    int32_t Node(int32_t row) const { return row >= 0 && row < nodeRows_ ? row : nodeRows_; }
    // The edges of a path from `from` to `to` through sources and the
    // switches `closed` accepts, leaving out `skip`; empty when none.
    template <class Closed>
    std::vector<const TEdge*> Path(int32_t from, int32_t to, const TEdge* skip, Closed&& closed) const;
    // The sources of a loop, and its closed switches when `listSwitches`,
    // named for the message.
    static std::string LoopText(const std::vector<const TEdge*>& loop, bool listSwitches);
    static std::string SwitchText(const TSolverSwitch& s, int k);
    static bool ClosesByVoltage(const TSolverSwitch& s);

    int32_t nodeRows_ = 0;
    std::vector<TEdge> edges_;        // voltage sources first, then switch phases
    // A switch's first phase among edges_; its other phases follow it.
    std::unordered_map<const TSolverSwitch*, int32_t> firstEdge_;
    // Path's marks per graph node (-2 unreached), left unmarked between
    // searches, and the nodes a search reached.
    mutable std::vector<int32_t> via_, reached_;
    // The edges at graph node n: incident_[incidentStart_[n] ..
    // incidentStart_[n + 1]).
    std::vector<int32_t> incidentStart_, incident_;
    std::size_t GraphNodes() const { return static_cast<std::size_t>(nodeRows_) + 1; }
    struct TCurrentSource {
        const TSolverSource* source;
        int phase;
        int32_t a, b; // rows; -1 ground
    };
    std::vector<TCurrentSource> currentSources_;
    // A refusal that waits for the step's events.
    std::string pending_;
    std::vector<int32_t> repaired_;
};

} // namespace rz::solver
