/*
 * Finds the bases in which coupled conductors split into independent modes, keeps those modes in
 * order along a frequency sweep, and turns modal residues back into phase quantities. Balanced
 * sections get fixed matrices with closed-form eigenvalues, while the lossless cable basis comes
 * from a Cholesky factor and a symmetric eigenproblem. The tracker works on eigenvectors it is
 * given, and a sweep has to pass it the already ordered matrix of the neighbouring step. The phase
 * angle and the starting poles need only a logarithmic frequency grid or its limits, not the
 * matrices.
 */
#include "linecable/fitting/ModalDecomposition.h"

#include "numerics/NumberText.h"
#include "numerics/SymmetricSpread.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace rz {
namespace {

// |Σₖ conj(A(k, ca))·B(k, cb)| − 1, in modulus: 0 for the same unit vector.
double ColumnMismatch(const TMatrix& a, int32_t ca, const TMatrix& b, int32_t cb) {
    TComplex s;
    for (int32_t k = 0; k < a.Rows; ++k)
        s = s + CConj(a.GetComplex(k, ca)) * b.GetComplex(k, cb);
    // The modulus drops a common phase factor, so x and −x count as the same column, while
    // orthogonal columns give 1. Nothing is normalised here, so both columns must already have
    // unit length.
    return std::fabs(s.Modulus() - 1.0);
}

void SetReal(TMatrix& t, int32_t r, int32_t c, double x) { t.SetComplex(r, c, {x, 0.0}); }

// Columns 0 and 1 are the sum and the difference of two three-phase circuits; 2 and 3 act within
// the first circuit, 4 and 5 within the second. All have unit length, for example (1 + 1 + 4) / 6
// = 1 for column 3. Zero entries of columns 2 to 5 are not written.
void SixPhaseMatrix(TMatrix& t) {
    const double r3 = std::sqrt(3.0);
    const double k = 1.0 / std::sqrt(6.0);
    for (int32_t i = 0; i < 6; ++i) {
        SetReal(t, i, 0, k);
        SetReal(t, i, 1, i < 3 ? k : -k);
    }
    SetReal(t, 0, 2, r3 * k);
    SetReal(t, 1, 2, -r3 * k);
    SetReal(t, 0, 3, k);
    SetReal(t, 1, 3, k);
    SetReal(t, 2, 3, -2.0 * k);
    SetReal(t, 3, 4, r3 * k);
    SetReal(t, 4, 4, -r3 * k);
    SetReal(t, 3, 5, k);
    SetReal(t, 4, 5, k);
    SetReal(t, 5, 5, -2.0 * k);
}

void NinePhaseMatrix(TMatrix& t) {
    // (row, column, value) of the entries that are not zero, columns 1 … 8.
    struct Entry {
        int r, c;
        double v;
    };
    // Columns 1 and 2 set the third and the second circuit against the first; the other six each
    // set two phases of one circuit against each other. The columns are neither of unit length nor
    // all orthogonal (1 and 2 have the product 3), so the transpose cannot stand in for the
    // inverse.
    static constexpr Entry entries[] = {
        {0, 1, -1}, {1, 1, -1}, {2, 1, -1}, {6, 1, 1}, {7, 1, 1}, {8, 1, 1},   {0, 2, -1}, {1, 2, -1}, {2, 2, -1},
        {3, 2, 1},  {4, 2, 1},  {5, 2, 1},  {6, 3, -1}, {8, 3, 1}, {6, 4, -1}, {7, 4, 1},  {3, 5, -1}, {5, 5, 1},
        {3, 6, -1}, {4, 6, 1},  {0, 7, -1}, {2, 7, 1},  {0, 8, -1}, {1, 8, 1}};
    for (int32_t i = 0; i < 9; ++i)
        SetReal(t, i, 0, 1.0);
    for (const Entry& e : entries)
        SetReal(t, e.r, e.c, e.v);
}

// Column j sets the first j phases against phase j. Its entries sum to zero, and j ones with one
// −j have the length √(j(j + 1)): column 2 of three phases is (1, 1, −2) / √6.
void TransposedMatrix(TMatrix& t, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        SetReal(t, i, 0, 1.0 / std::sqrt(static_cast<double>(n)));
    for (int32_t j = 1; j < n; ++j) {
        const double k = j;
        const double norm = std::sqrt(k * (k + 1.0));
        for (int32_t i = 0; i < n; ++i)
            SetReal(t, i, j, i < j ? 1.0 / norm : (i == j ? -k / norm : 0.0));
    }
}

} // namespace

