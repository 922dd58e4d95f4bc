// The time loop of a run: each step's network solution (iterated while a
// nonlinear element asks for it), its changes of state, the placement of
// the solution (at a change inside the step, back onto the grid, averaged
// against scatter) and the taking of the points of the grid.
#include "solver/SolverThread.h"

#include "solver/ElementMath.h"
#include "solver/TopologyCheck.h"
#include "solver/elements/SolverBranch.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace rz::solver {
namespace {

// Elements whose objects the network pass asks the memory for ahead of use.
constexpr int kPrefetchAhead = 8;

} // namespace

void TSolverThread::TimeLoop() {
    TLoopState s;
    s.steps = RoundHalfEven(TMax / Dt);
    // Only the results window shows the time of every step.
    const bool everyStep = Settings.ShowDebugWindow && Settings.StepTimings;
    Timings.assign(static_cast<std::size_t>(everyStep ? std::max(s.steps + 2, 0) : 2), 0);
    BeginTimeLoop(s);
    while (RoundHalfEven(s.stepPos) < s.steps && s.cont) {
        if (s.restartPending) {
            if (injectionsKnown_)
                Restart(false, s.stepPos * Dt);
            s.restartPending = false;
        }
        s.stepPos += 1;
        s.t = s.stepPos * Dt;
        const int iteration = SolveNetworkStep(s);
        if (iteration > 1)
            if (StepLineListed(TRunLog::kIterationsLine))
                LogLine("Number of iterations: " + std::to_string(iteration - 1) + " at time" + GeneralFloat(s.t));
        if (CompensatedElements.Count() > 0) {
            SolveCompensation(*Y, XOld, X, B, s.t, s.refactor || s.firstStep);
            CheckFinite(X, s.t);
        }
        FindStepEvents(s);
        if (PlaceStep(s) && !AcceptStep(s, everyStep))
            break;
        s.firstStep = false;
        FlushLog();
    }
    if (!s.cont && !Stopped && RoundHalfEven(s.stepPos) < s.steps) {
        EndEarly(s.recordedRows, loopAccepted_, ScriptEndNote(loopAccepted_));
        LogLine(EndNote + ".");
    }
    WriteFoldedLines();
    RecordTiming();
    const int64_t last = TimingCount > 0 && static_cast<std::size_t>(TimingCount - 1) < Timings.size()
                             ? Timings[static_cast<std::size_t>(TimingCount - 1)]
                             : ElapsedTicks();
    run_.Log += "Number of seconds used: " + GeneralFloat(static_cast<double>(last) / 1e7);
}

void TSolverThread::BeginTimeLoop(TLoopState& s) {
    const std::vector<float>& first = recorder_.BeginTimeRows();
    // An inductor given its own initial current starts as its cards state
    // it: the current in the inductor, the node voltages of the steady state
    // at t = 0; the first step takes the network on from there.
    s.startRestart = false;
    s.rowZeroPending = s.startRestart && s.steps > 0 && firstScriptPass_;
    if (s.rowZeroPending)
        for (int e = 0; e < RecordedElements.Count(); ++e) {
            const TStateValues& held = RecordedElements.Get(e)->State;
            s.startStates.emplace_back(held.begin(), held.end());
        }
    else
        recorder_.Store(0, first.data());
    LogLine("Number of recorded plots: " + std::to_string(OutputCount));
    LogLine("Number of timesteps: " + std::to_string(s.steps));
    LogLine("Plot frequency: " + std::to_string(Settings.IPLOT));
    if (s.steps == 0) {
        const std::string warning = "###WARNING. The end time " + GeneralFloat(TMax) +
                                    " s is less than half the time step " + GeneralFloat(Dt) +
                                    " s: the run takes no time step.";
        LogLine(warning);
        NoteWarning(warning);
    }

    FormStepRuns();
    s.cont = firstScriptPass_;
    RecordTiming();
    XOld.Assign(X);
    SignalsOld.Assign(Signals);
    bOld_.SetSize(NetDim, false);
    injectionsKnown_ = oldInjectionsKnown_ = false;
    loopRows_ = s.rowZeroPending ? 0 : s.recordedRows;
    loopAccepted_ = 0;
}

