#pragma once
// The built-in solver's entry point for a circuit window: one run per
// simulation number, as many running at once as the processors this
// process may run on, each built when a thread is free for it and freed
// once its plot and listing files, its messages and the owner's completion
// call are done, on the thread that owns the controller (the runs reach it
// by queued calls).
#include "model/ProjectHeader.h"
#include "solver/CircuitRun.h"
#include "solver/SolverThread.h"
#include "solver/elements/lines/LineCableComp.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace rz {
class TCircuitCopy;
class TRorazodComp;
class TRorazodCustomList;
class TVariables;
class UiServices;
} // namespace rz

namespace rz::solver {

class TSolverController {
public:
    TSolverController(UiServices& ui, std::function<void(const TSolverThread&)> onProgress,
                      std::function<void(TSolverThread&)> onDone);
    // Stops and joins every run still going and writes its files; the
    // window and the owner hear nothing more.
    ~TSolverController();
    TSolverController(const TSolverController&) = delete;
    TSolverController& operator=(const TSolverController&) = delete;

    // Starts one run per simulation of `vars` (one without Variables).
    // False, with a message and nothing changed, while an earlier run's
    // threads live, when the header cannot give a run, or when no
    // simulation can be built (whatever its elements raise). A simulation
    // that cannot be built is not run, and the others are: one message
    // names each refused one and why; Series counts the simulations asked
    // for, NumSim those started and NotRun (Refused) the others. A series
    // builds its runs as threads come free for them, at most one more than
    // ThreadLimit at a time: the one finishing while its successor is built.
    // Run builds the first run it can; the others follow one at a time from
    // the event loop, so that the owner's window answers between them.
    // Those not built by the time Run returns are built from a copy of the
    // circuit and the Variables as they were then with CopyCircuit; without
    // it, from `circuit` and `vars`, which must stay as they are until the
    // series is built.
    bool Run(const std::filesystem::path& fileName, const TRorazodCustomList& circuit, TVariables* vars,
             const TSolverHeader& header);
    void StopAll();

    // Fills the results window from simulation 1 when the debug window is on.
    std::function<void(TSolverThread&)> OnFill;
    // Shows the results window once every simulation has ended, when the
    // debug window is on.
    std::function<void()> OnShow;
    // The runs' messages and what they did not simulate as drawn (maybe
    // none), once every simulation has ended and before the results window
    // shows. A run that ended early says so in its EndNote. Without it each
    // is shown as an error.
    std::function<void(const std::vector<std::string>&)> OnWarnings;
    // Where the folder of every simulation is prepared: the base folder and
    // k - 1. Default: every component's PrepareRun.
    std::function<void(const std::filesystem::path& folder, int index)> OnPrepare;
    // Builds the run of one simulation from the settings, its file name and
    // number. Default: the drawn circuit's elements.
    std::function<std::unique_ptr<TSolverThread>(const TRunSettings&, const std::string& fileName, int runNo)> OnBuild;
    // Called once the run of simulation `runNo` is built, before it starts:
    // after the last simulation's, nothing reads the circuit again but the
    // owner's completion call.
    std::function<void(int runNo)> OnBuilt;
    // The owner's steps while the run of simulation `runNo` is built by
    // default (see TBuildHooks): an owner that needs the drawing no more
    // after the last build can free each component its element has taken
    // all of, before the elements of the rest are made. Default: none.
    std::function<TBuildHooks(int runNo)> BuildHooks;

    // Finished runs stay until the controller goes instead of going as each
    // ends, once no simulation is left to build: for an owner that ends the
    // process once the files are written, and so has the last ones freed
    // all at once rather than piece by piece.
    bool KeepFinishedRuns = false;
    // Runs going at once: the processors this process may run on (its
    // affinity), at least one.
    int ThreadLimit;
    // For an owner whose circuit may be edited while the series goes on:
    // the simulations left to build when Run returns are built from a copy
    // taken then, one for the series, freed with the last run built from
    // it. What those runs hand back reaches the components they were copied
    // from.
    bool CopyCircuit = false;

