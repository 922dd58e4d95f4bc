#include "numerics/MatrixFunctions.h"

#include "numerics/Eigenvalues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace rz {

namespace {

constexpr double kZeroPivot = -1e16;
constexpr double kTinyDiagonal = 1e-26;
constexpr int32_t kSchurIterations = 100;

// Sized and zeroed: SetSize keeps old values, these results must not.
void SetZero(Matrix& m, int32_t rows, int32_t cols, bool isComplex) {
    m.SetSize(rows, cols, isComplex);
    m.Clear();
}

void SetIdentityOf(Matrix& m, int32_t n, bool isComplex) {
    SetZero(m, n, n, isComplex);
    for (int32_t i = 0; i < n; ++i)
        m.Re[i][i] = 1.0;
}

// The TComplex product, written out so that the dense loops inline it; while
// products are being defuzzed the operator itself serves.
inline TComplex Product(TComplex a, TComplex b, bool defuzz) {
    if (defuzz)
        return a * b;
    return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
}

// A dense complex matrix in one row-major array: the working form of the QR
// steps, without the row arrays and bounds checks of a Matrix, so that the
// Schur iteration allocates nothing per step.
struct DenseComplex {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<TComplex> v;

    void resize(int32_t r, int32_t c) {
        rows = r;
        cols = c;
        v.assign(static_cast<size_t>(r) * static_cast<size_t>(c), TComplex());
    }
    void setIdentity(int32_t n) {
        resize(n, n);
        for (int32_t i = 0; i < n; ++i)
            (*this)(i, i) = TComplex(1.0, 0.0);
    }
    TComplex& operator()(int32_t i, int32_t j) { return v[static_cast<size_t>(i) * cols + j]; }
    const TComplex& operator()(int32_t i, int32_t j) const { return v[static_cast<size_t>(i) * cols + j]; }
    TComplex* row(int32_t i) { return v.data() + static_cast<size_t>(i) * cols; }

