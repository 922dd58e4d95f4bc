/*
 * Corrects a solved network step for elements whose port currents disagree with what the solution
 * took. Settle gathers the elements' mismatches into one list of ports, keeps the network's
 * response to a unit current at each port, and solves a small dense system for the currents to
 * add. These go into the solution, the right-hand side and back to the elements. The step must be
 * solved first, with y still holding its factors.
 */
#include "solver/PortCorrection.h"

#include "solver/SolverComp.h"

#include <cmath>
#include <cstddef>

namespace rz::solver {
namespace {

double At(const TVector& v, int32_t row) { return row >= 0 ? v.GetValue(row) : 0.0; }

// A side on ground has a negative row and is skipped, so a current from ground into row 3 changes
// row 3 alone.
void Inject(TVector& v, int32_t into, int32_t from, double current) {
    if (into >= 0)
        v.SetValue(into, v.GetValue(into) + current);
    if (from >= 0)
        v.SetValue(from, v.GetValue(from) - current);
}

// x := a⁻¹·x by elimination with partial pivoting (a is n × n, row-major,
// overwritten); false when a pivot vanishes.
bool SolveDense(std::vector<double>& a, std::vector<double>& x, std::size_t n) {
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c]))
                p = r;
        // The comparison is negated so that a NaN pivot is refused along with a zero one.
        if (!(std::fabs(a[p * n + c]) > 0))
            return false;
        if (p != c) {
            for (std::size_t k = 0; k < n; ++k)
                std::swap(a[c * n + k], a[p * n + k]);
            std::swap(x[c], x[p]);
        }
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r * n + c] / a[c * n + c];
            if (f == 0)
                continue;
            for (std::size_t k = c; k < n; ++k)
                a[r * n + k] -= f * a[c * n + k];
            x[r] -= f * x[c];
        }
    }
    for (std::size_t c = n; c-- > 0;) {
        double s = x[c];
        for (std::size_t k = c + 1; k < n; ++k)
            s -= a[c * n + k] * x[k];
        x[c] = s / a[c * n + c];
    }
    return true;
}

} // namespace

void TPortCorrection::Settle(TSparseMatrix& y, TVector& x, TVector& b) {
    // Each element's mismatch and slope, one block per element.
    std::vector<double> delta;
    std::vector<std::size_t> first; // each element's first port
    std::vector<std::size_t> count;
    std::vector<int32_t> into, from;
    std::vector<std::vector<double>> slopes;
    bool any = false;
    for (TSolverComp* e : elements_) {
        scratch_.Into.clear();
        scratch_.From.clear();
        scratch_.Delta.clear();
        scratch_.Slope.clear();
        first.push_back(delta.size());
        if (e->PortMismatch(x, scratch_)) {
            for (double d : scratch_.Delta)
                any = any || d != 0;
            into.insert(into.end(), scratch_.Into.begin(), scratch_.Into.end());
            from.insert(from.end(), scratch_.From.begin(), scratch_.From.end());
            delta.insert(delta.end(), scratch_.Delta.begin(), scratch_.Delta.end());
        }
        // An element that reports no mismatch gets a count of 0, which keeps first, count and
        // slopes in step with elements_.
        count.push_back(delta.size() - first.back());
        slopes.push_back(scratch_.Slope);
    }
    if (!any)
        return;
    const std::size_t n = delta.size();
    const int64_t factorings = y.Counts().full + y.Counts().numeric;
    // The responses depend only on the factors and the port rows, so steps that change neither
    // reuse them and save one solve per port.
    if (factorings != factorings_ || into != into_ || from != from_) {
        into_ = into;
        from_ = from;
        responses_.assign(n, TVector());
        TVector unit(y.Dim(), false);
        for (std::size_t k = 0; k < n; ++k) {
            unit.Clear();
            unit.SetSize(y.Dim(), false);
            Inject(unit, into[k], from[k], 1);
            y.Solve(unit, responses_[k], kNoRowChanged);
        }
        factorings_ = factorings;
    }
    // The ports' voltages answer a current J added at them by Z·J; each
    // element's difference moves with them by its slope S. The added
    // currents are the differences at the voltages they give:
    // J = Δ + S·Z·J, so (I − S·Z)·J = Δ.
    std::vector<double> m(n * n, 0.0);
    for (std::size_t r = 0; r < n; ++r)
        m[r * n + r] = 1;
    for (std::size_t e = 0; e < elements_.size(); ++e) {
        const std::size_t f = first[e], c = count[e];
        // Without a full c × c slope the element's rows stay those of the identity, and its J is
        // simply its Δ.
        if (slopes[e].size() != c * c)
            continue;
        for (std::size_t r = 0; r < c; ++r)
            for (std::size_t k = 0; k < n; ++k) {
                double sz = 0;
                for (std::size_t j = 0; j < c; ++j)
                    sz += slopes[e][r * c + j] *
                          (At(responses_[k], into[f + j]) - At(responses_[k], from[f + j]));
                m[(f + r) * n + k] -= sz;
            }
    }
    std::vector<double> j = delta;
    // With one port, S = -0.5, Z = 2 and Δ = 3, m is 2 and J is 1.5, which equals 3 - 0.5·2·1.5. x
    // and b are still untouched here, so a vanished pivot leaves the step as it was solved.
    if (!SolveDense(m, j, n))
        return;
    for (std::size_t k = 0; k < n; ++k) {
        if (j[k] == 0)
            continue;
        x.AddScaled(responses_[k], j[k]);
        Inject(b, into[k], from[k], j[k]);
    }
    // An element whose own Δ was 0 is told as well, since currents at other ports can give it a J.
    for (std::size_t e = 0; e < elements_.size(); ++e)
        if (count[e] > 0)
            elements_[e]->TakePortCorrection(j.data() + first[e], count[e]);
}

} // namespace rz::solver
