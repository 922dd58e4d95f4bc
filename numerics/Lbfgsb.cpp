/*
 * Minimises a function of n variables under optional lower and upper bounds with a limited-memory
 * quasi-Newton method on 1-based arrays. MinimizeLBFGSB checks the arguments and hands over to
 * Minimizer::Run, which repeatedly finds a target z (Cauchy point, then subspace step), searches
 * along d = z − x with LineSearch and stores the step and gradient change as a correction pair.
 * The pairs describe the model Hessian B = θI − W·M·Wᵀ with W = [Y, θS]. A new pair therefore
 * needs FormT before M is used again, and FormK must follow the choice of the free set.
 */
#include "numerics/Lbfgsb.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// Relative floor of the path's curvature and of the accepted curvature pair.
constexpr double kEpsMach = 5e-16;
// Longest step offered to the line search when no bound limits it.
constexpr double kBigStep = 1e10;
// Share of the decrease predicted by the starting slope that a step must deliver.
constexpr double kFtol = 1e-3;
// A step converges once its slope has shrunk to this fraction of the starting slope.
constexpr double kGtol = 0.9;
// Bracket width, relative to its upper end, at which the search gives up narrowing.
constexpr double kXtol = 0.1;
constexpr int32_t kMaxLineEvaluations = 20;

// Where a variable stands with respect to its bounds.
enum Where : int32_t {
    // The sign carries meaning: FreeVariables takes values up to 0 as free and positive ones as
    // held at a bound.
    kAlwaysFree = -1, // no bounds at all
    kFree = 0,
    kAtLower = 1,
    kAtUpper = 2,
    kFixed = 3,       // both bounds equal
    // Cauchy does not move such a variable because its gradient is zero, but the negative value
    // still lets the subspace step move it.
    kFreeZeroGradient = -3,
};

using Vec = std::vector<double>; // 1-based
using Mat = std::vector<Vec>;    // 1-based [row][col]

// The step along d from x that stays within the variable's bounds, no
// longer than `step`: 0 when x already stands on the bound d points at.
double StepWithinBounds(int32_t kind, double lower, double upper, double x, double d, double step) {
    // Kinds 1 and 2 have a lower bound, kinds 2 and 3 an upper one, which is why both tests
    // include 2.
    if (d < 0.0 && kind != kUnbounded && kind <= 2) {
        const double room = lower - x;
        if (room >= 0.0)
            return 0.0;
        // Comparing d·step with the room avoids a division unless the bound really cuts the step.
        // With lower = 0, x = 1, d = -4 and step = 1 the room is -1, and -4 < -1 gives 0.25.
        if (d * step < room)
            return room / d;
    } else if (d > 0.0 && kind >= 2) {
        const double room = upper - x;
        if (room <= 0.0)
            return 0.0;
        if (d * step > room)
            return room / d;
    }
    return step;
}

// Row 0 and column 0 exist but stay unused, so that indices run from 1.
Mat newMat(int32_t rows, int32_t cols) { return Mat(static_cast<size_t>(rows) + 1, Vec(static_cast<size_t>(cols) + 1, 0.0)); }

// Vector primitives over 1-based index ranges.
double dot(int32_t n, const Vec& a, const Vec& b) {
    double s = 0.0;
    for (int32_t i = 1; i <= n; ++i)
        s += a[i] * b[i];
    return s;
}

void axpy(int32_t n, double a, const Vec& x, Vec& y) {
    for (int32_t i = 1; i <= n; ++i)
        y[i] += a * x[i];
}

void copyVec(int32_t n, const Vec& x, Vec& y) {
    for (int32_t i = 1; i <= n; ++i)
        y[i] = x[i];
}

// Cholesky A = RᵀR of the leading n × n block starting at (off+1, off+1);
// R replaces the upper triangle. Returns the failing column or 0.
int32_t cholesky(Mat& a, int32_t off, int32_t n) {
    for (int32_t j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int32_t k = 1; k < j; ++k) {
            double t = a[off + k][off + j];
            for (int32_t i = 1; i < k; ++i)
                t -= a[off + i][off + k] * a[off + i][off + j];
            t /= a[off + k][off + k];
            a[off + k][off + j] = t;
            s += t * t;
        }
        // What remains of the diagonal after the squares above it are taken off must be positive.
        // Otherwise the block is not positive definite, and the columns before j are already
        // overwritten, so the caller has to rebuild it.
        s = a[off + j][off + j] - s;
        if (s <= 0.0)
            return j;
        a[off + j][off + j] = std::sqrt(s);
    }
    return 0;
}

// Solves with the upper triangle R of the leading n × n block of a, in place
// on b[1..n] (b offset by bOff): transposed solves Rᵀx = b. Returns the first
// zero diagonal index or 0.
int32_t triangularSolve(const Mat& a, int32_t n, Vec& b, int32_t bOff, bool transposed) {
    // The diagonal is checked before b is touched, so a refused solve leaves b as it was.
    for (int32_t j = 1; j <= n; ++j)
        if (a[j][j] == 0.0)
            return j;
    if (transposed) {
        for (int32_t j = 1; j <= n; ++j) {
            double s = b[bOff + j];
            for (int32_t k = 1; k < j; ++k)
                s -= a[k][j] * b[bOff + k];
            b[bOff + j] = s / a[j][j];
        }
    } else {
        for (int32_t j = n; j >= 1; --j) {
            double s = b[bOff + j];
            for (int32_t k = j + 1; k <= n; ++k)
                s -= a[j][k] * b[bOff + k];
            b[bOff + j] = s / a[j][j];
        }
    }
    return 0;
}