void CalcTransformationMatrix(const TMatrix& z, const TMatrix& y, TMatrix& t, uint8_t mode, TVector& lambda) {
    const int32_t n = t.Rows;
    if (n <= 0)
        return;
    t.MakeComplex();
    // A longer vector keeps its size, and just its first n elements are set.
    if (lambda.Count < n)
        lambda.SetSize(n, true);
    lambda.MakeComplex();
    // Three entries stand for the whole matrix: self, mutual within a circuit, and mutual to phase
    // 4, which lies in the second circuit. The result therefore holds only for matrices already
    // balanced in that pattern.
    const TComplex zs = z.GetComplex(0, 0), zm = z.GetComplex(0, 1), zc = z.GetComplex(0, 4);
    const TComplex ys = y.GetComplex(0, 0), ym = y.GetComplex(0, 1), yc = y.GetComplex(0, 4);
    // For a column whose entries sum to zero within each circuit, the mutual terms leave just self
    // minus mutual.
    const TComplex aerial = (zs - zm) * (ys - ym);
    if (mode == 2 && n == 6) {
        SixPhaseMatrix(t);
        // With equal currents a phase sees itself, two neighbours in its circuit and three phases
        // of the other one; when the circuits oppose each other, the 3·zc term changes sign.
        lambda.SetComplex(0, (zs + 2.0 * zm + 3.0 * zc) * (ys + 2.0 * ym + 3.0 * yc));
        lambda.SetComplex(1, (zs + 2.0 * zm - 3.0 * zc) * (ys + 2.0 * ym - 3.0 * yc));
        for (int32_t i = 2; i < 6; ++i)
            lambda.SetComplex(i, aerial);
    } else if (mode == 2 && n == 9) {
        NinePhaseMatrix(t);
        // Here six phases lie in the other two circuits, hence 6·zc. In the circuit modes one
        // circuit opposes another and the third carries nothing, which leaves −3·zc.
        lambda.SetComplex(0, (zs + 2.0 * zm + 6.0 * zc) * (ys + 2.0 * ym + 6.0 * yc));
        const TComplex circuit = (zs + 2.0 * zm - 3.0 * zc) * (ys + 2.0 * ym - 3.0 * yc);
        lambda.SetComplex(1, circuit);
        lambda.SetComplex(2, circuit);
        for (int32_t i = 3; i < 9; ++i)
            lambda.SetComplex(i, aerial);
    } else {
        TransposedMatrix(t, n);
        if (n == 1) {
            lambda.SetComplex(0, zs * ys);
            return;
        }
        const double m = n - 1;
        lambda.SetComplex(0, (zs + m * zm) * (ys + m * ym));
        for (int32_t i = 1; i < n; ++i)
            lambda.SetComplex(i, aerial);
    }
}

