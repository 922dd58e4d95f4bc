#pragma once
// Elements whose source in the network matrix stands on a prediction (a
// machine whose axes differ: the matrix holds the mean of its two axes and
// the source their difference times a predicted current) give, once the
// step is solved, the current their own equations send through their ports
// at the solved voltages. The network is solved once more with that
// current, in one linear correction through the responses of the factored
// matrix to a unit current at each port: machine and network then agree
// within the step, whatever the prediction missed (a fault's first steps,
// where the prediction runs over a kink of the current).
#include "numerics/MatrixObjects.h"
#include "numerics/SparseMatrix.h"

#include <cstdint>
#include <vector>

namespace rz::solver {

class TSolverComp;

// What an element says of its ports after a solution: per port the row the
// current enters and the row it leaves (-1 ground), the current its own
// equations send in less the one the solution took, and how that difference
// changes with the ports' voltages (row-major, ports × ports; a port's
// voltage is that of its first row less its second's).
struct TPortMismatch {
    std::vector<int32_t> Into, From;
    std::vector<double> Delta;
    std::vector<double> Slope;
};

class TPortCorrection {
public:
    void Add(TSolverComp* element) { elements_.push_back(element); }
    bool Empty() const { return elements_.empty(); }

    // After X = Y⁻¹B: X and B take the correction, and each element the
    // currents added at its ports. The responses are formed again when the
    // matrix was factored since they were.
    void Settle(TSparseMatrix& y, TVector& x, TVector& b);

private:
    std::vector<TSolverComp*> elements_;
    // Per port (over all elements): its rows and the solution of a unit
    // current through it.
    std::vector<int32_t> into_, from_;
    std::vector<TVector> responses_;
    int64_t factorings_ = -1;
    TPortMismatch scratch_;
};

} // namespace rz::solver
