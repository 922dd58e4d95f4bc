// The time loop of a run: each step's network solution (iterated while a
// nonlinear element asks for it), its changes of state, the placement of
// the solution (at a change inside the step, back onto the grid, averaged
// against scatter) and the taking of the points of the grid.
#include "solver/TimeLoop.h"

#include "common/CardField.h"
#include "numerics/NumberText.h"
#include "solver/Compensation.h"
#include "solver/ControlSolve.h"
#include "solver/ElementMath.h"
#include "solver/EnergyGuard.h"
#include "solver/PortCorrection.h"
#include "solver/RowRecorder.h"
#include "solver/ScriptPass.h"
#include "solver/Stamps.h"
#include "solver/TopologyCheck.h"
#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverSwitch.h"
#include "solver/tacs/SolverTACS.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace rz::solver {
namespace {

// Elements whose objects the network pass asks the memory for ahead of use.
constexpr int kPrefetchAhead = 8;

// Four significant digits, for a value the run only estimates.
std::string FormatShort(double x) { return numtext::Number(x, {4, true}); }

} // namespace

void TTimeLoop::Run(bool scriptsGoOn, bool branchBlocks, bool& systemPrinted) {
    TLoopState s;
    s.steps = RoundHalfEven(net_.TMax / net_.Dt);
    // Only the results window shows the time of every step.
    const bool everyStep = net_.Settings.ShowDebugWindow && net_.Settings.StepTimings;
    host_.BeginTimings(static_cast<std::size_t>(everyStep ? std::max(s.steps + 2, 0) : 2), false);
    FormStepRuns(branchBlocks);
    BeginTimeLoop(s, scriptsGoOn);
    while (RoundHalfEven(s.stepPos) < s.steps && s.cont) {
        if (s.restartPending) {
            if (injectionsKnown_)
                Restart(false, s.stepPos * net_.Dt);
            s.restartPending = false;
        }
        s.stepPos += 1;
        s.t = s.stepPos * net_.Dt;
        const int iteration = SolveNetworkStep(s);
        if (iteration > 1)
            if (host_.StepLineListed(TRunLog::kIterationsLine))
                host_.Line("Number of iterations: " + std::to_string(iteration - 1) + " at time" + GeneralFloat(s.t));
        if (net_.CompensatedElements.Count() > 0) {
            parts_.Compensation.Solve(*net_.Y, net_.XOld, net_.X, net_.B, s.t, s.refactor || s.firstStep);
            CheckFinite(net_.X, s.t);
        }
        FindStepEvents(s);
        if (PlaceStep(s) && !AcceptStep(s, everyStep, systemPrinted))
            break;
        s.firstStep = false;
        host_.FlushLog();
    }
    if (!s.cont && !stopped_ && RoundHalfEven(s.stepPos) < s.steps) {
        const std::string note = parts_.Scripts.EndNote(loopAccepted_);
        host_.EndEarly(s.recordedRows, loopAccepted_, note);
        host_.Line(note + ".");
    }
    host_.WriteFoldedLines();
    host_.RecordTiming();
}

void TTimeLoop::Reach(int rows, double at) {
    loopRows_ = rows;
    loopAccepted_ = at;
    host_.Reached(rows, at);
}

