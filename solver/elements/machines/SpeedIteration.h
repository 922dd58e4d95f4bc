#pragma once
// The speed iteration of a machine's post-solution update: the machine's
// own update is repeated with the rotor speed it gave as the new prediction
// until the prediction holds, at most 50 times.
#include <cmath>
#include <string>

namespace rz::solver {

enum class TSpeedIterationEnd { Converged, ZeroSpeed, NotConverged };

struct TSpeedIterationResult {
    TSpeedIterationEnd End = TSpeedIterationEnd::Converged;
    int Repeats = 0;
};

inline constexpr int kSpeedIterationRepeats = 50;

// `update(predictedSpeed)` runs one pass of the machine's update and
// answers the rotor speed it found. A remaining relative change below
// `repeatBelow` (1e-4 unless given) ends the repeats; after the last repeat
// one above 0.01 is reported as not converged, one in between is accepted.
template <class Update>
TSpeedIterationResult IterateSpeed(double& predictedSpeed, Update&& update, double repeatBelow = 1e-4) {
    TSpeedIterationResult result;
    double w = 0;
    for (;;) {
        w = update(predictedSpeed);
        if (w != 0 && std::fabs(1 - predictedSpeed / w) >= repeatBelow && result.Repeats < kSpeedIterationRepeats) {
            ++result.Repeats;
            predictedSpeed = w;
            continue;
        }
        break;
    }
    if (w == 0)
        result.End = TSpeedIterationEnd::ZeroSpeed;
    else if (result.Repeats >= kSpeedIterationRepeats && std::fabs(1 - predictedSpeed / w) > 0.01)
        result.End = TSpeedIterationEnd::NotConverged;
    return result;
}

// The log line of an iteration that did not end well ("The speed of the
// synchronous machine connected to node A is zero"); empty when it
// converged.
std::string SpeedIterationLine(const std::string& machine, const std::string& node, const TSpeedIterationResult& r);

} // namespace rz::solver
