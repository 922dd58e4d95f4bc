#pragma once
// Eigenvalues and eigenvectors of dense nonsymmetric real and complex
// matrices by balancing, Hessenberg reduction and shifted QR iteration, and
// the unitary Hessenberg reduction of a complex matrix.
//
// Conventions: 0-based, matrices [row][col]; the caller sizes every output
// (eigenvector matrices N x N, value and count vectors N). Input matrices are
// worked on in place and end in reduced form, so callers pass scratch copies.
// Eigenvectors are columns. A complex pair of a real matrix sits at j, j + 1
// with WI[j] > 0 and WI[j + 1] = -WI[j]; the vector of eigenvalue j is
// column j + i·column j + 1, that of j + 1 its conjugate (not stored).
// Failures come back as result codes only.
#include <cstdint>
#include <vector>

namespace rz::eigen {

using Real_Vector = std::vector<double>;
using Integer_Vector = std::vector<int32_t>;
using Square_Matrix = std::vector<std::vector<double>>;

// Rc: 0 success, 1 N < 1, 2 an eigenvalue needed more than 50 iterations or,
// with vectors asked, the reduced matrix has norm 0. `normParts` > 0 scales
// each eigenvector over its first N div normParts components to unit length
// (a complex vector with its largest component real and positive).
// Cnt: QR iterations per eigenvalue (a pair found together: the first
// position the count, the second its negative; isolated ones 0; 51 marks the
// eigenvalue that failed).
void EigenReal(bool vec, bool ortho, uint8_t normParts, int32_t n, Square_Matrix& a, Square_Matrix& z,
               Real_Vector& wr, Real_Vector& wi, Integer_Vector& cnt, int32_t& rc);

// Ierr: 0 success, else the index of the eigenvalue whose search exhausted
// the budget of 30·N iterations (the later steps still run).
void EigenComplex(bool vec, bool norm, int32_t n, Square_Matrix& ar, Square_Matrix& ai, Square_Matrix& zr,
                  Square_Matrix& zi, Real_Vector& wr, Real_Vector& wi, Integer_Vector& cnt, int32_t& ierr);

// Ar + i·Ai becomes upper Hessenberg with a real subdiagonal and
// Zr + i·Zi the unitary Q with A = Q·H·Qᴴ.
void ComplexHessenbergQ(int32_t n, Square_Matrix& ar, Square_Matrix& ai, Square_Matrix& zr, Square_Matrix& zi);

// Building blocks that callers and tests reach directly.
// (ar + i·ai)/(br + i·bi) by Smith's method; rc := 1 and c unchanged when the
// divisor is 0.
void ComDiv(double ar, double ai, double br, double bi, double& cr, double& ci, int32_t& rc);
double Pythag(double a, double b);
inline double ComAbs(double re, double im) { return Pythag(re, im); }

} // namespace rz::eigen