void TTimeLoop::BeginTimeLoop(TLoopState& s, bool scriptsGoOn) {
    const std::vector<float>& first =
        parts_.Recorder.BeginTimeRows(net_.Dt, RoundHalfEven(net_.TMax / net_.Dt / net_.Settings.IPLOT) + 1);
    // An inductor given its own initial current starts as its cards state
    // it: the current in the inductor, the node voltages of the steady state
    // at t = 0; the first step takes the network on from there.
    s.startRestart = false;
    s.rowZeroPending = s.startRestart && s.steps > 0 && scriptsGoOn;
    if (s.rowZeroPending)
        for (int e = 0; e < net_.RecordedElements.Count(); ++e) {
            const TStateValues& held = net_.RecordedElements.Get(e)->State;
            s.startStates.emplace_back(held.begin(), held.end());
        }
    else
        parts_.Recorder.Store(0, first.data());
    host_.Line("Number of recorded plots: " + std::to_string(first.size()));
    host_.Line("Number of timesteps: " + std::to_string(s.steps));
    host_.Line("Plot frequency: " + std::to_string(net_.Settings.IPLOT));
    if (s.steps == 0) {
        const std::string warning = "###WARNING. The end time " + GeneralFloat(net_.TMax) +
                                    " s is less than half the time step " + GeneralFloat(net_.Dt) +
                                    " s: the run takes no time step.";
        host_.Line(warning);
        host_.Warn(warning);
    }

    s.cont = scriptsGoOn;
    host_.RecordTiming();
    net_.XOld.Assign(net_.X);
    net_.SignalsOld.Assign(net_.Signals);
    bOld_.SetSize(net_.NetDim, false);
    injectionsKnown_ = oldInjectionsKnown_ = false;
    parts_.Guard.Begin();
    Reach(s.rowZeroPending ? 0 : s.recordedRows, 0);
}

int TTimeLoop::SolveNetworkStep(TLoopState& s) {
    int iteration = 0;
    bool needIteration = false;
    std::swap(net_.B, bOld_);
    oldInjectionsKnown_ = injectionsKnown_;
    net_.B.Clear();
    double mismatch = 1;
    while (mismatch > 1e-5 && iteration < 100) {
        if (!s.refactor)
            net_.NetworkRow = kNoRowChanged;
        StepNetworkElements(s, iteration, needIteration);
        s.refactor = s.refactor || net_.NetworkRow < kNoRowChanged;
        ++iteration;
        const bool firstSolution = s.firstStep && iteration == 1;
        // An inductor's own initial current: its first history is
        // formed again from a solution that carries it.
        if (firstSolution && s.startRestart)
            Restart(true, 0);
        if (s.rowZeroPending) {
            parts_.Recorder.RecordStart(s.startStates);
            s.rowZeroPending = false;
            Reach(s.recordedRows);
        }
        // The injections that hold the network at t = 0 with the first
        // step's matrix: a change inside the first step is then solved
        // at its own instant from injections moved back to it, as one
        // inside any later step is.
        if (firstSolution) {
            net_.Y->Multiply(net_.X, bOld_);
            oldInjectionsKnown_ = true;
        }
        if (net_.Settings.IterateNonlin)
            s.prev.Assign(net_.X);
        net_.XOld.Assign(net_.X);
        net_.SignalsOld.Assign(net_.Signals);
        net_.Y->Solve(net_.B, net_.X, s.firstStep ? 0 : net_.NetworkRow);
        CheckRepairs(s.t, s.firstStep, s.firstStep || net_.NetworkRow < kNoRowChanged);
        if (!parts_.Ports.Empty())
            parts_.Ports.Settle(*net_.Y, net_.X, net_.B);
        if (firstSolution)
            NoteInitialCurrents();
        injectionsKnown_ = true;
        CheckFinite(net_.X, s.t);
        parts_.Control.Step(s.firstStep, net_.Settings.IterateTACS, s.t, net_.Dt, net_.ControlRow);
        mismatch = net_.Settings.IterateNonlin && needIteration ? Mismatch(s.prev) : 0;
    }
    return iteration;
}

void TTimeLoop::StepNetworkElements(const TLoopState& s, int iteration, bool& needIteration) {
    const int count = net_.NetworkElements.Count();
    for (std::size_t r = s.firstStep ? 0 : dynamicRun_; r < stepRuns_.size(); ++r) {
        const TStepRun& run = stepRuns_[r];
        if (run.blocks) {
            // A branch does its whole step in the first pass.
            if (iteration == 0)
                TSolverBranch::StepBlocks(branchBlocks_.data() + run.first, static_cast<std::size_t>(run.count),
                                          s.firstStep);
            continue;
        }
        for (int e = run.first; e < run.first + run.count; ++e) {
            // The element objects lie apart on the heap; asking for the
            // ones a few calls ahead hides the wait for each.
            if (e + kPrefetchAhead < count)
                __builtin_prefetch(net_.NetworkElements.Get(e + kPrefetchAhead));
            net_.NetworkRow = std::min(net_.NetworkRow, net_.NetworkElements.Get(e)->TimeStep(s.firstStep, iteration, s.stepPos, net_.Dt,
                                                                               s.fraction, needIteration));
        }
    }
}

