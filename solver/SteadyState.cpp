#include "solver/SteadyState.h"

#include "common/CardField.h"
#include "solver/ElementMath.h"
#include "solver/LoadFlow.h"
#include "solver/SolutionCheck.h"
#include "solver/elements/SolverSource.h"
#include "solver/tacs/SolverTACS.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace rz::solver {
namespace {

// A frequency low enough to tell where a node without a path for direct
// current is taken by the network towards it: the charge the capacitors
// around it share.
constexpr double kTowardsDc = 1e-5;
// A repaired row of the direct-current solution whose equation the repair
// leaves off by more than this part of its terms has no solution: the
// current or charge there grows without end.
constexpr double kDcInconsistent = 1e-6;
// A node without a path whose value towards direct current is above this
// part of the solution's largest is charged by it: its charge before t = 0
// is not the network's to fix.
constexpr double kDcCharged = 1e-6;

std::string Hertz(double f) { return f == 0 ? std::string("direct current") : GeneralFloat(f) + " Hz"; }

std::string Listed(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
    return list;
}

} // namespace

void TSteadyState::FindSubnetworks() {
    const int32_t n = net_.PhasorDim;
    TUniqueIdxList all(n);
    TUniqueIdxList current(n);
    int32_t i = 0;
    int k = 0;
    while (i < n) {
        net_.PhasorY->CollectConnected(current, i);
        if (current.Count() == 0) {
            host_.Message("Empty starting row in matrix.");
            host_.Line("Empty starting row in matrix.");
            break;
        }
        // The starting row belongs to its subnetwork even when no column of
        // the subnetwork leads back to it.
        current.Add(i);
        if (current.Count() < n) {
            for (int32_t c = 0; c < current.Count(); ++c) {
                const int32_t row = current.Get(c);
                if (row >= 0 && static_cast<std::size_t>(row) < net_.RowRefs.size())
                    net_.RowRefs[static_cast<std::size_t>(row)]->Subnet = k;
            }
            all.AddList(current);
            // The first row not yet in any subnetwork.
            i = 0;
            for (int32_t c = 0; c < all.Count() && all.Get(c) == i; ++c)
                ++i;
            current.Clear();
        } else {
            i = n;
        }
        ++k;
    }
    net_.WorkSpace.Frequencies.SetSize(0, false);
    net_.WorkSpace.Frequencies.SetSize(std::max(k, 1), false);
}

void TSteadyState::SubnetFrequencies() {
    net_.WorkSpace.Frequencies.Clear();
    const int count = net_.WorkSpace.Frequencies.Count;
    const auto subnetOf = [&](const TNodeRef* ref) -> int {
        const int s = ref ? ref->Subnet : 0;
        if (s < 0 || s >= count) {
            host_.Message("Subcircuit identification error");
            host_.Line("Subcircuit identification error");
            return -1;
        }
        return s;
    };
    // A machine turns at its network's frequency: the machines decide
    // first, and two of them that differ cannot both.
    for (int e = 0; e < net_.NetworkElements.Count(); ++e) {
        const TSolverComp* element = net_.NetworkElements.Get(e);
        const uint16_t bits = net_.Classes.Of(*element);
        if (!(bits & (TElementClasses::kSM | TElementClasses::kUM)) || element->NodeRefs.empty())
            continue;
        const double f = (bits & TElementClasses::kSM) ? element->GetData(1) : element->GetData(4);
        const TNodeRef* first = element->NodeRefs.front();
        const int s = subnetOf(first);
        if (f == 0 || s < 0)
            continue;
        const double have = net_.WorkSpace.Frequencies.GetValue(s);
        if (have == 0)
            net_.WorkSpace.Frequencies.SetValue(s, f);
        else if (have != f)
            host_.Line("ERROR/ERROR/ERROR Different subcircuit frequencies " + GeneralFloat(f) + " and " +
                    GeneralFloat(have) + " related to node " + first->Name);
    }
    // Otherwise the sources on before t = 0: the system frequency where
    // one has it, else the first one's. Sources of other frequencies are
    // superposed on that steady state.
    std::vector<double> found(static_cast<std::size_t>(count), 0.0);
    std::vector<bool> system(static_cast<std::size_t>(count), false);
    for (int e = 0; e < net_.NetworkElements.Count(); ++e) {
        const TSolverComp* element = net_.NetworkElements.Get(e);
        const auto* source = net_.Classes.Of(*element) & TElementClasses::kSource ? dynamic_cast<const TSolverSource*>(element) : nullptr;
        if (!source)
            continue;
        for (int k = 0; k < source->NumPhases; ++k) {
            double f = 0;
            TComplex phasor;
            if (!source->SteadyPart(k, f, phasor) || f == 0 || k >= source->NodeCount())
                continue;
            const int s = subnetOf(source->NodeRefs[static_cast<std::size_t>(k)]);
            if (s < 0)
                continue;
            const auto u = static_cast<std::size_t>(s);
            if (found[u] == 0)
                found[u] = f;
            if (f == net_.Settings.SysFreq)
                system[u] = true;
        }
    }
    firstSolved_ = 0;
    for (int s = 0; s < count; ++s) {
        const auto u = static_cast<std::size_t>(s);
        const bool driven = net_.WorkSpace.Frequencies.GetValue(s) != 0 || found[u] != 0;
        if (net_.WorkSpace.Frequencies.GetValue(s) == 0)
            net_.WorkSpace.Frequencies.SetValue(s, system[u] || found[u] == 0 ? net_.Settings.SysFreq : found[u]);
        if (driven && firstSolved_ == 0)
            firstSolved_ = net_.WorkSpace.Frequencies.GetValue(s);
    }
    if (firstSolved_ == 0)
        firstSolved_ = net_.Settings.SysFreq;
}

