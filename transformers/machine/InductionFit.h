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
#include <string>
#include <vector>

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

// The seven targets, in the order of their weights, and two figures the
// fitted circuit is checked on besides: its input power and its torque at
// the catalogue's rated slip, each per the catalogue's.
enum TFitTarget {
    ftPowerFactor,
    ftEfficiency,
    ftSlip,
    ftStartCurrent,
    ftStartTorque,
    ftRatedCurrent,
    ftMaxTorque,
    ftInputPower,
    ftRatedTorque
};

// A figure the fitted circuit misses: its target, the catalogue's and the
// circuit's value, and whether the fit weighted it.
struct TFitMiss {
    int target = 0;
    double entered = 0, adjusted = 0;
    bool weighted = true;
};

class TInductionFit {
public:
    // Targets (after RunFit: the figures of the fitted circuit). Currents are
    // per unit of the rated current, the torques multiples of the rated
    // torque, as catalogues give them.
    double pf = 0, eff = 0, s = 0, Ist = 0, Tst = 0, Irat = 1, Tmax = 0;
    double m = 0; // cage factor, > 0: double cage
    std::array<double, 7> w{1, 1, 1, 1, 1, 1, 0};
    // Nameplate, for the rated torque and the base values.
    double hp = 0, kv = 0, Freq = 50, rpm = 0;

    // The circuit (pu).
    double rr = 0, rst = 0, rs = 0, xs = 0, xm = 0, r1 = 0, xr = 0, x1 = 0, r2 = 0, x2 = 0;
    std::complex<double> Ys;
    double RatedTorque = 0; // N·m
    int Info = 0;           // the minimiser's result code, kNoEstimate or kRefused
    static constexpr int kNoEstimate = -100;
    static constexpr int kRefused = -101;
    // Why the last RunFit refused its figures (Info kRefused), or why the
    // circuit it fitted cannot be a machine's; empty otherwise.
    std::string Refusal;
    std::string CircuitFault;
    // The minimiser stopped at a point where the objective's gradient
    // vanishes (also when it ended there with a failed line search).
    bool Converged = false;
    // The targets of the last fit, as entered; they fix the base values.
    std::array<double, 7> Entered{};
    // The fitted circuit at the catalogue's slip: its input power per the
    // catalogue's (rated power over efficiency) and its torque per the rated
    // torque.
    double InputPowerRatio = 0, RatedTorqueRatio = 0;

    // rr and rs from a slip with the present pf and eff.
    void RotorValues(double slip);
    // The weighted squared relative errors at x = (xs, xm, rst, s), 0-based;
    // also sets rr and rs.
    double FitObjective(const std::array<double, 4>& x);
    // The objective and its central-difference gradient (steps ±5e-8).
    void FitGradient(const TReal1DArray& x, double& f, TReal1DArray& g);
    // What makes the figures, the nameplate, the weights or the cage factor
    // impossible, naming the figure as the window labels it; empty when
    // they can be fitted.
    std::string CheckTargets() const;
    // Fits the circuit from an initial estimate; false when the figures are
    // refused (CheckTargets) or give no estimate (nothing changed then), or
    // when the minimiser did not converge or ended at a circuit no machine
    // has or that misses the catalogue's input power or torque at its rated
    // slip grossly (CircuitFault; the values are set all the same). `stop` ends the
    // minimisation early.
    bool RunFit(const TLBFGSBStopHook& stop = {});

    bool Cage() const { return m > 0; }
    // The rated torque in the circuit's unit (air-gap power over the base
    // power) from the catalogue's power factor, efficiency and slip:
    // eff·pf/(1 - s).
    static double RatedTorquePu(double pf, double eff, double s) { return eff * pf / (1 - s); }
    // Base power (MVA): the rated input apparent power, the rated power
    // over the catalogue's efficiency and power factor (those of the last
    // fit's targets, else the present ones); base impedance (Ω) and angular
    // frequency.
    double BaseMVA() const;
    double BaseImpedance() const { return kv * kv / BaseMVA(); }
    double Omega() const;
    // The figures of the last fit that miss the catalogue's by more than
    // `tolerance` (relative), weighted or not, the input power and the
    // torque at the catalogue's slip among them.
    std::vector<TFitMiss> Misses(double tolerance = kMissTolerance) const;
    static constexpr double kMissTolerance = 0.05;
    // Catalogue figures no machine has: a rated slip below 0.1 %, an
    // efficiency above 0.99; the slip the rated speed implies may differ from
    // the catalogue's by half of it and half a percent (rounded speeds).
    static constexpr double kLowestSlip = 0.001;
    static constexpr double kHighestEfficiency = 0.99;
    // The air gap's magnetising current keeps every induction machine's
    // rated power factor below this.
    static constexpr double kHighestPowerFactor = 0.98;
    static constexpr double kSlipSpeedSlack = 0.5;
    static constexpr double kSlipSpeedFloor = 0.005;
    // A fitted circuit whose input power or torque at the catalogue's slip,
    // a weighted figure or a maximum torque given misses it by more than
    // this is not written.
    static constexpr double kGrossMiss = 0.5;
    // What the user is told about the misses ("" when there are none): the
    // figures with their errors and, for a single cage, the double cage.
    std::string MissText() const;
    // The figures' names as the window labels them.
    static const char* FigureName(int target);

    // The fitted circuit as the machine component's data items 24-32
    // (Ω and H, index = item number − 24; items 27 and 30 unused); item 33
    // takes the slip in %, 100·s.
    std::array<double, 9> ComponentValues() const;

private:
    // The gradient (per unit of the objective, at least 1) below which a
    // failed line search ends a converged fit.
    static constexpr double kStationaryGradient = 1e-6;
    TCageCircuit circuit(double xsv, double xmv, double xrv, double ra, double rb, double xb, double slip) const;
};

} // namespace rz::machines
