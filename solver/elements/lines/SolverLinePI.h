#pragma once
// A nominal PI section of n phases: the coupled series R-L branch plus half
// of the coupled shunt capacitance [C] at each end, to ground.
#include "solver/elements/lines/SolverLineRL.h"

namespace rz::solver {

class TLineCableComp;

class TSolverLinePI : public TSolverLineRL {
public:
    TSolverLinePI(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    // An inner section of another element: the owner writes RMatrix,
    // LMatrix and CMatrix before Prepare.
    TSolverLinePI(TRunContext& run, TCompName kind, int phases);
    // An inner section of a line/cable element: [R], [L], [C] from the
    // component's Z', Y' at its model frequency, scaled by the section
    // length (in km for an overhead line, in m otherwise). ESolverError
    // for a model frequency of 0 or matrices of another size.
    TSolverLinePI(TRunContext& run, TCompName kind, const TLineCableComp& lcc);

    const char* ClassName() const override { return "TSolverLinePI"; }

    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    bool SteadyStateValues(std::vector<std::span<double>>& values) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void ReportPhasors(const TCVector& v, double freq) override;
    // Its series branch's, with [C] positive too.
    TEnergyRole EnergyRole() const override;
    double AbsorbedPower() const override;
    double HeldEnergy() const override;

    // The whole section's [C] in farad; [Gc] = [C]/dt of one half.
    TLineMatrix CMatrix;
    // False: only the two shunt halves, no series branch between the ends
    // (the winding capacitances of a transformer); set before Prepare.
    bool SeriesBranch = true;
    TStateValues GcMatrix;
    // History currents of the two shunt halves and their previous values;
    // the end voltages of the previous solution.
    TStateValues ShuntHistFrom, ShuntHistTo;
    TStateValues OldShuntHistFrom, OldShuntHistTo;
    TStateValues VFrom, VTo;

private:
    void SetupPI();
    void FillFromData();
};

} // namespace rz::solver
