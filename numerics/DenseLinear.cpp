// Dense products, parts, norms, ordering and LU solution on the vector and
// matrix values.
#include "numerics/VectorMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rz {
namespace {

// Multiplies, splits, sorts and solves dense real and complex matrices whose real and imaginary
// parts sit in separate arrays. The array products meet in multiplyInto, and Matrix::MultiplyBy
// reaches it through MultiplyComplexArrays. For linear systems LUDecompose writes the factors and
// the row order into the matrix's own LURe, LUIm and Pivot, and LUSolve reads them back, so one
// factorisation serves many right-hand sides. SolveMatrix, Inverse and InvertMatrixLU are
// column-by-column loops over LUSolve. In those solves and in the balanced inverse an exactly zero
// divisor gives the 1e24 sentinel instead of an error.
constexpr double kPivotTolerance = 1.5e-16;

// Real quotient with the complex rule's sentinel for an exactly zero divisor.
double guardedReal(double a, double b) { return b == 0.0 ? kComplexDivByZero : a / b; }

enum class Accumulate { Set, Add, Subtract };

// Works through a row of a at a time and adds multiples of whole rows of b, which keeps the inner
// loop on contiguous memory. Sizes are clipped to what a, b and c share, so c must already have
// its final shape. A row's sums are complete in acc before c is written, so c may be a itself, but
// not b, whose rows are needed again for later i.
void multiplyInto(const TDoubleMatrix& a, const TDoubleMatrix& b, TDoubleMatrix& c, Accumulate mode) {
    const size_t rows = std::min(a.size(), c.size());
    const size_t cols = b.empty() ? 0 : b[0].size();
    TDoubleVector acc;
    for (size_t i = 0; i < rows; ++i) {
        const size_t n = std::min(cols, c[i].size());
        acc.assign(n, 0.0);
        const size_t inner = std::min(b.size(), a[i].size());
        for (size_t k = 0; k < inner; ++k) {
            const double aik = a[i][k];
            const double* bk = b[k].data();
            const size_t m = std::min(n, b[k].size());
            for (size_t j = 0; j < m; ++j)
                acc[j] += aik * bk[j];
        }
        double* ci = c[i].data();
        for (size_t j = 0; j < n; ++j) {
            switch (mode) {
            case Accumulate::Set: ci[j] = acc[j]; break;
            case Accumulate::Add: ci[j] += acc[j]; break;
            case Accumulate::Subtract: ci[j] -= acc[j]; break;
            }
        }
    }
}

// Negative dimensions count as zero, since a cast to size_t would otherwise ask for an enormous
// array.
TDoubleMatrix zeroArray(int32_t rows, int32_t cols) {
    return TDoubleMatrix(static_cast<size_t>(std::max(rows, 0)), TDoubleVector(static_cast<size_t>(std::max(cols, 0)), 0.0));
}

} // namespace

void MultiplyArrays(const TDoubleMatrix& a, const TDoubleMatrix& b, TDoubleMatrix& c) {
    multiplyInto(a, b, c, Accumulate::Set);
}

void MultiplyAddArrays(const TDoubleMatrix& a, const TDoubleMatrix& b, TDoubleMatrix& c) {
    multiplyInto(a, b, c, Accumulate::Add);
}

void MultiplySubtractArrays(const TDoubleMatrix& a, const TDoubleMatrix& b, TDoubleMatrix& c) {
    multiplyInto(a, b, c, Accumulate::Subtract);
}

// Forms (aRe + i aIm)(bRe + i bIm) from up to four real products, skipping those whose imaginary
// part is absent. The outputs must not be any of the inputs, because aRe and bRe are read again
// after cRe has been written.
void MultiplyComplexArrays(const TDoubleMatrix& aRe, const TDoubleMatrix& aIm, bool aIsComplex,
                           const TDoubleMatrix& bRe, const TDoubleMatrix& bIm, bool bIsComplex, TDoubleMatrix& cRe,
                           TDoubleMatrix& cIm) {
    MultiplyArrays(aRe, bRe, cRe);
    if (aIsComplex && bIsComplex)
        MultiplySubtractArrays(aIm, bIm, cRe);
    // Only this product overwrites cIm. When b alone is complex the next step adds to what cIm
    // already holds, so the caller must pass it zeroed, and when both are real cIm is not touched
    // at all.
    if (aIsComplex)
        MultiplyArrays(aIm, bRe, cIm);
    if (bIsComplex)
        MultiplyAddArrays(aRe, bIm, cIm);
}

