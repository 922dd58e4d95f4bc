#pragma once
// Modal routines shared by the line model fits: the fixed transformation of a
// transposed section, keeping the mode order of eigenvectors across a
// frequency sweep, the minimum-phase angle of a sampled propagation function,
// starting poles for vector fitting and phase-domain residues from modal ones.
// None of them keeps state between calls.
#include "linecable/fitting/FitServices.h"
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <cstdint>
#include <string>

namespace rz {

// Products of Z and Y are scaled by (kEigenScale/f)² before a square root or
// an eigen-decomposition so that the routines see values near 1.
inline constexpr double kEigenScale = 47746.0;

// T (n × n, zero on entry) and Lambda of the fixed transformation that suits
// the section's transposition Mode and its phase count n = T.Rows.
void CalcTransformationMatrix(const TMatrix& z, const TMatrix& y, TMatrix& t, uint8_t mode, TVector& lambda);

// The real current-side transformation of a cable's lossless line at f (Z
// and Y per unit length there): columns of unit length, slowest mode first.
// The eigenvectors of C·L, for symmetric positive-definite L and C, are real,
// and with G the Cholesky factor of C (C = G·Gᵀ) they are G·Q, Q the
// orthonormal eigenvectors of Gᵀ·L·G. Such columns turn L and C⁻¹ both
// diagonal by congruence, so every mode travels on its own inductance and
// capacitance whatever the losses, and modes of equal velocity (the coaxial
// modes of identical cables) come apart as cleanly as any others. (Complex
// eigenvectors of Y·Z carry an arbitrary complex scale each, and within a
// set of nearly equal eigenvalues an arbitrary mixture: made real they no
// longer turn Y diagonal, and a lossy mode's inductance or capacitance read
// through them may come out negative.) Refused, naming `model`, where C is
// not positive definite.
TMatrix LosslessCurrentTransform(const TMatrix& z, const TMatrix& y, double f, const std::string& model,
                                 FitServices& services);

// Reorders the columns of T and the elements of Lambda so that each column of
// TPrev, in order, finds its best remaining match. With `resolve` a poor match
// is repaired from A's near-null columns, and an unresolved one is reported.
void TrackEigenvalues(TMatrix& t, const TMatrix& tPrev, const TMatrix& a, double freq, int32_t index, bool resolve,
                      TVector& lambda, FitServices& services);

// Phase in radians at freq[index] of the minimum-phase function whose
// magnitude is |H| on the log-spaced ascending grid `freq`.
double MinimumPhaseAngle(const Vector& h, const Vector& freq, int32_t index);

// N complex starting poles between fMin and fMax: a real one first when N is
// odd, then conjugate pairs by ascending frequency.
void StartingPoles(int32_t n, Vector& poles, double fMin, double fMax);

// P (n² × K, sized by the caller): column c is T·diag(R(:, c))·Ti flattened by
// rows, or with the reciprocal residues when `invert`. Throws EZeroDivide for
// a residue of (nearly) zero modulus when inverting.
void ModalToPhaseResidues(const TMatrix& t, const TMatrix& ti, const Matrix& r, bool invert, Matrix& p);

} // namespace rz
