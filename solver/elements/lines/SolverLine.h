#pragma once
// The common base of the multi-phase branch and line elements: n phases
// between a sending group of terminals (positions 0..n-1) and a receiving
// group (n..2n-1), the branch voltage and current of each phase, and their
// recording. Also the small dense matrices the line elements set up with.
#include "solver/SolverComp.h"

#include <vector>

namespace rz::solver {

// A square matrix of n x n values, row by row.
template <class T>
class TSquare {
public:
    TSquare() = default;
    explicit TSquare(int n) { Resize(n); }
    void Resize(int n) {
        N = n < 0 ? 0 : n;
        V.assign(static_cast<std::size_t>(N) * static_cast<std::size_t>(N), T{});
    }
    T& operator()(int i, int j) { return V[static_cast<std::size_t>(i) * static_cast<std::size_t>(N) + static_cast<std::size_t>(j)]; }
    const T& operator()(int i, int j) const {
        return V[static_cast<std::size_t>(i) * static_cast<std::size_t>(N) + static_cast<std::size_t>(j)];
    }
    int N = 0;
    std::vector<T> V;
};
using TLineMatrix = TSquare<double>;
using TLineCMatrix = TSquare<TComplex>;

// Gauss-Jordan inversion with partial pivoting; false (the matrix then
// undefined) when a pivot is not above 1e-300 times the largest entry or
// anything is not finite.
bool InvertMatrix(TLineMatrix& m);
bool InvertMatrix(TLineCMatrix& m);
// a·b of two matrices of one size.
TLineMatrix Product(const TLineMatrix& a, const TLineMatrix& b);
TLineCMatrix Product(const TLineCMatrix& a, const TLineCMatrix& b);

class TSolverLine : public TSolverComp {
public:
    TSolverLine(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options, const char* arena);
    // An inner line of another element: `kind` is the owner's (no line
    // kind, so nothing is read from data), no terminals yet; the owner
    // appends the 2n references, sending ends first.
    TSolverLine(TRunContext& run, TCompName kind, int phases, const char* arena);

    const char* ClassName() const override { return "TSolverLine"; }

    // Branch current and voltage of each phase, or 0 for the scan's modes.
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;

    // Per phase, sending to receiving end: the current as of the start of
    // the latest step, and v(s) - v(r).
    TStateValues BranchCurrent;
    TStateValues BranchVoltage;

protected:
    // The current of phase k (sending to receiving end) that belongs to the
    // latest solution, which is what a recorded point shows.
    virtual double PresentCurrent(int k) const { return BranchCurrent[static_cast<std::size_t>(k)]; }
    // Takes room for the per-phase values in the element's arena.
    void SetupLine();
    // The value of phase k at the sending (s) or receiving end of a vector.
    int32_t SendRow(int k) const { return NodeIndex(k); }
    int32_t RecvRow(int k) const { return NodeIndex(k + NumPhases); }
    // Adds m(i, j) at (s_i, s_j) and (r_i, r_j), and -m at the crossings
    // when `series`; the shunt form adds only the two diagonal blocks.
    void StampReal(TSparseMatrix& y, const double* m, bool series) const;
    void StampComplex(TCSparseMatrix& y, const TLineCMatrix& m, bool series) const;
    // The length multiplier: the last data value, 1 when it is zero (and
    // then stored back as 1).
    double LengthFactor();
    // Stops the set-up when a travel time (of mode `mode` of `modes`, from
    // 1) is below the time step: a wave must arrive at least a step after
    // it left, else the far end answers a line one step long.
    void RefuseTravelBelowStep(double tau, int mode, int modes, double dt) const;
};

} // namespace rz::solver