std::map<double, std::vector<std::string>> TSteadyState::OtherFrequencies() {
    std::map<double, std::vector<std::string>> others;
    for (int e = 0; e < net_.NetworkElements.Count(); ++e) {
        const TSolverComp* element = net_.NetworkElements.Get(e);
        const auto* source = net_.Classes.Of(*element) & TElementClasses::kSource ? dynamic_cast<const TSolverSource*>(element) : nullptr;
        if (!source)
            continue;
        for (int k = 0; k < source->NumPhases; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            double f = 0;
            TComplex phasor;
            if (source->SteadyPart(k, f, phasor)) {
                if (f == source->PowerFrequency(k))
                    continue;
                std::vector<std::string>& names = others[f];
                if (std::find(names.begin(), names.end(), source->Named()) == names.end())
                    names.push_back(source->Named());
                continue;
            }
            // On before t = 0 with a waveform that has no steady state: the
            // network cannot be in the state the source's past would give.
            const bool control = source->Kind == TCompName::cnTACSSOUR || source->Kind == TCompName::cnCTRL_VOLT;
            if (!control && kk < source->StartTime.size() && source->StartTime[kk] < 0 &&
                source->StopTime[kk] >= 0 && source->Value(k, 0) != 0)
                host_.Warn("Source " + source->Named() + " is on from t = " + GeneralFloat(source->StartTime[kk]) +
                            " s, but its waveform has no steady state: the network starts at rest at t = 0 and the "
                            "source with its value there.");
        }
    }
    return others;
}

void TSteadyState::SolveSteadyPart(double group, double frequency) {
    net_.WorkSpace.SourceGroup = group;
    net_.WorkSpace.SolveFrequency = frequency;
    std::fill(net_.PhasorI.begin(), net_.PhasorI.end(), TComplex{});
    net_.PhasorY->Reset();
    for (int e = 0; e < net_.NetworkElements.Count(); ++e)
        net_.NetworkElements.Get(e)->StampPhasor(*net_.PhasorY, net_.PhasorI, frequency, false);
    net_.PhasorY->Solve(net_.PhasorI, net_.PhasorV, 0);
    for (std::size_t r = 0; r < net_.PhasorV.size(); ++r)
        if (!std::isfinite(net_.PhasorV[r].Re) || !std::isfinite(net_.PhasorV[r].Im)) {
            TSolutionCheck check{TSolutionFault::kNotFiniteAt};
            check.Frequency = group;
            check.Node = net_.RowName(static_cast<int32_t>(r));
            ThrowIfFailed(check);
        }
}

