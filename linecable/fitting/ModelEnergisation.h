#pragma once
// A short energisation of a fitted line model in the time domain, before the
// model is written: an ideal step source at the sending end (of weights per
// phase that hide no mode), the far end open, run for
// some twenty travel times of the slowest mode. A passive line's voltages
// stay within a few times the step and die down; a model whose propagation
// function amplifies some frequency between its fitting points (or whose
// characteristic function makes energy there) rings up round trip by round
// trip. Each function is convolved recursively pole by pole with the
// exact response of the pole to a linearly interpolated input, and delayed
// inputs are read from the waves' histories by linear interpolation.
#include "linecable/fitting/FitData.h"
#include "numerics/VectorMatrix.h"

namespace rz {

struct TEnergisation {
    bool Bounded = true;
    double Peak = 0.0;       // the largest voltage anywhere (V per volt applied)
    double PeakTime = 0.0;   // s
    double EarlyPeak = 0.0;  // the largest over the first two thirds of the run
    double LatePeak = 0.0;   // the largest over the last third
    double Duration = 0.0;   // s
    double Step = 0.0;       // s
};

// The universal line model (phase domain). `fMax` is the highest frequency
// it was fitted at: the step is short enough for it.
TEnergisation EnergiseULM(const TULMData& model, double fMax);

// One mode of a modal model with its characteristic function as an
// admittance (Semlyen): Yc(s) = d + Σ r/(s − p), H(s) = e^(−s·τ)·Σ r/(s − p).
TEnergisation EnergiseAdmittanceMode(const Vector& ycPoles, const Vector& ycResidues, double ycConstant,
                                     const Vector& hPoles, const Vector& hResidues, double tau, double fMax);

// One mode of a JMarti model: Zc(s) = d + Σ r/(s − p) an impedance,
// A(s) = e^(−s·τ)·Σ r/(s − p).
TEnergisation EnergiseImpedanceMode(const Vector& zcPoles, const Vector& zcResidues, double zcConstant,
                                    const Vector& aPoles, const Vector& aResidues, double tau, double fMax);

// Whether a run grew: not finite, beyond `limit` volts per volt, or its last
// third above one and a half times what came before.
bool EnergisationGrew(const TEnergisation& e, double limit = 100.0);

} // namespace rz
