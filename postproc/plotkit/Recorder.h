#pragma once
// The recording backend: every kit call becomes one text line "name(arg, ...)"
// so that a drawing routine can be checked call by call against a golden.
// Texts are quoted with '"' (inner quotes and backslashes escaped), numbers are
// written in their shortest exact form, arrays as [a b c].
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plotkit {

class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void record(std::string line) = 0;
};

// Keeps the lines in memory; text() gives them joined by '\n' with a final '\n'.
class CallLog : public Recorder {
public:
    void record(std::string line) override { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// Builds one call line.
class CallLine {
public:
    explicit CallLine(std::string_view name);
    CallLine& arg(int v);
    CallLine& arg(double v);
    CallLine& arg(std::string_view v);
    CallLine& arg(const char* v) { return arg(std::string_view(v)); }
    CallLine& arg(std::span<const double> v);
    // A matrix of rows x cols, row-major, written as [[..] [..]].
    CallLine& matrix(const double* v, int rows, int cols);
    std::string take();

private:
    void sep();
    std::string line_;
    bool first_ = true;
};

std::string formatNumber(double v);

} // namespace plotkit
