// The devices 50 to 66 of the control system. They run after the control
// solution of a step, read its signals and write known signals that the
// matrix blocks see in the next step.
#include "SolverTACS.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rz::solver {
namespace {

// Samples a delay line holds: enough for `seconds`, never more than the run
// can fill (an older sample reads as the line's first, 0).
int32_t DelaySamples(double seconds, double dt, double tMax) {
    // A delay of 0.25 s at a step of 0.125 s gives 2 + 1 = 3 samples. With a run of 1 s the cap is
    // 8 + 3 = 11.
    const double wanted = std::ceil(seconds / dt) + 1;
    const double most = std::ceil(tMax / dt) + 3;
    return static_cast<int32_t>(std::clamp(wanted, 1.0, std::max(most, 1.0)));
}

} // namespace

// Checks the data and works out the constants DeviceStep uses. It must run first: devices 53 and
// 66 use DelayBuffer there without testing it.
void TSolverTACS::PrepareDevices() {
    const double dt = Dt();
    const double e = 2 / dt;
    const double tMax = WorkSpace ? WorkSpace->TMax : 0;
    switch (BlockType - tacs::kDEVICE50 + 50) {
    case 50: {
        const double f0 = GetData(2);
        if (f0 == 0)
            DataFault(2, "(the nominal frequency) must not be 0");
        // DevValue doubles as a state: -2 before the first sample, -1 until a crossing is found,
        // then the time of the last crossing.
        DevValue = -2;
        // The shortest and longest half period accepted, from the tolerance in percent. At 50 Hz
        // and 10 % they are 0.5 / 55 = 9.09 ms and 0.5 / 45 = 11.1 ms.
        TStart = 0.5 / ((1 + GetData(3) / 100) * f0);
        TStop = 0.5 / ((1 - GetData(3) / 100) * f0);
        break;
    }
    case 53:
        DelayBuffer = std::make_unique<TRingBuffer>(DelaySamples(GetData(3), dt, tMax), dt);
        break;
    case 55:
        if (GetData(3) == 0)
            DataFault(3, "(the number of levels) must not be 0");
        if (GetData(4) == 0)
            DataFault(4, "(the range) must not be 0");
        break;
    case 58: {
        // The trapezoidal rule for D0·y + D1·y' = K·x, divided by the factor of the new output.
        // DenCoef[0] then weights the input sum and NumCoef[0] the previous output. With K = 1, D0
        // = 0, D1 = 1 and dt = 0.1 they are 0.05 and -1, a plain integrator.
        const double d = GetData(4) * e + GetData(3);
        if (d == 0)
            DataFault(3, "(D0) and data 4 (D1): D0 + 2·D1/dt is zero");
        DenCoef[0] = GetData(2) / d;
        NumCoef[0] = (GetData(3) - e * GetData(4)) / d;
        break;
    }
    case 66:
        // Written as a negation so that a NaN is refused too.
        if (!(GetData(2) > 0))
            DataFault(2, "(the frequency) must be positive");
        DelayBuffer = std::make_unique<TRingBuffer>(DelaySamples(1 / GetData(2), dt, tMax), dt);
        break;
    default:
        break;
    }
}

