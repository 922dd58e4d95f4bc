// Size, element, arithmetic and balanced-matrix operations of the dense
// vector and matrix values.
#include "numerics/VectorMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rz {
namespace {

// The start value of MinValue, and so its result for an empty vector.
constexpr double kLargest = std::numeric_limits<double>::max();

// W of n elements, element i being elementAt(i); `complexResult` says whether
// W holds imaginary parts. Built in locals first so that W may be an operand.
template <class ElementAt>
void buildVector(int32_t n, bool complexResult, Vector& w, ElementAt elementAt) {
    TDoubleVector re(static_cast<size_t>(n));
    // A real result keeps its imaginary array empty.
    TDoubleVector im(complexResult ? static_cast<size_t>(n) : 0);
    for (int32_t i = 0; i < n; ++i) {
        const TComplex z = elementAt(i);
        re[i] = z.Re;
        if (complexResult)
            im[i] = z.Im;
    }
    // W is first touched after the last elementAt call, so a division by zero thrown on the way
    // leaves it as it was.
    w.Count = n;
    w.IsComplex = complexResult;
    w.Re = std::move(re);
    w.Im = std::move(im);
}

// Elementwise result over the shorter operand: `fn` gets both elements and
// returns the element of W.
template <class Fn>
void elementwise(const Vector& a, const Vector& b, bool complexResult, Vector& w, Fn fn) {
    // Operands of 5 and 3 elements give a W of 3; the rest of the longer one is ignored.
    buildVector(std::min(a.Count, b.Count), complexResult, w,
                [&](int32_t i) { return fn(a.GetC(i), b.GetC(i)); });
}

// One-operand form of the above.
template <class Fn>
void mapVector(const Vector& v, bool complexResult, Vector& w, Fn fn) {
    buildVector(v.Count, complexResult, w, [&](int32_t i) { return fn(v.GetC(i)); });
}

// What MaxValue and MinValue compare: the modulus, or else the real value
// (the larger part of a complex one).
double itemMeasure(const Vector& v, int32_t i, bool byModulus) {
    // For 3 - 4i the modulus gives 5 and the other measure gives max(3, -4) = 3.
    if (!v.IsComplex)
        return byModulus ? std::fabs(v.Re[i]) : v.Re[i];
    return byModulus ? CAbs({v.Re[i], v.Im[i]}) : std::max(v.Re[i], v.Im[i]);
}

// Raises an exception where floating-point division would quietly give an infinity or NaN. A
// divisor of -0.0 compares equal to zero and throws as well.
double realQuotient(double a, double b) {
    if (b == 0.0)
        throw EZeroDivide();
    return a / b;
}

} // namespace

// ---------------------------------------------------------------- Vector

void ResizeParts(TDoubleVector& re, TDoubleVector& im, int32_t n, bool isComplex) {
    // Elements below n keep their values and new ones are zero. Clearing the imaginary array for a
    // real vector means that a later change to complex cannot bring old values back.
    re.resize(static_cast<size_t>(n), 0.0);
    if (isComplex)
        im.resize(static_cast<size_t>(n), 0.0);
    else
        im.clear();
}

void Vector::SetSize(int32_t n, bool isComplex) {
    // Checked before any member changes, so a rejected size leaves the vector intact.
    // Matrix::SetSize, in contrast, ignores a bad size without throwing.
    if (n < 0)
        throw std::out_of_range("negative vector size");
    Count = n;
    IsComplex = isComplex;
    ResizeParts(Re, Im, n, isComplex);
}

// An index outside the vector is ignored and does not grow it. A real vector stays real and drops
// the imaginary part of c.
void Vector::PutC(int32_t i, TComplex c) {
    if (i < 0 || i >= Count)
        return;
    Re[i] = c.Re;
    if (IsComplex)
        Im[i] = c.Im;
}

void Vector::Clear() {
    std::fill(Re.begin(), Re.end(), 0.0);
    std::fill(Im.begin(), Im.end(), 0.0);
}

// The imaginary parts become zero, so in a complex vector each element equals the real number x.
// Size and kind stay as they are.
void Vector::Fill(double x) {
    std::fill(Re.begin(), Re.end(), x);
    std::fill(Im.begin(), Im.end(), 0.0);
}

