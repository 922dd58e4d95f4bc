#pragma once
// Heap-object forms of the real or complex vector and dense matrix, for code
// that keeps them as fields, passes them by reference or collects them in a
// list. They follow the conventions of the Vector and Matrix values
// (0-based, separate real and imaginary arrays, Im meaningful only while
// IsComplex) but a TMatrix carries no LU factors and a real one always has an
// empty Im.
//
// Writers of TMatrix elements do not test their indexes: keeping them inside
// the matrix is the caller's duty, as for the other size limits of products
// and blocks. Readers return 0 outside the size.
#include "numerics/VectorMatrix.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <vector>

namespace rz {

class TVector {
public:
    int32_t Count = 0;
    bool IsComplex = false;
    TDoubleVector Re;
    TDoubleVector Im;

    TVector() = default;
    // Throws std::out_of_range for a negative size.
    TVector(int32_t n, bool isComplex) { SetSize(n, isComplex); }

    // Keeps existing values, new ones 0.
    void SetSize(int32_t n, bool isComplex);
    double GetValue(int32_t i) const { return i >= 0 && i < Count ? Re[i] : 0.0; }
    // Grows the vector to i + 1 elements when needed, keeping its kind.
    void SetValue(int32_t i, double x);
    double GetImag(int32_t i) const { return IsComplex && i >= 0 && i < Count ? Im[i] : 0.0; }
    TComplex GetComplex(int32_t i) const { return {GetValue(i), GetImag(i)}; }
    // Makes the vector complex and grows it when needed.
    void SetComplex(int32_t i, TComplex c);
    void MakeComplex();
    void Assign(const TVector& v);
    void AssignVector(const Vector& v);
    void Clear();
    void Swap(int32_t i, int32_t j);
    void Scale(double x);
    // A complex V makes this vector complex first; V's missing tail counts 0.
    void AddScaled(const TVector& v, double x);
    // Re[i] := x·Re[i] + (1 − x)·V.Re[i]; V must hold Count elements.
    void Blend(const TVector& v, double x);
    void GetRealPart(Vector& w) const;
    void GetImagPart(Vector& w) const;
};

// A.Re[i] := A.Re[i]·x + (1 − x)·B.Re[i] for first <= i < first + count.
void BlendRange(TVector& a, const TVector& b, int32_t first, int32_t count, double x);

class TMatrix {
public:
    int32_t Rows = 0;
    int32_t Cols = 0;
    bool IsComplex = false;
    TDoubleMatrix Re;
    TDoubleMatrix Im;

    TMatrix() = default;
    TMatrix(int32_t n, bool isComplex) { SetSize(n, n, isComplex); }
    TMatrix(int32_t rows, int32_t cols, bool isComplex) { SetSize(rows, cols, isComplex); }

    // Keeps values that stay inside, new ones 0; a size of 0 empties the
    // matrix. Throws std::out_of_range for a negative size.
    void SetSize(int32_t rows, int32_t cols, bool isComplex);
    std::unique_ptr<TMatrix> Clone() const { return std::make_unique<TMatrix>(*this); }
    void Assign(const TMatrix& m);
    void AssignMatrix(const Matrix& m);

    bool Inside(int32_t r, int32_t c) const { return r >= 0 && c >= 0 && r < Rows && c < Cols; }
    void SetValue(int32_t r, int32_t c, double x) { Re[r][c] = x; }
    double GetValue(int32_t r, int32_t c) const { return Inside(r, c) ? Re[r][c] : 0.0; }
    void SetImag(int32_t r, int32_t c, double x);
    double GetImag(int32_t r, int32_t c) const { return IsComplex && Inside(r, c) ? Im[r][c] : 0.0; }
    void SetComplex(int32_t r, int32_t c, TComplex v);
    TComplex GetComplex(int32_t r, int32_t c) const { return {GetValue(r, c), GetImag(r, c)}; }
    void MakeComplex();
    void MakeReal();
    void Clear();
    void Fill(double x);
    void FillComplex(TComplex c);
    void Transpose(bool conjugate);