// Computes one device's output for the step. A path that returns without calling put leaves the
// output signal at its former value, which is how the hold and sample modes work.
void TSolverTACS::DeviceStep(bool first, double dt, double t) {
    const int32_t out = SignalIndex(0);
    const double y = InputValue(0);
    const auto put = [&](double v) { PutSignal(out, v); };
    const auto in = [&](int i) { return InputValue(i); };
    switch (BlockType - tacs::kDEVICE50 + 50) {
    case 50: {
        State[0] = SignedSum();
        const double s = State[0];
        const double o = OldState[0];
        // The first call has no earlier sum to compare with, so it only stores its own.
        if (DevValue == -2) {
            DevValue = -1;
            return;
        }
        const bool crossing = s * o <= 0;
        if (DevValue == -1) {
            if (crossing)
                DevValue = t;
            return;
        }
        if (!crossing)
            return;
        // Linear interpolation between the two sums: from -3 to 1 the crossing lies a quarter of a
        // step before t. Where s equals o at a crossing both are 0, and the division must be
        // avoided.
        const double tc = s == o ? t : t - dt * s / (s - o);
        const double since = t - DevValue;
        if (since > TStop) {
            // After a gap the timing starts again from this crossing.
            DevValue = tc;
        } else if (since >= TStart) {
            // Two crossings are half a period apart, so 0.01 s gives 50 Hz. A crossing that comes
            // before TStart changes nothing, so the second hit of a sum that is exactly 0 in one
            // step is ignored.
            put(0.5 / (tc - DevValue));
            DevValue = tc;
        }
        return;
    }
    case 51:
    case 52: {
        const double r = in(6), c = in(7), level = GetData(3);
        const bool closed = r + level <= c;
        // At exact equality the switch keeps its state, because the instant below would divide by
        // zero.
        if (closed != closed_ && r + level != c) {
            const double rOld = OldInput(6), cOld = OldInput(7);
            // The part of the step left after the crossing, from the old and new distances to the
            // threshold: with 3 before and 1 after it is 1 / (3 + 1) = 0.25.
            PutChangeInstant(out, 1 / (((rOld + level) - cOld) / ((c - r) - level) + 1));
            closed_ = closed;
            put(closed ? GetData(2) * SignedSum() : 0.0);
            return;
        }
        PutChangeInstant(out, 0);
        if (closed_)
            put(GetData(2) * SignedSum());
        return;
    }
    case 53: {
        // The line was sized from data 3, so the variable delay is held to that value.
        const double d = std::min(GetData(3), GetData(2) + in(6));
        // The new sample goes in before the read, the order StartDelayMemory also uses.
        DelayBuffer->SetNext(true, SignedSum());
        put(DelayBuffer->Delayed(1, d));
        return;
    }
    case 54:
        Device54(first, t, y);
        return;
    case 55: {
        // The width of one level. Range 10 and 8 levels give 2.5; floor rounds downwards, so 6
        // becomes 5 and -1 becomes -2.5 at gain 1.
        const double q = 2 * GetData(4) / GetData(3);
        put(q * std::floor(GetData(2) * SignedSum() / q));
        return;
    }
    case 56: {
        const double x = GetData(2) * SignedSum();
        const int n = PointCount();
        if (n == 0) {
            put(0);
            return;
        }
        if (n == 1) {
            put(PointY(1));
            return;
        }
        // The last segment is the default, so x beyond the last point is extrapolated along it,
        // just as x below the first point uses the first segment. For (0,0), (1,2), (3,3), x = 5
        // gives 2 + 4 · 0.5 = 4.
        int i = n - 1;
        for (int k = 1; k < n; ++k)
            if (x < PointX(k + 1)) {
                i = k;
                break;
            }
        const double x0 = PointX(i), x1 = PointX(i + 1), y0 = PointY(i), y1 = PointY(i + 1);
        put(x1 == x0 ? y0 : y0 + (x - x0) * (y1 - y0) / (x1 - x0));
        return;
    }
    case 57: {
        // A switching time on the step grid switches in that step: a step's
        // time built from a sum of steps may lie a rounding below it.
        const double grid = 1e-6 * dt;
        double v = 0;
        // Up to 18 pairs of on and off times. 9999 as an on time ends the list, and as an off time
        // it means the window stays open.
        for (int k = 1; k <= 35; k += 2) {
            const double on = GetData(k), off = GetData(k + 1);
            if (on == 9999)
                break;
            if (t >= on - grid && (off == 9999 || t < off - grid)) {
                v = in(1);
                break;
            }
        }
        put(v);
        return;
    }
    case 58:
        // The input history moves on during a reset too, so the first step after release averages
        // with the true previous input.
        LimitTestOld = LimitTest;
        LimitTest = SignedSum();
        OutNow = in(6) < 0 ? in(7) : DenCoef[0] * (LimitTest + LimitTestOld) - NumCoef[0] * OutOld;
        OutOld = OutNow;
        put(OutNow);
        return;
    case 59:
        LimitTestOld = LimitTest;
        LimitTest = SignedSum();
        put(GetData(2) * (LimitTest - LimitTestOld) / dt);
        return;
    case 60: {
        const double a = in(5) + GetData(2), b = in(4);
        // Picks input 1, 2 or 3 as input 4 lies below, at or above input 5 plus data 2.
        const int k = b < a ? 1 : (b == a ? 2 : 3);
        put(Signs.size() > static_cast<std::size_t>(k) ? Signs[static_cast<std::size_t>(k)] * in(k) : 0.0);
        return;
    }
    case 61: {
        const double s = in(7);
        if (s < 0.5)
            put(GetData(2));
        else if (s >= 6.5)
            put(GetData(3));
        else
            put(in(static_cast<int>(std::floor(s + 0.5))));
        return;
    }
    case 62:
        // Input 6 tracks the sum; otherwise a rise of input 7 takes one sample. Order remembers
        // that the trigger was seen, so a steady trigger does not sample again until it has gone
        // back to 0 or below.
        if (in(6) > 0) {
            put(SignedSum());
        } else if (Order == 0 && in(7) > 0) {
            Order = 1;
            put(SignedSum());
        } else if (Order == 1 && in(7) <= 0) {
            Order = 0;
        }
        return;
    case 63: {
        const bool most = std::lrint(GetData(2)) == 1;
        // Starting from the opposite extreme lets the first connected input replace it.
        double v = most ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        for (int i = 1; i <= 5 && i < NodeCount(); ++i)
            if (SignalIndex(i) >= 0) {
                const double x = Signs[static_cast<std::size_t>(i)] * in(i);
                v = most ? std::max(v, x) : std::min(v, x);
            }
        put(v);
        return;
    }
    case 64:
        if (std::nearbyint(in(6)) > 0)
            put(GetData(3));
        else if (std::nearbyint(in(7)) > 0)
            return;
        else
            put(std::lrint(GetData(2)) == 1 ? std::max(SignedSum(), y) : std::min(SignedSum(), y));
        return;
    case 65:
        if (std::nearbyint(in(6)) > 0)
            put(GetData(2));
        else if (std::nearbyint(in(7)) > 0)
            return;
        else
            put(y + SignedSum());
        // Adds the sum once per step, not multiplied by dt.
        return;
    case 66: {
        const double s = SignedSum();
        LimitTestOld = LimitTest;
        LimitTest = s * s;
        OutNow += dt * (LimitTest + LimitTestOld) / 2;
        DelayBuffer->SetNext(true, OutNow);
        // The integral gained over one period, times the frequency, is the mean square. A constant
        // 3 at 50 Hz gains 9 · 0.02 = 0.18, and 0.18 · 50 = 9 gives the output 3.
        double square = (OutNow - DelayBuffer->Delayed(1, 1 / GetData(2))) * GetData(2);
        // The running integral never falls: what lies below 0 is rounding.
        if (square < 0 && square >= -1e-12 * std::fabs(OutNow) * GetData(2))
            square = 0;
        put(std::sqrt(square));
        return;
    }
    default:
        return;
    }
}

