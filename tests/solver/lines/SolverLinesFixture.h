#pragma once
// Runs of drawn line components beside the netlist elements of the shared
// run fixture, and the reference programs the line tests compare with.
#include "tests/solver/DrawnCircuit.h"
#include "tests/solver/SolverRunFixture.h"
#include "solver/elements/lines/SolverLine.h"

#include <memory>
#include <string>
#include <vector>

namespace linestest {

using namespace rz;
using namespace rz::solver;

// A drawn line: support file `support` of `kind`, data items D1..Dn (no
// unit conversion) and nodes; each node is (terminal, phases, deck name);
// a multi-phase node gets the phase letters A, B, C ...
struct NodeSpec {
    const char* terminal;
    int phases;
    const char* deck;
};
TRorazodComp* DrawLine(drawn::DrawnCircuit& c, const std::string& support, int kind, const std::vector<double>& data,
                       const std::vector<NodeSpec>& nodes, uint8_t output = 0);

// One run: the netlist's elements (SolverRunFixture's kinds, and "E node
// value" for a step voltage source from the first step on), then the
// drawn components' elements, then a capture of every step.
struct LineRun {
    drawn::DrawnCircuit c;
    std::unique_ptr<TSolverThread> run;
    solvertest::TCapture* capture = nullptr;
    std::vector<TSolverComp*> elements;

    void Start(const std::string& netlist, TRunSettings base = {});
    TSolverComp* Add(std::unique_ptr<TSolverComp> e);
    TSolverComp* AddDrawn(const TRorazodComp* comp);
    void Build();
    int32_t Row(const std::string& node) const;
    // Node voltage at step n of the capture (ground and unknown nodes 0).
    double V(std::size_t step, const std::string& node) const;
};

// Compares the run's voltages of `nodes` with ngspice's `rows` (time, then
// one column per node) at the rows that fall on the run's grid of `dt` up to
// step `steps`, within `tolerance`; the number of rows compared.
int CompareAtGridPoints(const LineRun& r, const std::vector<std::vector<double>>& rows,
                        const std::vector<std::string>& nodes, double dt, long steps, double tolerance);

// Output of tests/tools/line_matrix_ref.py for a JSON task, as rows of numbers.
std::vector<std::vector<double>> MatrixRef(const std::string& json);
// tests/tools/bergeron_ref.py on an input text: per step, the probed nodes.
std::vector<std::vector<double>> BergeronRef(const std::string& input);

// A matrix as a JSON array of rows.
std::string Json(const TLineMatrix& m);
std::string Json(const std::vector<double>& v);

} // namespace linestest
