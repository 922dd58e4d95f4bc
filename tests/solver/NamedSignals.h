#pragma once
// A script that keeps the values of some control signals, by name, after
// every accepted step (NaN for a name the run does not have).
#include "solver/elements/scripts/SolverCustomScript.h"
#include "solver/WorkSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace solvertest {

class TNamedSignals : public rz::solver::TSolverCustomScript {
public:
    TNamedSignals(rz::solver::TRunContext& run, std::vector<std::string> names)
        : TSolverCustomScript(run), names_(std::move(names)) {}
    bool RunStep(bool first, double, double, double, double) override {
        if (first)
            return true;
        std::vector<double> row;
        row.reserve(names_.size());
        for (const std::string& n : names_) {
            const auto& all = WorkSpace->SignalNames;
            const auto at = std::find(all.begin(), all.end(), n);
            row.push_back(at == all.end() ? NAN : WorkSpace->Signals->GetValue(static_cast<int32_t>(at - all.begin())));
        }
        Values.push_back(std::move(row));
        return true;
    }
    std::vector<std::vector<double>> Values;

private:
    std::vector<std::string> names_;
};

} // namespace solvertest
