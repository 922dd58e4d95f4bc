// Vector and matrix objects: sizing, elements, blocks, arithmetic, Kron
// reduction, eigen wrappers and persistence.
#include "numerics/MatrixObjects.h"

#include "common/AtomicFile.h"
#include "numerics/Eigenvalues.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

namespace rz {
namespace {

// Resizes in place: elements inside both the old and the new shape keep their values and new ones
// start at 0. TMatrix::SetSize, and through it MakeComplex and CopyBlock, rely on this to grow a
// matrix without losing its contents.
void resizeArray(TDoubleMatrix& m, int32_t rows, int32_t cols) {
    m.resize(static_cast<size_t>(rows));
    for (auto& row : m)
        row.resize(static_cast<size_t>(cols), 0.0);
}

} // namespace

// ------------------------------------------------------------------ TVector

void TVector::SetSize(int32_t n, bool isComplex) {
    // Checked before any member changes, so a refused size leaves the vector as it was.
    if (n < 0)
        throw std::out_of_range("negative vector size " + std::to_string(n));
    Count = n;
    IsComplex = isComplex;
    ResizeParts(Re, Im, n, isComplex);
}

// Negative indexes are ignored, while an index past the end grows the vector just far enough:
// index 5 on a vector of length 3 gives Count 6. The imaginary part of an existing element is left
// alone.
void TVector::SetValue(int32_t i, double x) {
    if (i < 0)
        return;
    if (i >= Count)
        SetSize(i + 1, IsComplex);
    Re[i] = x;
}

void TVector::SetComplex(int32_t i, TComplex c) {
    if (i < 0)
        return;
    // Must come before the writes, because a real vector has no imaginary array to index. The
    // vector turns complex even when c.Im is 0.
    MakeComplex();
    if (i >= Count)
        SetSize(i + 1, true);
    Re[i] = c.Re;
    Im[i] = c.Im;
}

void TVector::MakeComplex() {
    if (!IsComplex)
        SetSize(Count, true);
}

// Self-assignment returns early. A real source leaves Im empty, so no imaginary values of the
// earlier contents survive.
void TVector::Assign(const TVector& v) {
    if (&v == this)
        return;
    Count = v.Count;
    IsComplex = v.IsComplex;
    Re = v.Re;
    Im = v.IsComplex ? v.Im : TDoubleVector();
}

void TVector::AssignVector(const Vector& v) {
    // SetSize comes first because copy_n writes into existing elements and does not extend the
    // arrays.
    SetSize(v.Count, v.IsComplex);
    std::copy_n(v.Re.begin(), Count, Re.begin());
    if (IsComplex)
        std::copy_n(v.Im.begin(), Count, Im.begin());
}

void TVector::Clear() {
    std::fill(Re.begin(), Re.end(), 0.0);
    std::fill(Im.begin(), Im.end(), 0.0);
}

void TVector::Swap(int32_t i, int32_t j) {
    std::swap(Re[i], Re[j]);
    if (IsComplex)
        std::swap(Im[i], Im[j]);
}

// Both loops run over the arrays themselves rather than testing IsComplex; an empty imaginary
// array simply gives no passes.
void TVector::Scale(double x) {
    for (auto& v : Re)
        v *= x;
    for (auto& v : Im)
        v *= x;
}

// Adds x·v element by element over this vector's own length, which never grows here. A complex v
// first turns this vector complex, so that Im exists when the loop adds to it.
void TVector::AddScaled(const TVector& v, double x) {
    if (v.IsComplex)
        MakeComplex();
    for (int32_t i = 0; i < Count; ++i) {
        Re[i] += x * v.GetValue(i);
        if (v.IsComplex)
            Im[i] += x * v.GetImag(i);
    }
}

// Weighted mean of the real parts, x being the weight of the present value: x = 1 keeps this
// vector and x = 0 takes v. v needs at least Count elements, as its array is indexed directly.
void TVector::Blend(const TVector& v, double x) {
    for (int32_t i = 0; i < Count; ++i)
        Re[i] = x * Re[i] + (1.0 - x) * v.Re[i];
}

// The same weighting as Blend, limited to count elements from first. With x = 0.25, a value 8 in a
// and 4 in b give 2 + 3 = 5. The range has to lie inside both vectors; a count of 0 or less
// changes nothing.
void BlendRange(TVector& a, const TVector& b, int32_t first, int32_t count, double x) {
    for (int32_t i = first; i < first + count; ++i)
        a.Re[i] = a.Re[i] * x + (1.0 - x) * b.Re[i];
}

void TVector::GetRealPart(Vector& w) const {
    w.SetSize(Count, false);
    std::copy_n(Re.begin(), Count, w.Re.begin());
}

// A real vector yields zeros of the same length, so callers need not test IsComplex first.
void TVector::GetImagPart(Vector& w) const {
    w.SetSize(Count, false);
    for (int32_t i = 0; i < Count; ++i)
        w.Re[i] = IsComplex ? Im[i] : 0.0;
}

// ------------------------------------------------------------------ TMatrix

void TMatrix::SetSize(int32_t rows, int32_t cols, bool isComplex) {
    // Negative sizes are refused before the conversion to size_t in resizeArray, where they would
    // turn into huge values.
    if (rows < 0 || cols < 0)
        throw std::out_of_range("negative matrix size " + std::to_string(rows) + " x " + std::to_string(cols));
    resizeArray(Re, rows, cols);
    // Im holds rows only while the matrix is complex. Many methods here loop over Im without a
    // test and depend on it being empty for a real matrix.
    if (isComplex)
        resizeArray(Im, rows, cols);
    else
        Im.clear();
    Rows = rows;
    Cols = cols;
    IsComplex = isComplex;
}

void TMatrix::Assign(const TMatrix& m) {
    if (&m != this)
        *this = m;
}

void TMatrix::AssignMatrix(const Matrix& m) {
    // Negative dimensions of the source count as 0, so SetSize does not throw for them. The copy
    // then runs over the clamped Rows and Cols.
    SetSize(std::max(m.Rows, 0), std::max(m.Cols, 0), m.IsComplex);
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Cols; ++c) {
            Re[r][c] = m.Re[r][c];
            if (IsComplex)
                Im[r][c] = m.Im[r][c];
        }
}

