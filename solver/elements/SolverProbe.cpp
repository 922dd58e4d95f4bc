/*
 * Turns the solved node voltages, branch currents and control signals into recorded output, and
 * for voltage and current probes also finds a phasor per phase. The constructor fixes the phase
 * count and gives a current probe one extra row per phase, which StampPhasor and TimeStep tie to
 * its two nodes. The phasors come either from InitFromPhasors, when data 3 is zero, or from
 * Capture, which RecordOutputs calls when data 3 is positive. Both paths end in SetPhasors, and
 * StoreResults hands the stored values to the drawing.
 */
#include "SolverProbe.h"

#include <cmath>
#include <numbers>

namespace rz::solver {

using enum TCompName;

namespace {

// The current probe's third node names its row for the control inputs; it
// is not a terminal of the network.
TDrawnData WithoutThirdNode(const TDrawnData& comp) {
    // Works on a copy, because the constructor still reads the third node's names from the
    // untouched component after the base class is built.
    TDrawnData d = comp;
    if (SupportNameToCompName(comp.SupportName) == cnProbe_I && d.Nodes.size() >= 3)
        d.Nodes[2].Enabled = false;
    return d;
}

// The result lies between -180 and 180 degrees, so a phasor of (0, -10) gives -90; a zero phasor
// gives 0.
double Degrees(TComplex z) { return std::atan2(z.Im, z.Re) * 180 / std::numbers::pi; }

} // namespace

TSolverProbe::TSolverProbe(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, WithoutThirdNode(comp), options) {
    if (Kind == cnProbe_M || Kind == cnProbe_T)
        for (TNodeRef* r : NodeRefs)
            r->Kind = Kind == cnProbe_M ? 12 : 6;
    if (comp.IsProbe) {
        // The length of Monitor also becomes NumPhases, which sets where the second terminals are
        // found: phase k has its far node at NumPhases + k.
        SetPhaseCount(static_cast<int>(comp.Monitor.size()));
        for (int k = 1; k <= PhaseCount(); ++k)
            SetMonitor(k, comp.Monitor[static_cast<std::size_t>(k - 1)]);
    } else {
        SetPhaseCount(NumPhases);
        for (int k = 1; k <= PhaseCount(); ++k)
            SetMonitor(k, true);
    }
    const int n = NumPhases;
    if (Kind == cnProbe_I) {
        // Takes a 1-based node and a 0-based phase; a node or phase the component does not have
        // yields an empty name.
        const auto name = [&](int node, int k) {
            const auto& nodes = comp.Nodes;
            if (node < 1 || node > static_cast<int>(nodes.size()))
                return std::string{};
            const auto& names = nodes[static_cast<std::size_t>(node - 1)].PhaseNames;
            return k < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(k)] : std::string{};
        };
        // The current node names the row only when it has a name: left
        // blank (ground), it would take the row out of the network and open
        // the branch the probe measures.
        const bool third = comp.Nodes.size() >= 3 && comp.Nodes[2].Enabled;
        // These references must stay the last ones added: PhaseRow finds a phase's row by counting
        // back NumPhases places from the end of the list.
        for (int k = 0; k < n; ++k)
            AddOwnRef(third && !name(3, k).empty() ? std::make_unique<TNodeRef>(name(3, k), 3, this, std::string{}, 0)
                                                   : std::make_unique<TNodeRef>(name(1, k), 3, this, name(2, k), 0));
    }
    // For cnProbe_D the flag selects the neighbouring phase to subtract; for the other two it asks
    // for phasors.
    if (Kind == cnProbe_V || Kind == cnProbe_I || Kind == cnProbe_D)
        ProbeOption = comp.CaptureSteadyState;
    // Sized once for the phase count set above. Capture indexes these by NumPhases, so the count
    // must not grow after construction.
    PrevCurrent.assign(static_cast<std::size_t>(n), 0.0);
    PrevVoltage.assign(static_cast<std::size_t>(n), 0.0);
    CurrentSamples.assign(static_cast<std::size_t>(8 * n), 0.0);
    VoltageSamples.assign(static_cast<std::size_t>(8 * n), 0.0);
    Recorded = true;
}

// Growing keeps the values already held and starts the new phases unmonitored with zero results. A
// negative count is taken as no phases.
void TSolverProbe::SetPhaseCount(int c) {
    c = std::max(c, 0);
    const auto size = static_cast<std::size_t>(c);
    Monitor.resize(size, false);
    Magnitude.resize(size, 0.0);
    Angle.resize(size, 0.0);
    ActivePower.resize(size, 0.0);
    ReactivePower.resize(size, 0.0);
    NumPhases = c;
}

// Here v must be one of the four result vectors that SetPhaseCount resizes. The reference stays
// valid across the resize, since the vector object itself is not replaced.
void TSolverProbe::Put(std::vector<double>& v, int i, double x) {
    if (i < 1)
        return;
    if (i > PhaseCount())
        SetPhaseCount(i);
    v[static_cast<std::size_t>(i - 1)] = x;
}