double TTimeLoop::Mismatch(const TVector& prev) const {
    double mismatch = 0;
    for (int32_t i = 0; i < net_.NetDim; ++i) {
        const double p = prev.GetValue(i);
        const double x = net_.X.GetValue(i);
        if (p != x)
            mismatch += x == 0 ? 1 : (p / x - 1) * (p / x - 1);
    }
    return mismatch / std::max(net_.NetDim, 1);
}

void TTimeLoop::FindStepEvents(TLoopState& s) {
    // The half step of scatter removal takes no change of state.
    if (s.placement == TStepPlacement::kHalfStep) {
        AdvanceEventElements(s.stepPos, s.rest);
        return;
    }
    s.refactor = FindEvents(s.fraction, s.stepPos, s.rest);
    parts_.Topology.AfterEvents(net_.Events.Count() > 0);
    // A change ends the scatter removal of the one before.
    if (s.refactor && s.placement != TStepPlacement::kEventPlaced)
        s.placement = TStepPlacement::kOnGrid;
    s.restartPending = s.restartPending || (net_.NetworkRow < kNoRowChanged && eventsRestart_);
}

bool TTimeLoop::PlaceStep(TLoopState& s) {
    using enum TStepPlacement;
    if (net_.Settings.Interpolate) {
        if (s.refactor && (s.placement == kOnGrid || s.placement == kEventPlaced)) {
            if (std::fabs(s.fraction - s.rest) <= 1e-8) {
                // The change falls at the end of the step.
                s.rest = 1;
                s.stepPos = RoundHalfEven(s.stepPos - 1 + s.fraction);
                s.placement = kChangePoint;
            } else {
                if (net_.Settings.PrintInterpolTimes && host_.StepLineListed(TRunLog::kInterpolateLine))
                    host_.Line("Interpolate at time: " + GeneralFloat((s.stepPos - 1 + s.fraction) * net_.Dt));
                BlendBack(s.fraction);
                s.placement = kEventPlaced;
                s.stepPos = s.stepPos - 1 + s.fraction;
                s.rest = s.rest - s.fraction;
            }
        } else if (s.placement == kEventPlaced) {
            // The rest of the step was taken: back onto the grid.
            BlendBack(s.rest);
            s.refactor = false;
            s.placement = kChangePoint;
            s.stepPos = RoundHalfEven(s.stepPos - 1 + s.rest);
            if (net_.Settings.PrintInterpolTimes && host_.StepLineListed(TRunLog::kInterpolateBackLine))
                host_.Line("Interpolate back at time: " + GeneralFloat(s.stepPos * net_.Dt));
            s.rest = 1;
        }
    }
    // Scatter removal: the change point and the step after it are taken as
    // solved; the second step after it is averaged back half a step with
    // the first, and the half step taken on from there with that second
    // step (not a point of its own). Both averages thus join solutions of
    // the new state alone: the change point's algebraic values (a switch's
    // current, the voltage across it) belong to the state before the change
    // and would be carried into the points after it.
    switch (s.placement) {
    case kOnGrid:
    case kEventPlaced:
        break;
    case kChangePoint:
    case kStepAfterChange:
    case kAverageBack:
    case kHalfStep:
        if (!net_.Settings.ScatterRemoval) {
            s.placement = kOnGrid;
            break;
        }
        if (s.placement == kAverageBack || s.placement == kHalfStep) {
            if (net_.Settings.PrintInterpolTimes && host_.StepLineListed(TRunLog::kScatterLine))
                host_.Line("Scatter removal at time: " + GeneralFloat(s.t - net_.Dt / 2));
            s.fraction = 0.5;
            BlendBack(0.5);
            s.stepPos -= 0.5;
            if (s.placement == kHalfStep)
                s.stepPos = RoundHalfEven(s.stepPos);
        }
        s.placement = s.placement == kChangePoint      ? kStepAfterChange
                      : s.placement == kStepAfterChange ? kAverageBack
                      : s.placement == kAverageBack     ? kHalfStep
                                                        : kOnGrid;
        break;
    }
    return s.placement != kEventPlaced && s.placement != kHalfStep;
}