// One index out of range is enough to leave both elements in place.
void Vector::Swap(int32_t i, int32_t j) {
    if (i < 0 || j < 0 || i >= Count || j >= Count)
        return;
    std::swap(Re[i], Re[j]);
    if (IsComplex)
        std::swap(Im[i], Im[j]);
}

void Vector::MakeComplex() {
    // Without this return a second call would wipe the imaginary parts already stored.
    if (IsComplex)
        return;
    IsComplex = true;
    Im.assign(static_cast<size_t>(Count), 0.0);
}

void Vector::FromArray(const std::vector<double>& values) {
    // Making the vector real also discards imaginary parts from earlier contents.
    SetSize(static_cast<int32_t>(values.size()), false);
    std::copy(values.begin(), values.end(), Re.begin());
}

void Vector::CopyRange(const Vector& v, int32_t from, int32_t to, int32_t count) {
    // The change to complex must come before the loop, which writes Im whenever the source is
    // complex.
    if (v.IsComplex)
        MakeComplex();
    // Overlapping ranges of one vector read from a copy.
    Vector copy;
    if (&v == this)
        copy = v;
    const Vector& s = (&v == this) ? copy : v;
    for (int32_t k = 0; k < count; ++k) {
        // The target keeps its size, and positions outside it are skipped: with Count = 5, to = 3
        // and count = 4, only elements 3 and 4 are written.
        const int32_t d = to + k;
        if (d < 0 || d >= Count)
            continue;
        Re[d] = s.Get(from + k);
        if (s.IsComplex)
            Im[d] = s.GetIm(from + k);
    }
}

void Vector::Assign(const Vector& source) {
    if (&source == this)
        return;
    Count = source.Count;
    IsComplex = source.IsComplex;
    Re = source.Re;
    Im = source.IsComplex ? source.Im : TDoubleVector();
}

void Vector::Add(const Vector& a, const Vector& b, Vector& w) {
    // W is real only when both operands are. Taken before the call, the flag still describes the
    // operands when W is one of them.
    const bool both = !a.IsComplex && !b.IsComplex;
    elementwise(a, b, !both, w, [both](TComplex x, TComplex y) {
        return both ? TComplex(x.Re + y.Re, 0.0) : TComplex::From(x.Re + y.Re, x.Im + y.Im);
    });
}

void Vector::Subtract(const Vector& a, const Vector& b, Vector& w) {
    const bool both = !a.IsComplex && !b.IsComplex;
    elementwise(a, b, !both, w, [both](TComplex x, TComplex y) {
        return both ? TComplex(x.Re - y.Re, 0.0) : TComplex::From(x.Re - y.Re, x.Im - y.Im);
    });
}

// An elementwise product, not a scalar product: W has one element for each pair.
void Vector::Multiply(const Vector& a, const Vector& b, Vector& w) {
    const bool both = !a.IsComplex && !b.IsComplex;
    elementwise(a, b, !both, w, [both](TComplex x, TComplex y) {
        return both ? TComplex(x.Re * y.Re, 0.0) : x * y;
    });
}

void Vector::Divide(const Vector& a, const Vector& b, Vector& w) {
    const bool both = !a.IsComplex && !b.IsComplex;
    elementwise(a, b, !both, w, [both](TComplex x, TComplex y) {
        // Two real operands throw EZeroDivide on a zero divisor, with W unchanged; as soon as one
        // operand is complex, GuardedDivide handles each pair.
        return both ? TComplex(realQuotient(x.Re, y.Re), 0.0) : GuardedDivide(x, y);
    });
}

void Vector::AddReal(const Vector& v, double x, Vector& w) {
    mapVector(v, v.IsComplex, w, [x](TComplex z) { return TComplex(z.Re + x, z.Im); });
}

void Vector::SubtractComplex(const Vector& v, TComplex c, Vector& w) {
    // W is complex even if v is real and c has no imaginary part; AddReal keeps the kind of v
    // instead.
    mapVector(v, true, w, [c](TComplex z) { return TComplex::From(z.Re - c.Re, z.Im - c.Im); });
}

