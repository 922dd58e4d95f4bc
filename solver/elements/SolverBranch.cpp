#include "SolverBranch.h"

#include "common/ComponentName.h"
#include "solver/Stamps.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace rz::solver {
namespace {


} // namespace

using enum TCompName;

// A large circuit is mostly branches.
static_assert(sizeof(TSolverBranch) <= 296);

TSolverBranch::TSolverBranch(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, comp, options) {
    UseArena("TSolverBranch");
    if (Kind == cnRLC && BareSupportName(comp.SupportName) == "RLC_F" && GetData(4) > 0)
        nextFrequency_ = GetData(4);
    // A branch left out would make the run another circuit than the one
    // drawn.
    if (Kind == cnTACSIND || Kind == cnTACSCAP)
        throw ESolverError("The built-in solver has no model for component " +
                           common::ComponentHead(Id, BareSupportName(comp.SupportName)) + ": the run does not start.");
    Setup();
}

TSolverBranch::TSolverBranch(TRunContext& run, TCompName kind, int phases, std::vector<double> data, uint8_t output)
    : TSolverComp(run) {
    UseArena("TSolverBranch");
    Kind = kind;
    NumPhases = std::max(phases, 1);
    SetDataCount(static_cast<int>(data.size()));
    std::copy(data.begin(), data.end(), Data.begin());
    Output = output;
    Setup();
}

void TSolverBranch::TakeLibraryForm(TDrawnData& comp) {
    if (BareSupportName(comp.SupportName) != "RLC_D3")
        return;
    comp.Data.resize(9, 0.0);
    comp.DataNames.resize(9);
    for (std::size_t i = 3; i < 9; ++i) {
        comp.Data[i] = comp.Data[i % 3];
        comp.DataNames[i] = comp.DataNames[i % 3];
    }
}

std::size_t TSolverBranch::ConductanceCount() const {
    switch (Kind) {
    case cnIND_RP:
    case cnIND_I0:
        return 2;
    case cnRLC:
    case cnRLC_PHASOR:
    case cnPQU:
    case cnPQU_PHASOR:
        return 3;
    case cnRLC3:
    case cnRLCY3:
    case cnRLCD3:
        return 9;
    default:
        return 1;
    }
}

std::size_t TSolverBranch::StepDataCount() const {
    return Kind == cnCAP_RS ? 1 : (ThreeValueState() ? static_cast<std::size_t>(NumPhases) : 0);
}

void TSolverBranch::LayOutStep() {
    static_assert(sizeof(TStep) % sizeof(double) == 0 && alignof(TStep) <= alignof(double));
    const auto phases = static_cast<std::size_t>(NumPhases);
    const std::size_t states = ThreeValueState() ? 3 * phases : phases;
    const std::size_t room = ConductanceCount();
    // Rows take half a double each. A single-phase inductor or capacitor
    // fills one cache line exactly, so the block starts one.
    constexpr std::size_t kCacheLine = 64;
    double* block = Arena().Allocate<double>(sizeof(TStep) / sizeof(double) + phases + 2 * states + room +
                                                 StepDataCount(),
                                             kCacheLine);
    auto* step = new (block) TStep;
    step->WorkSpace = WorkSpace;
    step->Kind = Kind;
    step->ThreeValues = ThreeValueState();
    step->Phases = NumPhases;
    step->StateCount = static_cast<int32_t>(states);
    step->ConductanceRoom = static_cast<int32_t>(room);
    for (int k = 0; k < NumPhases; ++k) {
        step->Rows()[2 * k] = NodeIndex(k);
        step->Rows()[2 * k + 1] = NodeIndex(SecondTerminal(k));
    }
    State.Place(step->State(), states);
    OldState.Place(step->OldState(), states);
    Conductances.Place(step->Conductances(), room);
    stepData_.Place(step->Data(), StepDataCount());
    stepRecord_ = step;
}

void TSolverBranch::Setup() {
    Conductances.UseArena(Arena());
    stepData_.UseArena(Arena());
    LayOutStep();
    SetStateCount(ThreeValueState() ? 3 * NumPhases : NumPhases);
    Conductances.assign(ConductanceCount(), 0.0);
    Conductances.resize(1);
    stepData_.assign(StepDataCount(), 0.0);
    Admittances.assign(Thread->Lists, static_cast<std::size_t>(NumPhases), TComplex{});
    // A plain resistor has no history: the thread stamps it once; the
    // phasor-only branches leave the network after the steady state.
    Dynamic = Kind != cnRESISTOR && !PhasorOnly();
    Recorded = Output != 0;
}