bool TTimeLoop::AcceptStep(TLoopState& s, bool everyStep, bool& systemPrinted) {
    const int tenth = RoundHalfEven(s.t * 10 / net_.TMax);
    host_.Progress(tenth);
    if (host_.StopAsked()) {
        stopped_ = true;
        host_.CutAtStop(s.recordedRows, s.t, "t = " + GeneralFloat(s.t));
        return false;
    }
    for (TLineHistory* h : parts_.Histories)
        h->UpdateHistory(net_.X);
    for (int e = 0; e < net_.ControlList0.Count(); ++e)
        static_cast<TSolverTACS*>(net_.ControlList0.Get(e))->UpdateHistory();
    const int stepNo = RoundHalfEven(s.stepPos);
    Reach(loopRows_, stepNo * net_.Dt);
    s.cont = parts_.Scripts.Step(false, stepNo * net_.Dt, net_.Dt);
    // A stop asked for while the scripts worked cut their step short: the
    // run ends at the last whole step.
    if (host_.StopAsked()) {
        stopped_ = true;
        host_.CutAtStop(s.recordedRows, s.t, "t = " + GeneralFloat(s.t));
        return false;
    }
    // A run that grows beyond its sources ends here, before the point is
    // recorded.
    parts_.Guard.Step(stepNo * net_.Dt, net_.Dt);
    // The point is recorded at its own time: after a change inside the step
    // or an averaged half-step, t is the end of the last solution, not the
    // point it was taken back to.
    if (stepNo % net_.Settings.IPLOT == 0 && stepNo / net_.Settings.IPLOT < parts_.Recorder.Rows()) {
        parts_.Recorder.Record(stepNo / net_.Settings.IPLOT, stepNo * net_.Dt);
        s.recordedRows = stepNo / net_.Settings.IPLOT + 1;
        Reach(s.recordedRows);
    }
    if (net_.Settings.PrintSystemAt > 0 && !systemPrinted && s.t >= net_.Settings.PrintSystemAt - 1e-6 * net_.Dt) {
        PrintSystem(s.t);
        systemPrinted = true;
    }
    if (everyStep)
        host_.RecordTiming();
    return true;
}

void TTimeLoop::FormStepRuns(bool branchBlocks) {
    stepRuns_.clear();
    branchBlocks_.clear();
    dynamicRun_ = 0;
    const int count = net_.NetworkElements.Count();
    // Most of a large circuit's elements are plain branches: room for all
    // at once, rather than doubling blocks that leave their freed room
    // behind once the time loop has started.
    branchBlocks_.reserve(static_cast<std::size_t>(count));
    for (int e = 0; e < count; ++e) {
        // Derived classes may step otherwise: only plain branches qualify.
        TSolverComp* c = net_.NetworkElements.Get(e);
        auto* branch = branchBlocks && typeid(*c) == typeid(TSolverBranch) ? static_cast<TSolverBranch*>(c)
                                                                                : nullptr;
        const bool blocks = branch && branch->StepBlock();
        // The runs of the first step alone end where the later steps start.
        const bool startsRun = stepRuns_.empty() || stepRuns_.back().blocks != blocks || e == net_.StaticCount;
        if (e == net_.StaticCount)
            dynamicRun_ = stepRuns_.size();
        if (startsRun)
            stepRuns_.push_back({blocks ? static_cast<int32_t>(branchBlocks_.size()) : e, 0, blocks});
        ++stepRuns_.back().count;
        if (blocks)
            branchBlocks_.push_back(branch->StepBlock());
    }
    if (net_.StaticCount >= count)
        dynamicRun_ = stepRuns_.size();
}

void TTimeLoop::CheckFinite(const TVector& v, double t) const {
    for (int32_t i = 0; i < v.Count; ++i)
        if (!std::isfinite(v.Re[static_cast<std::size_t>(i)]))
            throw ESolverError("Floating-point error: the solution is not finite at time " + GeneralFloat(t) +
                               " (node " + net_.RowName(i) + ")");
}

