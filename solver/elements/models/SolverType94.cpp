/*
 * Couples a model to the network in one of two ways, chosen by its kind. From kNorton upward,
 * TimeStep executes the model, stamps the conductances it gives and injects its currents. The
 * kinds below are compensated: TakeThevenin stores the network's impedance and voltages, and
 * IterateNonlinear lets the model answer phase by phase. Both ways address the model's variables
 * by position, so the terminal blocks and the offsets have to agree.
 */
#include "solver/elements/models/SolverType94.h"

#include "solver/Stamps.h"

#include <algorithm>
#include <cmath>

namespace rz::solver {

namespace {

using K = TScriptNodeKind;

// A run of n neighbouring terminals; position p falls in block p / n, so with n = 3 terminal 7
// lies in block 2.
struct TBlock {
    TScriptNodeKind kind;
    bool always; // bound as a node even when the drawing leaves it open
};

// The terminal blocks of n positions each, by type-94 kind.
std::vector<TBlock> Blocks(uint8_t kind)
{
    switch (kind) {
    case TSolverType94::kNorton: return {{K::nkVoltage, true}, {K::nkSSU, false}, {K::nkSSI, false}};
    case TSolverType94::kNortonTransmission:
        return {{K::nkVoltage, true}, {K::nkVoltage, true}, {K::nkSSU, false},
                {K::nkSSU, false},    {K::nkSSI, false},    {K::nkSSI, false}};
    default:
        return {{K::nkVoltage, true}, {K::nkVoltage, true}, {K::nkSSU, false}, {K::nkSSU, false}, {K::nkSSI, false}};
    }
}

} // namespace

TSolverType94::TSolverType94(TRunContext& run, const TDrawnData& drawn) : TSolverModel(run, drawn)
{
    type94_ = true;
    // A kind beyond the last known one falls back to kNorton.
    Type94Kind = drawn.Type94Kind <= kNortonTransmission ? drawn.Type94Kind : static_cast<uint8_t>(kNorton);
    kind94_ = Type94Kind;
    const int n = std::max(NumPhases, 1);
    PhaseCount = n;
    // Entries in the upper triangle of a symmetric matrix: 3 * 4 / 2 = 6 for three phases.
    TriangleCount = n * (n + 1) / 2;
    // Every position is an input; the kinds are the kind's, whatever the
    // drawing gives, except that an open steady-state terminal stays open.
    const std::vector<TBlock> blocks = Blocks(Type94Kind);
    // With every node an input, the inherited RunStep finds no outputs to pass on; this class
    // reads the results from the table itself.
    InputCount = NodeCount();
    for (int p = 0; p < NodeCount(); ++p) {
        const auto block = static_cast<std::size_t>(p / n);
        auto& kind = InputKinds[static_cast<std::size_t>(p)];
        // Terminals past the last block of the kind are left open.
        if (block >= blocks.size()) {
            kind = K::nkDefault;
        } else if (blocks[block].always || kind != K::nkDefault) {
            kind = blocks[block].kind;
        }
        // The node reference has to follow the kind just settled, or the two would disagree on
        // what the terminal reads.
        NodeRefs[static_cast<std::size_t>(p)]->Kind = ScriptRefKind(kind);
    }
    UseArena("TSolverType94");
    SetStateCount(Type94Kind == kNortonTransmission ? 2 * n : n);
    StampedG.SetSize(n, n, false);
    StampedG2.SetSize(n, n, false);
    TheveninZ.SetSize(n, n, false);
    TheveninY.SetSize(n, n, false);
    TheveninV.SetSize(n, false);
    pairVoltages_.assign(static_cast<std::size_t>(n), 0.0);
    if (Type94Kind >= kNorton)
        Dynamic = true;
    else
        Compensated = true;
}

// Walks the upper triangle row by row, the order in which the model gives it: for n = 3 the six
// variables are (0,0), (0,1), (0,2), (1,1), (1,2), (2,2).
int TSolverType94::Stamp(Matrix& stamped, int base, int32_t from, int result)
{
    TSparseMatrix& y = *WorkSpace->Y;
    const int n = PhaseCount;
    int32_t c = 0;
    for (int k = 0; k < n; ++k)
        for (int l = k; l < n; ++l, ++c) {
            const double g = Variable(from + c);
            // The network matrix still holds the former value, so only the change is added: going
            // from 0.5 to 0.8 adds 0.3. The stamped matrix must therefore mirror what was last
            // added.
            const double d = g - stamped.Get(k, l);
            const int32_t rk = NodeIndex(base + k), rl = NodeIndex(base + l);
            y.Add(rk, rl, d);
            if (l != k)
                y.Add(rl, rk, d);
            stamped.Put(k, l, g);
            stamped.Put(l, k, g);
            // Keeps the smallest factor place of the rows touched, which TimeStep returns;
            // negative rows are passed over.
            for (int32_t r : {rk, rl})
                if (r >= 0)
                    result = std::min(result, y.FactorPlace(r));
        }
    return result;
}

int TSolverType94::TimeStep(bool first, int, double a, double b, double c, bool&)
{
    if (Type94Kind < kNorton || !Compiled() || !WorkSpace || !WorkSpace->Y || !WorkSpace->B)
        return kNoRowChanged;
    const int n = PhaseCount;
    const bool transmission = Type94Kind == kNortonTransmission;
    // First variable after the three times and the inputs: 9 + 3 = 12 for an element with 9
    // terminals.
    const int32_t base = NodeCount() + 3;
    Fraction = c;
    // The time is a steps of length b; the previous instant lies one step back.
    SetVariable(0, a * b);
    SetVariable(1, a * b);
    SetVariable(2, (a - 1) * b);
    for (int i = 0; i < InputCount; ++i)
        SetVariable(3 + i, GetInput(i));
    ExecuteOrFail(a * b);
    const int currents = transmission ? 2 * n : n;
    for (int k = 0; k < currents; ++k)
        State[static_cast<std::size_t>(k)] = Variable(base + k);
    // The flag follows the currents, the injections and the triangles. For n = 3 its offset is 6 +
    // 6 = 12 with one side and 12 + 12 = 24 with two.
    const int32_t flag = transmission ? 4 * n + 2 * TriangleCount : 2 * n + TriangleCount;
    int result = kNoRowChanged;
    // Conductances are stamped at the first step and afterwards only when the flag rounds to 1;
    // the injections below are applied either way.
    if (first || std::nearbyint(Variable(base + flag)) == 1) {
        result = Stamp(StampedG, 0, base + (transmission ? 4 * n : 2 * n), result);
        if (transmission)
            result = Stamp(StampedG2, n, base + 4 * n + TriangleCount, result);
    }
    TVector& injection = *WorkSpace->B;
    const int sides = transmission ? 2 : 1;
    for (int s = 0; s < sides; ++s)
        for (int k = 0; k < n; ++k) {
            const int terminal = s * n + k;
            if (!Grounded(terminal))
                InjectCurrent(injection, -1, NodeIndex(terminal), Variable(base + sides * n + terminal));
        }
    return result;
}

void TSolverType94::TakeThevenin(const Matrix& z, const Vector& v, int first)
{
    const int n = PhaseCount;
    for (int i = 0; i < n; ++i) {
        // The element's own rows begin at the given offset in the larger matrix and vector.
        TheveninV.Put(i, v.Get(first + i));
        for (int j = 0; j < n; ++j)
            TheveninZ.Put(i, j, z.Get(first + i, first + j));
    }
    // A singular impedance (a pair open on both sides) gives no admittance.
    Matrix identity, inverse, copy = TheveninZ;
    identity.SetSize(n, n, false);
    for (int i = 0; i < n; ++i)
        identity.Put(i, i, 1);
    TheveninY.SetSize(n, n, false);
    // Solves for the inverse on a copy, so TheveninZ keeps the values the model is given. Entries
    // that are not finite become 0.
    if (copy.SolveMatrix(identity, inverse, true))
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                TheveninY.Put(i, j, std::isfinite(inverse.Get(i, j)) ? inverse.Get(i, j) : 0.0);
    else
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                TheveninY.Put(i, j, 0.0);
}

void TSolverType94::IterateNonlinear(int index, double& deriv, double x, double t, double& value, bool first)
{
    // Cleared first, so a call for another kind or for an index outside the phases answers 0 with
    // slope 0.
    value = 0;
    deriv = 0;
    if (Type94Kind >= kNorton || !Compiled() || index < 0 || index >= PhaseCount)
        return;
    const int n = PhaseCount;
    // Difference across a pair whose ends lie n positions apart: for n = 3, from = 6 and i = 1 it
    // is input 7 minus input 10.
    const auto pair = [&](int from, int i) { return GetInput(from + i) - GetInput(from + n + i); };
    if (Type94Kind == kThevenin) {
        // One execution, at index 0 of the first pass, serves all phases; the other calls only
        // read its results, so index 0 has to come first.
        if (first && index == 0) {
            Fraction = 1;
            SetVariable(0, t);
            SetVariable(1, t);
            SetVariable(2, t - Dt());
            for (int i = 0; i < n; ++i) {
                // For n = 3 the voltages take variables 3 to 5, the impedance 6 to 14, the
                // admittance 15 to 23 and the two steady-state blocks 24 to 29; the results start
                // at 30.
                SetVariable(3 + i, TheveninV.Get(i));
                for (int j = 0; j < n; ++j) {
                    SetVariable(3 + n + i * n + j, TheveninZ.Get(i, j));
                    SetVariable(3 + n + n * n + i * n + j, TheveninY.Get(i, j));
                }
                SetVariable(3 + n + 2 * n * n + i, pair(2 * n, i));
                SetVariable(3 + 2 * n + 2 * n * n + i, GetInput(4 * n + i));
            }
            ExecuteOrFail(t);
        }
        value = Variable(3 + 3 * n + 2 * n * n + index);
        deriv = 1e99;
        return;
    }
    // ITERATED: the model answers the current and its slope at the voltage
    // the iteration has reached, so it runs again at every pass; the other
    // pairs take the voltages of their last pass, at first the previous
    // step's.
    if (first && index == 0 && WorkSpace && WorkSpace->XOld)
        for (int i = 0; i < n; ++i)
            pairVoltages_[static_cast<std::size_t>(i)] = NodeVoltageDiff(*WorkSpace->XOld, i, n + i);
    pairVoltages_[static_cast<std::size_t>(index)] = x;
    // Higher indices read the answer of the execution made at index 0 of this pass; the voltage
    // they bring reaches the model at the next one.
    if (index == 0) {
        Fraction = 1;
        SetVariable(0, t);
        SetVariable(1, t);
        SetVariable(2, t - Dt());
        for (int i = 0; i < n; ++i) {
            SetVariable(3 + i, pairVoltages_[static_cast<std::size_t>(i)]);
            SetVariable(3 + n + i, pair(2 * n, i));
            SetVariable(3 + 2 * n + i, GetInput(4 * n + i));
        }
        ExecuteOrFail(t);
    }
    // For n = 3 the currents are variables 12 to 14 and their slopes 15 to 17, behind the three
    // input blocks at 3 to 11.
    value = Variable(3 + 3 * n + index);
    deriv = Variable(3 + 4 * n + index);
}

} // namespace rz::solver
