/*
 * Measures and transforms three-phase signals: mean power, RMS values, frequency, rotating and
 * fixed axis transforms, polar form and plain copying. Prepare checks the data and sets up one
 * ring buffer per phase for the two averaging kinds, InitFromPhasors can give these and the
 * frequency meter a steady-state past, and RunStep computes the outputs of each step. The
 * averaging kinds store a running integral, so a mean over a window needs just two of its values.
 * The frequency meter keeps a small state per phase and times the zero crossings. The other kinds
 * keep no past.
 */
#include "solver/elements/scripts/SolverSimpleScript.h"

#include "common/ComponentName.h"
#include "solver/CompNames.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::solver {

namespace simple_script_detail {

constexpr double kSqrt2Over3 = 0.81649658092773;
constexpr double kInvSqrt3 = 0.57735026918963;
constexpr double kInvSqrt2 = 0.70710678118655;
// A third of a turn in radians, the shift between phases.
constexpr double kThird = 2 * std::numbers::pi / 3;

// The match is exact. An unknown name gives kNone, for which RunStep writes no output.
uint8_t SimpleKindOf(const std::string& name)
{
    struct Row {
        const char* name;
        uint8_t kind;
    };
    static constexpr Row kRows[] = {
        {"WMETER", TSolverSimpleScript::kWMeter},     {"ABC2RMS", TSolverSimpleScript::kRms},
        {"ABC2FRQ", TSolverSimpleScript::kFrequency}, {"ABC2DQ0D", TSolverSimpleScript::kDq0Fixed},
        {"ABC2DQ0I", TSolverSimpleScript::kDq0Input}, {"ABC2XYZ", TSolverSimpleScript::kXyz},
        {"CAR2POL", TSolverSimpleScript::kPolar},     {"PACKER", TSolverSimpleScript::kPacker},
    };
    for (const Row& r : kRows)
        if (name == r.name)
            return r.kind;
    return TSolverSimpleScript::kNone;
}

} // namespace simple_script_detail

using namespace simple_script_detail;

TSolverSimpleScript::TSolverSimpleScript(TRunContext& run, const TDrawnData& comp)
    : TSolverCustomScript(run, ThreePhases(comp)), itemNames_(comp.DataNames)
{
    // The drawn kinds count, connected or not.
    drawnInputs_ = InputCount;
    ScriptKind = SimpleKindOf(BareSupportName(comp.SupportName));
}

// Returns the item, or stops the set-up with an error naming it. The negated test also catches a
// value that is not a number.
double TSolverSimpleScript::positiveData(int item) const
{
    const double x = GetData(item);
    if (!(x > 0) || !std::isfinite(x)) {
        const std::size_t at = static_cast<std::size_t>(item - 1);
        const std::string name = at < itemNames_.size() && !itemNames_[at].empty() ? itemNames_[at]
                                                                                   : "number " + std::to_string(item);
        throw ESolverError("Component " + common::IdOrNoId(Id) + ": its data item " + name +
                           " must be a positive number.");
    }
    return x;
}

void TSolverSimpleScript::Prepare()
{
    TSolverCustomScript::Prepare();
    const double dt = SampleDt;
    if (ScriptKind == kWMeter || ScriptKind == kRms) {
        Period = 1 / positiveData(1);
        // Called for its check alone: RunStep divides by this item.
        if (ScriptKind == kWMeter)
            positiveData(2);
        if (ScriptKind == kRms) {
            const double fs = positiveData(4);
            // A whole number of steps, never shorter than the sampling
            // interval (a ratio a hair above a whole number counts as it).
            Decimation = std::max(1, static_cast<int>(std::ceil((1 / fs) / dt - 1e-9)));
            // The averaging then works on the longer interval: 3000 samples per second at a step
            // of 0.1 ms gives 3.33, hence 4 steps or 0.4 ms.
            SampleDt = dt * Decimation;
        }
        // One period of samples and two to spare, 52 cells for 20 ms at 0.4 ms.
        const auto cells = static_cast<int32_t>(std::lround(Period / SampleDt)) + 2;
        for (int i = 0; i < 3; ++i)
            AddBuffer(cells, SampleDt);
    }
    if (ScriptKind == kFrequency) {
        const double f0 = positiveData(1);
        const double dev = GetData(2);
        // The accepted half periods follow from the permitted deviation in percent: 50 Hz and 10
        // percent allow 9.09 to 11.11 ms.
        MaxHalfPeriod = 0.5 / (1 - dev / 100) / f0;
        MinHalfPeriod = 0.5 / (1 + dev / 100) / f0;
        LastCrossing = {-2, -2, -2};
        PreviousInput = {};
    }
    // Clears what an earlier steady-state start may have left, so that without a new one the
    // meters begin from nothing.
    steadyPast_ = {};
    timing_ = {};
    steadyFrequency_ = {};
    switch (ScriptKind) {
    case kWMeter:
    case kPolar: InputCount = 6; break;
    case kDq0Input: InputCount = 4; break;
    case kPacker:
        // Restores the number taken in the constructor, as the copying kind has as many outputs as
        // drawn inputs.
        InputCount = drawnInputs_;
        break;
    default: InputCount = 3; break;
    }
}

