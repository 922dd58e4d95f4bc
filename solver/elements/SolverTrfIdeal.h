#pragma once
// The ideal transformer of one or three phases: a voltage ratio held by
// one extra row per phase, whose unknown is the first winding's current.
#include "solver/SolverComp.h"

namespace rz::solver {

class TSolverTrfIdeal : public TSolverComp {
public:
    TSolverTrfIdeal(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);

    const char* ClassName() const override { return "TSolverTrfIdeal"; }
    // Lossless: what enters one winding leaves the other, at every instant.
    TEnergyRole EnergyRole() const override { return TEnergyRole::kPassive; }

    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    bool SteadyStateValues(std::vector<std::span<double>>&) override { return true; }
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;

private:
    struct Terminals {
        int a, b, c, d, l;
    };
    // Terminal positions of phase k.
    Terminals Phase(int k) const;
    template <class Matrix, class Value>
    void Stamp(Matrix& y, Value one) const;
};

} // namespace rz::solver
