#pragma once
// The compensation method of the elements solved apart from the network
// (nonlinear branches, type-94 models): the network's Thevenin equivalent
// seen from their phases, found by unit injections on the network's
// factors, and Newton's iteration of their branch voltages against it;
// their currents then go into the network's solution.
#include "numerics/MatrixObjects.h"
#include "numerics/SparseMatrix.h"

namespace rz::solver {

class TSolverCompList;

class TCompensation {
public:
    explicit TCompensation(const TSolverCompList& elements) : elements_(elements) {}
    TCompensation(const TCompensation&) = delete;
    TCompensation& operator=(const TCompensation&) = delete;

    // The compensated elements' currents into the solution x of the
    // network y with the injections b, their voltages iterated from those
    // of xOld. `refresh`: the network's factors changed and its Thevenin
    // equivalent is found again. Throws ESolverError naming the element
    // whose voltage or current is no number.
    void Solve(TSparseMatrix& y, const TVector& xOld, TVector& x, TVector& b, double t, bool refresh);
    // At a restart after a change of the network: x holds the solution with
    // the currents of before (`before` the solution before the change), b
    // its injections; those currents are taken out and the method solved
    // again at the instant. False (nothing changed) when an element keeps
    // more than its current.
    bool Restart(TSparseMatrix& y, TVector& x, TVector& b, const TVector& before, double t);

private:
    const TSolverCompList& elements_;
    // Per compensated phase: the Thevenin matrix and open-circuit voltages.
    Matrix matrix_;
    Vector open_;
    TVector d_, e_;
};

} // namespace rz::solver