void Vector::MulRealLeft(double x, const Vector& v, Vector& w) { MulReal(v, x, w); }

void Vector::MulReal(const Vector& v, double x, Vector& w) {
    mapVector(v, v.IsComplex, w, [x](TComplex z) { return TComplex(z.Re * x, z.Im * x); });
}

void Vector::MulComplexLeft(TComplex c, const Vector& v, Vector& w) {
    mapVector(v, true, w, [c](TComplex z) { return c * z; });
}

void Vector::DivReal(const Vector& v, double x, Vector& w) {
    // Tested once before the loop, so a zero divisor throws for an empty vector too and W is not
    // touched.
    if (x == 0.0)
        throw EZeroDivide();
    mapVector(v, v.IsComplex, w, [x](TComplex z) { return TComplex(z.Re / x, z.Im / x); });
}

void Vector::RealDiv(double x, const Vector& v, Vector& w) {
    // A real v keeps W real, and a zero element in it throws through realQuotient before W is
    // changed.
    if (v.IsComplex)
        mapVector(v, true, w, [x](TComplex z) { return x / z; });
    else
        mapVector(v, false, w, [x](TComplex z) { return TComplex(realQuotient(x, z.Re), 0.0); });
}

void Vector::DivComplex(const Vector& v, TComplex c, Vector& w) {
    mapVector(v, true, w, [c](TComplex z) { return GuardedDivide(z, c); });
}

void Vector::ComplexDiv(TComplex c, const Vector& v, Vector& w) {
    mapVector(v, true, w, [c](TComplex z) { return GuardedDivide(c, z); });
}

void Vector::Negate(const Vector& v, Vector& w) {
    mapVector(v, v.IsComplex, w, [](TComplex z) { return TComplex(-z.Re, -z.Im); });
}

void Vector::Scale(double x) {
    for (double& r : Re)
        r *= x;
    if (IsComplex)
        for (double& m : Im)
            m *= x;
}

// Runs over this vector's own Count and keeps its kind, so a real target takes only the real parts
// of v. Each element is read before it is written, so v may be this vector: x = 1 then doubles it.
void Vector::AddScaled(const Vector& v, double x) {
    for (int32_t i = 0; i < Count; ++i) {
        if (!IsComplex) {
            Re[i] += x * v.Get(i);
        } else {
            const TComplex t = TComplex::From(x * v.Get(i), x * v.GetIm(i));
            const TComplex s = TComplex::From(Re[i] + t.Re, Im[i] + t.Im);
            Re[i] = s.Re;
            Im[i] = s.Im;
        }
    }
}

void Vector::Blend(const Vector& v, double x) {
    // x is the weight of the old value: x = 0.9 with an old 10 and a new 20 gives 9 + 2 = 11.
    // Imaginary parts take no part in the blend.
    for (int32_t i = 0; i < Count; ++i)
        Re[i] = x * Re[i] + (1.0 - x) * v.Get(i);
}

double Vector::MaxValue(bool byModulus) const {
    // Starting from 0 makes 0 the result for an empty vector and the least value returned. A NaN
    // measure loses the comparison and is passed over.
    double m = 0.0;
    for (int32_t i = 0; i < Count; ++i)
        m = std::max(m, itemMeasure(*this, i, byModulus));
    return m;
}

double Vector::MinValue(bool byModulus) const {
    double m = kLargest;
    for (int32_t i = 0; i < Count; ++i)
        m = std::min(m, itemMeasure(*this, i, byModulus));
    return m;
}

// ---------------------------------------------------------------- Matrix

void Matrix::SetSize(int32_t rows, int32_t cols, bool isComplex) {
    // A size that is not positive leaves the matrix entirely as it was. Callers that go on to
    // write elements therefore test their sizes themselves.
    if (rows <= 0 || cols <= 0)
        return;
    // Resizing keeps the elements inside the new bounds and zeroes added ones, which lets
    // CopyBlock, PutRow and PutColumn grow a filled matrix.
    Re.resize(static_cast<size_t>(rows));
    for (auto& row : Re)
        row.resize(static_cast<size_t>(cols), 0.0);
    if (isComplex) {
        // Imaginary parts kept while the matrix was real are stale: a matrix
        // that turns complex starts from zeros.
        if (!IsComplex)
            Im.clear();
        Im.resize(static_cast<size_t>(rows));
        for (auto& row : Im)
            row.resize(static_cast<size_t>(cols), 0.0);
    }
    Rows = rows;
    Cols = cols;
    // Set last because the test above needs the previous kind.
    IsComplex = isComplex;
}