void TMatrix::SetImag(int32_t r, int32_t c, double x) {
    MakeComplex();
    Im[r][c] = x;
}

// There is no growth and no index check, unlike TVector::SetComplex: r and c must lie inside the
// matrix.
void TMatrix::SetComplex(int32_t r, int32_t c, TComplex v) {
    Re[r][c] = v.Re;
    MakeComplex();
    Im[r][c] = v.Im;
}

// Resizing to the same shape keeps the real part and adds an imaginary part of zeros. A matrix
// that is already complex is left untouched.
void TMatrix::MakeComplex() {
    if (!IsComplex)
        SetSize(Rows, Cols, true);
}

// The imaginary part is discarded for good; a later MakeComplex starts again from zeros.
void TMatrix::MakeReal() {
    IsComplex = false;
    Im.clear();
}

void TMatrix::Clear() {
    for (auto& row : Re)
        std::fill(row.begin(), row.end(), 0.0);
    for (auto& row : Im)
        std::fill(row.begin(), row.end(), 0.0);
}

// Sets every element to the real number x. A complex matrix stays complex, with its imaginary
// parts zeroed.
void TMatrix::Fill(double x) {
    for (auto& row : Re)
        std::fill(row.begin(), row.end(), x);
    for (auto& row : Im)
        std::fill(row.begin(), row.end(), 0.0);
}

void TMatrix::FillComplex(TComplex c) {
    MakeComplex();
    for (auto& row : Re)
        std::fill(row.begin(), row.end(), c.Re);
    for (auto& row : Im)
        std::fill(row.begin(), row.end(), c.Im);
}

void TMatrix::Transpose(bool conjugate) {
    // The copy is needed because SetSize reshapes this matrix before its elements are read. A 2 x
    // 3 matrix becomes 3 x 2, and with conjugate an element 1+2i at [0][2] arrives at [2][0] as
    // 1−2i.
    const TMatrix old = *this;
    SetSize(old.Cols, old.Rows, old.IsComplex);
    for (int32_t i = 0; i < Rows; ++i)
        for (int32_t j = 0; j < Cols; ++j) {
            Re[i][j] = old.Re[j][i];
            if (IsComplex)
                Im[i][j] = conjugate ? -old.Im[j][i] : old.Im[j][i];
        }
}

