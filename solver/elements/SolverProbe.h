#pragma once
// A drawn probe: records node voltages, branch currents, voltage
// differences or control signals, and finds steady-state phasors from the
// steady state or from one captured cycle, handed back to the drawing after
// the run. The current probe is a zero-impedance branch with a row of its own.
#include "solver/SolverComp.h"

namespace rz::solver {

class TSolverProbe : public TSolverComp {
public:
    TSolverProbe(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);

    const char* ClassName() const override { return "TSolverProbe"; }
    // Takes nothing from the network.
    TEnergyRole EnergyRole() const override { return TEnergyRole::kPassive; }

    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    // Its steady-state phasors are those of the power frequency, which the
    // run's last start gives; it keeps no history.
    bool SteadyStateValues(std::vector<std::span<double>>&) override { return true; }
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    void StoreResults(int runNo) override;

    // Phases 1-based; outside the probe 0 or false, and setting below 1 does nothing.
    int PhaseCount() const { return static_cast<int>(Monitor.size()); }
    void SetPhaseCount(int c);
    double GetMagnitude(int i) const { return At(Magnitude, i); }
    double GetAngle(int i) const { return At(Angle, i); }
    double GetActivePower(int i) const { return At(ActivePower, i); }
    double GetReactivePower(int i) const { return At(ReactivePower, i); }
    bool GetMonitor(int i) const { return i >= 1 && i <= PhaseCount() && Monitor[static_cast<std::size_t>(i - 1)]; }
    void SetMagnitude(int i, double x) { Put(Magnitude, i, x); }
    void SetAngle(int i, double x) { Put(Angle, i, x); }
    void SetActivePower(int i, double x) { Put(ActivePower, i, x); }
    void SetReactivePower(int i, double x) { Put(ReactivePower, i, x); }
    void SetMonitor(int i, bool b);

    std::vector<bool> Monitor;
    bool ProbeOption = false;
    std::vector<double> Magnitude, Angle, ActivePower, ReactivePower;
    std::vector<double> PrevCurrent, PrevVoltage;
    // n rows of eight samples, row after row.
    std::vector<double> CurrentSamples, VoltageSamples;
    int SampleCount = 0;
    double PrevTime = 0;

private:
    static double At(const std::vector<double>& v, int i) {
        return i >= 1 && i <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i - 1)] : 0.0;
    }
    void Put(std::vector<double>& v, int i, double x);
    int32_t PhaseRow(int k) const { return NodeIndex(NodeCount() - NumPhases + k); }
    void Capture(double t);
    void SetPhasors(int k, TComplex u, TComplex j);
};

} // namespace rz::solver
