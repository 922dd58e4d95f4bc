// The control system in the network's steady state. A circuit that starts
// in its steady state has been in it before t = 0: the signals read from the
// network are sinusoids, and every linear block that reads them, directly or
// through other linear blocks, has long settled to its own sinusoidal
// answer. Its output and its history terms start from that answer, so that
// no block rings from a step its inputs never made.
//
// Each block's discrete recursion is solved as it stands (not its
// continuous transfer function), so the first steps continue the steady
// state exactly. Only the network-fed signals are sources: constants and
// the other sources switch on at t = 0, and blocks that are not linear
// (functions, logic, statements, most devices) start as before and read as
// 0. The devices that remember their input (the simple derivative, the
// transport delay, the RMS meter) start with the input's past in memory.
#include "solver/tacs/SolverTACS.h"

#include "numerics/SparseMatrix.h"
#include "solver/WorkSpace.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace rz::solver {

using namespace tacs;

namespace {

using Cx = std::complex<double>;

bool IsLinear(uint8_t code) { return code >= kTRANSF && code <= kDEG; }
bool IsTransferCode(uint8_t code) { return code >= kTRANSF && code <= kHI_PASS; }

// Any warning of the factorisation means the equations had no unique
// solution.
class TSingularLog : public SparseLog {
public:
    void WriteString(std::string_view) override { Singular = true; }
    bool Singular = false;
};

} // namespace

struct TSolverTACS::TSteadyRow {
    int32_t Out = -1;
    // Out = Σ Gain·signal + the network's phasor at NetworkRow.
    std::vector<std::pair<int32_t, Cx>> Terms;
    int32_t NetworkRow = -1;
    double Frequency = 0;
};

void TSolverTACS::SteadyCoefficients(std::vector<double>& a, std::vector<double>& b, int& order) const {
    switch (BlockType) {
    case kINTEGRAL:
        // h := y + B0·x: the order-one form with A1 = -1 and B1 = B0.
        a = {1, -1};
        b = {NumCoef[0], NumCoef[0]};
        order = 1;
        return;
    case kDERIV:
        // h := -y - B0·x.
        a = {1, 1};
        b = {NumCoef[0], -NumCoef[0]};
        order = 1;
        return;
    case kTRANSFK:
        a = DenCoef;
        b = NumCoef;
        order = 0;
        return;
    default:
        a = DenCoef;
        b = NumCoef;
        order = BlockType == kTRANSF ? Order : 1;
        return;
    }
}

// The history terms of the recursion for an input phasor x and an output
// phasor y, each h_j(n) being Re(H_j·z^n) at the solution of step n:
// z·H_(n-1) = B_n·x - A_n·y and z·H_j = B_(j+1)·x - A_(j+1)·y - H_j + H_(j+1).
std::vector<std::complex<double>> TSolverTACS::SteadyHistory(std::complex<double> z, std::complex<double> x,
                                                           std::complex<double> y) const {
    std::vector<double> a, b;
    int n = 0;
    SteadyCoefficients(a, b, n);
    std::vector<Cx> h(static_cast<std::size_t>(n));
    if (n == 0)
        return h;
    const auto u = [](int k) { return static_cast<std::size_t>(k); };
    h[u(n - 1)] = (b[u(n)] * x - a[u(n)] * y) / z;
    for (int j = n - 2; j >= 0; --j)
        h[u(j)] = (b[u(j + 1)] * x - a[u(j + 1)] * y + h[u(j + 1)]) / (z + 1.0);
    return h;
}

// y = G·x in the steady state: A0·y = B0·x + H_0(x, y), H_0 linear in both.
std::complex<double> TSolverTACS::SteadyGain(std::complex<double> z) const {
    std::vector<double> a, b;
    int n = 0;
    SteadyCoefficients(a, b, n);
    const Cx alpha = n > 0 ? SteadyHistory(z, 1.0, 0.0)[0] : Cx{};
    const Cx beta = n > 0 ? SteadyHistory(z, 0.0, 1.0)[0] : Cx{};
    return (b[0] + alpha) / (a[0] - beta);
}