void TMatrix::SetColumn(const Vector& v, int32_t col) {
    if (v.IsComplex)
        MakeComplex();
    // The shorter of the two lengths counts: surplus elements of v are dropped, and rows beyond v
    // keep their values. The column index itself is not checked.
    const int32_t n = std::min(Rows, v.Count);
    for (int32_t r = 0; r < n; ++r) {
        Re[r][col] = v.Re[r];
        if (v.IsComplex)
            Im[r][col] = v.Im[r];
    }
}

void TMatrix::SetRow(const Vector& v, int32_t row) {
    if (v.IsComplex)
        MakeComplex();
    const int32_t n = std::min(Cols, v.Count);
    for (int32_t c = 0; c < n; ++c) {
        Re[row][c] = v.Re[c];
        if (v.IsComplex)
            Im[row][c] = v.Im[c];
    }
}

void TMatrix::GetSubColumn(int32_t col, int32_t start, Vector& v) const {
    // Takes the column from row start to the bottom: 5 rows with start 3 give 2 elements. A start
    // at or past Rows gives an empty vector rather than a negative size.
    v.SetSize(std::max(Rows - start, 0), IsComplex);
    for (int32_t k = 0; k < v.Count; ++k)
        v.PutC(k, GetComplex(start + k, col));
}

void TMatrix::GetSubRow(int32_t row, int32_t start, Vector& v) const {
    v.SetSize(std::max(Cols - start, 0), IsComplex);
    for (int32_t k = 0; k < v.Count; ++k)
        v.PutC(k, GetComplex(row, start + k));
}

void TMatrix::SwapColumns(int32_t c1, int32_t c2) {
    for (auto& row : Re)
        std::swap(row[c1], row[c2]);
    for (auto& row : Im)
        std::swap(row[c1], row[c2]);
}

// The result always has the requested size. Positions that fall outside this matrix are skipped
// rather than read, so a block may overhang the edges.
std::unique_ptr<TMatrix> TMatrix::SubMatrix(int32_t firstRow, int32_t firstCol, int32_t rowCount,
                                            int32_t colCount) const {
    auto b = std::make_unique<TMatrix>(rowCount, colCount, IsComplex);
    for (int32_t r = 0; r < rowCount; ++r)
        for (int32_t c = 0; c < colCount; ++c) {
            if (!Inside(firstRow + r, firstCol + c))
                continue;
            b->Re[r][c] = Re[firstRow + r][firstCol + c];
            if (IsComplex)
                b->Im[r][c] = Im[firstRow + r][firstCol + c];
        }
    return b;
}

void TMatrix::CopyBlock(const TMatrix& m, int32_t srcRow, int32_t srcCol, int32_t dstRow, int32_t dstCol,
                        int32_t rowCount, int32_t colCount) {
    // Source and target may overlap within one matrix, and SetSize may reshape it as well, so a
    // self-copy reads from a snapshot. The nested call gets a different object and therefore does
    // not recurse again.
    if (&m == this) {
        const TMatrix copy = m;
        CopyBlock(copy, srcRow, srcCol, dstRow, dstCol, rowCount, colCount);
        return;
    }
    // The target grows to hold the block but never shrinks: writing 3 rows at row 2 of a 4-row
    // matrix gives max(4, 2 + 3) = 5 rows. Existing elements survive the resize.
    SetSize(std::max(Rows, dstRow + rowCount), std::max(Cols, dstCol + colCount), IsComplex || m.IsComplex);
    for (int32_t r = 0; r < rowCount; ++r)
        for (int32_t c = 0; c < colCount; ++c) {
            Re[dstRow + r][dstCol + c] = m.GetValue(srcRow + r, srcCol + c);
            if (m.IsComplex)
                Im[dstRow + r][dstCol + c] = m.GetImag(srcRow + r, srcCol + c);
        }
}