    void from(const Matrix& a) {
        resize(a.Rows, a.Cols);
        for (int32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j < cols; ++j)
                (*this)(i, j) = a.GetC(i, j);
    }
    // Into a complex Matrix of the same size.
    void to(Matrix& a) const {
        for (int32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j < cols; ++j) {
                a.Re[i][j] = (*this)(i, j).Re;
                a.Im[i][j] = (*this)(i, j).Im;
            }
    }
};

// Scratch vectors of the complex QR, kept across the steps of an iteration.
struct QRScratch {
    std::vector<TComplex> v, h, w;
};

// R := the upper triangular factor of R by Householder reflections, and
// Q := Q times each reflection (Q is the identity on entry): the complex
// QRDecompose, with the sums and products of the vector-matrix routines in
// their order, so that both give the same factors to the bit.
void ComplexHouseholderQR(DenseComplex& r, DenseComplex& q, QRScratch& scratch) {
    const int32_t m = r.rows, cols = r.cols;
    const bool defuzz = DefuzzAtZero();
    std::vector<TComplex>& v = scratch.v;
    std::vector<TComplex>& h = scratch.h;
    std::vector<TComplex>& w = scratch.w;
    v.resize(static_cast<size_t>(m));
    h.resize(static_cast<size_t>(cols));
    w.resize(static_cast<size_t>(m));
    auto norm = [&] {
        double sum = 0.0;
        for (int32_t i = 0; i < m; ++i)
            sum += v[i].Re * v[i].Re;
        for (int32_t i = 0; i < m; ++i)
            sum += v[i].Im * v[i].Im;
        return std::sqrt(sum);
    };
    for (int32_t k = 0; k < cols; ++k) {
        // The unit Householder vector of column k.
        for (int32_t i = 0; i < m; ++i)
            v[i] = i < k ? TComplex() : r(i, k);
        const double n = norm();
        if (k < m) {
            TComplex alpha = v[k];
            const double modulus = CAbs(alpha);
            if (modulus > 0.0)
                alpha = CScale(alpha, n / modulus);
            v[k] = TComplex(v[k].Re + alpha.Re, v[k].Im + alpha.Im);
        }
        const double length = norm();
        if (length > 0.0)
            for (TComplex& e : v) {
                e.Re /= length;
                e.Im /= length;
            }
        // h := vᴴ·R; R := R − 2v·h.
        for (int32_t j = 0; j < cols; ++j) {
            TComplex sum;
            for (int32_t i = 0; i < m; ++i) {
                const TComplex p = Product(TComplex(v[i].Re, -v[i].Im), r(i, j), defuzz);
                sum = TComplex(sum.Re + p.Re, sum.Im + p.Im);
            }
            h[j] = sum;
        }
        for (int32_t i = 0; i < m; ++i) {
            const TComplex v2(2.0 * v[i].Re, 2.0 * v[i].Im);
            TComplex* row = r.row(i);
            for (int32_t j = 0; j < cols; ++j) {
                const TComplex p = Product(v2, h[j], defuzz);
                row[j].Re -= p.Re;
                row[j].Im -= p.Im;
            }
        }
        // w := Q·v; Q := Q − w·(2v)ᴴ.
        for (int32_t i = 0; i < m; ++i) {
            const TComplex* row = q.row(i);
            double sr = 0.0, si = 0.0;
            for (int32_t j = 0; j < m; ++j) {
                sr += row[j].Re * v[j].Re - row[j].Im * v[j].Im;
                si += row[j].Re * v[j].Im + row[j].Im * v[j].Re;
            }
            w[i] = TComplex(sr, si);
        }
        for (int32_t i = 0; i < m; ++i) {
            TComplex* row = q.row(i);
            for (int32_t j = 0; j < m; ++j) {
                const TComplex p = Product(w[i], TComplex(2.0 * v[j].Re, -(2.0 * v[j].Im)), defuzz);
                row[j].Re -= p.Re;
                row[j].Im -= p.Im;
            }
        }
    }
}

// Columns 0 … k − 1 of A := that block · M (M square of order k), summed as
// MulBlockRight sums.
void MulLeadingColumns(DenseComplex& a, const DenseComplex& m, std::vector<TComplex>& buffer) {
    const bool defuzz = DefuzzAtZero();
    const int32_t k = m.rows;
    buffer.resize(static_cast<size_t>(k));
    for (int32_t r = 0; r < a.rows; ++r) {
        TComplex* row = a.row(r);
        std::copy_n(row, k, buffer.begin());
        for (int32_t i = 0; i < k; ++i) {
            TComplex sum;
            for (int32_t j = 0; j < k; ++j) {
                const TComplex p = Product(buffer[j], m(j, i), defuzz);
                sum = TComplex(sum.Re + p.Re, sum.Im + p.Im);
            }
            row[i] = sum;
        }
    }
}

// Rows 0 … k − 1 of A := M · that block (M square of order k), summed as
// MulBlockLeft sums.
void MulLeadingRows(DenseComplex& a, const DenseComplex& m, std::vector<TComplex>& buffer) {
    const bool defuzz = DefuzzAtZero();
    const int32_t k = m.rows;
    buffer.resize(static_cast<size_t>(k));
    for (int32_t i = 0; i < a.cols; ++i) {
        for (int32_t j = 0; j < k; ++j)
            buffer[j] = a(j, i);
        for (int32_t r = 0; r < k; ++r) {
            TComplex sum;
            for (int32_t j = 0; j < k; ++j) {
                const TComplex p = Product(m(r, j), buffer[j], defuzz);
                sum = TComplex(sum.Re + p.Re, sum.Im + p.Im);
            }
            a(r, i) = sum;
        }
    }
}

Matrix AsComplex(const Matrix& a) {
    Matrix c = a;
    c.MakeComplex();
    return c;
}

double FrobeniusNorm(const Matrix& a) {
    double sum = 0.0;
    for (int32_t i = 0; i < a.Rows; ++i)
        for (int32_t j = 0; j < a.Cols; ++j)
            sum += TComplex::AbsSqr(a.GetC(i, j));
    return std::sqrt(sum);
}

double RowSumNorm(const Matrix& a) {
    double norm = 0.0;
    for (int32_t i = 0; i < a.Rows; ++i) {
        double sum = 0.0;
        for (int32_t j = 0; j < a.Cols; ++j)
            sum += CAbs(a.GetC(i, j));
        norm = std::max(norm, sum);
    }
    return norm;
}

// C := C + x·B over C's size (B as large).
void AddScaledMatrix(Matrix& c, const Matrix& b, double x) {
    for (int32_t i = 0; i < c.Rows; ++i)
        for (int32_t j = 0; j < c.Cols; ++j) {
            c.Re[i][j] += x * b.Re[i][j];
            if (c.IsComplex && b.IsComplex)
                c.Im[i][j] += x * b.Im[i][j];
        }
}

} // namespace