// Greedy matching: column i of tPrev is compared with columns i onward of T, and the winner is
// swapped into place i. Earlier columns are settled and not looked at again, so each column of T
// is used at most once.
void TrackEigenvalues(TMatrix& t, const TMatrix& tPrev, const TMatrix& a, double freq, int32_t index, bool resolve,
                      TVector& lambda, FitServices& services) {
    const int32_t n = t.Rows;
    for (int32_t i = 0; i < tPrev.Cols; ++i) {
        double best = 1e6;
        int32_t bestCol = i;
        for (int32_t c = i; c < t.Cols; ++c) {
            const double d = ColumnMismatch(t, c, tPrev, i);
            if (d < best) {
                best = d;
                bestCol = c;
            }
            if (best < 1e-10)
                break;
        }
        if (best > 0.1 && resolve) {
            TMatrix repaired;
            repaired.Assign(t);
            repaired.MakeComplex();
            bool used = false;
            for (int32_t c = i; c < t.Cols; ++c) {
                const TComplex lam = lambda.GetComplex(c);
                bool replaced = false;
                // Column k of A − λI is what that matrix makes of the k-th unit vector. When it is
                // nearly zero, entry k of the eigenvector is free, so the value from the previous
                // step may be put there.
                for (int32_t k = 0; k < a.Cols; ++k) {
                    double sq = 0.0;
                    for (int32_t r = 0; r < a.Rows; ++r) {
                        TComplex b = a.GetComplex(r, k);
                        if (r == k)
                            b = b - lam;
                        sq += TComplex::AbsSqr(b);
                    }
                    if (std::sqrt(sq) < 1e-5) {
                        repaired.SetComplex(k, c, tPrev.GetComplex(k, i));
                        replaced = true;
                    }
                }
                if (!replaced)
                    continue;
                // The mismatch is only meaningful for unit columns, and the replaced entry has
                // changed the length.
                double len = 0.0;
                for (int32_t r = 0; r < n; ++r)
                    len += TComplex::AbsSqr(repaired.GetComplex(r, c));
                len = std::sqrt(len);
                if (len > 0.0)
                    for (int32_t r = 0; r < n; ++r)
                        repaired.SetComplex(r, c, repaired.GetComplex(r, c) / len);
                const double d = ColumnMismatch(repaired, c, tPrev, i);
                if (d < best) {
                    best = d;
                    bestCol = c;
                    used = true;
                }
            }
            // Repairs are tried on a copy, so T changes only when a repaired column beats the best
            // match found so far.
            if (used) {
                t.MakeComplex();
                for (int32_t r = 0; r < n; ++r)
                    t.SetComplex(r, bestCol, repaired.GetComplex(r, bestCol));
            }
            // The message does not stop the work: the best candidate still takes place i.
            if (best > 0.5)
                services.ErrorMessage("Eigenvalue switchover unresolved at (" + std::to_string(index) + ") "
                                      + numtext::General15(freq) + " Hz");
        }
        // Eigenvalue and eigenvector must move together, or Lambda would belong to the wrong
        // modes.
        if (bestCol != i) {
            t.SwapColumns(i, bestCol);
            lambda.Swap(i, bestCol);
        }
    }
}

