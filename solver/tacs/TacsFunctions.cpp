// The control blocks that are no transfer functions: product, quotient,
// power and function blocks (linearised in the control matrix), logic
// blocks with their change instants, the sources and the converters.
#include "SolverTACS.h"

#include "solver/elements/machines/MachineVariables.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::solver {
namespace {

using namespace tacs;


// A signal is true strictly above 0, so 0, negative values and NaN are false.
bool True(double x) { return x > 0; }

} // namespace

// Outside a function's domain the result is NaN or infinite, which MathStep tests for. Angles are
// in radians.
double TSolverTACS::FunctionValue(double x) const {
    switch (BlockType) {
    case 17: return std::fabs(x);
    case 18: return x * x;
    case 19: return std::sqrt(x);
    case 20: return std::exp(x);
    case 21: return std::log(x);
    case 22: return std::log10(x);
    case 23: return std::sin(x);
    case 24: return std::cos(x);
    case 25: return std::tan(x);
    case 26: return 1 / std::tan(x);
    case 27: return std::asin(x);
    case 28: return std::acos(x);
    case 29: return std::atan(x);
    case 30: return std::sinh(x);
    case 31: return std::cosh(x);
    case 32: return std::tanh(x);
    default: return 0;
    }
}

// The derivative of the function FunctionValue gives for the same code. The two switches must be
// changed together, or MathStep builds a row whose slope does not fit its value.
double TSolverTACS::FunctionSlope(double x) const {
    switch (BlockType) {
    case 17: return Sign(x);
    case 18: return 2 * x;
    case 19: return 0.5 / std::sqrt(x);
    case 20: return std::exp(x);
    case 21: return 1 / x;
    case 22: return 1 / (x * std::numbers::ln10);
    case 23: return std::cos(x);
    case 24: return -std::sin(x);
    case 25: return 1 / (std::cos(x) * std::cos(x));
    case 26: return -1 / (std::sin(x) * std::sin(x));
    case 27: return 1 / std::sqrt(1 - x * x);
    case 28: return -1 / std::sqrt(1 - x * x);
    case 29: return 1 / (1 + x * x);
    case 30: return std::cosh(x);
    case 31: return std::sinh(x);
    case 32: return 1 / (std::cosh(x) * std::cosh(x));
    default: return 0;
    }
}

bool TSolverTACS::IsMathBlock() const {
    // Relies on the codes of the mathematical blocks lying side by side, with the two-input ones
    // first, up to kPOW.
    return BlockType >= kMULT2 && BlockType <= kTANH;
}

// Tells whether the row last made by MathStep still fits the present inputs. Blocks without a
// matrix row have nothing to re-make, and a row that was put off never counts as valid.
bool TSolverTACS::LinearisationHolds() const {
    if (!IsMathBlock() || !IsMatrixSignal(SignalIndex(0)))
        return true;
    if (deferred_)
        return false;
    const auto holds = [&](int i) {
        if (!IsMatrixSignal(SignalIndex(i)))
            return true;
        const double x = InputValue(i), at = linearisedAt_[i - 1];
        // Relative for large values, absolute below 1, so an input near 0 does not ask for endless
        // passes.
        return std::fabs(x - at) <= 1e-13 * std::max({1.0, std::fabs(x), std::fabs(at)});
    };
    return holds(1) && (BlockType > kPOW || holds(2));
}

int TSolverTACS::Relinearise(bool mayDefer) {
    // With false, a value that is still not finite is reported instead of being put off. The flag
    // goes back to true for the ordinary passes.
    mayDefer_ = mayDefer;
    bool unused = false;
    const int row = MathStep(unused, false, 0, time_);
    mayDefer_ = true;
    return row;
}

