// The inverse of the standard normal distribution and the normal-probability
// axis built on it.
#pragma once

#include <array>

namespace pp {

// Standard normal deviate whose lower-tail probability is p; throws
// std::domain_error unless 0 < p < 1.
double GINVER(double p);

// Ordinate of probability p on the probability axis (0.01 .. 99.99).
double probabilityOrdinate(double p);

// Positions of the probability axis, in single precision like the drawing
// takes them; both ends sit exactly on the axis limits.
struct ProbabilityAxis {
    std::array<float, 11> longTicks;
    std::array<float, 10> shortTicks;
    std::array<float, 9> labels;
    std::array<const char*, 9> labelTexts;
};
const ProbabilityAxis& probabilityAxis();

} // namespace pp
