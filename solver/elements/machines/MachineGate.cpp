#include "solver/elements/machines/MachineGate.h"

#include "numerics/SymmetricSpread.h"
#include "solver/ElementMath.h"

#include <cmath>

namespace rz::solver {
namespace {
// A semi-definite matrix built from rounded data keeps its zero
// eigenvalues a few ulps off, relative to its largest one.
constexpr double kEnergySlack = 1e-9;
} // namespace

void TMachineGate::Resistance(const std::string& name, double r, const std::string& data) {
    if (!fault_.empty())
        return;
    if (!std::isfinite(r))
        fault_ = "its " + name + " resistance is not finite; check " + data;
    else if (r < 0)
        fault_ = "its " + name + " resistance is " + ShortNumber(r) +
                 " Ohm, and a negative resistance would make energy; check " + data;
}

void TMachineGate::Inductance(const std::string& axis, std::vector<double> rows, int n, const std::string& data) {
    if (!fault_.empty() || n <= 0)
        return;
    for (double v : rows)
        if (!std::isfinite(v)) {
            fault_ = "its " + axis + " inductances are not finite; check " + data;
            return;
        }
    const TSymmetricSpread spread = SymmetricSpread(rows, n);
    if (spread.Smallest < -kEnergySlack * spread.Largest)
        fault_ = "its " + axis + " inductance matrix has the negative eigenvalue " + ShortNumber(spread.Smallest) +
                 " H, and such coils would make energy; check " + data;
}

} // namespace rz::solver