// Sifts the smallest breakpoint of t[1..n] to t[n]; builds the heap first
// when `build`.
void heapSelect(int32_t n, Vec& t, std::vector<int32_t>& order, bool build) {
    // Inserts the entries one by one into a binary heap with the smallest at t[1]. Later calls
    // rely on the heap left in t[1..n-1] by the call before, so n must drop by one each time.
    if (build) {
        for (int32_t k = 2; k <= n; ++k) {
            const double v = t[k];
            const int32_t idx = order[k];
            int32_t i = k;
            while (i > 1) {
                const int32_t j = i / 2;
                if (v < t[j]) {
                    t[i] = t[j];
                    order[i] = order[j];
                    i = j;
                } else {
                    break;
                }
            }
            t[i] = v;
            order[i] = idx;
        }
    }
    // Takes the root out, sifts the last entry down from the top and parks the root at t[n]. For t
    // = {3, 1, 2} the build gives {1, 3, 2} and this step {2, 3, 1}. The order array moves along,
    // so each breakpoint keeps its variable.
    if (n > 1) {
        int32_t i = 1;
        const double out = t[1];
        const int32_t outIdx = order[1];
        const double v = t[n];
        const int32_t idx = order[n];
        for (;;) {
            int32_t j = i + i;
            if (j > n - 1)
                break;
            if (j + 1 <= n - 1 && t[j + 1] < t[j])
                j = j + 1;
            if (t[j] < v) {
                t[i] = t[j];
                order[i] = order[j];
                i = j;
            } else {
                break;
            }
        }
        t[i] = v;
        order[i] = idx;
        t[n] = out;
        order[n] = outIdx;
    }
}

// One step of the safeguarded cubic/quadratic interpolation of the line
// search: updates the bracketing interval and proposes the next step.
void lineStep(double& stx, double& fx, double& dx, double& sty, double& fy, double& dy, double& stp, double fp,
              double dp, bool& brackt, double stpmin, double stpmax) {
    // Negative when the slopes at stx and stp point opposite ways. The division needs dx to be
    // nonzero.
    const double sgnd = dp * (dx / std::fabs(dx));
    double stpf;
    // The value rose, so a minimum lies between stx and stp. The cubic step is taken if it is
    // nearer to stx, otherwise the midpoint of the cubic and quadratic steps. For 2t² − t with stx
    // = 0 and stp = 1 (fp = 1, dx = -1, dp = 3) theta is -1, gamma 2 and r = 2/8, and both steps
    // come to 0.25.
    if (fp > fx) {
        const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
        const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
        double gamma = s * std::sqrt((theta / s) * (theta / s) - (dx / s) * (dp / s));
        if (stp < stx)
            gamma = -gamma;
        const double p = (gamma - dx) + theta;
        const double q = ((gamma - dx) + gamma) + dp;
        const double r = p / q;
        const double stpc = stx + r * (stp - stx);
        const double stpq = stx + ((dx / ((fx - fp) / (stp - stx) + dx)) / 2.0) * (stp - stx);
        stpf = std::fabs(stpc - stx) < std::fabs(stpq - stx) ? stpc : stpc + (stpq - stpc) / 2.0;
        // From here on the minimum is enclosed, and the flag is never cleared within a search.
        brackt = true;
    } else if (sgnd < 0.0) {
        const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
        const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
        double gamma = s * std::sqrt((theta / s) * (theta / s) - (dx / s) * (dp / s));
        if (stp > stx)
            gamma = -gamma;
        const double p = (gamma - dp) + theta;
        const double q = ((gamma - dp) + gamma) + dx;
        const double r = p / q;
        const double stpc = stp + r * (stx - stp);
        const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
        stpf = std::fabs(stpc - stp) > std::fabs(stpq - stp) ? stpc : stpq;
        brackt = true;
    } else if (std::fabs(dp) < std::fabs(dx)) {
        const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
        const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
        double gamma = s * std::sqrt(std::max(0.0, (theta / s) * (theta / s) - (dx / s) * (dp / s)));
        if (stp > stx)
            gamma = -gamma;
        const double p = (gamma - dp) + theta;
        const double q = (gamma + (dx - dp)) + gamma;
        const double r = p / q;
        double stpc;
        if (r < 0.0 && gamma != 0.0)
            stpc = stp + r * (stx - stp);
        else if (stp > stx)
            stpc = stpmax;
        else
            stpc = stpmin;
        const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
        if (brackt) {
            stpf = std::fabs(stpc - stp) < std::fabs(stpq - stp) ? stpc : stpq;
            // Keeps the new step within 0.66 of the way from stp to sty, so that the bracket
            // shrinks noticeably: with stp = 1 and sty = 2 the step ends at 1.66 at most.
            if (stp > stx)
                stpf = std::min(stp + 0.66 * (sty - stp), stpf);
            else
                stpf = std::max(stp + 0.66 * (sty - stp), stpf);
        } else {
            stpf = std::fabs(stpc - stp) > std::fabs(stpq - stp) ? stpc : stpq;
            stpf = std::min(stpmax, stpf);
            stpf = std::max(stpmin, stpf);
        }
    } else {
        // The slope keeps its sign and does not flatten, so stx says little about the minimum.
        // With a bracket the cubic uses sty instead; without one the step jumps to the limit on
        // its side.
        if (brackt) {
            const double theta = 3.0 * (fp - fy) / (sty - stp) + dy + dp;
            const double s = std::max({std::fabs(theta), std::fabs(dy), std::fabs(dp)});
            double gamma = s * std::sqrt((theta / s) * (theta / s) - (dy / s) * (dp / s));
            if (stp > sty)
                gamma = -gamma;
            const double p = (gamma - dp) + theta;
            const double q = ((gamma - dp) + gamma) + dy;
            const double r = p / q;
            stpf = stp + r * (sty - stp);
        } else {
            stpf = stp > stx ? stpmax : stpmin;
        }
    }
    // The interval is updated with the old stp, and only then does stp take the proposal. stx
    // remains the end with the lowest value so far; a sign change of the slope turns the former
    // stx into the other end.
    if (fp > fx) {
        sty = stp;
        fy = fp;
        dy = dp;
    } else {
        if (sgnd < 0.0) {
            sty = stx;
            fy = fx;
            dy = dx;
        }
        stx = stp;
        fx = fp;
        dx = dp;
    }
    stp = stpf;
}

// Moré–Thuente search for a step satisfying the strong Wolfe conditions, as a
// state machine: Start once, then Next after each evaluation.
class LineSearch {
public:
    // Run accepts the point on Converged and on Warning alike, and takes the old point back on
    // Error.
    enum class Task { Evaluate, Converged, Warning, Error };