// Copies the overlap of source and target without resizing either. Target elements outside the
// overlap keep their values, as does dstIm when copyIm is false.
void CopyComplexArrays(const TDoubleMatrix& srcRe, const TDoubleMatrix& srcIm, bool copyIm, TDoubleMatrix& dstRe,
                       TDoubleMatrix& dstIm) {
    for (size_t i = 0; i < srcRe.size() && i < dstRe.size(); ++i)
        for (size_t j = 0; j < srcRe[i].size() && j < dstRe[i].size(); ++j)
            dstRe[i][j] = srcRe[i][j];
    if (!copyIm)
        return;
    for (size_t i = 0; i < srcIm.size() && i < dstIm.size(); ++i)
        for (size_t j = 0; j < srcIm[i].size() && j < dstIm[i].size(); ++j)
            dstIm[i][j] = srcIm[i][j];
}

void MultiplyMatrixVector(const Matrix& a, const Vector& v, bool conjV, Vector& w) {
    const bool complex = a.IsComplex || v.IsComplex;
    const int32_t n = a.Rows;
    // Surplus columns of a or surplus elements of v are ignored rather than reported.
    const int32_t m = std::min(a.Cols, v.Count);
    TDoubleVector re(static_cast<size_t>(n), 0.0);
    TDoubleVector im(complex ? static_cast<size_t>(n) : 0, 0.0);
    for (int32_t i = 0; i < n; ++i) {
        double sr = 0.0;
        double si = 0.0;
        for (int32_t j = 0; j < m; ++j) {
            const double ar = a.Re[i][j];
            const double ai = a.IsComplex ? a.Im[i][j] : 0.0;
            const double vr = v.Re[j];
            double vi = v.IsComplex ? v.Im[j] : 0.0;
            if (conjV)
                vi = -vi;
            sr += ar * vr - ai * vi;
            si += ar * vi + ai * vr;
        }
        re[i] = sr;
        if (complex)
            im[i] = si;
    }
    // The result is stored only now, after a and v have been read in full, so w may be the same
    // object as v.
    w.Count = n;
    w.IsComplex = complex;
    w.Re = std::move(re);
    w.Im = std::move(im);
}

// Takes the real parts alone, even of complex operands, and so always gives a real w. As above, w
// may be v.
void MultiplyMatrixVectorReal(const Matrix& a, const Vector& v, Vector& w) {
    const int32_t n = a.Rows;
    const int32_t m = std::min(a.Cols, v.Count);
    TDoubleVector re(static_cast<size_t>(n), 0.0);
    for (int32_t i = 0; i < n; ++i) {
        double s = 0.0;
        for (int32_t j = 0; j < m; ++j)
            s += a.Re[i][j] * v.Re[j];
        re[i] = s;
    }
    w.Count = n;
    w.IsComplex = false;
    w.Re = std::move(re);
    w.Im.clear();
}

void TransposeMatrix(const Matrix& a, bool conjugate, Matrix& b) {
    // Sizing b first would disturb the source when both are one object, so that case goes to the
    // in-place member.
    if (&a == &b) {
        b.Transpose(conjugate);
        return;
    }
    b.SetSize(a.Cols, a.Rows, a.IsComplex);
    if (a.Rows <= 0 || a.Cols <= 0)
        return;
    for (int32_t i = 0; i < a.Rows; ++i)
        for (int32_t j = 0; j < a.Cols; ++j) {
            b.Re[j][i] = a.Re[i][j];
            if (a.IsComplex)
                b.Im[j][i] = conjugate ? -a.Im[i][j] : a.Im[i][j];
        }
}

