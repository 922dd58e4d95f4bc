#pragma once
// A frequency-dependent line or cable in the phase domain from a fitted
// universal line model: the characteristic admittance Yc(s), a constant
// plus pole-residue terms, and the propagation H(s), per delay group a
// delay times pole-residue terms; both convolutions recursive by the
// trapezoidal rule per pole. Each end is the constant conductance [G] to
// ground plus history currents.
#include "linecable/fitting/FitData.h"
#include "solver/elements/lines/SolverLineFitted.h"

namespace rz::solver {

class TLineCableComp;

class TSolverLineULM : public TSolverLineFitted {
public:
    // The fitted data of the component, checked: counts against each other
    // and the phases, sizes, delays not below 0, complex poles followed by
    // their conjugates. ESolverError naming the component otherwise. The
    // owner appends the 2n references.
    TSolverLineULM(TRunContext& run, TCompName kind, const TLineCableComp& lcc);

    const char* ClassName() const override { return "TSolverLineULM"; }

    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;

    // The private copy of the fitted model; its work matrices hold Ys, Ym
    // and Yc after StampPhasor.
    TULMData ULMData;
    std::vector<double> InjSend, InjRecv, OldInjSend, OldInjRecv;
    // Per phase and pole (phase * poles + pole).
    std::vector<double> YcStateSend, YcStateRecv, HStateSend, HStateRecv;
    std::vector<double> OldYcStateSend, OldYcStateRecv, OldHStateSend, OldHStateRecv;
    // n^2 x poles, row i n + j.
    std::vector<double> YcResidues, HResidues;
    std::vector<double> GMatrix;
    std::vector<double> YcAlpha, HAlpha, YcBeta, HBeta;
    std::vector<double> VSend, VRecv;
    std::vector<bool> YcRealPole, HRealPole;

protected:
    double SendCurrent(int i) const override;
    double RecvCurrent(int i) const override;

private:
    void Check();
    // A step at which the run's H amplifies a wave the model attenuates
    // (groups whose terms cancel only at finer steps) would make the run
    // grow: refused, naming a step that holds.
    void RefuseAmplifyingStep(double dt) const;
    // The group of each H pole.
    std::vector<int> group_;
    // The launched waves of the steady state, for the H states.
    void Inject();
};

} // namespace rz::solver
