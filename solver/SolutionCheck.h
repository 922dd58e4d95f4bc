#pragma once
// What a solution made before the time loop (the steady state and its load
// flow) can fail on: a code and the names and numbers it concerns, from
// which the one message the user reads is made. A run that cannot have its
// start ends with ESolutionFault, which carries the check.
#include "solver/SolverComp.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rz::solver {

enum class TSolutionFault : uint8_t {
    kNone,
    // The phasor solution at the power frequency is not finite.
    kNotFinite,
    // The phasor solution at another frequency (Frequency; 0: direct
    // current) is not finite at a node (Node): the network resonates there
    // or is cut off.
    kNotFiniteAt,
    // Sources of other frequencies (Names, by frequency) on before t = 0
    // would be superposed on the steady state, but an element or the load
    // flow (Blocker) cannot take such a start.
    kCannotSuperpose,
    // The direct current of the sources (Names) flows in a path without
    // resistance (at Node) and grows without end.
    kDcUnbounded,
    // A node (Node) has no path for direct current and the sources (Names)
    // would charge it: its voltage before t = 0 is not fixed by the network.
    kDcNoPath,
    // The load flow did not converge: in Iterations iterations, or its
    // iteration left every finite value, or a bus's unknown stopped
    // changing its mismatch; Detail lists what the buses still lack.
    kFlowNoConvergence,
    kFlowNotFinite,
    kFlowStalled,
    // Load-flow buses (Names) lie in a part of the network without a
    // source: nothing there holds a voltage (Node: one of their nodes).
    kFlowNoSource,
    // Two voltage-controlled buses (Names) set the voltage of one node
    // (Node).
    kFlowSharedNode,
};

struct TSolutionCheck {
    TSolutionCheck() = default;
    explicit TSolutionCheck(TSolutionFault fault) : Fault(fault) {}

    TSolutionFault Fault = TSolutionFault::kNone;
    double Frequency = 0;
    int Iterations = 0;
    std::string Node;
    std::vector<std::string> Names;
    std::string Blocker;
    std::string Detail;

    bool Failed() const { return Fault != TSolutionFault::kNone; }
    // The message the run ends with.
    std::string Message() const;
};

class ESolutionFault : public ESolverError {
public:
    explicit ESolutionFault(TSolutionCheck check) : ESolverError(check.Message()), check_(std::move(check)) {}
    const TSolutionCheck& Check() const { return check_; }

private:
    TSolutionCheck check_;
};

// Ends the run with the check's message when it failed.
inline void ThrowIfFailed(const TSolutionCheck& check) {
    if (check.Failed())
        throw ESolutionFault(check);
}

} // namespace rz::solver