void TSteadyState::SuperposeOtherFrequencies(const std::map<double, std::vector<std::string>>& others,
                                              TSuperposedStart& start) {
    std::vector<std::string> sources;
    for (const auto& [f, names] : others)
        sources.push_back(Hertz(f) + ": " + Listed(names));
    // What cannot take a steady state of several parts: the load flow
    // (which solves the power frequency alone) or an element whose start is
    // no sum of starts.
    std::string blocker;
    start.parts.assign(static_cast<std::size_t>(net_.NetworkElements.Count()), {});
    if (net_.LoadFlowElements.Count() > 0)
        blocker = "the load flow of " + net_.LoadFlowElements.Get(0)->Named() +
                  (net_.LoadFlowElements.Count() > 1 ? " and the other buses" : "") + ", which solves the power frequency alone";
    for (int e = 0; e < net_.NetworkElements.Count() && blocker.empty(); ++e) {
        TSolverComp* element = net_.NetworkElements.Get(e);
        if (!element->SteadyStateValues(start.parts[static_cast<std::size_t>(e)]))
            blocker = element->Named() + ", whose start is not the sum of its starts at each frequency (a nonlinear or "
                                         "rotating element, or one started from a typed value)";
    }
    if (!blocker.empty()) {
        start = {};
        if (others.rbegin()->first > 0) {
            TSolutionCheck check{TSolutionFault::kCannotSuperpose};
            check.Names = sources;
            check.Blocker = blocker;
            ThrowIfFailed(check);
        }
        // A direct value alone starts where the time loop takes it, as the
        // listing and the warnings say.
        host_.Warn("The direct current of " + Listed(others.begin()->second) +
                   ", on before t = 0, is left out of the steady state: " + blocker +
                   " cannot take it. It starts at t = 0 from the network's state without it.");
        return;
    }
    start.sums.assign(start.parts.size(), {});
    for (std::size_t e = 0; e < start.parts.size(); ++e) {
        std::size_t n = 0;
        for (const std::span<double>& part : start.parts[e])
            n += part.size();
        start.sums[e].assign(n, 0.0);
    }
    start.x.assign(static_cast<std::size_t>(net_.NetDim), 0.0);
    start.xOld.assign(static_cast<std::size_t>(net_.NetDim), 0.0);
    // Each solution's start into the sums.
    const auto take = [&](const TCVector& solution, double frequency) {
        const double w = 2 * std::numbers::pi * frequency;
        for (int e = 0; e < net_.NetworkElements.Count(); ++e) {
            net_.NetworkElements.Get(e)->InitFromPhasors(solution, w, net_.Dt);
            std::vector<double>& sum = start.sums[static_cast<std::size_t>(e)];
            std::size_t at = 0;
            for (const std::span<double>& part : start.parts[static_cast<std::size_t>(e)])
                for (double v : part)
                    sum[at++] += v;
        }
        for (int32_t j = 0; j < net_.NetDim; ++j) {
            const TComplex v = solution[static_cast<std::size_t>(j)];
            start.x[static_cast<std::size_t>(j)] += v.Re;
            start.xOld[static_cast<std::size_t>(j)] += v.Re * std::cos(w * net_.Dt) + v.Im * std::sin(w * net_.Dt);
        }
    };
    for (const auto& [f, names] : others) {
        const std::string list = Listed(names);
        if (f != 0) {
            SolveSteadyPart(f, f);
            host_.Line("Steady-state solution at " + GeneralFloat(f) + " Hz superposed (" + list + ").");
            if (net_.Settings.KSSOUT == 1)
                WritePhasorReport(net_.PhasorV, f);
            take(net_.PhasorV, f);
            continue;
        }
        const TCVector dc = SolveDirectCurrent(names);
        host_.Line("Steady-state solution of direct current superposed (" + list + ").");
        if (net_.Settings.KSSOUT == 1)
            WritePhasorReport(dc, 0);
        take(dc, 0);
    }
    net_.WorkSpace.SourceGroup = -1;
    net_.WorkSpace.SolveFrequency = -1;
}

