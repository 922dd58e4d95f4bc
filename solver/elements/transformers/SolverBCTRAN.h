#pragma once
// The transformer built from factory tests: the coupled leakage matrix of
// all winding phases in its [A] = [L]^-1 (or [L]) form with the winding
// resistances, a core-loss part and a magnetising part across one winding.
// The element has no terminals of its own; its parts do the work.
#include "common/DataFault.h"
#include "solver/SolverComp.h"
#include "solver/elements/lines/SolverLine.h"

#include <functional>
#include <memory>
#include <string>

namespace rz::transformers {
class TBctranComponent;
struct TBctranData;
} // namespace rz::transformers

namespace rz::solver {

class TSolverLineRL;
class TSolverNLinBranch;

// The leakage, resistance and core matrices of a BCTRAN transformer, in
// physical units, and what the set-up found on the way.
struct TBctranMatrices {
    TLineMatrix A;          // [A] in 1/H, order P·N
    TLineMatrix R;          // [R] in Ω, order P·N
    TLineMatrix CoreLossR;  // order P; empty without a linear core-loss part
    double B1 = 0;          // the magnetising susceptance in the matrix (per unit)
    int InconsistentRows = 0;
};

// Algorithms of the leakage matrix from the test data; `message` takes the
// report of each inconsistent short-circuit row. Data that divide by zero
// throw ESolverError through `fail`.
TBctranMatrices BuildMatrices(const transformers::TBctranData& d, const std::function<void(const std::string&)>& message,
                              const std::function<void(const TDataFault&)>& fail);
// The same, given the words of the fault alone.
TBctranMatrices BuildMatrices(const transformers::TBctranData& d, const std::function<void(const std::string&)>& message,
                              const std::function<void(const std::string&)>& fail);

class TSolverBCTRAN : public TSolverComp {
public:
    TSolverBCTRAN(TRunContext& run, const TDrawnData& comp, const transformers::TBctranComponent& bctran);
    ~TSolverBCTRAN() override;

    const char* ClassName() const override { return "TSolverBCTRAN"; }
    // Watched as a whole when a part of it is not passive by its
    // construction: its energy is its parts'.
    TEnergyRole EnergyRole() const override;
    double AbsorbedPower() const override;
    double HeldEnergy() const override;

    void RegisterNodes(TNodeRefList& nodeList) override;
    void BindRows() override;
    void WriteDescription() override;
    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override;

    int WindingCount = 0;
    std::unique_ptr<TSolverLineRL> Leakage;
    std::unique_ptr<TSolverComp> CoreLoss;
    std::unique_ptr<TSolverNLinBranch> Magnetizing;
    // The leakage part takes the [A] form though the component asks for
    // [L]: the matrix has no inverse (no magnetising branch in it). The
    // component is not changed: a run leaves what the user saved.
    bool SetsOutputAR = false;

private:
    // The leakage part, then the core-loss and magnetising parts there are.
    void ForEachPart(const std::function<void(TSolverComp&)>& f);
};

} // namespace rz::solver