    Task Start(double f, double g, double& stp, double stpmin, double stpmax) {
        // A step outside its limits or a direction that does not descend is refused before any
        // state is set.
        if (stp < stpmin || stp > stpmax || g >= 0.0)
            return Task::Error;
        stpmin_ = stpmin;
        stpmax_ = stpmax;
        brackt_ = false;
        stage_ = 1;
        finit_ = f;
        ginit_ = g;
        // Slope of the sufficient-decrease line: a step passes when f is at most finit_ +
        // stp·gtest_.
        gtest_ = kFtol * ginit_;
        width_ = stpmax - stpmin;
        // Starts at twice the interval width, as width1_ stands for the width two updates back.
        width1_ = width_ / 0.5;
        stx_ = 0.0;
        fx_ = finit_;
        gx_ = ginit_;
        sty_ = 0.0;
        fy_ = finit_;
        gy_ = ginit_;
        stmin_ = 0.0;
        stmax_ = stp + 4.0 * stp;
        return Task::Evaluate;
    }

    // Judges the value f and slope g just evaluated at stp. On Evaluate stp holds the next trial
    // step; on the other results it is unchanged and still belongs to the evaluated point.
    Task Next(double f, double g, double& stp) {
        const double ftest = finit_ + stp * gtest_;
        // The first stage ends once a point has enough decrease and a slope that no longer falls;
        // from then on the plain function values are used.
        if (stage_ == 1 && f <= ftest && g >= 0.0)
            stage_ = 2;
        // A trial at or beyond an end of the bracket cannot narrow it any further.
        if (brackt_ && (stp <= stmin_ || stp >= stmax_))
            return Task::Warning;
        if (brackt_ && stmax_ - stmin_ <= kXtol * stmax_)
            return Task::Warning;
        // Even the longest step still descends steeply, so the limit itself ends the search.
        if (stp == stpmax_ && f <= ftest && g <= gtest_)
            return Task::Warning;
        if (stp == stpmin_ && (f > ftest || g >= gtest_))
            return Task::Warning;
        if (f <= ftest && std::fabs(g) <= kGtol * (-ginit_))
            return Task::Converged;
        if (stage_ == 1 && f <= fx_ && f > ftest) {
            // Modified function values keep the first stage on the
            // sufficient-decrease side.
            double fm = f - stp * gtest_;
            double fxm = fx_ - stx_ * gtest_;
            double fym = fy_ - sty_ * gtest_;
            double gm = g - gtest_;
            double gxm = gx_ - gtest_;
            double gym = gy_ - gtest_;
            lineStep(stx_, fxm, gxm, sty_, fym, gym, stp, fm, gm, brackt_, stmin_, stmax_);
            // The shift is undone with the new stx_ and sty_, because lineStep may have moved both
            // ends. Using the earlier positions would mix values of different points.
            fx_ = fxm + stx_ * gtest_;
            fy_ = fym + sty_ * gtest_;
            gx_ = gxm + gtest_;
            gy_ = gym + gtest_;
        } else {
            lineStep(stx_, fx_, gx_, sty_, fy_, gy_, stp, f, g, brackt_, stmin_, stmax_);
        }
        if (brackt_) {
            // Bisects when the bracket has not shrunk below 0.66 of its width two updates ago.
            // With width1_ = 1 and a new bracket of length 0.7 the step goes to stx_ plus half the
            // signed distance to sty_.
            if (std::fabs(sty_ - stx_) >= 0.66 * width1_)
                stp = stx_ + 0.5 * (sty_ - stx_);
            width1_ = width_;
            width_ = std::fabs(sty_ - stx_);
            stmin_ = std::min(stx_, sty_);
            stmax_ = std::max(stx_, sty_);
        } else {
            // Without a bracket the next step may extrapolate between 1.1 and 4 times the last
            // advance: stx_ = 1 and stp = 2 allow 3.1 to 6.
            stmin_ = stp + 1.1 * (stp - stx_);
            stmax_ = stp + 4.0 * (stp - stx_);
        }
        stp = std::max(stp, stpmin_);
        stp = std::min(stp, stpmax_);
        // No useful trial is left, so the best point is evaluated once more. As stx_ is an end of
        // the bracket, the next call answers Warning, and x, f and g then belong to that best
        // point.
        if ((brackt_ && (stp <= stmin_ || stp >= stmax_)) || (brackt_ && stmax_ - stmin_ <= kXtol * stmax_))
            stp = stx_;
        return Task::Evaluate;
    }

private:
    bool brackt_ = false;
    int32_t stage_ = 1;
    double finit_ = 0, ginit_ = 0, gtest_ = 0, width_ = 0, width1_ = 0;
    double stx_ = 0, fx_ = 0, gx_ = 0, sty_ = 0, fy_ = 0, gy_ = 0;
    double stmin_ = 0, stmax_ = 0, stpmin_ = 0, stpmax_ = 0;
};

// Holds the state of one minimisation. x, f, the bounds and the two callables are references to
// the caller's objects, so they must outlive it, and x and f change while Run works.
class Minimizer {
public:
    Minimizer(int32_t n, int32_t m, TReal1DArray& x, double& f, const TInteger1DArray& nbd, const TReal1DArray& l,
              const TReal1DArray& u, const TLBFGSBFunction& callback, const TLBFGSBStopHook& stop)
        : n_(n), m_(m), x_(x), f_(f), nbd_(nbd), l_(l), u_(u), callback_(callback), stop_(stop) {
        const auto vn = static_cast<size_t>(n) + 1;
        g_.assign(vn, 0.0);
        z_.assign(vn, 0.0);
        d_.assign(vn, 0.0);
        r_.assign(vn, 0.0);
        t_.assign(vn, 0.0);
        xOld_.assign(vn, 0.0);
        gOld_.assign(vn, 0.0);
        breaks_.assign(vn, 0.0);
        where_.assign(vn, kFree);
        index_.assign(vn, 0);
        order_.assign(vn, 0);
        ws_ = newMat(m, n);
        wy_ = newMat(m, n);
        sy_ = newMat(m, m);
        ss_ = newMat(m, m);
        wt_ = newMat(m, m);
        wn_ = newMat(2 * m, 2 * m);
        p_.assign(2 * static_cast<size_t>(m) + 1, 0.0);
        c_ = p_;
        wbp_ = p_;
        v_ = p_;
    }