bool TSolverBranch::PhasorOnly() const { return Kind == cnRLC_PHASOR || Kind == cnPQU_PHASOR; }

bool TSolverBranch::ThreePhaseKind() const { return Kind == cnRLC3 || Kind == cnRLCY3 || Kind == cnRLCD3; }

bool TSolverBranch::ThreeValueState() const { return Kind == cnRLC || Kind == cnPQU || ThreePhaseKind(); }

bool TSolverBranch::LeftOut() const { return Kind == cnTACSIND || Kind == cnTACSCAP; }

int TSolverBranch::SecondTerminal(int k) const {
    switch (Kind) {
    case cnRLC3:
        return k + 3;
    case cnRLCY3:
        return 3;
    case cnRLCD3:
        return (k + 1) % 3;
    default:
        return k + NumPhases;
    }
}

double TSolverBranch::Omega(int k) const { return 2 * std::numbers::pi * NodeFrequency(k); }

TComplex TSolverBranch::Inverse(TComplex z) const {
    if (z.Re == 0 && z.Im == 0)
        Fail("Zero impedance");
    return TComplex{1.0} / z;
}

void TSolverBranch::PrepareRlc(int k, double r, double l, double c) {
    const double dt = Dt();
    const std::size_t at = ThreePhaseKind() ? static_cast<std::size_t>(3 * k) : 0;
    const double w = Omega(k);
    TComplex z;
    if (c != 0) {
        Conductances[at] = 1 / (r + 2 * l / dt + dt / (2 * c));
        Conductances[at + 1] = 2 * l / dt - r - dt / (2 * c);
        Conductances[at + 2] = dt / (2 * c);
        z = TComplex{r, w * l - 1 / (w * c)};
    } else {
        Conductances[at] = 1 / (r + 2 * l / dt);
        Conductances[at + 1] = 2 * l / dt - r;
        Conductances[at + 2] = 0;
        z = TComplex{r, w * l};
    }
    Admittances[static_cast<std::size_t>(k)] = DcSolve() ? TComplex{} : Inverse(z);
}