// Bode's gain-phase relation: π/2 times the log-log slope of |H| at the frequency, plus an
// integral of how far the slope elsewhere departs from it. For |H| falling as 1/f the slope is −1
// throughout, the integral vanishes and the phase is −π/2. Too few samples or an index outside the
// grid give 0.
double MinimumPhaseAngle(const Vector& h, const Vector& freq, int32_t index) {
    const int32_t n = freq.Count;
    if (n < 2 || h.Count < 2 || index < 0 || index >= n)
        return 0.0;
    // Decades per step, assuming even logarithmic spacing: 61 points from 1 Hz to 1 MHz give 6 /
    // 60 = 0.1.
    const double du = std::log10(freq.Get(n - 1) / freq.Get(0)) / (n - 1);
    const int32_t count = std::min(n, h.Count);
    int32_t last = count - 1;
    for (int32_t i = 0; i < count; ++i) {
        const double m = h.GetC(i).Modulus();
        // Written as a negation so that a NaN also ends the usable range.
        if (!(m >= 1e-8)) {
            last = i - 1;
            break;
        }
    }
    // Fewer than two usable samples give no slope at all.
    if (last < 1)
        return 0.0;
    // Slope a lies between samples a and a + 1, so samples 0 to last give `last` slopes.
    std::vector<double> known(last);
    for (int32_t a = 0; a < last; ++a)
        known[a] = std::log10(h.GetC(a + 1).Modulus() / h.GetC(a).Modulus()) / du;
    const double logF0 = std::log10(freq.Get(0));
    auto gridFreq = [&](int32_t a) { return std::pow(10.0, logF0 + a * du); };

    // Past the last usable sample the slope follows the parabola through the
    // three slopes before it; with fewer of them the last slope repeats.
    double c0 = known[last - 1], c1 = 0.0, c2 = 0.0;
    if (last >= 3) {
        Matrix m;
        m.SetSize(3, 3, false);
        for (int32_t r = 0; r < 3; ++r) {
            m.Put(r, 0, 1.0);
            m.Put(r, 1, r * du);
            m.Put(r, 2, r * r * du * du);
        }
        Vector rhs, c;
        rhs.FromArray({known[last - 3], known[last - 2], known[last - 1]});
        LUSolve(m, rhs, true, c);
        c0 = c.Get(0);
        c1 = c.Get(1);
        c2 = c.Get(2);
    }
    // The origin matches the rows 0, du and 2·du above, so the first extrapolated slope, at a =
    // last, is taken at 3·du.
    const double fRef = last >= 3 ? freq.Get(last - 3) : 1.0;
    auto slope = [&](int32_t a) {
        if (a < last)
            return known[a];
        if (last < 3)
            return c0;
        const double x = std::log10(gridFreq(a) / fRef);
        return c0 + c1 * x + c2 * x * x;
    };

    const double ms = slope(index);
    double result = std::numbers::pi / 2.0 * ms;
    const double fi = freq.Get(index);
    // The kernel ln coth(|u|/2) takes u in natural-log units; so must the step.
    const double step = du * std::numbers::ln10;
    // The sum runs from the first sample to four decades past the chosen one, 40 steps at du =
    // 0.1, and uses extrapolated slopes beyond the data.
    const int32_t end = index + static_cast<int32_t>(std::nearbyint(4.0 / du));
    for (int32_t i = 0; i <= end; ++i) {
        // Taken at the middle of a step, u stays off 0, where the kernel is infinite.
        const double u = std::log((gridFreq(i) + gridFreq(i + 1)) / (2.0 * fi));
        const double w = std::log(1.0 / std::tanh(std::fabs(u) / 2.0));
        result += (slope(i) - ms) / std::numbers::pi * w * step;
    }
    return result;
}

// For n = 5 there are three frequencies: the first gives the real pole, the other two a conjugate
// pair each. A negative n leaves an empty vector.
void StartingPoles(int32_t n, Vector& poles, double fMin, double fMax) {
    const int32_t k = n / 2, r = n % 2;
    poles.SetSize(std::max(n, 0), true);
    if (n <= 0)
        return;
    Vector f;
    LogSpace(k + r, f, fMin, fMax);
    int32_t out = 0;
    const double twoPi = 2.0 * std::numbers::pi;
    if (r == 1)
        poles.PutC(out++, {-twoPi * f.Get(0), 0.0});
    for (int32_t i = r; i < f.Count; ++i) {
        const double w = twoPi * f.Get(i);
        // The negative real part makes the pole stable, and 1 % of the imaginary part damps it
        // lightly: 50 Hz gives about −3.14 ∓ 314.16i, the negative imaginary part first.
        poles.PutC(out++, {-0.01 * w, -w});
        poles.PutC(out++, {-0.01 * w, w});
    }
}

void ModalToPhaseResidues(const TMatrix& t, const TMatrix& ti, const Matrix& r, bool invert, Matrix& p) {
    const int32_t n = t.Rows;
    p.MakeComplex();
    TMatrix m;
    for (int32_t c = 0; c < r.Cols; ++c) {
        // The scaling below works in place, so every column of R starts from a new copy of T.
        // Scaling column i by residue i equals multiplying by the diagonal matrix from the right.
        m.Assign(t);
        m.MakeComplex();
        for (int32_t i = 0; i < n; ++i) {
            TComplex f = r.GetC(i, c);
            if (invert) {
                // The limit applies to the squared modulus, so it refuses moduli up to 1e-150.
                // Columns of P before c are already written when this throws.
                if (TComplex::AbsSqr(f) <= 1e-300)
                    throw EZeroDivide();
                f = 1.0 / f;
            }
            m.ScaleColumnComplex(i, f);
        }
        m.MultiplyBy(ti, false);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = 0; k < n; ++k)
                p.PutC(i * n + k, c, m.GetComplex(i, k));
    }
}

