#include "solver/elements/machines/MachineGate.h"

#include "numerics/EnergyCheck.h"
#include "solver/ElementMath.h"

#include <cmath>

namespace rz::solver {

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
    // The coils' mutual inductances are symmetric by their making.
    const TEnergyFault f = EnergyFault(rows, n, -1);
    if (f.What == TEnergyFault::Kind::NotFinite)
        fault_ = "its " + axis + " inductances are not finite; check " + data;
    else if (f)
        fault_ = "its " + axis + " inductance matrix has the negative eigenvalue " + ShortNumber(f.Smallest) +
                 " H, and such coils would make energy; check " + data;
}

} // namespace rz::solver
