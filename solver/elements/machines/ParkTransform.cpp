/*
 * Builds the three-phase Park matrix for an angle, applies it in both directions, and uses it to
 * turn a machine's histories into injected phase currents. The columns are orthonormal, so the
 * transpose in ToAxes undoes ToPhases without an inversion.
 */
#include "ParkTransform.h"

#include "solver/elements/machines/StatorAxes.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace rz::solver {

void TParkMatrix::SetAngle(double theta) {
    constexpr double kp = 0.8164965809277; // sqrt(2/3)
    constexpr double k0 = 0.5773502691896; // 1/sqrt(3)
    for (std::size_t i = 0; i < 3; ++i) {
        const double a = theta - static_cast<double>(i) * 2 * std::numbers::pi / 3;
        m_[i] = {kp * std::cos(a), kp * std::sin(a), k0};
    }
}

TThree TParkMatrix::ToPhases(const TThree& dq0) const {
    TThree r{};
    for (std::size_t i = 0; i < 3; ++i)
        r[i] = m_[i][0] * dq0[0] + m_[i][1] * dq0[1] + m_[i][2] * dq0[2];
    return r;
}

TThree TParkMatrix::ToAxes(const TThree& abc) const {
    TThree r{};
    for (std::size_t j = 0; j < 3; ++j)
        r[j] = m_[0][j] * abc[0] + m_[1][j] * abc[1] + m_[2][j] * abc[2];
    return r;
}

TStatorNorton StatorNorton(const TParkMatrix& park, const TThree& rotor, const TThree& phaseHistory,
                           const TThree& predicted, double rdEq, double rqEq, const TThree& axisConductance) {
    TThree e = rotor;
    const TThree h = park.ToAxes(phaseHistory);
    for (std::size_t j = 0; j < 3; ++j)
        e[j] += h[j];
    const std::size_t d = D, q = Q, z = Z;
    TStatorNorton n;
    // The axis resistances differ by the saliency, and half of that difference moves into the
    // source. With rdEq 3, rqEq 1 and a predicted d current of 10, the d source falls by 10 · (3 −
    // 1) / 2 = 10.
    n.DqHistory = {e[d] - predicted[d] * (rdEq - rqEq) / 2, e[q] - predicted[q] * (rqEq - rdEq) / 2, e[z]};
    TThree scaled{};
    for (std::size_t j = 0; j < 3; ++j)
        scaled[j] = axisConductance[j] * n.DqHistory[j];
    n.Phases = park.ToPhases(scaled);
    return n;
}

} // namespace rz::solver