void TSolverBranch::Prepare() {
    const double dt = Dt();
    const int n = NumPhases;
    auto y = [&](int k) -> TComplex& { return Admittances[static_cast<std::size_t>(k)]; };
    switch (Kind) {
    case cnRESISTOR:
    case cnRINF: {
        const double r = GetData(1);
        if (r == 0)
            Fail("Zero resistance");
        Conductances.assign(1, 1 / r);
        for (int k = 0; k < n; ++k)
            y(k) = TComplex{1 / r, 0};
        break;
    }
    case cnIND_RP:
    case cnIND_I0: {
        const double l = GetData(1);
        if (l == 0)
            Fail("Zero inductance");
        const double kp = Kind == cnIND_RP ? GetData(2) : 0.0;
        const double gl = dt / (2 * l);
        Conductances.assign(2, gl);
        if (kp != 0)
            Conductances[0] = gl * (1 / kp + 1);
        // A short for direct current, which that solution takes as one.
        for (int k = 0; k < n; ++k)
            y(k) = DcSolve() ? TComplex{} : TComplex{kp != 0 ? gl / kp : 0.0, -1 / (Omega(k) * l)};
        break;
    }
    case cnCAP_RS:
    case cnCAP_U0: {
        const double c = GetData(1);
        const double ks = Kind == cnCAP_RS ? GetData(2) : 0.0;
        Conductances.assign(1, (2 * c / dt) / (ks + 1));
        // The damping resistor Ks*dt/(2C) is in series in the time loop, and
        // the start history takes the damped current: the steady state is of
        // the same branch, jwC/(1 + ja) with a = Ks*w*dt/2, so that the run
        // starts where the network already is.
        for (int k = 0; k < n; ++k) {
            const double a = ks * Omega(k) * dt / 2;
            y(k) = TComplex{0, Omega(k) * c} / TComplex{1, a};
        }
        break;
    }
    case cnRLC:
    case cnRLC_PHASOR:
        Conductances.assign(3, 0.0);
        for (int k = 0; k < n; ++k)
            PrepareRlc(k, GetData(1), GetData(2), GetData(3));
        break;
    case cnRLC3:
    case cnRLCY3:
    case cnRLCD3:
        Conductances.assign(9, 0.0);
        for (int k = 0; k < n && k < 3; ++k)
            PrepareRlc(k, GetData(3 * k + 1), GetData(3 * k + 2), GetData(3 * k + 3));
        break;
    case cnPQU:
    case cnPQU_PHASOR: {
        Conductances.assign(3, 0.0);
        const double p = GetData(1);
        const double q = GetData(2);
        const double u = GetData(3);
        pqEmpty_ = NearZero(p) && NearZero(q);
        if (pqEmpty_)
            break;
        // P and Q are what the load takes at the power frequency of its
        // network: its L and C are fixed there, and a solution at another
        // frequency (a scan, a harmonic) takes their reactances at its own.
        const double w = 2 * std::numbers::pi * PowerFrequency(-1);
        pqK_ = u * u / (p * p + q * q);
        const double r = p * pqK_;
        const double l = q > 0 ? q * pqK_ / w : 0.0;
        const double c = (q < 0 || std::isnan(q)) ? -1 / (pqK_ * q * w) : 0.0;
        for (int k = 0; k < n; ++k) {
            const double wk = Omega(k);
            TComplex z;
            if (NearZero(c)) {
                Conductances[0] = 1 / (2 * l / dt + r);
                Conductances[1] = 2 * l / dt - r;
                Conductances[2] = 0;
                z = TComplex{r, wk * l};
            } else {
                Conductances[0] = 1 / (2 * l / dt + r + dt / (2 * c));
                Conductances[1] = 2 * l / dt - r - dt / (2 * c);
                Conductances[2] = dt / (2 * c);
                z = TComplex{r, wk * l - 1 / (wk * c)};
            }
            y(k) = DcSolve() ? TComplex{} : Inverse(z);
        }
        break;
    }
    case cnTACSIND:
    case cnTACSCAP:
        // Left out of the run, which goes on without them.
        if (!noModelWarned_)
            LogWarning("Component " + common::IdOrNoId(Id) + " of kind " + LibraryName() +
                       " has no model in the built-in solver and is left out.");
        noModelWarned_ = true;
        break;
    default:
        break;
    }
    // A phasor-only branch is part of the steady state alone, as the help
    // and the engine have it: no conductance stays for the time loop.
    if (PhasorOnly())
        std::fill(Conductances.begin(), Conductances.end(), 0.0);
    // The step block takes the rows of both ends of every phase as they are
    // now; a block that no longer holds the values (they were resized, or
    // the kind changed) is laid out anew.
    TStep* step = &Step();
    if (State.data() != step->State() || OldState.data() != step->OldState() ||
        Conductances.data() != step->Conductances() || stepData_.data() != step->Data() || step->Phases != n ||
        step->Kind != Kind) {
        LayOutStep();
        step = &Step();
    }
    step->WorkSpace = WorkSpace;
    for (int k = 0; k < n; ++k) {
        step->Rows()[2 * k] = NodeIndex(k);
        step->Rows()[2 * k + 1] = NodeIndex(SecondTerminal(k));
    }
    if (Kind == cnCAP_RS)
        stepData_[0] = GetData(2);
    else if (ThreeValueState())
        for (int k = 0; k < n; ++k)
            stepData_[static_cast<std::size_t>(k)] =
                (Kind == cnPQU ? GetData(2) > 0 : GetData(ThreePhaseKind() ? 3 * k + 3 : 3) == 0) ? 1.0 : 0.0;
    // No inf or NaN may reach a matrix: a failing division ends the run here.
    for (double g : Conductances)
        if (!std::isfinite(g))
            Fail("Invalid branch data");
    for (const TComplex& a : Admittances)
        if (!std::isfinite(a.Re) || !std::isfinite(a.Im))
            Fail("Invalid branch data");
}

TSolverBranch::TDcForm TSolverBranch::DcForm(int k, double& g) const {
    g = 0;
    // R, L and C of an RLC-type phase.
    const auto series = [&](double r, double c) {
        if (c != 0)
            return TDcForm::kOpen;
        if (r != 0) {
            g = 1 / r;
            return TDcForm::kConductance;
        }
        return TDcForm::kShort;
    };
    switch (Kind) {
    case cnRESISTOR:
    case cnRINF:
        g = 1 / GetData(1);
        return TDcForm::kConductance;
    case cnIND_RP:
    case cnIND_I0:
        return TDcForm::kShort;
    case cnRLC:
    case cnRLC_PHASOR:
        return series(GetData(1), GetData(3));
    case cnRLC3:
    case cnRLCY3:
    case cnRLCD3:
        return series(GetData(3 * k + 1), GetData(3 * k + 3));
    case cnPQU:
    case cnPQU_PHASOR: {
        if (pqEmpty_)
            return TDcForm::kOpen;
        const double q = GetData(2);
        return series(GetData(1) * pqK_, q < 0 || std::isnan(q) ? 1.0 : 0.0);
    }
    default:
        return TDcForm::kOpen;
    }
}

