#pragma once
// A machine whose internal quantities the control system reads through a
// network-quantity block (code 92). The block reads the values of the
// machine's latest update: the machine moves after the network solution,
// the control system before it, so the block sees them one step late.

namespace rz::solver {

class TMachineVariables {
public:
    // Quantity `code` in SI units (A, V, Wb-turns, N·m, mechanical rad and
    // rad/s) by the machine's own numbering of its control outputs.
    virtual double ControlVariable(int code) const = 0;

protected:
    ~TMachineVariables() = default;
};

} // namespace rz::solver
