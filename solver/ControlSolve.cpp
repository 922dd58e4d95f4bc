#include "solver/ControlSolve.h"

#include "solver/SolverThread.h"

#include <algorithm>
#include <cmath>

namespace rz::solver {

void TControlSolve::TRows::WriteString(std::string_view text) { run_.WriteString(text); }

std::string TControlSolve::TRows::NodeName(int32_t row) const {
    const std::vector<std::string>& names = run_.WorkSpace.SignalNames;
    return row >= 0 && static_cast<std::size_t>(row) < names.size() ? names[static_cast<std::size_t>(row)]
                                                                     : std::string{};
}

void TControlSolve::Step(bool first, bool iterate, double t, double dt) {
    TSolverThread& r = run_;
    int pass = 0;
    bool needIteration = iterate;
    for (;;) {
        int row = kNoRowChanged;
        for (int i = 0; i < r.ControlList2.Count(); ++i)
            r.ControlList2.Get(i)->TimeStep(first, pass, t, dt, 0, needIteration);
        // Product, quotient and power blocks of group 0 re-make their rows
        // as the function blocks of group 1 do.
        for (const TSolverCompList* list : {&r.ControlList0, &r.ControlList1})
            for (int i = 0; i < list->Count(); ++i)
                row = std::min(row, list->Get(i)->TimeStep(first, pass, t, dt, 0, needIteration));
        row = std::min(row, r.ControlRow);
        if (r.ControlDim > 0) {
            Solve(first ? 0 : row, t);
            SettleMathBlocks(t);
        }
        ++pass;
        if (!(needIteration && pass != 2 && r.ControlDim > 0))
            break;
    }
    for (int i = 0; i < r.ControlList3.Count(); ++i)
        r.ControlList3.Get(i)->TimeStep(first, pass, t, dt, 0, needIteration);
}

void TControlSolve::Solve(int row, double t) {
    TSolverThread& r = run_;
    r.ControlMatrix->Solve(r.ControlB, r.Signals, row);
    for (int32_t i = 0; i < r.ControlDim; ++i)
        if (!std::isfinite(r.Signals.GetValue(i)))
            throw ESolverError("Floating-point error: the control signal " +
                               r.WorkSpace.SignalNames[static_cast<std::size_t>(i)] + " is not finite at time " +
                               GeneralFloat(t));
}

void TControlSolve::SettleMathBlocks(double t) {
    if (!mathBlocksFound_) {
        mathBlocksFound_ = true;
        for (const TSolverCompList* list : {&run_.ControlList0, &run_.ControlList1})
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
