#pragma once
// A fitted function made exact at the steady-state frequency. Vector fitting
// meets its data in the least-squares sense over the whole band; the steady
// state of a run, and the charging current an open line draws at the power
// frequency, depend on the model's value at that one frequency, where an
// open short line amplifies the propagation function's error by 1/(2·γ·ℓ).
// The residues of the poles that reach the steady-state frequency with the
// least disturbance of the rest of the band are moved by what makes the
// model equal its data there; the poles stay, and so their stability.
#include "numerics/Complex.h"
#include "numerics/VectorMatrix.h"

#include <vector>

namespace rz {

// Where the disturbance of the rest of the band is measured: the fitting
// points and the weights of the fit (empty: all 1), and per pole the factor
// its basis function carries at each of them (none: 1).
struct TAnchorBand {
    const Vector* S = nullptr; // j·2π·f of the fitting frequencies
    const std::vector<double>* Weights = nullptr;
};

// Moves residues of row `row` of `residues` (one column per pole of `poles`,
// complex form: a pair is two consecutive entries, the positive-imaginary
// member first, with conjugate residues; real poles keep real residues) so
// that the function gains `error` at s0. `factors` holds, per pole, the factor
// its basis function carries at s0 (a delay's e^(−s0·τ), else 1). Of the
// pairs of poles that can carry the error, the one whose change disturbs the
// function least over the band is taken. Nothing changes when none can.
void AnchorRow(const Vector& poles, const std::vector<TComplex>& factors, TComplex s0, TComplex error,
               Matrix& residues, int32_t row, const TAnchorBand& band = {});

} // namespace rz