void Matrix::PutC(int32_t r, int32_t c, TComplex v) {
    if (!Inside(r, c))
        return;
    Re[r][c] = v.Re;
    if (IsComplex)
        Im[r][c] = v.Im;
}

void Matrix::Clear() { Fill(0.0); }

void Matrix::Fill(double x) {
    for (int32_t r = 0; r < Rows; ++r) {
        std::fill(Re[r].begin(), Re[r].end(), x);
        if (IsComplex)
            std::fill(Im[r].begin(), Im[r].end(), 0.0);
    }
}

void Matrix::FillComplex(TComplex c) {
    MakeComplex();
    for (int32_t r = 0; r < Rows; ++r) {
        std::fill(Re[r].begin(), Re[r].end(), c.Re);
        if (IsComplex)
            std::fill(Im[r].begin(), Im[r].end(), c.Im);
    }
}

// The last row and column are inclusive and the block is clipped to the matrix: rows 1 to 3 of a
// three-row matrix fill rows 1 and 2. Imaginary parts stay as they are.
void Matrix::FillBlock(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, double x) {
    for (int32_t r = std::max(firstRow, 0); r <= lastRow && r < Rows; ++r)
        for (int32_t c = std::max(firstCol, 0); c <= lastCol && c < Cols; ++c)
            Re[r][c] = x;
}

void Matrix::SetIdentity(int32_t n) {
    SetSize(n, n, IsComplex);
    // SetSize ignored such an n, so going on would write a unit diagonal into the old matrix,
    // which need not be square.
    if (n <= 0)
        return;
    for (int32_t r = 0; r < Rows; ++r) {
        std::fill(Re[r].begin(), Re[r].end(), 0.0);
        Re[r][r] = 1.0;
        if (IsComplex)
            std::fill(Im[r].begin(), Im[r].end(), 0.0);
    }
}

void Matrix::MakeComplex() {
    // An empty matrix stays real, because SetSize ignores a zero size.
    if (!IsComplex)
        SetSize(Rows, Cols, true);
}

void Matrix::Transpose(bool conjugate) {
    if (Rows <= 0 || Cols <= 0)
        return;
    // Built beside the old arrays because the shape changes: 2×3 becomes 3×2. Rows and Cols are
    // swapped last, as the loops still need the old ones.
    TDoubleMatrix re(static_cast<size_t>(Cols), TDoubleVector(static_cast<size_t>(Rows)));
    TDoubleMatrix im;
    if (IsComplex)
        im.assign(static_cast<size_t>(Cols), TDoubleVector(static_cast<size_t>(Rows)));
    for (int32_t i = 0; i < Rows; ++i)
        for (int32_t j = 0; j < Cols; ++j) {
            re[j][i] = Re[i][j];
            if (IsComplex)
                im[j][i] = conjugate ? -Im[i][j] : Im[i][j];
        }
    Re = std::move(re);
    if (IsComplex)
        Im = std::move(im);
    std::swap(Rows, Cols);
}

void Matrix::Scale(double x) {
    for (int32_t r = 0; r < Rows; ++r) {
        for (double& v : Re[r])
            v *= x;
        if (IsComplex)
            for (double& v : Im[r])
                v *= x;
    }
}

void Matrix::ScaleColumn(int32_t col, double x) {
    if (col < 0 || col >= Cols)
        return;
    for (int32_t r = 0; r < Rows; ++r) {
        Re[r][col] *= x;
        if (IsComplex)
            Im[r][col] *= x;
    }
}

void Matrix::ScaleRow(int32_t row, double x) {
    if (row < 0 || row >= Rows)
        return;
    for (double& v : Re[row])
        v *= x;
    if (IsComplex)
        for (double& v : Im[row])
            v *= x;
}

