/*
 * Runs the script elements in list order at one time point and remembers the script and error that
 * ended the run, so EndNote can name them only after Step has returned false.
 */
#include "solver/ScriptPass.h"

#include "solver/ElementMath.h"
#include "solver/RunNetwork.h"
#include "solver/elements/scripts/SolverCustomScript.h"

#include <algorithm>

namespace rz::solver {

bool TScriptPass::Step(bool first, double t, double dt) {
    bool result = true;
    for (int i = 0; i < scripts_.Count(); ++i) {
        auto* s = static_cast<TSolverCustomScript*>(scripts_.Get(i));
        bool ok = true;
        if (s->SubSteps <= 1) {
            // With Decimation 3 the script runs at steps 0, 3, 6 and so on; the lower limit of 1
            // keeps a zero from dividing.
            if (RoundHalfEven(t / dt) % std::max(s->Decimation, 1) == 0) {
                s->Fraction = 0;
                ok = s->RunStep(first, t, dt, t, 0);
            }
        } else {
            const int m = s->SubSteps;
            // With SubSteps 4 the runs fall at t - 0.75 dt, t - 0.5 dt, t - 0.25 dt and t.
            for (int k = 1; k <= m; ++k) {
                s->Fraction = static_cast<double>(k) / m;
                ok = s->RunStep(first && k == 1, t - dt * (1 - static_cast<double>(k) / m), dt, t,
                                static_cast<double>(k) / m);
            }
        }
        // Later scripts still run after a false result, but `result` is false by then, so the
        // first one stays named.
        if (!ok && result) {
            stoppedBy_ = s;
            stopError_ = s->RunError();
        }
        result = result && ok;
    }
    return result;
}

std::string TScriptPass::EndNote(double t) const {
    const std::string who = stoppedBy_ ? stoppedBy_->Named() : std::string("a model");
    const std::string when = "t = " + GeneralFloat(t) + " s";
    if (!stopError_.empty())
        return who + " ended the run at " + when + ": " + stopError_;
    // The script's own false result ends a run normally; the run still did
    // not reach its end time.
    return who + " ended the run at " + when + " with its false result, a normal end of its model";
}

} // namespace rz::solver
