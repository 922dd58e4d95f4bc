#pragma once
// Runs and small benches for the tests of switching and nonlinear
// elements: netlist runs with elements of the test's own, an element on
// its own with numbered terminals and hand-set solutions, and the
// reference scripts.
#include "tests/solver/SolverRunFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eventstest {

using namespace solvertest;

// The netlist's elements, then those `add` makes, then a capture.
NetRun MakeEventRun(const std::string& netlist, const std::function<void(TSolverThread&)>& add,
                    TRunSettings base = {});

// One element's surroundings: solution vectors and a network matrix of
// `dim` rows, control signals of `signalCount` values.
struct Bench {
    explicit Bench(int dim, int signalCount = 1, double dt = 1e-3);
    TRunContext Run;
    TWorkSpace Space;
    TVector X, XOld, B, Signals, ControlOut;
    TCVector PhasorV;
    std::unique_ptr<TSparseMatrix> Y;
};

// Gives the element's terminals the rows `rows`, in terminal order.
void Number(TSolverComp& e, const std::vector<int32_t>& rows);

// The numbers a script of tests/tools prints, one line a row.
std::vector<std::vector<double>> ScriptRows(const std::string& script, const std::vector<std::string>& args,
                                            const std::string& input = {});

// The value after `key` in the first log line that holds it; NaN without.
double LogValue(const std::string& log, const std::string& key);

} // namespace eventstest
