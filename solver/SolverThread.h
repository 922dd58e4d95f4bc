#pragma once
// One simulation of the built-in solver: the elements sorted into their
// lists, the numbered nodes, the matrices, the steady state and the time
// loop, with the results and the run log it leaves behind.
//
// The run is built on the calling thread (AddElement, Build) and stepped on
// a worker (Start) or on the caller (Execute). The worker never waits for
// anyone: progress is posted through a callback, errors go to the run's
// message list and its log, and a stop request is honoured after the next
// accepted time step.
#include "solver/ControlSolve.h"
#include "solver/PortCorrection.h"
#include "solver/RowRecorder.h"
#include "solver/RunLog.h"
#include "solver/SolverComp.h"
#include "solver/tacs/SolverTACS.h"
#include "solver/elements/scripts/SolverCustomScript.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rz::solver {

// The settings a run reads; the run-command layer fills it from its header.
struct TRunSettings {
    double Timestep = 1e-6;
    double Tmax = 1e-3;
    double SysFreq = 50;
    double SwitchRes = 1e-6;
    double InterpolTol = 0.001;
    // 0 or negative: no system print.
    double PrintSystemAt = 0;
    double Fmin = 0;
    double Fmax = 0;
    double Fdf = 0;
    double Xopt = 0;
    double Copt = 0;
    int IPLOT = 1;
    int KSSOUT = 0;
    int Fnpd = 0;
    uint8_t SimType = 0;
    uint8_t Output = 0;
    bool PrintSwitchTimes = true;
    bool PrintNonlinTimes = true;
    bool PrintInterpolTimes = false;
    bool IterateTACS = true;
    bool ShowDebugWindow = true;
    bool IterateNonlin = false;
    bool Interpolate = true;
    bool ScatterRemoval = true;
    // The date of the log head and the plot file; 0 takes the clock.
    std::time_t Now = 0;
    // The one folder models load FOREIGN libraries from; empty: none.
    std::string ForeignLibraryFolder;
    // Bytes the results may take; 0: the memory the machine has free.
    uint64_t MemoryBudget = 0;
    // With ShowDebugWindow, the time of every step is kept for the results
    // window; a run no window shows keeps its start and end only.
    bool StepTimings = true;
    // The simulations of the series this run belongs to.
    int RunCount = 1;
    // The recorded rows stay in Results for the whole run. A run whose rows
    // go to a result sink as they are recorded can leave this off and then
    // takes memory for one row however long it runs.
    bool KeepResults = true;
};

class TSolverThread;
class TTopologyCheck;

// Where a run's recorded rows go as they are recorded, from the run's
// thread. Begin comes once the outputs are known (OutputNames,
// OutputCount), before the first row; rows come in order, and a row that
// comes again replaces the one given before. A sink that cannot take a row
// throws, which ends the run.
class TResultSink {
public:
    virtual ~TResultSink() = default;
    virtual void Begin(const TSolverThread& run) = 0;
    virtual void Row(int index, const float* values) = 0;
};

// A load-flow bus: its set values (powers, a voltage's magnitude or
// angle) met by unknowns of its own (the current it injects, its source's
// angle or magnitude), which the run's load flow finds by Newton's method
// over all buses together.
class TSolverLoadFlowBus : public TSolverComp {
public:
    using TSolverComp::TSolverComp;
    // The number of real unknowns.
    virtual int FlowUnknowns() const = 0;
    // Their start, from the first steady-state solution v and injections i.
    virtual void FlowStart(const TCVector& v, const TCVector& i, double* x) const = 0;
    // The step of each unknown its derivatives are taken over.
    virtual void FlowSteps(const double* x, double* h) const = 0;
    // Puts them into the injections.
    virtual void FlowApply(const double* x, TCVector& i) const = 0;
    // What the solution v with the injections i leaves of the bus's
    // set values, one value per unknown, in W or var.
    virtual void FlowMismatch(const TCVector& v, const TCVector& i, double* r) const = 0;
    // The largest power the bus specifies, W.
    virtual double FlowPower() const = 0;
    // The mismatches `r` as the user reads them: the bus, its node, MW and
    // MVAr.
    virtual std::string FlowReport(const double* r) const = 0;
    // Takes the solution: the bus's own record and what a linked element
    // runs on.
    virtual void FlowFinish(const TCVector& v, const TCVector& i) = 0;
    // The bus has voltage-source rows of its own and links to no element.
    bool OwnSource = false;
};

class TSolverThread : public SparseOwner, public TMessageSink {
    // Made first: the log's settings among the public members below are
    // those of log_, and its text is the run context's.
    TRunContext run_;
    TRunLog log_{run_.Log, [this](std::string_view text) { NoteWarning(text); }};

public:
    TSolverThread(const TRunSettings& settings, std::string fileName, int runNo);
    ~TSolverThread() override;
    TSolverThread(const TSolverThread&) = delete;
    TSolverThread& operator=(const TSolverThread&) = delete;

