/*
 * Turns kit calls into text lines and numbers into stable text for comparison. CallLine opens the
 * line with the name, its arg and matrix calls append values with sep placing the commas, and take
 * closes the line and hands it over. CallLog joins finished lines into one text.
 */
#include "postproc/plotkit/Recorder.h"

#include <charconv>
#include <cmath>

namespace plotkit {

std::string CallLog::text() const
{
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out += '\n';
    }
    return out;
}

std::string formatNumber(double v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    if (v == 0)
        return "0";  // also for -0, so goldens do not depend on the sign of zero
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // 0.1 as 0.1; 32 bytes are enough for that.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

CallLine::CallLine(std::string_view name) : line_(name) { line_ += '('; }

void CallLine::sep()
{
    if (!first_)
        line_ += ", ";
    first_ = false;
}

CallLine& CallLine::arg(int v)
{
    sep();
    line_ += std::to_string(v);
    return *this;
}

CallLine& CallLine::arg(double v)
{
    sep();
    line_ += formatNumber(v);
    return *this;
}

CallLine& CallLine::arg(std::string_view v)
{
    sep();
    line_ += '"';
    for (char c : v) {
        if (c == '"' || c == '\\')
            line_ += '\\';
        // A raw line break would split the call over two lines of the log.
        if (c == '\n') {
            line_ += "\\n";
            continue;
        }
        line_ += c;
    }
    line_ += '"';
    return *this;
}

CallLine& CallLine::arg(std::span<const double> v)
{
    sep();
    line_ += '[';
    for (size_t i = 0; i < v.size(); ++i) {
        if (i)
            line_ += ' ';
        line_ += formatNumber(v[i]);
    }
    line_ += ']';
    return *this;
}

CallLine& CallLine::matrix(const double* v, int rows, int cols)
{
    sep();
    line_ += '[';
    for (int r = 0; r < rows; ++r) {
        if (r)
            line_ += ' ';
        line_ += '[';
        for (int c = 0; c < cols; ++c) {
            if (c)
                line_ += ' ';
            line_ += formatNumber(v[size_t(r) * cols + c]);
        }
        line_ += ']';
    }
    line_ += ']';
    return *this;
}

// Moves the text out, so a CallLine is spent after this call.
std::string CallLine::take()
{
    line_ += ')';
    return std::move(line_);
}

} // namespace plotkit