void TMatrix::AddBlock(const TMatrix& m, int32_t srcRow, int32_t srcCol, int32_t dstRow, int32_t dstCol,
                       int32_t rowCount, int32_t colCount) {
    if (&m == this) {
        const TMatrix copy = m;
        AddBlock(copy, srcRow, srcCol, dstRow, dstCol, rowCount, colCount);
        return;
    }
    // Grows the target as CopyBlock does. New elements start at 0, so adding to them equals
    // copying.
    SetSize(std::max(Rows, dstRow + rowCount), std::max(Cols, dstCol + colCount), IsComplex || m.IsComplex);
    for (int32_t r = 0; r < rowCount; ++r)
        for (int32_t c = 0; c < colCount; ++c) {
            Re[dstRow + r][dstCol + c] += m.GetValue(srcRow + r, srcCol + c);
            if (m.IsComplex)
                Im[dstRow + r][dstCol + c] += m.GetImag(srcRow + r, srcCol + c);
        }
}

// order[p] names the old index that moves to position p, and the one list serves rows and then
// columns. Element [p][q] thus becomes the old [order[p]][order[q]]: with order {2, 0, 1}, the new
// [0][1] is the old [2][0]. Rows and columns beyond the list's length keep their positions.
void TMatrix::Permute(const TIndexList& order) {
    const auto n = static_cast<int32_t>(order.size());
    {
        const TMatrix copy = *this;
        for (int32_t p = 0; p < std::min(n, Rows); ++p) {
            const bool inside = order[p] >= 0 && order[p] < Rows;
            // The row is zeroed before the range check, so an index outside the matrix leaves a
            // zero row instead of the old contents.
            std::fill(Re[p].begin(), Re[p].end(), 0.0);
            if (IsComplex)
                std::fill(Im[p].begin(), Im[p].end(), 0.0);
            if (!inside)
                continue;
            Re[p] = copy.Re[order[p]];
            if (IsComplex)
                Im[p] = copy.Im[order[p]];
        }
    }
    // This second snapshot must be taken after the rows have moved. Reading columns from the first
    // one would undo the row step. The inner block above frees that first copy before this one is
    // made.
    const TMatrix copy = *this;
    for (int32_t p = 0; p < std::min(n, Cols); ++p)
        for (int32_t r = 0; r < Rows; ++r) {
            Re[r][p] = copy.GetValue(r, order[p]);
            if (IsComplex)
                Im[r][p] = copy.GetImag(r, order[p]);
        }
}

void TMatrix::Scale(double x) {
    for (auto& row : Re)
        for (auto& v : row)
            v *= x;
    for (auto& row : Im)
        for (auto& v : row)
            v *= x;
}

void TMatrix::ScaleComplex(TComplex c) {
    MakeComplex();
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t k = 0; k < Cols; ++k) {
            const TComplex v = TComplex::From(Re[r][k], Im[r][k]) * c;
            const TComplex f = TComplex::From(v.Re, v.Im);
            Re[r][k] = f.Re;
            Im[r][k] = f.Im;
        }
}

void TMatrix::ScaleColumn(int32_t col, double x) {
    for (auto& row : Re)
        row[col] *= x;
    for (auto& row : Im)
        row[col] *= x;
}

void TMatrix::ScaleColumnComplex(int32_t col, TComplex c) {
    MakeComplex();
    for (int32_t r = 0; r < Rows; ++r) {
        const TComplex v = TComplex::From(Re[r][col], Im[r][col]) * c;
        const TComplex f = TComplex::From(v.Re, v.Im);
        Re[r][col] = f.Re;
        Im[r][col] = f.Im;
    }
}

// Shifts the real parts only; the imaginary parts of a complex matrix stay as they are.
void TMatrix::AddToAll(double x) {
    for (auto& row : Re)
        for (auto& v : row)
            v += x;
}

void TMatrix::AddComplexToAll(TComplex c) {
    MakeComplex();
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t k = 0; k < Cols; ++k) {
            const TComplex f = TComplex::From(Re[r][k] + c.Re, Im[r][k] + c.Im);
            Re[r][k] = f.Re;
            Im[r][k] = f.Im;
        }
}

