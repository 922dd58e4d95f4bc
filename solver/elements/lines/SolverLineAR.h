#pragma once
// The coupled series R-L branch given by [A] = [L]^-1 and [R], as the
// transformer models form it; an inner element only.
#include "solver/elements/lines/SolverLineRL.h"

namespace rz::solver {

class TSolverLineAR : public TSolverLineRL {
public:
    TSolverLineAR(TRunContext& run, TCompName kind, int phases);

    const char* ClassName() const override { return "TSolverLineAR"; }

protected:
    bool Inductances(TLineMatrix& l) const override;
    void Companion(double dt) override;
    void SeriesAdmittance(double w) override;
};

} // namespace rz::solver
