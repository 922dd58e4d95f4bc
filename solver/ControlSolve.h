#pragma once
// The control system's part of a step: its groups of blocks stepped in
// their order, the control matrix solved with every signal checked, and
// the rows of the math blocks (product, quotient, power, function) made
// again around their inputs' solved values until they stand still. The run
// owns the matrix, its right side and the signals; the control solve owns
// the order of that work and the math blocks it finds.
#include "numerics/SparseMatrix.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rz::solver {

class TSolverTACS;
class TSolverThread;

class TControlSolve {
public:
    explicit TControlSolve(TSolverThread& run) : run_(run), rows_(run) {}
    TControlSolve(const TControlSolve&) = delete;
    TControlSolve& operator=(const TControlSolve&) = delete;

    // The control system at time t after the network's solution: with
    // `iterate`, the blocks and the matrix are solved a second time where a
    // block asks for it.
    void Step(bool first, bool iterate, double t, double dt);
    // Names the control matrix's rows by their signals; its warnings go to
    // the run's.
    SparseOwner& RowNames() { return rows_; }

private:
    // Solves the control matrix from row on, checking every signal.
    void Solve(int row, double t);
    void SettleMathBlocks(double t);

    class TRows : public SparseOwner {
    public:
        explicit TRows(TSolverThread& run) : run_(run) {}
        void WriteString(std::string_view text) override;
        std::string NodeName(int32_t row) const override;

    private:
        TSolverThread& run_;
    };

    TSolverThread& run_;
    TRows rows_;
    // The math blocks of the control matrix, found at the first step.
    std::vector<TSolverTACS*> mathBlocks_;
    std::vector<TSolverTACS*> unsettled_; // of the present pass; kept to spare a step its allocation
    bool mathBlocksFound_ = false;
};

} // namespace rz::solver