bool TSolverTACS::SteadyRows(std::complex<double> z, std::vector<TSteadyRow>& rows) const {
    if (BlockType == kDREL_OUT) {
        if (ReadsMachineVariables() || drelStride_ != 2)
            return false;
        const long code = std::lrint(GetData(1));
        for (int p = 0; p + 1 < NodeCount(); p += 2) {
            const TNodeRef* source = NodeRefs[static_cast<std::size_t>(p)];
            TSteadyRow row;
            row.Out = SignalIndex(p + 1);
            if (source->Kind <= 1 || (source->Kind == 3 && code == 91)) {
                row.NetworkRow = NodeIndex(p);
                const int s = source->Subnet;
                row.Frequency = s >= 0 && s < WorkSpace->Frequencies.Count ? WorkSpace->Frequencies.GetValue(s)
                                                                           : WorkSpace->SysFreq;
            } else if (source->Kind == 3) {
                // A switch's state is no sinusoid.
                continue;
            } else if (SignalIndex(p) >= 0) {
                row.Terms.emplace_back(SignalIndex(p), 1.0);
            }
            if (row.Out >= 0)
                rows.push_back(std::move(row));
        }
        return true;
    }
    if (!IsLinear(BlockType))
        return false;
    TSteadyRow row;
    row.Out = SignalIndex(0);
    if (row.Out < 0)
        return false;
    const auto input = [&](int i, Cx gain) {
        if (i < NodeCount() && SignalIndex(i) >= 0)
            row.Terms.emplace_back(SignalIndex(i), gain);
    };
    if (IsTransferCode(BlockType)) {
        const Cx g = SteadyGain(z);
        for (int i = 1; i <= NumInputs && i < NodeCount(); ++i)
            if (const int8_t s = Signs[static_cast<std::size_t>(i)]; s != 0)
                input(i, g * static_cast<double>(s));
    } else {
        switch (BlockType) {
        case kNEG: input(1, -1.0); break;
        case kADD2: input(1, 1.0); input(2, 1.0); break;
        case kDIFF2: input(1, 1.0); input(2, -1.0); break;
        default: input(1, NumCoef[0]); break;
        }
    }
    rows.push_back(std::move(row));
    return true;
}

// What the blocks' steady start works from, and what it has found.
struct TSolverTACS::TSteadyStart {
    const std::vector<TSolverTACS*>& blocks;
    const TCVector& v;
    TVector& signals;
    double dt = 0;
    int32_t signalCount = 0;
    // Blocks left to start as before: those whose output an initial value
    // sets, and those a limit may hold.
    std::set<const TSolverTACS*> excluded;
    std::set<int32_t> initialValues;
    // The frequencies the network feeds in.
    std::set<double> frequencies;
    // Per frequency the phasor of every signal a linear relation gives.
    std::map<double, std::vector<Cx>> phasors;
    std::string log;
};

// The summed input of a device k steps before t = 0, from its phasor per
// frequency.
class TSolverTACS::TPastInput {
public:
    TPastInput(const std::map<double, Cx>& sum, double dt) : sum_(sum), dt_(dt) {}
    double operator()(int64_t k) const {
        double x = 0;
        for (const auto& [f, p] : sum_)
            x += (p * std::polar(1.0, -2 * std::numbers::pi * f * dt_ * static_cast<double>(k))).real();
        return x;
    }

private:
    const std::map<double, Cx>& sum_;
    double dt_;
};

std::string TSolverTACS::StartFromSteadyState(const std::vector<TSolverTACS*>& blocks, const TCVector& v) {
    if (blocks.empty() || !blocks.front()->WorkSpace || !blocks.front()->WorkSpace->Signals)
        return {};
    const TWorkSpace& ws = *blocks.front()->WorkSpace;
    TSteadyStart st{blocks, v, *ws.Signals, ws.Dt, ws.Signals->Count, {}, {}, {}, {}, {}};
    ExcludeFromSteadyStart(st);
    FindNetworkFrequencies(st);
    if (st.frequencies.empty())
        return {};
    SolveSteadyPhasors(st);
    if (st.phasors.empty())
        return st.log;
    StartSignals(st);
    for (TSolverTACS* b : blocks)
        b->StartTransferHistory(st);
    for (TSolverTACS* b : blocks)
        b->StartDeviceMemory(st);
    return st.log;
}