// Writes the block's linearised equation and returns the row's place in the factorisation, or
// kNoRowChanged when no matrix entry was touched.
int TSolverTACS::MathStep(bool&, bool, double, double) {
    const int32_t r = SignalIndex(0);
    if (!IsMatrixSignal(r))
        return kNoRowChanged;
    const double x1 = InputValue(1);
    const double x2 = InputValue(2);
    const int32_t c1 = SignalIndex(1);
    const int32_t c2 = SignalIndex(2);
    const bool m1 = IsMatrixSignal(c1);
    const bool m2 = BlockType <= kPOW && IsMatrixSignal(c2);
    // Stored before any early return, so LinearisationHolds compares with the inputs this call
    // used.
    linearisedAt_[0] = x1;
    linearisedAt_[1] = x2;
    deferred_ = false;
    // Where an input is still to be solved in this pass, a value that is not
    // finite around its old value says nothing yet: the row is put off (the
    // output held at 0) until the solution has given the input its value.
    const auto putOff = [&]() {
        deferred_ = true;
        PutRhs(r, 0.0);
        if (m1)
            PutEntry(r, c1, 0.0);
        if (m2)
            PutEntry(r, c2, 0.0);
        return WorkSpace->ControlMatrix->FactorPlace(r);
    };
    // The row is y − Σ ∂f/∂xi·Xi = f − Σ ∂f/∂xi·xi around the latest values,
    // re-made in every pass. A slope that is not finite where the value is
    // (a root at 0) leaves its input out of the row in that pass.
    double value = 0;
    double d1 = 0, d2 = 0;
    switch (BlockType) {
    case kMULT2:
        // For 3 · 4 the slopes are 4 and 3 and the right side is 12 - 12 - 12 = -12; the row y -
        // 4·X1 - 3·X2 = -12 gives y = 12 at the same inputs.
        value = x1 * x2;
        d1 = x2;
        d2 = x1;
        break;
    case kDIV2:
        // Only a divisor that the matrix still solves can change within the step, so this test
        // comes before the error message.
        if (x2 == 0 && m2 && mayDefer_)
            return putOff();
        if (x2 == 0) {
            LogLine("ERROR/ERROR/ERROR/ERROR Division by zero in TACS");
            return kNoRowChanged;
        }
        value = x1 / x2;
        d1 = 1 / x2;
        d2 = -x1 / (x2 * x2);
        break;
    case kPOW:
        value = std::pow(x1, x2);
        d1 = x2 * std::pow(x1, x2 - 1);
        // For a negative base the logarithm is NaN and the exponent's slope drops out below, while
        // the value may be good: (-2)^3 gives -8 with d1 = 12.
        d2 = std::log(x1) * value;
        break;
    default:
        value = FunctionValue(x1);
        d1 = FunctionSlope(x1);
        break;
    }
    if (!std::isfinite(value) && (m1 || m2) && mayDefer_)
        return putOff();
    if (!std::isfinite(value))
        FloatFault();
    // The same flags steer the right side and the entries. A slope used in one but not in the
    // other would shift the solution.
    const bool use1 = m1 && std::isfinite(d1);
    const bool use2 = m2 && std::isfinite(d2);
    double rhs = value;
    if (use1)
        rhs -= d1 * x1;
    if (use2)
        rhs -= d2 * x2;
    PutRhs(r, rhs);
    // With both inputs known only the right side depends on them, so the matrix needs no new
    // factorisation for this row.
    if (!m1 && !m2)
        return kNoRowChanged;
    // Both slopes belong to one matrix cell here and are written as one sum. A signal of 3
    // multiplied by itself gives the entry -6 and the right side 9 - 18 = -9.
    if (m1 && m2 && c1 == c2) {
        PutEntry(r, c1, -((use1 ? d1 : 0) + (use2 ? d2 : 0)));
    } else {
        // A dropped slope is written as 0, so that no slope of an earlier pass stays in the row.
        if (m1)
            PutEntry(r, c1, use1 ? -d1 : 0.0);
        if (m2)
            PutEntry(r, c2, use2 ? -d2 : 0.0);
    }
    return WorkSpace->ControlMatrix->FactorPlace(r);
}

