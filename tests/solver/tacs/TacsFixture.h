#pragma once
// Control blocks drawn from support files of the test's own, run with the
// special signals and, when asked, a small network; the control signals
// are kept after every accepted step.
#include "tests/solver/DrawnCircuit.h"
#include "tests/solver/SolverRunFixture.h"
#include "solver/tacs/SolverTACS.h"

#include <memory>
#include <string>
#include <vector>

namespace tacstest {

using namespace rz;
using namespace rz::solver;

// Records every control signal after each accepted time step.
class TSignalCapture : public TSolverCustomScript {
public:
    explicit TSignalCapture(TRunContext& run) : TSolverCustomScript(run) {}
    bool RunStep(bool first, double t, double, double, double) override;
    std::vector<double> Times;
    std::vector<std::vector<double>> Values;
    std::vector<std::vector<double>> Changes; // the change instants
};

class TacsNet {
public:
    // A control component: data values in order, node deck names in order
    // (blank: a node nobody connected), node kinds (1 positive, 2 negative;
    // 1 when not given). Nodes of several phases take "NAME:p" names in
    // `phases`.
    TRorazodComp* Block(const std::string& support, const std::vector<double>& data,
                        const std::vector<std::string>& nodes, const std::vector<int>& kinds = {});
    // A component of a support file with its own data and node names.
    TRorazodComp* Other(const std::string& support, int kind, const drawn::SupportDef& def);

    // Builds the run of the drawn components, the netlist's elements and a
    // capture; a set-up error leaves `run` null and its text in `error`.
    bool Build(double dt, double tmax, TRunSettings settings = {}, const std::string& netlist = "");
    // Builds and runs; false when the set-up failed.
    bool Run(double dt, double tmax, TRunSettings settings = {}, const std::string& netlist = "");

    int SignalIndex(const std::string& name) const;
    // The value after accepted step `step` (from 1).
    double At(const std::string& name, int step) const;
    double ChangeAt(const std::string& name, int step) const;
    std::vector<double> Series(const std::string& name) const;
    int Steps() const { return capture ? static_cast<int>(capture->Values.size()) : 0; }

    drawn::DrawnCircuit c;
    std::unique_ptr<TSolverThread> run;
    TSignalCapture* capture = nullptr;
    std::string error;
};

// One line of numbers per output line of a script in tests/tools.
std::vector<std::vector<double>> ToolRows(const std::string& script, const std::vector<std::string>& args);

} // namespace tacstest