void Matrix::NormalizeColumn(int32_t col) {
    double sum = 0.0;
    for (int32_t r = 0; r < Rows; ++r) {
        const TComplex z = GetC(r, col);
        sum += z.Re * z.Re + z.Im * z.Im;
    }
    const double s = std::sqrt(sum);
    // A zero column is left alone, as it has no direction to keep. A column of 3 and 4 has norm 5
    // and becomes 0.6 and 0.8. The negated test lets a NaN norm through, which then spreads over
    // the whole column.
    if (!(s <= 0.0))
        ScaleColumn(col, 1.0 / s);
}

double Matrix::ColumnSum(int32_t col) const {
    double s = 0.0;
    for (int32_t r = 0; r < Rows; ++r)
        s += Get(r, col);
    return s;
}

double Matrix::Trace() const {
    double s = 0.0;
    // Sums the real parts along the shorter side, so the matrix need not be square.
    for (int32_t i = 0; i < std::min(Rows, Cols); ++i)
        s += Re[i][i];
    return s;
}

void Matrix::Assign(const Matrix& source) {
    // An empty source leaves the target as it was instead of emptying it.
    if (&source == this || source.Rows <= 0 || source.Cols <= 0)
        return;
    SetSize(source.Rows, source.Cols, source.IsComplex);
    for (int32_t r = 0; r < Rows; ++r) {
        std::copy(source.Re[r].begin(), source.Re[r].begin() + Cols, Re[r].begin());
        if (IsComplex)
            std::copy(source.Im[r].begin(), source.Im[r].begin() + Cols, Im[r].begin());
    }
}

void Matrix::SubMatrix(int32_t firstRow, int32_t firstCol, int32_t rowCount, int32_t colCount, Matrix& b) const {
    // Resizing b would cut off the source when both are the same matrix, so the block is taken
    // from a copy.
    if (&b == this) {
        const Matrix copy = *this;
        copy.SubMatrix(firstRow, firstCol, rowCount, colCount, b);
        return;
    }
    b.SetSize(rowCount, colCount, IsComplex);
    for (int32_t r = 0; r < rowCount && r < b.Rows; ++r) {
        const int32_t sr = firstRow + r;
        // Source positions outside this matrix are skipped, and the elements of b they map to stay
        // as SetSize left them.
        if (sr < 0 || sr >= Rows)
            continue;
        for (int32_t c = 0; c < colCount && c < b.Cols; ++c) {
            const int32_t sc = firstCol + c;
            if (sc < 0 || sc >= Cols)
                continue;
            b.Re[r][c] = Re[sr][sc];
            if (IsComplex && b.IsComplex)
                b.Im[r][c] = Im[sr][sc];
        }
    }
}

void Matrix::CopyBlock(const Matrix& m, int32_t srcRow, int32_t srcCol, int32_t dstRow, int32_t dstCol,
                       int32_t rowCount, int32_t colCount) {
    // The target may grow and is written while the source is read, so a block moved within one
    // matrix comes from a copy.
    if (&m == this) {
        const Matrix copy = *this;
        CopyBlock(copy, srcRow, srcCol, dstRow, dstCol, rowCount, colCount);
        return;
    }
    if (m.IsComplex)
        MakeComplex();
    // Grows but never shrinks: a 2×2 block put at row 2, column 1 of a 3×3 matrix makes it 4×3.
    // The kind is passed again because MakeComplex does nothing to an empty matrix.
    SetSize(std::max(Rows, dstRow + rowCount), std::max(Cols, dstCol + colCount), IsComplex || m.IsComplex);
    for (int32_t r = 0; r < rowCount; ++r)
        for (int32_t c = 0; c < colCount; ++c) {
            const int32_t dr = dstRow + r;
            const int32_t dc = dstCol + c;
            if (!Inside(dr, dc))
                continue;
            Re[dr][dc] = m.Get(srcRow + r, srcCol + c);
            if (m.IsComplex && IsComplex)
                Im[dr][dc] = m.GetIm(srcRow + r, srcCol + c);
        }
}

