#pragma once
// The time loop of a run: each step's network solution (iterated while a
// nonlinear element asks for it), its changes of state, the placement of
// the solution (at a change inside the step, back onto the grid, averaged
// against scatter), the restart of the network at a change, and the taking
// of the points of the grid.
#include "solver/RunNetwork.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rz::solver {

class TCompensation;
class TControlSolve;
class TEnergyGuard;
class TPortCorrection;
class TRowRecorder;
class TScriptPass;
class TTopologyCheck;

// The parts of the run the time loop drives besides the network.
struct TLoopParts {
    TRowRecorder& Recorder;
    TControlSolve& Control;
    TCompensation& Compensation;
    TTopologyCheck& Topology;
    TScriptPass& Scripts;
    // The network elements from StaticCount on that keep line histories.
    const std::vector<TLineHistory*>& Histories;
    TEnergyGuard& Guard;
    // The sources that stood on a prediction, settled after each solution.
    TPortCorrection& Ports;
};

class TTimeLoop {
public:
    // The most state changes one element's phase may make within one time
    // step: past them its state has nowhere to stay, and the run ends
    // naming it rather than creeping on by tiny fractions of a step.
    static constexpr int kMostChangesPerStep = 200;

    TTimeLoop(TRunNetwork& net, TRunHost& host, TLoopParts parts) : net_(net), host_(host), parts_(parts) {}
    TTimeLoop(const TTimeLoop&) = delete;
    TTimeLoop& operator=(const TTimeLoop&) = delete;

    // Steps from t = 0 to the end time. `scriptsGoOn`: the scripts' answer
    // at t = 0; `branchBlocks`: runs of plain branches step through their
    // blocks (see TSolverBranch::StepBlocks). The system print goes into
    // the log once, at the header's time; `systemPrinted` says whether it
    // has been.
    void Run(bool scriptsGoOn, bool branchBlocks, bool& systemPrinted);

    // The system print: the network's matrix, injections and solution at
    // time t.
    void PrintSystem(double t);

private:
    // Where a solution of the time loop stands, and so what the next step
    // does. A change of state inside a step moves the solution back to its
    // instant, and the rest of the step is taken next; with scatter removal
    // the change point and the step after it are taken as solved, the
    // second step after it is averaged back half a step and the half step
    // taken on from there averaged back onto the grid.
    enum class TStepPlacement : uint8_t {
        kOnGrid,          // a step of the grid, taken whole
        kEventPlaced,     // moved back to a change inside its step: the rest of the step follows
        kChangePoint,     // a change was completed at this solution
        kStepAfterChange, // the step after the change point
        kAverageBack,     // the second step after it, averaged back half a step
        kHalfStep,        // the half step taken on from there, averaged back onto the grid
    };
    // What the time loop carries from one step to the next.
    struct TLoopState {
        int steps = 0;
        // Where the solution stands, in steps from t = 0 (a fraction of a
        // step after a change inside one), and the end of the latest
        // solution.
        double stepPos = 0;
        double t = 0;
        // What is left of a step a change split, and the part of it the
        // latest event search (or the averaging's half step) took.
        double rest = 1;
        double fraction = 0;
        bool firstStep = true;
        // The scripts let the run go on.
        bool cont = true;
        // The matrix changed since the solution before.
        bool refactor = false;
        // The run starts again from a network solution after a change of
        // the network: at the top of the next step, from the solution at the
        // change's instant.
        bool restartPending = false;
        // An inductor's own initial current: the first step restarts from
        // it, and row 0 waits for that step, read from the states held at
        // t = 0 (per recorded element).
        bool startRestart = false;
        bool rowZeroPending = false;
        std::vector<std::vector<double>> startStates;
        int recordedRows = 1;
        TStepPlacement placement = TStepPlacement::kOnGrid;
        // The solution before the latest, for the nonlinear iteration.
        TVector prev;
    };
    // The first row, the loop's log head and the state its first step
    // starts from.
    void BeginTimeLoop(TLoopState& s, bool scriptsGoOn);
    // One step's network solution: the elements step and the network is
    // solved, again while a nonlinear element asks for it and the solution
    // still moves (at most 100 times), the control system after each
    // solution. Gives the number of solutions.
    int SolveNetworkStep(TLoopState& s);
    void StepNetworkElements(const TLoopState& s, int iteration, bool& needIteration);
    // How far X has moved from `prev`, relatively, over the nodes.
    double Mismatch(const TVector& prev) const;
    // The changes of state within the step just solved.
    void FindStepEvents(TLoopState& s);
    bool FindEvents(double& fraction, double stepPos, double rest);
    // The event search of a step that takes no change: every element
    // updates its state from the solution, what it finds is let go.
    void AdvanceEventElements(double stepPos, double rest);
    void CountChange(const TSolverComp& element, int index, double t);
    // Moves the solution to where the step placement puts it; true when it
    // is a point of the grid, to be taken.
    bool PlaceStep(TLoopState& s);
    // Takes a point of the grid: histories, scripts, the recorded row; false
    // when the run stops there.
    bool AcceptStep(TLoopState& s, bool everyStep, bool& systemPrinted);
    // Forms stepRuns_ from NetworkElements as they are when the loop starts.
    void FormStepRuns(bool branchBlocks);
    void CheckFinite(const TVector& v, double t) const;
    // Moves the solution a fraction of the step back towards XOld.
    void BlendBack(double fraction);
    // The network solution at the instant t of a change of the network (or
    // at the start, `start`, from the initial values the steady state does
    // not give) with the new connections: X becomes it, B its injections,
    // and the elements that keep a state go on from it.
    void Restart(bool start, double t);
    // After a solution of the network: the zero pivots the matrix had to
    // repair, once it is refactored, are looked into for current sources
    // that drive them.
    void CheckRepairs(double t, bool firstStep, bool refactored);
    // After the first step's solution: says where a capacitor's typed
    // initial current is not the network's.
    void NoteInitialCurrents();

