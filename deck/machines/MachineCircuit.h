#pragma once
// The equivalent circuit of a controlled synchronous machine (kind 51) as
// its cards need it: the d/q inductances and resistances derived from its
// rated reactances and time constants. The deck writer reaches the
// conversion through TCardWriters::CalcMachineCircuitParams.

#include <string>

namespace rz {

// Values in henry and ohm. A value the conversion does not set stays 0.
struct TMachineCircuit {
    double Lmd = 0, Lmq = 0; // magnetizing inductances of the d and q axes
    double Ll = 0, Ra = 0;   // stator leakage inductance and resistance
    double Rf = 0, Lf = 0;   // field coil
    double Rkd = 0, Lkd = 0; // d-axis damper
    double Rkq1 = 0, Lkq1 = 0; // first q-axis damper (rotor models 2 and 3)
    double Rkq2 = 0, Lkq2 = 0; // second q-axis damper (rotor models 1 to 3)
    // Why the data give no circuit, when the conversion can say.
    std::string Fault;
};

} // namespace rz