void IdentityMatrix(int32_t n, Matrix& m) {
    m.SetSize(n, n, false);
    if (n <= 0)
        return;
    for (int32_t r = 0; r < n; ++r) {
        // The row is cleared here, so the result does not depend on what SetSize leaves in the
        // elements.
        std::fill(m.Re[r].begin(), m.Re[r].end(), 0.0);
        m.Re[r][r] = 1.0;
    }
}

void VectorReciprocal(const Vector& v, Vector& w) {
    const bool complex = v.IsComplex;
    TDoubleVector re(static_cast<size_t>(v.Count));
    TDoubleVector im(complex ? static_cast<size_t>(v.Count) : 0);
    for (int32_t i = 0; i < v.Count; ++i) {
        if (complex) {
            const TComplex z = CInv(v.GetC(i));
            re[i] = z.Re;
            im[i] = z.Im;
        } else {
            // A real zero maps to 0, not to infinity or the 1e24 sentinel.
            re[i] = v.Re[i] == 0.0 ? 0.0 : 1.0 / v.Re[i];
        }
    }
    w.Count = v.Count;
    w.IsComplex = complex;
    w.Re = std::move(re);
    w.Im = std::move(im);
}

// Euclidean length: for the single element 3+4i the sum is 9 + 16 and the result 5.
double VectorNorm(const Vector& v) {
    double s = 0.0;
    for (int32_t i = 0; i < v.Count; ++i)
        s += v.Re[i] * v.Re[i];
    if (v.IsComplex)
        for (int32_t i = 0; i < v.Count; ++i)
            s += v.Im[i] * v.Im[i];
    return std::sqrt(s);
}

// Takes the magnitude of the finished sum, not a sum of magnitudes, so terms can cancel. With a =
// b = (1, i) and no conjugation the sum is 1 - 1 = 0, while conjA alone gives 1 + 1 = 2. The
// length is taken from a.
double DotProductAbs(const Vector& a, const Vector& b, bool conjA, bool conjB) {
    TComplex sum;
    for (int32_t i = 0; i < a.Count; ++i) {
        TComplex x = a.GetC(i);
        TComplex y = b.GetC(i);
        if (conjA)
            x.Im = -x.Im;
        if (conjB)
            y.Im = -y.Im;
        sum = CAdd(sum, CMul(x, y));
    }
    return CAbs(sum);
}

void DotProductComplex(const Vector& a, const Vector& b, TComplex& c) {
    TComplex sum;
    for (int32_t i = 0; i < a.Count; ++i) {
        const TComplex p = a.GetC(i) * b.GetC(i);
        // From applies the optional defuzz step to every partial sum, so tiny parts can be dropped
        // on the way and not just at the end.
        sum = TComplex::From(sum.Re + p.Re, sum.Im + p.Im);
    }
    c = sum;
}

void GetMatrixRow(const Matrix& a, int32_t row, Vector& v) {
    v.SetSize(std::max(a.Cols, 0), a.IsComplex);
    for (int32_t i = 0; i < v.Count; ++i)
        v.PutC(i, a.GetC(row, i));
}

void GetMatrixColumn(const Matrix& a, int32_t col, Vector& v) {
    v.SetSize(std::max(a.Rows, 0), a.IsComplex);
    for (int32_t i = 0; i < v.Count; ++i)
        v.PutC(i, a.GetC(i, col));
}

// The parts are copied out before w is resized, so w may be v itself.
void Vector::RealPart(const Vector& v, Vector& w) {
    TDoubleVector re(v.Re.begin(), v.Re.begin() + v.Count);
    w.SetSize(v.Count, false);
    w.Re = std::move(re);
}

// A real v has no imaginary array to copy, so it yields Count zeros.
void Vector::ImagPart(const Vector& v, Vector& w) {
    TDoubleVector re = v.IsComplex ? TDoubleVector(v.Im.begin(), v.Im.begin() + v.Count)
                                   : TDoubleVector(static_cast<size_t>(v.Count), 0.0);
    w.SetSize(v.Count, false);
    w.Re = std::move(re);
}