// Only voltage and current terminals have a network phasor. For other signals and positions out of
// range the result is false and x is left as it was.
bool TSolverSimpleScript::inputPhasor(const TCVector& v, int pos, TComplex& x) const
{
    if (pos < 0 || pos >= static_cast<int>(InputKinds.size()))
        return false;
    const TScriptNodeKind k = InputKinds[static_cast<std::size_t>(pos)];
    if (k != TScriptNodeKind::nkVoltage && k != TScriptNodeKind::nkCurrent)
        return false;
    x = NodeComplex(v, pos);
    return true;
}

void TSolverSimpleScript::InitFromPhasors(const TCVector& v, double omega, double)
{
    // x(t) = Re(X e^{jωt}) at the past sample instants t = -j·SampleDt.
    const auto past = [&](const TComplex& x, int j) {
        const double a = omega * SampleDt * j;
        return x.Re * std::cos(a) + x.Im * std::sin(a);
    };
    if (ScriptKind == kRms || ScriptKind == kWMeter) {
        for (int i = 0; i < 3 && i < Buffers.Count(); ++i) {
            TComplex x, y;
            // A phase without a phasor keeps its flag unset, and RunStep then waits until a full
            // window has passed.
            if (!inputPhasor(v, i, x))
                continue;
            if (ScriptKind == kWMeter && !inputPhasor(v, i + 3, y))
                continue;
            // The running integral as the meter itself would have summed it.
            TRingBuffer& b = *Buffers.Items(i);
            double w = 0;
            // Goes from the oldest sample to the one just before t = 0, the order in which RunStep
            // goes on. The sum may start at 0 because only differences of it are used.
            for (int j = b.Size; j >= 1; --j) {
                const double a = past(x, j);
                w += (ScriptKind == kRms ? a * a : a * past(y, j)) * SampleDt;
                b.SetNext(true, w);
            }
            steadyPast_[static_cast<std::size_t>(i)] = true;
        }
        return;
    }
    if (ScriptKind != kFrequency || !(omega > 0))
        return;
    for (int i = 0; i < 3; ++i) {
        TComplex x;
        // A phasor of practically no size has no crossings to time, so the phase starts as if
        // unconnected to the steady state.
        if (!inputPhasor(v, i, x) || std::hypot(x.Re, x.Im) <= 1e-12)
            continue;
        // x = |X| cos(ωt + θ) crosses zero at ωt + θ = π/2 + kπ: the last
        // crossing the meter timed lies a sample or more before t = 0.
        const double theta = std::atan2(x.Im, x.Re);
        // Rounding down picks the latest crossing that is at least one sample old. At 50 Hz, an
        // angle of 0 and 1 ms samples, -0.6 becomes -1 and the crossing lies at -5 ms.
        const double k = std::floor((-omega * SampleDt - std::numbers::pi / 2 + theta) / std::numbers::pi);
        const auto u = static_cast<std::size_t>(i);
        LastCrossing[u] = (std::numbers::pi / 2 + k * std::numbers::pi - theta) / omega;
        PreviousInput[u] = past(x, 1);
        timing_[u] = 2;
        const double half = std::numbers::pi / omega;
        // A steady frequency outside the permitted band is replaced by the nominal one.
        steadyFrequency_[u] = half >= MinHalfPeriod && half <= MaxHalfPeriod ? omega / (2 * std::numbers::pi) : GetData(1);
    }
}

// Each phase goes through three states: 0 before its first sample, 1 while waiting for a first
// crossing, 2 while timing from one crossing to the next.
void TSolverSimpleScript::frequencyStep(double t)
{
    const double f0 = GetData(1);
    for (int i = 0; i < 3; ++i) {
        const double v = GetInput(i);
        const auto u = static_cast<std::size_t>(i);
        double& last = LastCrossing[u];
        const double p = PreviousInput[u];
        // Started in the steady state: it has measured it already.
        if (steadyFrequency_[u] > 0) {
            SetOutput(i, steadyFrequency_[u]);
            // Cleared so that it is put out once only and later measurements stand.
            steadyFrequency_[u] = 0;
        }
        if (timing_[u] == 0) {
            timing_[u] = 1;
            last = -1;
            SetOutput(i, f0);
        } else if (timing_[u] == 1) {
            if (p * v <= 0) {
                last = t;
                timing_[u] = 2;
            }
        } else if (p * v <= 0) {
            // The crossing is placed on the straight line between the two samples: from 1 to -3 it
            // lies three quarters of a step before t. Nearly equal samples would divide by almost
            // 0, so t itself is taken.
            const double same = std::max(1e-12 * std::min(std::fabs(v), std::fabs(p)), 1e-12);
            const double tc = std::fabs(v - p) <= same ? t : t + SampleDt * v / (p - v);
            const double d = t - last;
            // A crossing that comes too early is dropped and the old start time kept. This also
            // absorbs a sample of exactly 0, which meets the sign test in two steps running.
            if (d >= MinHalfPeriod && d <= MaxHalfPeriod) {
                // Crossings are half a period apart: 10 ms gives 50 Hz.
                SetOutput(i, 0.5 / (tc - last));
                last = tc;
            } else if (d > MaxHalfPeriod) {
                // No crossing for longer than a half period allows: the
                // timing starts again here.
                last = tc;
            }
        }
        PreviousInput[static_cast<std::size_t>(i)] = v;
    }
}

