#include "solver/ControlSolve.h"

#include "solver/RunNetwork.h"
#include "solver/tacs/SolverTACS.h"

#include <algorithm>
#include <cmath>

namespace rz::solver {

std::string TControlSolve::TRows::NodeName(int32_t row) const {
    const std::vector<std::string>& names = ws_.SignalNames;
    return row >= 0 && static_cast<std::size_t>(row) < names.size() ? names[static_cast<std::size_t>(row)]
                                                                     : std::string{};
}

void TControlSolve::Step(bool first, bool iterate, double t, double dt, int32_t changedRow) {
    int pass = 0;
    bool needIteration = iterate;
    const int32_t dim = dim_;
    for (;;) {
        int row = kNoRowChanged;
        for (int i = 0; i < groups_.Group2.Count(); ++i)
            groups_.Group2.Get(i)->TimeStep(first, pass, t, dt, 0, needIteration);
        // Product, quotient and power blocks of group 0 re-make their rows
        // as the function blocks of group 1 do.
        for (const TSolverCompList* list : {&groups_.Group0, &groups_.Group1})
            for (int i = 0; i < list->Count(); ++i)
                row = std::min(row, list->Get(i)->TimeStep(first, pass, t, dt, 0, needIteration));
        row = std::min(row, changedRow);
        if (dim > 0) {
            Solve(first ? 0 : row, t);
            SettleMathBlocks(t);
        }
        ++pass;
        if (!(needIteration && pass != 2 && dim > 0))
            break;
    }
    for (int i = 0; i < groups_.Group3.Count(); ++i)
        groups_.Group3.Get(i)->TimeStep(first, pass, t, dt, 0, needIteration);
}

void TControlSolve::Solve(int row, double t) {
    ws_.ControlMatrix->Solve(*ws_.ControlB, *ws_.Signals, row);
    for (int32_t i = 0; i < dim_; ++i)
        if (!std::isfinite(ws_.Signals->GetValue(i)))
            throw ESolverError("Floating-point error: the control signal " +
                               ws_.SignalNames[static_cast<std::size_t>(i)] + " is not finite at time " +
                               GeneralFloat(t));
}

void TControlSolve::SettleMathBlocks(double t) {
    if (!mathBlocksFound_) {
        mathBlocksFound_ = true;
        for (const TSolverCompList* list : {&groups_.Group0, &groups_.Group1})
            for (int i = 0; i < list->Count(); ++i)
                if (auto* b = dynamic_cast<TSolverTACS*>(list->Get(i)); b && b->IsMathBlock())
                    mathBlocks_.push_back(b);
    }
    if (mathBlocks_.empty())
        return;
    // Newton's iteration on the blocks' rows: a chain of n blocks stands
    // still after n + 1 solutions; a ring converges as the functions allow.
    constexpr int kMaxPasses = 50;
    std::vector<TSolverTACS*>& unsettled = unsettled_;
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        unsettled.clear();
        for (TSolverTACS* b : mathBlocks_)
            if (!b->LinearisationHolds())
                unsettled.push_back(b);
        if (unsettled.empty())
            return;
        // A value that is not finite at solved inputs is the block's own
        // fault once every other block stands still; while another, which
        // may feed it, still moves or is put off, it may be put off again.
        const bool othersMove = unsettled.size() > 1;
        int row = kNoRowChanged;
        for (TSolverTACS* b : unsettled)
            row = std::min(row, b->Relinearise(othersMove && pass < kMaxPasses));
        Solve(row, t);
    }
}

} // namespace rz::solver