void Matrix::RealPart(const Matrix& a, Matrix& b) {
    // An empty source leaves b exactly as it was; b is not emptied.
    if (a.Rows <= 0 || a.Cols <= 0)
        return;
    TDoubleMatrix re = a.Re;
    b.SetSize(a.Rows, a.Cols, false);
    b.Re = std::move(re);
}

void Matrix::ImagPart(const Matrix& a, Matrix& b) {
    if (a.Rows <= 0 || a.Cols <= 0)
        return;
    TDoubleMatrix re = a.IsComplex ? a.Im : zeroArray(a.Rows, a.Cols);
    b.SetSize(a.Rows, a.Cols, false);
    b.Re = std::move(re);
}

// An empty list returns the start value, the lowest finite double. NaN elements fail the
// comparison and are passed over.
double ArrayMax(const TDoubleVector& v) {
    double m = -std::numeric_limits<double>::max();
    for (double x : v)
        if (x > m)
            m = x;
    return m;
}

// The mirror of ArrayMax: an empty list gives the largest finite double.
double ArrayMin(const TDoubleVector& v) {
    double m = std::numeric_limits<double>::max();
    for (double x : v)
        if (x < m)
            m = x;
    return m;
}

void LogSpace(int32_t n, Vector& v, double first, double last) {
    if (n <= 0) {
        v.SetSize(0, false);
        return;
    }
    // Written as a negated comparison so that NaN bounds are refused along with zero and negative
    // ones.
    if (!(first > 0.0) || !(last > 0.0))
        throw std::invalid_argument("logarithmic spacing needs positive bounds");
    v.SetSize(n, false);
    // A single point takes the lower bound; the step formula would divide by n - 1 = 0.
    if (n == 1) {
        v.Re[0] = first;
        return;
    }
    // Points are equally spaced in the exponent. For n = 3 from 1 to 100, lf is 0 and step is 1,
    // which gives 1, 10 and 100.
    const double lf = std::log10(first);
    const double step = (std::log10(last) - lf) / (n - 1);
    for (int32_t i = 0; i < n; ++i)
        v.Re[i] = std::pow(10.0, lf + i * step);
}

// ---------------------------------------------------------------- ordering

bool Vector::ItemLess(int32_t i, int32_t j) const {
    if (!IsComplex)
        return Re[i] < Re[j];
    const double ii = Im[i];
    const double ij = Im[j];
    // In a complex vector, items that are practically real go ahead of the others whatever their
    // size: 5+0i sorts before 1+1i.
    if (std::fabs(ii) <= 1e-18 && ij != 0.0)
        return true;
    if (std::fabs(ij) <= 1e-18 && ii != 0.0)
        return false;
    // Otherwise magnitude decides and the angle breaks ties. Real values stored in a complex
    // vector are therefore ordered by size, 2 before -3, whereas a real vector puts -3 first.
    const double mi = CAbs({Re[i], ii});
    const double mj = CAbs({Re[j], ij});
    if (mi != mj)
        return mi < mj;
    return CArg({Re[i], ii}) < CArg({Re[j], ij});
}

double Vector::Norm() const { return VectorNorm(*this); }

// Afterwards order[i] is the index that the item now at i had before. Sorting (3, 1, 2) exchanges
// twice and gives (1, 2, 3) with order (1, 2, 0).
void Vector::Sort(TIndexList& order) {
    order.resize(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i)
        order[i] = i;
    for (int32_t j = 0; j < Count; ++j)
        for (int32_t k = j + 1; k < Count; ++k)
            if (ItemLess(k, j)) {
                Swap(k, j);
                std::swap(order[k], order[j]);
            }
}

// ---------------------------------------------------------------- products in place