TMatrix LosslessCurrentTransform(const TMatrix& z, const TMatrix& y, double f, const std::string& model,
                                 FitServices& services) {
    const int32_t n = z.Rows;
    const double omega = 2.0 * std::numbers::pi * f;
    const auto un = static_cast<size_t>(n);
    std::vector<double> l(un * un), c(un * un), g(un * un, 0.0);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            // Averaging with the mirrored entry makes L and C exactly symmetric, as the Cholesky
            // factor and the symmetric eigen solver require. Real parts of Z and Y are ignored,
            // and f must not be 0.
            l[i * un + j] = 0.5 * (z.GetImag(i, j) + z.GetImag(j, i)) / omega;
            c[i * un + j] = 0.5 * (y.GetImag(i, j) + y.GetImag(j, i)) / omega;
        }
    for (size_t j = 0; j < un; ++j) {
        // Cholesky factor by columns: for C = (4, 2; 2, 5) the first column of G is (2, 1), then d
        // = 5 − 1 = 4 and the last entry is 2. The root and the division below need d above 0; a
        // NaN fails the test too.
        double d = c[j * un + j];
        for (size_t k = 0; k < j; ++k)
            d -= g[j * un + k] * g[j * un + k];
        if (!(d > 0.0) || !std::isfinite(d))
            RefuseFit(services, "The section's shunt capacitance is not positive definite (phase " +
                                    std::to_string(j + 1) + "): that phase has no travelling mode, so no " + model + " model is made of it.");
        g[j * un + j] = std::sqrt(d);
        for (size_t i = j + 1; i < un; ++i) {
            double s = c[i * un + j];
            for (size_t k = 0; k < j; ++k)
                s -= g[i * un + k] * g[j * un + k];
            g[i * un + j] = s / g[j * un + j];
        }
    }
    // Gᵀ·L·G
    std::vector<double> lg(un * un, 0.0), glg(un * un, 0.0);
    for (size_t i = 0; i < un; ++i)
        for (size_t j = 0; j < un; ++j)
            for (size_t k = 0; k < un; ++k)
                lg[i * un + j] += l[i * un + k] * g[k * un + j];
    for (size_t i = 0; i < un; ++i)
        for (size_t j = 0; j < un; ++j)
            for (size_t k = 0; k < un; ++k)
                glg[i * un + j] += g[k * un + i] * lg[k * un + j];
    const TSymmetricEigen eig = SymmetricEigen(glg, n);
    // Slowest mode first, each column of unit length and signed by its
    // largest entry.
    std::vector<size_t> order(un);
    for (size_t k = 0; k < un; ++k)
        order[k] = k;
    // An eigenvalue is a mode's inductance times its capacitance, the inverse square of its speed,
    // so descending values put the slowest first. Modes of equal value keep the solver's order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return eig.Values[a] > eig.Values[b]; });
    TMatrix t(n, true);
    for (size_t col = 0; col < un; ++col) {
        const size_t k = order[col];
        // Multiplying by G leads back to phase quantities: if GᵀLG·q = λq, then C·L·(Gq) =
        // G·(GᵀLG·q) = λ·Gq.
        std::vector<double> x(un, 0.0);
        for (size_t i = 0; i < un; ++i)
            for (size_t j = 0; j < un; ++j)
                x[i] += g[i * un + j] * eig.Vectors[j * un + k];
        // The first of equally large entries decides the sign, which fixes the otherwise arbitrary
        // direction of an eigenvector: (3, −4) becomes (−0.6, 0.8).
        size_t big = 0;
        double norm = 0.0;
        for (size_t i = 0; i < un; ++i) {
            norm += x[i] * x[i];
            if (std::fabs(x[i]) > std::fabs(x[big]))
                big = i;
        }
        // Unit columns keep the modal surge impedances in ohms.
        const double sign = (x[big] < 0.0 ? -1.0 : 1.0) / std::sqrt(norm);
        for (size_t i = 0; i < un; ++i)
            t.SetComplex(static_cast<int32_t>(i), static_cast<int32_t>(col), {sign * x[i], 0.0});
    }
    return t;
}



} // namespace rz
