#pragma once
// Householder QR of dense real or complex matrices, triangular substitution,
// least squares, eigenvalues of a Matrix value, the unitary Hessenberg and
// complex Schur forms, and the matrix exponential and principal square root.
//
// Same conventions as the products of VectorMatrix.h: 0-based, [row][col],
// results complex when an operand is, outputs sized here. Square inputs are
// expected where a routine needs them; sizes are not checked. Numerical
// trouble shows as sentinel values (-1e16 for a zero pivot of the real
// substitutions); only an iteration that cannot finish throws, since its
// partly reduced result would pass for a true one.
#include "numerics/VectorMatrix.h"

#include <stdexcept>

namespace rz {

// An iterative routine reached its iteration cap; the message names it.
class ENoConvergence : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// W[i] := Σ_j v_j·A[j][i] (v_j conjugated when conjV), length A.Cols.
void MultiplyVectorMatrix(const Vector& v, const Matrix& a, bool conjV, Vector& w);
void MultiplyVectorMatrixReal(const Vector& v, const Matrix& a, Vector& w);
// M[i][j] := V1[i]·V2[j] (V2 conjugated when conjV2).
void OuterProduct(const Vector& v1, const Vector& v2, bool conjV2, Matrix& m);
void OuterProductReal(const Vector& v1, const Vector& v2, Matrix& m);

// Unit vector of the reflection that zeroes X below position k.
void HouseholderVector(const Vector& x, int32_t k, Vector& v);
// A = Q·R, Q unitary of order A.Rows, R upper triangular A.Rows × A.Cols.
void QRDecompose(const Matrix& a, Matrix& q, Matrix& r);

// Upper triangle of R: −1e16 where a diagonal element is exactly 0.
void BackSubstitute(const Vector& b, const Matrix& r, Vector& x);
// Raises real diagonal parts below 1e-26 in magnitude to 1e-26 in R itself.
void BackSubstituteComplex(const Vector& b, Matrix& r, Vector& x);
void ForwardSubstitute(const Vector& b, const Matrix& l, Vector& y);
void ForwardSubstituteComplex(const Vector& b, const Matrix& l, Vector& y);

// Least squares; the minimum-norm solution when A has fewer rows than columns.
void SolveLeastSquares(const Vector& b, const Matrix& a, Vector& x);

// The A.Rows eigenvalues of A as a complex vector; a failed search leaves
// the eigenvalues it did not reach at 0.
void MatrixEigenvalues(const Matrix& a, Vector& w);

// A = Q·H·Qᴴ with H upper Hessenberg (only on and above the subdiagonal
// written).
void ComplexHessenberg(const Matrix& a, Matrix& q, Matrix& h);
// A = Q·T·Qᴴ with T upper triangular, by shifted QR. A subdiagonal element
// counts as zero at N·eps·‖A‖ (Frobenius norm). Throws ENoConvergence when
// 100 iterations pass without a deflation. A real A is made complex first.
void ComplexSchur(const Matrix& a, Matrix& q, Matrix& t);

// Columns col … col + M.Cols − 1 of A := that block · M.
void MulBlockRight(Matrix& a, const Matrix& m, int32_t col);
// Rows row … row + M.Cols − 1 of A := M · that block.
void MulBlockLeft(Matrix& a, const Matrix& m, int32_t row);

// Scaling and squaring with the diagonal Padé approximant of degree 6.
void MatrixExp(const Matrix& a, Matrix& e);
// Principal square root by the Schur method; throws ENoConvergence when the
// Schur form cannot be reached.
void MatrixSqrt(const Matrix& a, Matrix& s);

} // namespace rz
