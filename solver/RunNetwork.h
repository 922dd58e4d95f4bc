#pragma once
// What one run's parts share: the settings it runs with, its elements in
// the lists of their roles, its numbered nodes and the matrices and vectors
// of its network and control system, as the set-up leaves them. The steady
// state, the load flow, the frequency scan and the time loop work on these
// through their own classes; the run thread owns them and everything else
// (its results, its log, its messages, when it stops).
#include "numerics/MatrixObjects.h"
#include "numerics/SparseMatrix.h"
#include "solver/RunLog.h"
#include "solver/SolverComp.h"
#include "solver/WorkSpace.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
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
    // The project's load-flow settings: the most iterations of the load flow
    // (NITERA), and its tolerances, which a run with a load flow checks
    // (RALCHK, CFITEV, CFITEA).
    int FlowIterations = 50;
    double FlowRalchk = 0.01;
    double FlowCfitev = 0.1;
    double FlowCfitea = 2.5;
    // The recorded rows stay in Results for the whole run. A run whose rows
    // go to a result sink as they are recorded can leave this off and then
    // takes memory for one row however long it runs.
    bool KeepResults = true;
};

// Which of the classes of element the set-up and the steady state look for
// among all elements an element is, as bits, found once per element class:
// a large circuit has thousands of elements of a handful of classes.
class TElementClasses {
public:
    enum : uint16_t {
        kLoadFlowBus = 1 << 0,
        kScript = 1 << 1,
        kControl = 1 << 2,
        kShaft = 1 << 3,
        kSM = 1 << 4,
        kUM = 1 << 5,
        kSwitch = 1 << 6,
        kSource = 1 << 7,
        kLineHistory = 1 << 8,
    };

    uint16_t Of(const TSolverComp& e);

private:
    std::vector<std::pair<const std::type_info*, uint16_t>> known_;
};

struct TRunNetwork {
    explicit TRunNetwork(const TRunSettings& settings) : Settings(settings) {}

    TRunSettings Settings;
    double Dt = 0, TMax = 0, Omega = 0;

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
    TWorkSpace WorkSpace;

    // Per row of the network and phasor systems, its node reference.
    std::vector<TNodeRef*> RowRefs;
    // The name of a row's node; empty for a row without one.
    std::string RowName(int32_t row) const {
        return row >= 0 && static_cast<std::size_t>(row) < RowRefs.size() ? RowRefs[static_cast<std::size_t>(row)]->Name
                                                                          : std::string{};
    }
    TElementClasses Classes;
};

// What the parts of a run ask of the run that drives them: its log, its
// warnings and messages, its progress, a stop asked for, the timing of its
// steps and where its results end.
class TRunHost {
public:
    // One line of the run's log, with the listing's line end.
    virtual void Line(const std::string& text) = 0;
    // Text into the log as it stands.
    virtual void Append(std::string_view text) = 0;
    // Room for `bytes` more of the log, where it is kept whole.
    virtual void ReserveLog(std::size_t bytes) = 0;
    // Hands the log on once it holds a chunk.
    virtual void FlushLog() = 0;
    // Whether the next of the run's own lines of `kind` is listed.
    virtual bool StepLineListed(TRunLog::TStepLine kind) = 0;
    // The counts of the lines left out, once, at the end.
    virtual void WriteFoldedLines() = 0;
    // What the listing holds that the console and the results window show
    // too (see TSolverThread::Warnings); an error that disturbed the run
    // (see TSolverThread::Messages).
    virtual void Warn(std::string_view text) = 0;
    virtual void Message(std::string_view text) = 0;
    // The tenth of the run that has been done, as it grows; true when the
    // run has been asked to stop.
    virtual void Progress(int tenth) = 0;
    virtual bool StopAsked() const = 0;
    // Room for the stopwatch's readings of `count` steps (or frequencies),
    // the stopwatch started anew when `restart`; then a reading for each
    // step just done.
    virtual void BeginTimings(std::size_t count, bool restart) = 0;
    virtual void RecordTiming() = 0;
    // The results hold `rows` rows, the last step taken whole at `at` (a
    // time, or a frequency in a scan): where a run that fails ends them.
    virtual void Reached(int rows, double at) = 0;
    // The run ends at `rows` rows after a stop request at `at`, said as
    // `where`.
    virtual void CutAtStop(int rows, double at, const std::string& where) = 0;
    // The run ends at `rows` rows before its end, its last step at `at`,
    // for the reason `note`.
    virtual void EndEarly(int rows, double at, const std::string& note) = 0;

protected:
    ~TRunHost() = default;
};

// Why the load-flow settings give no load flow (no iteration, a tolerance
// that is not a number above zero), naming the setting; empty when they
// give one.
std::string LoadFlowSettingsProblem(const TRunSettings& settings);

// The text a log line gives a number in the general float format.
std::string GeneralFloat(double x);

} // namespace rz::solver