    // What elements made for this run are built with.
    TRunContext& Context() { return run_; }

    // Takes one element, in the order of the circuit's component scan, and
    // puts it in its lists by its class and role flags.
    void AddElement(std::unique_ptr<TSolverComp> element);
    // Forms the step order, numbers the nodes, sizes the matrices and
    // writes the log head and the element descriptions. Element errors
    // (ESolverError) leave the run unbuilt and travel to the caller, as
    // does a run whose results would not fit the memory budget.
    void Build();

    // Steady state and time loop on the calling thread; every exception
    // ends the run through HandleException.
    void Execute();
    // The same on a worker thread.
    void Start();
    void Join();
    // Ends the time loop after the next accepted step.
    void Terminate();
    bool Terminated() const { return terminate_.load() || (StopRequest && StopRequest->load()); }
    // A flag of the caller's that stops the run as Terminate does; a console
    // sets it from its interrupt handler, which may do nothing more.
    const std::atomic<bool>* StopRequest = nullptr;

    void FindSubnetworks();
    void SubnetFrequencies();
    void WritePhasorReport(TCSparseMatrix& y, const TCVector& v, double freq);
    bool FindEvents(double& fraction, double stepPos, double rest);
    // The event search of a step that takes no change: every element
    // updates its state from the solution, what it finds is let go.
    void AdvanceEventElements(double stepPos, double rest);
    bool ScriptStep(bool first, double t, double dt);
    void SolveCompensation(TSparseMatrix& y, const TVector& xOld, TVector& x, TVector& b, double t, bool refresh);
    void PrintSystem(double t);
    // In place of the steady state and the time loop: the phasor system
    // solved at every frequency of the header, one row of Results each.
    void FrequencyScan(TCSparseMatrix& y, TCVector& i, TCVector& v);
    void PrintPhasorSystem(TCSparseMatrix& y, const TCVector& i);

    // Called on the worker when the tenth of the run grows; must not block.
    std::function<void(const TSolverThread&)> OnProgress;

    // --- what the run holds, read after it ends ---
    TRunSettings Settings;
    std::string FileName;
    int RunNo = 1;
    std::string& Log() { return run_.Log; }
    const std::string& Log() const { return run_.Log; }
    // Errors that ended or disturbed the run, for the results window.
    std::vector<std::string> Messages;
    bool Failed = false;
    // Warnings the listing holds that a console and the results window
    // show as well, each text once: what is not simulated as drawn (an
    // element left out, a zero pivot given a conductance to ground, naming
    // the components at its node), a run without a step.
    std::vector<std::string> Warnings;
    // The run ended early at a stop request: Results holds the rows recorded
    // up to then (ResultRows of them), the last accepted step was at
    // StoppedAt (a time, or a frequency in a scan).
    bool Stopped = false;
    double StoppedAt = 0;
    // The run ended before its end time or frequency, for any reason (a stop
    // request, an error, a script's false result): its results and files end
    // at the last recorded row (ResultRows of them), its last accepted step
    // was at EndedAt, and EndNote says what ended it and when, naming the
    // model or component where one did.
    bool EndedEarly = false;
    double EndedAt = 0;
    std::string EndNote;

    // Runs of branches step through their blocks, without a call through
    // each element (TSolverBranch::StepBlocks); false steps every element
    // through its own call, for a check of the two against each other.
    bool StepBranchBlocks = true;

    TSolverCompList Elements;
    TSolverCompList NetworkElements;
    TSolverCompList EventElements;
    TSolverCompList CompensatedElements;
    TSolverCompList LoadFlowElements;
    TSolverCompList InitialValueElements;
    TSolverCompList ScriptElements;
    TSolverCompList ControlList0, ControlList1, ControlList2, ControlList3;
    TSolverCompList RecordedElements;
    TNodeRefList NodeList;
    TSubscriptionList Events;

