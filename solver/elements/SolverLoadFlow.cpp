/*
 * Holds a bus at its specified power while the steady state is solved, then carries the result
 * into the time steps. StampPhasor comes first, because it sets ShuntImpedance and the starting
 * source phasors that the flow methods read. FlowStart then gives the first unknowns, FlowApply
 * writes trial values into the right-hand side, and FlowMismatch compares the solution with the
 * specified power. FlowFinish keeps the final phasors in Amplitude, Angle and Omega.
 * InitFromPhasors turns them into a current source, a load with history or values for a linked
 * source, which TimeStep runs on.
 */
#include "SolverLoadFlow.h"

#include "solver/Stamps.h"
#include "solver/elements/SolverSource.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

namespace rz::solver {

TSolverLoadFlow::TSolverLoadFlow(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverLoadFlowBus(run, comp, options) {
    UseArena("TSolverLoadFlow");
    const std::string name = BareSupportName(comp.SupportName);
    // Any name other than these two makes a load bus, type 0. Type 1 fixes the voltage magnitude
    // and P, type 2 the angle and Q.
    NonlinType = name == "LF_UP" ? 1 : (name == "LF_TQ" ? 2 : 0);
    // Three phases is the limit because Amplitude and Angle hold three values.
    NumPhases = std::clamp(RoundHalfEven(GetData(3)), 0, 3);
    // No more phases than the node has terminals.
    NumPhases = std::min(NumPhases, NodeCount());
    Phasors().assign(static_cast<std::size_t>(NumPhases), TComplex{});
    OwnSource = RoundHalfEven(GetData(4)) == 1;
    // The added references are the rows of the bus's own voltage sources. SourcePair looks for
    // them at the last NumPhases positions: with three terminals and three added references, phase
    // 1 has its node at position 1 and its row at 6 - 3 + 1 = 4.
    if (OwnSource && NonlinType != 0)
        for (int k = 0; k < NumPhases; ++k)
            AddOwnRef(std::make_unique<TNodeRef>(GetNodeName(k + 1), 2, this, std::string{}, 1));
    SetStateCount(3 * NumPhases);
    LoadFactors.UseArena(Arena());
    LoadFactors.assign(static_cast<std::size_t>(3 * NumPhases), 0.0);
    Dynamic = true;
}

bool TSolverLoadFlow::SourcePair(int k, const TSolverComp*& holder, int& node, int& row) const {
    // An own source goes before a linked one, and FlowFinish follows the same order. A negative
    // index of either position makes the pair unusable, which the callers see as false or as row
    // -1.
    if (OwnSource && BusType() != 0) {
        holder = this;
        node = k;
        row = NodeCount() - NumPhases + k;
    } else if (Linked) {
        holder = Linked;
        node = k;
        row = Linked->NodeCount() - Linked->NumPhases + k;
    } else {
        return false;
    }
    return holder->NodeIndex(node) >= 0 && holder->NodeIndex(row) >= 0;
}

bool TSolverLoadFlow::StampPhasor(TCSparseMatrix& y, TCVector& i, double, bool scan) {
    const double d1 = GetData(1), d2 = GetData(2), d5 = GetData(5), d6 = GetData(6);
    for (int k = 0; k < NumPhases; ++k) {
        if (BusType() == 0) {
            const double u0 = (d5 + d6) / 2;
            // The shunt that takes the specified power at the middle voltage u0, a peak value in
            // kV with the powers in MW and MVAr. Three phases, u0 = 100, d1 = -30 and d2 = 0 give
            // -3 * 5000 / -30 = 500 ohm, and 100 kV peak on 500 ohm takes 10 MW per phase. Power
            // is counted positive into the network, so a load has a negative d1.
            ShuntImpedance = TComplex{NumPhases * (-u0 * u0 / 2), 0} / TComplex{d1, -d2};
            if (!scan) {
                StampAdmittance(y, Node(k), -1, TComplex{1.0} / ShuntImpedance);
                continue;
            }
            // In a frequency scan a load is its R with its L or C, sized at
            // the power frequency, at the scan's; generation is a current
            // source, open at every frequency.
            if (d1 >= 0)
                continue;
            // An inductive reactance grows with the frequency and a capacitive one shrinks. At
            // three times the power frequency 12 ohm becomes 36 and -12 ohm becomes -4.
            const double ratio = NodeFrequency(k) / PowerFrequency(k);
            const TComplex z = ShuntImpedance;
            const double x = z.Im > 0 ? z.Im * ratio : (ratio > 0 ? z.Im / ratio : -1e24);
            StampAdmittance(y, Node(k), -1, TComplex{1.0} / TComplex{z.Re, x});
            continue;
        }
        // The quantity the flow is to find starts halfway between data 5 and 6: the angle of a
        // voltage bus, the magnitude of an angle bus. Limits of 100 and 140 kV start the source at
        // 120000 V. Later phases lag by 120 degrees each.
        const double magnitude = BusType() == 1 ? 1000 * d1 : 500 * (d5 + d6);
        const double degrees = (BusType() == 1 ? (d5 + d6) / 2 : d1) - 120.0 * k;
        const TSolverComp* holder = nullptr;
        int node = 0, row = 0;
        if (!SourcePair(k, holder, node, row))
            continue;
        const int32_t r = holder->NodeIndex(row);
        // The pair of ones ties the node's voltage to the right-hand side of the source row and
        // makes that row's unknown the source current. For a linked holder only the right-hand
        // side is set here.
        if (holder == this) {
            y.SetValue(NodeIndex(node), r, TComplex{1.0});
            y.SetValue(r, NodeIndex(node), TComplex{1.0});
        }
        if (static_cast<std::size_t>(r) < i.size())
            i[static_cast<std::size_t>(r)] = Polar(magnitude, degrees * kPi / 180);
    }
    return NumPhases > 0;
}

int TSolverLoadFlow::FlowPhases() const {
    int k = 0;
    if (BusType() == 0) {
        for (int p = 0; p < NumPhases; ++p)
            k += Node(p) >= 0 ? 1 : 0;
        return k;
    }
    const TSolverComp* holder = nullptr;
    int node = 0, row = 0;
    // Stopping at the first gap lets a source bus use the phase number as the index of its
    // unknown. A load bus may have gaps, and EachLoadPhase packs its unknowns instead.
    while (k < NumPhases && SourcePair(k, holder, node, row))
        ++k;
    return k;
}

int32_t TSolverLoadFlow::FlowRow(int k) const {
    const TSolverComp* holder = nullptr;
    int node = 0, row = 0;
    return SourcePair(k, holder, node, row) ? holder->NodeIndex(row) : -1;
}

int32_t TSolverLoadFlow::FlowNode(int k) const {
    const TSolverComp* holder = nullptr;
    int node = 0, row = 0;
    return SourcePair(k, holder, node, row) ? holder->NodeIndex(node) : -1;
}

double TSolverLoadFlow::PhasePower() const {
    // A voltage bus keeps its P in data 2, the item PhaseReactive reads as Q, so callers must ask
    // for just the quantity their bus type specifies.
    return (BusType() == 0 ? GetData(1) : GetData(2)) * 1e6 / std::max(NumPhases, 1);
}

double TSolverLoadFlow::PhaseReactive() const { return GetData(2) * 1e6 / std::max(NumPhases, 1); }

std::vector<int32_t> TSolverLoadFlow::FlowVoltageRows() const {
    std::vector<int32_t> rows;
    if (BusType() != 0)
        for (int k = 0; k < FlowPhases(); ++k)
            rows.push_back(FlowRow(k));
    return rows;
}

int TSolverLoadFlow::FlowUnknowns() const { return (BusType() == 0 ? 2 : 1) * FlowPhases(); }

namespace {

// The phases of a load bus on a node, in order.
template <class F>
void EachLoadPhase(int phases, const std::function<int32_t(int)>& node, F f) {
    // Unknowns are packed without gaps: if phases 0 and 2 are on nodes, they get at = 0 and 1, and
    // phase 2 uses x[2] and x[3]. FlowStart, FlowApply and FlowMismatch share this layout.
    int at = 0;
    for (int k = 0; k < phases; ++k)
        if (node(k) >= 0)
            f(k, at++);
}

} // namespace

void TSolverLoadFlow::FlowStart(const TCVector& v, const TCVector& i, double* x) const {
    if (BusType() != 0) {
        for (int k = 0; k < FlowPhases(); ++k) {
            const TComplex e = At(i, FlowRow(k));
            x[k] = BusType() == 1 ? CArg(e) : CAbs(e);
        }
        return;
    }
    // The current that gives the specified power at the first solution's
    // voltage, and the shunt's current at it.
    EachLoadPhase(NumPhases, [this](int k) { return Node(k); }, [&](int k, int at) {
        const TComplex vn = At(v, Node(k));
        // With peak phasors S = V * conj(I) / 2, hence I = 2 * conj(S) / conj(V). A dead node gets
        // no such current, which avoids a division by zero. At a voltage of magnitude u0 this
        // current and the shunt's cancel, so the injection starts near zero.
        const TComplex ig = CAbs(vn) > 0 ? TComplex{2 * PhasePower(), -2 * PhaseReactive()} / CConj(vn) : TComplex{};
        const TComplex it = ig + vn / ShuntImpedance;
        x[2 * at] = it.Re;
        x[2 * at + 1] = it.Im;
    });
}

void TSolverLoadFlow::FlowSteps(const double* x, double* h) const {
    if (BusType() == 1) {
        for (int k = 0; k < FlowPhases(); ++k)
            h[k] = 1e-7;
        return;
    }
    if (BusType() == 2) {
        for (int k = 0; k < FlowPhases(); ++k)
            h[k] = 1e-7 * std::max(std::fabs(x[k]), 1.0);
        return;
    }
    for (int a = 0; a < FlowUnknowns(); a += 2) {
        // The injection may be zero at the start, and the floor keeps the step from vanishing with
        // it. A current of 100 A gives a step of 1E-5 A for both parts.
        const double size = std::max(std::hypot(x[a], x[a + 1]), 1e-6);
        h[a] = h[a + 1] = 1e-7 * size;
    }
}

void TSolverLoadFlow::FlowApply(const double* x, TCVector& i) const {
    // The value replaces the entry instead of adding to it, so repeated trials do not pile up.
    const auto put = [&](int32_t row, TComplex z) {
        if (row >= 0 && static_cast<std::size_t>(row) < i.size())
            i[static_cast<std::size_t>(row)] = z;
    };
    if (BusType() == 1) {
        for (int k = 0; k < FlowPhases(); ++k)
            put(FlowRow(k), Polar(1000 * GetData(1), x[k]));
        return;
    }
    if (BusType() == 2) {
        for (int k = 0; k < FlowPhases(); ++k)
            put(FlowRow(k), Polar(x[k], (GetData(1) - 120.0 * k) * kPi / 180));
        return;
    }
    EachLoadPhase(NumPhases, [this](int k) { return Node(k); },
                  [&](int k, int at) { put(Node(k), TComplex{x[2 * at], x[2 * at + 1]}); });
}

void TSolverLoadFlow::FlowMismatch(const TCVector& v, const TCVector& i, double* r) const {
    if (BusType() != 0) {
        for (int k = 0; k < FlowPhases(); ++k) {
            // The current the source delivers into the node, and the power.
            const TComplex j = TComplex{} - At(v, FlowRow(k));
            const TComplex s = At(v, FlowNode(k)) * CConj(j);
            // Type 1 checks P and type 2 checks Q, one residual for each unknown. The result is
            // positive when the source delivers more than specified.
            r[k] = BusType() == 1 ? s.Re / 2 - PhasePower() : s.Im / 2 - PhaseReactive();
        }
        return;
    }
    EachLoadPhase(NumPhases, [this](int k) { return Node(k); }, [&](int k, int at) {
        // What the bus delivers is its injection less the shunt's current.
        const TComplex vn = At(v, Node(k));
        const TComplex ig = At(i, Node(k)) - vn / ShuntImpedance;
        const TComplex s = vn * CConj(ig);
        r[2 * at] = s.Re / 2 - PhasePower();
        r[2 * at + 1] = s.Im / 2 - PhaseReactive();
    });
}

double TSolverLoadFlow::FlowPower() const {
    const double q = BusType() == 1 ? 0.0 : std::fabs(PhaseReactive());
    const double p = BusType() == 2 ? 0.0 : std::fabs(PhasePower());
    return std::max(p, q);
}

std::string TSolverLoadFlow::FlowReport(const double* r) const {
    double p = 0, q = 0;
    if (BusType() == 0) {
        for (int a = 0; a < FlowUnknowns(); a += 2)
            p += r[a], q += r[a + 1];
    } else {
        for (int k = 0; k < FlowPhases(); ++k)
            (BusType() == 1 ? p : q) += r[k];
    }
    const auto mw = [](double w) { return ShortNumber(w / 1e6); };
    const std::string what = BusType() == 0 ? "P " + mw(p) + " MW, Q " + mw(q) + " MVAr"
                                            : (BusType() == 1 ? "P " + mw(p) + " MW" : "Q " + mw(q) + " MVAr");
    return Named() + " at node " + GetNodeName(1) + " " + what;
}

void TSolverLoadFlow::FlowFinish(const TCVector& v, const TCVector& i) {
    if (BusType() != 0) {
        for (int k = 0; k < FlowPhases() && k < 3; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            const TComplex e = At(i, FlowRow(k));
            Amplitude[kk] = CAbs(e);
            Angle[kk] = CArg(e);
            if (Linked && !(OwnSource && BusType() != 0) && kk < Linked->Phasors().size())
                Linked->Phasors()[kk] = TComplex{} - At(v, FlowRow(k));
        }
    } else {
        EachLoadPhase(NumPhases, [this](int k) { return Node(k); }, [&](int k, int) {
            const auto kk = static_cast<std::size_t>(k);
            const TComplex vn = At(v, Node(k));
            const TComplex it = At(i, Node(k));
            // The stored phasor of a load bus is the whole injection, shunt current included;
            // InitFromPhasors takes the shunt out later. The linked element gets the net current
            // at once.
            Amplitude[kk] = CAbs(it);
            Angle[kk] = CArg(it);
            if (Linked && kk < Linked->Phasors().size())
                Linked->Phasors()[kk] = it - vn / ShuntImpedance;
        });
    }
    Omega = 2 * kPi * PowerFrequency(-1);
}

void TSolverLoadFlow::InitFromPhasors(const TCVector& v, double omega, double dt) {
    if (Omega == 0)
        Omega = omega;
    // k2 turns reactances into the trapezoidal rule's resistances: k2 * x is 2L/dt for an
    // inductance and -x / k2 is dt/2C for a capacitance.
    const double k2 = 2 / (omega * dt);
    if (BusType() == 0 && GetData(1) < 0) {
        for (int k = 0; k < NumPhases; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            const TComplex vn = At(v, Node(k));
            const TComplex cur = Polar(Amplitude[kk], Angle[kk]);
            // The shunt current less the injection is what the load really draws, and vn over that
            // current is its equivalent impedance. The injection is thereby absorbed into the load
            // and is not run as a source.
            const TComplex zl = ShuntImpedance / (TComplex{1.0} - cur * ShuntImpedance / vn);
            const double r = zl.Re, x = zl.Im;
            if (std::fabs(r) <= 1e-12 && std::fabs(x) <= 1e-12)
                break;
            double g = 0, kf = 0, d = 0;
            if (x > 0) {
                // With R = 10 ohm, L = 0.1 H and dt = 1E-4 s, k2 * x is 2000, so g = 1/2010 and kf
                // = 1990. The factor d stays 0 and tells TimeStep that there is no capacitor.
                g = 1 / (r + k2 * x);
                kf = k2 * x - r;
            } else {
                g = 1 / (r - x / k2);
                kf = x / k2 - r;
                d = -x / k2;
            }
            LoadFactors[3 * kk] = g;
            LoadFactors[3 * kk + 1] = kf;
            LoadFactors[3 * kk + 2] = d;
            LogLine("Loadflow (PQ) impedance during transient at node " + GetNodeName(k + 1) + " R=" + General(r) +
                    " X=" + General(x));
            const TComplex ib = vn / zl;
            // The state is the current at t = 0, the history current that reproduces it from the
            // voltage, and the capacitor voltage. The last is taken one step before t = 0, because
            // the first TimeStep advances it by a step.
            State[3 * kk + 1] = ib.Re;
            State[3 * kk] = ib.Re - g * vn.Re;
            const TComplex before = vn * Polar(1.0, -omega * dt);
            State[3 * kk + 2] = x > 0 ? 0.0 : -x * (before / zl).Im;
        }
    } else if (BusType() == 0) {
        for (int k = 0; k < NumPhases; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            // In the time steps a generating bus has no shunt in the matrix, so the source takes
            // over the net current.
            const TComplex cur = Polar(Amplitude[kk], Angle[kk]) - At(v, Node(k)) / ShuntImpedance;
            Amplitude[kk] = CAbs(cur);
            Angle[kk] = CArg(cur);
        }
    } else if (Linked) {
        // A linked source runs on with the phasor its row holds.
        if (auto* source = dynamic_cast<TSolverSource*>(Linked))
            for (int k = 0; k < NumPhases && k < 3; ++k) {
                source->Amplitude[static_cast<std::size_t>(k)] = Amplitude[static_cast<std::size_t>(k)];
                source->Angle[static_cast<std::size_t>(k)] = Angle[static_cast<std::size_t>(k)];
            }
        if (Linked->Kind == TCompName::cnSM || Linked->Kind == TCompName::cnUM) {
            writeBack_ = Linked->DrawComp != nullptr;
            writeItem_ = Linked->Kind == TCompName::cnSM ? 21 : 35;
            writeAmplitude_ = Amplitude[0];
            writeAngle_ = Angle[0] * 180 / kPi;
        }
    }
}

int TSolverLoadFlow::TimeStep(bool first, int pass, double a, double b, double, bool&) {
    if (pass > 0)
        return kNoRowChanged;
    const double t = a * b;
    TVector& injections = *WorkSpace->B;
    TSparseMatrix& y = *WorkSpace->Y;
    int result = kNoRowChanged;
    if (BusType() != 0) {
        if (!OwnSource)
            return kNoRowChanged;
        // Its own rows run as sinusoidal sources of the corrected phasor.
        for (int k = 0; k < NumPhases; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            const int32_t node = Node(k);
            const int32_t row = NodeIndex(NodeCount() - NumPhases + k);
            if (row < 0)
                continue;
            if (first) {
                y.SetValue(node, row, 1.0);
                y.SetValue(row, node, 1.0);
                result = std::min(result, y.FactorPlace(row));
            }
            // Row and node were tied together in the first step, so later steps just renew the
            // source voltage on the right-hand side.
            injections.SetValue(row, Amplitude[kk] * std::cos(Omega * t + Angle[kk]));
        }
        return result;
    }
    if (GetData(1) >= 0) {
        if (Linked && Linked->LoadFlowRole != 0)
            return kNoRowChanged;
        for (int k = 0; k < NumPhases; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            InjectCurrent(injections, -1, Node(k), Amplitude[kk] * std::cos(Omega * t + Angle[kk]));
        }
        return kNoRowChanged;
    }
    const TVector& x = *WorkSpace->X;
    for (int k = 0; k < NumPhases; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const double g = LoadFactors[3 * kk], kf = LoadFactors[3 * kk + 1], d = LoadFactors[3 * kk + 2];
        const int32_t node = Node(k);
        if (first)
            StampConductance(y, node, -1, g);
        const double v = x.GetValue(node);
        const double iOld = State[3 * kk + 1];
        // The new current follows from the solved voltage and the old history, then the capacitor
        // voltage moves on by d times the sum of both currents, and from these comes the history
        // of the next step. The order matters: iOld must be read before the state is overwritten.
        // Without a capacitor h is g * (v + kf * i).
        const double i = g * v + State[3 * kk];
        State[3 * kk + 1] = i;
        const double vc = d == 0 ? 0.0 : State[3 * kk + 2] + (i + iOld) * d;
        State[3 * kk + 2] = vc;
        const double h = g * (v + kf * i - 2 * vc);
        State[3 * kk] = h;
        InjectCurrent(injections, node, -1, h);
    }
    return kNoRowChanged;
}

void TSolverLoadFlow::StoreResults(int) {
    if (!writeBack_ || !Thread || !Thread->WriteBack)
        return;
    TDrawingWriteBack& w = *Thread->WriteBack;
    // The single & makes both calls run even if the first value is refused, so the angle is still
    // offered to the drawing.
    const bool ok = w.SetMachineData(Linked->DrawComp, writeItem_, writeAmplitude_) &
                    w.SetMachineData(Linked->DrawComp, writeItem_ + 1, writeAngle_);
    if (!ok && Thread->Sink)
        Thread->Sink->Message("The load-flow result of machine " + Linked->Id +
                              " is outside the limits of its data and was not stored.");
}

} // namespace rz::solver