bool TSolverSimpleScript::RunStep(bool, double t, double, double, double fraction)
{
    Fraction = fraction;
    // A small tolerance, so that rounding in t does not put off the first result by a step.
    const double eps = 1e-6 * SampleDt;
    switch (ScriptKind) {
    case kWMeter: {
        const double f = GetData(1), k = GetData(2);
        const double window = 1 / (f * k);
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            TRingBuffer& b = *Buffers.Items(i);
            const double w = b.Newest() + GetInput(i) * GetInput(i + 3) * SampleDt;
            b.SetNext(true, w);
            if (t >= window - eps || steadyPast_[static_cast<std::size_t>(i)]) {
                // The growth of the integral over the window, divided by the window's length. With
                // 50 and 2 the window is 10 ms and the factor 100. The new value has to be stored
                // first, as ages count from the newest cell.
                const double p = (w - b.Delayed(1, window)) * f * k;
                SetOutput(i, p);
                sum += p;
            } else {
                SetOutput(i, 0);
            }
        }
        SetOutput(3, sum);
        break;
    }
    case kRms: {
        const double f = GetData(1);
        for (int i = 0; i < 3; ++i) {
            TRingBuffer& b = *Buffers.Items(i);
            const double v = GetInput(i);
            const double w = b.Newest() + v * v * SampleDt;
            b.SetNext(true, w);
            // Rounding can leave a tiny negative difference, which is raised to 0 before the root.
            // A constant 2 at 50 Hz grows by 0.08 in 20 ms, and the root of 0.08 * 50 is 2. Before
            // a full period is available the output is not written.
            if (t >= Period - eps || steadyPast_[static_cast<std::size_t>(i)])
                SetOutput(i, std::sqrt(std::max((w - b.Delayed(1, Period)) * f, 0.0)) * GetData(3));
        }
        break;
    }
    case kFrequency: frequencyStep(t); break;
    case kDq0Fixed:
    case kDq0Input: {
        // The angle is in radians, either a fixed data item or the fourth input.
        const double th = ScriptKind == kDq0Fixed ? GetData(1) : GetInput(3);
        const double a = GetInput(0), b = GetInput(1), c = GetInput(2);
        // The factors keep the sum of squares unchanged. A balanced set cos(th), cos(th - 120°),
        // cos(th + 120°) gives 1.5 * 0.8165 = 1.2247 here and 0 on the other two outputs, whatever
        // the angle.
        SetOutput(0, (a * std::cos(th) + b * std::cos(th - kThird) + c * std::cos(th + kThird)) * kSqrt2Over3);
        SetOutput(1, (-a * std::sin(th) - b * std::sin(th - kThird) - c * std::sin(th + kThird)) * kSqrt2Over3);
        SetOutput(2, (a + b + c) * kInvSqrt3);
        break;
    }
    case kXyz: {
        const double a = GetInput(0), b = GetInput(1), c = GetInput(2);
        // The same transform as above with the angle held at 0.
        SetOutput(0, (a - (b + c) / 2) * kSqrt2Over3);
        SetOutput(1, (b - c) * kInvSqrt2);
        SetOutput(2, (a + b + c) * kInvSqrt3);
        break;
    }
    case kPolar:
        for (int i = 0; i < 3; ++i) {
            const double re = GetInput(i), im = GetInput(i + 3);
            SetOutput(i, std::sqrt(re * re + im * im));
            // The test fixes the angle of a zero vector at 0, where std::atan2 could return pi for
            // a negative zero.
            SetOutput(i + 3, re == 0 && im == 0 ? 0.0 : std::atan2(im, re));
        }
        break;
    case kPacker:
        for (int i = 0; i < InputCount; ++i)
            SetOutput(i, GetInput(i));
        break;
    default: break;
    }
    return true;
}

} // namespace rz::solver
