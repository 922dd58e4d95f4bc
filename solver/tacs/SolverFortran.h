#pragma once
// The statement blocks TFORTRAN and FORTRAN1: a control signal defined by
// a FORTRAN-like expression over other signals, compiled once before the
// run and evaluated in every control pass.
#include "solver/tacs/SolverTACS.h"

#include <memory>
#include <string>

namespace rz::simple {
class TSimpleParser;
}

namespace rz::solver {

class TSolverFortran : public TSolverTACS {
public:
    // Prepares the text: the FORTRAN operator forms, then (TFORTRAN) the
    // parameters $D and the inputs $I.
    TSolverFortran(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    ~TSolverFortran() override;

    const char* ClassName() const override { return "TSolverFortran"; }

    // Binds the names and compiles. A text with compile messages raises
    // ESolverError naming the first (all go to the log): the run does not
    // start.
    void Prepare() override;
    void InitFromPhasors(const TCVector&, double, double) override {}
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;

    // The text with the FORTRAN forms in any letter case replaced.
    static std::string ReplaceFortranForms(const std::string& text);
    // Every `mark` (letter case ignored) followed by the digits of some p
    // in 1 .. count, the longest such p, replaced by `value(p)`.
    template <class Value>
    static std::string ReplaceMarks(const std::string& text, const char* mark, long long count, Value value);

    // The prepared text.
    const std::string& Text() const;
    std::unique_ptr<simple::TSimpleParser> Parser;
    double TimeCell = 0;
    double StepCell = 0;

private:
    class TCells;
    class TOwner;
    // " at line L, column C" of a place in the prepared text; empty for -1.
    std::string Where(int32_t pos) const;
    std::unique_ptr<TCells> ownCells_;
    std::unique_ptr<TCells> signals_;
    std::unique_ptr<TOwner> owner_;
};

template <class Value>
std::string TSolverFortran::ReplaceMarks(const std::string& text, const char* mark, long long count, Value value) {
    std::string out;
    out.reserve(text.size());
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 2 < text.size() && text[i] == mark[0] && upper(text[i + 1]) == mark[1] && text[i + 2] >= '1' &&
            text[i + 2] <= '9') {
            // The longest run of digits that names a p within the count.
            std::size_t best = 0;
            long long p = 0, bestP = 0;
            for (std::size_t k = i + 2; k < text.size() && text[k] >= '0' && text[k] <= '9' && k < i + 20; ++k) {
                p = p * 10 + (text[k] - '0');
                if (p > count)
                    break;
                best = k + 1;
                bestP = p;
            }
            if (best > 0) {
                out += value(bestP);
                i = best;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

} // namespace rz::solver
