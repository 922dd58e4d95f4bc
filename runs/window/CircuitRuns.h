#pragma once
// The runs a circuit window drives, without its widgets: the deck compiled
// and written, engine runs (one deck per simulation, further runs started
// from a timer while processor capacity frees up, protected circuits run
// under a random deck name that is scrubbed as soon as the engine has
// started), the listings and plot files read back when the last run ends,
// and built-in solver runs. Everything runs on the UI thread; both run
// controllers call back on it.
#include "process/OutsideProgram.h"
#include "runs/RunZod.h"
#include "runs/window/CaseLock.h"
#include "runs/window/PlotResults.h"
#include "runs/window/RunOutputs.h"
#include "services/UiServices.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTimer;

namespace rz {

class CircuitDocument;
class TSettings;
class VariablesEditor;
class TZodFile;

namespace solver {
class TSolverController;
class TSolverThread;
} // namespace solver

// What the runs ask of the main window beyond the start of programs.
class TRunWindowHost : public TProgramStartHost {
public:
    virtual void ShowStatus(const QString& text) {}
    virtual void SetProgress(int percent) {}
    virtual int Progress() const { return 0; }
    // The delay between two rounds of the actions' enabling rules.
    virtual void SetActionUpdateDelay(int ms) {}
    // A result file of a run, for the clean-up when the window closes.
    virtual void RecordWrittenFile(const QString& path) {}
    virtual void Repaint() {}
    virtual bool ApplicationActive() const { return true; }
    // The main window's Variables text editor; null without one.
    virtual VariablesEditor* VariablesMemo() { return nullptr; }
    // A run went on after these messages, or (`failed`) did not reach its
    // end: `text` says so in one notice that waits for no answer, `lines`
    // are the failures and the messages, for the results window's
    // Diagnosis page. False when the host has no such notice (the runs then
    // show a warning or error box).
    virtual bool ShowRunWarnings(const QString& text, const QStringList& lines, bool failed) { return false; }
};

class TCircuitRuns {
public:
    // The unnamed deck.
    static inline const QString kUnnamedDeck = QStringLiteral("Noname.zod");

    // zodNames is the window's list of deck names (element 0: the case's).
    TCircuitRuns(CircuitDocument& doc, QStringList& zodNames, const TSettings& settings, UiServices& ui,
                 TRunWindowHost& host);
    ~TCircuitRuns();
    TCircuitRuns(const TCircuitRuns&) = delete;
    TCircuitRuns& operator=(const TCircuitRuns&) = delete;

    // --- decks ---
    bool CompileAndWriteDeck(bool write, bool markedOnly, const QString& fileName);
    bool MakeNodeNames() { return CompileAndWriteDeck(false, false, QString()); }
    // "Save Zod As": false when nothing was written.
    bool SaveDeckAs();
    bool SyncLCCTemplates();
    bool HasVisibleProtected() const;

    // --- engine runs ---
    void RunZod();
    void RunZodFile(int run);
    void StopZod();
    // The timer's slot: starts further runs of a multiple run.
    void ZodTimerTick();
    void ZodProgress(TZodThread& thread);
    void ZodRunDone(int runNo, const QString& deck, const QString& output, const QString& listingBase);
    void PrepareOutputReading();
    bool ScrubProtectedDeck(const QString& fileName);
    bool DeleteModelFiles(bool all, int run);

    // The window closes while its runs go on: they stop, and nothing of
    // theirs reaches the window or the main window any more.
    void Abandon();

    // --- solver runs ---
    void RunSolver();
    // A solver run's progress (0..10), on the UI thread.
    void SolverProgress(int runNo, int progressTenth);
    void SolverDone(solver::TSolverThread& thread);

    // The plot files of the case into the plot objects.
    TPlotLoad LoadPlotResults(const std::vector<bool>& errorFlags, ModalResult answer);

    // The file with that extension (".pl4", ".lis") of the last run: of the
    // engine's case or the built-in solver's, whichever ran last in this
    // window (empty when that run left none); before any run here, whichever
    // of the two files was written last, empty when neither was.
    QString LastRunFile(const QString& ext) const;
    // Whether a run of this window has ended (its files may be missing).
    bool HasRun() const { return lastResults_ != nullptr; }
    // Fills the plots again from the files of the last run whose results
    // were loaded (a plot whose curves were just chosen shows them at once);
    // nothing before a run.
    void ReloadLastResults();
    // A plot brought in with its curves chosen but no points (pasted,
    // duplicated) shows the last run's curves as a new plot does.
    void FillEmptyPlots();