void Matrix::PutRow(const Vector& v, int32_t row) {
    // Grows the matrix to reach the row and to hold all of v. A negative row can still widen it or
    // turn it complex before the return below.
    SetSize(std::max(Rows, row + 1), std::max(Cols, v.Count), IsComplex || v.IsComplex);
    if (row < 0 || row >= Rows)
        return;
    for (int32_t c = 0; c < Cols; ++c) {
        Re[row][c] = v.Get(c);
        if (v.IsComplex && IsComplex)
            Im[row][c] = v.GetIm(c);
    }
}

void Matrix::PutColumn(const Vector& v, int32_t col) {
    // Only columns are added here, so elements of v beyond Rows are dropped and a matrix without
    // rows stays empty.
    SetSize(Rows, std::max(Cols, col + 1), IsComplex || v.IsComplex);
    if (col < 0 || col >= Cols)
        return;
    for (int32_t r = 0; r < Rows; ++r) {
        Re[r][col] = v.Get(r);
        if (v.IsComplex && IsComplex)
            Im[r][col] = v.GetIm(r);
    }
}

// Writes into the existing elements only: the matrix can turn complex but does not grow, and
// positions outside it are skipped.
void Matrix::PutRowRange(const Vector& v, int32_t from, int32_t row, int32_t col, int32_t count) {
    if (v.IsComplex)
        MakeComplex();
    for (int32_t k = 0; k < count; ++k) {
        if (!Inside(row, col + k))
            continue;
        Re[row][col + k] = v.Get(from + k);
        if (v.IsComplex && IsComplex)
            Im[row][col + k] = v.GetIm(from + k);
    }
}

void Matrix::PutColumnRange(const Vector& v, int32_t from, int32_t row, int32_t col, int32_t count) {
    if (v.IsComplex)
        MakeComplex();
    for (int32_t k = 0; k < count; ++k) {
        if (!Inside(row + k, col))
            continue;
        Re[row + k][col] = v.Get(from + k);
        if (v.IsComplex && IsComplex)
            Im[row + k][col] = v.GetIm(from + k);
    }
}

void Matrix::GetSubColumn(int32_t col, int32_t start, Vector& v) const {
    // Five rows and start = 2 give three elements; a start at or past the end gives an empty
    // vector.
    v.SetSize(std::max(Rows - start, 0), IsComplex);
    for (int32_t k = 0; k < v.Count; ++k)
        v.PutC(k, GetC(start + k, col));
}

void Matrix::GetSubRow(int32_t row, int32_t start, Vector& v) const {
    v.SetSize(std::max(Cols - start, 0), IsComplex);
    for (int32_t k = 0; k < v.Count; ++k)
        v.PutC(k, GetC(row, start + k));
}

void DiagonalMatrix(Matrix& m, const Vector& v, int32_t from) {
    // Elements before `from` are left out: five elements with from = 2 make a 3×3 matrix. With
    // nothing left, m keeps its old contents.
    const int32_t n = v.Count - from;
    m.SetSize(n, n, v.IsComplex);
    if (n <= 0)
        return;
    // SetSize keeps earlier elements, which would otherwise remain off the diagonal.
    m.Clear();
    for (int32_t k = 0; k < n; ++k)
        m.PutC(k, k, v.GetC(from + k));
}

namespace {

void addOrSubtract(const Matrix& a, const Matrix& b, Matrix& c, double sign) {
    // Kinds and size are taken before c is resized, since c may be a or b and SetSize would change
    // them: a real a that is also c would count as complex afterwards. The result has the size of
    // a.
    const bool aC = a.IsComplex;
    const bool bC = b.IsComplex;
    const int32_t rows = a.Rows;
    const int32_t cols = a.Cols;
    c.SetSize(rows, cols, aC || bC);
    if (rows <= 0 || cols <= 0)
        return;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t k = 0; k < cols; ++k) {
            const double re = a.Re[r][k] + sign * b.Get(r, k);
            double im = 0.0;
            if (c.IsComplex)
                im = (aC ? a.Im[r][k] : 0.0) + (bC ? sign * b.GetIm(r, k) : 0.0);
            c.Re[r][k] = re;
            if (c.IsComplex)
                c.Im[r][k] = im;
        }
}

} // namespace

void Matrix::Add(const Matrix& a, const Matrix& b, Matrix& c) { addOrSubtract(a, b, c, 1.0); }
void Matrix::Subtract(const Matrix& a, const Matrix& b, Matrix& c) { addOrSubtract(a, b, c, -1.0); }

