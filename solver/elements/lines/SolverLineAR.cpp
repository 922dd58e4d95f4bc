/*
 * Supplies the coupled R-L branch with coefficients worked out from the inverse inductance, which
 * LMatrix holds here in place of [L]. Companion gives the time-step matrices and SeriesAdmittance
 * the phasor one; both avoid inverting [A] itself.
 */
#include "SolverLineAR.h"

namespace rz::solver {

TSolverLineAR::TSolverLineAR(TRunContext& run, TCompName kind, int phases) : TSolverLineRL(run, kind, phases) {}

// Fails for a singular [A], which has no inductance matrix.
bool TSolverLineAR::Inductances(TLineMatrix& l) const {
    l = LMatrix;
    return InvertMatrix(l);
}

void TSolverLineAR::Companion(double dt) {
    // [G] = (dt/2)([I] + (dt/2)[A][R])^-1 [A], [H] = [I] - 2[G][R].
    const int n = NumPhases;
    TLineMatrix m = Product(LMatrix, RMatrix);
    for (double& x : m.V)
        x *= dt / 2;
    for (int i = 0; i < n; ++i)
        m(i, i) += 1;
    if (!InvertMatrix(m))
        Fail("Singular matrix [I] + (dt/2)[A][R]");
    TLineMatrix g = Product(m, LMatrix);
    for (double& x : g.V)
        x *= dt / 2;
    TLineMatrix h = Product(g, RMatrix);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            h(i, j) = (i == j ? 1.0 : 0.0) - 2 * h(i, j);
    // The copies do not resize: both targets must already hold n * n values.
    std::copy(g.V.begin(), g.V.end(), GMatrix.begin());
    std::copy(h.V.begin(), h.V.end(), HMatrix.begin());
}

void TSolverLineAR::SeriesAdmittance(double w) {
    // ([A][R] + jw[I])^-1 [A].
    const int n = NumPhases;
    const TLineMatrix ar = Product(LMatrix, RMatrix);
    TLineCMatrix z(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            z(i, j) = TComplex{ar(i, j), i == j ? w : 0.0};
    if (!InvertMatrix(z))
        Fail("Singular matrix [A][R] + jw[I]");
    TLineCMatrix a(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a(i, j) = TComplex{LMatrix(i, j), 0.0};
    YMatrix = Product(z, a);
}

} // namespace rz::solver