void TTimeLoop::BlendBack(double fraction) {
    net_.X.Blend(net_.XOld, fraction);
    net_.B.Blend(bOld_, fraction);
    // Injections moved back need both ends of the step.
    injectionsKnown_ = injectionsKnown_ && oldInjectionsKnown_;
    if (net_.ControlDim > 0)
        BlendRange(net_.Signals, net_.SignalsOld, 0, net_.ControlDim, fraction);
    for (int e = 0; e < net_.Elements.Count(); ++e)
        net_.Elements.Get(e)->Interpolate(fraction);
}

void TTimeLoop::Restart(bool start, double t) {
    // The elements that take part, found once for the changes of the run.
    std::vector<std::pair<TSolverComp*, std::size_t>> startParts;
    auto& parts = start ? startParts : restartParts_;
    if (start || !restartPartsFound_) {
        std::size_t room = 0;
        for (int e = 0; e < net_.NetworkElements.Count(); ++e) {
            TSolverComp* c = net_.NetworkElements.Get(e);
            if (const int n = c->RestartSlots(start); n > 0) {
                parts.emplace_back(c, room);
                room += static_cast<std::size_t>(n);
            }
        }
        restartPartsFound_ = !start;
        restartSlots_.assign(room, 0.0);
    }
    for (const auto& [c, at] : parts)
        c->RestartBegin(net_.X, restartSlots_.data() + at, start);
    if (!start) {
        // The solution at the instant with the new connections, every
        // history as it was; then the compensated elements' currents of the
        // new state.
        TVector before;
        if (net_.CompensatedElements.Count() > 0)
            before.Assign(net_.X);
        net_.Y->Solve(net_.B, net_.X, net_.NetworkRow);
        CheckRepairs(t, false, net_.NetworkRow < kNoRowChanged);
        CheckFinite(net_.X, t);
        if (net_.CompensatedElements.Count() > 0)
            if (parts_.Compensation.Restart(*net_.Y, net_.X, net_.B, before, t))
                CheckFinite(net_.X, t);
    }
    if (parts.empty())
        return;
    // Each element corrects its history so that it keeps its state; the
    // corrections are solved on the same factors and added, while they
    // shrink, until they no longer change the solution's digits (each
    // shrinks the last by about the step's conductance times the
    // resistance the element sees). At the start the step's injections are
    // formed already: the elements change them themselves at the end.
    restartD_.SetSize(net_.NetDim, false);
    restartLastD_.SetSize(net_.NetDim, false);
    double last = std::numeric_limits<double>::infinity();
    double firstLargest = 0;
    bool factored = !start;
    for (int k = 0; k < 20; ++k) {
        restartD_.Clear();
        double largest = 0;
        for (const auto& [c, at] : parts)
            largest = std::max(largest, c->RestartCorrect(net_.X, restartSlots_.data() + at, restartD_));
        if (k == 0)
            firstLargest = largest;
        if (!(largest > 1e-14 * firstLargest))
            break;
        if (largest >= last) {
            // Growing corrections would leave a worse solution: the last
            // one is taken back.
            net_.X.AddScaled(restartE_, -1);
            if (!start)
                net_.B.AddScaled(restartLastD_, -1);
            for (const auto& [c, at] : parts)
                c->RestartRevert(restartSlots_.data() + at);
            break;
        }
        net_.Y->Solve(restartD_, restartE_, factored ? kNoRowChanged : 0);
        factored = true;
        net_.X.AddScaled(restartE_, 1);
        if (!start)
            net_.B.AddScaled(restartD_, 1);
        std::swap(restartD_, restartLastD_);
        for (const auto& [c, at] : parts)
            c->RestartAccept(restartSlots_.data() + at);
        last = largest;
    }
    CheckFinite(net_.X, t);
    for (const auto& [c, at] : parts)
        c->RestartEnd(net_.X, restartSlots_.data() + at, net_.B, start);
}

