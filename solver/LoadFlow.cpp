#include "solver/LoadFlow.h"

#include "numerics/VectorMatrix.h"
#include "solver/RunNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace rz::solver {
namespace {

// The load flow ends when no bus is off its set values by more than a
// millionth of the largest power specified (or a milliwatt).
constexpr double kFlowTolerance = 1e-6;
constexpr double kFlowFloor = 1e-3;

} // namespace

TSolutionCheck TLoadFlow::Solve(TCSparseMatrix& y, TCVector& in, TCVector& v, int mostIterations) {
    // Newton's method over the unknowns of all buses together: a fixed
    // gain on each bus alone overshoots where the buses act on each other
    // or a line is short, and a run that goes on from what it reached
    // starts from a state the network cannot have.
    const int n = buses_.Count();
    host_.Line("Load flow started. " + std::to_string(n) + " constraints involved.");
    std::vector<TSolverLoadFlowBus*> buses;
    std::vector<int> first;
    int m = 0;
    double power = 0;
    for (int b = 0; b < n; ++b) {
        auto* bus = static_cast<TSolverLoadFlowBus*>(buses_.Get(b));
        buses.push_back(bus);
        first.push_back(m);
        m += bus->FlowUnknowns();
        power = std::max(power, bus->FlowPower());
    }
    const auto u = [](int k) { return static_cast<std::size_t>(k); };
    std::vector<double> x(u(m)), r(u(m)), xt(u(m)), rt(u(m)), h(u(m));
    for (int b = 0; b < n; ++b)
        buses[u(b)]->FlowStart(v, in, x.data() + first[u(b)]);
    // The largest mismatch the unknowns leave; the solution stays in v.
    const auto evaluate = [&](const std::vector<double>& at, std::vector<double>& res) {
        for (int b = 0; b < n; ++b)
            buses[u(b)]->FlowApply(at.data() + first[u(b)], in);
        y.Solve(in, v, kNoRowChanged);
        double worst = 0;
        for (int b = 0; b < n; ++b)
            buses[u(b)]->FlowMismatch(v, in, res.data() + first[u(b)]);
        for (double e : res)
            worst = std::isfinite(e) ? std::max(worst, std::fabs(e)) : std::numeric_limits<double>::infinity();
        return worst;
    };
    const double tolerance = std::max(kFlowTolerance * power, kFlowFloor);
    double worst = evaluate(x, r);
    Matrix jacobian;
    Vector rhs, step;
    TSolutionCheck check;
    for (int k = 0;; ++k) {
        host_.Line("Iteration " + std::to_string(k) + ".");
        host_.Line("Largest mismatch " + GeneralFloat(worst) + " W");
        if (worst <= tolerance)
            break;
        if (k >= mostIterations || !std::isfinite(worst)) {
            check.Fault = k >= mostIterations ? TSolutionFault::kFlowNoConvergence : TSolutionFault::kFlowNotFinite;
            check.Iterations = mostIterations;
            break;
        }
        for (int b = 0; b < n; ++b)
            buses[u(b)]->FlowSteps(x.data() + first[u(b)], h.data() + first[u(b)]);
        jacobian.SetSize(m, m, false);
        for (int j = 0; j < m; ++j) {
            xt = x;
            xt[u(j)] += h[u(j)];
            evaluate(xt, rt);
            for (int i = 0; i < m; ++i)
                jacobian.Put(i, j, (rt[u(i)] - r[u(i)]) / h[u(j)]);
        }
        rhs.SetSize(m, false);
        step.SetSize(m, false);
        for (int i = 0; i < m; ++i)
            rhs.Put(i, -r[u(i)] / tolerance);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                jacobian.Put(i, j, jacobian.Get(i, j) / tolerance);
        if (!LUDecompose(jacobian)) {
            check.Fault = TSolutionFault::kFlowStalled;
            break;
        }
        LUSolve(jacobian, rhs, false, step);
        // A full Newton step, or the first of its halves that lessens the
        // mismatch: far from a solution, or where none exists, the full
        // step can throw the unknowns past it.
        double along = 1;
        double reached = worst;
        for (int half = 0; half <= 20; ++half, along /= 2) {
            for (int i = 0; i < m; ++i)
                xt[u(i)] = x[u(i)] + along * step.Get(i);
            reached = evaluate(xt, rt);
            if (reached < worst)
                break;
        }
        x = xt;
        r = rt;
        worst = reached;
    }
    if (check.Failed()) {
        for (int b = 0; b < n; ++b)
            if (buses[u(b)]->FlowUnknowns() > 0)
                check.Detail += (check.Detail.empty() ? "" : "; ") + buses[u(b)]->FlowReport(r.data() + first[u(b)]);
        return check;
    }
    for (TSolverLoadFlowBus* bus : buses)
        bus->FlowFinish(v, in);
    return check;
}

} // namespace rz::solver
