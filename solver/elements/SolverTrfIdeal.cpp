/*
 * Ties the two windings of each phase together through one extra matrix row, whose unknown is the
 * first winding's current. The constructor creates the row references, Phase maps terminals to
 * positions, and Stamp writes the same coefficients for the phasor solution and the time steps.
 */
#include "SolverTrfIdeal.h"

#include <algorithm>
#include <cstdio>

namespace rz::solver {

TSolverTrfIdeal::TSolverTrfIdeal(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, comp, options) {
    UseArena("TSolverTrfIdeal");
    NumPhases = Kind == TCompName::cnTRFIDEAL3 ? 3 : 1;
    // The rows' second name is an internal node of the run: a grounded
    // voltage source at the first winding's node never shares the row.
    const int number = ++run.InternalNodeCounter;
    for (int k = 0; k < NumPhases; ++k) {
        char second[16];
        // Number 7 gives T0007A, T0007B and T0007C for three phases.
        std::snprintf(second, sizeof second, "T%04d%c", number % 10000, static_cast<char>('A' + k));
        const int terminal = Kind == TCompName::cnTRFIDEAL3 ? k : 0;
        AddOwnRef(std::make_unique<TNodeRef>(GetNodeName(terminal + 1), 2, this, second, 1));
    }
}

TSolverTrfIdeal::Terminals TSolverTrfIdeal::Phase(int k) const {
    // Position 3 and position 7 are shared by all three phases; k = 1 gives 1, 3, 5, 7, 9.
    if (Kind == TCompName::cnTRFIDEAL3)
        return {k, 3, 4 + k, 7, 8 + k};
    return {0, 1, 2, 3, 4};
}

template <class Matrix, class Value>
void TSolverTrfIdeal::Stamp(Matrix& y, Value one) const {
    // Row l states (va - vb) - n(vc - vd) = 0, and column l feeds the current into the node rows
    // with the same factors, so power balances. With n = 10, 100 V across a-b means 10 V across
    // c-d.
    const Value n = one * Value(GetData(1));
    const Value zero = one * Value(0.0);
    for (int k = 0; k < NumPhases; ++k) {
        const Terminals t = Phase(k);
        const int32_t a = NodeIndex(t.a), b = NodeIndex(t.b), c = NodeIndex(t.c), d = NodeIndex(t.d);
        const int32_t l = NodeIndex(t.l);
        y.SetValue(a, l, one);
        y.SetValue(b, l, zero - one);
        y.SetValue(c, l, zero - n);
        y.SetValue(d, l, n);
        y.SetValue(l, a, one);
        y.SetValue(l, b, zero - one);
        y.SetValue(l, c, zero - n);
        y.SetValue(l, d, n);
    }
}

bool TSolverTrfIdeal::StampPhasor(TCSparseMatrix& y, TCVector&, double, bool) {
    Stamp(y, TComplex{1.0});
    return false;
}

int TSolverTrfIdeal::TimeStep(bool first, int pass, double, double, double, bool&) {
    // The coefficients are constant, so one stamping serves the whole run.
    if (!first || pass > 0)
        return kNoRowChanged;
    TSparseMatrix& y = *WorkSpace->Y;
    Stamp(y, 1.0);
    // The minimum keeps the earliest factor place among the phases' rows.
    int result = kNoRowChanged;
    for (int k = 0; k < NumPhases; ++k)
        if (const int32_t l = NodeIndex(Phase(k).l); l >= 0)
            result = std::min(result, y.FactorPlace(l));
    return result;
}

} // namespace rz::solver