void TSteadyState::Solve() {
    bool anySource = false;
    for (int e = 0; e < net_.NetworkElements.Count(); ++e)
        anySource = net_.NetworkElements.Get(e)->StampPhasor(*net_.PhasorY, net_.PhasorI, net_.Settings.SysFreq, false) || anySource;
    FindSubnetworks();
    SubnetFrequencies();
    // Sources of other frequencies than their network's, direct current
    // among them, are solved one phasor network per frequency and their
    // starts added to the power frequency's.
    const std::map<double, std::vector<std::string>> others = OtherFrequencies();
    TSuperposedStart superposed;
    if (!others.empty())
        SuperposeOtherFrequencies(others, superposed);
    std::fill(net_.PhasorI.begin(), net_.PhasorI.end(), TComplex{});
    std::fill(net_.PhasorV.begin(), net_.PhasorV.end(), TComplex{});
    net_.PhasorY->Reset();
    anySource = false;
    for (int e = 0; e < net_.NetworkElements.Count(); ++e)
        anySource = net_.NetworkElements.Get(e)->StampPhasor(*net_.PhasorY, net_.PhasorI, net_.Settings.SysFreq, false) || anySource;
    if (anySource) {
        net_.PhasorY->Solve(net_.PhasorI, net_.PhasorV, 0);
        for (const TComplex& v : net_.PhasorV)
            if (!std::isfinite(v.Re) || !std::isfinite(v.Im))
                ThrowIfFailed(TSolutionCheck{TSolutionFault::kNotFinite});
        if (net_.LoadFlowElements.Count() > 0) {
            ThrowIfFailed(CheckFlowBuses());
            ThrowIfFailed(TLoadFlow(net_.LoadFlowElements, host_)
                              .Solve(*net_.PhasorY, net_.PhasorI, net_.PhasorV, net_.Settings.FlowIterations));
        }
        host_.Line("Steady-state solution.");
        if (net_.Settings.KSSOUT == 1)
            WritePhasorReport(net_.PhasorV, firstSolved_);
    }
    // Rows an initial value sets hold a constant, not a phasor.
    std::vector<bool> constantRows;
    for (int e = 0; e < net_.InitialValueElements.Count(); ++e) {
        TSolverComp* c = net_.InitialValueElements.Get(e);
        if (c->Kind != TCompName::cnCAP_U0)
            continue;
        for (int t = 0; t < 2; ++t) {
            const int32_t row = c->NodeIndex(t);
            if (row >= 0 && row < net_.PhasorDim) {
                net_.PhasorV[static_cast<std::size_t>(row)] = TComplex{c->GetData(2 + t), 0};
                constantRows.resize(static_cast<std::size_t>(net_.PhasorDim), false);
                constantRows[static_cast<std::size_t>(row)] = true;
            }
        }
    }
    const bool started = anySource || !others.empty();
    if (started || net_.InitialValueElements.Count() > 0) {
        for (int e = 0; e < net_.Elements.Count(); ++e)
            net_.Elements.Get(e)->InitFromPhasors(net_.PhasorV, net_.Omega, net_.Dt);
        for (int32_t j = 0; j < net_.NetDim; ++j)
            net_.X.SetValue(j, net_.PhasorV[static_cast<std::size_t>(j)].Re);
        // The network was in this state before t = 0 too: what the scripts
        // read between the previous step and this one (sub-steps of a model)
        // is that state one step back, not zero.
        for (int32_t j = 0; j < net_.NetDim; ++j) {
            const auto u = static_cast<std::size_t>(j);
            const TComplex v = net_.PhasorV[u];
            if (u < constantRows.size() && constantRows[u]) {
                net_.XOld.SetValue(j, v.Re);
                continue;
            }
            const TNodeRef* r = u < net_.RowRefs.size() ? net_.RowRefs[u] : nullptr;
            const int subnet = r ? r->Subnet : 0;
            const double f = subnet >= 0 && subnet < net_.WorkSpace.Frequencies.Count
                                 ? net_.WorkSpace.Frequencies.GetValue(subnet)
                                 : net_.Settings.SysFreq;
            const double w = 2 * std::numbers::pi * f * net_.Dt;
            net_.XOld.SetValue(j, v.Re * std::cos(w) + v.Im * std::sin(w));
        }
        // The other frequencies' starts on top of the power frequency's.
        for (std::size_t e = 0; e < superposed.parts.size(); ++e) {
            std::size_t at = 0;
            for (const std::span<double>& part : superposed.parts[e])
                for (double& v : part)
                    v += superposed.sums[e][at++];
        }
        for (std::size_t j = 0; j < superposed.x.size(); ++j) {
            net_.X.SetValue(static_cast<int32_t>(j), net_.X.GetValue(static_cast<int32_t>(j)) + superposed.x[j]);
            net_.XOld.SetValue(static_cast<int32_t>(j), net_.XOld.GetValue(static_cast<int32_t>(j)) + superposed.xOld[j]);
        }
    }
    std::vector<TSolverTACS*> blocks;
    for (const TSolverCompList* list : {&net_.ControlList0, &net_.ControlList1, &net_.ControlList2, &net_.ControlList3})
        for (int e = 0; e < list->Count(); ++e)
            blocks.push_back(static_cast<TSolverTACS*>(list->Get(e)));
    if (anySource) {
        const std::string said = TSolverTACS::StartFromSteadyState(blocks, net_.PhasorV);
        if (!said.empty())
            host_.Append(said);
    }
    // An initial value holds with or without a steady state, and after it:
    // the blocks it names start from it, their inputs at their first values.
    TSolverTACS::StartFromInitialValues(blocks);
}

