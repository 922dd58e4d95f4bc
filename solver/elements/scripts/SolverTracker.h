#pragma once
// The writer and extractor models run natively: each watches its inputs
// over a time window, keeps one running extreme (or a captured value) per
// input, and after the run writes a result line into the drawn model's
// write text and, for some, a caption on the drawn component.
#include "solver/elements/scripts/SolverCustomScript.h"

#include <string>
#include <vector>

namespace rz::solver {

class TSolverTracker : public TSolverCustomScript {
public:
    // ScriptKind by the upper-cased base support name.
    enum : uint8_t { kOther = 0, kExtract = 1, kMaxMin = 2, kScreen = 3, kPhasor = 4, kMonteCarlo = 5 };

    TSolverTracker(TRunContext& run, const TDrawnData& comp);
    const char* ClassName() const override { return "TSolverTracker"; }

    std::vector<double> Extremes; // one per terminal position
    double TStart = 0;
    double TStop = 0;
    double MonteCarloValue = 0;
    bool Captured = false;
    // The drawn model's bare support name, for what the console shows.
    std::string Model;

    bool RunStep(bool first, double t, double dt, double stepEnd, double fraction) override;
    void StoreResults(int runNo) override;

    // What StoreResults hands over for run `runNo`: the result line
    // (trimmed) and the caption, empty with `hasCaption` false when the
    // run shows none.
    std::string ResultLine(int runNo);
    std::string Caption(int runNo, bool& hasCaption) const;
};

} // namespace rz::solver