void MultiplyVectorMatrix(const Vector& v, const Matrix& a, bool conjV, Vector& w) {
    const bool complex = a.IsComplex || v.IsComplex;
    Vector out;
    out.SetSize(a.Cols, complex);
    const int32_t m = std::min(v.Count, a.Rows);
    for (int32_t i = 0; i < a.Cols; ++i) {
        TComplex sum;
        for (int32_t j = 0; j < m; ++j) {
            TComplex vj = v.GetC(j);
            if (conjV)
                vj.Im = -vj.Im;
            sum = sum + vj * a.GetC(j, i);
        }
        out.PutC(i, sum);
    }
    w = std::move(out);
}

void MultiplyVectorMatrixReal(const Vector& v, const Matrix& a, Vector& w) {
    Vector out;
    out.SetSize(a.Cols, false);
    const int32_t m = std::min(v.Count, a.Rows);
    for (int32_t i = 0; i < a.Cols; ++i) {
        double sum = 0.0;
        for (int32_t j = 0; j < m; ++j)
            sum += a.Re[j][i] * v.Re[j];
        out.Re[i] = sum;
    }
    w = std::move(out);
}

void OuterProduct(const Vector& v1, const Vector& v2, bool conjV2, Matrix& m) {
    Matrix out;
    SetZero(out, v1.Count, v2.Count, v1.IsComplex || v2.IsComplex);
    for (int32_t i = 0; i < v1.Count; ++i)
        for (int32_t j = 0; j < v2.Count; ++j) {
            TComplex b = v2.GetC(j);
            if (conjV2)
                b.Im = -b.Im;
            out.PutC(i, j, v1.GetC(i) * b);
        }
    m = std::move(out);
}

void OuterProductReal(const Vector& v1, const Vector& v2, Matrix& m) {
    Matrix out;
    SetZero(out, v1.Count, v2.Count, false);
    for (int32_t i = 0; i < v1.Count; ++i)
        for (int32_t j = 0; j < v2.Count; ++j)
            out.Re[i][j] = v1.Re[i] * v2.Re[j];
    m = std::move(out);
}

void HouseholderVector(const Vector& x, int32_t k, Vector& v) {
    Vector out = x;
    for (int32_t i = 0; i < k && i < out.Count; ++i)
        out.PutC(i, TComplex());
    const double n = VectorNorm(out);
    if (k >= 0 && k < out.Count) {
        if (out.IsComplex) {
            TComplex alpha = out.GetC(k);
            const double modulus = CAbs(alpha);
            if (modulus > 0.0)
                alpha = CScale(alpha, n / modulus);
            out.PutC(k, out.GetC(k) + alpha);
        } else {
            const double xk = out.Re[k];
            const double sign = xk > 0.0 ? 1.0 : (xk < 0.0 ? -1.0 : 0.0);
            out.Re[k] = xk + sign * n;
        }
    }
    const double length = VectorNorm(out);
    if (length > 0.0) {
        for (double& e : out.Re)
            e /= length;
        for (double& e : out.Im)
            e /= length;
    }
    v = std::move(out);
}

