#pragma once
// Dense numeric containers of the computing side: growable arrays, real or
// complex vector and matrix values, integer lists and balanced matrices, their
// byte-stream and text forms, and the dense products, LU solution and inverse
// that work on them.
//
// Conventions: indexes are 0-based, matrices are [row][col], a complex value
// keeps its imaginary parts in a separate array that is meaningful only while
// IsComplex is set. Single-element reads return 0 outside the size. An
// operation that yields a value writes it into an output the caller supplies
// and sizes it there; inputs are never changed (an output may be one of the
// inputs).
#include "numerics/Complex.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <vector>

namespace rz {

using TDoubleVector = std::vector<double>;
using TDoubleMatrix = std::vector<TDoubleVector>;
using TIndexList = std::vector<int32_t>;
using TCVector = std::vector<TComplex>;

// A stored vector or matrix that cannot be read: a negative or oversized count,
// or too few bytes left. The value being loaded keeps its old content.
class ENumericStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sizes the real and imaginary arrays of a vector of n elements, as both
// vector kinds keep them: values kept, new ones 0, no Im for a real one.
void ResizeParts(TDoubleVector& re, TDoubleVector& im, int32_t n, bool isComplex);

struct Vector {
    int32_t Count = 0;
    bool IsComplex = false;
    TDoubleVector Re;
    TDoubleVector Im;

    // Throws std::out_of_range for a negative size.
    void SetSize(int32_t n, bool isComplex);
    double Get(int32_t i) const { return i >= 0 && i < Count ? Re[i] : 0.0; }
    void Put(int32_t i, double x) {
        if (i >= 0 && i < Count)
            Re[i] = x;
    }
    double GetIm(int32_t i) const { return IsComplex && i >= 0 && i < Count ? Im[i] : 0.0; }
    void PutIm(int32_t i, double x) {
        if (IsComplex && i >= 0 && i < Count)
            Im[i] = x;
    }
    TComplex GetC(int32_t i) const { return {Get(i), GetIm(i)}; }
    void PutC(int32_t i, TComplex c);
    void Clear();
    void Fill(double x);
    void Swap(int32_t i, int32_t j);
    void MakeComplex();
    void FromArray(const std::vector<double>& values);
    void CopyRange(const Vector& v, int32_t from, int32_t to, int32_t count);
    void Assign(const Vector& source);

    // Elementwise over the shorter operand; complex when either is.
    static void Add(const Vector& a, const Vector& b, Vector& w);
    static void Subtract(const Vector& a, const Vector& b, Vector& w);
    static void Multiply(const Vector& a, const Vector& b, Vector& w);
    // Real by real: throws EZeroDivide for a zero divisor. Otherwise the
    // guarded complex quotient.
    static void Divide(const Vector& a, const Vector& b, Vector& w);
    static void AddReal(const Vector& v, double x, Vector& w);
    static void SubtractComplex(const Vector& v, TComplex c, Vector& w);
    static void MulRealLeft(double x, const Vector& v, Vector& w);
    static void MulReal(const Vector& v, double x, Vector& w);
    static void MulComplexLeft(TComplex c, const Vector& v, Vector& w);
    // Throws EZeroDivide when x is zero.
    static void DivReal(const Vector& v, double x, Vector& w);
    // x / V[i]; throws EZeroDivide at a zero element.
    static void RealDiv(double x, const Vector& v, Vector& w);
    static void DivComplex(const Vector& v, TComplex c, Vector& w);
    static void ComplexDiv(TComplex c, const Vector& v, Vector& w);
    static void Negate(const Vector& v, Vector& w);

    void Scale(double x);
    void AddScaled(const Vector& v, double x);
    void Blend(const Vector& v, double x);
    double MaxValue(bool byModulus) const;
    double MinValue(bool byModulus) const;

    double Norm() const;
    // Sorts by ItemLess; order[k] is the index element k had before.
    void Sort(TIndexList& order);
    bool ItemLess(int32_t i, int32_t j) const;

    static void RealPart(const Vector& v, Vector& w);
    static void ImagPart(const Vector& v, Vector& w);

    void SaveToStream(std::ostream& s) const;
    // Throws ENumericStreamError; *this is unchanged then.
    void LoadFromStream(std::istream& s);
    // Adds "Re=[...];" (and "Im=[...];" when complex) to the file.
    void SaveToFile(const std::filesystem::path& fileName, bool append) const;
};

struct Matrix {
    int32_t Rows = 0;
    int32_t Cols = 0;
    bool IsComplex = false;
    TDoubleMatrix Re;
    TDoubleMatrix Im;
    TDoubleMatrix LURe;
    TDoubleMatrix LUIm;
    TIndexList Pivot;

