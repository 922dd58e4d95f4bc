/*
 * Writes two-terminal branches into the real and complex nodal matrices and reads the voltage
 * across a branch back from a complex vector.
 */
#include "Stamps.h"
#include "solver/ElementMath.h"

#include <utility>

namespace rz::solver {

void StampConductance(TSparseMatrix& matrix, int32_t a, int32_t b, double g) {
    if (a >= 0)
        matrix.Add(a, a, g);
    if (b >= 0)
        matrix.Add(b, b, g);
    // With g = 2 between two ungrounded nodes, each row gets 2 and -2; with one end grounded only
    // the other's diagonal 2 remains.
    if (a >= 0 && b >= 0) {
        matrix.Add(a, b, -g);
        matrix.Add(b, a, -g);
    }
}

void StampAdmittance(TCSparseMatrix& y, int32_t a, int32_t b, TComplex g) {
    const TComplex minus{-g.Re, -g.Im};
    if (a >= 0)
        y.Add(a, a, g);
    if (b >= 0)
        y.Add(b, b, g);
    if (a >= 0 && b >= 0) {
        y.Add(a, b, minus);
        y.Add(b, a, minus);
    }
}

TComplex ComplexBranchVoltage(const TCVector& v, int32_t a, int32_t b) {
    // Ground counts as zero, so a grounded a yields -v(b).
    TComplex c = a < 0 ? TComplex{} : At(v, a);
    if (b >= 0) {
        const TComplex vb = At(v, b);
        c = TComplex{c.Re - vb.Re, c.Im - vb.Im};
    }
    return c;
}

void StampShort(TCSparseMatrix& y, int32_t a, int32_t b, int32_t row) {
    for (const auto& [node, sign] : {std::pair{a, 1.0}, std::pair{b, -1.0}}) {
        // The column entry puts the short's current into the node's balance.
        y.Add(node, row, TComplex{sign, 0});
        y.Add(row, node, TComplex{sign, 0});
    }
}

} // namespace rz::solver
