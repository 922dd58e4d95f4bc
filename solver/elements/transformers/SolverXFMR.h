#pragma once
// The hybrid transformer assembled from its record: a coupled leakage part
// over all winding phases and one core winding per phase in the [A] form,
// series resistances (or ladders) between the drawn terminals and the
// leakage part, the winding capacitances as shunt halves at both winding
// ends, and the core's magnetising, loss and zero-sequence branches in the
// topology of its core type. The element has no terminals of its own.
#include "solver/SolverComp.h"
#include "transformers/TransformerRecords.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rz::solver {

class TSolverLineAR;
class TSolverLinePI;
class TSolverBranch;

class TSolverXFMR : public TSolverComp {
public:
    TSolverXFMR(TRunContext& run, const TDrawnData& comp, const transformers::TXfmrComponent& xfmr);
    ~TSolverXFMR() override;

    const char* ClassName() const override { return "TSolverXFMR"; }

    void RegisterNodes(TNodeRefList& nodeList) override;
    void BindRows() override;
    void WriteDescription() override;
    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override;
    void RecordOutputs(std::vector<std::string>*, bool, double, double, uint8_t) override {}

    // Winding positions per phase: windings and zigzag second halves.
    int WindingCount = 0;
    std::unique_ptr<TSolverLineAR> Leakage;
    std::vector<std::unique_ptr<TSolverComp>> ResistanceParts;
    std::unique_ptr<TSolverLinePI> Capacitance;
    std::vector<std::unique_ptr<TSolverComp>> CoreParts;

    // A series R-L branch between two nodes (blank: ground), L in mH.
    std::unique_ptr<TSolverComp> MakeRLBranch(const std::string& from, const std::string& to, double r, double l);
    // The loss and magnetising branches of curve k (1..4); none for a
    // one-point curve of zero current.
    std::unique_ptr<TSolverComp> MakeCoreLossBranch(int k, const std::string& from, const std::string& to);
    std::unique_ptr<TSolverComp> MakeMagnetizingBranch(int k, const std::string& from, const std::string& to);

private:
    void MakeCore(int counter, const TDrawnData& comp, int typeOfCore);
    void AddCorePart(std::unique_ptr<TSolverComp> part);

    // What the core branches read of the record.
    transformers::tCore core_;
    double freq_ = 50;
    // The first item of the record the parts cannot run with, named.
    std::string dataProblem_;
    // The 10 Mohm ties to ground that hold the model's first phase: the
    // part and its terminal. A winding start behind a ladder is tied at
    // the drawn terminal in front of the ladder.
    std::vector<std::pair<const TSolverComp*, int>> groundTies_;
    // Delta windings connected to nothing: winding number and terminal.
    std::vector<std::pair<int, std::string>> floatingDeltas_;
    bool floatingWarned_ = false;
};

} // namespace rz::solver
