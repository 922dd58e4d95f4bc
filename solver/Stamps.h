#pragma once
// The stamp routines every network element writes its share with. A negative
// index is ground: its row and column are never written.
#include "numerics/MatrixObjects.h"
#include "numerics/SparseMatrix.h"

namespace rz::solver {

void StampConductance(TSparseMatrix& matrix, int32_t a, int32_t b, double g);
// j flows from a to b inside the element.
void InjectCurrent(TVector& i, int32_t a, int32_t b, double j);
void StampAdmittance(TCSparseMatrix& y, int32_t a, int32_t b, TComplex g);
TComplex ComplexBranchVoltage(const TCVector& v, int32_t a, int32_t b);

} // namespace rz::solver
