#include "numerics/MatrixFunctions.h"

#include "numerics/Eigenvalues.h"

#include <cmath>

namespace rz {

namespace {

constexpr double kZeroPivot = -1e16;
constexpr double kTinyDiagonal = 1e-26;
constexpr double kNegligibleSubdiagonal = 1e-16;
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

Vector ScaledBy2(const Vector& v) {
    Vector w = v;
    for (double& x : w.Re)
        x *= 2.0;
    for (double& x : w.Im)
        x *= 2.0;
    return w;
}

Matrix AsComplex(const Matrix& a) {
    Matrix c = a;
    c.MakeComplex();
    return c;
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
    Matrix qq;
    SetIdentityOf(qq, a.Rows, a.IsComplex);
    Matrix rr = a;
    Vector column, v, h, w;
    Matrix outer;
    for (int32_t k = 0; k < a.Cols; ++k) {
        GetMatrixColumn(rr, k, column);
        HouseholderVector(column, k, v);
        const Vector v2 = ScaledBy2(v);
        if (a.IsComplex) {
            MultiplyVectorMatrix(v, rr, true, h);
            OuterProduct(v2, h, false, outer);
            rr.SubtractInPlace(outer);
            MultiplyMatrixVector(qq, v, false, w);
            OuterProduct(w, v2, true, outer);
            qq.SubtractInPlace(outer);
        } else {
            MultiplyVectorMatrixReal(v, rr, h);
            OuterProductReal(v2, h, outer);
            rr.SubtractInPlace(outer);
            MultiplyMatrixVectorReal(qq, v, w);
            OuterProductReal(w, v2, outer);
            qq.SubtractInPlace(outer);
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
    int32_t s = a.Rows - 1;
    int32_t iter = 0;
    Matrix m, qk, rk;
    while (s > 0 && iter < kSchurIterations) {
        int32_t active = 0;
        for (int32_t i = s; i >= 1; --i)
            if (CAbs(tt.GetC(i, i - 1)) > kNegligibleSubdiagonal) {
                active = i;
                break;
            }
        if (active == 0)
            break;
        if (active != s) {
            s = active;
            iter = 0;
        }
        const TComplex pa = tt.GetC(s - 1, s - 1), pb = tt.GetC(s - 1, s);
        const TComplex pc = tt.GetC(s, s - 1), pd = tt.GetC(s, s);
        const TComplex trace = pa + pd;
        const TComplex root = CSqrt(trace * trace - TComplex(4.0) * (pa * pd - pb * pc));
        const TComplex mu = (trace + root) / TComplex(2.0);
        tt.SubMatrix(0, 0, s + 1, s + 1, m);
        for (int32_t i = 0; i <= s; ++i)
            m.PutC(i, i, m.GetC(i, i) - mu);
        QRDecompose(m, qk, rk);
        MulBlockRight(qq, qk, 0);
        MulBlockRight(tt, qk, 0);
        qk.Transpose(true);
        MulBlockLeft(tt, qk, 0);
        ++iter;
    }
    q = std::move(qq);
    t = std::move(tt);
}

void MulBlockRight(Matrix& a, const Matrix& m, int32_t col) {
    Matrix block;
    a.SubMatrix(0, col, a.Rows, m.Cols, block);
    for (int32_t r = 0; r < a.Rows; ++r)
        for (int32_t i = col; i < col + m.Cols; ++i) {
            TComplex sum;
            for (int32_t j = 0; j < m.Rows; ++j)
                sum = sum + block.GetC(r, j) * m.GetC(j, i - col);
            a.PutC(r, i, sum);
        }
}

void MulBlockLeft(Matrix& a, const Matrix& m, int32_t row) {
    Matrix block;
    a.SubMatrix(row, 0, m.Rows, a.Cols, block);
    for (int32_t r = row; r < row + m.Cols; ++r)
        for (int32_t i = 0; i < a.Cols; ++i) {
            TComplex sum;
            for (int32_t j = 0; j < m.Cols; ++j)
                sum = sum + m.GetC(r - row, j) * block.GetC(j, i);
            a.PutC(r, i, sum);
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
