/*
 * Words the message for a speed iteration that ended badly; a converged result falls to the
 * default case and gives an empty string, so there is nothing to log.
 */
#include "SpeedIteration.h"

namespace rz::solver {

std::string SpeedIterationLine(const std::string& machine, const std::string& node, const TSpeedIterationResult& r) {
    const std::string head = "The speed of the " + machine + " connected to node " + node;
    switch (r.End) {
    case TSpeedIterationEnd::ZeroSpeed:
        return head + " is zero";
    case TSpeedIterationEnd::NotConverged:
        return head + " did not converge after " + std::to_string(kSpeedIterationRepeats) + " iterations";
    default:
        return {};
    }
}

} // namespace rz::solver