void QRDecompose(const Matrix& a, Matrix& q, Matrix& r) {
    const int32_t m = a.Rows, cols = a.Cols;
    Matrix qq;
    SetIdentityOf(qq, m, a.IsComplex);
    Matrix rr = a;
    if (m <= 0 || cols <= 0) {
        q = std::move(qq);
        r = std::move(rr);
        return;
    }
    if (a.IsComplex) {
        DenseComplex dr, dq;
        dr.from(a);
        dq.setIdentity(m);
        QRScratch scratch;
        ComplexHouseholderQR(dr, dq, scratch);
        dr.to(rr);
        dq.to(qq);
        q = std::move(qq);
        r = std::move(rr);
        return;
    }
    // The real steps in place on the rows of R and Q, sums and products in
    // the order of the real vector-matrix routines above.
    const auto um = static_cast<size_t>(m);
    std::vector<double> v(um), h(static_cast<size_t>(cols)), w(um);
    auto norm = [&] {
        double sum = 0.0;
        for (int32_t i = 0; i < m; ++i)
            sum += v[i] * v[i];
        return std::sqrt(sum);
    };
    for (int32_t k = 0; k < cols; ++k) {
        for (int32_t i = 0; i < m; ++i)
            v[i] = i < k ? 0.0 : rr.Re[i][k];
        const double n = norm();
        if (k < m) {
            const double xk = v[k];
            const double sign = xk > 0.0 ? 1.0 : (xk < 0.0 ? -1.0 : 0.0);
            v[k] = xk + sign * n;
        }
        const double length = norm();
        if (length > 0.0)
            for (double& e : v)
                e /= length;
        for (int32_t j = 0; j < cols; ++j) {
            double sum = 0.0;
            for (int32_t i = 0; i < m; ++i)
                sum += rr.Re[i][j] * v[i];
            h[j] = sum;
        }
        for (int32_t i = 0; i < m; ++i) {
            const double v2 = 2.0 * v[i];
            double* row = rr.Re[i].data();
            for (int32_t j = 0; j < cols; ++j)
                row[j] -= v2 * h[j];
        }
        for (int32_t i = 0; i < m; ++i) {
            double sum = 0.0;
            for (int32_t j = 0; j < m; ++j)
                sum += qq.Re[i][j] * v[j];
            w[i] = sum;
        }
        for (int32_t i = 0; i < m; ++i) {
            double* row = qq.Re[i].data();
            for (int32_t j = 0; j < m; ++j)
                row[j] -= w[i] * (2.0 * v[j]);
        }
    }
    q = std::move(qq);
    r = std::move(rr);
}

void BackSubstitute(const Vector& b, const Matrix& r, Vector& x) {
    Vector out;
    out.SetSize(r.Cols, false);
    for (int32_t i = r.Cols - 1; i >= 0; --i) {
        double s = 0.0;
        for (int32_t j = i + 1; j < r.Cols; ++j)
            s += r.Get(i, j) * out.Re[j];
        const double d = r.Get(i, i);
        out.Re[i] = d == 0.0 ? kZeroPivot : (b.Get(i) - s) / d;
    }
    x = std::move(out);
}

void BackSubstituteComplex(const Vector& b, Matrix& r, Vector& x) {
    Vector out;
    out.SetSize(r.Cols, r.IsComplex);
    for (int32_t i = r.Cols - 1; i >= 0; --i) {
        if (r.Inside(i, i) && std::fabs(r.Re[i][i]) < kTinyDiagonal)
            r.Re[i][i] = kTinyDiagonal;
        if (r.IsComplex) {
            TComplex s;
            for (int32_t j = i + 1; j < r.Cols; ++j)
                s = s + r.GetC(i, j) * out.GetC(j);
            out.PutC(i, CDiv(b.GetC(i) - s, r.GetC(i, i)));
        } else {
            double s = 0.0;
            for (int32_t j = i + 1; j < r.Cols; ++j)
                s += r.Get(i, j) * out.Re[j];
            out.Re[i] = (b.Get(i) - s) / r.Get(i, i);
        }
    }
    x = std::move(out);
}

void ForwardSubstitute(const Vector& b, const Matrix& l, Vector& y) {
    Vector out;
    out.SetSize(l.Rows, false);
    for (int32_t i = 0; i < l.Rows; ++i) {
        double s = 0.0;
        for (int32_t j = 0; j < i; ++j)
            s += l.Get(i, j) * out.Re[j];
        const double d = l.Get(i, i);
        out.Re[i] = d == 0.0 ? kZeroPivot : (b.Get(i) - s) / d;
    }
    y = std::move(out);
}

