#pragma once
// The gate every line/cable model made inside the program passes before it
// is written or used. A physical section dissipates and stores energy, it
// never makes any: its per-unit-length matrices are finite and symmetric,
// their resistance, inductance, capacitance and conductance parts positive
// semi-definite; a model made of them is finite and, where fitted, stable.
// What fails is refused with the quantity, the frequency and the section
// data that give it; nothing is written.
#include "linecable/fitting/FitServices.h"
#include "numerics/MatrixObjects.h"
#include "numerics/SymmetricSpread.h"
#include "numerics/VectorMatrix.h"

#include <string>
#include <vector>

namespace rz {

// Series impedance Z (Ω/km) and shunt admittance Y (S/km) at f Hz: finite,
// symmetric, and R = Re Z, X = Im Z, B = Im Y, G = Re Y positive
// semi-definite. Refuses through the services.
void CheckSectionMatrices(const TMatrix& z, const TMatrix& y, double f, FitServices& services);

// A number a made model writes or keeps: refused, naming `what`, when it is
// not finite.
void CheckModelNumber(double x, const std::string& what, FitServices& services);

// Fitted poles (rad/s, complex form): every one finite and in the left half
// plane; `what` names the fitted function.
void CheckStablePoles(const Vector& poles, const std::string& what, FitServices& services);

// Every element of a fitted model's matrix or vector finite.
void CheckFiniteMatrix(const Matrix& m, const std::string& what, FitServices& services);
void CheckFiniteVector(const Vector& v, const std::string& what, FitServices& services);

// A fitted symmetric n×n function F(s) = D + Σ R/(s − p), its upper
// triangle row by row (i ≤ k) in the rows of `residues` and the entries of
// `constant`, one residue column per pole of `poles` (complex form). An
// admittance or impedance that makes no energy has the real part of F(jω)
// (its Hermitian part, F being symmetric) positive semi-definite at every
// frequency of the band it was fitted on: checked on a log-spaced sweep
// over [fLow, fHigh] Hz, dense enough and with every pole's own frequency
// added that no resonance slips between samples. Refused naming `what`, its
// `unit` and the `fields` that shape the fit.
// `dataDip` (0 or above) is how far below 0 the smallest eigenvalue of the
// real part of the data the function was fitted to goes: the section's own
// closed forms may err that way (an earth of next to no resistivity), which
// is the section's check's to judge; the fit may follow them there, twice
// as far, and no further.
void CheckPassiveFit(const Vector& poles, const Matrix& residues, const Vector& constant, int n, double fLow,
                     double fHigh, double dataDip, const std::string& what, const std::string& unit,
                     const std::string& fields, FitServices& services);

} // namespace rz