void Matrix::MultiplyBy(const Matrix& m, bool left) {
    const Matrix& a = left ? m : *this;
    const Matrix& b = left ? *this : m;
    // Mismatched or empty operands leave this matrix unchanged, with no error, so callers have to
    // check the shapes themselves if it matters.
    if (a.Cols != b.Rows || a.Rows <= 0 || b.Cols <= 0)
        return;
    const bool complex = a.IsComplex || b.IsComplex;
    // One operand is this matrix, so the product is built in separate arrays. They start at zero,
    // as MultiplyComplexArrays requires of the imaginary part.
    TDoubleMatrix re = zeroArray(a.Rows, b.Cols);
    TDoubleMatrix im = zeroArray(complex ? a.Rows : 0, b.Cols);
    static const TDoubleMatrix kNone;
    MultiplyComplexArrays(a.Re, a.IsComplex ? a.Im : kNone, a.IsComplex, b.Re, b.IsComplex ? b.Im : kNone,
                          b.IsComplex, re, im);
    // a or b refers to this matrix, so the sizes must be read before SetSize changes them.
    const int32_t rows = a.Rows;
    const int32_t cols = b.Cols;
    SetSize(rows, cols, complex);
    Re = std::move(re);
    if (complex)
        Im = std::move(im);
}

// ---------------------------------------------------------------- LU

bool LUDecompose(Matrix& a) {
    // Column-by-column factorisation with row exchanges. Re and Im stay intact: the work is done
    // in LURe and LUIm, which end up with the upper factor on and above the diagonal and the
    // multipliers of the unit lower factor below it. For rows (1, 2) and (3, 4) the rows are
    // exchanged, the multiplier is 1/3, and the upper factor is 3, 4 and 2 - 4/3 = 2/3.
    const int32_t n = a.Rows;
    const bool complex = a.IsComplex;
    const auto copySquare = [n](const TDoubleMatrix& src, TDoubleMatrix& dst) {
        dst.assign(static_cast<size_t>(n), TDoubleVector(static_cast<size_t>(n), 0.0));
        for (int32_t r = 0; r < n && r < static_cast<int32_t>(src.size()); ++r)
            std::copy_n(src[r].begin(), std::min<size_t>(static_cast<size_t>(n), src[r].size()), dst[r].begin());
    };
    copySquare(a.Re, a.LURe);
    if (complex)
        copySquare(a.Im, a.LUIm);
    else
        a.LUIm.clear();
    // Pivot[i] names the original row that now stands at position i; it follows every row exchange
    // below.
    a.Pivot.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        a.Pivot[i] = i;

    TDoubleMatrix& lr = a.LURe;
    TDoubleMatrix& li = a.LUIm;
    // Column i is worked on in a contiguous copy; rows are contiguous already.
    TDoubleVector cr(static_cast<size_t>(n));
    TDoubleVector ci(complex ? static_cast<size_t>(n) : 0);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = 0; k < n; ++k) {
            cr[k] = lr[k][i];
            if (complex)
                ci[k] = li[k][i];
        }
        double best = -1.0;
        int32_t p = i;
        for (int32_t j = 0; j < n; ++j) {
            // Rows above the diagonal subtract j products and the others i. Going down in j
            // matters, because cr[k] for k < j must already be a finished element of the upper
            // factor.
            const int32_t upto = std::min(i, j);
            double sr = cr[j];
            double si = complex ? ci[j] : 0.0;
            const double* rr = lr[j].data();
            if (complex) {
                const double* ri = li[j].data();
                for (int32_t k = 0; k < upto; ++k) {
                    sr -= rr[k] * cr[k] - ri[k] * ci[k];
                    si -= rr[k] * ci[k] + ri[k] * cr[k];
                }
                ci[j] = si;
            } else {
                for (int32_t k = 0; k < upto; ++k)
                    sr -= rr[k] * cr[k];
            }
            cr[j] = sr;
            if (j >= i) {
                const double mag = complex ? CAbs({sr, si}) : std::fabs(sr);
                // With >= the lowest of several equally large candidates becomes the pivot row.
                if (mag >= best) {
                    best = mag;
                    p = j;
                }
            }
        }
        for (int32_t k = 0; k < n; ++k) {
            lr[k][i] = cr[k];
            if (complex)
                li[k][i] = ci[k];
        }
        // The tolerance is absolute. On false the column has been written back but not exchanged
        // or divided, and the later columns are still unreduced, so the factors are incomplete.
        if (best < kPivotTolerance)
            return false;
        if (p != i) {
            // Whole rows change places, so the multipliers already stored on the left move with
            // them and keep matching Pivot.
            std::swap(lr[p], lr[i]);
            if (complex)
                std::swap(li[p], li[i]);
            std::swap(a.Pivot[p], a.Pivot[i]);
        }
        if (i < n - 1) {
            if (complex) {
                const TComplex inv = 1.0 / TComplex(lr[i][i], li[i][i]);
                for (int32_t j = i + 1; j < n; ++j) {
                    const double xr = lr[j][i];
                    const double xi = li[j][i];
                    lr[j][i] = xr * inv.Re - xi * inv.Im;
                    li[j][i] = xr * inv.Im + xi * inv.Re;
                }
            } else {
                const double inv = 1.0 / lr[i][i];
                for (int32_t j = i + 1; j < n; ++j)
                    lr[j][i] *= inv;
            }
        }
    }
    return true;
}