void TMatrix::Add(const TMatrix& m) {
    if (m.IsComplex)
        MakeComplex();
    // Matrices of different sizes add over their common top-left part; the rest of this matrix is
    // unchanged.
    const int32_t rows = std::min(Rows, m.Rows);
    const int32_t cols = std::min(Cols, m.Cols);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            Re[r][c] += m.Re[r][c];
            if (m.IsComplex)
                Im[r][c] += m.Im[r][c];
        }
}

void TMatrix::AddMatrix(const Matrix& m) {
    // Converts to a TMatrix first, so the size and complex rules of Add apply here too.
    TMatrix copy;
    copy.AssignMatrix(m);
    Add(copy);
}

// Runs over the full size of this matrix and indexes m directly, so m needs at least as many rows
// and columns. Add, by contrast, limits itself to the common part.
void TMatrix::Subtract(const TMatrix& m) {
    if (m.IsComplex)
        MakeComplex();
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Cols; ++c) {
            Re[r][c] -= m.Re[r][c];
            if (m.IsComplex)
                Im[r][c] -= m.Im[r][c];
        }
}

void TMatrix::Multiply(const TMatrix& a, const TMatrix& b) {
    // The result is sized and cleared before the factors are read, which would destroy a factor
    // that is this same object. Both factors are copied in that case, covering a squaring too.
    if (&a == this || &b == this) {
        const TMatrix ca = a;
        const TMatrix cb = b;
        Multiply(ca, cb);
        return;
    }
    const bool complex = a.IsComplex || b.IsComplex;
    SetSize(a.Rows, b.Cols, complex);
    // SetSize keeps the elements common to the old and new shapes, so they have to be zeroed here.
    Clear();
    if (a.Rows == 0 || b.Cols == 0)
        return;
    TDoubleMatrix cIm;
    if (complex)
        resizeArray(cIm, a.Rows, b.Cols);
    MultiplyComplexArrays(a.Re, a.Im, a.IsComplex, b.Re, b.Im, b.IsComplex, Re, complex ? Im : cIm);
}

void TMatrix::MultiplyBy(const TMatrix& m, bool left) {
    // Multiply overwrites this matrix, so its present value goes in as a separate factor. left
    // gives m·this, otherwise this·m.
    const TMatrix self = *this;
    if (left)
        Multiply(m, self);
    else
        Multiply(self, m);
}

// Computes w = this·v. A complex v turns this matrix itself complex, a lasting side effect. The
// caller sizes w to at least Rows elements, with an imaginary part if the matrix is or becomes
// complex. w must not be v, since each w[i] is stored while later rows still read v.
void TMatrix::MultiplyVector(const TVector& v, TVector& w) {
    if (v.IsComplex)
        MakeComplex();
    for (int32_t i = 0; i < Rows; ++i) {
        double sr = 0.0;
        double si = 0.0;
        for (int32_t j = 0; j < Cols; ++j) {
            sr += Re[i][j] * v.Re[j];
            if (IsComplex && v.IsComplex) {
                sr -= Im[i][j] * v.Im[j];
                si += Re[i][j] * v.Im[j];
            }
            if (IsComplex)
                si += Im[i][j] * v.Re[j];
        }
        w.Re[i] = sr;
        if (IsComplex)
            w.Im[i] = si;
    }
}

