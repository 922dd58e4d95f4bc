#pragma once
// The control system's part of a step: its groups of blocks stepped in
// their order, the control matrix solved with every signal checked, and
// the rows of the math blocks (product, quotient, power, function) made
// again around their inputs' solved values until they stand still. The run
// owns the matrix, its right side and the signals, which the workspace
// points at; the control solve owns the order of that work and the math
// blocks it finds.
#include "numerics/SparseMatrix.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rz::solver {

class TSolverCompList;
class TSolverTACS;
class TWorkSpace;

// The control blocks by their step group: group 0, group 1, groups 2 and
// 6, group 3.
struct TControlGroups {
    const TSolverCompList& Group0;
    const TSolverCompList& Group1;
    const TSolverCompList& Group2;
    const TSolverCompList& Group3;
};

class TControlSolve {
public:
    // `dim` rows of the control matrix (the control nodes solved by it);
    // `log` takes its warnings.
    TControlSolve(TControlGroups groups, TWorkSpace& workSpace, int32_t dim, SparseLog& log)
        : groups_(groups), ws_(workSpace), dim_(dim), rows_(workSpace, log) {}
    TControlSolve(const TControlSolve&) = delete;
    TControlSolve& operator=(const TControlSolve&) = delete;

    // The control system at time t after the network's solution: with
    // `iterate`, the blocks and the matrix are solved a second time where a
    // block asks for it. `changedRow`: the first row the latest changes of
    // state of the blocks changed (kNoRowChanged: none).
    void Step(bool first, bool iterate, double t, double dt, int32_t changedRow);
    // Names the control matrix's rows by their signals; its warnings go to
    // the run's.
    SparseOwner& RowNames() { return rows_; }

private:
    // Solves the control matrix from row on, checking every signal.
    void Solve(int row, double t);
    void SettleMathBlocks(double t);

    class TRows : public SparseOwner {
    public:
        TRows(const TWorkSpace& ws, SparseLog& log) : ws_(ws), log_(log) {}
        void WriteString(std::string_view text) override { log_.WriteString(text); }
        std::string NodeName(int32_t row) const override;

    private:
        const TWorkSpace& ws_;
        SparseLog& log_;
    };

    TControlGroups groups_;
    TWorkSpace& ws_;
    int32_t dim_;
    TRows rows_;
    // The math blocks of the control matrix, found at the first step.
    std::vector<TSolverTACS*> mathBlocks_;
    std::vector<TSolverTACS*> unsettled_; // of the present pass; kept to spare a step its allocation
    bool mathBlocksFound_ = false;
};

} // namespace rz::solver