// Writes the output as 0 or 1 and, for the gates and the order comparisons, the part of the step
// that lies after the change, with 0 for no change.
void TSolverTACS::LogicStep(bool, double, double) {
    const int32_t out = SignalIndex(0);
    const double x1 = InputValue(1);
    const double x2 = InputValue(2);
    const double before = InputValue(0);
    const auto write = [&](bool v) { PutSignal(out, v ? 1.0 : 0.0); };
    switch (BlockType) {
    case kNOT:
        // The output turns exactly when the input does, so it takes over the input's instant.
        PutChangeInstant(out, ChangeInstant(SignalIndex(1)));
        write(!True(x1));
        return;
    case kOR:
    case kAND:
    case kNOR:
    case kNAND: {
        bool v = false;
        switch (BlockType) {
        case kOR: v = True(x1) || True(x2); break;
        case kAND: v = True(x1) && True(x2); break;
        case kNOR: v = !True(x1) && !True(x2); break;
        default: v = !True(x1) || !True(x2); break;
        }
        if ((v ? 1.0 : 0.0) == before) {
            PutChangeInstant(out, 0);
            return;
        }
        const double a = ChangeInstant(SignalIndex(1));
        const double b = ChangeInstant(SignalIndex(2));
        // The output turns when the first input turns (the larger part of
        // the step after it) or only when the last one does.
        const bool earlier = (BlockType == kOR && v) || (BlockType == kAND && !v) || (BlockType == kNOR && v) ||
                             (BlockType == kNAND && !v);
        // With instants 0.75 and 0.25 an OR turning on takes 0.75, the first rise, and an AND
        // turning on takes 0.25, the last one.
        PutChangeInstant(out, earlier ? std::max(a, b) : std::min(a, b));
        write(v);
        return;
    }
    case kEQ:
    case kNEQ: {
        // The tolerance is 1e-12 for values up to 1 and grows with the smaller magnitude above
        // that: 1e-6 at a million.
        const bool eq =
            std::fabs(x1 - x2) <= std::max(std::min(std::fabs(x1), std::fabs(x2)) * 1e-12, 1e-12);
        write(BlockType == kEQ ? eq : !eq);
        return;
    }
    default: {
        const bool v = BlockType == kGT ? x1 > x2 : x1 >= x2;
        // Equal inputs leave the output as it was in either comparison, which also keeps the
        // division below from meeting a zero difference.
        if ((v ? 1.0 : 0.0) != before && x1 != x2) {
            const double x1Old = OldInput(1);
            const double x2Old = OldInput(2);
            // The crossing by linear interpolation: a difference of 3 before and 1 after gives 1 /
            // (3 + 1) = 0.25 of the step after it.
            PutChangeInstant(out, 1 / ((x2Old - x1Old) / (x1 - x2) + 1));
            write(v);
        } else {
            PutChangeInstant(out, 0);
        }
        return;
    }
    }
}

void TSolverTACS::SourceStep(bool first, double dt, double t) {
    const int32_t y = SignalIndex(0);
    const double amplitude = GetData(1);
    // AlwaysOn lifts the start time only; the stop time still applies. A waiting source does not
    // touch its output.
    const bool waiting = !AlwaysOn && t < TStart;
    switch (BlockType) {
    case kDC_01:
        if (waiting)
            return;
        if (t < TStop) {
            PutSignal(y, amplitude);
            // Steps since the start: a start at 0.35 s with steps of 0.1 s gives 0.5 at t = 0.4 s
            // and 1.5 one step later.
            PutChangeInstant(y, (t - TStart) / dt);
        } else {
            PutSignal(y, 0);
            PutChangeInstant(y, (t - TStop) / dt);
        }
        return;
    case kAC_02:
        if (waiting)
            return;
        // The angle counts from t = 0, not from TStart, so a late start does not shift the phase.
        PutSignal(y, t < TStop ? amplitude * std::cos(2 * std::numbers::pi * GetData(2) * t +
                                                      GetData(3) * std::numbers::pi / 180)
                               : 0.0);
        return;
    case kPULSE_03: {
        // A pulse of the width every period from the start time, up to the
        // stop time, as the card's window gives it.
        if (waiting)
            return;
        // With a period of 10 and a width of 3, the pulse is on 12 after the start (remainder 2)
        // and off at 14.
        const bool on = t < TStop && std::fmod(t - TStart, GetData(2)) <= GetData(3);
        PutSignal(y, on ? amplitude : 0.0);
        PulseOn = on;
        return;
    }
    case kRAMP_04:
        if (waiting)
            return;
        // A sawtooth from 0 to the amplitude: amplitude 10 and period 0.02 give 2.5 at 0.025 after
        // the start.
        PutSignal(y, t < TStop ? amplitude * std::fmod(t - TStart, GetData(2)) / GetData(2) : 0.0);
        return;
    case kRAMPSTEP: {
        if (waiting)
            return;
        const double rise = GetData(2);
        // A rise time of practically 0 is a plain step; without this case t = TStart would give 0
        // / 0.
        const double v = std::fabs(rise) <= 1e-12 ? amplitude : amplitude * std::min((t - TStart) / rise, 1.0);
        PutSignal(y, t < TStop ? v : 0.0);
        return;
    }
    case kTIMEX:
        PutSignal(y, t);
        return;
    case kISTEP:
        // Rounding is needed because the quotient may lie just below the whole number.
        PutSignal(y, std::nearbyint(t / dt));
        return;
    case kTPWM6:
    case kTPWM6E:
        PwmStep(first, t);
        return;
    case kDREL_OUT:
        DrelOutStep();
        return;
    default:
        // TCONST and the constant special sources write in the first step;
        // INIT_T and the statement blocks do nothing here.
        return;
    }
}

