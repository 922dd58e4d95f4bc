#pragma once
// The per-unit equivalent circuit of an induction machine with a single or
// a double cage, and its fit to nameplate and catalogue data: power factor,
// efficiency, slip, starting current and torque, rated current and maximum
// torque, each with a weight. The variables are the stator leakage xs, the
// magnetising reactance xm, the rotor resistance at standstill rst and the
// rated slip s; the rotor circuit follows from them and the cage factor m.
#include "numerics/Lbfgsb.h"

#include <array>
#include <complex>

namespace rz::machines {

// A circuit at one slip: stator Rs + jXs, magnetising jXm, rotor leakage Xr
// and rotor resistance Ra (already divided by the slip); with a second cage
// Rb (divided by the slip) + jXb in parallel with Ra.
struct TCageCircuit {
    double Rs = 0, Xs = 0, Xm = 0, Xr = 0, Ra = 0;
    bool DoubleCage = false;
    double Rb = 0, Xb = 0;
};

// 1 / (Zs + jXm ∥ Zr) at a supply of 1 pu.
std::complex<double> MachineAdmittance(const TCageCircuit& c);
// |Ir|² · Re(Zr).
double MachineTorque(const TCageCircuit& c);
// The torque at the slips 0.01, 0.02, … up to the first decrease; `c` holds
// the undivided rotor resistances.
double MachineMaxTorque(const TCageCircuit& c);
// The circuit at `slip` with undivided resistances ra, rb: Ra and Rb divided
// by the slip, and for a double cage the rotor leakage moved to the stator.
TCageCircuit CircuitAtSlip(double rs, double xs, double xm, double xr, double ra, double rb, double xb, bool doubleCage,
                           double slip);

// The seven targets, in the order of their weights.
enum TFitTarget { ftPowerFactor, ftEfficiency, ftSlip, ftStartCurrent, ftStartTorque, ftRatedCurrent, ftMaxTorque };

class TInductionFit {
public:
    // Targets (after RunFit: the figures of the fitted circuit).
    double pf = 0, eff = 0, s = 0, Ist = 0, Tst = 0, Irat = 1, Tmax = 0;
    double m = 0; // cage factor, > 0: double cage
    std::array<double, 7> w{1, 1, 1, 1, 1, 1, 0};
    // Nameplate, for the rated torque and the base values.
    double hp = 0, kv = 0, Freq = 50, rpm = 0;

    // The circuit (pu).
    double rr = 0, rst = 0, rs = 0, xs = 0, xm = 0, r1 = 0, xr = 0, x1 = 0, r2 = 0, x2 = 0;
    std::complex<double> Ys;
    double RatedTorque = 0; // N·m
    int Info = 0;           // the minimiser's result code, or kNoEstimate
    static constexpr int kNoEstimate = -100;

    // rr and rs from a slip with the present pf and eff.
    void RotorValues(double slip);
    // The weighted squared relative errors at x = (xs, xm, rst, s), 0-based;
    // also sets rr and rs.
    double FitObjective(const std::array<double, 4>& x);
    // The objective and its central-difference gradient (steps ±5e-8).
    void FitGradient(const TReal1DArray& x, double& f, TReal1DArray& g);
    // Fits the circuit from an initial estimate; false when the targets give
    // no estimate (nothing changed then) or the minimiser did not converge
    // (the values are set all the same). `stop` ends the minimisation early.
    bool RunFit(const TLBFGSBStopHook& stop = {});

    bool Cage() const { return m > 0; }
    // Base power (MVA), base impedance (Ω) and angular frequency from the
    // nameplate and the power factor.
    double BaseMVA() const { return hp * 0.7457 / (pf * 1000); }
    double BaseImpedance() const { return kv * kv / BaseMVA(); }
    double Omega() const;

    // The fitted circuit as the machine component's data items 24-32
    // (Ω and H, index = item number − 24; items 27 and 30 unused); item 33
    // takes the slip in %, 100·s.
    std::array<double, 9> ComponentValues() const;

private:
    TCageCircuit circuit(double xsv, double xmv, double xrv, double ra, double rb, double xb, double slip) const;
};

} // namespace rz::machines
