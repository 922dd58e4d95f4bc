#pragma once
// The diode with a choice of conduction models: an ideal switch, a
// piecewise-linear or exponential characteristic, or the drawn one, each
// with an optional parallel R-C snubber. It holds no equations of its own:
// its parts do the work and it forwards the run's calls to them.
#include "solver/SolverComp.h"

#include <memory>

namespace rz::solver {

class TSolverBranch;

class TSolverDiodeN : public TSolverComp {
public:
    TSolverDiodeN(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    ~TSolverDiodeN() override;

    const char* ClassName() const override { return "TSolverDiodeN"; }
    // A valve and its snubber.
    TEnergyRole EnergyRole() const override { return TEnergyRole::kPassive; }

    void RegisterNodes(TNodeRefList& nodeList) override;
    void BindRows() override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    void Interpolate(double fraction) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;

    // A TSolverSwitch of kind cnDIODE or a TSolverNLinBranch of kind cnNLINRES.
    std::unique_ptr<TSolverComp> DiodePart;
    std::unique_ptr<TSolverBranch> Snubber;
};

} // namespace rz::solver
