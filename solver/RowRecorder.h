#pragma once
// The rows a run records: each recorded element's outputs at one solution,
// checked (a value that is not a number, or one past the limit that only a
// run that has blown up reaches) and handed to the run's results and its
// result sink. The recorder fills what the run's callers read (TRunResults).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace rz::solver {

class TSolverComp;
class TSolverCompList;

// Where a run's recorded rows go as they are recorded, from the run's
// thread. The run tells it once the outputs are known, before the first
// row; rows come in order, and a row that comes again replaces the one
// given before. A sink that cannot take a row throws, which ends the run.
class TRowSink {
public:
    virtual ~TRowSink() = default;
    virtual void Row(int index, const float* values) = 0;
};

// What a run has recorded.
struct TRunResults {
    // Recorded rows of OutputCount values each, row after row; empty unless
    // Keep. ResultRows counts the rows of the whole run (the rows recorded,
    // after a stop), kept or not.
    std::vector<float> Results;
    int ResultRows = 0;
    int OutputCount = 0;
    std::vector<std::string> OutputNames;
    bool Keep = true;
};

class TRowRecorder {
public:
    // `begun` hears that the outputs are known and the rows begin; `sink`
    // (may return null) gives where the rows go as well.
    TRowRecorder(const TSolverCompList& recorded, TRunResults& results, std::function<TRowSink*()> sink,
                 std::function<void()> begun)
        : recorded_(recorded), results_(results), sink_(std::move(sink)), begun_(std::move(begun)) {}
    TRowRecorder(const TRowRecorder&) = delete;
    TRowRecorder& operator=(const TRowRecorder&) = delete;

    // The outputs are known: results of `rows` rows get ready, the sink
    // hears of them.
    void Begin(int rows);
    // The time loop's outputs at the step dt, named and read at t = 0 (their
    // values checked), with results of `rows` rows; gives the row at t = 0.
    const std::vector<float>& BeginTimeRows(double dt, int rows);
    // The rows of the whole run, as Begin gave them.
    int Rows() const { return results_.ResultRows; }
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

    const TSolverCompList& recorded_;
    TRunResults& results_;
    std::function<TRowSink*()> sink_;
    std::function<void()> begun_;
    double dt_ = 0;
    // The row being recorded; the time loop's first.
    std::vector<float> row_, first_;
};

} // namespace rz::solver