void LUSolve(Matrix& a, const Vector& b, bool decompose, Vector& x) {
    const int32_t n = a.Rows;
    // Only the sizes of the stored factors are compared, not their contents. After changing
    // elements of a matrix of the same order, pass decompose as true.
    if (decompose || static_cast<int32_t>(a.LURe.size()) != n || static_cast<int32_t>(a.Pivot.size()) != n
        || (a.IsComplex && static_cast<int32_t>(a.LUIm.size()) != n))
        LUDecompose(a);
    const bool aC = a.IsComplex;
    const bool complex = aC || b.IsComplex;
    TDoubleVector xr(static_cast<size_t>(std::max(n, 0)));
    TDoubleVector xi(complex ? static_cast<size_t>(std::max(n, 0)) : 0, 0.0);
    for (int32_t j = 0; j < n; ++j) {
        // Applies the recorded row exchanges to the right-hand side, so that it matches the rows
        // of the factors.
        xr[j] = b.Get(a.Pivot[j]);
        if (complex)
            xi[j] = b.GetIm(a.Pivot[j]);
    }
    const TDoubleMatrix& lr = a.LURe;
    const TDoubleMatrix& li = a.LUIm;
    // Forward substitution with the unit lower factor.
    for (int32_t l = 1; l < n; ++l) {
        const double* rr = lr[l].data();
        double sr = xr[l];
        if (!complex) {
            for (int32_t k = 0; k < l; ++k)
                sr -= xr[k] * rr[k];
        } else {
            double si = xi[l];
            const double* ri = aC ? li[l].data() : nullptr;
            for (int32_t k = 0; k < l; ++k) {
                const double ur = rr[k];
                const double ui = aC ? ri[k] : 0.0;
                sr -= xr[k] * ur - xi[k] * ui;
                si -= xr[k] * ui + xi[k] * ur;
            }
            xi[l] = si;
        }
        xr[l] = sr;
    }
    // Back substitution with the upper factor.
    for (int32_t i = n - 1; i >= 0; --i) {
        const double* rr = lr[i].data();
        double sr = xr[i];
        double si = complex ? xi[i] : 0.0;
        if (!complex) {
            for (int32_t l = n - 1; l > i; --l)
                sr -= xr[l] * rr[l];
        } else {
            const double* ri = aC ? li[i].data() : nullptr;
            for (int32_t l = n - 1; l > i; --l) {
                const double ur = rr[l];
                const double ui = aC ? ri[l] : 0.0;
                sr -= xr[l] * ur - xi[l] * ui;
                si -= xr[l] * ui + xi[l] * ur;
            }
        }
        if (aC) {
            const TComplex q = GuardedDivide({sr, si}, {rr[i], li[i][i]});
            xr[i] = q.Re;
            // A real matrix with a complex right-hand side needs no complex division: both parts
            // are divided by the same real pivot, and a zero pivot gives (1e24, 0), in agreement
            // with GuardedDivide.
            xi[i] = q.Im;
        } else if (rr[i] == 0.0) {
            xr[i] = kComplexDivByZero;
            if (complex)
                xi[i] = 0.0;
        } else {
            xr[i] = sr / rr[i];
            if (complex)
                xi[i] = si / rr[i];
        }
    }
    // b is no longer needed here, so x may be the same object as b.
    x.Count = std::max(n, 0);
    x.IsComplex = complex;
    x.Re = std::move(xr);
    x.Im = std::move(xi);
}