void TSolverTACS::ExcludeFromSteadyStart(TSteadyStart& st) {
    for (const TSolverTACS* b : st.blocks)
        if (b->BlockType == kINIT_T && b->SignalIndex(0) >= 0)
            st.initialValues.insert(b->SignalIndex(0));
    for (const TSolverTACS* b : st.blocks)
        if ((IsLinear(b->BlockType) && st.initialValues.count(b->SignalIndex(0))) ||
            (!b->NoLimits && (b->LowKind == 1 || b->HighKind == 1)))
            st.excluded.insert(b);
}

void TSolverTACS::FindNetworkFrequencies(TSteadyStart& st) {
    std::vector<TSteadyRow> rows;
    for (const TSolverTACS* b : st.blocks)
        if (b->BlockType == kDREL_OUT)
            b->SteadyRows(Cx{1.0}, rows);
    for (const TSteadyRow& r : rows)
        if (r.NetworkRow >= 0 && static_cast<std::size_t>(r.NetworkRow) < st.v.size() && r.Frequency > 0)
            st.frequencies.insert(r.Frequency);
}

void TSolverTACS::SolveSteadyPhasors(TSteadyStart& st) {
    for (;;) {
        st.phasors.clear();
        for (double f : st.frequencies)
            SolveSteadyAt(st, f);
        if (!ExcludeLimited(st))
            return;
    }
}

void TSolverTACS::SolveSteadyAt(TSteadyStart& st, double f) {
    const Cx z = std::polar(1.0, 2 * std::numbers::pi * f * st.dt);
    if (std::abs(z + 1.0) < 1e-9) {
        st.log += "The control blocks start from zero: " + std::to_string(f) +
                  " Hz is half the sampling rate of the time step.\r\n";
        return;
    }
    std::vector<TSteadyRow> rows;
    for (const TSolverTACS* b : st.blocks)
        if (!st.excluded.count(b))
            b->SteadyRows(z, rows);
    std::unordered_map<int32_t, int32_t> unknown;
    std::vector<const TSteadyRow*> own;
    for (const TSteadyRow& r : rows)
        if (r.Out >= 0 && r.Out < st.signalCount && unknown.emplace(r.Out, static_cast<int32_t>(own.size())).second)
            own.push_back(&r);
    const auto m = static_cast<int32_t>(own.size());
    if (m == 0)
        return;
    TSingularLog singular;
    TCSparseMatrix a(m, m, 4 * m, &singular);
    TCVector rhs(static_cast<std::size_t>(m));
    for (int32_t k = 0; k < m; ++k) {
        const TSteadyRow& r = *own[static_cast<std::size_t>(k)];
        a.SetValue(k, k, TComplex{1.0, 0.0});
        for (const auto& [s, g] : r.Terms) {
            const auto it = unknown.find(s);
            if (it == unknown.end())
                continue;
            const TComplex was = a.GetValue(k, it->second);
            a.SetValue(k, it->second, TComplex{was.Re - g.real(), was.Im - g.imag()});
        }
        if (r.NetworkRow >= 0 && static_cast<std::size_t>(r.NetworkRow) < st.v.size() && r.Frequency == f)
            rhs[static_cast<std::size_t>(k)] = st.v[static_cast<std::size_t>(r.NetworkRow)];
    }
    TCVector x;
    a.Solve(rhs, x, 0);
    bool finite = !singular.Singular;
    std::vector<Cx> y(static_cast<std::size_t>(st.signalCount));
    for (int32_t k = 0; k < m && finite; ++k) {
        const TComplex c = x[static_cast<std::size_t>(k)];
        finite = std::isfinite(c.Re) && std::isfinite(c.Im);
        y[static_cast<std::size_t>(own[static_cast<std::size_t>(k)]->Out)] = Cx{c.Re, c.Im};
    }
    if (!finite) {
        st.log += "The control blocks start from zero: their steady state at " + std::to_string(f) +
                  " Hz has no unique solution.\r\n";
        return;
    }
    st.phasors.emplace(f, std::move(y));
}