// The kind of this matrix does not change, so imaginary parts of b are ignored when it is real.
void Matrix::SubtractInPlace(const Matrix& b) {
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Cols; ++c) {
            Re[r][c] -= b.Get(r, c);
            if (IsComplex && b.IsComplex)
                Im[r][c] -= b.GetIm(r, c);
        }
}

void Matrix::Multiply(const Matrix& a, const Matrix& b, Matrix& c) {
    // Shapes that do not fit leave c unchanged, without an exception.
    if (a.Cols != b.Rows || a.Rows <= 0 || b.Cols <= 0)
        return;
    const bool aC = a.IsComplex;
    const bool bC = b.IsComplex;
    const bool cC = aC || bC;
    const size_t n = static_cast<size_t>(b.Cols);
    // The product grows in separate arrays because a and b are read to the end and c may be either
    // of them.
    TDoubleMatrix re(static_cast<size_t>(a.Rows), TDoubleVector(n, 0.0));
    TDoubleMatrix im(cC ? static_cast<size_t>(a.Rows) : 0, TDoubleVector(n, 0.0));
    // Row-wise accumulation keeps each element's sum in the order k = 0, 1, ...
    for (int32_t i = 0; i < a.Rows; ++i) {
        double* sr = re[i].data();
        double* si = cC ? im[i].data() : nullptr;
        for (int32_t k = 0; k < a.Cols; ++k) {
            const double ar = a.Re[i][k];
            const double ai = aC ? a.Im[i][k] : 0.0;
            const double* br = b.Re[k].data();
            const double* bi = bC ? b.Im[k].data() : nullptr;
            for (size_t j = 0; j < n; ++j) {
                sr[j] = ar * br[j] + sr[j];
                if (cC) {
                    // The imaginary arrays are read only for operands that are complex. For (1 +
                    // 2i)(3 + 4i) the real sum goes from 3 to 3 - 8 = -5 and the imaginary one
                    // from 6 to 6 + 4 = 10.
                    if (aC && bC)
                        sr[j] = sr[j] - ai * bi[j];
                    if (aC)
                        si[j] = ai * br[j] + si[j];
                    if (bC)
                        si[j] = ar * bi[j] + si[j];
                }
            }
        }
    }
    // Sets the size and kind of c, whose arrays are then replaced; done any earlier it would
    // damage an operand that is also c.
    c.SetSize(a.Rows, b.Cols, cC);
    c.Re = std::move(re);
    if (cC)
        c.Im = std::move(im);
}

void Matrix::MulRealLeft(double x, const Matrix& a, Matrix& b) { MulReal(a, x, b); }

void Matrix::MulReal(const Matrix& a, double x, Matrix& b) {
    // With b the same matrix as a, Assign does nothing and the scaling happens in place.
    b.Assign(a);
    b.Scale(x);
}

// ---------------------------------------------------------------- IVector

void IVector::SetSize(int32_t n) {
    if (n < 0)
        throw std::out_of_range("negative list size");
    Count = n;
    Items.resize(static_cast<size_t>(n), 0);
}

void IVector::Put(int32_t i, int32_t n) {
    if (i < 0)
        return;
    // Writing past the end grows the list, unlike Vector::PutC: index 4 in a list of two makes
    // five items, with 2 and 3 set to zero.
    if (i >= Count)
        SetSize(i + 1);
    Items[i] = n;
}

// ---------------------------------------------------------------- BalancedMatrix

void BalancedMatrix::SetReal(double diagonal, double offDiagonal) {
    // N is kept, so the order of the matrix has to be set separately.
    Diagonal = {diagonal, 0.0};
    OffDiagonal = {offDiagonal, 0.0};
    IsComplex = false;
}

TComplex BalancedMatrix::PosSeqC() const {
    // The eigenvalue for vectors whose elements sum to zero: diagonal 5 and off-diagonal 1 give 4
    // for any N.
    return TComplex::From(Diagonal.Re - OffDiagonal.Re, Diagonal.Im - OffDiagonal.Im);
}

