#pragma once
// The rows a run records: each recorded element's outputs at one solution,
// checked (a value that is not a number, or one past the limit that only a
// run that has blown up reaches) and handed to the run's results and its
// result sink. The run keeps what its callers read (OutputNames,
// OutputCount, Results, ResultRows, ResultSink); the recorder fills them.
#include <cstddef>
#include <vector>

namespace rz::solver {

class TSolverComp;
class TSolverThread;

class TRowRecorder {
public:
    explicit TRowRecorder(TSolverThread& run) : run_(run) {}
    TRowRecorder(const TRowRecorder&) = delete;
    TRowRecorder& operator=(const TRowRecorder&) = delete;

    // The outputs are known: results of `rows` rows get ready, the sink
    // hears of them.
    void Begin(int rows);
    // The time loop's outputs, named and read at t = 0 (their values
    // checked), with results sized for the whole run; gives the row at
    // t = 0.
    const std::vector<float>& BeginTimeRows();
    // Hands a finished row to the results and the sink.
    void Store(int row, const float* values);
    // Reads every recorded element at time t into `row`; `fresh` reads them
    // as their first recording does.
    void Record(int row, double t, bool fresh = false);
    // Row 0 of a run whose network at t = 0 is solved in its first step,
    // from the states (per recorded element) held at t = 0.
    void RecordStart(std::vector<std::vector<double>>& startStates);

    // The largest magnitude a recorded value may have.
    static constexpr float kLimit = 1e20f;

private:
    // Ends the run when the recorded value `v` in column `col` of `element`
    // has reached the limit.
    void CheckLimit(float v, std::size_t col, const TSolverComp& element, double t) const;

    TSolverThread& run_;
    // The row being recorded; the time loop's first.
    std::vector<float> row_, first_;
};

} // namespace rz::solver