    CircuitDocument& Document() { return doc_; }
    QStringList& ZodNames() { return zodNames_; }
    TZodThreadController& ZodController() { return *zod_; }
    solver::TSolverController& SolverController() { return *solver_; }
    const solver::TSolverController& SolverController() const { return *solver_; }
    QTimer& ZodTimer() { return *timer_; }
    const QStringList& RunMessages() const { return runMessages_; }
    bool HasProtected() const { return hasProtected_; }
    bool RunStopped() const { return runStopped_; }
    bool Running() const { return engineRunning_; }
    // The error flags of the runs read last.
    const std::vector<bool>& ErrorFlags() const { return errorFlags_; }
    // Why run `index` (from 0) of the last case, the engine's or the
    // built-in solver's, has no results, in a few words; empty when it has
    // them (or is still going).
    QString RunFault(int index) const;
    // Why the last solver run did not reach its end, then what it went on
    // after, each once.
    const QStringList& RunWarnings() const { return runWarnings_; }

    // Replaceable for tests: the processor count, the random deck number.
    std::function<int()> ProcessorCount;
    std::function<int()> RandomDeckNumber;
    // Sets fields of the deck writer before each deck (the date, in tests).
    std::function<void(TZodFile&)> PrepareWriter;

private:
    // Where the last loaded results lie, for ReloadLastResults.
    struct LastResults {
        QString ResultDir, DeckName;
        bool UseParser = false;
        int NumSim = 1;
        double Tmax = 0;
    };
    std::unique_ptr<LastResults> lastResults_;
    void rememberResults(const QString& dir, const QString& deck, bool useParser, int numSim, double tmax);
    // False, after saying what to set, when no engine command is set.
    bool engineSetUp();
    // Shows why the project's simulation count cannot be run; false then.
    bool simulationCountRunnable();
    QString resultDir() const;
    int numSim() const;
    // Steps 1 to 3 of "Save Zod As": the chosen name becomes the case's.
    bool chooseDeckName();
    bool validateVariables();
    bool writeDeck(const QString& fileName, bool markedOnly, int run);
    void startEngine(const QString& chosen, int run);
    // Every file that appeared in the run's folders since the start.
    void snapshotFolders();
    bool appearedDuringRun(const QString& path) const;
    void deleteAppeared(const QString& folder, const QStringList& masks);
    void record(const QString& path);
    void recordAppeared();
    void deckFailed(int run, const QString& why);
    // Done when every run has ended or, after a deck failed, every started one.
    bool allEnded() const;
    void finishRuns();
    // Moves the listing and plot files run n will write out of its way;
    // false after saying why when one cannot be moved.
    bool setAsideOutputs(int n, const QString& listingName, const QString& deckName);
    // How the started runs ended: a run that failed (a status other than 0,
    // killed, not started, no listing) is flagged and its line added to the
    // run messages and failed; those not told yet go to shown as well, and
    // the first failure's last lines (its console's, else its listing's,
    // after a heading) to lastLines.
    void collectEngineFailures(int count, QStringList& failed, QStringList& shown, QStringList& lastLines);
    // The one error box of the engine's failures.
    void reportEngineRuns(int count, const QStringList& shown, const QStringList& lastLines);
    void cleanUpProtected(int run, const QString& deck);
    // The solver's runs ended after these messages (and those of preparing).
    void solverWarnings(const std::vector<std::string>& messages);
    // Run Solver's steps; what they raise is the run's failure.
    void startSolver();
    // SolverDone's steps; what they raise is reported with the run.
    void solverDone(solver::TSolverThread& thread);

    CircuitDocument& doc_;
    QStringList& zodNames_;
    const TSettings& settings_;
    UiServices& ui_;
    TRunWindowHost& host_;
    // Receiver of the solver runs' progress, posted from their threads; it
    // outlives the solver controller, whose end joins them.
    std::unique_ptr<QObject> posted_;
    std::unique_ptr<TZodThreadController> zod_;
    std::unique_ptr<solver::TSolverController> solver_;
    std::unique_ptr<QTimer> timer_;
    QStringList runMessages_;
    // What preparing the solver's run reported, and all its run went on after.
    QStringList preparing_;
    QStringList runWarnings_;
    // The solver's runs that failed or ended early, one line each.
    QStringList runFailures_;
    std::vector<bool> errorFlags_;
    // Per run: why it has no results (empty: it has), in a few words.
    std::vector<QString> runFault_;
    // The last run's files, moved out of the way of each road's runs.
    TRunOutputsAside engineAside_, solverAside_;
    TCaseLock engineLock_, solverLock_;
    // The solver's simulations (1-based) that failed or ended early, and why.
    std::set<int> solverFailed_;
    std::map<int, QString> solverFaults_;
    // The last case ran in the built-in solver.
    bool solverLast_ = false;
    std::set<int> cleaned_;
    std::set<QString> before_;
    int failedRuns_ = 0;
    bool stopStarting_ = false;
    bool readProbes_ = false, readOutputs_ = false;
    bool hasProtected_ = false;
    bool runStopped_ = false;
    bool engineRunning_ = false;
    bool finished_ = false;
    bool abandoned_ = false;
};

} // namespace rz