void ForwardSubstituteComplex(const Vector& b, const Matrix& l, Vector& y) {
    if (!l.IsComplex) {
        ForwardSubstitute(b, l, y);
        return;
    }
    Vector out;
    out.SetSize(l.Rows, true);
    for (int32_t i = 0; i < l.Rows; ++i) {
        TComplex s;
        for (int32_t j = 0; j < i; ++j)
            s = s + l.GetC(i, j) * out.GetC(j);
        out.PutC(i, CDiv(b.GetC(i) - s, l.GetC(i, i)));
    }
    y = std::move(out);
}

void SolveLeastSquares(const Vector& b, const Matrix& a, Vector& x) {
    // A complex right-hand side with a real A takes the complex path: the
    // real one would silently drop B's imaginary part.
    if (!a.IsComplex && b.IsComplex) {
        SolveLeastSquares(b, AsComplex(a), x);
        return;
    }
    const bool complex = a.IsComplex;
    Matrix q, r, qt;
    if (a.Rows >= a.Cols) {
        QRDecompose(a, q, r);
        TransposeMatrix(q, true, qt);
        Vector c;
        if (complex) {
            MultiplyMatrixVector(qt, b, false, c);
            BackSubstituteComplex(c, r, x);
        } else {
            MultiplyMatrixVectorReal(qt, b, c);
            BackSubstitute(c, r, x);
        }
        return;
    }
    Matrix ah, rh;
    TransposeMatrix(a, true, ah);
    QRDecompose(ah, q, r);
    TransposeMatrix(r, true, rh);
    Vector y;
    if (complex)
        ForwardSubstituteComplex(b, rh, y);
    else
        ForwardSubstitute(b, rh, y);
    const int32_t m = y.Count;
    y.SetSize(a.Cols, y.IsComplex);
    for (int32_t i = m; i < a.Cols; ++i)
        y.PutC(i, TComplex());
    if (y.IsComplex)
        MultiplyMatrixVector(q, y, false, x);
    else
        MultiplyMatrixVectorReal(q, y, x);
}

void MatrixEigenvalues(const Matrix& a, Vector& w) {
    const int32_t n = a.Rows;
    Vector out;
    out.SetSize(n, true);
    if (n < 1) {
        w = std::move(out);
        return;
    }
    const auto un = static_cast<size_t>(n);
    eigen::Square_Matrix ar(un, eigen::Real_Vector(un, 0.0));
    eigen::Square_Matrix z(un, eigen::Real_Vector(un, 0.0));
    eigen::Real_Vector wr(un, 0.0), wi(un, 0.0);
    eigen::Integer_Vector cnt(un, 0);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            ar[i][j] = a.Get(i, j);
    if (a.IsComplex) {
        // The real 2N form cannot tell A's eigenvalues from their conjugates,
        // so a complex A goes through the complex routine.
        eigen::Square_Matrix ai(un, eigen::Real_Vector(un, 0.0));
        eigen::Square_Matrix zi(un, eigen::Real_Vector(un, 0.0));
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                ai[i][j] = a.GetIm(i, j);
        int32_t ierr = 0;
        eigen::EigenComplex(false, false, n, ar, ai, z, zi, wr, wi, cnt, ierr);
    } else {
        int32_t rc = 0;
        eigen::EigenReal(false, true, 1, n, ar, z, wr, wi, cnt, rc);
    }
    for (int32_t f = 0; f < n; ++f)
        out.PutC(f, TComplex(wr[f], wi[f]));
    w = std::move(out);
}

void ComplexHessenberg(const Matrix& a, Matrix& q, Matrix& h) {
    const int32_t n = a.Rows;
    const auto un = static_cast<size_t>(n);
    eigen::Square_Matrix ar(un, eigen::Real_Vector(un, 0.0)), ai = ar, zr = ar, zi = ar;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            ar[i][j] = a.Get(i, j);
            ai[i][j] = a.GetIm(i, j);
        }
    eigen::ComplexHessenbergQ(n, ar, ai, zr, zi);
    Matrix qq, hh;
    SetZero(qq, n, n, a.IsComplex);
    SetZero(hh, n, n, a.IsComplex);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            qq.PutC(i, j, TComplex(zr[i][j], zi[i][j]));
            if (j >= i - 1)
                hh.PutC(i, j, TComplex(ar[i][j], ai[i][j]));
        }
    q = std::move(qq);
    h = std::move(hh);
}