bool TSolverTACS::ExcludeLimited(TSteadyStart& st) {
    // A block whose steady answer would reach a fixed limit is not linear
    // there: it starts as before, and the others are solved again without
    // it.
    bool again = false;
    for (const TSolverTACS* b : st.blocks) {
        if (b->NoLimits || st.excluded.count(b) || b->SignalIndex(0) < 0)
            continue;
        double peak = 0;
        for (const auto& [f, y] : st.phasors)
            peak += std::abs(y[static_cast<std::size_t>(b->SignalIndex(0))]);
        const bool low = b->LowKind == 2 && -peak < b->GetData(b->LowData);
        const bool high = b->HighKind == 2 && peak > b->GetData(b->HighData);
        if (peak > 0 && (low || high)) {
            st.excluded.insert(b);
            again = true;
        }
    }
    return again;
}

void TSolverTACS::StartSignals(TSteadyStart& st) {
    // The values at t = 0.
    std::vector<double> start(static_cast<std::size_t>(st.signalCount), 0.0);
    std::vector<bool> fed(static_cast<std::size_t>(st.signalCount), false);
    for (const auto& [f, y] : st.phasors)
        for (std::size_t s = 0; s < y.size(); ++s)
            if (y[s] != Cx{}) {
                start[s] += y[s].real();
                fed[s] = true;
            }
    for (int32_t s = 0; s < st.signalCount; ++s)
        if (fed[static_cast<std::size_t>(s)] && !st.initialValues.count(s))
            st.signals.SetValue(s, start[static_cast<std::size_t>(s)]);
}

void TSolverTACS::StartTransferHistory(const TSteadyStart& st) {
    // The history terms the first step reads.
    if (!IsTransferCode(BlockType) || st.excluded.count(this) || SignalIndex(0) < 0)
        return;
    const int32_t out = SignalIndex(0);
    std::vector<double> h(State.size(), 0.0);
    bool any = false;
    for (const auto& [f, y] : st.phasors) {
        const Cx z = std::polar(1.0, 2 * std::numbers::pi * f * st.dt);
        Cx in;
        for (int i = 1; i <= NumInputs && i < NodeCount(); ++i) {
            const int8_t sign = Signs[static_cast<std::size_t>(i)];
            const int32_t s = SignalIndex(i);
            if (sign != 0 && s >= 0 && s < st.signalCount)
                in += static_cast<double>(sign) * y[static_cast<std::size_t>(s)];
        }
        if (in == Cx{})
            continue;
        any = true;
        const std::vector<Cx> hz = SteadyHistory(z, in, y[static_cast<std::size_t>(out)]);
        for (std::size_t j = 0; j < h.size() && j < hz.size(); ++j)
            h[j] += (hz[j] * z).real();
    }
    if (!any)
        return;
    for (std::size_t j = 0; j < h.size(); ++j)
        State[j] = h[j];
    OutNow = st.signals.GetValue(out);
}

void TSolverTACS::StartDeviceMemory(const TSteadyStart& st) {
    // The devices with a memory of their input (the simple derivative, the
    // transport delay, the RMS meter) have read that input since long
    // before t = 0 too: their memories hold its past samples, not zeros.
    const int device = BlockType - kDEVICE50 + 50;
    if ((device != 53 && device != 59 && device != 66) || SignalIndex(0) < 0)
        return;
    std::map<double, Cx> sum;
    for (const auto& [f, y] : st.phasors)
        for (int i = 1; i <= 5 && i < NodeCount(); ++i) {
            const int8_t sign = Signs[static_cast<std::size_t>(i)];
            const int32_t s = SignalIndex(i);
            if (sign != 0 && s >= 0 && s < st.signalCount && y[static_cast<std::size_t>(s)] != Cx{})
                sum[f] += static_cast<double>(sign) * y[static_cast<std::size_t>(s)];
        }
    if (sum.empty())
        return;
    const TPastInput past(sum, st.dt);
    switch (device) {
    case 59: StartDerivativeMemory(past, st.signals, st.dt); break;
    case 53: StartDelayMemory(past, st.signals); break;
    case 66: StartRmsMemory(past, st.signals, st.dt); break;
    default: break;
    }
}

