#pragma once
// Every drawn source: sinusoidal of one or three phases, direct current,
// ramps, sawtooth and pulse trains, impulse waveforms and control-driven
// sources. A voltage-source phase is a further unknown with a row of its
// own; a current-source phase injects its value.
#include "solver/SolverComp.h"

#include <array>
#include <string>
#include <vector>

namespace rz::solver {

class TSolverSource : public TSolverComp {
public:
    TSolverSource(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);

    const char* ClassName() const override { return "TSolverSource"; }
    TEnergyRole EnergyRole() const override { return TEnergyRole::kActive; }
    double DrivenMagnitude(double t) const override;

    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    bool IsSinusoidal() const override;
    bool PhaseStartsBeforeZero(int phase) const override;
    // A source keeps nothing from the steady state.
    bool SteadyStateValues(std::vector<std::span<double>>&) override { return true; }

    bool IsVoltageSource() const;
    // The rows of phase k's two terminals (the second -1, ground, unless
    // the source floats) and of its source current (-1 for a current
    // source); sources between the same nodes share one row.
    int32_t TerminalRow(int k) const { return Terminal(k); }
    int32_t SecondTerminalRow(int k) const { return SecondTerminal(k); }
    int32_t SourceRow(int k) const { return rowBase_ >= 0 ? Row(k) : -1; }
    // The node position (from 1) of phase k's second terminal, 0 for ground.
    int SecondTerminalPosition(int k) const { return Floating ? NumPhases + k + 1 : 0; }
    double SteadyStateFrequency() const;
    // Phase k (0-based) is on before t = 0 and after it, and so is part of
    // the steady state: with its frequency (0 for a direct value) and the
    // phasor it drives the network with (x(t) = Re(phasor e^(jwt))). A
    // sinusoidal phase, a direct current or voltage, a ramp that has risen
    // before t = 0. Other waveforms on before t = 0 have no steady state.
    bool SteadyPart(int k, double& frequency, TComplex& phasor) const;
    // The value of phase k (0-based) at time t; 0 outside its window.
    double Value(int k, double t) const;

    std::vector<bool> PhaseOn;
    bool Floating = false;
    double Omega = 0;
    double Frequency = 0;
    std::array<double, 3> Amplitude{};
    std::array<double, 3> Angle{};
    std::vector<double> StartTime;
    std::vector<double> StopTime;
    // A, B, I1, I2, t1, t2, n, te: the front A·s + B·(s/te)^n up to te,
    // then the tail I1·e^(-(s-te)/t1) - I2·e^(-(s-te)/t2).
    std::array<double, 8> CigreParams{};

private:
    void ReadParameters();
    int32_t Terminal(int k) const { return NodeIndex(k); }
    // The second terminal is node 2's phase k, after all of node 1's
    // phases (a single-phase source may be drawn with three-phase nodes).
    int32_t SecondTerminal(int k) const { return Floating ? NodeIndex(secondBase_ + k) : -1; }
    int32_t Row(int k) const { return NodeIndex(rowBase_ + k); }
    bool OwnsRow(int k) const;
    double Control(int position) const;
    // The CIGRE wave from its typed front, tail and steepness, or from its
    // peak alone when none of them is given.
    void PrepareCigre();
    // A surge given by its front time and time to half value, whose
    // component leaves the fit to the run (Fitting 0): the fitted waveform
    // parameters replace the stored ones.
    void FitSurgeShape();
    // Stops the run's set-up naming the component.
    [[noreturn]] void Refuse(const std::string& why) const;

    std::string supportName_;

    int rowBase_ = -1;     // first source-row reference, -1 for current sources
    int controlBase_ = -1; // first control-value reference
    int secondBase_ = 0;   // node 2's first reference
    int modBase_ = -1;     // first modulating input
    int modLast_ = -1;     // and its last
};

// The CIGRE front and tail parameters of a peak current (A, sign ignored):
// the median wave of that peak.
std::array<double, 8> CigreParameters(double peak);
// The same from a front time tf, a time to half value th (s) and the
// maximum steepness sm (A/s).
std::array<double, 8> CigreParameters(double peak, double tf, double th, double sm);

} // namespace rz::solver