void ComplexSchur(const Matrix& a, Matrix& q, Matrix& t) {
    // A real T would drop the imaginary part of every shift and never split
    // a complex pair.
    if (!a.IsComplex) {
        ComplexSchur(AsComplex(a), q, t);
        return;
    }
    Matrix qq, tt;
    ComplexHessenberg(a, qq, tt);
    const int32_t n = a.Rows;
    if (n < 2) {
        q = std::move(qq);
        t = std::move(tt);
        return;
    }
    // Each step is a dense QR over the whole active block, which leaves
    // rounding noise of order N·eps·‖T‖ on every subdiagonal element: a
    // subdiagonal at that level has converged, whatever the matrix's scale.
    // A fixed bound would be out of reach for a large matrix and far too
    // loose for a small one.
    const double negligible = static_cast<double>(n) * std::numeric_limits<double>::epsilon() * FrobeniusNorm(tt);
    // Each step: QR of the shifted leading block, then Q := Q·Qk,
    // T := Qkᴴ·T·Qk, as QRDecompose, MulBlockRight and MulBlockLeft compute
    // them, in the dense working form.
    DenseComplex dq, dt, m, qk, qkh;
    dq.from(qq);
    dt.from(tt);
    QRScratch scratch;
    std::vector<TComplex> buffer;
    int32_t s = n - 1;
    int32_t iter = 0;
    for (;;) {
        int32_t active = 0;
        for (int32_t i = s; i >= 1; --i)
            if (CAbs(dt(i, i - 1)) > negligible) {
                active = i;
                break;
            }
        if (active == 0)
            break;
        if (active != s) {
            s = active;
            iter = 0;
        }
        if (iter == kSchurIterations)
            throw ENoConvergence("ComplexSchur: no convergence within " + std::to_string(kSchurIterations)
                                 + " QR iterations at row " + std::to_string(s));
        // The shift: the eigenvalue ((a + d) + √((a + d)² − 4(ad − bc)))/2 of
        // the trailing 2 × 2 block, written as (a + d)/2 + √(((a − d)/2)² + bc).
        // The first form loses the discriminant to cancellation when the two
        // eigenvalues are close (three like cores of a cable), and a shift off
        // by more than their distance leaves the iteration crawling.
        const TComplex pa = dt(s - 1, s - 1), pb = dt(s - 1, s);
        const TComplex pc = dt(s, s - 1), pd = dt(s, s);
        const TComplex half = (pa - pd) / TComplex(2.0);
        TComplex mu = (pa + pd) / TComplex(2.0) + CSqrt(half * half + pb * pc);
        // A shift the block keeps returning to may cycle without deflating
        // (several equal eigenvalues, as a cable system's like conductors
        // give): every tenth step takes an exceptional one off it, by the
        // size of the subdiagonal it has to drive to zero.
        if (iter > 0 && iter % 10 == 0)
            mu = pd + TComplex(CAbs(pc) + (s >= 2 ? CAbs(dt(s - 1, s - 2)) : 0.0), 0.0);
        const int32_t k = s + 1;
        m.resize(k, k);
        for (int32_t i = 0; i < k; ++i)
            for (int32_t j = 0; j < k; ++j)
                m(i, j) = dt(i, j);
        for (int32_t i = 0; i < k; ++i)
            m(i, i) = m(i, i) - mu;
        qk.setIdentity(k);
        ComplexHouseholderQR(m, qk, scratch);
        MulLeadingColumns(dq, qk, buffer);
        MulLeadingColumns(dt, qk, buffer);
        qkh.resize(k, k);
        for (int32_t i = 0; i < k; ++i)
            for (int32_t j = 0; j < k; ++j)
                qkh(i, j) = TComplex(qk(j, i).Re, -qk(j, i).Im);
        MulLeadingRows(dt, qkh, buffer);
        ++iter;
    }
    dq.to(qq);
    dt.to(tt);
    q = std::move(qq);
    t = std::move(tt);
}

