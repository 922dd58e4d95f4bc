/*
 * Checks a machine's winding resistances and axis inductances as they are handed in and keeps only
 * the first fault in fault_, so the order of the calls decides which one is reported.
 */
#include "solver/elements/machines/MachineGate.h"

#include "numerics/EnergyCheck.h"
#include "solver/ElementMath.h"

#include <cmath>
#include <cstddef>

namespace rz::solver {

void TMachineGate::Resistance(const std::string& name, double r, const std::string& data) {
    if (fault_)
        return;
    // Tested first, because NaN is not below 0 and would pass the second test.
    if (!std::isfinite(r))
        fault_ = MakeDataFault(EDataFault::NotANumber, name, 0, 0, r,
                               "its " + name + " resistance is not finite; check " + data);
    else if (r < 0)
        fault_ = MakeDataFault(EDataFault::Below, name, 0, 0, r,
                               "its " + name + " resistance is " + ShortNumber(r) +
                                   " Ohm, and a negative resistance would make energy; check " + data);
}

void TMachineGate::Inductance(const std::string& axis, std::vector<double> rows, int n, const std::string& data) {
    // Without coils there is no matrix to check.
    if (fault_ || n <= 0)
        return;
    // The coils' mutual inductances are symmetric by their making.
    const TEnergyFault f = EnergyFault(rows, n, -1);
    // Row and Column count from 1, hence the - 1 in the index: row 2, column 3 of a 3 by 3 matrix
    // is rows[5].
    if (f.What == TEnergyFault::Kind::NotFinite)
        fault_ = MakeDataFault(EDataFault::NotANumber, axis, f.Row, f.Column,
                               rows[std::size_t(f.Row - 1) * std::size_t(n) + std::size_t(f.Column - 1)],
                               "its " + axis + " inductances are not finite; check " + data);
    else if (f)
        fault_ = MakeDataFault(EDataFault::MakesEnergy, axis, 0, 0, f.Smallest,
                               "its " + axis + " inductance matrix has the negative eigenvalue " +
                                   ShortNumber(f.Smallest) + " H, and such coils would make energy; check " + data);
}

} // namespace rz::solver