double TSolverBranch::DcCurrent(const TCVector& v, int k) const {
    double g = 0;
    switch (DcForm(k, g)) {
    case TDcForm::kConductance:
        return g * ComplexBranchVoltage(v, NodeIndex(k), Kind == cnRINF ? -1 : NodeIndex(SecondTerminal(k))).Re;
    case TDcForm::kShort: {
        const int32_t row = WorkSpace->DcRowsOf(this);
        return row < 0 ? 0.0 : At(v, row + k).Re;
    }
    case TDcForm::kOpen:
        break;
    }
    return 0;
}

bool TSolverBranch::StampPhasor(TCSparseMatrix& y, TCVector& in, double freq, bool scan) {
    Prepare();
    if (DcSolve()) {
        // Direct current: a conductance, or a short with its current as an
        // unknown of its own, or nothing.
        for (int k = 0; k < NumPhases; ++k) {
            double g = 0;
            const int32_t a = NodeIndex(k), b = Kind == cnRINF ? -1 : NodeIndex(SecondTerminal(k));
            switch (DcForm(k, g)) {
            case TDcForm::kConductance:
                StampAdmittance(y, a, b, TComplex{g, 0});
                break;
            case TDcForm::kShort:
                StampShort(y, a, b, WorkSpace->TakeDcRows(this, NumPhases) + k);
                break;
            case TDcForm::kOpen:
                break;
            }
        }
        in.resize(std::max(in.size(), static_cast<std::size_t>(y.Dim())));
        return false;
    }
    if (scan && nextFrequency_ > 0 && freq >= nextFrequency_) {
        for (int k = 0; k < NumPhases; ++k)
            PrepareRlc(k, GetData(5), GetData(6), GetData(7));
    }
    switch (Kind) {
    case cnRESISTOR: case cnRINF: case cnIND_RP: case cnIND_I0: case cnCAP_RS: case cnCAP_U0: case cnRLC:
    case cnRLC_PHASOR: case cnPQU: case cnPQU_PHASOR: case cnRLC3: case cnRLCY3: case cnRLCD3:
        break;
    default:
        return false;
    }
    for (int k = 0; k < NumPhases; ++k) {
        const int32_t b = Kind == cnRINF ? -1 : NodeIndex(SecondTerminal(k));
        StampAdmittance(y, NodeIndex(k), b, Admittances[static_cast<std::size_t>(k)]);
    }
    return false;
}

void TSolverBranch::InitFromPhasors(const TCVector& v, double, double dt) {
    if (Kind == cnPQU && pqEmpty_)
        return;
    const bool dc = DcSolve();
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const TComplex dv = ComplexBranchVoltage(v, NodeIndex(k), NodeIndex(SecondTerminal(k)));
        // For direct current the current the solution gave: a short's has no
        // admittance form.
        const TComplex yk = dc ? TComplex{} : Admittances[kk];
        const TComplex ik = dc ? TComplex{DcCurrent(v, k), 0} : yk * dv;
        const double w = Omega(k);
        switch (Kind) {
        case cnIND_RP: {
            // The history is the inductor's alone: the damping resistor
            // beside it has none, and its current counted in would stay in
            // the inductor as a constant offset.
            const TComplex il = dc ? ik : TComplex{0, -1 / (w * GetData(1))} * dv;
            State[kk] = il.Re - Conductances[1] * dv.Re;
            break;
        }
        case cnIND_I0:
            State[kk] = GetData(2) - Conductances[0] * dv.Re;
            break;
        case cnCAP_RS: {
            const double c = GetData(1);
            const double ks = GetData(2);
            const double a = ks * w * dt / 2;
            State[kk] = c * (ks * w * w * dt / 2 * dv.Re - w * dv.Im) / (1 + a * a) - Conductances[0] * dv.Re;
            break;
        }
        case cnCAP_U0:
            State[kk] = GetData(4) - Conductances[0] * dv.Re;
            break;
        case cnRLC:
        case cnPQU:
        case cnRLC3:
        case cnRLCY3:
        case cnRLCD3: {
            const std::size_t at = ThreePhaseKind() ? 3 * kk : 0;
            const std::size_t s = 3 * kk;
            State[s] = ik.Re - Conductances[at] * dv.Re;
            if (dc) {
                // The current a step before is the same; a capacitor holds
                // the whole branch voltage.
                double g = 0;
                State[s + 1] = ik.Re;
                State[s + 2] = DcForm(k, g) == TDcForm::kOpen ? dv.Re : 0.0;
                break;
            }
            const TComplex back = yk * (dv * TComplex{std::cos(w * dt), -std::sin(w * dt)});
            State[s + 1] = back.Re;
            double m = 0;
            if (Kind == cnPQU)
                m = GetData(2) < 0 ? -1 / (pqK_ * GetData(2)) : 0.0;
            else
                m = w * GetData(ThreePhaseKind() ? 3 * k + 3 : 3);
            State[s + 2] = NearZero(m) ? 0.0 : back.Im / m;
            break;
        }
        default:
            break;
        }
    }
}

