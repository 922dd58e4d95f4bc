#pragma once
// The gate every line/cable model made inside the program passes before it
// is written or used. A physical section dissipates and stores energy, it
// never makes any: its per-unit-length matrices are finite and symmetric,
// their resistance, inductance, capacitance and conductance parts positive
// semi-definite; a model made of them is finite and, where fitted, stable.
// What fails is refused with the quantity, the frequency and the section
// data that give it; nothing is written.
#include "common/DataFault.h"
#include "linecable/fitting/FitData.h"
#include "linecable/fitting/FitServices.h"
#include "linecable/fitting/ModelEnergisation.h"
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <string>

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

// The log-midpoints of the fitting frequencies (ascending): where a fit is
// furthest from the data it was made to meet.
Vector MidFrequencies(const Vector& f);

// How far a fitted function strays from the section's own between its
// fitting frequencies: `between` (at `at` Hz) against `atSamples` at them,
// both in the measure `unit` names, `scale` the function's own size there.
// Refused, naming `what` and the `fields` that shape the fit, when the
// error between the samples exceeds ten times that at them and two parts in
// a hundred of the function's size: the fit meets its data only where it
// was told to.
void CheckFitBetweenSamples(double between, double at, double atSamples, double scale, const std::string& what,
                            const std::string& fields, FitServices& services);

// A passive line only attenuates a travelling wave: the fitted propagation
// function's gain (the largest modulus of its eigenvalues, or a mode's own
// modulus) `gain` at `at` Hz may exceed 1 by what the fit misses of its
// data at its fitting frequencies, `fitError` (three times over, or a part
// in a hundred at least), and no more.
void CheckPropagationGain(double gain, double at, double fitError, const std::string& what,
                          const std::string& fields, FitServices& services);

// A fitted function whose residues cancel one another: the largest value
// its poles can give together on the jω axis, Σ|r|/|Re p|, against the
// function's own size there. Beyond 1e13 times, a run's rounding (parts in
// 1e16 of each term)
// through the recursive convolutions swamps the function itself.
double ResidueCancellation(const Vector& poles, const Matrix& residues, double size);
void CheckResidueCancellation(double cancellation, const std::string& what, const std::string& fields,
                              FitServices& services);

// The model's short time-domain energisation: refused when its voltages
// grew.
void CheckEnergisation(const TEnergisation& e, const std::string& what, const std::string& fields,
                       FitServices& services);

} // namespace rz

namespace rz {

// A fitted universal line model kept from an earlier fit (a project read
// back, a copy) before a run takes it: of `phases` phases, every count
// matching its lists, every number finite, every pole in the left half
// plane, every delay above 0, and a short energisation at the step its band
// asks (`fMax` Hz, its highest fitting frequency) bounded, as the fit
// itself left it. The first fault, none when it passes.
TDataFault HeldULMFault(const TULMData& model, int phases, double fMax);

} // namespace rz