    int32_t Run(double epsG, double epsF, double epsX, int32_t maxIts);

private:
    void Project();
    double ProjectedGradientNorm() const;
    bool Cauchy(double gradNorm);
    void FreeVariables();
    bool FormK();
    bool FormT();
    bool MiddleProduct(const Vec& v, int32_t vOff, Vec& p) const;
    bool ReducedGradient();
    bool SubspaceStep();
    void StoreCorrection(const Vec& s, const Vec& y, double sy);
    // Returns to the model B = I. The stored rows need no clearing, because loops over pairs stop
    // at col_.
    void ForgetCorrections() {
        col_ = 0;
        head_ = 1;
        theta_ = 1.0;
    }
    // With m_ = 5 and head_ = 4 the oldest pair is in row 4 and the third oldest in (4 + 3 - 2) %
    // 5 + 1 = 1. The newest is Slot(col_).
    int32_t Slot(int32_t k) const { return (head_ + k - 2) % m_ + 1; } // k-th oldest pair

    int32_t n_, m_;
    TReal1DArray& x_;
    double& f_;
    const TInteger1DArray& nbd_;
    const TReal1DArray& l_;
    const TReal1DArray& u_;
    const TLBFGSBFunction& callback_;
    const TLBFGSBStopHook& stop_;

    // z_ is the target point of the iteration and d_ the direction. r_ holds the reduced gradient
    // and subspace step in the order of index_, and after the line search the gradient change,
    // while t_ holds the step.
    Vec g_, z_, d_, r_, t_, xOld_, gOld_, breaks_;
    std::vector<int32_t> where_, index_, order_;
    // ws_ and wy_ are ring buffers addressed through Slot, whereas sy_, ss_ and wt_ are indexed by
    // age, 1 being the oldest. sy_ is filled on and below the diagonal, ss_ on and above it.
    Mat ws_, wy_, sy_, ss_, wt_, wn_;
    Vec p_, c_, wbp_, v_;
    int32_t col_ = 0, head_ = 1, nfree_ = 0;
    // Scale of the model's diagonal part, yᵀy / sᵀy of the newest pair, or 1 without pairs.
    double theta_ = 1.0;
    bool constrained_ = false, boxed_ = true;
};

// Moves x into its box and classifies the variables. It must run before the first evaluation, as
// the later steps assume a feasible x.
void Minimizer::Project() {
    constrained_ = false;
    boxed_ = true;
    for (int32_t i = 1; i <= n_; ++i) {
        const int32_t kind = nbd_[i];
        if (kind > 0) {
            if (kind <= 2 && x_[i] <= l_[i])
                x_[i] = l_[i];
            else if (kind >= 2 && x_[i] >= u_[i])
                x_[i] = u_[i];
        }
        if (kind != kBothBounds)
            boxed_ = false;
        if (kind != kUnbounded) {
            constrained_ = true;
            // An equal pair of bounds fixes the variable for good: Cauchy leaves this mark and
            // kAlwaysFree alone and works out the others anew.
            where_[i] = kind == kBothBounds && u_[i] - l_[i] <= 0.0 ? kFixed : kFree;
        } else {
            where_[i] = kAlwaysFree;
        }
    }
}

// Largest component of the gradient after limiting it to the distance left before the bound that
// descent heads for. With x = 1, u = 1.5 and a gradient of -2 the component counts as 0.5, and at
// the bound itself as 0.
double Minimizer::ProjectedGradientNorm() const {
    double norm = 0.0;
    for (int32_t i = 1; i <= n_; ++i) {
        double gi = g_[i];
        if (nbd_[i] != kUnbounded) {
            if (gi < 0.0) {
                if (nbd_[i] >= 2)
                    gi = std::max(x_[i] - u_[i], gi);
            } else if (nbd_[i] <= 2) {
                gi = std::min(x_[i] - l_[i], gi);
            }
        }
        norm = std::max(norm, std::fabs(gi));
    }
    return norm;
}

// p := M·v for the 2·col middle matrix, v read from v[vOff + 1 ...].
bool Minimizer::MiddleProduct(const Vec& v, int32_t vOff, Vec& p) const {
    const int32_t col = col_;
    if (col == 0)
        return true;
    // M is the inverse of the block matrix [−D, Lᵀ; L, θSᵀS], where D is the diagonal and L the
    // strictly lower part of sy_. It is applied through the factor in wt_, so FormT must have
    // succeeded. For one pair with sᵀy = 2 and θ·sᵀs = 4, v = (2, 4) gives p = (-1, 1).
    p[col + 1] = v[vOff + col + 1];
    for (int32_t i = 2; i <= col; ++i) {
        double sum = 0.0;
        for (int32_t k = 1; k < i; ++k)
            sum += sy_[i][k] * v[vOff + k] / sy_[k][k];
        p[col + i] = v[vOff + col + i] + sum;
    }
    if (triangularSolve(wt_, col, p, col, true) != 0)
        return false;
    for (int32_t i = 1; i <= col; ++i)
        p[i] = v[vOff + i] / std::sqrt(sy_[i][i]);
    if (triangularSolve(wt_, col, p, col, false) != 0)
        return false;
    for (int32_t i = 1; i <= col; ++i)
        p[i] = -p[i] / std::sqrt(sy_[i][i]);
    for (int32_t i = 1; i <= col; ++i) {
        double sum = 0.0;
        for (int32_t k = i + 1; k <= col; ++k)
            sum += sy_[k][i] * p[col + k] / sy_[i][i];
        p[i] += sum;
    }
    return true;
}