bool TSolverBranch::SteadyStateValues(std::vector<std::span<double>>& values) {
    if (Kind == cnIND_I0 || Kind == cnCAP_U0)
        return false;
    values.emplace_back(State.data(), State.size());
    return true;
}

TSolverComp::TEnergyRole TSolverBranch::EnergyRole() const {
    // The phasor-only kinds take no part in the time loop.
    if (PhasorOnly() || LeftOut())
        return TEnergyRole::kPassive;
    bool negative = false;
    switch (Kind) {
    case cnRESISTOR:
    case cnRINF:
    case cnRLC:
        negative = GetData(1) < 0;
        break;
    case cnIND_RP:
        // The damping resistor Kp 2L/dt, and the capacitor's Ks dt/(2C).
        negative = GetData(1) * GetData(2) < 0;
        break;
    case cnCAP_RS:
        negative = GetData(1) * GetData(2) < 0;
        break;
    case cnRLC3:
    case cnRLCY3:
    case cnRLCD3:
        for (int k = 0; k < 3; ++k)
            negative = negative || GetData(3 * k + 1) < 0;
        break;
    case cnPQU:
        negative = GetData(1) < 0;
        break;
    default:
        break;
    }
    return negative ? TEnergyRole::kWatched : TEnergyRole::kPassive;
}

double TSolverBranch::AbsorbedPower() const {
    if (!WorkSpace || !WorkSpace->X)
        return 0;
    // Per phase i v, i = G v + h (PhaseCurrent), with v read once.
    const TVector& x = *WorkSpace->X;
    const bool three = ThreeValueState();
    double p = 0;
    for (int k = 0; k < NumPhases; ++k) {
        const double v = NodeVoltageDiff(x, k, SecondTerminal(k));
        const auto at = static_cast<std::size_t>(three ? 3 * k : k);
        p += (Conductance(k) * v + (at < State.size() ? State[at] : 0.0)) * v;
    }
    return p;
}

double TSolverBranch::HeldEnergy() const {
    // Each store's magnitude: the energy a branch of positive values would
    // hold in the same state, which bounds what this one can give back.
    double e = 0;
    for (int k = 0; k < NumPhases; ++k) {
        double l = 0, c = 0;
        switch (Kind) {
        case cnIND_RP:
        case cnIND_I0:
            l = GetData(1);
            break;
        case cnCAP_RS:
        case cnCAP_U0:
            c = GetData(1);
            break;
        case cnRLC:
            l = GetData(2), c = GetData(3);
            break;
        case cnRLC3:
        case cnRLCY3:
        case cnRLCD3:
            l = GetData(3 * k + 2), c = GetData(3 * k + 3);
            break;
        case cnPQU: {
            const double q = GetData(2);
            const double w = 2 * std::numbers::pi * PowerFrequency(-1);
            l = q > 0 ? q * pqK_ / w : 0.0;
            c = q < 0 ? -1 / (pqK_ * q * w) : 0.0;
            break;
        }
        default:
            break;
        }
        const double i = PhaseCurrent(k);
        const double v = ThreeValueState() ? State[static_cast<std::size_t>(3 * k + 2)]
                         : WorkSpace && WorkSpace->X ? NodeVoltageDiff(*WorkSpace->X, k, SecondTerminal(k))
                                                     : 0.0;
        e += std::fabs(l) * i * i / 2 + (std::isfinite(c) ? std::fabs(c) * v * v / 2 : 0.0);
    }
    return e;
}