// Solves for one unit vector per column. With decompose false it relies on factors left by an
// earlier LUDecompose of the same matrix.
void InvertMatrixLU(Matrix& a, bool decompose, Matrix& b) {
    if (decompose)
        LUDecompose(a);
    const int32_t n = a.Rows;
    b.SetSize(a.Rows, a.Cols, a.IsComplex);
    Vector e;
    Vector x;
    for (int32_t c = 0; c < a.Cols; ++c) {
        e.SetSize(n, false);
        e.Clear();
        e.Put(c, 1.0);
        LUSolve(a, e, false, x);
        b.PutColumn(x, c);
    }
}

void Matrix::Solve(const Vector& b, Vector& x, bool decompose) { LUSolve(*this, b, decompose, x); }

bool Matrix::SolveMatrix(const Matrix& b, Matrix& x, bool decompose) {
    bool ok = true;
    if (decompose)
        ok = LUDecompose(*this);
    // x is sized before b is read, so pass different objects for the two.
    x.SetSize(Rows, b.Cols, IsComplex || b.IsComplex);
    Vector col;
    Vector sol;
    for (int32_t c = 0; c < b.Cols && c < x.Cols; ++c) {
        GetMatrixColumn(b, c, col);
        LUSolve(*this, col, false, sol);
        x.PutColumn(sol, c);
    }
    return ok;
}

// Always factors afresh, and the factors stay in this matrix for later solves with decompose set
// to false.
void Matrix::Inverse(Matrix& b) {
    Matrix identity;
    IdentityMatrix(Rows, identity);
    SolveMatrix(identity, b, true);
}

// ---------------------------------------------------------------- balanced matrices

void BalancedMatrix::Identity(int32_t n, BalancedMatrix& b) { b.Init(n, 1.0, 0.0); }

void BalancedMatrix::Invert(const BalancedMatrix& a, BalancedMatrix& b) {
    const int32_t n = a.N;
    if (!a.IsComplex) {
        const double l1 = a.PosSeq();
        const double l0 = a.ZeroSeq();
        // The inverse follows from two numbers: f = 1/(n*l1) and q = l1/l0. For order 3 with 4 on
        // and 2 off the diagonal, l1 = 2 and l0 = 8, so f = 1/6 and q = 0.25; the inverse has
        // 2.25/6 = 0.375 on and -0.75/6 = -0.125 off the diagonal.
        const double f = guardedReal(1.0, n * l1);
        const double q = guardedReal(l1, l0);
        b.N = n;
        b.SetReal(f * (n - 1 + q), f * (q - 1.0));
        return;
    }
    // Both values are taken from a before b is written, so b may be a.
    const TComplex l1 = a.PosSeqC();
    const TComplex l0 = a.ZeroSeqC();
    const TComplex f = GuardedDivide(TComplex(guardedReal(1.0, n), 0.0), l1);
    const TComplex q = GuardedDivide(l1, l0);
    const TComplex diag = f * TComplex::From(n - 1 + q.Re, q.Im);
    const TComplex off = f * TComplex::From(q.Re - 1.0, q.Im);
    b.N = n;
    b.IsComplex = true;
    b.Diagonal = diag;
    b.OffDiagonal = off;
}

} // namespace rz