    std::atomic<int> ProgressTenth{0};
    int TimingCount = 0;
    // Recorded rows of OutputCount values each, row after row; empty unless
    // Settings.KeepResults. ResultRows counts the rows of the whole run (the
    // rows recorded, after a stop), kept or not.
    std::vector<float> Results;
    int ResultRows = 0;
    // Takes every recorded row as it is recorded, when set before the run
    // starts; the run owns it.
    std::unique_ptr<TResultSink> ResultSink;
    // Takes the log whenever it has grown by LogChunk bytes, when set before
    // Build (or at least before the run starts): Log() then holds only what
    // has not gone to it yet, and a large circuit's descriptions never stand
    // in memory whole. The run owns it. Each chunk's pages are touched
    // once: a small chunk keeps them few, and writes of it are still large.
    std::unique_ptr<TLogSink>& LogSink = log_.Sink;
    std::size_t& LogChunk = log_.Chunk;
    // The most bytes a run's log holds, kept and handed on together: a run
    // that logs without end (a state that changes at every solution) would
    // fill the disk. Past it the log says so once and takes no more lines
    // until the run's closing ones.
    uint64_t& ListingLimit = log_.Limit;
    // Hands the log to the sink once it holds LogChunk bytes.
    void FlushLog() { log_.Flush(); }
    // The most state changes one element's phase may make within one time
    // step: past them its state has nowhere to stay, and the run ends
    // naming it rather than creeping on by tiny fractions of a step.
    static constexpr int kMostChangesPerStep = 200;
    int OutputCount = 0;
    std::vector<std::string> OutputNames;
    std::vector<int64_t> Timings; // stopwatch ticks of 100 ns
    bool SystemPrinted = false;

    double Dt = 0, TMax = 0, Omega = 0;
    int32_t BranchNodeCount = 0, NetDim = 0, PhasorDim = 0;
    int32_t Kind12Count = 0, ControlDim = 0, SignalCount = 0, Kind5Count = 0, Kind7Count = 0;
    int32_t StaticCount = 0;
    int32_t ControlRow = kNoRowChanged, NetworkRow = kNoRowChanged;
    int32_t SwitchRows = 0, SourceRows = 0, PhasorOnlyRows = 0, Kind0Count = 0, Kind1Count = 0, ExtraRows = 0;

    std::unique_ptr<TSparseMatrix> Y, ControlMatrix;
    std::unique_ptr<TCSparseMatrix> PhasorY;
    TVector B, X, XOld, ControlB, Signals, SignalsOld, ControlOut;
    TCVector PhasorI, PhasorV;
    TVector Times;
    Matrix CompMatrix;
    Vector CompVector;
    TWorkSpace WorkSpace;

    // SparseOwner: the matrices' warnings go to the log and to Warnings.
    void WriteString(std::string_view text) override;
    std::string NodeName(int32_t matrixRow) const override;
    // Elements' warnings wait in Messages until the run ends: the worker
    // never opens a box, and the owner shows each distinct text once.
    void Message(std::string_view text) override { Messages.emplace_back(text); }
    // What is not simulated as drawn joins Warnings.
    void Note(std::string_view text) override { NoteWarning(text); }

private:
    // Links each load-flow bus without sources of its own to the last
    // voltage source at its node.
    void LinkLoadFlowBuses();
    // The synchronous machines' extra terminals and their power shares.
    void AddMachineRows();
    // Universal machines onto the shafts of their shaft nodes.
    void LinkShafts();
    // Slave statistic and systematic switches to their masters.
    void LinkStudySwitches();
    // Blocks that read machines' internal variables to their machines; a
    // machine the circuit does not hold stops the set-up.
    void LinkMachineVariables();
    void NumberMachineRows();
    void SortAndNumberNodes();
    void SteadyState();
    // The sources on before t = 0 at other frequencies than their
    // network's (0: direct current), named by frequency; sources on before
    // t = 0 whose waveform has no steady state are noted.
    std::map<double, std::vector<std::string>> OtherFrequencies();
    // The steady state driven by the sources of `group` (negative: each
    // network's power frequency), every element at `frequency`, into
    // PhasorV.
    void SolveSteadyPart(double group, double frequency);
    // What the other frequencies add to the start: each element's values
    // (SteadyStateValues) and their sums, and the node values at t = 0 and
    // one step before.
    struct TSuperposedStart {
        std::vector<std::vector<std::span<double>>> parts;
        std::vector<std::vector<double>> sums;
        std::vector<double> x, xOld;
    };
    // Solves them, frequency by frequency, and sums the starts they give;
    // refuses them where an element or a load flow cannot take them.
    void SuperposeOtherFrequencies(const std::map<double, std::vector<std::string>>& others, TSuperposedStart& start);
    void LoadFlow();
    void TimeLoop();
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
    void BeginTimeLoop(TLoopState& s);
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
    // Moves the solution to where the step placement puts it; true when it
    // is a point of the grid, to be taken.
    bool PlaceStep(TLoopState& s);
    // Takes a point of the grid: histories, scripts, the recorded row; false
    // when the run stops there.
    bool AcceptStep(TLoopState& s, bool everyStep);
    // Forms stepRuns_ from NetworkElements as they are when the loop starts.
    void FormStepRuns();
    void NoteWarning(std::string_view text);
    // The components with a terminal on the node of that name, as the
    // warnings name them.
    std::string ComponentsAtNode(std::string_view name) const;
    // Bytes the phasor report adds to the log, about.
    std::size_t PhasorReportSize() const;
    // Refuses a run whose results would not fit the memory budget.
    void CheckResultMemory();
    // Ends the run at the last recorded row after a stop request.
    void CutAtStop(int rows, double at, const std::string& where);
    // Ends the results at `rows` recorded rows: the run's last accepted
    // step was at `at` (a time, or a frequency in a scan), and `note` says
    // why it went no further.
    void EndEarly(int rows, double at, const std::string& note);
    // Why the time loop ended before its end time after a script's false
    // result at time `t`; the run's log and messages have the details.
    std::string ScriptEndNote(double t) const;
    void RecordTiming();
    void HandleException(const std::string& what);
    void LogLine(const std::string& text) { log_.Line(text); }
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
    // The change of the compensated elements' currents at the restart: X
    // holds the solution with the currents of before, B its injections;
    // false when an element keeps more than its current.
    bool RestartCompensation(double t, const TVector& before);
    int64_t ElapsedTicks() const;