double TSolverBranch::Conductance(int k) const {
    return ThreePhaseKind() ? Conductances[static_cast<std::size_t>(3 * k)] : Conductances[0];
}

double TSolverBranch::PhaseCurrent(int k) const {
    const double v = WorkSpace && WorkSpace->X ? NodeVoltageDiff(*WorkSpace->X, k, SecondTerminal(k)) : 0.0;
    const double h = ThreeValueState() ? State[static_cast<std::size_t>(3 * k)]
                                       : (static_cast<std::size_t>(k) < State.size() ? State[static_cast<std::size_t>(k)] : 0.0);
    return Conductance(k) * v + h;
}

// Only the step block is read here: a large circuit steps through the
// blocks of its branches, not through their objects.
void TSolverBranch::StepOne(TStep& s, bool first) {
    double* const state = s.State();
    const double* const g = s.Conductances();
    const double* const data = s.Data();
    // One or three values for most branches: a call to copy them would
    // cost more than the copy.
    double* const old = s.OldState();
    if (s.StateCount == 1)
        old[0] = state[0];
    else if (s.StateCount == 3)
        old[0] = state[0], old[1] = state[1], old[2] = state[2];
    else
        std::copy_n(state, s.StateCount, old);
    const TVector& x = *s.WorkSpace->X;
    TVector& injections = *s.WorkSpace->B;
    const bool threePhaseKind = s.Kind == cnRLC3 || s.Kind == cnRLCY3 || s.Kind == cnRLCD3;
    for (int k = 0; k < s.Phases; ++k) {
        const int32_t a = s.Rows()[2 * k];
        const int32_t b = s.Rows()[2 * k + 1];
        const double v = x.GetValue(a) - x.GetValue(b);
        double* h = s.ThreeValues ? &state[3 * k] : &state[k];
        switch (s.Kind) {
        case cnIND_RP:
        case cnIND_I0:
            *h += 2 * v * g[1];
            break;
        case cnCAP_RS: {
            // Undamped, the divisions are by 1, which changes no bit:
            // skipping them spares most of a capacitor's step.
            const double ks = data[0];
            if (ks == 0)
                *h = -*h - 2 * v * g[0];
            else
                *h = *h * (ks - 1) / (ks + 1) - 2 * v * g[0] / (ks + 1);
            break;
        }
        case cnCAP_U0:
            *h = -*h - 2 * v * g[0];
            break;
        case cnRLC:
        case cnPQU:
        case cnRLC3:
        case cnRLCY3:
        case cnRLCD3: {
            const std::size_t at = s.Kind == cnRLC || s.Kind == cnPQU ? 0 : static_cast<std::size_t>(3 * k);
            const double gk = g[at];
            const double kk = g[at + 1];
            const double d = g[at + 2];
            double& i = h[1];
            double& vc = h[2];
            const double iOld = i;
            i = gk * v + *h;
            const bool noCap = data[k] != 0;
            vc = noCap ? 0.0 : vc + (i + iOld) * d;
            *h = gk * (v + kk * i - 2 * vc);
            break;
        }
        default:
            break;
        }
        InjectCurrent(injections, a, b, *h);
        if (first)
            StampConductance(*s.WorkSpace->Y, a, b, threePhaseKind ? g[3 * k] : g[0]);
    }
}

int TSolverBranch::TimeStep(bool first, int pass, double, double, double, bool&) {
    if (pass > 0)
        return kNoRowChanged;
    StepOne(Step(), first);
    return kNoRowChanged;
}

void TSolverBranch::StepBlocks(TStepRecord* const* blocks, std::size_t n, bool first) {
    // The blocks of a large circuit come from memory: asking for the ones a
    // few branches ahead hides the wait for each.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(blocks[i + kAhead]);
        StepOne(*static_cast<TStep*>(blocks[i]), first);
    }
}

