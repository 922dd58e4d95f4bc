/*
 * Fits sampled complex responses by partial fractions over one shared set of poles, with optional
 * constant and s terms. VectorFit checks the sizes, copies the matrices into a Problem, moves the
 * poles to the zeros of a scaling function σ, and then, with those poles fixed, solves for the
 * residues. One call makes one relocation pass, so a further pass needs another call with the
 * returned poles. Both solves are real least squares: a complex sample gives two rows and a
 * conjugate pair two real unknowns. The members of a pair must therefore stand next to each other
 * in the pole list, and the marks, basis columns and residues all follow that order.
 */
#include "linecable/fitting/VectorFit.h"

#include "numerics/MatrixFunctions.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace rz {
namespace {

using Cx = TComplex;
using CxRow = std::vector<Cx>;
using CxTable = std::vector<CxRow>; // [column][sample]

// Labels each pole by its place: 0 for a real pole, 1 for the first member of a conjugate pair, 2
// for the second. Only the order decides, since the two values are not compared as conjugates.
// Poles −1, −2+j3, −2−j3 give 0, 1, 2.
std::vector<int> Marks(const std::vector<Cx>& poles) {
    const int n = static_cast<int>(poles.size());
    std::vector<int> marks(n, 0);
    for (int m = 0; m < n; ++m) {
        if (poles[m].Im == 0.0)
            continue;
        if (m == 0) {
            marks[m] = 1;
        } else if (marks[m - 1] == 0 || marks[m - 1] == 2) {
            // After a real pole or a completed pair, a complex pole opens a new pair.
            marks[m] = 1;
            if (m + 1 < n)
                marks[m + 1] = 2;
        } else {
            marks[m] = 2;
        }
    }
    return marks;
}

// Columns of partial fractions over the samples, a pair as the real
// combinations 1/(s−a) + 1/(s−ā) and j/(s−a) − j/(s−ā); each column scaled
// by its factor row.
CxTable PartialFractions(const std::vector<Cx>& poles, const std::vector<int>& marks, const std::vector<Cx>& s,
                         const std::vector<const CxRow*>& factor) {
    // The real coefficients r1 and r2 of a pair's two columns stand for the conjugate residues r1
    // + j·r2 and r1 − j·r2. This keeps every unknown real and makes the fitted function conjugate
    // symmetric by construction.
    const size_t n = poles.size(), ns = s.size();
    CxTable phi(n, CxRow(ns));
    for (size_t m = 0; m < n; ++m) {
        // The second member's column was already filled along with the first's.
        if (marks[m] == 2)
            continue;
        const Cx a = poles[m];
        for (size_t k = 0; k < ns; ++k) {
            // A null factor row counts as 1. A pair takes the row of its first member for both
            // columns.
            const Cx u = factor[m] ? (*factor[m])[k] : Cx(1.0);
            const Cx p = u * (1.0 / (s[k] - a));
            if (marks[m] == 0) {
                phi[m][k] = p;
            } else {
                const Cx q = u * (1.0 / (s[k] - CConj(a)));
                phi[m][k] = p + q;
                if (m + 1 < n)
                    phi[m + 1][k] = Cx(0.0, 1.0) * p - Cx(0.0, 1.0) * q;
            }
        }
    }
    return phi;
}

// Writes a complex column as real parts in rows 0 to ns−1 and imaginary parts in rows ns to
// 2·ns−1. The sum of squares over these rows equals the sum of squared moduli, so a real solver
// minimises the complex error.
void PutSplit(Matrix& a, int col, const CxRow& v, int ns) {
    for (int k = 0; k < ns; ++k) {
        a.Re[k][col] = v[k].Re;
        a.Re[ns + k][col] = v[k].Im;
    }
}

// Column scaling to unit norm, solution, unscaling; back substitution when the
// system is square upper triangular already.
void SolveScaled(Matrix& aa, const Vector& bb, bool triangular, Vector& x) {
    // Basis columns can differ by many orders of magnitude, and unit norms keep the solve well
    // conditioned. Scaling a column by e makes its unknown 1/e times as large, so the solution is
    // multiplied by e at the end. Scaling columns leaves a triangular matrix triangular.
    std::vector<double> escale(aa.Cols, 1.0);
    for (int c = 0; c < aa.Cols; ++c) {
        double sq = 0.0;
        for (int r = 0; r < aa.Rows; ++r)
            sq += aa.Re[r][c] * aa.Re[r][c];
        escale[c] = 1.0 / std::sqrt(sq);
        for (int r = 0; r < aa.Rows; ++r)
            aa.Re[r][c] *= escale[c];
    }
    if (triangular)
        BackSubstitute(bb, aa, x);
    else
        SolveLeastSquares(bb, aa, x);
    for (int c = 0; c < x.Count && c < aa.Cols; ++c)
        x.Re[c] *= escale[c];
}

// Householder triangularization in place (R in the upper triangle of A),
// applying the same reflections to every right side so that each becomes
// Qᵀ·v. Only a block of R and the transformed right sides are needed, so the
// orthogonal factor itself is never formed. The reflections walk columns:
// they work on a column-major copy, whose columns lie in one block, with
// the same operations in the same order as on A's own rows.
void Triangularize(Matrix& a, std::vector<std::vector<double>>& rhs) {
    const int rows = a.Rows, cols = a.Cols;
    const std::size_t stride = static_cast<std::size_t>(rows);
    std::vector<double> byCol(stride * static_cast<std::size_t>(cols));
    for (int i = 0; i < rows; ++i) {
        const std::vector<double>& row = a.Re[i];
        for (int c = 0; c < cols; ++c)
            byCol[c * stride + i] = row[c];
    }
    std::vector<double> h(rows);
    // The last row has nothing beneath it to eliminate, so a square matrix needs one reflection
    // fewer than it has columns.
    for (int j = 0; j < std::min(rows - 1, cols); ++j) {
        const double* aj = byCol.data() + j * stride;
        double norm = 0.0;
        for (int i = j; i < rows; ++i)
            norm += aj[i] * aj[i];
        norm = std::sqrt(norm);
        if (norm == 0.0)
            continue;
        // Taking alpha with the sign opposite to the diagonal entry avoids cancellation in h[j].
        // For a column (3, 4) the norm is 5 and alpha −5, so h = (8, 4) and hh = 80; the dot
        // product is 40, f is 1, and the column becomes (−5, 0).
        const double alpha = aj[j] > 0.0 ? -norm : norm;
        for (int i = j; i < rows; ++i)
            h[i] = aj[i];
        h[j] -= alpha;
        double hh = 0.0;
        for (int i = j; i < rows; ++i)
            hh += h[i] * h[i];
        if (hh == 0.0)
            continue;
        // Applies v − 2·h·(h·v)/(h·h) to the entries from j down; earlier rows are finished and
        // stay as they are. The vector h is a copy, so column j can itself be reflected while h is
        // in use.
        const auto reflect = [&](double* v) {
            double dot = 0.0;
            for (int i = j; i < rows; ++i)
                dot += h[i] * v[i];
            const double f = 2.0 * dot / hh;
            for (int i = j; i < rows; ++i)
                v[i] -= f * h[i];
        };
        for (int c = j; c < cols; ++c)
            reflect(byCol.data() + c * stride);
        for (std::vector<double>& v : rhs)
            reflect(v.data());
    }
    // Entries below the diagonal come back as rounding residue rather than exact zeros, so callers
    // must read the upper triangle only.
    for (int i = 0; i < rows; ++i) {
        std::vector<double>& row = a.Re[i];
        for (int c = 0; c < cols; ++c)
            row[c] = byCol[c * stride + i];
    }
}

// Least-squares solution from a triangularized system: back substitution on
// the leading square block (−1e16 for a zero pivot, as the library does).
void SolveTriangular(const Matrix& r, const std::vector<double>& qtb, std::vector<double>& x) {
    const int n = r.Cols;
    x.assign(n, 0.0);
    for (int i = n - 1; i >= 0; --i) {
        double sum = qtb[i];
        for (int j = i + 1; j < n; ++j)
            sum -= r.Re[i][j] * x[j];
        // With fewer rows than columns, a missing diagonal counts as a zero pivot.
        const double d = i < r.Rows ? r.Re[i][i] : 0.0;
        x[i] = d == 0.0 ? -1e16 : sum / d;
    }
}

// Sort order for relocated poles: real poles first, then by modulus, then by angle. Conjugates
// have equal modulus, so the angle puts the negative-imaginary member first and keeps the pair
// together; ArrangeRelocatedPoles then flips the signs.
bool PoleBefore(Cx p, Cx q) {
    const bool pReal = std::fabs(p.Im) <= 1e-18, qReal = std::fabs(q.Im) <= 1e-18;
    if (pReal && q.Im != 0.0)
        return true;
    if (qReal && p.Im != 0.0)
        return false;
    const double mp = TComplex::Abs(p), mq = TComplex::Abs(q);
    if (mp != mq)
        return mp < mq;
    return std::atan2(p.Im, p.Re) < std::atan2(q.Im, q.Re);
}

// The inputs of one fit, copied out of the matrices: nc responses, ns samples, n poles. With
// `common` set, w has a single row that serves every response, so weights must be read through
// W().
struct Problem {
    int nc = 0, ns = 0, n = 0;
    bool common = true;
    std::vector<Cx> s;
    CxTable f;      // [response][sample]
    std::vector<std::vector<double>> w; // [weight row][sample]
    const std::vector<double>& W(int resp) const { return w[common ? 0 : resp]; }
};

// New poles: the zeros of σ from the relaxed (or, failing that, the
// non-relaxed) least-squares identification.
std::vector<Cx> RelocatePoles(const Problem& pb, const std::vector<Cx>& poles, const TVFOptions& opt) {
    const int n = pb.n, ns = pb.ns, nc = pb.nc, offs = opt.Asymp;
    const std::vector<int> marks = Marks(poles);
    std::vector<const CxRow*> none(n, nullptr);
    // Columns 0 to n−1 are the poles' fractions, column n the constant and column n+1, when
    // present, s. The constant is added even without asymptotic terms because σ needs it for its
    // own constant d.
    CxTable phi = PartialFractions(poles, marks, pb.s, none);
    phi.emplace_back(ns, Cx(1.0));
    if (opt.Asymp == 2)
        phi.push_back(pb.s);

    // Root of the weighted sum of squares of the data, divided by ns. It brings the extra row of
    // the relaxed system to the size of the data rows.
    double scale = 0.0;
    for (int r = 0; r < nc; ++r)
        for (int k = 0; k < ns; ++k) {
            const double wk = pb.W(r)[k];
            scale += TComplex::AbsSqr(pb.f[r][k]) * wk * wk;
        }
    scale = std::sqrt(scale) / ns;

    // Columns of the unknowns that belong to one response alone: the residues and asymptotic terms
    // of σ·f.
    auto fillLeft = [&](Matrix& a, int r) {
        const auto& w = pb.W(r);
        CxRow v(ns);
        for (int m = 0; m < n + offs; ++m) {
            for (int k = 0; k < ns; ++k)
                v[k] = w[k] * phi[m][k];
            PutSplit(a, m, v, ns);
        }
    };
    // Columns of σ's unknowns, shared by all responses, multiplied by −f so that each row states
    // (σ·f) − σ·f = 0. A count of n+1 includes σ's constant as an unknown; n leaves it out, and it
    // then moves to the right side.
    auto fillRight = [&](Matrix& a, int r, int count) {
        const auto& w = pb.W(r);
        CxRow v(ns);
        for (int m = 0; m < count; ++m) {
            for (int k = 0; k < ns; ++k)
                v[k] = -w[k] * phi[m][k] * pb.f[r][k];
            PutSplit(a, n + offs + m, v, ns);
        }
    };

    Vector x;
    double d = 0.0;
    bool haveD = false;
    if (opt.Relax != 0) {
        Matrix aa, an;
        Vector bb;
        // Triangularizing one response's system leaves a bottom-right block of n+1 rows that
        // involves σ's unknowns alone. Stacking these blocks gives a small system for σ without
        // ever solving for the residues of each response.
        aa.SetSize((n + 1) * nc, n + 1, false);
        bb.SetSize((n + 1) * nc, false);
        for (int r = 0; r < nc; ++r) {
            const bool lastResp = r == nc - 1;
            an.SetSize(2 * ns + (lastResp ? 1 : 0), 2 * n + offs + 1, false);
            an.Fill(0.0);
            fillLeft(an, r);
            fillRight(an, r, n + 1);
            if (lastResp)
                for (int m = 0; m <= n; ++m) {
                    double sum = 0.0;
                    for (int k = 0; k < ns; ++k)
                        sum += phi[m][k].Re;
                    // Without this row σ = 0 would solve the homogeneous system. It asks that the
                    // real part of σ, summed over the samples, equal ns, which is an average of 1.
                    // It is added once, to the last response, with both sides multiplied by
                    // `scale`.
                    an.Re[2 * ns][n + offs + m] = scale * sum;
                }
            // Qᵀ·e_last gives the last row of Q, the right side of the integral condition.
            std::vector<std::vector<double>> lastRow(1, std::vector<double>(an.Rows, 0.0));
            lastRow[0].back() = 1.0;
            Triangularize(an, lastRow);
            for (int i = 0; i <= n; ++i)
                for (int j = i; j <= n; ++j)
                    aa.Re[(n + 1) * r + i][j] = an.Get(n + offs + i, n + offs + j);
            if (lastResp)
                for (int i = 0; i <= n; ++i)
                    bb.Re[(n + 1) * r + i] = ns * scale * lastRow[0][n + offs + i];
        }
        // With one response the stacked matrix is a single upper triangular block, so back
        // substitution is enough.
        SolveScaled(aa, bb, nc == 1, x);
        d = x.Get(n);
        haveD = true;
    }
    const double ad = std::fabs(d);
    // Falls back to a fixed constant when relaxation is off or its d is too small, too large or
    // not a number, because the zeros below are found by dividing by d. An out-of-range d is
    // clamped to ±1e−18 or ±1e18 with its sign kept; otherwise the constant is 1.
    if (opt.Relax != 1 || !haveD || ad < 1e-18 || ad > 1e18 || std::isnan(d)) {
        double dnew = 1.0;
        if (opt.Relax == 1 && d != 0.0 && !std::isnan(d)) {
            if (ad < 1e-18)
                dnew = std::copysign(1e-18, d);
            else if (ad > 1e18)
                dnew = std::copysign(1e18, d);
        }
        Matrix aa, an;
        Vector bb;
        aa.SetSize(n * nc, n, false);
        bb.SetSize(n * nc, false);
        std::vector<std::vector<double>> rhs(1, std::vector<double>(2 * ns));
        std::vector<double>& b = rhs[0];
        for (int r = 0; r < nc; ++r) {
            an.SetSize(2 * ns, 2 * n + offs, false);
            an.Fill(0.0);
            fillLeft(an, r);
            fillRight(an, r, n);
            const auto& w = pb.W(r);
            for (int k = 0; k < ns; ++k) {
                // The known part of σ times the data forms the right side. Triangularize
                // overwrites b, so it is filled anew for each response.
                b[k] = dnew * w[k] * pb.f[r][k].Re;
                b[ns + k] = dnew * w[k] * pb.f[r][k].Im;
            }
            Triangularize(an, rhs);
            for (int i = 0; i < n; ++i) {
                for (int j = i; j < n; ++j)
                    aa.Re[n * r + i][j] = an.Get(n + offs + i, n + offs + j);
                bb.Re[n * r + i] = b[n + offs + i];
            }
        }
        SolveScaled(aa, bb, nc == 1, x);
        d = dnew;
    }

    // The zeros of σ = d + Σ c·φ are the eigenvalues of Λ − β·cᵀ/d, where Λ holds the current
    // poles. For one real pole −1 with c = 3 and d = 1 this gives −1 − 3 = −4, the point where 1 +
    // 3/(s+1) vanishes.
    Matrix lam;
    lam.SetSize(n, n, false);
    lam.Fill(0.0);
    std::vector<double> beta(n, 0.0);
    for (int m = 0; m < n;) {
        const Cx a = poles[m];
        if (std::fabs(a.Im) <= 1e-18 || m + 1 == n) {
            lam.Re[m][m] = a.Re;
            beta[m] = 1.0;
            m += 1;
        } else {
            // A pair becomes a real 2×2 block with input (2, 0), which reproduces exactly the two
            // real combinations built by PartialFractions. The matrix stays real, so its complex
            // eigenvalues come in conjugate pairs.
            lam.Re[m][m] = lam.Re[m + 1][m + 1] = a.Re;
            lam.Re[m][m + 1] = a.Im;
            lam.Re[m + 1][m] = -a.Im;
            beta[m] = 2.0;
            m += 2;
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            lam.Re[i][j] -= beta[i] * x.Get(j) / d;
    Vector zeros;
    MatrixEigenvalues(lam, zeros);
    std::vector<Cx> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = zeros.GetC(i);
    ArrangeRelocatedPoles(out, opt);
    return out;
}

// Residues and asymptotic terms for fixed poles; fills SER.C, D, E and Fit.
void IdentifyResidues(const Problem& pb, const std::vector<Cx>& poles, const CxTable& factors,
                      const TVFOptions& opt, Matrix& fit, double& rmsErr, TSER& ser) {
    const int n = pb.n, ns = pb.ns, nc = pb.nc;
    const int cols = n + (opt.Asymp >= 1 ? 1 : 0) + (opt.Asymp == 2 ? 1 : 0);
    const std::vector<int> marks = Marks(poles);
    std::vector<CxRow> u(n);
    std::vector<const CxRow*> ptr(n);
    for (int m = 0; m < n; ++m) {
        // A common weight is folded into the factors here, so the basis columns are already
        // weighted. Separate weights are applied per response in `build`; doing both would weight
        // twice.
        u[m] = factors[m];
        if (pb.common)
            for (int k = 0; k < ns; ++k)
                u[m][k] = pb.w[0][k] * u[m][k];
        ptr[m] = &u[m];
    }
    const CxTable psi = PartialFractions(poles, marks, pb.s, ptr);

    Matrix res;
    res.SetSize(nc, std::max(cols, 1), false);
    res.Fill(0.0);
    auto build = [&](Matrix& a, const std::vector<double>* w) {
        a.SetSize(2 * ns, cols, false);
        a.Fill(0.0);
        const auto& wa = w ? *w : pb.w[0];
        CxRow v(ns);
        for (int m = 0; m < n; ++m) {
            for (int k = 0; k < ns; ++k)
                v[k] = w ? (*w)[k] * psi[m][k] : psi[m][k];
            PutSplit(a, m, v, ns);
        }
        // The constant term is real, so it fills only the real-part rows; the imaginary rows stay
        // zero from the fill above.
        if (opt.Asymp >= 1)
            for (int k = 0; k < ns; ++k)
                a.Re[k][n] = wa[k];
        if (opt.Asymp == 2) {
            for (int k = 0; k < ns; ++k)
                v[k] = wa[k] * pb.s[k];
            PutSplit(a, n + 1, v, ns);
        }
        // Unlike in SolveScaled, this holds the norms themselves, so `store` divides by them.
        std::vector<double> escale(cols);
        for (int c = 0; c < cols; ++c) {
            double sq = 0.0;
            for (int r = 0; r < a.Rows; ++r)
                sq += a.Re[r][c] * a.Re[r][c];
            escale[c] = std::sqrt(sq);
            for (int r = 0; r < a.Rows; ++r)
                a.Re[r][c] /= escale[c];
        }
        return escale;
    };
    // Right sides [Re; Im] of w ⊙ F(r, :), one per response.
    auto rightSide = [&](int r) {
        const auto& w = pb.W(r);
        std::vector<double> b(2 * ns);
        for (int k = 0; k < ns; ++k) {
            b[k] = w[k] * pb.f[r][k].Re;
            b[ns + k] = w[k] * pb.f[r][k].Im;
        }
        return b;
    };
    auto store = [&](const Matrix& a, const std::vector<double>& escale, const std::vector<double>& qtb, int r) {
        std::vector<double> x;
        SolveTriangular(a, qtb, x);
        for (int c = 0; c < cols; ++c)
            res.Re[r][c] = x[c] / escale[c];
    };
    Matrix a;
    if (pb.common) {
        // One factorization serves every response.
        const std::vector<double> escale = build(a, nullptr);
        std::vector<std::vector<double>> rhs;
        for (int r = 0; r < nc; ++r)
            rhs.push_back(rightSide(r));
        // The matrix depends only on poles, factors and weight, so with a common weight all right
        // sides go through the same reflections at once.
        Triangularize(a, rhs);
        for (int r = 0; r < nc; ++r)
            store(a, escale, rhs[r], r);
    } else {
        for (int r = 0; r < nc; ++r) {
            const std::vector<double> escale = build(a, &pb.w[r]);
            std::vector<std::vector<double>> rhs(1, rightSide(r));
            Triangularize(a, rhs);
            store(a, escale, rhs[0], r);
        }
    }

    ser.C.SetSize(nc, n, true);
    ser.D.SetSize(nc, false);
    ser.E.SetSize(nc, false);
    ser.D.Fill(0.0);
    ser.E.Fill(0.0);
    for (int r = 0; r < nc; ++r) {
        for (int m = 0; m < n; ++m)
            ser.C.PutC(r, m, {res.Re[r][m], 0.0});
        // Every coefficient was first stored as a real residue; the two entries of a pair are now
        // replaced by the conjugate residues they encode.
        for (int m = 0; m + 1 < n; ++m)
            if (marks[m] == 1) {
                const double r1 = res.Re[r][m], r2 = res.Re[r][m + 1];
                ser.C.PutC(r, m, {r1, r2});
                ser.C.PutC(r, m + 1, {r1, -r2});
            }
        if (opt.Asymp >= 1)
            ser.D.Re[r] = res.Re[r][n];
        if (opt.Asymp == 2)
            ser.E.Re[r] = res.Re[r][n + 1];
    }

    // The fit is evaluated from the stored complex residues, without weights. The factors multiply
    // the pole terms but not D or E. The error is the root mean square over all nc·ns samples,
    // also unweighted.
    fit.SetSize(nc, ns, true);
    double sq = 0.0;
    for (int r = 0; r < nc; ++r)
        for (int k = 0; k < ns; ++k) {
            Cx v = opt.Asymp >= 1 ? Cx(ser.D.Re[r]) : Cx(0.0);
            if (opt.Asymp == 2)
                v = v + pb.s[k] * ser.E.Re[r];
            for (int m = 0; m < n; ++m)
                v = v + ser.C.GetC(r, m) * factors[m][k] * (1.0 / (pb.s[k] - poles[m]));
            fit.PutC(r, k, v);
            sq += TComplex::AbsSqr(v - pb.f[r][k]);
        }
    rmsErr = std::sqrt(sq / (static_cast<double>(nc) * ns));
}

} // namespace

// Gives callers the same 0, 1, 2 labels as the fit uses, stored as real numbers.
void MarkComplexPoles(const Vector& poles, Vector& marks) {
    std::vector<Cx> p(poles.Count);
    for (int i = 0; i < poles.Count; ++i)
        p[i] = poles.GetC(i);
    const std::vector<int> m = Marks(p);
    marks.SetSize(poles.Count, false);
    for (int i = 0; i < poles.Count; ++i)
        marks.Re[i] = m[i];
}

// Brings relocated poles into the form the next pass and the residue step expect. With Stable set
// to 1, poles in the right half plane are mirrored first: 3 + j4 becomes −3 + j4, with its modulus
// unchanged.
void ArrangeRelocatedPoles(std::vector<TComplex>& poles, const TVFOptions& options) {
    const size_t n = poles.size();
    if (options.Stable == 1)
        for (Cx& a : poles)
            a.Re = -std::fabs(a.Re);
    for (size_t pass = 0; pass < n; ++pass)
        for (size_t j = 0; j + 1 < n; ++j)
            if (PoleBefore(poles[j + 1], poles[j]))
                std::swap(poles[j], poles[j + 1]);
    // The sort left the negative-imaginary member of each pair first, so conjugating all poles
    // puts the positive one first. The set of poles is unchanged because pairs are complete.
    for (Cx& a : poles)
        a.Im = -a.Im;
    if (options.RealPoles == 1)
        for (size_t m = 0; m < n;) {
            if (poles[m].Im == 0.0 || m + 1 == n) {
                ++m;
                continue;
            }
            // A pole of small modulus splits by half its modulus so both stay negative.
            const double rho = TComplex::Abs(poles[m]);
            // The two real poles replacing a pair must differ, or their basis columns would
            // coincide. A modulus of 5 gives −4.99 and −5.01; a modulus of 0.004 gives −0.002 and
            // −0.006.
            const double delta = rho > 0.01 ? 0.01 : rho / 2.0;
            poles[m] = {-rho + delta, 0.0};
            poles[m + 1] = {-TComplex::Abs(poles[m + 1]) - delta, 0.0};
            m += 2;
        }
}

bool VectorFit(const Matrix& f, const Matrix& weight, const Matrix& factors, Matrix& fit, const Vector& s,
               Vector& poles, double& rmsErr, TSER& ser, const TVFOptions& options, FitServices& services) {
    // A first sample at s = 0 would divide by zero in 1/(s − a) for a pole at 0, so a zero among
    // the first two poles is moved away. This precedes the size checks, so `poles` may have
    // changed even when the call returns false.
    if (s.Count > 0 && s.GetC(0) == Cx(0.0) && poles.Count >= 2) {
        poles.MakeComplex();
        const bool z0 = poles.GetC(0) == Cx(0.0), z1 = poles.GetC(1) == Cx(0.0);
        if (z0 && !z1)
            poles.PutC(0, {-1.0, 0.0});
        else if (z1 && !z0)
            poles.PutC(1, {-1.0, 0.0});
        else if (z0 && z1) {
            poles.PutC(0, {-1.0, 10.0});
            poles.PutC(1, {-1.0, -10.0});
        }
    }
    rmsErr = 0.0;
    if (s.Count != f.Cols) {
        services.ErrorMessage("Error in vectfit3.m!!! ==> Second dimension of f does not match length of s.");
        return false;
    }
    if (s.Count != weight.Cols) {
        services.ErrorMessage("Error in vectfit3.m!!! ==> Second dimension of weight does not match length of s.");
        return false;
    }
    if (weight.Rows != 1 && weight.Rows != f.Rows) {
        services.ErrorMessage(
            "Error in vectfit3.m!!! ==> First dimension of weight is neither 1 nor matches first dimension of f.");
        return false;
    }

    // Each sample gives two real equations; the relocation reads the block of
    // σ's residues below the poles' and asymptotes' rows, and the residue
    // identification solves for every pole and asymptote.
    const int64_t equations = 2 * static_cast<int64_t>(s.Count);
    const int64_t offs = options.Asymp;
    const int64_t unknowns = options.SkipPole != 1 && poles.Count > 0 ? 2 * static_cast<int64_t>(poles.Count) + offs + 1
                                                                     : static_cast<int64_t>(poles.Count) + offs;
    // With 10 poles and one asymptotic term, relocation has 2·10 + 1 + 1 = 22 unknowns and needs
    // 11 samples. The residue step alone has 11 unknowns and needs 6.
    if (equations < unknowns) {
        services.ErrorMessage("Vector fitting of " + std::to_string(poles.Count) + " poles needs more than " +
                              std::to_string(s.Count) + " frequencies.");
        return false;
    }

    Problem pb;
    pb.nc = f.Rows;
    pb.ns = s.Count;
    pb.n = poles.Count;
    pb.common = weight.Rows == 1;
    pb.s.resize(pb.ns);
    for (int k = 0; k < pb.ns; ++k)
        pb.s[k] = s.GetC(k);
    pb.f.assign(pb.nc, CxRow(pb.ns));
    for (int r = 0; r < pb.nc; ++r)
        for (int k = 0; k < pb.ns; ++k)
            pb.f[r][k] = f.GetC(r, k);
    pb.w.assign(weight.Rows, std::vector<double>(pb.ns));
    for (int r = 0; r < weight.Rows; ++r)
        for (int k = 0; k < pb.ns; ++k)
            pb.w[r][k] = weight.Get(r, k);

    std::vector<Cx> p(pb.n);
    for (int i = 0; i < pb.n; ++i)
        p[i] = poles.GetC(i);
    // The relocation ignores `factors` and uses the plain fractions. The number of poles stays the
    // same, but their order may not.
    if (options.SkipPole != 1 && pb.n > 0) {
        p = RelocatePoles(pb, p, options);
        poles.SetSize(pb.n, true);
        for (int i = 0; i < pb.n; ++i)
            poles.PutC(i, p[i]);
    }
    if (options.SkipRes != 1) {
        // Row m of `factors` goes with pole m after relocation and sorting. The solve uses the
        // first member's row for a whole pair while the fit reads each member's own, so the two
        // rows must be equal for the fit to match the solution.
        CxTable g(pb.n, CxRow(pb.ns));
        for (int m = 0; m < pb.n; ++m)
            for (int k = 0; k < pb.ns; ++k)
                g[m][k] = factors.GetC(m, k);
        IdentifyResidues(pb, p, g, options, fit, rmsErr, ser);
    } else {
        // Skipping the residues clears the model terms at whatever size they already have and
        // leaves `fit` untouched; the zero error then says nothing about the quality of the poles.
        for (int r = 0; r < ser.C.Rows; ++r)
            for (int c = 0; c < ser.C.Cols; ++c)
                ser.C.PutC(r, c, Cx(0.0));
        ser.D.Fill(0.0);
        ser.E.Fill(0.0);
        rmsErr = 0.0;
    }
    // A holds the poles on its diagonal and B is all ones, so with unit factors the model reads
    // C·(s·I − A)⁻¹·B + D + s·E.
    ser.A.SetSize(pb.n, pb.n, true);
    ser.A.Fill(0.0);
    for (int i = 0; i < pb.n; ++i)
        ser.A.PutC(i, i, p[i]);
    ser.B.SetSize(pb.n, false);
    ser.B.Fill(1.0);
    return true;
}

// Fits with every factor equal to 1. The factor table is sized from the starting poles, which
// holds because relocation keeps their number.
bool VectorFitPlain(const Matrix& f, const Matrix& weight, Matrix& fit, const Vector& s, Vector& poles,
                    double& rmsErr, TSER& ser, const TVFOptions& options, FitServices& services) {
    Matrix factors;
    factors.SetSize(poles.Count, s.Count, true);
    factors.FillComplex(Cx(1.0));
    return VectorFit(f, weight, factors, fit, s, poles, rmsErr, ser, options, services);
}

} // namespace rz
