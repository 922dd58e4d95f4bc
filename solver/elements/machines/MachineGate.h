#pragma once
// What a machine element runs must store and dissipate energy, never make
// it: every winding resistance at or above 0 and each axis's inductance
// matrix (stator and rotor coils of the axis) positive semi-definite. The
// gate collects the circuit and says what breaks that, naming the data.
#include "common/DataFault.h"

#include <string>
#include <vector>

namespace rz::solver {

class TMachineGate {
public:
    // A winding's resistance in ohm; `data` names the items that make it.
    void Resistance(const std::string& name, double r, const std::string& data);
    // An axis's symmetric inductance matrix in henry, n×n row by row.
    void Inductance(const std::string& axis, std::vector<double> rows, int n, const std::string& data);

    // The first fault found (its Control the winding or axis), or none.
    const TDataFault& Fault() const { return fault_; }

private:
    TDataFault fault_;
};

} // namespace rz::solver