void MulBlockRight(Matrix& a, const Matrix& m, int32_t col) {
    // Row r of the result needs only row r of the old block.
    const bool defuzz = DefuzzAtZero();
    std::vector<TComplex> row(static_cast<size_t>(std::max(m.Cols, 0)));
    for (int32_t r = 0; r < a.Rows; ++r) {
        for (int32_t j = 0; j < m.Cols; ++j)
            row[j] = a.GetC(r, col + j);
        for (int32_t i = col; i < col + m.Cols; ++i) {
            TComplex sum;
            for (int32_t j = 0; j < m.Rows; ++j)
                sum = sum + Product(j < m.Cols ? row[j] : TComplex(), m.GetC(j, i - col), defuzz);
            a.PutC(r, i, sum);
        }
    }
}

void MulBlockLeft(Matrix& a, const Matrix& m, int32_t row) {
    // Column i of the result needs only column i of the old block.
    const bool defuzz = DefuzzAtZero();
    std::vector<TComplex> column(static_cast<size_t>(std::max(m.Rows, 0)));
    for (int32_t i = 0; i < a.Cols; ++i) {
        for (int32_t j = 0; j < m.Rows; ++j)
            column[j] = a.GetC(row + j, i);
        for (int32_t r = row; r < row + m.Cols; ++r) {
            TComplex sum;
            for (int32_t j = 0; j < m.Cols; ++j)
                sum = sum + Product(m.GetC(r - row, j), j < m.Rows ? column[j] : TComplex(), defuzz);
            a.PutC(r, i, sum);
        }
    }
}

void MatrixExp(const Matrix& a, Matrix& e) {
    const int32_t n = a.Rows;
    const double norm = RowSumNorm(a);
    // The exponential of the zero matrix is I: no scaling then.
    int32_t s = 0;
    if (norm > 0.0)
        s = std::max(0, static_cast<int32_t>(std::trunc(std::log2(norm))) + 2);
    Matrix as;
    Matrix::MulReal(a, 1.0 / std::ldexp(1.0, s), as);
    Matrix x = as, num, den;
    SetIdentityOf(num, n, a.IsComplex);
    SetIdentityOf(den, n, a.IsComplex);
    double c = 0.5;
    AddScaledMatrix(num, as, c);
    AddScaledMatrix(den, as, -c);
    constexpr int32_t q = 6;
    bool plus = true;
    Matrix next;
    for (int32_t k = 2; k <= q; ++k) {
        c = c * (q - k + 1) / (k * (2.0 * q - k + 1));
        Matrix::Multiply(as, x, next);
        std::swap(x, next);
        AddScaledMatrix(num, x, c);
        AddScaledMatrix(den, x, plus ? c : -c);
        plus = !plus;
    }
    Matrix result;
    den.SolveMatrix(num, result, true);
    for (int32_t k = 0; k < s; ++k) {
        Matrix::Multiply(result, result, next);
        std::swap(result, next);
    }
    e = std::move(result);
}

void MatrixSqrt(const Matrix& a, Matrix& s) {
    const int32_t n = a.Rows;
    Matrix q, t;
    ComplexSchur(a, q, t);
    Matrix root;
    SetZero(root, n, n, true);
    for (int32_t j = 0; j < n; ++j) {
        root.PutC(j, j, CSqrt(t.GetC(j, j)));
        for (int32_t i = j - 1; i >= 0; --i) {
            TComplex sum;
            for (int32_t k = i + 1; k < j; ++k)
                sum = sum + root.GetC(i, k) * root.GetC(k, j);
            root.PutC(i, j, (t.GetC(i, j) - sum) / (root.GetC(i, i) + root.GetC(j, j)));
        }
    }
    root.MultiplyBy(q, true);
    Matrix qh;
    TransposeMatrix(q, true, qh);
    root.MultiplyBy(qh, false);
    s = std::move(root);
}

} // namespace rz