int TSolverThread::SolveNetworkStep(TLoopState& s) {
    int iteration = 0;
    bool needIteration = false;
    std::swap(B, bOld_);
    oldInjectionsKnown_ = injectionsKnown_;
    B.Clear();
    double mismatch = 1;
    while (mismatch > 1e-5 && iteration < 100) {
        if (!s.refactor)
            NetworkRow = kNoRowChanged;
        StepNetworkElements(s, iteration, needIteration);
        s.refactor = s.refactor || NetworkRow < kNoRowChanged;
        ++iteration;
        const bool firstSolution = s.firstStep && iteration == 1;
        // An inductor's own initial current: its first history is
        // formed again from a solution that carries it.
        if (firstSolution && s.startRestart)
            Restart(true, 0);
        if (s.rowZeroPending) {
            recorder_.RecordStart(s.startStates);
            s.rowZeroPending = false;
            loopRows_ = s.recordedRows;
        }
        // The injections that hold the network at t = 0 with the first
        // step's matrix: a change inside the first step is then solved
        // at its own instant from injections moved back to it, as one
        // inside any later step is.
        if (firstSolution) {
            Y->Multiply(X, bOld_);
            oldInjectionsKnown_ = true;
        }
        if (Settings.IterateNonlin)
            s.prev.Assign(X);
        XOld.Assign(X);
        SignalsOld.Assign(Signals);
        Y->Solve(B, X, s.firstStep ? 0 : NetworkRow);
        CheckRepairs(s.t, s.firstStep, s.firstStep || NetworkRow < kNoRowChanged);
        if (!ports_.Empty())
            ports_.Settle(*Y, X, B);
        if (firstSolution)
            NoteInitialCurrents();
        injectionsKnown_ = true;
        CheckFinite(X, s.t);
        control_.Step(s.firstStep, Settings.IterateTACS, s.t, Dt);
        mismatch = Settings.IterateNonlin && needIteration ? Mismatch(s.prev) : 0;
    }
    return iteration;
}

void TSolverThread::StepNetworkElements(const TLoopState& s, int iteration, bool& needIteration) {
    const int count = NetworkElements.Count();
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
                __builtin_prefetch(NetworkElements.Get(e + kPrefetchAhead));
            NetworkRow = std::min(NetworkRow, NetworkElements.Get(e)->TimeStep(s.firstStep, iteration, s.stepPos, Dt,
                                                                               s.fraction, needIteration));
        }
    }
}

double TSolverThread::Mismatch(const TVector& prev) const {
    double mismatch = 0;
    for (int32_t i = 0; i < NetDim; ++i) {
        const double p = prev.GetValue(i);
        const double x = X.GetValue(i);
        if (p != x)
            mismatch += x == 0 ? 1 : (p / x - 1) * (p / x - 1);
    }
    return mismatch / std::max(NetDim, 1);
}

void TSolverThread::FindStepEvents(TLoopState& s) {
    // The half step of scatter removal takes no change of state.
    if (s.placement == TStepPlacement::kHalfStep) {
        AdvanceEventElements(s.stepPos, s.rest);
        return;
    }
    s.refactor = FindEvents(s.fraction, s.stepPos, s.rest);
    topology_->AfterEvents(Events.Count() > 0);
    // A change ends the scatter removal of the one before.
    if (s.refactor && s.placement != TStepPlacement::kEventPlaced)
        s.placement = TStepPlacement::kOnGrid;
    s.restartPending = s.restartPending || (NetworkRow < kNoRowChanged && eventsRestart_);
}