// Removes count rows and columns starting at first. With K the kept and E the removed indexes, the
// result is A_KK − A_KE·A_EE⁻¹·A_EK; dropOnly just deletes them and leaves A_KK. A count below 1
// changes nothing. The matrix is taken as square.
void TMatrix::KronReduce(int32_t first, int32_t count, bool dropOnly) {
    if (count < 1)
        return;
    const int32_t n = Rows;
    const int32_t m = n - count;
    // c is the first kept index, and the kept block must be contiguous, so the removed one has to
    // sit at the start or the end. For n = 5 and count = 2, first = 0 keeps 2 to 4 (c = 2), and
    // first = 3 keeps 0 to 2 (c = 0).
    const int32_t c = first == 0 ? count : 0;
    std::unique_ptr<TMatrix> p;
    if (!dropOnly) {
        auto e = SubMatrix(first, first, count, count);
        e->Invert();
        // p is built up from left to right: A_KE (m x count), then times the inverse, then times
        // A_EK (count x m), ending as the m x m correction. All of it is read before this matrix
        // is resized.
        p = SubMatrix(c, first, m, count);
        p->MultiplyBy(*e, false);
        auto right = SubMatrix(first, c, count, m);
        p->MultiplyBy(*right, false);
    }
    const TMatrix clone = *this;
    SetSize(0, 0, IsComplex);
    SetSize(m, m, clone.IsComplex);
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < m; ++j) {
            if (dropOnly) {
                Re[i][j] = clone.Re[c + i][c + j];
                if (IsComplex)
                    Im[i][j] = clone.Im[c + i][c + j];
            } else {
                Re[i][j] = clone.Re[c + i][c + j] - p->GetValue(i, j);
                if (IsComplex)
                    Im[i][j] = clone.Im[c + i][c + j] - p->GetImag(i, j);
            }
        }
}

// Converts to a Matrix value, inverts that and takes the result back, size included. An empty
// matrix is left as it is.
void TMatrix::Invert() {
    if (Rows < 1 || Cols < 1)
        return;
    Matrix a;
    MatrixFromTMatrix(a, *this);
    Matrix b;
    InvertMatrixLU(a, true, b);
    AssignMatrix(b);
}

void TMatrix::EigenReal(TVector& values, TMatrix* vectors) const {
    // The real 2N x 2N form of a complex matrix holds each eigenvalue together
    // with its conjugate, and picking every second value or vector of it does
    // not single out those of the complex matrix: solve it as what it is.
    if (IsComplex) {
        EigenComplex(values, vectors);
        return;
    }
    const int32_t n = Rows;
    const int32_t k = 1;
    const int32_t kn = k * n;
    eigen::Square_Matrix a(static_cast<size_t>(kn), eigen::Real_Vector(static_cast<size_t>(kn), 0.0));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            a[i][j] = Re[i][j];
            if (IsComplex) {
                a[i][j + n] = -Im[i][j];
                a[i + n][j] = Im[i][j];
                a[i + n][j + n] = Re[i][j];
            }
        }
    eigen::Square_Matrix z(static_cast<size_t>(kn), eigen::Real_Vector(static_cast<size_t>(kn), 0.0));
    eigen::Real_Vector wr(static_cast<size_t>(kn), 0.0);
    eigen::Real_Vector wi(static_cast<size_t>(kn), 0.0);
    eigen::Integer_Vector cnt(static_cast<size_t>(kn), 0);
    int32_t rc = 0;
    eigen::EigenReal(vectors != nullptr, true, static_cast<uint8_t>(k), kn, a, z, wr, wi, cnt, rc);
    values.SetSize(n, true);
    for (int32_t i = 0; i < n; ++i) {
        values.Re[i] = wr[i * k];
        values.Im[i] = wi[i * k];
    }
    if (!vectors)
        return;
    vectors->SetSize(n, n, true);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t m = i * k;
        for (int32_t g = 0; g < n; ++g) {
            // A conjugate pair shares two adjacent columns of z: the first holds the real part,
            // the second the imaginary part of the vector for the eigenvalue with positive
            // imaginary part. With wi = {2, −2}, vector 0 is z0 + i·z1 and vector 1 is its
            // conjugate z0 − i·z1. A real eigenvalue uses its own column alone.
            if (wi[m] > 0.0 && m + 1 < kn) {
                vectors->Re[g][i] = z[g][m];
                vectors->Im[g][i] = z[g][m + 1];
            } else if (wi[m] < 0.0 && m >= 1) {
                vectors->Re[g][i] = z[g][m - 1];
                vectors->Im[g][i] = -z[g][m];
            } else {
                vectors->Re[g][i] = z[g][m];
                vectors->Im[g][i] = 0.0;
            }
        }
    }
}