// Delays the edges of a logic signal. TStart and TStop hold the latest rise and fall, and Order
// tells which edge is still awaited.
void TSolverTACS::Device54(bool first, double t, double s) {
    double& t1 = TStart;
    double& t2 = TStop;
    if (first) {
        if (std::lrint(GetData(2)) == -9999) {
            Order = 0;
            s = 0;
        } else {
            t1 = GetData(2);
            if (std::lrint(GetData(4)) == -9999) {
                // The rise before t = 0 is already older than the delay, so the output starts at
                // 1: a rise at -0.03 s with a delay of 0.02 s.
                if (GetData(3) <= -t1) {
                    Order = 2;
                    s = 1;
                }
            } else {
                t2 = GetData(4);
                if (GetData(3) <= -t2) {
                    Order = 5;
                    s = 1;
                } else {
                    Order = 3;
                }
            }
        }
    }
    const double d = GetData(3) + InputValue(6);
    const bool high = SignedSum() > 0;
    switch (Order) {
    case 0:
        if (high) {
            t1 = t;
            Order = 1;
        }
        break;
    case 1:
        // Both tests run in the same step: the delay may expire just as the input falls, and the
        // next state depends on whether the output has turned on by then.
        if (t - t1 >= d) {
            s = 1;
            Order = 2;
        }
        if (!high) {
            t2 = t;
            Order = s == 1 ? 5 : 3;
        }
        break;
    case 2:
        if (!high) {
            t2 = t;
            Order = 5;
        }
        break;
    case 3:
        if (t - t1 >= d) {
            s = 1;
            Order = 5;
        }
        if (high) {
            t1 = t;
            Order = 6;
        }
        break;
    case 5:
        if (t - t2 >= d) {
            s = 0;
            Order = 0;
        }
        if (high) {
            t1 = t;
            // If the old pulse has just ended, only the new rise is pending; otherwise its fall
            // must still be worked off first.
            Order = Order == 0 ? 1 : 6;
        }
        break;
    case 6:
        if (t - t2 >= d) {
            s = 0;
            Order = 1;
        }
        if (!high)
            t2 = t;
        break;
    default:
        break;
    }
    PutSignal(SignalIndex(0), s);
}

} // namespace rz::solver