void TSolverProbe::SetMonitor(int i, bool b) {
    if (i < 1)
        return;
    if (i > PhaseCount())
        SetPhaseCount(i);
    Monitor[static_cast<std::size_t>(i - 1)] = b;
}

bool TSolverProbe::StampPhasor(TCSparseMatrix& y, TCVector&, double, bool) {
    if (Kind != cnProbe_I)
        return false;
    for (int k = 0; k < NumPhases; ++k) {
        const int32_t a = NodeIndex(k), b = NodeIndex(NumPhases + k), l = PhaseRow(k);
        // The column puts the row's current into the balance of both nodes with opposite signs;
        // the row itself states v(a) - v(b) = 0, the zero-impedance condition.
        y.SetValue(a, l, TComplex{1.0});
        y.SetValue(b, l, TComplex{-1.0});
        y.SetValue(l, a, TComplex{1.0});
        y.SetValue(l, b, TComplex{-1.0});
    }
    return false;
}

int TSolverProbe::TimeStep(bool first, int pass, double, double, double, bool&) {
    // The entries are constant, so they are written once, on the first pass of the first step.
    if (pass > 0 || Kind != cnProbe_I || !first)
        return kNoRowChanged;
    TSparseMatrix& g = *WorkSpace->Y;
    for (int k = 0; k < NumPhases; ++k) {
        const int32_t a = NodeIndex(k), b = NodeIndex(NumPhases + k), l = PhaseRow(k);
        g.SetValue(a, l, 1.0);
        g.SetValue(b, l, -1.0);
        g.SetValue(l, a, 1.0);
        g.SetValue(l, b, -1.0);
    }
    return 0;
}

void TSolverProbe::SetPhasors(int k, TComplex u, TComplex j) {
    if (Kind == cnProbe_V) {
        SetMagnitude(k, CAbs(u));
        SetAngle(k, Degrees(u));
        return;
    }
    SetMagnitude(k, CAbs(j));
    SetAngle(k, Degrees(j));
    // Half the product of voltage and conjugate current, as the phasors are peak values. With u =
    // (100, 0) and j = (0, -10), a lagging current, the active power is 0 and the reactive power
    // +500.
    SetActivePower(k, (u.Re * j.Re + u.Im * j.Im) / 2);
    SetReactivePower(k, (u.Im * j.Re - u.Re * j.Im) / 2);
}

void TSolverProbe::InitFromPhasors(const TCVector& v, double, double) {
    // A nonzero data 3 leaves the results alone here, so that a positive one can have them filled
    // from the captured cycle.
    if ((Kind != cnProbe_V && Kind != cnProbe_I) || !ProbeOption || std::fabs(GetData(3)) > 1e-12)
        return;
    for (int k = 1; k <= NumPhases; ++k) {
        const TComplex u = NodeComplex(v, k - 1);
        const int32_t row = Kind == cnProbe_I ? PhaseRow(k - 1) : -1;
        const TComplex j = row >= 0 && static_cast<std::size_t>(row) < v.size() ? v[static_cast<std::size_t>(row)]
                                                                                 : TComplex{};
        SetPhasors(k, u, j);
    }
}

void TSolverProbe::RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double, uint8_t mode) {
    const int n = NumPhases;
    int index = -1;
    const TVector* x = WorkSpace ? WorkSpace->X : nullptr;
    const TCVector* pv = WorkSpace ? WorkSpace->PhasorV : nullptr;
    // Mode 0 reads the time-domain solution; mode 1 reads the real part of the steady-state phasor
    // and the other modes its imaginary part. A negative row counts as 0.
    const auto pick = [&](int32_t row) -> double {
        if (row < 0)
            return 0;
        if (mode == 0)
            return x ? x->GetValue(row) : 0.0;
        if (!pv || static_cast<std::size_t>(row) >= pv->size())
            return 0;
        const TComplex z = (*pv)[static_cast<std::size_t>(row)];
        return mode == 1 ? z.Re : z.Im;
    };
    const auto diff = [&](int a, int b) { return pick(NodeIndex(a)) - pick(NodeIndex(b)); };
    if (addNames)
        ClearRecord();
    for (int p = 1; p <= n; ++p) {
        // A skipped phase takes no slot in the record, so the monitor flags and node indices must
        // be the same here as in the call that added the names.
        if (!GetMonitor(p) || NodeIndex(p - 1) < 0)
            continue;
        int other = p;
        if (Kind == cnProbe_D) {
            // Wraps around the phases: with three of them, phase 3 pairs with 1 when the option is
            // set, and phase 1 pairs with 3 when it is not.
            other = ProbeOption ? p + 1 : p - 1;
            if (other > n)
                other -= n;
            if (other <= 0)
                other += n;
        }
        if (addNames) {
            RecordBuffer().push_back(0.0f);
            std::string name;
            switch (Kind) {
            case cnProbe_V: name = "v: " + GetNodeName(p); break;
            case cnProbe_I: name = "i: " + GetNodeName(p) + "-" + GetNodeName(n + p); break;
            case cnProbe_B: name = "v: " + GetNodeName(p) + "-" + GetNodeName(n + p); break;
            case cnProbe_D: name = "v: " + GetNodeName(p) + "-" + GetNodeName(other); break;
            case cnProbe_M: name = "m: " + GetNodeName(p); break;
            case cnProbe_T: name = "t: " + GetNodeName(p); break;
            default: name = "x: " + GetNodeName(p); break;
            }
            if (names)
                names->push_back(name);
        }
        ++index;
        if (static_cast<std::size_t>(index) >= RecordBuffer().size())
            break;
        double value = 0;
        switch (Kind) {
        case cnProbe_V: value = pick(NodeIndex(p - 1)); break;
        case cnProbe_I: value = pick(PhaseRow(p - 1)); break;
        case cnProbe_B: value = diff(p - 1, n + p - 1); break;
        case cnProbe_D: value = diff(p - 1, other - 1); break;
        case cnProbe_M:
        case cnProbe_T: {
            const int32_t row = NodeIndex(p - 1);
            // Control signals are real, so the imaginary pass records 0.
            value = mode == 2 || row < 0 || !WorkSpace->Signals ? 0.0 : WorkSpace->Signals->GetValue(row);
            break;
        }
        default: break;
        }
        RecordBuffer()[static_cast<std::size_t>(index)] = static_cast<float>(value);
    }
    if (mode == 0 && (Kind == cnProbe_V || Kind == cnProbe_I) && ProbeOption && GetData(3) > 0)
        Capture(t);
}

