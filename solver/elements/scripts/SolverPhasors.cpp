/*
 * Turns sampled voltages and currents into phasors at a base frequency and derives powers,
 * impedances, sequence components or harmonics from them, the kind being picked by the support
 * name. Prepare sets the sampling step and makes the buffers, InitFromPhasors then fills them from
 * the steady state, and RunStep adds one sample per call. Most kinds compute only when an instant
 * of the SampleFreq grid is reached, in evaluate or evaluateHarmonic, and read the buffers back to
 * that instant. The harmonic series instead updates at each call in slideSeries. PhasorRe,
 * PhasorIm and the means carry over between calls, because the recursive methods only add changes
 * to them.
 */
#include "solver/elements/scripts/SolverPhasors.h"

#include "common/ComponentName.h"
#include "solver/CompNames.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <numbers>

namespace rz::solver {

namespace phasors_detail {

constexpr double kCos8 = 0.9238795325112867; // cos pi/8
constexpr double kSin8 = 0.3826834323650898; // sin pi/8

// The comparison is exact, case included. A name outside the table gives kNone, with which
// Prepare, InitFromPhasors and RunStep do no phasor work.
uint8_t PhasorKindOf(const std::string& name)
{
    struct Row {
        const char* name;
        uint8_t kind;
    };
    static constexpr Row kRows[] = {
        {"UI2PQ", TSolverPhasors::kUI2PQ},       {"UI2PQ3", TSolverPhasors::kUI2PQ3},
        {"UI2RX", TSolverPhasors::kUI2RX},       {"UI2RXE", TSolverPhasors::kUI2RXE},
        {"UI2RXEN", TSolverPhasors::kUI2RXEN},   {"UI2RXL", TSolverPhasors::kUI2RXL},
        {"ABC2SEQ", TSolverPhasors::kABC2SEQ},   {"ABC2PHR", TSolverPhasors::kABC2PHR},
        {"ABC2PHRI", TSolverPhasors::kABC2PHR},  {"ABC2PHRF", TSolverPhasors::kABC2PHRF},
        {"ABC2PHRH", TSolverPhasors::kABC2PHRH}, {"HARMONICS", TSolverPhasors::kHarmonics},
    };
    for (const Row& r : kRows)
        if (name == r.name)
            return r.kind;
    return TSolverPhasors::kNone;
}

// cos(k·pi/8) for k = 0..15, from the three constants of the transform.
constexpr double kCosTable[16] = {1,     kCos8,  kRoot2Half,  kSin8,  0,  -kSin8, -kRoot2Half, -kCos8,
                                  -1,    -kCos8, -kRoot2Half, -kSin8, 0,  kSin8,  kRoot2Half,  kCos8};
// The double remainder brings negative k into 0..15 as well: Sin16(1) asks for k = -3, which
// becomes 13 and reads kSin8.
double Cos16(int k) { return kCosTable[((k % 16) + 16) % 16]; }
double Sin16(int k) { return Cos16(k - 4); }

} // namespace phasors_detail

using namespace phasors_detail;

TSolverPhasors::TSolverPhasors(TRunContext& run, const TDrawnData& comp)
    : TSolverCustomScript(run, ThreePhases(comp)), itemNames_(comp.DataNames)
{
    // The kind must be known first, since the sample count N and the harmonic arrays below are
    // sized by it.
    ScriptKind = PhasorKindOf(BareSupportName(comp.SupportName));
    for (std::size_t i = 0; i < comp.DataNames.size() && i < comp.Data.size(); ++i)
        if (TrimmedUpper(comp.DataNames[i]) == "SAMPLEFREQ") {
            SampleFreq = comp.Data[i];
            break;
        }
    // N is the number of samples taken from one period; the harmonic series gets its count in
    // Prepare, once the step is known.
    N = ScriptKind == kABC2PHRH ? 16 : (ScriptKind == kHarmonics ? 0 : 8);
    SampleOffsets.assign(static_cast<std::size_t>(N), 0.0);
    if (ScriptKind == kHarmonics) {
        // A negative count becomes 0 and leaves the arrays empty. Whether the component has enough
        // outputs for the count is checked in Prepare.
        const auto h = static_cast<std::size_t>(std::max(0L, std::lround(GetData(1))));
        HarmonicRe.assign(h, 0.0);
        HarmonicIm.assign(h, 0.0);
    }
}

// The last data item chooses the method: 0 recomputes from samples spread over a period, 2 makes
// kUI2PQ3 work on instantaneous powers, and other values update the phasors recursively. The two
// items before it scale voltage and current.
int TSolverPhasors::method() const { return static_cast<int>(std::lround(GetData(DataCount()))); }

// Item 0 stands for SampleFreq, larger numbers for the data item of that position. The negated
// test also catches NaN, which compares false with everything. The message takes the given name,
// else the item's own name, else its number.
double TSolverPhasors::positiveData(int item, const std::string& name) const
{
    const double x = item > 0 ? GetData(item) : SampleFreq;
    if (!(x > 0) || !std::isfinite(x)) {
        std::string label = name;
        const std::size_t at = static_cast<std::size_t>(item - 1);
        if (label.empty())
            label = item > 0 && at < itemNames_.size() && !itemNames_[at].empty() ? itemNames_[at]
                                                                                  : "number " + std::to_string(item);
        throw ESolverError("Component " + common::IdOrNoId(Id) + ": its data item " + label +
                           " must be a positive number.");
    }
    return x;
}

void TSolverPhasors::Prepare()
{
    // This has to come first: SampleDt is multiplied by Decimation below, so it must start again
    // from the run's own step.
    TSolverCustomScript::Prepare();
    if (ScriptKind == kNone)
        return;
    const double dt = SampleDt;
    // All kinds but the harmonic series divide by SampleFreq later, so for them it may not be
    // missing or zero.
    if (ScriptKind != kHarmonics)
        positiveData(0, "SAMPLEFREQ");
    // Samples are taken at most 8 times per evaluation interval. With a step of 50 µs and
    // SampleFreq 400 the ratio is 6.25, so Decimation becomes 7 and SampleDt 350 µs.
    if (SampleFreq > 0 && dt > 0) {
        // A ratio a hair above a whole number counts as that number.
        Decimation = std::max(1, static_cast<int>(std::ceil(1 / (dt * 8 * SampleFreq) - 1e-9)));
        SampleDt = dt * Decimation;
    }
    const double f = positiveData(ScriptKind == kHarmonics ? 2 : 1, {});
    Omega = 2 * kPi * f;
    Period = 1 / f;
    // There are at least three buffers, whatever the input count, because the evaluations loop
    // over three phases.
    const int buffers = std::max(InputCount, 3);
    // Two periods are kept, because the evaluations look back a whole period plus the lag. At 50
    // Hz and a SampleDt of 100 µs that is 400 cells.
    const auto cells = static_cast<int32_t>(std::floor(2 * Period / SampleDt + 1e-9));
    for (int i = 0; i < buffers; ++i)
        AddBuffer(cells, SampleDt);
    for (int j = 0; j < N; ++j)
        SampleOffsets[static_cast<std::size_t>(j)] = j * Period / N;
    if (ScriptKind == kHarmonics) {
        // The number of samples in one period, 200 at 50 Hz and 100 µs; slideSeries uses it as the
        // age of the sample leaving the window.
        N = static_cast<int32_t>(std::lround(Period / SampleDt));
        if (N < 1)
            throw ESolverError("Component " + common::IdOrNoId(Id) +
                               ": the period of its frequency is shorter than the time step.");
        // The terminals give each harmonic a magnitude and an angle and the
        // mean one more: a harmonic beyond them would land on another's.
        slots_ = std::max(0, NodeCount() - InputCount - 1) / 2;
        if (static_cast<int>(HarmonicRe.size()) > slots_) {
            const std::string item = !itemNames_.empty() && !itemNames_[0].empty() ? itemNames_[0] : "number 1";
            throw ESolverError("Component " + common::IdOrNoId(Id) + ": its data item " +
                               item + " asks for " + std::to_string(HarmonicRe.size()) +
                               " harmonics, but the component has outputs for " + std::to_string(slots_) + ".");
        }
        std::fill(HarmonicRe.begin(), HarmonicRe.end(), 0.0);
        std::fill(HarmonicIm.begin(), HarmonicIm.end(), 0.0);
        DCValue = 0;
    }
    PhasorRe.fill(0);
    PhasorIm.fill(0);
    Power.fill(0);
    MeanP = MeanQ = 0;
    NextEval = 0;
    evalCount_ = 0;
}

// Positions beyond the inputs, and inputs that are neither voltage nor current, have no network
// phasor and count as zero.
TComplex TSolverPhasors::InputPhasor(const TCVector& v, int pos) const
{
    if (pos < 0 || pos >= static_cast<int>(InputKinds.size()))
        return {};
    const TScriptNodeKind k = InputKinds[static_cast<std::size_t>(pos)];
    return k == TScriptNodeKind::nkVoltage || k == TScriptNodeKind::nkCurrent ? NodeComplex(v, pos) : TComplex{};
}

// The next phase within the same group of three, voltages or currents: 0, 1, 2 give 1, 2, 0 and 3,
// 4, 5 give 4, 5, 3.
int TSolverPhasors::partner(int i) const
{
    const int base = i < 3 ? 0 : 3;
    return base + (i - base + 1) % 3;
}

// Needs the buffers and SampleDt from Prepare. With a full period of steady wave behind it, a
// recursive update finds no difference between the new and the old sample and leaves the phasor
// where it starts.
void TSolverPhasors::InitFromPhasors(const TCVector& v, double omega, double)
{
    if (ScriptKind == kNone)
        return;
    auto phasor = [&](int i) {
        const TComplex a = InputPhasor(v, i);
        TComplex x{a.Re, a.Im};
        if (ScriptKind == kUI2RXL && i < 6) {
            const TComplex b = InputPhasor(v, partner(i));
            x = TComplex{a.Re - b.Re, a.Im - b.Im};
        }
        return x;
    };
    // With method 2 the first two buffers hold powers, so voltage waves must not be put into them.
    if (!(ScriptKind == kUI2PQ3 && method() == 2)) {
        for (int i = 0; i < Buffers.Count(); ++i) {
            const TComplex x = phasor(i);
            TRingBuffer& b = *Buffers.Items(i);
            // The steady-state wave at t = -j·SampleDt, oldest first.
            for (int j = b.Size; j >= 1; --j) {
                const double a = omega * SampleDt * j;
                b.SetNext(true, x.Re * std::cos(a) + x.Im * std::sin(a));
            }
        }
        if (ScriptKind == kHarmonics && !HarmonicRe.empty()) {
            const TComplex x = phasor(0);
            HarmonicRe[0] = x.Re;
            HarmonicIm[0] = x.Im;
        }
    }
    const int n = ScriptKind == kHarmonics ? 1 : (InputCount >= 6 ? 6 : 3);
    for (int i = 0; i < n; ++i) {
        const TComplex x = phasor(i);
        PhasorRe[static_cast<std::size_t>(i)] = x.Re;
        PhasorIm[static_cast<std::size_t>(i)] = x.Im;
    }
}

// For kUI2RXL the buffers hold phase-to-phase differences of voltages and currents alike, matching
// what InitFromPhasors fills in.
double TSolverPhasors::sample(int i) const
{
    if (ScriptKind == kUI2RXL)
        return GetInput(i) - GetInput(partner(i));
    return GetInput(i);
}

bool TSolverPhasors::RunStep(bool, double t, double, double, double fraction)
{
    Fraction = fraction;
    if (ScriptKind == kNone)
        return true;
    if (ScriptKind == kHarmonics) {
        slideSeries(t);
        return true;
    }
    // The time since the due instant. With SampleFreq 400 and samples every 0.35 ms, the instant
    // at 2.5 ms is met at 2.8 ms, so lag is 0.3 ms and the buffers are read that much back.
    const double lag = t - NextEval;
    const bool instantaneous = ScriptKind == kUI2PQ3 && method() == 2;
    const double kU = GetData(DataCount() - 2), kI = GetData(DataCount() - 1);
    double p = 0, q = 0;
    if (instantaneous) {
        // The three phases reduced to two axes, from which a part common to all phases cancels.
        // Balanced unit peaks with current in phase give va·ia + vb·ib = 3, and half of it, 1.5,
        // is the three-phase power. A lagging current makes q positive.
        const double va = (2 * GetInput(0) - GetInput(1) - GetInput(2)) / 1.732050807569;
        const double vb = GetInput(1) - GetInput(2);
        const double ia = (2 * GetInput(3) - GetInput(4) - GetInput(5)) / 1.732050807569;
        const double ib = GetInput(4) - GetInput(5);
        p = kU * (va * ia + vb * ib) / 2 * kI;
        q = kU * (vb * ia - va * ib) / 2 * kI;
        Buffers.Items(0)->SetNext(true, p);
        Buffers.Items(1)->SetNext(true, q);
    } else {
        const bool six = InputCount >= 6 && ScriptKind != kABC2PHRH;
        for (int i = 0; i < 3; ++i) {
            Buffers.Items(i)->SetNext(true, sample(i));
            if (six)
                Buffers.Items(i + 3)->SetNext(true, sample(i + 3));
        }
    }
    // Every call stores its sample, but the rest waits until the instant is reached; the tolerance
    // lets one hit exactly pass despite rounding.
    if (!(lag > 0 || std::fabs(lag) <= 1e-12))
        return true;
    if (instantaneous) {
        const double f = frequency();
        TRingBuffer& bp = *Buffers.Items(0);
        TRingBuffer& bq = *Buffers.Items(1);
        // A sliding mean over one period: the newest power enters and the one a period older
        // leaves, each weighted by the interval's share of the period.
        MeanP += (bp.Delayed(1, lag) - bp.Delayed(1, Period + lag)) / SampleFreq * f;
        MeanQ += (bq.Delayed(1, lag) - bq.Delayed(1, Period + lag)) / SampleFreq * f;
        // Until a whole period has passed the mean is incomplete, so the outputs give the
        // instantaneous powers while the sums build up.
        const bool first = NextEval <= Period;
        SetOutput(0, first ? p : MeanP);
        SetOutput(1, first ? q : MeanQ);
    } else if (ScriptKind == kABC2PHRH) {
        evaluateHarmonic(lag);
    } else {
        evaluate(lag);
    }
    // Instants are counted, so that whole periods fall on them exactly.
    NextEval = static_cast<double>(++evalCount_) / SampleFreq;
    return true;
}

void TSolverPhasors::evaluate(double lag)
{
    const double f = frequency();
    const double kU = GetData(DataCount() - 2), kI = GetData(DataCount() - 1);
    const bool full = method() == 0;
    const bool six = InputCount >= 6;
    Power[0] = Power[3] = 0;
    // Gives the peak phasor X for which the wave is Re(X·e^(jωt)), with theta the angle at the
    // evaluation instant rather than at t.
    auto transform = [&](int idx, double theta) {
        TRingBuffer& b = *Buffers.Items(idx);
        double& re = PhasorRe[static_cast<std::size_t>(idx)];
        double& im = PhasorIm[static_cast<std::size_t>(idx)];
        if (full) {
            double s[8];
            for (int j = 0; j < 8; ++j)
                s[j] = b.Delayed(1, SampleOffsets[static_cast<std::size_t>(j)] + lag);
            // A correlation with cosine and sine over eight samples an eighth of a period apart.
            // Samples half a period apart are subtracted, so a constant offset drops out.
            const double a = (s[0] - s[4]) + ((s[1] - s[5]) - (s[3] - s[7])) * kRoot2Half;
            const double bb = (s[2] - s[6]) + ((s[1] - s[5]) + (s[3] - s[7])) * kRoot2Half;
            re = (a * std::cos(theta) + bb * std::sin(theta)) / 4;
            im = (bb * std::cos(theta) - a * std::sin(theta)) / 4;
        } else {
            // The recursive form adds only what the window gains and loses; at 50 Hz and
            // SampleFreq 400 the difference is weighted by 0.25.
            const double d = b.Delayed(1, lag) - b.Delayed(1, Period + lag);
            const double k = d * 2 * f / SampleFreq;
            re += k * std::cos(theta);
            im -= k * std::sin(theta);
        }
        return std::complex<double>{re, im};
    };
    using C = std::complex<double>;
    C v[3], c[3], sumI;
    for (int i = 0; i < 3; ++i) {
        // Done before the first phase, so that all three phases of one evaluation use the same
        // ages and the same Omega.
        if (ScriptKind == kABC2PHRF && i == 0 && full) {
            // The measured frequency; a value that is not positive keeps
            // the sample ages of the last one.
            const double fm = GetInput(3);
            if (fm > 0) {
                for (int j = 0; j < 8; ++j)
                    SampleOffsets[static_cast<std::size_t>(j)] = j / (8 * fm);
                Omega = 2 * kPi * fm;
            }
        }
        const double theta = Omega * NextEval;
        v[i] = transform(i, theta);
        if (six)
            c[i] = transform(i + 3, theta);
        // With fewer than six inputs c stays zero, so powers come out as 0 and the impedance kinds
        // write nothing.
        const C s = v[i] * std::conj(c[i]);
        const double ii = std::norm(c[i]);
        switch (ScriptKind) {
        case kUI2PQ:
            Power[static_cast<std::size_t>(i)] = kU * s.real() * kI / 2;
            Power[static_cast<std::size_t>(i + 3)] = kU * s.imag() * kI / 2;
            SetOutput(i, Power[static_cast<std::size_t>(i)]);
            SetOutput(i + 3, Power[static_cast<std::size_t>(i + 3)]);
            break;
        case kUI2PQ3:
            Power[0] += kU * s.real() * kI / 2;
            Power[3] += kU * s.imag() * kI / 2;
            SetOutput(0, Power[0]);
            SetOutput(1, Power[3]);
            break;
        case kUI2RX:
        case kUI2RXL:
            // V·conj(I)/|I|² equals V/I: 10 over 3-4j gives (30+40j)/25 = 1.2+1.6j. At a vanishing
            // current no new value is written, which avoids dividing by zero.
            if (ii > 1e-12) {
                SetOutput(i, kU * s.real() / (kI * ii));
                SetOutput(i + 3, kU * s.imag() / (kI * ii));
            }
            break;
        case kUI2RXE:
        case kUI2RXEN: sumI = sumI + c[i]; break;
        case kABC2PHR:
        case kABC2PHRF:
            SetOutput(i, v[i].real());
            SetOutput(i + 3, v[i].imag());
            break;
        default: break;
        }
    }
    // A second pass, since the current sum is complete only after all three phases. Each phase
    // current is raised by k0 times the zero-sequence current, sumI/3, before the division.
    if (ScriptKind == kUI2RXE || ScriptKind == kUI2RXEN) {
        const C k0 = ScriptKind == kUI2RXE ? C{GetData(2), 0} : C{GetData(2), GetData(3)};
        for (int i = 0; i < 3; ++i) {
            const C ic = c[i] + k0 * sumI / 3.0;
            const double ii = std::norm(ic);
            if (ii <= 1e-12)
                continue;
            const C s = v[i] * std::conj(ic);
            SetOutput(i, kU * s.real() / (kI * ii));
            SetOutput(i + 3, kU * s.imag() / (kI * ii));
        }
    }
    if (ScriptKind == kABC2SEQ) {
        // The turn by 120°. For a balanced positive sequence v[1] is a2·v[0] and v[2] is a·v[0],
        // so p equals v[0] while z and n vanish.
        const C a{-0.5, std::sqrt(3.0) / 2};
        const C a2 = a * a;
        const C z = (v[0] + v[1] + v[2]) / 3.0;
        const C p = (v[0] + a * v[1] + a2 * v[2]) / 3.0;
        const C n = (v[0] + a2 * v[1] + a * v[2]) / 3.0;
        SetOutput(0, z.real());
        SetOutput(1, p.real());
        SetOutput(2, n.real());
        SetOutput(3, z.imag());
        SetOutput(4, p.imag());
        SetOutput(5, n.imag());
    }
}

// Slots 0 to 2 hold the fundamental of each phase and slots 3 to 5 its harmonic h, both scaled by
// g. The 16 samples lie a sixteenth of a period apart.
void TSolverPhasors::evaluateHarmonic(double lag)
{
    const double f = frequency();
    const long h = std::lround(GetData(2));
    const double g = GetData(3);
    const double theta = Omega * NextEval;
    for (int i = 0; i < 3; ++i) {
        TRingBuffer& b = *Buffers.Items(i);
        double s[16];
        for (int j = 0; j < 16; ++j)
            s[j] = b.Delayed(1, SampleOffsets[static_cast<std::size_t>(j)] + lag);
        const double a = (s[0] - s[8]) + kCos8 * (s[1] - s[9] - s[7] + s[15]) +
                         kRoot2Half * (s[2] - s[10] - s[6] + s[14]) + kSin8 * (s[3] - s[11] - s[5] + s[13]);
        const double bb = (s[4] - s[12]) + kSin8 * (s[1] - s[9] + s[7] - s[15]) +
                          kRoot2Half * (s[2] - s[10] + s[6] - s[14]) + kCos8 * (s[3] - s[11] + s[5] - s[13]);
        double& re = PhasorRe[static_cast<std::size_t>(i)];
        double& im = PhasorIm[static_cast<std::size_t>(i)];
        re = g * (a * std::cos(theta) + bb * std::sin(theta)) / 8;
        im = g * (bb * std::cos(theta) - a * std::sin(theta)) / 8;
        double& hr = PhasorRe[static_cast<std::size_t>(i + 3)];
        double& hi = PhasorIm[static_cast<std::size_t>(i + 3)];
        const double ht = static_cast<double>(h) * theta;
        // Harmonics 2 and 5 are recomputed from the 16 samples at each instant; other orders
        // accumulate in hr and hi from the change over one period, so those slots must survive
        // between calls.
        if (h == 2 || h == 5) {
            double zr = 0, zi = 0;
            for (int j = 0; j < 16; ++j) {
                const int k = static_cast<int>(h) * j;
                zr += s[j] * Cos16(k);
                zi += s[j] * Sin16(k);
            }
            hr = g * (zr * std::cos(ht) + zi * std::sin(ht)) / 8;
            hi = g * (zi * std::cos(ht) - zr * std::sin(ht)) / 8;
        } else {
            const double d = s[0] - b.Delayed(1, Period + lag);
            const double k = d * 2 * f / SampleFreq;
            hr += g * k * std::cos(ht);
            hi -= g * k * std::sin(ht);
        }
        SetOutput(i, re);
        SetOutput(i + 3, im);
        SetOutput(i + 6, hr);
        SetOutput(i + 9, hi);
    }
}

void TSolverPhasors::slideSeries(double t)
{
    TRingBuffer& b = *Buffers.Items(0);
    const double x0 = GetInput(0);
    b.SetNext(true, x0);
    const double dt = SampleDt;
    // Ages that are whole numbers of samples read the cells themselves.
    const double x3 = b.Back(1), x2 = b.Back(N), x1 = b.Back(N + 1);
    const double y0 = x0 - x2, y1 = x3 - x1;
    const int count = static_cast<int>(HarmonicRe.size());
    // The trapezoid entering the window minus the one leaving it, divided by the period.
    DCValue += (x0 + x3 - x2 - x1) / (2.0 * N);
    SetOutput(2 * slots_, DCValue);
    const double g = GetData(3);
    for (int h = 1; h <= count; ++h) {
        // Adds the exact integral of a straight line between y1 and y0 times cosine and sine over
        // one step, so re and im follow the phasor convention of evaluate: a pure sine has angle
        // -pi/2.
        const double th = h * Omega * t, th1 = h * Omega * (t - dt);
        const double hd = h * dt * Omega;
        double& re = HarmonicRe[static_cast<std::size_t>(h - 1)];
        double& im = HarmonicIm[static_cast<std::size_t>(h - 1)];
        re += (y0 * std::sin(th) - y1 * std::sin(th1) + (y0 - y1) * (std::cos(th) - std::cos(th1)) / hd) / (h * kPi);
        im += (y0 * std::cos(th) - y1 * std::cos(th1) - (y0 - y1) * (std::sin(th) - std::sin(th1)) / hd) / (h * kPi);
        // Magnitudes come first, then the angles in radians, then the mean: with 26 slots they
        // start at outputs 0, 26 and 52.
        SetOutput(h - 1, g * std::sqrt(re * re + im * im));
        SetOutput(slots_ + h - 1, std::fabs(im) < 1e-10 ? 0.0 : std::atan2(im, re));
    }
}

} // namespace rz::solver
