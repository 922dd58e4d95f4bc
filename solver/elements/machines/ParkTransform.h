#pragma once
// The power-invariant Park transform of a three-phase machine: phase
// quantities are Park × (d, q, 0) quantities, and (d, q, 0) quantities are
// Parkᵀ × phase quantities.
#include <array>

namespace rz::solver {

using TThree = std::array<double, 3>;

class TParkMatrix {
public:
    // Rows: phases a, b, c; columns: d, q, 0. θ in electrical radians.
    void SetAngle(double theta);
    double operator()(int phase, int axis) const { return m_[static_cast<std::size_t>(phase)][static_cast<std::size_t>(axis)]; }
    // Park · dq0
    TThree ToPhases(const TThree& dq0) const;
    // Parkᵀ · abc
    TThree ToAxes(const TThree& abc) const;

private:
    std::array<TThree, 3> m_{};
};

} // namespace rz::solver