void TTimeLoop::NoteInitialCurrents() {
    // A capacitor's current at t = 0 is the network's around its initial
    // voltage: the first step's network holding the capacitor at that
    // voltage tells it, to the first order of the step. A typed current far
    // from it starts the run with an error of the first order of the step;
    // the user hears of it.
    TVector unit, z;
    for (int e = 0; e < net_.InitialValueElements.Count(); ++e) {
        const auto* c = dynamic_cast<const TSolverBranch*>(net_.InitialValueElements.Get(e));
        if (!c || c->Kind != TCompName::cnCAP_U0)
            continue;
        for (int k = 0; k < c->NumPhases; ++k) {
            const int32_t a = c->NodeIndex(k), b = c->NodeIndex(c->SecondTerminal(k));
            unit.SetSize(net_.NetDim, false);
            InjectCurrent(unit, b, a, 1.0);
            net_.Y->Solve(unit, z, kNoRowChanged);
            const double zab = (a >= 0 ? z.GetValue(a) : 0.0) - (b >= 0 ? z.GetValue(b) : 0.0);
            const double v0 = c->GetData(2) - c->GetData(3);
            const double v1 = (a >= 0 ? net_.X.GetValue(a) : 0.0) - (b >= 0 ? net_.X.GetValue(b) : 0.0);
            if (!(std::fabs(zab) > 0) || !std::isfinite(zab))
                continue;
            // The current that holds the capacitor at its voltage, fed from
            // between its terminals, and what the network gives it then.
            const double j = (v0 - v1) / zab;
            const double network = c->PhaseCurrent(k) + c->Conductance(k) * (v0 - v1) - j;
            const double typed = c->GetData(4);
            if (!(std::fabs(network - typed) > 0.01 * std::max(std::fabs(network), std::fabs(typed)) + 1e-9))
                continue;
            const std::string line = c->Named() + ": its initial current, " + GeneralFloat(typed) +
                                     " A, is not the current the network takes at t = 0 with its initial voltages, "
                                     "about " + FormatShort(network) +
                                     " A: the run starts with the typed current, and its results carry an error "
                                     "of the first order of the step; the network's current starts it in the "
                                     "second order.";
            host_.Line(line);
            host_.Warn(line);
        }
    }
}

void TTimeLoop::CheckRepairs(double t, bool firstStep, bool refactored) {
    parts_.Topology.NoteRepairs(net_.Y->LatestRepairs());
    if (refactored)
        parts_.Topology.CheckCurrentSources(*net_.Y, t, firstStep);
}

void TTimeLoop::AdvanceEventElements(double stepPos, double rest) {
    // The second half-step of scatter removal takes no state change, yet
    // every element moves its own values (branch currents, flux, machine)
    // to this solution: the averaging that follows then gives the values
    // that belong to the averaged solution, not those of half a step before.
    for (int e = 0; e < net_.EventElements.Count(); ++e) {
        net_.Times.SetSize(0, false);
        net_.EventElements.Get(e)->FindStateChange(net_.Times, RoundHalfEven(stepPos - 1 + rest), stepPos - 1, net_.Dt);
    }
}