// Generalized Cauchy point z along the projected steepest-descent path; c
// keeps Wᵀ(z − x) for the subspace step. False on a singular middle matrix.
bool Minimizer::Cauchy(double gradNorm) {
    copyVec(n_, x_, z_);
    if (gradNorm <= 0.0)
        return true;
    const int32_t col = col_, col2 = 2 * col_;
    bool bounded = true;
    // order_ is filled from both ends: variables with a breakpoint from the front, moving ones
    // without a breakpoint from the back.
    int32_t nfree = n_ + 1, nbreak = 0, ibkmin = 0;
    double bkmin = 0.0, f1 = 0.0;
    std::fill(p_.begin(), p_.end(), 0.0);
    for (int32_t i = 1; i <= n_; ++i) {
        const double neggi = -g_[i];
        double tl = 0.0, tu = 0.0;
        if (where_[i] != kFixed && where_[i] != kAlwaysFree) {
            if (nbd_[i] <= 2)
                tl = x_[i] - l_[i];
            if (nbd_[i] >= 2)
                tu = u_[i] - x_[i];
            // A variable on its bound is held there only if descent pushes it outwards or not at
            // all; otherwise it is released.
            const bool atLower = nbd_[i] <= 2 && tl <= 0.0;
            const bool atUpper = nbd_[i] >= 2 && tu <= 0.0;
            where_[i] = kFree;
            if (atLower) {
                if (neggi <= 0.0)
                    where_[i] = kAtLower;
            } else if (atUpper) {
                if (neggi >= 0.0)
                    where_[i] = kAtUpper;
            } else if (std::fabs(neggi) <= 0.0) {
                where_[i] = kFreeZeroGradient;
            }
        }
        if (where_[i] != kFree && where_[i] != kAlwaysFree) {
            d_[i] = 0.0;
            continue;
        }
        d_[i] = neggi;
        // f1 collects the slope of the model along the path, -dᵀd at its start, while p_ collects
        // Wᵀd.
        f1 -= neggi * neggi;
        for (int32_t j = 1; j <= col; ++j) {
            const int32_t s = Slot(j);
            p_[j] += wy_[s][i] * neggi;
            p_[col + j] += ws_[s][i] * neggi;
        }
        if (nbd_[i] <= 2 && nbd_[i] != 0 && neggi < 0.0) {
            ++nbreak;
            order_[nbreak] = i;
            // Time at which the variable meets its bound on the path x − t·g: a distance of 3 with
            // a gradient of 2 gives 1.5.
            breaks_[nbreak] = tl / (-neggi);
            if (nbreak == 1 || breaks_[nbreak] < bkmin) {
                bkmin = breaks_[nbreak];
                ibkmin = nbreak;
            }
        } else if (nbd_[i] >= 2 && neggi > 0.0) {
            ++nbreak;
            order_[nbreak] = i;
            breaks_[nbreak] = tu / neggi;
            if (nbreak == 1 || breaks_[nbreak] < bkmin) {
                bkmin = breaks_[nbreak];
                ibkmin = nbreak;
            }
        } else {
            --nfree;
            order_[nfree] = i;
            if (std::fabs(neggi) > 0.0)
                bounded = false;
        }
    }
    if (theta_ != 1.0)
        for (int32_t j = col + 1; j <= col2; ++j)
            p_[j] *= theta_;
    std::fill(c_.begin(), c_.end(), 0.0);
    // No variable can move, so z stays at x.
    if (nbreak == 0 && nfree == n_ + 1)
        return true;
    // Curvature along the path, dᵀBd = θ·dᵀd − pᵀMp. The starting value without the pairs also
    // scales the floor applied further down.
    double f2 = -theta_ * f1;
    const double f2Start = f2;
    if (col > 0) {
        if (!MiddleProduct(p_, 0, v_))
            return false;
        f2 -= dot(col2, v_, p_);
    }
    // Distance from the start of the current segment to the model's minimum on it.
    double dtm = -f1 / f2;
    double tsum = 0.0;
    if (nbreak > 0) {
        int32_t nleft = nbreak, iter = 1;
        double tj = 0.0;
        for (;;) {
            const double tj0 = tj;
            int32_t ibp;
            if (iter == 1) {
                tj = bkmin;
                ibp = order_[ibkmin];
            } else {
                if (iter == 2 && ibkmin != nbreak) {
                    // The smallest breakpoint is used: the last one takes its
                    // place before the heap is built.
                    breaks_[ibkmin] = breaks_[nbreak];
                    order_[ibkmin] = order_[nbreak];
                }
                heapSelect(nleft, breaks_, order_, iter == 2);
                tj = breaks_[nleft];
                ibp = order_[nleft];
            }
            const double dt = tj - tj0;
            // The minimum lies before the next breakpoint, so the walk ends inside this segment.
            if (dtm < dt)
                break;
            tsum += dt;
            --nleft;
            ++iter;
            const double dibp = d_[ibp];
            d_[ibp] = 0.0;
            double zibp;
            if (dibp > 0.0) {
                zibp = u_[ibp] - x_[ibp];
                z_[ibp] = u_[ibp];
                where_[ibp] = kAtUpper;
            } else {
                zibp = l_[ibp] - x_[ibp];
                z_[ibp] = l_[ibp];
                where_[ibp] = kAtLower;
            }
            // c_ must include this last segment before returning, as ReducedGradient reads it.
            if (nleft == 0 && nbreak == n_) {
                // Every variable has reached a bound: the path ends here.
                dtm = dt;
                if (col > 0)
                    axpy(col2, dtm, p_, c_);
                return true;
            }
            // Slope and curvature advance by dt and lose the share of the stopped variable. With θ
            // = 1, no pairs, d = (3, 1) and a first breakpoint at 0.5 after a distance of 1.5, f1
            // goes from -10 to -10 + 5 + 9 - 4.5 = -0.5 and f2 from 10 to 1, so the path runs on
            // for another 0.5.
            const double dibp2 = dibp * dibp;
            f1 = f1 + dt * f2 + dibp2 - theta_ * dibp * zibp;
            f2 -= theta_ * dibp2;
            if (col > 0) {
                axpy(col2, dt, p_, c_);
                for (int32_t j = 1; j <= col; ++j) {
                    const int32_t s = Slot(j);
                    wbp_[j] = wy_[s][ibp];
                    wbp_[col + j] = theta_ * ws_[s][ibp];
                }
                if (!MiddleProduct(wbp_, 0, v_))
                    return false;
                const double wmc = dot(col2, c_, v_);
                const double wmp = dot(col2, p_, v_);
                const double wmw = dot(col2, wbp_, v_);
                // p_ loses the stopped variable only after c_ and the products above have used its
                // earlier value.
                axpy(col2, -dibp, wbp_, p_);
                f1 += dibp * wmc;
                f2 += 2.0 * dibp * wmp - dibp2 * wmw;
            }
            // Cancellation could bring the curvature to zero or below; the floor keeps the
            // division meaningful.
            f2 = std::max(kEpsMach * f2Start, f2);
            if (nleft > 0) {
                dtm = -f1 / f2;
                continue;
            }
            // Past the last breakpoint only variables without one remain. If their gradients are
            // zero, there is nowhere further to go.
            dtm = bounded ? 0.0 : -f1 / f2;
            break;
        }
    }
    if (dtm <= 0.0)
        dtm = 0.0;
    tsum += dtm;
    // Stopped variables have d_ = 0 by now, so this moves the others over the whole path time and
    // leaves those at a bound exactly on it.
    axpy(n_, tsum, d_, z_);
    if (col > 0)
        axpy(col2, dtm, p_, c_);
    return true;
}

