#pragma once
// One simulation of the built-in solver: the elements sorted into their
// lists, the numbered nodes and the matrices (its network, TRunNetwork),
// and the parts that drive them in turn: the steady state with its load
// flow or the frequency scan, then the time loop; with the results and the
// run log it leaves behind.
//
// The run is built on the calling thread (AddElement, Build) and stepped on
// a worker (Start) or on the caller (Execute). The worker never waits for
// anyone: progress is posted through a callback, errors go to the run's
// message list and its log, and a stop request is honoured after the next
// accepted time step.
#include "solver/Compensation.h"
#include "solver/ControlSolve.h"
#include "solver/EnergyGuard.h"
#include "solver/FrequencyScan.h"
#include "solver/LoadFlow.h"
#include "solver/PortCorrection.h"
#include "solver/RowRecorder.h"
#include "solver/RunLog.h"
#include "solver/RunNetwork.h"
#include "solver/ScriptPass.h"
#include "solver/SolverComp.h"
#include "solver/TimeLoop.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace rz::solver {

class TSolverThread;
class TTopologyCheck;

// Where a run's recorded rows go as they are recorded, from the run's
// thread. Begin comes once the outputs are known (OutputNames,
// OutputCount), before the first row; rows come in order, and a row that
// comes again replaces the one given before. A sink that cannot take a row
// throws, which ends the run.
class TResultSink : public TRowSink {
public:
    virtual void Begin(const TSolverThread& run) = 0;
};

class TSolverThread : public TRunNetwork, public SparseOwner, public TMessageSink, private TRunHost {
    // Made first: the log's settings among the public members below are
    // those of log_, and its text is the run context's; the results are
    // the recorder's.
    TRunContext run_;
    TRunLog log_{run_.Log, [this](std::string_view text) { NoteWarning(text); }};
    TRunResults results_;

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

    // Called on the worker when the tenth of the run grows; must not block.
    std::function<void(const TSolverThread&)> OnProgress;

    // --- what the run holds, read after it ends ---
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

    std::atomic<int> ProgressTenth{0};
    int TimingCount = 0;
    // Recorded rows of OutputCount values each, row after row; empty unless
    // Settings.KeepResults. ResultRows counts the rows of the whole run (the
    // rows recorded, after a stop), kept or not.
    std::vector<float>& Results = results_.Results;
    int& ResultRows = results_.ResultRows;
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
    void FlushLog() override { log_.Flush(); }
    // The most state changes one element's phase may make within one time
    // step (see TTimeLoop).
    static constexpr int kMostChangesPerStep = TTimeLoop::kMostChangesPerStep;
    int& OutputCount = results_.OutputCount;
    std::vector<std::string>& OutputNames = results_.OutputNames;
    std::vector<int64_t> Timings; // stopwatch ticks of 100 ns
    bool SystemPrinted = false;

    // SparseOwner: the matrices' warnings go to the log and to Warnings.
    void WriteString(std::string_view text) override;
    std::string NodeName(int32_t matrixRow) const override { return RowName(matrixRow); }
    // Elements' warnings wait in Messages until the run ends: the worker
    // never opens a box, and the owner shows each distinct text once.
    void Message(std::string_view text) override { Messages.emplace_back(text); }
    // What is not simulated as drawn joins Warnings.
    void Note(std::string_view text) override { NoteWarning(text); }

private:
    // TRunHost: what the run's parts ask of it.
    void Line(const std::string& text) override { log_.Line(text); }
    void Append(std::string_view text) override { run_.Log += text; }
    void ReserveLog(std::size_t bytes) override;
    bool StepLineListed(TRunLog::TStepLine kind) override { return log_.StepLineListed(kind, run_.EventLinesListed); }
    // The counts of the lines left out, once, at the end of the run.
    void WriteFoldedLines() override { log_.WriteFoldedLines(run_.FoldedEvents, run_.EventLinesListed); }
    void Warn(std::string_view text) override { NoteWarning(text); }
    void Progress(int tenth) override;
    bool StopAsked() const override { return Terminated(); }
    void BeginTimings(std::size_t count, bool restart) override;
    void RecordTiming() override;
    void Reached(int rows, double at) override;
    void CutAtStop(int rows, double at, const std::string& where) override;
    void EndEarly(int rows, double at, const std::string& note) override;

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
    void NoteWarning(std::string_view text);
    // The components with a terminal on the node of that name, as the
    // warnings name them.
    std::string ComponentsAtNode(std::string_view name) const;
    // Refuses a run whose results would not fit the memory budget.
    void CheckResultMemory();
    void HandleException(const std::string& what);
    int64_t ElapsedTicks() const;

    std::atomic<bool> terminate_{false};
    // What the scripts answered at t = 0.
    bool firstScriptPass_ = true;
    // Every warning text noted so far, as the listing has it.
    std::unordered_set<std::string> noted_;
    // Once the time loop (or the scan) has begun: the rows it has recorded
    // and its last step taken whole (or frequency solved), where a run that
    // fails ends its files.
    int loopRows_ = -1;
    double loopAccepted_ = 0;
    std::chrono::steady_clock::time_point started_;
    // Distinct pairs of network rows that some element couples.
    int64_t couplings_ = 0;
    std::jthread worker_;
    // Elements made before Build, kept apart by role until the step order
    // is formed.
    std::vector<TSolverComp*> dynamic_, loadFlow_;
    // The multi-mass shafts, after the dynamic elements in the step order.
    std::vector<TSolverComp*> shafts_;
    // The network elements from StaticCount on that keep line histories.
    std::vector<TLineHistory*> histories_;
    std::vector<std::unique_ptr<TSolverComp>> owned_;
    // Refuses the circuits that contradict themselves, before the run and
    // at the events that make them.
    std::unique_ptr<TTopologyCheck> topology_;
    TScriptPass scripts_{ScriptElements};
    TCompensation compensation_{CompensatedElements};
    TRowRecorder recorder_{RecordedElements, results_, [this] { return ResultSink.get(); },
                           [this] {
                               if (ResultSink)
                                   ResultSink->Begin(*this);
                           }};
    // Made once the control nodes are numbered.
    std::unique_ptr<TControlSolve> control_;
    // Made once the network elements are known.
    std::unique_ptr<TEnergyGuard> guard_;
    // The sources that stood on a prediction, settled after each solution.
    TPortCorrection ports_;
};

// Bytes of memory the machine has free for a new run.
uint64_t AvailableMemory();
// Why results of `rows` rows of `values` values each, and `timings` step
// timings, do not fit `budget` bytes; empty when they do.
std::string ResultMemoryProblem(uint64_t rows, uint64_t values, uint64_t timings, uint64_t budget);
// Why a plot file of `rows` rows of `values` values does not fit its
// format, whose positions are 32-bit numbers; empty when it does.
std::string PlotFileSizeProblem(uint64_t rows, uint64_t values);

} // namespace rz::solver
