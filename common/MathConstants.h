#pragma once
// The mathematical and physical constants the program's routines share.
#include <numbers>

namespace rz::math {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2;
inline constexpr double kSqrt2 = std::numbers::sqrt2;
// Degrees in a radian.
inline constexpr double kDegrees = 180 / std::numbers::pi;
// The permeability of free space, H/m.
inline constexpr double kMu0 = 4e-7 * std::numbers::pi;

} // namespace rz::math