    TControlSolve control_{*this};
    std::atomic<bool> terminate_{false};
    // What the scripts answered at t = 0.
    bool firstScriptPass_ = true;
    // The first script whose false result ended the script pass, and the
    // error it ended on (empty for the script's own end of the run).
    const TSolverCustomScript* stoppedBy_ = nullptr;
    std::string stopError_;
    // Every warning text noted so far, as the listing has it.
    std::unordered_set<std::string> noted_;
    // Once the time loop has begun: the rows it has recorded and the time
    // of its last step taken whole, where a run that fails ends its files.
    int loopRows_ = -1;
    double loopAccepted_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::vector<TNodeRef*> rowRefs_; // per phasor row, the node reference
    // Distinct pairs of network rows that some element couples.
    int64_t couplings_ = 0;
    std::jthread worker_;
    // Elements made before Build, kept apart by role until the step order
    // is formed.
    std::vector<TSolverComp*> dynamic_, loadFlow_;
    // The multi-mass shafts, after the dynamic elements in the step order.
    std::vector<TSolverComp*> shafts_;
    // Which of the classes the set-up treats apart an element is, found
    // once per element class (a large circuit has thousands of elements of
    // a handful of classes): bits of TElementClass by the class's type.
    uint16_t ClassBits(const TSolverComp& e);
    std::vector<std::pair<const std::type_info*, uint16_t>> classBits_;
    // The network elements from StaticCount on that keep line histories.
    std::vector<TLineHistory*> histories_;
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
    std::vector<std::unique_ptr<TSolverComp>> owned_;
    // Refuses the circuits that contradict themselves, before the run and
    // at the events that make them.
    std::unique_ptr<TTopologyCheck> topology_;
    // The sources that stood on a prediction, settled after each solution.
    TPortCorrection ports_;
    // The run's own lines of every step, listed as the elements' event
    // lines are (TRunContext::EventLinesListed) and counted beyond.
    bool StepLineListed(TRunLog::TStepLine kind) { return log_.StepLineListed(kind, run_.EventLinesListed); }
    // The counts of the lines left out, once, at the end of the run.
    void WriteFoldedLines() { log_.WriteFoldedLines(run_.FoldedEvents, run_.EventLinesListed); }
    TRowRecorder recorder_{*this};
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
    void CountChange(const TSolverComp& element, int index, double t);
};

// The most frequencies a scan visits: more would take a long run and a
// plot file of hundreds of megabytes for a curve no plot can show.
inline constexpr int kMostScanFrequencies = 1000000;
// Why the scan settings give no scan (an output code, a frequency that is
// none, a step or range that gives no frequency or too many), naming the
// setting; empty when they give one.
std::string ScanSettingsProblem(const TRunSettings& settings);
// The frequencies a scan visits; settings that give none raise ESolverError.
std::vector<double> ScanFrequencies(const TRunSettings& settings);
// Values each recorded output gives a scan row by the Output setting.
int ScanValuesPerOutput(uint8_t output);

// The text a log line gives a number in the general float format.
std::string GeneralFloat(double x);

// Bytes of memory the machine has free for a new run.
uint64_t AvailableMemory();
// Why results of `rows` rows of `values` values each, and `timings` step
// timings, do not fit `budget` bytes; empty when they do.
std::string ResultMemoryProblem(uint64_t rows, uint64_t values, uint64_t timings, uint64_t budget);
// Why a plot file of `rows` rows of `values` values does not fit its
// format, whose positions are 32-bit numbers; empty when it does.
std::string PlotFileSizeProblem(uint64_t rows, uint64_t values);

} // namespace rz::solver