void TSolverTACS::StartDerivativeMemory(const TPastInput& past, TVector& values, double dt) {
    LimitTest = past(0);
    values.SetValue(SignalIndex(0), GetData(2) * (past(0) - past(1)) / dt);
}

void TSolverTACS::StartDelayMemory(const TPastInput& past, TVector& values) {
    if (!DelayBuffer)
        return;
    TRingBuffer& line = *DelayBuffer;
    for (int32_t k = line.Size - 1; k >= 0; --k)
        line.SetNext(true, past(k));
    const double d = std::min(GetData(3), GetData(2) + InputValue(6));
    values.SetValue(SignalIndex(0), line.Delayed(1, d));
}

void TSolverTACS::StartRmsMemory(const TPastInput& past, TVector& values, double dt) {
    if (!DelayBuffer || !(GetData(2) > 0))
        return;
    // The running integral of the square, taken as 0 at t = 0 and run
    // backwards by the device's own trapezoidal rule.
    TRingBuffer& line = *DelayBuffer;
    std::vector<double> integral(static_cast<std::size_t>(line.Size), 0.0);
    for (std::size_t k = 1; k < integral.size(); ++k) {
        const double x0 = past(static_cast<int64_t>(k) - 1), x1 = past(static_cast<int64_t>(k));
        integral[k] = integral[k - 1] - dt * (x0 * x0 + x1 * x1) / 2;
    }
    for (std::size_t k = integral.size(); k-- > 0;)
        line.SetNext(true, integral[k]);
    OutNow = 0;
    LimitTest = past(0) * past(0);
    const double square = (0 - line.Delayed(1, 1 / GetData(2))) * GetData(2);
    values.SetValue(SignalIndex(0), std::sqrt(std::max(square, 0.0)));
}

void TSolverTACS::StartFromInitialValues(const std::vector<TSolverTACS*>& blocks) {
    if (blocks.empty() || !blocks.front()->WorkSpace || !blocks.front()->WorkSpace->Signals)
        return;
    TVector& signals = *blocks.front()->WorkSpace->Signals;
    std::map<int32_t, double> initial;
    for (const TSolverTACS* b : blocks)
        if (b->BlockType == kINIT_T && b->SignalIndex(0) >= 0 && b->SignalIndex(0) < signals.Count)
            initial[b->SignalIndex(0)] = b->GetData(1);
    for (const auto& [s, value] : initial)
        signals.SetValue(s, value);
    for (TSolverTACS* b : blocks) {
        const auto it = initial.find(b->SignalIndex(0));
        if (b->BlockType == kINIT_T || it == initial.end())
            continue;
        const double y = it->second;
        if (IsTransferCode(b->BlockType)) {
            // The block has rested at its initial output, its input held
            // at its value at t = 0: the history that keeps it there. A
            // derivative rests at 0 whatever its first value is: its
            // history is no state of the block's own but its last output.
            double x = 0;
            for (int i = 1; i <= b->NumInputs && i < b->NodeCount(); ++i)
                if (const int8_t sign = b->Signs[static_cast<std::size_t>(i)]; sign != 0)
                    x += sign * b->InputValue(i);
            const std::vector<Cx> h = b->SteadyHistory(1.0, x, b->BlockType == kDERIV ? 0.0 : y);
            for (std::size_t j = 0; j < b->State.size() && j < h.size(); ++j)
                b->State[j] = h[j].real();
            // A value beyond a fixed limit meets that limit at once: the
            // limiter's crossing search starts from the limit, not beyond it.
            double tested = y;
            if (b->LowKind == 2)
                tested = std::max(tested, b->GetData(b->LowData));
            if (b->HighKind == 2)
                tested = std::min(tested, b->GetData(b->HighData));
            b->OutNow = tested;
            b->OutOld = tested;
        } else if (b->BlockType == kDEVICE50 + 8) {
            // The controlled integrator's state is its previous output.
            b->OutNow = y;
            b->OutOld = y;
            b->LimitTest = b->SignedSum();
        }
    }
}

} // namespace rz::solver