void TSolverTACS::PwmStep(bool first, double t) {
    const double f = BlockType == kTPWM6 ? GetData(6) : GetData(1);
    // The triangular carrier's phase, running from 0 to 2. The quarter-period shift makes the
    // carrier 0 and rising at t = 0, 1 after a quarter period and -1 after three quarters.
    const double m = 2 * f * std::fmod(t + 1 / (4 * f), 1 / f);
    const double c = m < 1 ? 2 * m - 1 : 3 - 2 * m;
    // The carrier and the three references are kept so that the next step can interpolate their
    // crossings.
    State[0] = c;
    for (int k = 0; k < 3; ++k) {
        const double ref = BlockType == kTPWM6
                               ? GetData(5) * std::cos(2 * std::numbers::pi * GetData(1) * t +
                                                       GetData(k + 2) * std::numbers::pi / 180)
                               : InputValue(6 + k);
        State[static_cast<std::size_t>(k) + 1] = ref;
        const bool w = c < ref;
        const double b = OldState[0] - OldState[static_cast<std::size_t>(k) + 1];
        const double d = ref - c;
        const int32_t on = SignalIndex(k);
        const int32_t off = SignalIndex(k + 3);
        if (b + d != 0) {
            // With the carrier 3 above the reference before and 1 below it now, the instant is 1 /
            // 4. Without a crossing the terms differ in sign and the result falls outside 0 to 1,
            // as does the 2 used for a zero sum.
            const double instant = d / (b + d);
            PutChangeInstant(on, first && w ? 0.9999 : instant);
            PutChangeInstant(off, first && !w ? 0.9999 : instant);
        } else {
            PutChangeInstant(on, 2);
            PutChangeInstant(off, 2);
        }
        // Signals k and k + 3 are always complementary, so exactly one of each pair is 1.
        PutSignal(on, w ? 1.0 : 0.0);
        PutSignal(off, w ? 0.0 : 1.0);
    }
}

void TSolverTACS::DrelOutStep() {
    // Machine variables have one output per link, while the other form below has source and output
    // in turn.
    if (ReadsMachineVariables()) {
        for (std::size_t p = 0; p < machineLinks_.size(); ++p)
            if (const TMachineLink& link = machineLinks_[p]; link.Machine)
                PutSignal(SignalIndex(static_cast<int>(p)), link.Machine->ControlVariable(link.Code));
        return;
    }
    if (drelStride_ != 2)
        return;
    const long code = std::lrint(GetData(1));
    // References go in pairs, the source at p and its output at p + 1; a last one without a
    // partner is left out.
    for (int p = 0; p + 1 < NodeCount(); p += 2) {
        const TNodeRef* source = NodeRefs[static_cast<std::size_t>(p)];
        const int32_t at = NodeIndex(p);
        double v = 0;
        if (source->Kind <= 1)
            v = WorkSpace->X ? WorkSpace->X->GetValue(at) : 0.0;
        else if (source->Kind == 3)
            v = code == 91 ? (WorkSpace->X ? WorkSpace->X->GetValue(at) : 0.0)
                           : (WorkSpace->Y && at >= 0 ? WorkSpace->Y->GetValue(at, at) : 0.0);
        else
            v = InputValue(p);
        PutSignal(SignalIndex(p + 1), v);
    }
}

} // namespace rz::solver