    // The loop has recorded `rows` rows, its last step taken whole at `at`.
    void Reach(int rows, double at);
    void Reach(int rows) { Reach(rows, loopAccepted_); }

    TRunNetwork& net_;
    TRunHost& host_;
    TLoopParts parts_;
    // The rows the loop has recorded and the time of its last step taken
    // whole, where a run that fails ends its files.
    int loopRows_ = -1;
    double loopAccepted_ = 0;
    // The loop ended at a stop request.
    bool stopped_ = false;
    // The step order of NetworkElements as runs: a run of branches steps the
    // blocks branchBlocks_[first, first + count), any other run the elements
    // NetworkElements [first, first + count) through their own calls. The
    // runs from dynamicRun_ on make the steps after the first.
    struct TStepRun {
        int32_t first = 0;
        int32_t count = 0;
        bool blocks = false;
    };
    std::vector<TStepRun> stepRuns_;
    std::size_t dynamicRun_ = 0;
    std::vector<TStepRecord*> branchBlocks_;
    // The injections of XOld's solution, kept so that a solution moved
    // back to an instant has the injections that give it.
    TVector bOld_;
    // B holds the injections that give X (and bOld_ those of XOld): false
    // until the first solution of the time loop.
    bool injectionsKnown_ = false;
    bool oldInjectionsKnown_ = false;
    // The restart's solution, its corrections and the room of the elements
    // that take part (RestartSlots of each, in NetworkElements order).
    TVector restartD_, restartLastD_, restartE_;
    std::vector<double> restartSlots_;
    std::vector<std::pair<TSolverComp*, std::size_t>> restartParts_;
    bool restartPartsFound_ = false;
    // The latest event search changed switches and gaps only.
    bool eventsRestart_ = false;
    // The state changes of each element's phase since changeWindowEnd_ - Dt.
    struct TChangeCount {
        const TSolverComp* element;
        int index;
        int count;
    };
    std::vector<TChangeCount> changesInStep_;
    double changeWindowEnd_ = -1;
};

} // namespace rz::solver
