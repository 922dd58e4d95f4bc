#pragma once
// The stamp routines every network element writes its share with. A negative
// index is ground: its row and column are never written.
#include "numerics/MatrixObjects.h"
#include "numerics/SparseMatrix.h"

namespace rz::solver {

void StampConductance(TSparseMatrix& matrix, int32_t a, int32_t b, double g);
// j flows from a to b inside the element. Elements call it for every phase
// at every step, so it stays inline.
inline void InjectCurrent(TVector& i, int32_t a, int32_t b, double j) {
    if (a >= 0) {
        if (a < i.Count)
            i.Re[static_cast<std::size_t>(a)] = i.Re[static_cast<std::size_t>(a)] - j;
        else
            i.SetValue(a, 0.0 - j);
    }
    if (b >= 0) {
        if (b < i.Count)
            i.Re[static_cast<std::size_t>(b)] = i.Re[static_cast<std::size_t>(b)] + j;
        else
            i.SetValue(b, 0.0 + j);
    }
}
void StampAdmittance(TCSparseMatrix& y, int32_t a, int32_t b, TComplex g);
// A short from a to b whose current, from a to b, is the unknown of `row`:
// the row holds v(a) - v(b) = 0 and the current leaves a and enters b.
void StampShort(TCSparseMatrix& y, int32_t a, int32_t b, int32_t row);
TComplex ComplexBranchVoltage(const TCVector& v, int32_t a, int32_t b);

} // namespace rz::solver