void TSolverProbe::Capture(double t) {
    const double t3 = GetData(3);
    const double f = std::fabs(GetData(2)) <= 1e-12 ? 50.0 : GetData(2);
    const int n = NumPhases;
    if (t > t3 - 1 / f && SampleCount < 8) {
        const int m = SampleCount;
        // Sample times are an eighth of a period apart and end exactly at t3. At 50 Hz with t3 =
        // 0.1 s they run from 0.0825 s to 0.1 s in steps of 2.5 ms.
        const double c = t3 + ((m + 1) / 8.0 - 1) / f;
        const bool inWindow = t - PrevTime < c && c <= t;
        for (int j = 0; j < n; ++j) {
            const auto jj = static_cast<std::size_t>(j);
            const double v = NodeValue(*WorkSpace->X, j);
            const int32_t row = Kind == cnProbe_I ? PhaseRow(j) : -1;
            const double i = row >= 0 ? WorkSpace->X->GetValue(row) : 0.0;
            if (inWindow) {
                // Share of the step lying after the sample time: 0 takes the present value, 1 the
                // previous one. From 0.0824 s to 0.0826 s, a sample at 0.0825 s gets 0.5.
                const double w = (t - c) / (t - PrevTime);
                VoltageSamples[8 * jj + static_cast<std::size_t>(m)] = v + (PrevVoltage[jj] - v) * w;
                CurrentSamples[8 * jj + static_cast<std::size_t>(m)] = i + (PrevCurrent[jj] - i) * w;
            }
            // Kept up to date between samples too, since the next interpolation starts from the
            // step just before it.
            PrevVoltage[jj] = v;
            PrevCurrent[jj] = i;
        }
        // Once the count reaches 8 the outer condition stays false, so one cycle is captured.
        if (inWindow && ++SampleCount == 8) {
            const double phi = 2 * std::numbers::pi * f * t3;
            const auto phasor = [&](const std::vector<double>& s, std::size_t j) {
                const double* x = &s[8 * j];
                // Fundamental Fourier sums over the eight samples. Each term subtracts samples
                // half a period apart, which cancels a constant offset and the even harmonics.
                const double cc = ((x[6] - x[2]) - (x[4] - x[0])) / std::sqrt(2.0) + (x[7] - x[3]);
                const double ss = ((x[6] - x[2]) + (x[4] - x[0])) / std::sqrt(2.0) + (x[5] - x[1]);
                // Turning back by phi refers the angle to a cosine at t = 0 instead of t3.
                // Dividing by 4, half the sample count, gives the peak value.
                return TComplex{(cc * std::cos(phi) + ss * std::sin(phi)) / 4,
                                (ss * std::cos(phi) - cc * std::sin(phi)) / 4};
            };
            for (int j = 0; j < n; ++j)
                SetPhasors(j + 1, phasor(VoltageSamples, static_cast<std::size_t>(j)),
                           phasor(CurrentSamples, static_cast<std::size_t>(j)));
        }
    }
    // Updated on each call, also before the window opens, so the first interpolation knows the
    // true step length.
    PrevTime = t;
}

void TSolverProbe::StoreResults(int) {
    if ((Kind != cnProbe_V && Kind != cnProbe_I) || !Thread || !Thread->WriteBack)
        return;
    // A phase that got no phasor is written with the zeros it started from.
    for (int k = 1; k <= PhaseCount(); ++k)
        Thread->WriteBack->SetProbeValues(DrawComp, k, GetMagnitude(k), GetAngle(k), GetActivePower(k),
                                          GetReactivePower(k));
    Thread->WriteBack->UpdateProbeText(DrawComp);
}

} // namespace rz::solver
