/*
 * Turns a failed check into the one text the user reads. Message picks a sentence by Fault and
 * fills in just the fields that belong to it, so whoever sets a fault must set those fields too,
 * or the sentence has gaps. The three ways a load flow can fail to converge share one text and
 * differ in the phrase passed as `how`. ESolutionFault calls Message while it is being
 * constructed, so the check must be complete by then.
 */
#include "solver/SolutionCheck.h"

#include "solver/RunNetwork.h"

namespace rz::solver {
namespace {

// The separator goes in front of a name once `out` holds text: "A" and "B" with ", " give "A, B",
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names, const char* separator) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : separator) + n;
    return out;
}

// The comparison is exact: 0 stands for direct current, and any other value is printed in hertz.
std::string FrequencyText(double f) { return f == 0 ? std::string("direct current") : GeneralFloat(f) + " Hz"; }

std::string FlowNotConverged(const TSolutionCheck& c, const std::string& how) {
    return "The load flow did not converge " + how + ": the mismatches left are " + c.Detail +
           ". The network cannot carry what the buses ask of it, or their start values are far from a solution.";
}

} // namespace

std::string TSolutionCheck::Message() const {
    switch (Fault) {
    case TSolutionFault::kNone:
        return {};
    case TSolutionFault::kNotFinite:
        return "Non-finite steady-state solution";
    case TSolutionFault::kNotFiniteAt:
        return "The steady state at " + FrequencyText(Frequency) + " has no finite solution (node " + Node +
               "): the network resonates there or is cut off.";
    case TSolutionFault::kCannotSuperpose:
        return "The steady state holds sources on before t = 0 at other frequencies than their network's (" +
               Joined(Names, "; ") + "), which would be superposed on it, but " + Blocker +
               " cannot be. Start the sources of other frequencies at t = 0 or later, where the run takes them as it "
               "steps.";
    case TSolutionFault::kDcUnbounded:
        return "The direct current of " + Joined(Names, ", ") + ", on before t = 0, has no steady state: it flows in "
               "a path without resistance (at " + Node + ") and grows without end. Start it at t = 0 or later, or give "
               "the path a resistance.";
    case TSolutionFault::kDcNoPath:
        return "The direct current of " + Joined(Names, ", ") + ", on before t = 0, has no steady state at node " +
               Node + ": the node has no path for direct current (capacitors alone, or resistances above 1E12 ohm, "
               "which the solver leaves out), so the charge it holds before t = 0 is not fixed by the network. Give "
               "it a path (a resistance to ground or across its capacitor), or start the source at t = 0 or later.";
    case TSolutionFault::kFlowNoConvergence:
        return FlowNotConverged(*this, "in " + std::to_string(Iterations) + " iterations");
    case TSolutionFault::kFlowNotFinite:
        return FlowNotConverged(*this, "(its iteration left every finite value)");
    case TSolutionFault::kFlowStalled:
        return FlowNotConverged(*this, "(a bus's unknown no longer changes its mismatch)");
    case TSolutionFault::kFlowNoSource:
        // The number of names decides the verb: two buses "lie" in the part, a single one "lies"
        // there.
        return "The load flow cannot be solved: " + Joined(Names, ", ") + " at node " + Node +
               (Names.size() > 1 ? " lie" : " lies") +
               " in a part of the network without a source, where nothing holds a voltage for their powers. "
               "Connect that part to a source or a machine, or make one of its buses an LF_UP or LF_TQ bus with its "
               "own source.";
    case TSolutionFault::kFlowSharedNode:
        return "The load flow cannot be solved: " + Joined(Names, " and ") + " both set the voltage of node " + Node +
               ", which can take one. Keep one of them, or give the other a node of its own.";
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return {};
}

} // namespace rz::solver
