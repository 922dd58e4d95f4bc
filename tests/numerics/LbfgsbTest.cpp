// Bounded minimiser: the argument checks, the stopping rules and the stop
// hook on small problems, then optima of bounded and unbounded problems
// against scipy's L-BFGS-B (tests/tools/lbfgsb_ref.py run in the test).
#include "numerics/Lbfgsb.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>

namespace lbfgsb_test {

using namespace rz;

namespace {

// One minimisation problem. The arrays are used from index 1 and hold n + 1 elements; element 0 is
// unused. The memory length m is 5 unless a problem sets its own.
struct Problem {
    int32_t n = 0, m = 5;
    TReal1DArray x0;
    TInteger1DArray nbd;
    TReal1DArray l, u;
    TLBFGSBFunction fun;
};

// Bounds from optional values, 1-based.
void setBounds(Problem& p, const std::vector<std::pair<std::optional<double>, std::optional<double>>>& b) {
    p.nbd.assign(p.n + 1, 0);
    p.l.assign(p.n + 1, 0.0);
    p.u.assign(p.n + 1, 0.0);
    for (int32_t i = 1; i <= p.n; ++i) {
        const auto& [lo, hi] = b[i - 1];
        // An absent bound is stored as 0.0, which means nothing by itself: nbd tells which of l
        // and u count. The pair {none, -1.0} becomes l = 0, u = -1 and kUpperOnly.
        p.l[i] = lo.value_or(0.0);
        p.u[i] = hi.value_or(0.0);
        p.nbd[i] = lo && hi ? kBothBounds : lo ? kLowerOnly : hi ? kUpperOnly : kUnbounded;
    }
}

// Sum of squares chaining each variable to the square of the one before it, with its gradient. The
// factor 4 is applied to f at the end but is already multiplied into the gradient coefficients,
// hence 8 and 16.
void driver25(const TReal1DArray& x, double& f, TReal1DArray& g, int32_t) {
    const int n = 25;
    f = 0.25 * (x[1] - 1.0) * (x[1] - 1.0);
    for (int i = 2; i <= n; ++i)
        f += (x[i] - x[i - 1] * x[i - 1]) * (x[i] - x[i - 1] * x[i - 1]);
    f *= 4.0;
    double t1 = x[2] - x[1] * x[1];
    g[1] = 2.0 * (x[1] - 1.0) - 16.0 * x[1] * t1;
    // An inner x[i] appears in two terms: t2 is the residual of the term that ends at i and t1 of
    // the one that starts there. The old t1 must be saved before it is overwritten.
    for (int i = 2; i < n; ++i) {
        const double t2 = t1;
        t1 = x[i + 1] - x[i] * x[i];
        g[i] = 8.0 * t2 - 16.0 * x[i] * t1;
    }
    g[n] = 8.0 * t1;
}

// Chained Rosenbrock function for any length, with n taken from the size of x. Each term adds to
// two neighbouring gradient elements, so g has to be cleared first.
void rosenbrock(const TReal1DArray& x, double& f, TReal1DArray& g, int32_t) {
    const int n = static_cast<int>(x.size()) - 1;
    f = 0.0;
    std::fill(g.begin(), g.end(), 0.0);
    for (int i = 1; i < n; ++i) {
        const double a = x[i + 1] - x[i] * x[i], b = 1.0 - x[i];
        f += 100.0 * a * a + b * b;
        g[i] += -400.0 * x[i] * a - 2.0 * b;
        g[i + 1] += 200.0 * a;
    }
}

// Weighted squares around the targets t, plus products of neighbours that couple the variables.
// The first loop assigns g and the second adds to it, so they cannot be swapped.
void quadratic(const TReal1DArray& x, double& f, TReal1DArray& g, int32_t) {
    const double t[] = {0, 2.0, 3.0, -4.0, 1.5, 0.5, -2.5};
    const int n = 6;
    f = 0.0;
    for (int i = 1; i <= n; ++i) {
        f += i * (x[i] - t[i]) * (x[i] - t[i]);
        g[i] = 2.0 * i * (x[i] - t[i]);
    }
    for (int i = 1; i < n; ++i) {
        f += 0.5 * x[i] * x[i + 1];
        g[i] += 0.5 * x[i + 1];
        g[i + 1] += 0.5 * x[i];
    }
}

// Builds the problems under the names that the reference script prints; OptimaAgreeWithScipy looks
// them up by name and expects six, so a problem added here needs its line there and a new count.
std::map<std::string, Problem> problems() {
    std::map<std::string, Problem> all;
    using B = std::pair<std::optional<double>, std::optional<double>>;
    auto alternating = [](int n) {
        TReal1DArray x(n + 1, 0.0);
        for (int i = 1; i <= n; ++i)
            x[i] = i % 2 ? -1.2 : 1.0;
        return x;
    };
    Problem p;
    p.n = 25;
    p.x0.assign(26, 3.0);
    std::vector<B> b;
    for (int i = 1; i <= 25; ++i)
        b.push_back(i % 2 ? B{1.0, 100.0} : B{-100.0, 100.0});
    setBounds(p, b);
    p.fun = driver25;
    all["driver25"] = p;

    // Resetting p drops the bounds and the memory length of the previous problem, so m is 5 again
    // wherever it is not set.
    p = {};
    p.n = 2;
    p.m = 2;
    p.x0 = alternating(2);
    setBounds(p, {B{-2.0, 0.5}, B{-1.0, 2.0}});
    p.fun = rosenbrock;
    all["rosen2"] = p;

    p = {};
    p.n = 10;
    p.x0 = alternating(10);
    setBounds(p, std::vector<B>(10, B{-2.0, 2.0}));
    p.fun = rosenbrock;
    all["rosen10"] = p;

    // There is no reset here: n, the start and the function carry over from rosen10. Variables 3,
    // 6 and 9 are capped at 0.8, below the free optimum of 1, and variable 6 starts at 1.0,
    // outside its cap.
    b.clear();
    for (int i = 0; i < 10; ++i)
        b.push_back(i % 3 == 2 ? B{-2.0, 0.8} : B{-2.0, 2.0});
    setBounds(p, b);
    p.m = 4;
    all["rosen10active"] = p;

    p = {};
    p.n = 6;
    p.m = 3;
    p.x0.assign(7, 0.0);
    // Covers each kind of bound, with variable 1 fixed by equal bounds. The start at 0 violates
    // the bounds of variables 1 and 2.
    setBounds(p, {B{0.7, 0.7}, B{std::nullopt, -1.0}, B{0.0, std::nullopt}, B{std::nullopt, std::nullopt},
                  B{std::nullopt, 0.2}, B{-1.0, 1.0}});
    p.fun = quadratic;
    all["quadfixed"] = p;

    p = {};
    p.n = 4;
    p.m = 4;
    p.x0 = alternating(4);
    setBounds(p, std::vector<B>(4, B{std::nullopt, std::nullopt}));
    p.fun = rosenbrock;
    all["unbounded"] = p;
    return all;
}

// One-variable problem (x − 3)² with an evaluation log.
struct Shifted {
    std::vector<double> points;
    // The returned function captures this, so the object must outlive the minimiser call that uses
    // it.
    TLBFGSBFunction fun() {
        return [this](const TReal1DArray& x, double& f, TReal1DArray& g, int32_t) {
            points.push_back(x[1]);
            f = (x[1] - 3.0) * (x[1] - 3.0);
            g[1] = 2.0 * (x[1] - 3.0);
        };
    }
};

} // namespace

TEST(Lbfgsb, InvalidArgumentsNeverEvaluate) {
    struct Row {
        const char* what;
        int32_t n, m;
        double epsG, epsF, epsX;
        int32_t maxIts, kind;
        double lo, hi;
    };
    // Each row breaks one rule and keeps the other arguments valid; the two NBD rows, for
    // instance, have proper bounds 0 and 1.
    const Row rows[] = {
        {"N = 0", 0, 1, 0, 0, 0, 0, 0, 0, 0},       {"M = 0", 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"M > N", 2, 3, 0, 0, 0, 0, 0, 0, 0},       {"EpsG < 0", 2, 1, -1e-9, 0, 0, 0, 0, 0, 0},
        {"EpsF < 0", 2, 1, 0, -1e-9, 0, 0, 0, 0, 0}, {"EpsX < 0", 2, 1, 0, 0, -1e-9, 0, 0, 0, 0},
        {"MaxIts < 0", 2, 1, 0, 0, 0, -1, 0, 0, 0}, {"NBD 4", 2, 1, 0, 0, 0, 0, 4, 0, 1},
        {"NBD -1", 2, 1, 0, 0, 0, 0, -1, 0, 1},     {"L > U", 2, 1, 0, 0, 0, 0, 2, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TReal1DArray x(3, 5.0), l(3, r.lo), u(3, r.hi);
        TInteger1DArray nbd(3, 0);
        // Only the last variable gets the tested kind, so a check that looked at the first
        // variable alone would miss it.
        nbd[2] = r.kind;
        int calls = 0;
        int32_t info = 99;
        double f = -7.0;
        MinimizeLBFGSB(r.n, r.m, x, r.epsG, r.epsF, r.epsX, r.maxIts, nbd, l, u, info, f,
                       [&](const TReal1DArray&, double&, TReal1DArray&, int32_t) { ++calls; });
        EXPECT_EQ(info, -1);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(x[1], 5.0);
    }
    // Arrays shorter than N + 1 are refused the same way.
    TReal1DArray x(2, 0.0), l(3, 0.0), u(3, 0.0);
    TInteger1DArray nbd(3, 0);
    int32_t info = 99;
    double f = 0.0;
    MinimizeLBFGSB(2, 1, x, 0, 0, 0, 0, nbd, l, u, info, f, [](const TReal1DArray&, double&, TReal1DArray&, int32_t) {});
    EXPECT_EQ(info, -1);
    EXPECT_EQ(LBFGSBInfoText(-1), "Wrong parameters were specified");
}

TEST(Lbfgsb, StartingPointRules) {
    // Outside its bounds: moved onto the violated bound, one evaluation, and
    // the projected gradient there is 0.
    Shifted s;
    // The start 5 is moved to the bound 1, where f = (1 - 3)² = 4. The gradient -4 pushes further
    // up against that bound, so its projection is 0 and the run ends at once.
    TReal1DArray x{0.0, 5.0}, l{0.0, 0.0}, u{0.0, 1.0};
    TInteger1DArray nbd{0, kBothBounds};
    int32_t info = 99;
    double f = 0.0;
    MinimizeLBFGSB(1, 1, x, 1e-12, 0, 0, 0, nbd, l, u, info, f, s.fun());
    EXPECT_EQ(info, 4);
    EXPECT_EQ(s.points, std::vector<double>{1.0});
    EXPECT_EQ(x[1], 1.0);
    EXPECT_EQ(f, 4.0);

    // Unbounded, the gradient at the start is already within EpsG.
    Shifted t;
    // The gradient here is 2 · 1e-7, below the limit of 1e-6, so the starting evaluation is
    // enough.
    x = {0.0, 3.0 + 1e-7};
    nbd = {0, kUnbounded};
    MinimizeLBFGSB(1, 1, x, 1e-6, 0, 0, 0, nbd, l, u, info, f, t.fun());
    EXPECT_EQ(info, 4);
    EXPECT_EQ(t.points.size(), 1u);
    EXPECT_EQ(LBFGSBInfoText(4), "Gradient norm is less or equal to EpsG");
}

TEST(Lbfgsb, IterationLimitCountsAcceptedSteps) {
    Problem p = problems()["rosen10"];
    int32_t lastIter = -1;
    int evaluations = 0;
    auto fun = [&](const TReal1DArray& x, double& f, TReal1DArray& g, int32_t iter) {
        EXPECT_GE(iter, lastIter) << "iteration numbers never go back";
        lastIter = iter;
        ++evaluations;
        rosenbrock(x, f, g, iter);
    };
    int32_t info = 99;
    double f = 0.0;
    TReal1DArray x = p.x0;
    // With all three tolerances at 0, the limit of 3 iterations is what is left to end this run.
    MinimizeLBFGSB(p.n, p.m, x, 0, 0, 0, 3, p.nbd, p.l, p.u, info, f, fun);
    EXPECT_EQ(info, 5);
    // The fourth line search ran with Iter = 3 and ended the call.
    EXPECT_EQ(lastIter, 3);
    // One evaluation at the start and at least one in each of four line searches make five.
    EXPECT_GE(evaluations, 5);
    EXPECT_EQ(LBFGSBInfoText(5), "Number of iterations exceeds MaxIts");
}

// The hook is asked after each trial evaluation. Stopping at its k-th call must leave k + 1
// recorded points, the start included: for k = 2 these are the start and two trials.
TEST(Lbfgsb, StopHookEndsAtTheTrialPoint) {
    for (int k : {1, 2, 7}) {
        SCOPED_TRACE(k);
        Problem p = problems()["rosen2"];
        std::vector<TReal1DArray> points;
        std::vector<double> values;
        auto fun = [&](const TReal1DArray& x, double& f, TReal1DArray& g, int32_t iter) {
            // The function is evaluated before the point is stored, so points and values stay in
            // step and their last entries belong together.
            rosenbrock(x, f, g, iter);
            points.push_back(x);
            values.push_back(f);
        };
        int hookCalls = 0;
        auto hook = [&] {
            ++hookCalls;
            // Never after the starting evaluation.
            EXPECT_GE(points.size(), 2u);
            return hookCalls == k;
        };
        int32_t info = 99;
        double f = 0.0;
        TReal1DArray x = p.x0;
        MinimizeLBFGSB(p.n, p.m, x, 0, 0, 0, 0, p.nbd, p.l, p.u, info, f, fun, hook);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(hookCalls, k);
        ASSERT_EQ(points.size(), static_cast<size_t>(k) + 1);
        // x and f must be those of the last trial, compared exactly, even if an earlier point had
        // a lower value.
        EXPECT_EQ(x, points.back());
        EXPECT_EQ(f, values.back());
    }
    EXPECT_EQ(LBFGSBInfoText(0), "Interrupted by user");
}

TEST(Lbfgsb, OptimaAgreeWithScipy) {
    std::string out;
    // Needs the system Python with scipy; when the script fails, its output becomes the failure
    // message.
    ASSERT_EQ(testsupport::runCommand(
                  {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/lbfgsb_ref.py").string()}, &out, false),
              0)
        << out;
    auto all = problems();
    std::istringstream lines(out);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        // A line holds the problem name, the optimal F and then n values of X.
        std::istringstream in(line);
        std::string name;
        double fRef;
        in >> name >> fRef;
        SCOPED_TRACE(name);
        // Checked before the lookup below, because operator[] would quietly insert an empty
        // problem for an unknown name.
        ASSERT_TRUE(all.count(name));
        Problem& p = all[name];
        TReal1DArray xRef(p.n + 1, 0.0);
        for (int i = 1; i <= p.n; ++i)
            in >> xRef[i];
        TReal1DArray x = p.x0;
        int32_t info = 99;
        double f = 0.0;
        MinimizeLBFGSB(p.n, p.m, x, 1e-10, 1e-16, 0, 0, p.nbd, p.l, p.u, info, f, p.fun);
        // Codes from 1 up are normal ends; this rules out refused arguments (-1) and an
        // interruption (0).
        EXPECT_GE(info, 1);
        // The tolerance is relative for optima larger than 1 in size and absolute for smaller
        // ones.
        EXPECT_NEAR(f, fRef, 1e-8 * std::max(1.0, std::fabs(fRef)));
        // The driver problem's valley is so flat near its optimum that the
        // last variables are not determined to 1e-6 by F; its optimum is
        // checked by F and by the first variable only.
        const int checked = name == "driver25" ? 1 : p.n;
        for (int i = 1; i <= checked; ++i)
            EXPECT_NEAR(x[i], xRef[i], 1e-6) << "X[" << i << "]";
        // Bounds are compared without tolerance: a result may lie on a bound but not past it by
        // even one rounding step.
        for (int i = 1; i <= p.n; ++i) {
            if (p.nbd[i] == kBothBounds || p.nbd[i] == kLowerOnly) {
                EXPECT_GE(x[i], p.l[i]);
            }
            if (p.nbd[i] == kBothBounds || p.nbd[i] == kUpperOnly) {
                EXPECT_LE(x[i], p.u[i]);
            }
        }
        ++seen;
    }
    // Without this count, a script that printed nothing would pass.
    EXPECT_EQ(seen, 6);
}

}  // namespace lbfgsb_test