TComplex BalancedMatrix::ZeroSeqC() const {
    // The eigenvalue for the vector of equal elements, that is, the sum of one row: with N = 3, 5
    // and 1 give 5 + 2·1 = 7.
    const TComplex t = TComplex::From((N - 1) * OffDiagonal.Re, (N - 1) * OffDiagonal.Im);
    return TComplex::From(Diagonal.Re + t.Re, Diagonal.Im + t.Im);
}

void BalancedMatrix::Add(const BalancedMatrix& a, const BalancedMatrix& b, BalancedMatrix& c) {
    const bool cx = a.IsComplex || b.IsComplex;
    // Both sums are complete before c is written, so c may be an operand. N comes from a and is
    // not compared with that of b.
    const TComplex d{a.Diagonal.Re + b.Diagonal.Re, a.Diagonal.Im + b.Diagonal.Im};
    const TComplex o{a.OffDiagonal.Re + b.OffDiagonal.Re, a.OffDiagonal.Im + b.OffDiagonal.Im};
    c.N = a.N;
    c.IsComplex = cx;
    c.Diagonal = d;
    c.OffDiagonal = o;
}

void BalancedMatrix::Subtract(const BalancedMatrix& a, const BalancedMatrix& b, BalancedMatrix& c) {
    const bool cx = a.IsComplex || b.IsComplex;
    const TComplex d{a.Diagonal.Re - b.Diagonal.Re, a.Diagonal.Im - b.Diagonal.Im};
    const TComplex o{a.OffDiagonal.Re - b.OffDiagonal.Re, a.OffDiagonal.Im - b.OffDiagonal.Im};
    c.N = a.N;
    c.IsComplex = cx;
    c.Diagonal = d;
    c.OffDiagonal = o;
}

void BalancedMatrix::MulReal(const BalancedMatrix& a, double x, BalancedMatrix& b) {
    b = a;
    b.Diagonal.Re *= x;
    b.OffDiagonal.Re *= x;
    // A real matrix has only its real parts scaled.
    if (a.IsComplex) {
        b.Diagonal.Im *= x;
        b.OffDiagonal.Im *= x;
    }
}

void BalancedMatrix::Negate(const BalancedMatrix& a, BalancedMatrix& b) {
    b = a;
    b.Diagonal = {-a.Diagonal.Re, -a.Diagonal.Im};
    b.OffDiagonal = {-a.OffDiagonal.Re, -a.OffDiagonal.Im};
}

void BalancedMatrix::Multiply(const BalancedMatrix& a, const BalancedMatrix& b, BalancedMatrix& c) {
    const int32_t n = a.N;
    // Copied first because c may be a or b.
    const TComplex da = a.Diagonal, oa = a.OffDiagonal, db = b.Diagonal, ob = b.OffDiagonal;
    if (a.IsComplex || b.IsComplex) {
        auto add = [](TComplex x, TComplex y) { return TComplex::From(x.Re + y.Re, x.Im + y.Im); };
        auto scale = [](double k, TComplex x) { return TComplex::From(k * x.Re, k * x.Im); };
        // Such matrices are closed under multiplication, so two elements describe the product. A
        // diagonal element meets n - 1 off-diagonal pairs, an off-diagonal one meets two mixed
        // pairs and n - 2 others.
        const TComplex diag = add(da * db, scale(n - 1, oa) * ob);
        const TComplex off = add(add(da * ob, oa * db), scale(n - 2, oa) * ob);
        c.N = n;
        c.IsComplex = true;
        c.Diagonal = diag;
        c.OffDiagonal = off;
        return;
    }
    // For n = 3, 5 and 1 times 2 and 1 give the diagonal 10 + 2 = 12 and the off-diagonal 5 + 2 +
    // 1 = 8. Their difference 4 equals (5 - 1)(2 - 1), as the eigenvalues multiply.
    const double diag = da.Re * db.Re + (n - 1) * oa.Re * ob.Re;
    const double off = da.Re * ob.Re + oa.Re * db.Re + (n - 2) * oa.Re * ob.Re;
    c.N = n;
    c.IsComplex = false;
    c.Diagonal = {diag, 0.0};
    c.OffDiagonal = {off, 0.0};
}

} // namespace rz
