#pragma once
// Runs a compiled model as its element does: the time and the inputs in,
// one execution, the outputs out, the step's messages to the log.
#include "solver/models/ModelsParser.h"

#include <string>
#include <vector>

namespace rz::models {

class TModelStepper {
public:
    explicit TModelStepper(TModelsParser& parser) : parser_(parser) {}

    // One execution at time t; inputs beyond the given ones keep their
    // values. False after a run-time error (its message is in LastError).
    bool Step(double t, const std::vector<double>& inputs);
    // The values of the OUTPUT entries, in order.
    std::vector<double> Outputs() const;
    std::string LastError;

private:
    TModelsParser& parser_;
    bool first_ = true;
};

} // namespace rz::models
