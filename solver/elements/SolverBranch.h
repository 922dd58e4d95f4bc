#pragma once
// Linear R, L, C branches, series RLC and PQ loads, one- and three-phase:
// each phase a trapezoidal companion conductance with its history current.
#include "solver/SolverComp.h"

namespace rz::solver {

class TSolverBranch : public TSolverComp {
public:
    TSolverBranch(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    // An inner branch of another element: data in solver units.
    TSolverBranch(TRunContext& run, TCompName kind, int phases, std::vector<double> data, uint8_t output = 0);

    const char* ClassName() const override { return "TSolverBranch"; }

    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    void ReportPhasors(const TCVector& v, double freq) override;

    // Terminal position of the far end of phase k.
    int SecondTerminal(int k) const;
    // The phase's companion conductance.
    double Conductance(int k) const;
    // Branch current i = G·v + h from the latest solution.
    double PhaseCurrent(int k) const;

    std::vector<double> Conductances;
    TCVector Admittances;

private:
    void Setup();
    bool ThreeValueState() const;
    bool ThreePhaseKind() const;
    // The (R, L, C) triple of an RLC-type phase.
    void PrepareRlc(int k, double r, double l, double c);
    TComplex Inverse(TComplex z) const;
    double Omega(int k) const;

    // PQ load values found by Prepare.
    double pqK_ = 0;
    bool pqEmpty_ = true;
};

} // namespace rz::solver
