#pragma once
// Small conversions the solver's elements share: rounding as the engine
// rounds, complex helpers, and the number forms of their messages.

#include "common/CardField.h"
#include "numerics/NumberText.h"
#include "common/MathConstants.h"
#include "numerics/Complex.h"
#include "numerics/VectorMatrix.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rz::solver {

using math::kPi;

// Round to the nearest integer, halves to even; 0 for a value that is not a
// finite number or lies outside the integer range.
inline int RoundHalfEven(double x) {
    return std::isfinite(x) && std::fabs(x) < 2e9 ? static_cast<int>(std::nearbyint(x)) : 0;
}

// A conductance or gain this small counts as zero.
inline constexpr double kNearZero = 1e-12;
inline bool NearZero(double x) { return std::fabs(x) <= kNearZero; }

inline double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

inline TComplex Polar(double r, double a) { return TComplex{r * std::cos(a), r * std::sin(a)}; }

// The element of v at i, or zero when i lies outside it.
inline TComplex At(const TCVector& v, int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : TComplex{};
}

inline std::size_t U(int i) { return static_cast<std::size_t>(i); }

// A number in full precision, as "%.15G".
inline std::string General(double x) { return numtext::Number(x, {15, true}); }

// A number to six significant digits, for messages.
inline std::string ShortNumber(double x) { return numtext::Significant(x, 6); }

// A number in a ten-column card field.
inline std::string Fcr(double x) { return cardfield::CardReal(10, false, false, x); }

} // namespace rz::solver
