// Telephone weighting factor of a harmonic frequency, from the fixed
// weighting table through the shape-preserving spline.
#pragma once

#include <array>

namespace pp {

inline constexpr int kWeightPoints = 43;
// The weighting table: frequencies in Hz and their weights.
extern const std::array<double, kWeightPoints> kWeightFreq;
extern const std::array<double, kWeightPoints> kWeightValue;

// W(f); a frequency below 0 is extrapolated with the first interval's piece.
double HARTIF(double f);

} // namespace pp