void TMatrix::EigenComplex(TVector& values, TMatrix* vectors) const {
    const int32_t n = Rows;
    // The solver gets copies, so this matrix stays unchanged. A real matrix passes an imaginary
    // part of zeros.
    eigen::Square_Matrix ar = Re;
    eigen::Square_Matrix ai = IsComplex ? Im : eigen::Square_Matrix(static_cast<size_t>(n),
                                                                    eigen::Real_Vector(static_cast<size_t>(Cols), 0.0));
    eigen::Square_Matrix zr(static_cast<size_t>(n), eigen::Real_Vector(static_cast<size_t>(n), 0.0));
    eigen::Square_Matrix zi = zr;
    eigen::Real_Vector wr(static_cast<size_t>(n), 0.0);
    eigen::Real_Vector wi(static_cast<size_t>(n), 0.0);
    eigen::Integer_Vector cnt(static_cast<size_t>(n), 0);
    int32_t ierr = 0;
    eigen::EigenComplex(vectors != nullptr, true, n, ar, ai, zr, zi, wr, wi, cnt, ierr);
    values.SetSize(n, true);
    for (int32_t i = 0; i < n; ++i) {
        values.Re[i] = wr[i];
        values.Im[i] = wi[i];
    }
    if (!vectors)
        return;
    vectors->SetSize(n, n, true);
    vectors->Re = zr;
    vectors->Im = zi;
}

// Turns each column by one common phase that brings it as close to real as the weighted angles
// allow, which suits eigenvectors, whose phase is arbitrary. The matrix ends up complex in either
// mode when it has elements; realOnly stores 0 for the imaginary remainder.
void TMatrix::RealizeColumns(bool realOnly) {
    for (int32_t c = 0; c < Cols; ++c) {
        double s = 0.0;
        double co = 0.0;
        for (int32_t r = 0; r < Rows; ++r) {
            const TComplex x = GetComplex(r, c);
            const double m = CAbs(x);
            const double th = CArg(x);
            // Doubling the angle makes x and −x count alike instead of cancelling. For the column
            // (1+i, −1−i) both doubled angles are 90°, so a = −45° and the column becomes (√2,
            // −√2). The sum must be complete before the second loop starts changing elements.
            s += m * std::sin(2.0 * th);
            co += m * std::cos(2.0 * th);
        }
        const double a = -std::atan2(s, co) / 2.0;
        for (int32_t r = 0; r < Rows; ++r) {
            const TComplex x = GetComplex(r, c);
            const double m = CAbs(x);
            const double th = CArg(x) + a;
            SetComplex(r, c, realOnly ? TComplex(m * std::cos(th), 0.0) : TComplex(m * std::cos(th), m * std::sin(th)));
        }
    }
}

void TMatrix::GetRealPart(Matrix& b) const {
    b.SetSize(Rows, Cols, false);
    for (int32_t r = 0; r < b.Rows; ++r)
        for (int32_t c = 0; c < b.Cols; ++c)
            b.Re[r][c] = Re[r][c];
}

void TMatrix::GetImagPart(Matrix& b) const {
    b.SetSize(Rows, Cols, false);
    for (int32_t r = 0; r < b.Rows; ++r)
        for (int32_t c = 0; c < b.Cols; ++c)
            b.Re[r][c] = IsComplex ? Im[r][c] : 0.0;
}

void TMatrix::SaveToStream(std::ostream& s) const {
    if (Rows > 0 && Cols > 0) {
        Matrix m;
        MatrixFromTMatrix(m, *this);
        m.SaveToStream(s);
        return;
    }
    // With no elements to convert, only the dimensions and the complex flag are set, so a shape
    // such as 0 x 3 is passed on as it is.
    Matrix empty;
    empty.Rows = Rows;
    empty.Cols = Cols;
    empty.IsComplex = IsComplex;
    empty.SaveToStream(s);
}

void TMatrix::LoadFromStream(std::istream& s) {
    Matrix m;
    m.LoadFromStream(s);
    // Any size without elements is loaded as 0 x 0, so the shape of an empty matrix does not
    // survive a round trip; its complex flag does.
    if (m.Rows > 0 && m.Cols > 0)
        AssignMatrix(m);
    else
        SetSize(0, 0, m.IsComplex);
}

