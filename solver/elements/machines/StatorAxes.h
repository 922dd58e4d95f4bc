#pragma once
// Indices of the stator's d, q and zero axes in the machines' vectors.

namespace rz::solver {

inline constexpr int D = 0, Q = 1, Z = 2;

} // namespace rz::solver