    TSolverHeader Header;
    std::filesystem::path FileName;
    // The simulations of the last Run: asked for, and started (while some
    // are still to be built, those asked for less those refused so far).
    int Series = 0;
    int NumSim = 0;
    int Running = 0;
    int Finished = 0;
    // Simulations of the last Run that could not be built: how many, and
    // each with why, in series order.
    int NotRun = 0;
    std::vector<std::pair<int, std::string>> Refused;
    // A series stopped before all its simulations were built: the first of
    // those left unbuilt (they run no more, up to Series); 0 for none.
    int FirstNotBuilt = 0;
    // Plot-file and log dates; 0 takes the clock.
    std::time_t Now = 0;
    // The one folder models load FOREIGN libraries from.
    std::string ForeignLibraryFolder;
    // Every file written, in the order written.
    std::vector<std::filesystem::path> Written;
    // Why files of a simulation were not written, one text each time.
    std::vector<std::string> WriteErrors;
    // The runs' messages of the last Run, each once, in the order they came.
    std::vector<std::string> Warnings;
    // Handed to every run: a flag of the caller's that stops the runs as
    // StopAll does; a console's interrupt handler sets it.
    const std::atomic<bool>* StopRequest = nullptr;

private:
    struct Entry {
        // What the run was built from, when a copy: its elements may read
        // it until the run goes (before it).
        std::shared_ptr<TCircuitCopy> copy;
        std::unique_ptr<TSolverThread> run;
        std::jthread worker;
        int order = 0;        // place in the series, from 0
        bool started = false; // its thread is running or has run
        bool ended = false;   // its thread has ended; waits for the runs before it
    };
    // A run's thread has ended. Runs are finished in series order: one that
    // ends before a lower one waits for it, so that the drawing takes the
    // runs' results in order however the threads end.
    void ThreadDone(TSolverThread* run, bool quiet);
    struct TPending;
    // Builds the run of simulation k of the series `p`, the p.built-th
    // built; it starts when a thread is free.
    void Build(int k, TPending& p);
    // Builds the next simulations of the series while fewer than
    // ThreadLimit runs are alive, at most `most` of them (refused ones not
    // counted), and has the event loop build the next while a thread is
    // free for it; once every simulation was tried, tells which were
    // refused.
    void BuildWaiting(int most = 1);
    // Has the event loop build the next simulation after `delayMs`.
    void PostBuild(int delayMs);
    // Nothing more of the series is to be built: a stop was asked for.
    bool Stopped(const TPending& p) const;
    // Finishes the next run in series order when its thread has ended, and
    // has the event loop finish the one after it.
    void FinishEnded();
    void PostFinish(int delayMs);
    // The next run in series order has ended.
    bool NextEnded() const;
    // Starts the threads of the runs waiting, in series order, while fewer
    // than ThreadLimit run (all of them with `all`).
    void StartWaiting(bool all = false);
    // The one message of the simulations that could not be built; `shown`:
    // the reason of a lone refused simulation has been told already.
    void ReportRefused(bool shown);
    void Finish(std::unique_ptr<Entry> entry, bool quiet);
    void WriteFiles(TSolverThread& run, bool quiet);

    UiServices& ui_;
    std::function<void(const TSolverThread&)> onProgress_;
    std::function<void(TSolverThread&)> onDone_;
    std::vector<std::unique_ptr<Entry>> threads_;
    std::vector<std::unique_ptr<Entry>> finished_; // with KeepFinishedRuns
    // The series while some of its simulations are still to be built.
    struct TPending {
        const TRorazodCustomList* circuit = nullptr;
        TVariables* vars = nullptr;
        // What the rest are built from once the owner's circuit may change.
        std::shared_ptr<TCircuitCopy> copy;
        TRunSettings settings;
        TLCC_List lccList;
        int next = 1;       // the next simulation to build
        int built = 0;      // runs built so far
        bool shown = false; // a refusal's reason was told by the model making
    };
    std::unique_ptr<TPending> pending_;
    // StopAll was called: nothing more is built.
    bool stopping_ = false;
    // A build, or the finishing of an ended run, waits for the event loop.
    bool buildPosted_ = false;
    bool finishPosted_ = false;
    // A run is being finished. What finishing calls may let the event loop
    // run (a status line shown at once), and with it the end of the next
    // run: that one waits for the finish in hand instead of coming inside
    // it, before the earlier run's results have reached the drawing.
    bool finishing_ = false;
    int nextOrder_ = 0;
    // Target of the runs' queued calls; pending calls die with it.
    std::unique_ptr<QObject> context_;
};

// Prepares every component of `circuit` for the run of folder index
// `index`: a line/cable component is first offered to the run's list and
// skipped when an equal section already has a model (copied into it);
// otherwise it is prepared with its model calculated inside the program.
// A line/cable component whose model making failed (it showed why) ends
// the preparation with ELineModelNotMade.
struct ELineModelNotMade : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void PrepareComponents(const TRorazodCustomList& circuit, const std::filesystem::path& folder, int index,
                       TLCC_List& lccList);

// Why a header cannot give a run, or empty.
std::string CheckRunHeader(const TRunSettings& settings);

// A message of a run as the user reads it. The run names components and
// nodes in the 8-bit code page its listing is written in, while paths and
// the system's errors come as UTF-8: a text that is valid UTF-8 is read as
// that, any other as the code page.
QString MessageText(std::string_view text);

} // namespace rz::solver