void TSolverBranch::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double dt, uint8_t mode) {
    if (Output == 0)
        return;
    if (addNames)
        ClearRecord();
    int n = 0;
    for (int k = 0; k < NumPhases; ++k) {
        double v = 0;
        double i = 0;
        if (mode == 0) {
            v = NodeVoltageDiff(*WorkSpace->X, k, SecondTerminal(k));
            i = PhaseCurrent(k);
            // At t = 0 the solution is the steady state, which a phasor-only
            // branch is part of.
            if (PhasorOnly() && addNames && WorkSpace->PhasorV)
                i = (Admittances[static_cast<std::size_t>(k)] *
                     ComplexBranchVoltage(*WorkSpace->PhasorV, NodeIndex(k), NodeIndex(SecondTerminal(k))))
                        .Re;
        } else {
            const TComplex dv =
                ComplexBranchVoltage(*WorkSpace->PhasorV, NodeIndex(k), NodeIndex(SecondTerminal(k)));
            const TComplex ik = Admittances[static_cast<std::size_t>(k)] * dv;
            v = mode == 1 ? dv.Re : dv.Im;
            i = mode == 1 ? ik.Re : ik.Im;
        }
        RecordBranchOutput(n, k + 1, i, v, dt, names, addNames, mode != 0, SecondTerminal(k) + 1);
        ++n;
    }
}

void TSolverBranch::ReportPhasors(const TCVector& v, double) {
    for (int k = 0; k < NumPhases; ++k) {
        const int m = SecondTerminal(k);
        const TComplex dv = NodeComplex(v, k) - NodeComplex(v, m);
        const TComplex y = Admittances[static_cast<std::size_t>(k)];
        const TComplex i = DcSolve() ? TComplex{DcCurrent(v, k), 0} : y * dv;
        WriteBranchPhasors(v, i, TComplex{} - i, k, m);
    }
}

// The restart after a change of the network. Per phase the run keeps five
// values: what the phase keeps (0 none, 1 its inductor's current, 2 its
// capacitor's voltage), that value, and the history before the last
// accepted change, the accepted one and the one proposed.
namespace {
enum : int { kKeepNothing = 0, kKeepCurrent = 1, kKeepVoltage = 2 };
constexpr int kSlots = 5;
int Keeps(const double* slots) { return static_cast<int>(slots[0]); }
} // namespace

int TSolverBranch::RestartKind(int k) const {
    const auto rlc = [](double l, double c) { return l != 0 ? kKeepCurrent : c != 0 ? kKeepVoltage : kKeepNothing; };
    switch (Kind) {
    case cnIND_RP:
    case cnIND_I0:
        return kKeepCurrent;
    case cnCAP_RS:
    case cnCAP_U0:
        return kKeepVoltage;
    case cnRLC:
        return rlc(GetData(2), GetData(3));
    case cnRLC3:
    case cnRLCY3:
    case cnRLCD3:
        return rlc(GetData(3 * k + 2), GetData(3 * k + 3));
    case cnPQU: {
        if (pqEmpty_)
            return kKeepNothing;
        const double q = GetData(2);
        return q > 0 ? kKeepCurrent : (q < 0 || std::isnan(q)) ? kKeepVoltage : kKeepNothing;
    }
    default:
        return kKeepNothing;
    }
}

double& TSolverBranch::History(int k) {
    return ThreeValueState() ? State[static_cast<std::size_t>(3 * k)] : State[static_cast<std::size_t>(k)];
}

double TSolverBranch::InductorConductance(int k) const {
    // A damped inductor's companion holds its parallel resistor as well.
    return Kind == cnIND_RP || Kind == cnIND_I0 ? Conductances[1] : Conductance(k);
}

double TSolverBranch::CapacitorSeriesR(int k) const {
    switch (Kind) {
    case cnCAP_U0:
        return 0;
    case cnCAP_RS:
        return GetData(2) * Dt() / (2 * GetData(1));
    default: {
        // R-C: G = 1/(R + Δt/2C).
        const std::size_t at = ThreePhaseKind() ? static_cast<std::size_t>(3 * k) : 0;
        return 1 / Conductances[at] - Conductances[at + 2];
    }
    }
}

int TSolverBranch::RestartSlots(bool start) const {
    // At the start only an inductor given its own initial current differs
    // from the steady state the run starts from.
    if (start && Kind != cnIND_I0)
        return 0;
    for (int k = 0; k < NumPhases; ++k)
        if (RestartKind(k) != kKeepNothing)
            return kSlots * NumPhases;
    return 0;
}

