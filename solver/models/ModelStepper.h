#pragma once
// Runs a compiled model as its element does: the time and the inputs in,
// one execution, the outputs out, the step's messages to the log.
#include "solver/models/ModelsParser.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rz::models {

// A line of an input table that is not a row of numbers.
class EInputRowsError : public std::runtime_error {
public:
    EInputRowsError(int32_t line, std::string item)
        : std::runtime_error("line " + std::to_string(line) + ": \"" + item + "\" is no number"), Line(line),
          Item(std::move(item))
    {
    }
    int32_t Line;
    std::string Item;
};

// The inputs of a run as a table: one row of finite numbers separated by
// commas a line, blank lines skipped, CR LF line ends taken.
std::vector<std::vector<double>> ReadInputRows(std::string_view text);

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