TSolutionCheck TSteadyState::CheckFlowBuses() {
    // Two buses that set the voltage of one source row ask one node for
    // two voltages.
    std::vector<std::pair<int32_t, const TSolverComp*>> setBy;
    for (int b = 0; b < net_.LoadFlowElements.Count(); ++b) {
        const auto* bus = static_cast<const TSolverLoadFlowBus*>(net_.LoadFlowElements.Get(b));
        for (const int32_t row : bus->FlowVoltageRows()) {
            const auto other = std::find_if(setBy.begin(), setBy.end(), [&](const auto& e) { return e.first == row; });
            if (other != setBy.end() && other->second != bus) {
                TSolutionCheck check{TSolutionFault::kFlowSharedNode};
                check.Names = {other->second->Named(), bus->Named()};
                check.Node = bus->GetNodeName(1);
                return check;
            }
            setBy.emplace_back(row, bus);
        }
    }
    // A bus draws its powers from a voltage that a source or a machine of
    // its part of the network holds, or a bus of its own source there.
    const auto subnet = [](const TSolverComp& e) { return e.NodeRefs.empty() ? 0 : e.NodeRefs.front()->Subnet; };
    std::vector<int> sourced;
    for (int e = 0; e < net_.NetworkElements.Count(); ++e) {
        const TSolverComp& element = *net_.NetworkElements.Get(e);
        const auto* bus = dynamic_cast<const TSolverLoadFlowBus*>(&element);
        if ((net_.Classes.Of(element) & (TElementClasses::kSource | TElementClasses::kSM | TElementClasses::kUM)) || (bus && !bus->FlowVoltageRows().empty() && bus->OwnSource))
            sourced.push_back(subnet(element));
    }
    // The buses of the first part without one, named together.
    int island = -1;
    TSolutionCheck check{TSolutionFault::kFlowNoSource};
    for (int b = 0; b < net_.LoadFlowElements.Count(); ++b) {
        const TSolverComp& bus = *net_.LoadFlowElements.Get(b);
        const int s = subnet(bus);
        if (island < 0 && std::find(sourced.begin(), sourced.end(), s) == sourced.end()) {
            island = s;
            check.Node = bus.GetNodeName(1);
        }
        if (island >= 0 && s == island)
            check.Names.push_back(bus.Named());
    }
    return island < 0 ? TSolutionCheck{} : check;
}

