#pragma once
// The propagation function H of a fitted universal line model as a run at a
// time step dt realises it. The built-in solver convolves each pole of H by
// the trapezoidal rule and reads each delay group's input between the
// stored samples by linear interpolation; at Ω radians per step, z = e^(jΩ),
//   H_dt(Ω) = Σ_p R_p·b_p·(1 + z⁻¹)/(1 − a_p·z⁻¹) · z^(−k_g)·((1 − φ_g) + φ_g·z⁻¹),
//   a_p = (2 + p·dt)/(2 − p·dt), b_p = dt/(2 − p·dt), τ_g = (k_g + φ_g)·dt.
// Each pole's term is the model's own at the warped frequency
// ω = (2/dt)·tan(Ω/2), but each group's delay is taken at Ω itself and
// smoothed by the interpolation. With one delay group that only attenuates;
// with groups whose terms cancel one another (modes of nearly equal delay
// fitted apart, residues far larger than H) the cancellation fails at a
// coarse step and H_dt amplifies a wave the model itself attenuates: the
// run grows round trip by round trip.
#include "linecable/fitting/FitData.h"
#include "numerics/VectorMatrix.h"

namespace rz {

// The largest modulus of the eigenvalues of a square complex matrix.
double SpectralRadius(const Matrix& h);

// Where the step makes H amplify beyond the model: its gain (the largest
// modulus of its eigenvalues) above the larger of 1 and the model's own at
// the frequency the step maps onto, by more than five parts in a hundred. The
// frequency where it does so most, or nothing.
struct TStepGain {
    bool Amplifies = false;
    double Gain = 0.0;      // H_dt's there
    double At = 0.0;        // Hz
    double ModelGain = 0.0; // the model's own H's there
};

// H_dt over the frequencies the step resolves (0 to half its rate), dense
// enough for the groups' relative delays and with every pole's own
// frequency, as the step maps it, added. With one delay group it never
// amplifies: each pole's term is the model's and the interpolation only
// attenuates.
TStepGain ULMStepGain(const TULMData& model, double dt);

bool StepAmplifies(const TStepGain& g);

// The steps a run of the model commonly takes: from a quarter of the
// shortest travel time down by factors of √2 to a thousandth of it. Up to
// a whole travel time the solver takes a step only where it holds: groups
// fitted apart for modes of nearly equal delay may need the finer steps. The
// first that amplifies, with its gain in `g`; 0 when none does.
double ULMStepThatAmplifies(const TULMData& model, TStepGain& g);

// A step of at most `dt`, dt divided by √2 up to 40 times, at which H_dt
// does not amplify; 0 when none is found.
double ULMStepThatHolds(const TULMData& model, double dt);

} // namespace rz