// -------------------------------------------------------------- TMatrixList

TMatrix& TMatrixList::Add(std::unique_ptr<TMatrix> m) {
    items_.push_back(std::move(m));
    return *items_.back();
}

TMatrix& TMatrixList::GetItem(int32_t i) const {
    if (i < 0 || i >= Count())
        throw std::out_of_range("list index out of bounds (" + std::to_string(i) + ")");
    return *items_[static_cast<size_t>(i)];
}

void TMatrixList::Delete(int32_t i) {
    if (i < 0 || i >= Count())
        throw std::out_of_range("list index out of bounds (" + std::to_string(i) + ")");
    items_.erase(items_.begin() + i);
}

// Writes the matrices side by side as comma-separated text: a 2 x 2 and a 2 x 1 matrix give two
// lines of three fields. The first matrix sets the number of lines. An empty list returns without
// touching an existing file.
void TMatrixList::SaveToFile(const std::filesystem::path& fileName) const {
    if (items_.empty())
        return;
    std::string out;
    const int32_t rows = items_.front()->Rows;
    for (int32_t i = 0; i < rows; ++i) {
        bool firstField = true;
        for (const auto& m : items_)
            for (int32_t c = 0; c < m->Cols; ++c) {
                if (!firstField)
                    out.push_back(',');
                firstField = false;
                if (m->IsComplex)
                    out += m->GetComplex(i, c).ToString();
                else
                    out += numtext::General15(m->GetValue(i, c));
            }
        out += "\r\n";
    }
    // The whole text is built in memory first, so the file is written in a single call.
    common::writeFileAtomically(fileName, out);
}

// ------------------------------------------------------ objects and values

void MatrixFromTMatrix(Matrix& dst, const TMatrix& m) {
    dst.SetSize(m.Rows, m.Cols, m.IsComplex);
    // The loops are bounded by the smaller of the two sizes, so neither array is overrun if dst
    // ends up with a shape other than m's.
    for (int32_t r = 0; r < std::min(dst.Rows, m.Rows); ++r)
        for (int32_t c = 0; c < std::min(dst.Cols, m.Cols); ++c) {
            dst.Re[r][c] = m.Re[r][c];
            if (m.IsComplex && dst.IsComplex)
                dst.Im[r][c] = m.Im[r][c];
        }
}

void MatrixMultiplyByTMatrix(Matrix& dst, const TMatrix& m, bool left) {
    Matrix value;
    MatrixFromTMatrix(value, m);
    dst.MultiplyBy(value, left);
}

void MultiplyTMatrices(const TMatrix& a, const TMatrix& b, Matrix& c) {
    const bool complex = a.IsComplex || b.IsComplex;
    c.SetSize(a.Rows, b.Cols, complex);
    if (a.Rows < 1 || b.Cols < 1)
        return;
    c.Clear();
    // A real result has no imaginary part to hand over, so the product gets a scratch array of the
    // same shape for that argument, which is then discarded.
    TDoubleMatrix cIm;
    if (!complex)
        resizeArray(cIm, a.Rows, b.Cols);
    MultiplyComplexArrays(a.Re, a.Im, a.IsComplex, b.Re, b.Im, b.IsComplex, c.Re, complex ? c.Im : cIm);
}

// Only real parts enter the sums, so w is real whatever the operands are. It is sized here, unlike
// in TMatrix::MultiplyVector, where the caller provides the space.
void MultiplyTMatrixTVector(const TMatrix& a, const TVector& v, Vector& w) {
    w.SetSize(a.Rows, false);
    for (int32_t i = 0; i < a.Rows; ++i) {
        double s = 0.0;
        for (int32_t j = 0; j < a.Cols; ++j)
            s += a.Re[i][j] * v.GetValue(j);
        w.Re[i] = s;
    }
}

// Copies the full column and sizes v to match; v is complex exactly when a is.
void GetTMatrixColumn(const TMatrix& a, int32_t col, Vector& v) {
    v.SetSize(a.Rows, a.IsComplex);
    for (int32_t i = 0; i < a.Rows; ++i)
        v.PutC(i, a.GetComplex(i, col));
}

} // namespace rz