TCVector TSteadyState::SolveDirectCurrent(const std::vector<std::string>& sources) {
    TWorkSpace& ws = net_.WorkSpace;
    ws.SourceGroup = 0;
    ws.SolveFrequency = 0;
    ws.BeginDcRows(net_.PhasorDim);
    // A matrix of its own: an inductor is a short, whose current takes a row
    // beyond the phasor system's, and a capacitor is open. Its zero pivots
    // are looked into below, not written into the log.
    TCSparseMatrix y(net_.PhasorDim, std::numeric_limits<int32_t>::max(), 20 * std::max(net_.PhasorDim, 1), nullptr);
    TCVector in(static_cast<std::size_t>(net_.PhasorDim)), v;
    for (int e = 0; e < net_.NetworkElements.Count(); ++e)
        net_.NetworkElements.Get(e)->StampPhasor(y, in, 0, false);
    in.resize(static_cast<std::size_t>(y.Dim()));
    y.Solve(in, v, 0);
    const std::vector<int32_t> repaired = y.LatestRepairs();
    double largest = 0;
    for (std::size_t r = 0; r < v.size(); ++r) {
        if (!std::isfinite(v[r].Re) || !std::isfinite(v[r].Im)) {
            TSolutionCheck check{TSolutionFault::kNotFiniteAt};
            check.Node = DcRowName(static_cast<int32_t>(r));
            ThrowIfFailed(check);
        }
        if (std::find(repaired.begin(), repaired.end(), static_cast<int32_t>(r)) == repaired.end())
            largest = std::max(largest, CAbs(v[r]));
    }
    if (repaired.empty())
        return v;
    // A row without a pivot was given a small conductance to ground, which
    // leaves its equation off. Off by more than a sliver of its terms, the
    // equation has no solution: a direct current that meets no resistance,
    // or charges a capacitor, grows without end. Off by less, the row is a
    // node (or a part of the network) without a path for direct current,
    // whose level is free.
    std::vector<int32_t> free;
    for (int32_t r : repaired) {
        const TComplex given = At(in, r);
        TComplex sum;
        double terms = CAbs(given);
        for (int32_t c = 0; c < y.Dim(); ++c)
            if (const TComplex a = y.GetValue(r, c); a.Re != 0 || a.Im != 0) {
                const TComplex term = a * v[static_cast<std::size_t>(c)];
                sum = sum + term;
                terms += CAbs(term);
            }
        if (CAbs(sum - given) > kDcInconsistent * terms) {
            TSolutionCheck check{TSolutionFault::kDcUnbounded};
            check.Node = DcRowName(r);
            check.Names = sources;
            ThrowIfFailed(check);
        }
        if (r < net_.PhasorDim)
            free.push_back(r);
    }
    if (free.empty())
        return v;
    // Where the network takes a free node towards direct current: its
    // capacitors share what the sources give. A node the sources charge so
    // holds a charge before t = 0 that nothing in the network fixes; one
    // they leave at zero stays there.
    const double saved = ws.SolveFrequency;
    SolveSteadyPart(0, kTowardsDc);
    for (int32_t r : free)
        if (CAbs(net_.PhasorV[static_cast<std::size_t>(r)]) > kDcCharged * std::max(largest, 1e-300)) {
            TSolutionCheck check{TSolutionFault::kDcNoPath};
            check.Node = DcRowName(r);
            check.Names = sources;
            ThrowIfFailed(check);
        }
    ws.SolveFrequency = saved;
    return v;
}

std::string TSteadyState::DcRowName(int32_t row) const {
    if (row < net_.PhasorDim)
        return net_.RowName(row);
    int index = 0;
    const TSolverComp* owner = net_.WorkSpace.DcRowOwner(row, index);
    return owner ? owner->Named() : std::string{};
}

std::size_t TSteadyState::ReportSize(const TSolverCompList& elements) {
    // A branch phase takes five lines, some 470 characters.
    std::size_t report = 0;
    for (int e = 0; e < elements.Count(); ++e)
        report += 470 * static_cast<std::size_t>(std::max(elements.Get(e)->NumPhases, 1));
    return report;
}

void TSteadyState::WritePhasorReport(const TCVector& v, double freq) {
    host_.Line("Sinusoidal steady-state phasor solution, branch by branch.   All flows are away from a bus,  and the "
            "real part,  magnitude,  or  \"P\"");
    host_.Line("is printed above the imaginary part,  the angle,  or  \"Q\".   The first solution frequency  =  " +
            cardfield::CardReal(14, false, false, freq) + "  Hertz.");
    host_.Line("Bus K                        Phasor  node  voltage              Phasor  branch  current               "
            "Power flow       Power loss");
    host_.Line("           Bus M         Rectangular            Polar          Rectangular            Polar            "
            "P  and  Q        P  and  Q");
    host_.Line("");
    host_.ReserveLog(ReportSize(net_.NetworkElements));
    for (int e = 0; e < net_.NetworkElements.Count(); ++e) {
        net_.NetworkElements.Get(e)->ReportPhasors(v, freq);
        host_.FlushLog();
    }
    host_.Line("     Total network loss  P-loss  by summing injections");
}


} // namespace rz::solver
