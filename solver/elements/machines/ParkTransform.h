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

// The stator's Norton equivalent for the next step, the same for the
// synchronous and the universal machine: the history sources in the axes
// (the rotor's share `rotor` plus the phases' own history taken into the
// axes, less the saliency term of the predicted currents), and the currents
// they inject, in the phases.
struct TStatorNorton {
    TThree DqHistory{};
    TThree Phases{};
};
TStatorNorton StatorNorton(const TParkMatrix& park, const TThree& rotor, const TThree& phaseHistory,
                           const TThree& predicted, double rdEq, double rqEq, const TThree& axisConductance);

} // namespace rz::solver
