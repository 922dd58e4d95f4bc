#pragma once
// n magnetically coupled series R-L branches: the trapezoidal companion
// conductance matrix with one history current per phase, and the complex
// series admittance of the steady state.
#include "solver/elements/lines/SolverLine.h"

#include <vector>

namespace rz::solver {

class TSolverLineRL : public TSolverLine {
public:
    TSolverLineRL(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    // An inner branch of another element (see TSolverLine): the owner writes
    // RMatrix and LMatrix before Prepare.
    TSolverLineRL(TRunContext& run, TCompName kind, int phases);

    const char* ClassName() const override { return "TSolverLineRL"; }

    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    bool SteadyStateValues(std::vector<std::span<double>>& values) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void ReportPhasors(const TCVector& v, double freq) override;
    // Passive by construction while [R] and [L] (or [A]) are: a set of
    // coupled conductors with another [L] makes energy.
    TEnergyRole EnergyRole() const override;
    double AbsorbedPower() const override;
    double HeldEnergy() const override;

    // [R] in ohm and [L] in henry (in the AR form [A] = [L]^-1 in 1/henry).
    TLineMatrix RMatrix;
    TLineMatrix LMatrix;
    // Companion conductance [G] and history factor [H], row by row.
    TStateValues GMatrix;
    TStateValues HMatrix;
    // Series admittance at the frequency of the latest StampPhasor.
    TLineCMatrix YMatrix;

protected:
    TSolverLineRL(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options, const char* arena);
    TSolverLineRL(TRunContext& run, TCompName kind, int phases, const char* arena);

    // [G] v + h of the latest solution: the history h of the step solved
    // last, so that the current is of the same time as the voltages.
    double PresentCurrent(int k) const override;
    // The series current of phase i in the phasor solution v whose branch
    // voltages are vb (in the direct-current solution, its own row's).
    TComplex SeriesCurrent(const TCVector& v, const std::vector<TComplex>& vb, int i) const;
    // The inductance matrix of the series branch ([A]^-1 in the AR form);
    // false when there is none.
    virtual bool Inductances(TLineMatrix& l) const;
    // [G] and [H] from [R], [L] and the step.
    virtual void Companion(double dt);
    // The series admittance at angular frequency w; ESolverError when the
    // impedance is singular.
    virtual void SeriesAdmittance(double w);
    // Pass 0 of the series branch: history update and injection.
    void SeriesStep(bool first);
    // Fills [R] and [L] from the data of a drawing kind.
    void FillFromData();

private:
    void SetupRL();
};

} // namespace rz::solver
