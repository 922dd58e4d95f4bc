#include "solver/RowRecorder.h"

#include "solver/RunNetwork.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace rz::solver {

void TRowRecorder::Begin(int rows) {
    TRunResults& r = results_;
    r.ResultRows = rows;
    row_.assign(static_cast<std::size_t>(r.OutputCount), 0.0f);
    if (r.Keep)
        r.Results.assign(static_cast<std::size_t>(r.ResultRows) * static_cast<std::size_t>(r.OutputCount), 0.0f);
    if (begun_)
        begun_();
}

const std::vector<float>& TRowRecorder::BeginTimeRows(double dt, int rows) {
    TRunResults& r = results_;
    dt_ = dt;
    r.OutputNames.clear();
    r.OutputCount = 0;
    first_.clear();
    for (int e = 0; e < recorded_.Count(); ++e) {
        TSolverComp* c = recorded_.Get(e);
        c->RecordOutputs(&r.OutputNames, true, 0, dt_, 0);
        first_.insert(first_.end(), c->RecordBuffer().begin(), c->RecordBuffer().end());
    }
    r.OutputCount = static_cast<int>(first_.size());
    std::size_t col = 0;
    for (int e = 0; e < recorded_.Count(); ++e)
        for (std::size_t k = 0; k < recorded_.Get(e)->RecordBuffer().size() && col < first_.size(); ++k, ++col) {
            if (std::isnan(first_[col]))
                throw ESolverError("Floating-point error: a recorded value is not a number at time 0");
            CheckLimit(first_[col], col, *recorded_.Get(e), 0);
        }
    Begin(rows);
    return first_;
}

void TRowRecorder::Store(int row, const float* values) {
    TRunResults& r = results_;
    if (r.Keep && row >= 0 && row < r.ResultRows)
        std::copy_n(values, r.OutputCount, r.Results.begin() + static_cast<std::ptrdiff_t>(row) * r.OutputCount);
    if (TRowSink* sink = sink_ ? sink_() : nullptr)
        sink->Row(row, values);
}

void TRowRecorder::CheckLimit(float v, std::size_t col, const TSolverComp& element, double t) const {
    // A value this large is a run that has blown up (or a source typed far
    // beyond any network): the plot file would show it cut at the limit as
    // if it were a result.
    if (std::fabs(v) < kLimit)
        return;
    const std::vector<std::string>& names = results_.OutputNames;
    const std::string name = col < names.size() ? names[col] : std::to_string(col + 1);
    throw ESolverError("The recorded value " + name + " of " + element.Named() + " reached " +
                       GeneralFloat(static_cast<double>(v)) + " at time " + GeneralFloat(t) +
                       ", beyond the solver's limit of 1E+20: the run is unstable or a value of the circuit is "
                       "far too large");
}

void TRowRecorder::Record(int row, double t, bool fresh) {
    TRunResults& r = results_;
    std::size_t col = 0;
    const auto end = static_cast<std::size_t>(r.OutputCount);
    std::vector<std::string> freshNames;
    for (int e = 0; e < recorded_.Count(); ++e) {
        TSolverComp* c = recorded_.Get(e);
        c->RecordOutputs(fresh ? &freshNames : &r.OutputNames, fresh, t, dt_, 0);
        for (float v : c->RecordBuffer()) {
            if (col >= end)
                break;
            if (std::isnan(v))
                throw ESolverError("Floating-point error: a recorded value is not a number at time " +
                                   GeneralFloat(t));
            CheckLimit(v, col, *c, t);
            row_[col++] = v;
        }
    }
    // Values an element did not give this time stay 0, as in a fresh row.
    std::fill(row_.begin() + static_cast<std::ptrdiff_t>(col), row_.end(), 0.0f);
    Store(row, row_.data());
}

void TRowRecorder::RecordStart(std::vector<std::vector<double>>& startStates) {
    // An inductor of the start reads its current from the history the
    // correction gave it, which the step keeps as the one before its own.
    for (int e = 0; e < recorded_.Count(); ++e) {
        TSolverComp* c = recorded_.Get(e);
        if (c->Kind == TCompName::cnIND_I0 && c->OldState.size() == startStates[static_cast<std::size_t>(e)].size())
            startStates[static_cast<std::size_t>(e)].assign(c->OldState.begin(), c->OldState.end());
    }
    // Every element is read with the state it held at t = 0, then given back
    // the one it has stepped to.
    std::vector<std::vector<double>> stepped(startStates.size());
    for (int e = 0; e < recorded_.Count(); ++e) {
        TSolverComp* c = recorded_.Get(e);
        const std::vector<double>& held = startStates[static_cast<std::size_t>(e)];
        if (held.size() == c->State.size()) {
            stepped[static_cast<std::size_t>(e)].assign(c->State.begin(), c->State.end());
            std::copy(held.begin(), held.end(), c->State.begin());
        }
    }
    Record(0, 0, true);
    for (int e = 0; e < recorded_.Count(); ++e) {
        TSolverComp* c = recorded_.Get(e);
        const std::vector<double>& back = stepped[static_cast<std::size_t>(e)];
        if (back.size() == c->State.size())
            std::copy(back.begin(), back.end(), c->State.begin());
    }
}

} // namespace rz::solver
