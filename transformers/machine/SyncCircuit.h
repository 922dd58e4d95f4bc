#pragma once
// The d- and q-axis circuits of a synchronous machine from its per-unit
// reactances and time constants: approximate formulas, or for three rotor
// circuits the exact conversion whose circuits reproduce the operational
// reactances of both axes.
#include <functional>
#include <string>

namespace rz::machines {

// The data items the conversion reads (reactances in pu, times in s).
struct TSyncMachineData {
    double Freq = 50;           // item 1, Hz
    double Voltage = 0;         // item 2, kV
    double Power = 0;           // item 3, kVA
    double Eff = 0;             // item 6
    double Xd = 0, Xq = 0, Xl = 0;      // items 7, 8, 9
    double Xd1 = 0, Xq1 = 0;    // items 10, 11: transient
    double Xd2 = 0, Xq2 = 0;    // items 12, 13: subtransient
    double Td1 = 0, Tq1 = 0;    // items 14, 15
    double Td2 = 0, Tq2 = 0;    // items 16, 17
    double FieldR = 0;          // item 22, Ω (used when positive)
    int RotorCircuits = 0;      // item 32, rounded
    // The times are short-circuit constants T', T'' (else open-circuit T'0, T''0).
    bool ShortCircuitConstants = false;
};

// The data of a machine component whose data item n (1-based) `item` gives.
TSyncMachineData SyncMachineData(const std::function<double(int)>& item, bool shortCircuitConstants);

// Inductances in H, resistances in Ω; values not set stay 0.
struct TSyncCircuitParams {
    double Lad = 0, Laq = 0, R2q = 0, R1q = 0, L2q = 0, L1q = 0, R1d = 0, Rf = 0, L1d = 0, Lf = 0, Ll = 0, Ra = 0;
};

// False, with every output 0, when the data give no circuit (a division by
// zero, a negative root, a value not finite, a negative element).
bool CalcMachineCircuitParams(const TSyncMachineData& d, TSyncCircuitParams& out);

// Why CalcMachineCircuitParams gives no circuit for `d`: the data item that
// breaks an order the circuit needs, named with its number and value; empty
// when it gives one.
std::string SyncCircuitFault(const TSyncMachineData& d);

// The time constants of one axis (in any one time unit).
struct TAxisTimes {
    double T1 = 0, T2 = 0;   // short-circuit T', T''
    double T10 = 0, T20 = 0; // open-circuit T'0, T''0
};
// The other pair from the given one (short-circuit when `shortCircuit`).
bool ConvertTimeConstants(double x, double x1, double x2, double given1, double given2, bool shortCircuit,
                          TAxisTimes& out);

// Two rotor circuits (per unit, time in radians) of one axis.
struct TRotorPair {
    double RA = 0, XA = 0, RB = 0, XB = 0;
};
bool ExactRotorCircuits(double x, double xl, const TAxisTimes& t, TRotorPair& out);

} // namespace rz::machines