// Puts the free variables at the front of index_ in rising order and the held ones at the back.
// With n = 4 and variable 2 at a bound index_ becomes 1, 3, 4, 2.
void Minimizer::FreeVariables() {
    nfree_ = 0;
    int32_t active = n_ + 1;
    for (int32_t i = 1; i <= n_; ++i) {
        if (where_[i] <= 0)
            index_[++nfree_] = i;
        else
            index_[--active] = i;
    }
}

// Factors the 2·col matrix of the subspace step. Built afresh from the stored
// pairs and the current free set.
bool Minimizer::FormK() {
    const int32_t col = col_;
    Mat k1 = newMat(2 * col, 2 * col); // lower triangle used
    for (int32_t iy = 1; iy <= col; ++iy) {
        const int32_t si = Slot(iy);
        for (int32_t jy = 1; jy <= col; ++jy) {
            const int32_t sj = Slot(jy);
            // YᵀY and the products with s no newer than y are summed over free variables; SᵀS and
            // the products with s newer than y over the held ones.
            double yzy = 0.0, sas = 0.0, la = 0.0, rz = 0.0;
            for (int32_t k = 1; k <= nfree_; ++k) {
                const int32_t v = index_[k];
                yzy += wy_[si][v] * wy_[sj][v];
                rz += ws_[si][v] * wy_[sj][v];
            }
            for (int32_t k = nfree_ + 1; k <= n_; ++k) {
                const int32_t v = index_[k];
                sas += ws_[si][v] * ws_[sj][v];
                la += ws_[si][v] * wy_[sj][v];
            }
            if (jy <= iy) {
                k1[iy][jy] = yzy;
                k1[col + iy][col + jy] = sas;
            }
            k1[col + iy][jy] = iy > jy ? la : rz;
        }
    }
    Mat& wn = wn_;
    for (int32_t iy = 1; iy <= col; ++iy) {
        const int32_t is = col + iy;
        for (int32_t jy = 1; jy <= iy; ++jy) {
            const int32_t js = col + jy;
            // The upper triangle of wn receives A = D + YᵀY/θ at the top left, G = θSᵀS at the
            // bottom right and C between them. The matrix meant is [−A, −C; −Cᵀ, G], which is
            // indefinite, so the minus signs are kept out of the storage and handled in
            // SubspaceStep.
            wn[jy][iy] = k1[iy][jy] / theta_;
            wn[js][is] = k1[is][js] * theta_;
        }
        for (int32_t jy = 1; jy < iy; ++jy)
            wn[jy][is] = -k1[is][jy];
        for (int32_t jy = iy; jy <= col; ++jy)
            wn[jy][is] = k1[is][jy];
        wn[iy][iy] += sy_[iy][iy];
    }
    if (cholesky(wn, 0, col) != 0)
        return false;
    const int32_t col2 = 2 * col;
    Vec column(static_cast<size_t>(col) + 1);
    // Replaces C by J⁻ᵀC, where J is the factor of A just computed.
    for (int32_t js = col + 1; js <= col2; ++js) {
        for (int32_t i = 1; i <= col; ++i)
            column[i] = wn[i][js];
        if (triangularSolve(wn, col, column, 0, true) != 0)
            return false;
        for (int32_t i = 1; i <= col; ++i)
            wn[i][js] = column[i];
    }
    // Because the top block counts as negative, eliminating it adds CᵀC to G instead of
    // subtracting it, and the sum can be factored by Cholesky again.
    for (int32_t is = col + 1; is <= col2; ++is)
        for (int32_t js = is; js <= col2; ++js) {
            double s = 0.0;
            for (int32_t i = 1; i <= col; ++i)
                s += wn[i][is] * wn[i][js];
            wn[is][js] += s;
        }
    return cholesky(wn, col, col) == 0;
}

// Builds and factors θSᵀS + L·D⁻¹·Lᵀ, with L the strictly lower part of sy_. It depends on θ and
// on the pairs, so it is rebuilt after each stored pair. A false result makes Run drop the pairs.
bool Minimizer::FormT() {
    const int32_t col = col_;
    for (int32_t j = 1; j <= col; ++j)
        wt_[1][j] = theta_ * ss_[1][j];
    for (int32_t i = 2; i <= col; ++i)
        for (int32_t j = i; j <= col; ++j) {
            const int32_t k1 = std::min(i, j) - 1;
            double s = 0.0;
            for (int32_t k = 1; k <= k1; ++k)
                s += sy_[i][k] * sy_[j][k] / sy_[k][k];
            wt_[i][j] = s + theta_ * ss_[i][j];
        }
    return cholesky(wt_, 0, col) == 0;
}