bool TSolverThread::PlaceStep(TLoopState& s) {
    using enum TStepPlacement;
    if (Settings.Interpolate) {
        if (s.refactor && (s.placement == kOnGrid || s.placement == kEventPlaced)) {
            if (std::fabs(s.fraction - s.rest) <= 1e-8) {
                // The change falls at the end of the step.
                s.rest = 1;
                s.stepPos = RoundHalfEven(s.stepPos - 1 + s.fraction);
                s.placement = kChangePoint;
            } else {
                if (Settings.PrintInterpolTimes && StepLineListed(TRunLog::kInterpolateLine))
                    LogLine("Interpolate at time: " + GeneralFloat((s.stepPos - 1 + s.fraction) * Dt));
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
            if (Settings.PrintInterpolTimes && StepLineListed(TRunLog::kInterpolateBackLine))
                LogLine("Interpolate back at time: " + GeneralFloat(s.stepPos * Dt));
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
        if (!Settings.ScatterRemoval) {
            s.placement = kOnGrid;
            break;
        }
        if (s.placement == kAverageBack || s.placement == kHalfStep) {
            if (Settings.PrintInterpolTimes && StepLineListed(TRunLog::kScatterLine))
                LogLine("Scatter removal at time: " + GeneralFloat(s.t - Dt / 2));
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

bool TSolverThread::AcceptStep(TLoopState& s, bool everyStep) {
    const int tenth = RoundHalfEven(s.t * 10 / TMax);
    if (tenth > ProgressTenth.load()) {
        ProgressTenth.store(tenth);
        if (OnProgress)
            OnProgress(*this);
    }
    if (Terminated()) {
        CutAtStop(s.recordedRows, s.t, "t = " + GeneralFloat(s.t));
        return false;
    }
    for (TLineHistory* h : histories_)
        h->UpdateHistory(X);
    for (int e = 0; e < ControlList0.Count(); ++e)
        static_cast<TSolverTACS*>(ControlList0.Get(e))->UpdateHistory();
    const int stepNo = RoundHalfEven(s.stepPos);
    loopAccepted_ = stepNo * Dt;
    s.cont = ScriptStep(false, stepNo * Dt, Dt);
    // A stop asked for while the scripts worked cut their step short: the
    // run ends at the last whole step.
    if (Terminated()) {
        CutAtStop(s.recordedRows, s.t, "t = " + GeneralFloat(s.t));
        return false;
    }
    // The point is recorded at its own time: after a change inside the step
    // or an averaged half-step, t is the end of the last solution, not the
    // point it was taken back to.
    if (stepNo % Settings.IPLOT == 0 && stepNo / Settings.IPLOT < ResultRows) {
        recorder_.Record(stepNo / Settings.IPLOT, stepNo * Dt);
        s.recordedRows = stepNo / Settings.IPLOT + 1;
        loopRows_ = s.recordedRows;
    }
    if (Settings.PrintSystemAt > 0 && !SystemPrinted && s.t >= Settings.PrintSystemAt - 1e-6 * Dt) {
        PrintSystem(s.t);
        SystemPrinted = true;
    }
    if (everyStep)
        RecordTiming();
    return true;
}

void TSolverThread::FormStepRuns() {
    stepRuns_.clear();
    branchBlocks_.clear();
    dynamicRun_ = 0;
    const int count = NetworkElements.Count();
    // Most of a large circuit's elements are plain branches: room for all
    // at once, rather than doubling blocks that leave their freed room
    // behind once the time loop has started.
    branchBlocks_.reserve(static_cast<std::size_t>(count));
    for (int e = 0; e < count; ++e) {
        // Derived classes may step otherwise: only plain branches qualify.
        TSolverComp* c = NetworkElements.Get(e);
        auto* branch = StepBranchBlocks && typeid(*c) == typeid(TSolverBranch) ? static_cast<TSolverBranch*>(c)
                                                                                : nullptr;
        const bool blocks = branch && branch->StepBlock();
        // The runs of the first step alone end where the later steps start.
        const bool startsRun = stepRuns_.empty() || stepRuns_.back().blocks != blocks || e == StaticCount;
        if (e == StaticCount)
            dynamicRun_ = stepRuns_.size();
        if (startsRun)
            stepRuns_.push_back({blocks ? static_cast<int32_t>(branchBlocks_.size()) : e, 0, blocks});
        ++stepRuns_.back().count;
        if (blocks)
            branchBlocks_.push_back(branch->StepBlock());
    }
    if (StaticCount >= count)
        dynamicRun_ = stepRuns_.size();
}

} // namespace rz::solver