void TSolverBranch::RestartBegin(const TVector& x, double* slots, bool start) {
    for (int k = 0; k < NumPhases; ++k) {
        double* s = slots + kSlots * k;
        const int kind = RestartKind(k);
        s[0] = kind;
        if (kind == kKeepNothing)
            continue;
        const double v = NodeVoltageDiff(x, k, SecondTerminal(k));
        double h = History(k);
        if (start) {
            // The steady state carries the phasor current; the inductor
            // starts from its own.
            const TComplex dv = ComplexBranchVoltage(*WorkSpace->PhasorV, NodeIndex(k), NodeIndex(SecondTerminal(k)));
            h = (Admittances[static_cast<std::size_t>(k)] * dv).Re - Conductance(k) * dv.Re;
            s[1] = GetData(2);
        } else if (kind == kKeepCurrent) {
            s[1] = InductorConductance(k) * v + h;
        } else if (ThreeValueState()) {
            // The capacitor's voltage at the instant: the step's rule from
            // the values one step before.
            const std::size_t at = ThreePhaseKind() ? static_cast<std::size_t>(3 * k) : 0;
            const double i = Conductance(k) * v + h;
            s[1] = State[static_cast<std::size_t>(3 * k + 2)] +
                   (i + State[static_cast<std::size_t>(3 * k + 1)]) * Conductances[at + 2];
        } else {
            s[1] = v - CapacitorSeriesR(k) * (Conductance(k) * v + h);
        }
        s[2] = s[3] = s[4] = h;
    }
}

double TSolverBranch::RestartCorrect(const TVector& x, double* slots, TVector& d) {
    double largest = 0;
    for (int k = 0; k < NumPhases; ++k) {
        double* s = slots + kSlots * k;
        if (Keeps(s) == kKeepNothing)
            continue;
        const double v = NodeVoltageDiff(x, k, SecondTerminal(k));
        const double g = Conductance(k);
        const double h = s[3];
        if (Keeps(s) == kKeepCurrent) {
            // The inductor carries its current whatever its voltage.
            s[4] = s[1] - InductorConductance(k) * v;
        } else {
            // The capacitor holds its voltage whatever its current.
            const double i = g * v + h;
            s[4] = i - g * (CapacitorSeriesR(k) * i + s[1]);
        }
        InjectCurrent(d, NodeIndex(k), NodeIndex(SecondTerminal(k)), s[4] - h);
        largest = std::max(largest, std::fabs(s[4] - h));
    }
    return largest;
}

void TSolverBranch::RestartAccept(double* slots) {
    for (int k = 0; k < NumPhases; ++k) {
        double* s = slots + kSlots * k;
        s[2] = s[3];
        s[3] = s[4];
    }
}

void TSolverBranch::RestartRevert(double* slots) {
    for (int k = 0; k < NumPhases; ++k) {
        double* s = slots + kSlots * k;
        s[3] = s[4] = s[2];
    }
}

void TSolverBranch::RestartEnd(const TVector& x, double* slots, TVector& b, bool formed) {
    for (int k = 0; k < NumPhases; ++k) {
        const double* s = slots + kSlots * k;
        if (Keeps(s) == kKeepNothing)
            continue;
        const double h = s[3];
        const double v = NodeVoltageDiff(x, k, SecondTerminal(k));
        if (formed) {
            // Only the inductors of the start: the step's history from the
            // restart solution, its change into the injections.
            const auto kk = static_cast<std::size_t>(k);
            const double before = State[kk];
            OldState[kk] = h;
            State[kk] = h + 2 * v * InductorConductance(k);
            InjectCurrent(b, NodeIndex(k), NodeIndex(SecondTerminal(k)), State[kk] - before);
            continue;
        }
        if (!ThreeValueState()) {
            History(k) = h;
            continue;
        }
        // The step's rule advances the capacitor over the step before with
        // the current it finds: its value is set so that the capacitor
        // arrives at the voltage it had.
        const auto at = ThreePhaseKind() ? static_cast<std::size_t>(3 * k) : 0;
        const auto kk = static_cast<std::size_t>(3 * k);
        const double d = Conductances[at + 2];
        const double iBefore = State[kk + 1];
        const double vc = Keeps(s) == kKeepVoltage ? s[1] : State[kk + 2] + (s[1] + iBefore) * d;
        const double i = Conductance(k) * v + h;
        State[kk] = h;
        if (stepData_[static_cast<std::size_t>(k)] == 0)
            State[kk + 2] = vc - (i + iBefore) * d;
    }
}

} // namespace rz::solver
