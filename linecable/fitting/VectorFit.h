#pragma once
// Vector fitting with relaxation: one iteration relocates the shared poles of
// several sampled responses (the zeros of a weighting function σ become the
// new poles) and then identifies residues and asymptotic terms for them. The
// callers iterate by calling again with the returned poles.
#include "linecable/fitting/FitServices.h"
#include "numerics/VectorMatrix.h"

#include <cstdint>
#include <vector>

namespace rz {

// The fitted model in diagonal state-space form.
struct TSER {
    Matrix A; // N × N complex, the poles on the diagonal
    Matrix C; // Nc × N complex residues; a pair has conjugate residues
    Vector B; // N real ones
    Vector D; // Nc real constant terms
    Vector E; // Nc real terms proportional to s
};

struct TVFOptions {
    uint8_t Asymp = 1;     // 0 none, 1 the constant D, 2 D and s·E
    uint8_t SkipPole = 0;  // keep the given poles
    uint8_t SkipRes = 0;   // relocate only
    uint8_t Relax = 1;     // relaxed non-triviality constraint
    uint8_t Stable = 1;    // mirror unstable relocated poles
    uint8_t RealPoles = 0; // replace every relocated pair by two real poles
};

// Pole kinds: 0 real, 1 first of a complex pair, 2 its conjugate partner.
void MarkComplexPoles(const Vector& poles, Vector& marks);

// Steps after the zeros of σ are known: mirroring, ordering (real poles first
// by modulus, pairs with the positive-imaginary member first) and, when asked,
// real poles in place of pairs.
void ArrangeRelocatedPoles(std::vector<TComplex>& poles, const TVFOptions& options);

// One iteration. F: Nc × Ns responses; Weight: 1 × Ns (common) or Nc × Ns;
// Factors: N × Ns basis factors g_m(s_k). False, with a message and nothing
// but RmsErr (0) changed, when the sizes do not match.
bool VectorFit(const Matrix& f, const Matrix& weight, const Matrix& factors, Matrix& fit, const Vector& s,
               Vector& poles, double& rmsErr, TSER& ser, const TVFOptions& options, FitServices& services);

// VectorFit with every basis factor 1.
bool VectorFitPlain(const Matrix& f, const Matrix& weight, Matrix& fit, const Vector& s, Vector& poles,
                    double& rmsErr, TSER& ser, const TVFOptions& options, FitServices& services);

} // namespace rz
