#pragma once
// The script elements' part of a run (MODELS, control and recorder
// scripts): one pass of every one of them at a time point, each at its own
// sub-steps and decimation, and what ended the run when one of them
// answered false.
#include <string>

namespace rz::solver {

class TSolverCompList;
class TSolverCustomScript;

class TScriptPass {
public:
    explicit TScriptPass(const TSolverCompList& scripts) : scripts_(scripts) {}
    TScriptPass(const TScriptPass&) = delete;
    TScriptPass& operator=(const TScriptPass&) = delete;

    // One run of every script element at time t; false stops the run after
    // the step.
    bool Step(bool first, double t, double dt);
    // Why the run ended before its end time after a false result at time
    // `t`, naming the script and the error it ended on.
    std::string EndNote(double t) const;

private:
    const TSolverCompList& scripts_;
    // The first script whose false result ended a pass, and the error it
    // ended on (empty for the script's own end of the run).
    const TSolverCustomScript* stoppedBy_ = nullptr;
    std::string stopError_;
};

} // namespace rz::solver
