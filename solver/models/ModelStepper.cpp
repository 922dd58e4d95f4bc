/*
 * Parses a table of input numbers and runs a model one execution at a time. A step writes the time
 * and the inputs into the first variables, executes, and passes the collected messages to the log;
 * Outputs then reads the variables that follow the inputs.
 */
#include "solver/models/ModelStepper.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rz::models {

std::vector<std::vector<double>> ReadInputRows(std::string_view text)
{
    std::vector<std::vector<double>> rows;
    int32_t line = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view l = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line;
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        if (l.empty())
            continue;
        std::vector<double> row;
        for (;;) {
            const std::size_t comma = l.find(',');
            const std::string_view item = l.substr(0, comma);
            double x = 0;
            // The whole item must be consumed, so a blank after a comma, a trailing comma or
            // "1.5x" raises the error.
            const auto r = std::from_chars(item.data(), item.data() + item.size(), x);
            if (r.ec != std::errc() || r.ptr != item.data() + item.size() || !std::isfinite(x))
                throw EInputRowsError(line, std::string(item.substr(0, 200)));
            row.push_back(x);
            if (comma == std::string_view::npos)
                break;
            l.remove_prefix(comma + 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool TModelStepper::Step(double t, const std::vector<double>& inputs)
{
    TVariables& v = parser_.Variables;
    // Slots 0 to 2 hold times, the inputs start at 3 and the outputs follow them. With two inputs,
    // the outputs start at slot 5.
    v.SetValue(0, t);
    v.SetValue(1, t);
    v.SetValue(2, t - parser_.Model.Step().SampleDt);
    // Surplus inputs are ignored.
    const auto n = std::min<std::size_t>(inputs.size(), static_cast<std::size_t>(std::max(parser_.InputCount, 0)));
    for (std::size_t i = 0; i < n; ++i)
        v.SetValue(3 + static_cast<int32_t>(i), inputs[i]);
    bool ok = true;
    try {
        ok = parser_.Execute(first_);
        if (!ok)
            LastError = parser_.RunError;
    } catch (const EParserError& e) {
        // The message list overflowed while the histories were updated.
        LastError = e.what();
        parser_.Model.Log(LastError);
        ok = false;
    }
    // Cleared after a failed execution too, so the next one starts at ExecStart.
    first_ = false;
    for (int i = 0; i < parser_.Errors.Count(); ++i)
        parser_.Model.Log(parser_.Errors.Strings(i));
    parser_.Errors.Clear();
    return ok;
}

std::vector<double> TModelStepper::Outputs() const
{
    std::vector<double> out;
    const int32_t base = 3 + parser_.InputCount;
    for (int32_t j = 0; j < parser_.OutputCount; ++j)
        out.push_back(parser_.Variables.GetValue(base + j));
    return out;
}

} // namespace rz::models