// r := −Zᵀ(B(z − x) + g) over the free variables.
bool Minimizer::ReducedGradient() {
    // Without bounds Run sets z to x and skips Cauchy, so B(z − x) vanishes and c_ is not needed.
    // All variables are free here, and r_ can be indexed directly.
    if (!constrained_ && col_ > 0) {
        for (int32_t i = 1; i <= n_; ++i)
            r_[i] = -g_[i];
        return true;
    }
    for (int32_t i = 1; i <= nfree_; ++i) {
        const int32_t k = index_[i];
        r_[i] = -theta_ * (z_[k] - x_[k]) - g_[k];
    }
    if (!MiddleProduct(c_, 0, v_))
        return false;
    for (int32_t j = 1; j <= col_; ++j) {
        const int32_t s = Slot(j);
        const double a1 = v_[j], a2 = theta_ * v_[col_ + j];
        for (int32_t i = 1; i <= nfree_; ++i) {
            const int32_t k = index_[i];
            r_[i] += wy_[s][k] * a1 + ws_[s][k] * a2;
        }
    }
    return true;
}

// Minimises the model over the free variables from z and cuts the step at
// the first bound it meets.
bool Minimizer::SubspaceStep() {
    const int32_t col = col_, col2 = 2 * col_, nsub = nfree_;
    if (nsub <= 0)
        return true;
    // wv starts as WᵀZr, with Z picking the free variables.
    Vec wv(static_cast<size_t>(col2) + 1, 0.0);
    for (int32_t i = 1; i <= col; ++i) {
        const int32_t s = Slot(i);
        double t1 = 0.0, t2 = 0.0;
        for (int32_t j = 1; j <= nsub; ++j) {
            const int32_t k = index_[j];
            t1 += wy_[s][k] * r_[j];
            t2 += ws_[s][k] * r_[j];
        }
        wv[i] = t1;
        wv[col + i] = theta_ * t2;
    }
    if (triangularSolve(wn_, col2, wv, 0, true) != 0)
        return false;
    // The sign flip between the two solves stands for the negative top block left out by FormK.
    for (int32_t i = 1; i <= col; ++i)
        wv[i] = -wv[i];
    if (triangularSolve(wn_, col2, wv, 0, false) != 0)
        return false;
    // Together with the division below this yields r/θ + ZᵀW·wv/θ², the unconstrained minimiser of
    // the model over the free variables.
    for (int32_t jy = 1; jy <= col; ++jy) {
        const int32_t s = Slot(jy);
        for (int32_t i = 1; i <= nsub; ++i) {
            const int32_t k = index_[i];
            r_[i] += wy_[s][k] * wv[jy] / theta_ + ws_[s][k] * wv[col + jy];
        }
    }
    for (int32_t i = 1; i <= nsub; ++i)
        r_[i] /= theta_;
    double alpha = 1.0;
    int32_t ibd = 0;
    for (int32_t i = 1; i <= nsub; ++i) {
        const int32_t k = index_[i];
        // alpha only shrinks, so ibd ends as the variable whose bound is met first.
        const double temp1 = StepWithinBounds(nbd_[k], l_[k], u_[k], z_[k], r_[i], alpha);
        if (temp1 < alpha) {
            alpha = temp1;
            ibd = i;
        }
    }
    // The blocking variable is put exactly on its bound and its step cleared, so that rounding in
    // z + alpha·r cannot leave it just beside the bound.
    if (alpha < 1.0) {
        const double dk = r_[ibd];
        const int32_t k = index_[ibd];
        if (dk > 0.0) {
            z_[k] = u_[k];
            r_[ibd] = 0.0;
        } else if (dk < 0.0) {
            z_[k] = l_[k];
            r_[ibd] = 0.0;
        }
    }
    for (int32_t i = 1; i <= nsub; ++i)
        z_[index_[i]] += alpha * r_[i];
    return true;
}

void Minimizer::StoreCorrection(const Vec& s, const Vec& y, double sy) {
    if (col_ < m_) {
        ++col_;
    } else {
        // With the ring full, the oldest row becomes the newest. For m_ = 3 and head_ = 1 the head
        // moves to 2 and Slot(3) is row 1. The matrices indexed by age shift up and left by one to
        // match.
        head_ = head_ % m_ + 1;
        for (int32_t i = 1; i < m_; ++i)
            for (int32_t j = 1; j < m_; ++j) {
                ss_[i][j] = ss_[i + 1][j + 1];
                sy_[i][j] = sy_[i + 1][j + 1];
            }
    }
    const int32_t tail = Slot(col_);
    copyVec(n_, s, ws_[tail]);
    copyVec(n_, y, wy_[tail]);
    theta_ = dot(n_, y, y) / sy;
    // Only the new last row of sy_ and last column of ss_ are missing; the other products are kept
    // from earlier calls.
    for (int32_t j = 1; j < col_; ++j) {
        const int32_t sj = Slot(j);
        sy_[col_][j] = dot(n_, s, wy_[sj]);
        ss_[j][col_] = dot(n_, ws_[sj], s);
    }
    ss_[col_][col_] = dot(n_, s, s);
    sy_[col_][col_] = sy;
}