bool TTimeLoop::FindEvents(double& fraction, double stepPos, double rest) {
    fraction = 1;
    net_.Events.Clear();
    net_.NetworkRow = kNoRowChanged;
    net_.ControlRow = kNoRowChanged;
    for (int e = 0; e < net_.EventElements.Count(); ++e) {
        TSolverComp* element = net_.EventElements.Get(e);
        net_.Times.SetSize(0, false);
        if (!element->FindStateChange(net_.Times, RoundHalfEven(stepPos - 1 + rest), stepPos - 1, net_.Dt))
            continue;
        for (int i = 0; i < net_.Times.Count; ++i) {
            const double f = net_.Times.GetValue(i);
            if (!((f < rest || std::fabs(f - rest) <= 1e-8) && f > 0))
                continue;
            if (net_.Settings.Interpolate && net_.Events.Count() > 0) {
                const double f0 = net_.Events.Get(0).Time;
                const double w = net_.Settings.InterpolTol;
                if (f > f0 + w)
                    continue;
                if (f < f0 - w)
                    net_.Events.Clear();
            }
            net_.Events.AddSorted(TSubscriptionObject{element, i, f});
        }
    }
    eventsRestart_ = net_.Events.Count() > 0;
    if (net_.Events.Count() > 0) {
        fraction = net_.Events.Get(net_.Events.Count() - 1).Time;
        for (int k = 0; k < net_.Events.Count(); ++k) {
            const TSubscriptionObject& ev = net_.Events.Get(k);
            // A switch changes the connections only, a gap an arrester's
            // current only; a segment of a characteristic changes its
            // element's injection too, which the restart would not see.
            eventsRestart_ = eventsRestart_ && ((net_.Classes.Of(*ev.Element) & TElementClasses::kSwitch) || ev.Element->Compensated);
            CountChange(*ev.Element, ev.Index, (stepPos - 1 + ev.Time) * net_.Dt);
            const int row = ev.Element->ChangeState(ev.Index, net_.Dt, (stepPos - 1 + ev.Time) * net_.Dt);
            if (dynamic_cast<TSolverTACS*>(ev.Element))
                net_.ControlRow = std::min(net_.ControlRow, row);
            else
                net_.NetworkRow = std::min(net_.NetworkRow, row);
            if (net_.Classes.Of(*ev.Element) & TElementClasses::kSwitch)
                if (const auto* sw = static_cast<const TSolverSwitch*>(ev.Element); sw->Closed(ev.Index))
                    parts_.Topology.CheckClosing(*sw, ev.Index, (stepPos - 1 + ev.Time) * net_.Dt);
        }
    }
    return net_.NetworkRow < kNoRowChanged || net_.ControlRow < kNoRowChanged;
}

void TTimeLoop::CountChange(const TSolverComp& element, int index, double t) {
    if (t >= changeWindowEnd_) {
        changesInStep_.clear();
        changeWindowEnd_ = t + net_.Dt;
    }
    auto it = std::find_if(changesInStep_.begin(), changesInStep_.end(), [&](const TChangeCount& c) {
        return c.element == &element && c.index == index;
    });
    if (it == changesInStep_.end()) {
        changesInStep_.push_back({&element, index, 0});
        it = changesInStep_.end() - 1;
    }
    if (++it->count <= kMostChangesPerStep)
        return;
    throw ESolverError("The state of " + element.Named() + " (phase " + std::to_string(index + 1) + ") changed " +
                       std::to_string(kMostChangesPerStep) + " times within one time step at time " +
                       GeneralFloat(t) +
                       " and finds no state to stay in: check its characteristic or its data, or take another time "
                       "step");
}

void TTimeLoop::PrintSystem(double t) {
    host_.Line("System description and solution at time: " + GeneralFloat(t));
    const auto field = [](double x) { return cardfield::CardReal(8, false, true, x); };
    for (int32_t row = 0; row < net_.NetDim; ++row) {
        const TNodeRef* r = static_cast<std::size_t>(row) < net_.RowRefs.size() ? net_.RowRefs[static_cast<std::size_t>(row)]
                                                                              : nullptr;
        std::string label;
        if (r) {
            if (r->Kind <= 1)
                label = "b:" + r->Name + "-";
            else if (r->Kind == 2)
                label = "v:" + r->Name + "-" + r->Name2;
            else if (r->Kind == 3)
                label = "s:" + r->Name + "-" + r->Name2;
        }
        label.resize(std::max<std::size_t>(label.size(), 15), ' ');
        std::string line = label + "|";
        for (int32_t c = 0; c < net_.NetDim; ++c)
            line += field(net_.Y->GetValue(row, c));
        line += "| |" + field(net_.B.GetValue(row)) + "|";
        host_.Line(line);
    }
    for (std::size_t i = 0; i < net_.RowRefs.size(); ++i)
        host_.Line(net_.RowRefs[i]->Name + "=" + GeneralFloat(net_.X.GetValue(static_cast<int32_t>(i))));
    for (std::size_t i = 0; i < net_.WorkSpace.SignalNames.size(); ++i)
        host_.Line(net_.WorkSpace.SignalNames[i] + "=" + GeneralFloat(net_.Signals.GetValue(static_cast<int32_t>(i))));
}

} // namespace rz::solver
