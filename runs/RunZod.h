#pragma once
// The engine runs of one circuit window. Every run of a case is one engine
// process started on its deck, watched through its process's signals on the
// UI thread: its console output is captured and turned into a progress
// estimate, and its end reaches the window's done callback. Runs n >= 1 keep
// their decks in the numbered sub-folder n of the result folder; every run
// works in the result folder itself.
#include "process/EngineCommand.h"
#include "process/EngineEnding.h"
#include "runs/ListingReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QProcess;
class QTimer;

namespace rz {

class TRorazodObjectList;
class TSettings;
class UiServices;

// Progress of a run from its console output: time-step lines after the first
// "Column headings for the " give the simulated time; lines of a
// "BEGIN WRITE" .. "END WRITE" block are the writer models' and count for
// nothing. Never falls; stays 0 for an end time <= 0.
class TProgressEstimate {
public:
    explicit TProgressEstimate(double endTime) : endTime_(endTime) {}
    // Takes the next piece of output (cut anywhere); the progress after it.
    int Feed(QByteArrayView block);
    int Progress() const { return progress_; }

private:
    void takeLine(QByteArrayView line);

    static constexpr qsizetype kLongestLine = 64 * 1024;
    double endTime_;
    int progress_ = 0;
    bool headingsSeen_ = false;
    bool inBlock_ = false;
    bool inLongLine_ = false;
    QByteArray pending_;
};

// One engine run (the name the window knows it by: it is no thread here).
class TZodThread {
public:
    int RunNo = 0;
    int Progress = 0;           // 0..100
    // Captured console output, 8-bit: its head and tail, however much the
    // engine prints.
    TCapturedOutput Output;
    TCommandLine CommandLine;   // program and arguments of the engine process
    QString WorkingFolder;
    QString DeckFile;           // full path of this run's deck
    QString ListingFile;        // full path whose base name names the listing
    double EndTime = 0;
    bool Cleaned = false;       // the window's own mark

    TZodThread() = default;
    ~TZodThread();
    TZodThread(const TZodThread&) = delete;
    TZodThread& operator=(const TZodThread&) = delete;

    // The captured output that came since the last call, to be shown as it
    // comes: the last TCapturedOutput::kTailCap bytes of it at most.
    QByteArray TakeNewOutput() { return std::exchange(fresh_, QByteArray()); }

private:
    friend class TZodThreadController;
    QProcess* process_ = nullptr;
    std::unique_ptr<QTimer> startDelay_, step_;
    std::unique_ptr<TProgressEstimate> estimate_;
    bool capture_ = false, estimateOn_ = false;
    bool launched_ = false, stopped_ = false;
    QString startError_;
    QByteArray fresh_;
    // The end of the console output, kept whether or not it is captured:
    // the user sees it when the run fails.
    TOutputTail tail_;
};

class TZodThreadController {
public:
    using ProgressFn = std::function<void(TZodThread&)>;
    // Run number, deck file, captured output, listing file.
    using DoneFn = std::function<void(int, const QString&, const QString&, const QString&)>;

    // The settings are read when a run starts; start failures are told
    // through ui.
    TZodThreadController(ProgressFn onProgress, DoneFn onDone, const TSettings& settings, UiServices& ui);
    // Kills every engine still running; no callback follows.
    ~TZodThreadController();
    TZodThreadController(const TZodThreadController&) = delete;
    TZodThreadController& operator=(const TZodThreadController&) = delete;

    void Setup(const QString& command, const QString& deckName, double endTime, double powerFrequency, int runCount,
               const QString& resultFolder, const QString& listingName);
    // Starts run n 100 ms from now.
    void StartRun(int n);
    // Kills every listed run at once; each still reaches the done callback.
    void StopAll();

    int RunCount() const { return runCount_; }
    int LastStarted() const { return lastStarted_; }
    int Running() const { return running_; }
    int Finished() const { return finished_; }
    const QString& Command() const { return command_; }
    const QString& DeckName() const { return deckName_; }
    const QString& ListingName() const { return listingName_; }
    const QString& ResultFolder() const { return resultFolder_; }
    double PowerFrequency() const { return powerFrequency_; }
    double EndTime() const { return endTime_; }

    // How run n of the case set up last ended (a run not ended yet: a
    // default ending, not started).
    const TEngineEnding& EndingOf(int n) const;

    // Deck and listing file of run n (run 0 and below: in the result folder).
    QString DeckFileOf(int n) const;
    QString ListingFileOf(int n) const;

    // Reads the listing of run runIndex of the case set up last into the
    // circuit (see ReadLisFile of the listing reader); throws ELisError.
    bool ReadLisFile(TRorazodObjectList& objects, QStringList& errorLines, int runIndex, uint8_t detectMask,
                     bool scan, bool blocks, bool* errors = nullptr) const;

    // The COMTRADE recorder's export of a block and its "merge runs"
    // setting: the recorder's own unless replaced.
    decltype(TLisContext::WriteComtrade) WriteComtrade = WriteComtradeFiles;
    decltype(TLisContext::MergeFiles) MergeFiles = ComtradeMergesFiles;

private:
    void launch(TZodThread& run);
    void readOutput(TZodThread& run);
    void threadDone(TZodThread& run);
    void doProgress(TZodThread& run);
    // Ends a run from the event loop, never inside a signal of its own
    // process or timers, so they can go at once.
    void postDone(TZodThread& run);

    // Receiver of the posted ends: they die with the controller.
    QObject posted_;
    ProgressFn onProgress_;
    DoneFn onDone_;
    const TSettings& settings_;
    UiServices& ui_;
    std::vector<std::unique_ptr<TZodThread>> runs_;
    std::map<int, TEngineEnding> endings_;
    int runCount_ = 0, lastStarted_ = 0, running_ = 0, finished_ = 0;
    QString command_, deckName_, listingName_, resultFolder_;
    double powerFrequency_ = 0, endTime_ = 0;
};

} // namespace rz