// Returns the info code that LBFGSBInfoText explains. Each pass either accepts a point or drops
// the pairs and tries again from the same x; a failed search without pairs ends the run, so such
// retries cannot go on endlessly.
int32_t Minimizer::Run(double epsG, double epsF, double epsX, int32_t maxIts) {
    Project();
    callback_(x_, f_, g_, 0);
    double gradNorm = ProjectedGradientNorm();
    if (gradNorm <= epsG)
        return 4;
    int32_t iter = 0;
    nfree_ = n_;
    for (int32_t i = 1; i <= n_; ++i)
        index_[i] = i;
    for (;;) {
        // Search direction: Cauchy point, then the subspace step. Trouble
        // with the limited-memory matrices restarts from plain steepest
        // descent at the same point.
        bool ok = true;
        // Without bounds the subspace step from x already gives the full quasi-Newton step. index_
        // still lists all variables as free.
        if (!constrained_ && col_ > 0) {
            copyVec(n_, x_, z_);
        } else {
            ok = Cauchy(gradNorm);
            if (ok)
                FreeVariables();
        }
        // The order matters: SubspaceStep needs both the factor from FormK and the r_ from
        // ReducedGradient.
        if (ok && nfree_ > 0 && col_ > 0)
            ok = FormK() && ReducedGradient() && SubspaceStep();
        // With no pairs left Cauchy cannot fail and FormK is skipped, so the next pass gets
        // through.
        if (!ok) {
            ForgetCorrections();
            continue;
        }
        for (int32_t i = 1; i <= n_; ++i)
            d_[i] = z_[i] - x_[i];

        // Line search along d from x.
        const double dnorm = std::sqrt(dot(n_, d_, d_));
        double stpmax = kBigStep;
        if (constrained_) {
            // The first search goes no further than z. Later ones may pass it, up to the first
            // bound along d.
            if (iter == 0) {
                stpmax = 1.0;
            } else {
                for (int32_t i = 1; i <= n_; ++i)
                    stpmax = StepWithinBounds(nbd_[i], l_[i], u_[i], x_[i], d_[i], stpmax);
            }
        }
        // Without curvature information the length of d means little, so the first trial moves x
        // by a distance of at most 1: a dnorm of 50 gives stp = 0.02. When every variable has two
        // bounds the box limits the step already.
        double stp = iter == 0 && !boxed_ ? std::min(1.0 / dnorm, stpmax) : 1.0;
        copyVec(n_, x_, xOld_);
        copyVec(n_, g_, gOld_);
        const double fOld = f_;
        const double gdOld = dot(n_, g_, d_);
        LineSearch search;
        LineSearch::Task task = gdOld < 0.0 ? search.Start(f_, gdOld, stp, 0.0, stpmax) : LineSearch::Task::Error;
        int32_t evaluations = 0;
        while (task == LineSearch::Task::Evaluate && evaluations < kMaxLineEvaluations) {
            // Copying z instead of computing x + d lands variables exactly on their bounds.
            if (stp == 1.0)
                copyVec(n_, z_, x_);
            else
                for (int32_t i = 1; i <= n_; ++i)
                    x_[i] = stp * d_[i] + xOld_[i];
            callback_(x_, f_, g_, iter);
            ++evaluations;
            // An interruption leaves x and f at the trial point just evaluated, which need not be
            // the best one.
            if (stop_ && stop_())
                return 0;
            task = search.Next(f_, dot(n_, g_, d_), stp);
        }
        // The search failed or used up its evaluations, so x, g and f go back to the last accepted
        // point together. With pairs stored, the model may be at fault and steepest descent gets a
        // try.
        if (task == LineSearch::Task::Evaluate || task == LineSearch::Task::Error) {
            copyVec(n_, xOld_, x_);
            copyVec(n_, gOld_, g_);
            f_ = fOld;
            if (col_ == 0)
                return -2;
            ForgetCorrections();
            continue;
        }

        ++iter;
        gradNorm = ProjectedGradientNorm();
        if (gradNorm <= epsG)
            return 4;
        if (stp * dnorm <= epsX)
            return 2;
        // The floor of 1 makes the test absolute for small values. With epsF = 1e-6 a fall from
        // 200 by 1e-4 is below 2e-4 and stops the run.
        if (fOld - f_ <= epsF * std::max({std::fabs(fOld), std::fabs(f_), 1.0}))
            return 1;
        // A maxIts of 0 sets no limit.
        if (maxIts > 0 && iter > maxIts)
            return 5;

        // Correction pair, kept only with enough positive curvature.
        for (int32_t i = 1; i <= n_; ++i) {
            r_[i] = g_[i] - gOld_[i];
            t_[i] = x_[i] - xOld_[i];
        }
        // The step is stp·d, so yᵀs follows from the two slopes without another pass over the
        // pair.
        const double gd = dot(n_, g_, d_);
        const double sy = (gd - gdOld) * stp;
        // Skipping the pair keeps the older ones and the factor in wt_ valid. A product that is
        // not positive would break the square roots and divisions by the diagonal of sy_.
        if (sy <= kEpsMach * (-gdOld * stp))
            continue;
        StoreCorrection(t_, r_, sy);
        if (!FormT())
            ForgetCorrections();
    }
}

// The arrays need n + 1 entries because index 0 is unused, and m may not exceed n. Lower and upper
// bounds are compared only where both apply.
bool ValidArguments(int32_t n, int32_t m, const TReal1DArray& x, double epsG, double epsF, double epsX,
                    int32_t maxIts, const TInteger1DArray& nbd, const TReal1DArray& l, const TReal1DArray& u) {
    if (n < 1 || m < 1 || m > n || epsF < 0.0 || epsG < 0.0 || epsX < 0.0 || maxIts < 0)
        return false;
    const auto need = static_cast<size_t>(n) + 1;
    if (x.size() < need || nbd.size() < need || l.size() < need || u.size() < need)
        return false;
    for (int32_t i = 1; i <= n; ++i) {
        if (nbd[i] < 0 || nbd[i] > 3)
            return false;
        if (nbd[i] == kBothBounds && l[i] > u[i])
            return false;
    }
    return true;
}

} // namespace

// On refused arguments info is -1, and x and f stay untouched. Otherwise x serves as start and
// result, and is moved into its bounds before the first callback.
void MinimizeLBFGSB(int32_t n, int32_t m, TReal1DArray& x, double epsG, double epsF, double epsX, int32_t maxIts,
                    const TInteger1DArray& nbd, const TReal1DArray& l, const TReal1DArray& u, int32_t& info,
                    double& f, const TLBFGSBFunction& callback, const TLBFGSBStopHook& stop) {
    if (!ValidArguments(n, m, x, epsG, epsF, epsX, maxIts, nbd, l, u) || !callback) {
        info = -1;
        return;
    }
    Minimizer minimizer(n, m, x, f, nbd, l, u, callback, stop);
    info = minimizer.Run(epsG, epsF, epsX, maxIts);
}

// Covers the codes set by MinimizeLBFGSB and returned by Run; other values give an empty text.
std::string LBFGSBInfoText(int32_t info) {
    switch (info) {
    case -2:
        return "Unknown internal error";
    case -1:
        return "Wrong parameters were specified";
    case 0:
        return "Interrupted by user";
    case 1:
        return "Relative function decreasing is less or equal to EpsF";
    case 2:
        return "Step is less or equal to EpsX";
    case 4:
        return "Gradient norm is less or equal to EpsG";
    case 5:
        return "Number of iterations exceeds MaxIts";
    default:
        return "";
    }
}

} // namespace rz