    // Does nothing at all when rows <= 0 or cols <= 0.
    void SetSize(int32_t rows, int32_t cols, bool isComplex);
    bool Inside(int32_t r, int32_t c) const { return r >= 0 && c >= 0 && r < Rows && c < Cols; }
    double Get(int32_t r, int32_t c) const { return Inside(r, c) ? Re[r][c] : 0.0; }
    void Put(int32_t r, int32_t c, double x) {
        if (Inside(r, c))
            Re[r][c] = x;
    }
    double GetIm(int32_t r, int32_t c) const { return IsComplex && Inside(r, c) ? Im[r][c] : 0.0; }
    TComplex GetC(int32_t r, int32_t c) const { return {Get(r, c), GetIm(r, c)}; }
    void PutC(int32_t r, int32_t c, TComplex v);
    void Clear();
    void Fill(double x);
    void FillComplex(TComplex c);
    void FillBlock(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, double x);
    void SetIdentity(int32_t n);
    void MakeComplex();
    void Transpose(bool conjugate);
    void Scale(double x);
    void ScaleColumn(int32_t col, double x);
    void ScaleRow(int32_t row, double x);
    void NormalizeColumn(int32_t col);
    double ColumnSum(int32_t col) const;
    double Trace() const;
    // Deep copy of sizes and values (not the LU factors); an empty source
    // leaves *this as it was.
    void Assign(const Matrix& source);

    void SubMatrix(int32_t firstRow, int32_t firstCol, int32_t rowCount, int32_t colCount, Matrix& b) const;
    void CopyBlock(const Matrix& m, int32_t srcRow, int32_t srcCol, int32_t dstRow, int32_t dstCol, int32_t rowCount,
                   int32_t colCount);
    void PutRow(const Vector& v, int32_t row);
    void PutColumn(const Vector& v, int32_t col);
    void PutRowRange(const Vector& v, int32_t from, int32_t row, int32_t col, int32_t count);
    void PutColumnRange(const Vector& v, int32_t from, int32_t row, int32_t col, int32_t count);
    void GetSubColumn(int32_t col, int32_t start, Vector& v) const;
    void GetSubRow(int32_t row, int32_t start, Vector& v) const;

    // C sized to A, complex when either; B must be at least as large as A.
    static void Add(const Matrix& a, const Matrix& b, Matrix& c);
    static void Subtract(const Matrix& a, const Matrix& b, Matrix& c);
    void SubtractInPlace(const Matrix& b);
    // C := A·B; C is left untouched when A.Cols != B.Rows.
    static void Multiply(const Matrix& a, const Matrix& b, Matrix& c);
    static void MulRealLeft(double x, const Matrix& a, Matrix& b);
    static void MulReal(const Matrix& a, double x, Matrix& b);

    // this := M·this (left) or this·M; unchanged when the sizes do not chain.
    void MultiplyBy(const Matrix& m, bool left);
    // X := A⁻¹B from the factors held here, decomposing first when asked.
    void Solve(const Vector& b, Vector& x, bool decompose);
    // X := A⁻¹B column by column; false when a requested decomposition found
    // the matrix singular.
    bool SolveMatrix(const Matrix& b, Matrix& x, bool decompose);
    void Inverse(Matrix& b);

    static void RealPart(const Matrix& a, Matrix& b);
    static void ImagPart(const Matrix& a, Matrix& b);

    void SaveToStream(std::ostream& s) const;
    // Throws ENumericStreamError; *this is unchanged then.
    void LoadFromStream(std::istream& s);
    void SaveToFile(const std::filesystem::path& fileName, bool append) const;
};

using TMatrixArray = std::vector<Matrix>;

void DiagonalMatrix(Matrix& m, const Vector& v, int32_t from);

struct IVector {
    int32_t Count = 0;
    TIndexList Items;

    void SetSize(int32_t n);
    int32_t Get(int32_t i) const { return i >= 0 && i < Count ? Items[i] : 0; }
    void Put(int32_t i, int32_t n);
};

// N×N matrix with one common diagonal and one common off-diagonal element.
struct BalancedMatrix {
    int32_t N = 0;
    bool IsComplex = false;
    TComplex Diagonal;
    TComplex OffDiagonal;