    void SetColumn(const Vector& v, int32_t col);
    void SetRow(const Vector& v, int32_t row);
    void GetSubColumn(int32_t col, int32_t start, Vector& v) const;
    void GetSubRow(int32_t row, int32_t start, Vector& v) const;
    void SwapColumns(int32_t c1, int32_t c2);
    // The block starting at (firstRow, firstCol), clipped to this matrix.
    std::unique_ptr<TMatrix> SubMatrix(int32_t firstRow, int32_t firstCol, int32_t rowCount, int32_t colCount) const;
    // Grows this matrix to hold the destination block where smaller.
    void CopyBlock(const TMatrix& m, int32_t srcRow, int32_t srcCol, int32_t dstRow, int32_t dstCol, int32_t rowCount,
                   int32_t colCount);
    void AddBlock(const TMatrix& m, int32_t srcRow, int32_t srcCol, int32_t dstRow, int32_t dstCol, int32_t rowCount,
                  int32_t colCount);
    // Element (i, j) becomes old element (order[i], order[j]).
    void Permute(const TIndexList& order);

    void Scale(double x);
    void ScaleComplex(TComplex c);
    void ScaleColumn(int32_t col, double x);
    void ScaleColumnComplex(int32_t col, TComplex c);
    void AddToAll(double x);
    void AddComplexToAll(TComplex c);
    // Over the common size.
    void Add(const TMatrix& m);
    void AddMatrix(const Matrix& m);
    // Over this matrix's size; M must be at least as large.
    void Subtract(const TMatrix& m);
    // this := A·B; A.Cols must equal B.Rows.
    void Multiply(const TMatrix& a, const TMatrix& b);
    void MultiplyBy(const TMatrix& m, bool left);
    // W := this·V; W must already hold Rows elements and be complex when this
    // matrix is; V must hold Cols elements.
    void MultiplyVector(const TVector& v, TVector& w);
    // Removes `count` rows and columns starting at `first` (0 or n − count)
    // and, unless dropOnly, folds them into the rest (Schur complement).
    void KronReduce(int32_t first, int32_t count, bool dropOnly);
    void Invert();
    // Eigenvalues (complex vector) and, when `vectors` is given, eigenvectors
    // in its columns. A complex matrix is solved through its real embedding.
    void EigenReal(TVector& values, TMatrix* vectors) const;
    // The matrix must be complex; eigenvectors are normalised.
    void EigenComplex(TVector& values, TMatrix* vectors) const;
    // Turns each column as far towards the real axis as one rotation can.
    void RealizeColumns(bool realOnly);
    void GetRealPart(Matrix& b) const;
    void GetImagPart(Matrix& b) const;

    // Same byte layout as a Matrix value.
    void SaveToStream(std::ostream& s) const;
    // Throws ENumericStreamError; *this is unchanged then.
    void LoadFromStream(std::istream& s);
};

// An ordered list that owns its matrices.
class TMatrixList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TMatrix& Add(std::unique_ptr<TMatrix> m);
    // Throws std::out_of_range outside the list.
    TMatrix& GetItem(int32_t i) const;
    void Delete(int32_t i);
    void Clear() { items_.clear(); }
    // One line per row of the first matrix, every matrix's columns in list
    // order separated by ","; an empty list writes no file.
    void SaveToFile(const std::filesystem::path& fileName) const;

private:
    std::vector<std::unique_ptr<TMatrix>> items_;
};

// Conversions and products between objects and values.
// M must have at least one row and column (a Matrix ignores a zero size).
void MatrixFromTMatrix(Matrix& dst, const TMatrix& m);
void MatrixMultiplyByTMatrix(Matrix& dst, const TMatrix& m, bool left);
void MultiplyTMatrices(const TMatrix& a, const TMatrix& b, Matrix& c);
// Real parts only.
void MultiplyTMatrixTVector(const TMatrix& a, const TVector& v, Vector& w);
void GetTMatrixColumn(const TMatrix& a, int32_t col, Vector& v);

} // namespace rz