    void SetSize(int32_t n, bool isComplex) {
        N = n;
        IsComplex = isComplex;
    }
    void Init(int32_t n, double diagonal, double offDiagonal) {
        N = n;
        SetReal(diagonal, offDiagonal);
    }
    void SetReal(double diagonal, double offDiagonal);
    void SetDiagonal(TComplex c) { Diagonal = c; }
    void SetOffDiagonal(TComplex c) { OffDiagonal = c; }
    double Get(int32_t r, int32_t c) const { return r == c ? Diagonal.Re : OffDiagonal.Re; }
    double PosSeq() const { return Diagonal.Re - OffDiagonal.Re; }
    double ZeroSeq() const { return Diagonal.Re + (N - 1) * OffDiagonal.Re; }
    TComplex PosSeqC() const;
    TComplex ZeroSeqC() const;
    void Assign(const BalancedMatrix& source) { *this = source; }

    static void Add(const BalancedMatrix& a, const BalancedMatrix& b, BalancedMatrix& c);
    static void Subtract(const BalancedMatrix& a, const BalancedMatrix& b, BalancedMatrix& c);
    static void MulReal(const BalancedMatrix& a, double x, BalancedMatrix& b);
    static void Negate(const BalancedMatrix& a, BalancedMatrix& b);
    static void Multiply(const BalancedMatrix& a, const BalancedMatrix& b, BalancedMatrix& c);

    static void Identity(int32_t n, BalancedMatrix& b);
    // A vanishing modal value gives the sentinel 1e24 in place of its
    // reciprocal, for real and complex matrices alike.
    static void Invert(const BalancedMatrix& a, BalancedMatrix& b);
};

// Product kernels on bare arrays. Rows come from A, columns from B's first
// row, the inner sum over B's rows (and no further than A's row length); the
// caller sizes C.
void MultiplyArrays(const TDoubleMatrix& a, const TDoubleMatrix& b, TDoubleMatrix& c);
void MultiplyAddArrays(const TDoubleMatrix& a, const TDoubleMatrix& b, TDoubleMatrix& c);
void MultiplySubtractArrays(const TDoubleMatrix& a, const TDoubleMatrix& b, TDoubleMatrix& c);
void MultiplyComplexArrays(const TDoubleMatrix& aRe, const TDoubleMatrix& aIm, bool aIsComplex,
                           const TDoubleMatrix& bRe, const TDoubleMatrix& bIm, bool bIsComplex, TDoubleMatrix& cRe,
                           TDoubleMatrix& cIm);
void CopyComplexArrays(const TDoubleMatrix& srcRe, const TDoubleMatrix& srcIm, bool copyIm, TDoubleMatrix& dstRe,
                       TDoubleMatrix& dstIm);

void MultiplyMatrixVector(const Matrix& a, const Vector& v, bool conjV, Vector& w);
void MultiplyMatrixVectorReal(const Matrix& a, const Vector& v, Vector& w);
void TransposeMatrix(const Matrix& a, bool conjugate, Matrix& b);
void IdentityMatrix(int32_t n, Matrix& m);
// Complex elements through CInv; a real zero element gives 0 like CInv of zero.
void VectorReciprocal(const Vector& v, Vector& w);
double VectorNorm(const Vector& v);
double DotProductAbs(const Vector& a, const Vector& b, bool conjA, bool conjB);
void DotProductComplex(const Vector& a, const Vector& b, TComplex& c);
void GetMatrixRow(const Matrix& a, int32_t row, Vector& v);
void GetMatrixColumn(const Matrix& a, int32_t col, Vector& v);
double ArrayMax(const TDoubleVector& v);
double ArrayMin(const TDoubleVector& v);
// N points from First to Last evenly spaced in the logarithm. N = 1 gives
// First, N <= 0 an empty vector; bounds must be positive
// (std::invalid_argument otherwise).
void LogSpace(int32_t n, Vector& v, double first, double last);

// Crout LU with partial pivoting into A's LURe/LUIm/Pivot; false when a pivot
// below 1.5e-16 stops it.
bool LUDecompose(Matrix& a);
// A zero pivot on the diagonal gives the element the sentinel 1e24.
void LUSolve(Matrix& a, const Vector& b, bool decompose, Vector& x);
void InvertMatrixLU(Matrix& a, bool decompose, Matrix& b);

} // namespace rz
