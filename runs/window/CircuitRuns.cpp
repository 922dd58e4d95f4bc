/*
 * Takes a circuit from its drawing to results by two roads, an external engine fed with decks and
 * the built-in solver. RunZod writes the first deck and startEngine starts it; ZodTimerTick adds
 * the further runs, ZodRunDone receives each end, and finishRuns reads listings and plots once all
 * have ended. The solver road goes from startSolver to a solverDone per simulation, the last of
 * which loads the plots. Both roads lock the case and move old outputs aside before a run, and
 * settle and unlock after it. Engine runs count from 0, solver simulations from 1.
 */
#include "runs/window/CircuitRuns.h"

#include "runs/OutputTable.h"

#include "common/Cores.h"
#include "common/Cp1252.h"
#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Plot.h"
#include "model/Traversal.h"
#include "model/components/Model.h"
#include "process/EngineCommand.h"
#include "runs/Compile.h"
#include "runs/ListingReader.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"
#include "runs/window/PlotFiles.h"
#include "runs/window/PlotResults.h"
#include "runs/window/SolverPreparation.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "settings/Settings.h"
#include "solver/CircuitRun.h"
#include "solver/SolverController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace rz {

namespace {

// The timer tops up the engine runs, so a place freed by an ended run can stay empty for about
// this long.
constexpr int kRunTimerMs = 1000;

// The bytes a file name has on this platform, for the helpers that take std::string paths and
// masks.
std::string local8(const QString& s) { return QFile::encodeName(s).toStdString(); }

// A file that is not there counts as removed, so true means that nothing is left at path.
bool removeFile(const QString& path) { return !QFileInfo::exists(path) || QFile::remove(path); }

// Moves from onto to, replacing it.
void replaceFile(const QString& from, const QString& to)
{
    // Without a new file the old one at the target stays untouched.
    if (!QFileInfo::exists(from))
        return;
    // QFile::rename does not overwrite, so the target has to go first.
    QFile::remove(to);
    QFile::rename(from, to);
}

QStringList filesIn(const QString& folder)
{
    // A folder that does not exist gives an empty list, so callers need not check for run folders
    // that have not been made yet.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The lines of MODELS output put in run order: for n = 1, 2, ... the first
// line whose text after "KNT" and one more character reads n gives its part
// before "KNT"; a simulation of the series without a line (refused, failed)
// holds its place with an empty line, so that line n is always simulation
// n's. Lines that no n picks follow in their own order.
QByteArray OrderByRun(const QByteArray& text, int series)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    // Empty lines at the end come from the last line break and would otherwise be carried along as
    // leftovers.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // A number above both the series and the line count is not taken for a simulation. This bounds
    // the loop over n below, which would otherwise append an empty line for each number up to a
    // stray large one.
    const qsizetype top = std::max<qsizetype>(series, lines.size());
    // Each line's simulation (0: none) and where its text ends.
    std::vector<qsizetype> tag(size_t(lines.size()), 0), cut(size_t(lines.size()), 0);
    qsizetype last = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype k = lines[i].indexOf("KNT");
        bool ok = false;
        // k + 4 skips "KNT" and one separator: "1.25 KNT=3" gives v = 3, and the text kept later
        // is "1.25 ". Where anything but a number follows, toInt fails and the line stays
        // untagged.
        const int v = k < 0 ? 0 : lines[i].mid(k + 4).trimmed().toInt(&ok);
        if (ok && v >= 1 && v <= top) {
            tag[size_t(i)] = v;
            cut[size_t(i)] = k;
            last = std::max<qsizetype>(last, v);
        }
    }
    std::vector<bool> used(size_t(lines.size()), false);
    QList<QByteArray> out;
    // Three lines tagged 3, 1 and none come out as the second line, an empty line for n = 2, the
    // first line, and then the untagged one.
    for (qsizetype n = 1; n <= last; ++n) {
        qsizetype i = 0;
        while (i < lines.size() && (used[size_t(i)] || tag[size_t(i)] != n))
            ++i;
        if (i == lines.size()) {
            out.append(QByteArray());
            continue;
        }
        out.append(lines[i].left(cut[size_t(i)]));
        used[size_t(i)] = true;
    }
    // Leftovers keep their whole text. A second line with a number already used ends up here too,
    // with its "KNT" part still on it.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!used[size_t(i)])
            out.append(lines[i]);
    return out.join("\r\n");
}

} // namespace

TCircuitRuns::TCircuitRuns(CircuitDocument& doc, QStringList& zodNames, const TSettings& settings, UiServices& ui,
                           TRunWindowHost& host)
    : ProcessorCount([] { return common::usableCores(); }),
      RandomDeckNumber([] { return int(QRandomGenerator::global()->bounded(99999999)); }), doc_(doc),
      zodNames_(zodNames), settings_(settings), ui_(ui), host_(host), posted_(std::make_unique<QObject>()),
      timer_(std::make_unique<QTimer>())
{
    // Slot 0 is the name of the case's deck and is indexed without a check in many places, so it
    // has to exist from the start.
    if (zodNames_.isEmpty())
        zodNames_.append(kUnnamedDeck);
    zod_ = std::make_unique<TZodThreadController>(
        [this](TZodThread& t) { ZodProgress(t); },
        [this](int n, const QString& deck, const QString& output, const QString& lis) {
            ZodRunDone(n, deck, output, lis);
        },
        settings_, ui_);
    solver_ = std::make_unique<solver::TSolverController>(
        ui_,
        // Called on the run's own thread: only values cross to the UI thread.
        [target = posted_.get(), this](const solver::TSolverThread& t) {
            // posted_ is the context object of the queued call: Qt drops calls still waiting for
            // an object that is destroyed, so a late report does not reach a TCircuitRuns that is
            // gone.
            QMetaObject::invokeMethod(
                target, [this, run = t.RunNo, tenth = t.ProgressTenth.load()] { SolverProgress(run, tenth); },
                Qt::QueuedConnection);
        },
        [this](solver::TSolverThread& t) { SolverDone(t); });
    solver_->OnWarnings = [this](const std::vector<std::string>& messages) { solverWarnings(messages); };
    // The drawing stays open to edits while a series runs.
    solver_->CopyCircuit = true;
    timer_->setInterval(kRunTimerMs);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { ZodTimerTick(); });
}

TCircuitRuns::~TCircuitRuns() = default;

QString TCircuitRuns::resultDir() const { return doc_.ResultDir(); }

// At least 1, so that loops over the runs and the percentages also work for a circuit that asks
// for no multiple run.
int TCircuitRuns::numSim() const { return std::max(1, doc_.Vars.NumSim()); }

// Hidden components do not count, by the same test that DeleteModelFiles uses to pick the
// protected ones.
bool TCircuitRuns::HasVisibleProtected() const
{
    TCompScan scan(doc_.RootList);
    while (TRorazodComp* c = scan.Next())
        if (!c->IsHidden() && c->IsProtected())
            return true;
    return false;
}

// ---------------------------------------------------------------- decks

bool TCircuitRuns::validateVariables() { return ValidateVariables(doc_, host_.VariablesMemo()); }

bool TCircuitRuns::writeDeck(const QString& fileName, bool markedOnly, int run)
{
    TZodFile zod(doc_);
    InstallLineCableWriters(zod.Writers);
    InstallMachineCircuitWriter(zod.Writers);
    zod.SetULMFMAvail(settings_.ULMFMAvail);
    zod.SetSelectAvail(settings_.SelectAvail);
    zod.SetFilePrefixes(settings_.LCCPrefix, settings_.USPPrefix);
    zod.Writers.StatisticalTabulation = [](TZodFile& z) { return GetStatisticalTabulation(*z.ObjectList, z.Header); };
    // Called after all the settings above, so that the hook can override any of them.
    if (PrepareWriter)
        PrepareWriter(zod);
    return zod.WriteZodFile(fileName, markedOnly, markedOnly, run);
}

bool TCircuitRuns::CompileAndWriteDeck(bool write, bool markedOnly, const QString& fileName)
{
    host_.ShowStatus(QStringLiteral("Compile..."));
    bool result = false;
    // The steps sit in a lambda so that each early return still reaches the line that clears the
    // status text.
    [&] {
        if (!CompileDocument(doc_))
            return;
        // Without write the compilation alone decides; neither the Variables' values nor the
        // folder are looked at.
        if (!write) {
            result = true;
            return;
        }
        if (!validateVariables())
            return;
        if (!FolderWritable(PathFromFileName(local8(ExtractFilePath(fileName))))) {
            ShowError(ui_, fileName + QStringLiteral(" is not writeable, process terminated"));
            return;
        }
        if (!writeDeck(fileName, markedOnly, 0)) {
            ShowError(ui_, QStringLiteral("Unable to create Zod file"));
            return;
        }
        result = true;
    }();
    host_.ShowStatus(QString());
    return result;
}

bool TCircuitRuns::chooseDeckName()
{
    const QString chosen = ui_.saveFileName(QStringLiteral("Save Zod As"), resultDir() + zodNames_[0],
                                            QStringLiteral("Zod files (*.zod)|*.zod|All files|*.*"));
    if (chosen.isEmpty())
        return false;
    QString path = chosen;
    // "net" becomes "net.zod", while "net.dat" keeps its own extension.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".zod");
    // RunZod reads this name as "not named yet", so it is refused in any letter case. Result
    // folder and deck name change only after this test, and a refused name leaves both as they
    // were.
    if (ExtractFileName(path).compare(kUnnamedDeck, Qt::CaseInsensitive) == 0) {
        ShowError(ui_, QStringLiteral("Not legal file name ") + path);
        return false;
    }
    doc_.Settings.ResultDir = WithTrailingDelimiter(QFileInfo(path).absolutePath());
    zodNames_[0] = ExtractFileName(path);
    return true;
}

bool TCircuitRuns::SaveDeckAs()
{
    if (!chooseDeckName())
        return false;
    if (const QStringList refusal = ProtectedDeckRefusal(doc_.RootList); !refusal.isEmpty()) {
        ShowInformation2(ui_, refusal[0], refusal[1]);
        // Nothing was written.
        return false;
    }
    const bool ok = CompileAndWriteDeck(true, false, resultDir() + zodNames_[0]);
    if (ok)
        record(resultDir() + zodNames_[0]);
    return ok;
}

bool TCircuitRuns::SyncLCCTemplates() { return rz::SyncLCCTemplates(doc_.RootList, ui_); }

// ---------------------------------------------------------------- engine runs

void TCircuitRuns::snapshotFolders()
{
    // Paths are stored as folder plus name, just as the later tests build them, because before_
    // compares plain text.
    before_.clear();
    const QString dir = resultDir();
    for (const QString& name : filesIn(dir))
        before_.insert(dir + name);
    // Run 0 works in the result folder itself and run k in its subfolder k: three runs add the
    // folders 1 and 2.
    for (int k = 1; k < numSim(); ++k) {
        const QString sub = dir + QString::number(k) + QLatin1Char('/');
        for (const QString& name : filesIn(sub))
            before_.insert(sub + name);
    }
}

// A file that was there before counts as old even when the run writes it again, so it is neither
// deleted as scratch nor recorded as new.
bool TCircuitRuns::appearedDuringRun(const QString& path) const { return before_.count(path) == 0; }

void TCircuitRuns::deleteAppeared(const QString& folder, const QStringList& masks)
{
    for (const QString& name : filesIn(folder)) {
        const QString path = folder + name;
        if (!appearedDuringRun(path))
            continue;
        for (const QString& mask : masks)
            if (MatchesMask(local8(name), local8(mask))) {
                QFile::remove(path);
                break;
            }
    }
}

void TCircuitRuns::record(const QString& path)
{
    if (QFileInfo::exists(path))
        host_.RecordWrittenFile(path);
}

void TCircuitRuns::recordAppeared()
{
    const QString dir = resultDir();
    // The same folders as in snapshotFolders; a folder left out there would have all its files
    // taken for new here.
    for (int k = 0; k < numSim(); ++k) {
        const QString folder = k == 0 ? dir : dir + QString::number(k) + QLatin1Char('/');
        for (const QString& name : filesIn(folder))
            if (appearedDuringRun(folder + name))
                host_.RecordWrittenFile(folder + name);
    }
}

bool TCircuitRuns::engineSetUp()
{
    if (!settings_.Zod_Cmd.trimmed().isEmpty())
        return true;
    ShowInformation3(ui_, QStringLiteral("No Zod engine is set up, so the circuit cannot run in Zod."),
                     QStringLiteral("Name the engine under Tools > Options > Preferences, \"Zod:\", "
                                    "or with Zod > Setup Zod connection (F10)."),
                     QStringLiteral("Run Solver (Ctrl+F2) runs the circuit in the built-in solver and needs "
                                    "no engine."));
    return false;
}

// The order of the steps matters: checks that touch no file, then the deck's name, the lock, the
// list of existing files, the moving of old outputs, and last the deck. Once the lock is taken,
// each early return has to release it and put the chosen name back into zodNames_[0].
void TCircuitRuns::RunZod()
{
    if (!engineSetUp() || !simulationCountRunnable())
        return;
    runMessages_.clear();
    if (!SyncLCCTemplates())
        return;
    hasProtected_ = HasVisibleProtected();
    runStopped_ = false;
    // The deck goes nowhere under the unnamed deck's name: the user names
    // it first ("Save Zod As"), and it is written below, as every deck.
    if (zodNames_[0] == kUnnamedDeck && !chooseDeckName())
        return;
    // Kept apart because a protected circuit gets a random name in zodNames_[0] below; startEngine
    // hands both names to the controller.
    const QString chosen = zodNames_[0];
    // Before anything of the case is written: another run of it may be
    // writing the same files.
    if (!engineLock_.Take(resultDir(), chosen, ui_))
        return;
    snapshotFolders();
    // A protected circuit runs under a random name.
    if (hasProtected_)
        zodNames_[0] = QString::number(RandomDeckNumber()) + QStringLiteral(".zod");
    engineAside_.Settle();
    if (!setAsideOutputs(0, chosen, zodNames_[0])) {
        zodNames_[0] = chosen;
        engineLock_.Release();
        return;
    }
    if (!CompileAndWriteDeck(true, false, resultDir() + zodNames_[0])) {
        // No run: the last one's results are still the case's.
        engineAside_.Restore();
        if (hasProtected_) {
            // The deck is scrubbed before it is removed: should the removal fail, the file that
            // stays has already lost its protected sections.
            if (QFileInfo::exists(resultDir() + zodNames_[0]))
                ScrubProtectedDeck(resultDir() + zodNames_[0]);
            DeleteModelFiles(settings_.DelTempZod, 0);
            QFile::remove(resultDir() + zodNames_[0]);
        }
        zodNames_[0] = chosen;
        engineLock_.Release();
        return;
    }
    // A protected deck bears its random name only until its run has ended, so that name is not
    // recorded.
    if (!hasProtected_)
        record(resultDir() + zodNames_[0]);
    startEngine(chosen, 0);
}

// Answers for the road that ran last. index counts from 0 while the solver's tables count from 1,
// hence the + 1. An empty text means that nothing is known against the run, which includes an
// index out of range.
QString TCircuitRuns::RunFault(int index) const
{
    if (solverLast_) {
        for (const auto& [k, why] : solver_->Refused)
            if (k == index + 1)
                return QStringLiteral("the built-in solver did not run it: ") + solver::MessageText(why);
        const auto it = solverFaults_.find(index + 1);
        return it == solverFaults_.end() ? QString() : it->second;
    }
    return index >= 0 && size_t(index) < runFault_.size() ? runFault_[size_t(index)] : QString();
}

void TCircuitRuns::startEngine(const QString& chosen, int run)
{
    solverLast_ = false;
    PrepareOutputReading();
    const int n = doc_.GetRunCount();
    // Large enough for both counts: deckFailed marks runs up to NumSim, while finishRuns walks
    // GetRunCount.
    errorFlags_.assign(size_t(std::max(n, numSim())), false);
    runFault_.assign(errorFlags_.size(), QString());
    cleaned_.clear();
    failedRuns_ = 0;
    stopStarting_ = false;
    finished_ = false;
    zod_->Setup(settings_.Zod_Cmd, zodNames_[0], doc_.Header.Tmax, doc_.Header.SysFreq, n, resultDir(), chosen);
    engineRunning_ = true;
    host_.SetRunState(true);
    // Comes after the resets above, because the engine's callbacks lead to code that reads
    // failedRuns_, stopStarting_ and finished_, which must belong to this run by then.
    zod_->StartRun(run);
    // With the parser on, each simulation has a deck of its own, and the timer writes and starts
    // those after the first. Otherwise the one deck covers all simulations and no timer is needed.
    if (doc_.GetUseParser() && doc_.Vars.NumSim() > 1) {
        host_.SetActionUpdateDelay(12000);
        while (zodNames_.size() < doc_.Vars.NumSim())
            zodNames_.append(QString());
        host_.SetProgress(0);
        host_.ShowStatus(QStringLiteral("Multiple run ") + QString::number(doc_.Vars.NumSim()));
        timer_->start();
    }
}

// On failure this just tells the user; ending the run and releasing the lock are left to the
// caller.
bool TCircuitRuns::setAsideOutputs(int n, const QString& listingName, const QString& deckName)
{
    const TRunOutputCase c{resultDir(), listingName, deckName, doc_.GetUseParser(), numSim()};
    QString why;
    if (engineAside_.SetAside(ExistingRunOutputs(c, n), &why))
        return true;
    ShowError2(ui_,
               QStringLiteral("The results of the last run cannot be moved out of the way of run ") +
                   QString::number(n + 1) + QStringLiteral(", so it does not start."),
               why);
    return false;
}

void TCircuitRuns::RunZodFile(int run)
{
    if (!engineSetUp())
        return;
    if (!engineLock_.Take(resultDir(), zodNames_[0], ui_))
        return;
    engineAside_.Settle();
    if (!setAsideOutputs(run, zodNames_[0], zodNames_[0])) {
        engineLock_.Release();
        return;
    }
    // The deck on disk runs as it stands. With this flag off, ZodRunDone neither scrubs nor
    // renames it.
    hasProtected_ = false;
    runStopped_ = false;
    // Listed after the old outputs have been moved away, so that files the engine writes under
    // those names count as new.
    snapshotFolders();
    startEngine(zodNames_[0], run);
}

void TCircuitRuns::StopZod()
{
    timer_->stop();
    // Keeps a tick from starting further runs, and lets allEnded accept that fewer runs ended than
    // were asked for.
    stopStarting_ = true;
    zod_->StopAll();
    host_.SetProgress(0);
    host_.ShowStatus(QStringLiteral("Zod finished"));
    // Makes finishRuns skip the failure report, the listings and the plots of these runs.
    runStopped_ = true;
}

// Counts a run that never reached the engine as ended, and stops further starts. While other
// engines are still running, the last of them ends the series through ZodRunDone; when none is
// running no callback will come, so finishRuns is called from here.
void TCircuitRuns::deckFailed(int run, const QString& why)
{
    timer_->stop();
    stopStarting_ = true;
    ++failedRuns_;
    if (size_t(run) < errorFlags_.size())
        errorFlags_[size_t(run)] = true;
    runMessages_.append(why);
    if (zod_->Running() == 0)
        finishRuns();
}

bool TCircuitRuns::allEnded() const
{
    // Of 5 runs, 4 finished and 1 whose deck failed make the series complete. After a stop or a
    // failed deck the total may never be reached, and then it is enough that no engine is running.
    // Without the parser there is one engine run, so its end is the end of all.
    const int ended = zod_->Finished() + failedRuns_;
    if (!doc_.GetUseParser())
        return true;
    if (ended >= doc_.Vars.NumSim())
        return true;
    return stopStarting_ && zod_->Running() == 0;
}

void TCircuitRuns::Abandon()
{
    // Set before anything is stopped: callbacks that still arrive, directly or from the queue,
    // then return at once and leave the host alone.
    abandoned_ = true;
    timer_->stop();
    zod_->StopAll();
    solver_->StopAll();
}

void TCircuitRuns::ZodTimerTick()
{
    if (abandoned_)
        return;
    // Two processes per core on 4 cores allow 8 engines at a time. A setting or a core count below
    // 1 counts as 1, so that the series still moves.
    const int limit = std::max(1, settings_.ProcessPerCore) * std::max(1, ProcessorCount());
    const int total = doc_.Vars.NumSim();
    // LastStarted counts from 0: of 3 runs the last is 2, and 2 + 1 < 3 is false.
    while (!stopStarting_ && zod_->Running() < limit && zod_->LastStarted() + 1 < total) {
        const int k = zod_->LastStarted() + 1;
        // The Variables count simulations from 1, hence k + 1. This must come before writeDeck,
        // which puts the current values into the deck of run k.
        if (doc_.GetUseParser())
            doc_.Vars.Evaluate(k + 1, true, -1, -1);
        QString folder = resultDir() + QString::number(k);
        if (!CreateFolderPath(local8(folder))) {
            ShowError(ui_, folder + QStringLiteral(" is not writeable, process terminated"));
            zod_->StopAll();
            deckFailed(k, folder + QStringLiteral(" is not writeable, process terminated"));
            return;
        }
        folder = WithTrailingDelimiter(folder);
        if (zodNames_.size() <= k)
            zodNames_.append(QString());
        // Each run's deck has the first one's base name; the numbered folders keep them apart.
        zodNames_[k] = ChangeFileExt(zodNames_[0], QStringLiteral(".zod"));
        // A message box below runs an event loop, in which a live timer could enter this method
        // again for the same run. The timer is started again after the loop.
        timer_->stop();
        if (!setAsideOutputs(k, zod_->ListingName(), zod_->DeckName())) {
            deckFailed(k, QStringLiteral("The results of the last run could not be moved out of the way of run ") +
                              QString::number(k + 1));
            return;
        }
        if (!FolderWritable(PathFromFileName(local8(folder))) || !writeDeck(folder + zodNames_[k], false, k)) {
            // A write that broke off may have left protected parts in the deck, and model files
            // beside it.
            if (hasProtected_) {
                if (QFileInfo::exists(folder + zodNames_[k]))
                    ScrubProtectedDeck(folder + zodNames_[k]);
                DeleteModelFiles(settings_.DelTempZod, k);
            }
            deckFailed(k, QStringLiteral("Unable to create Zod file, run ") + QString::number(k + 1));
            return;
        }
        zod_->StartRun(k);
    }
    // Needed only while runs are left to start; the ends of those already started arrive through
    // ZodRunDone without the timer.
    if (!stopStarting_ && zod_->LastStarted() < total - 1)
        timer_->start();
}

void TCircuitRuns::cleanUpProtected(int run, const QString& deck)
{
    // The work is done once per run. The run is marked when both steps below succeed, and until
    // then each progress report tries again, so the deck is normally scrubbed while its engine is
    // still running.
    if (!hasProtected_ || cleaned_.count(run))
        return;
    if (DeleteModelFiles(settings_.DelTempZod, run) && ScrubProtectedDeck(deck))
        cleaned_.insert(run);
}

void TCircuitRuns::ZodProgress(TZodThread& thread)
{
    if (abandoned_)
        return;
    // The first run alone moves the bar; several runs side by side would make it jump back and
    // forth.
    if (thread.RunNo == 0 && settings_.ProgressZod)
        host_.SetProgress(thread.Progress);
    cleanUpProtected(thread.RunNo, thread.DeckFile);
    thread.Cleaned = cleaned_.count(thread.RunNo) != 0;
    // Sets the same marks as StopZod, and also clears the running state at once instead of waiting
    // for the processes to end.
    if (host_.CancelRequested()) {
        zod_->StopAll();
        timer_->stop();
        stopStarting_ = true;
        runStopped_ = true;
        engineRunning_ = false;
        host_.SetRunState(false);
        host_.ShowStatus(QStringLiteral("Interrupted"));
        host_.SetActionUpdateDelay(800);
    }
}

void TCircuitRuns::ZodRunDone(int runNo, const QString& deck, const QString& output, const QString& listingBase)
{
    if (abandoned_)
        return;
    const int n = zod_->Finished() + failedRuns_;
    const int total = numSim();
    if (doc_.GetUseParser()) {
        host_.ShowStatus(QStringLiteral("Solved ") + QString::number(n));
        // One of three runs ended shows 33. total comes from numSim and is at least 1, so the
        // division holds.
        host_.SetProgress(int(std::nearbyint(n * 100.0 / total)));
    } else {
        host_.SetProgress(100);
        // Here the engine repeated the simulations itself and left one plot file per run number
        // beside the deck. Each gets the listing's base name, and ".PL4" behind its number.
        for (int s = 1; s <= total; ++s) {
            const QString e = RunNumberExtension(s);
            const QString from = ChangeFileExt(deck, e);
            if (QFileInfo::exists(from))
                replaceFile(from, ChangeFileExt(listingBase, e + QStringLiteral(".PL4")));
        }
    }
    if (hasProtected_) {
        // A run that ended before its first report is cleaned up here: the
        // deck must not keep the protected parts under the chosen name.
        cleanUpProtected(runNo, deck);
        // The scrubbed deck takes the chosen name, together with its listing and plot file. A deck
        // that could not be scrubbed is deleted instead of being given that name.
        if (cleaned_.count(runNo)) {
            replaceFile(deck, listingBase);
            for (const char* ext : {".lis", ".pl4"}) {
                const QString from = ExistingCaseOf(ChangeFileExt(deck, QString()), QLatin1String(ext));
                replaceFile(from, ChangeFileExt(listingBase, QLatin1String(ext)));
            }
        } else {
            QFile::remove(deck);
        }
    }
    if (host_.Progress() == 100 && host_.ApplicationActive())
        host_.SetProgress(0);
    if (allEnded())
        finishRuns();
    if (settings_.CaptureOutput)
        host_.ShowTextModal(output);
}

namespace {

// Limits both the lines quoted from a failed run and the number of failed runs named in the
// message.
constexpr int kLastLines = 12;

// A single run gets no label; in a series s = 2 reads "Run 3: ".
QString runLabel(int s, int count) { return count > 1 ? QStringLiteral("Run %1: ").arg(s + 1) : QString(); }

} // namespace

// Judges each run by how its process ended. failed takes all failures for the log, shown those the
// message box is to name, and lastLines an excerpt from the first failed run that had started.
// errorFlags_ and runFault_ are marked on the way, which is why this must come before finishRuns
// reads the listings.
void TCircuitRuns::collectEngineFailures(int count, QStringList& failed, QStringList& shown, QStringList& lastLines)
{
    QString lastFrom;
    for (int s = 0; s < count; ++s) {
        // A run that was never started has no ending to ask for.
        if (s > zod_->LastStarted())
            continue;
        if (errorFlags_[size_t(s)]) {
            // Its deck could not be written: the engine never saw it.
            if (runFault_[size_t(s)].isEmpty())
                runFault_[size_t(s)] = QStringLiteral("Its Zod file could not be written.");
            continue;
        }
        const TEngineEnding& e = zod_->EndingOf(s);
        QString what = e.What();
        QString brief = what;
        const QString lis = ListingFilePath(resultDir(), zod_->ListingName(), s);
        // An ending without complaint still counts as a failure when no listing was written. The
        // brief text leaves out the path, for the status line and RunFault.
        if (what.isEmpty() && !QFileInfo(lis).isFile()) {
            what = QStringLiteral("Zod wrote no listing ") + QDir::toNativeSeparators(lis) + QLatin1Char('.');
            brief = QStringLiteral("Zod wrote no listing.");
        }
        if (what.isEmpty())
            continue;
        errorFlags_[size_t(s)] = true;
        runFault_[size_t(s)] = brief;
        failed << runLabel(s, count) + what;
        // A start that failed was told when it failed.
        if (e.Started || !QFileInfo(lis).isFile())
            shown << runLabel(s, count) + what;
        if (lastLines.isEmpty() && e.Started) {
            lastLines = e.LastLines(kLastLines);
            lastFrom = count > 1 ? QStringLiteral("The last lines of run %1:").arg(s + 1)
                                 : QStringLiteral("Its last lines:");
            // The engine's own output is preferred; the end of the listing stands in when that
            // output was empty.
            if (lastLines.isEmpty() && QFileInfo(lis).isFile()) {
                lastLines = LastLinesOfFile(lis, kLastLines);
                lastFrom = count > 1 ? QStringLiteral("The last lines of the listing of run %1:").arg(s + 1)
                                     : QStringLiteral("The last lines of its listing:");
            }
        }
    }
    runMessages_ << failed;
    // The heading travels as the first element, and reportEngineRuns indents the lines from the
    // second on.
    if (!lastLines.isEmpty())
        lastLines.prepend(lastFrom);
}

void TCircuitRuns::reportEngineRuns(int count, const QStringList& shown, const QStringList& lastLines)
{
    if (shown.isEmpty())
        return;
    QStringList text;
    // count is the size of the series, not the number of failures: one failure among ten runs
    // takes the other branch.
    if (count == 1) {
        text << shown.front() << QStringLiteral("The run has no results.");
    } else {
        text << QStringLiteral("Zod failed in %1 of %2 runs; they have no results:").arg(shown.size()).arg(count);
        // Of 15 failed runs 12 are named, followed by "... and 3 more."
        text << shown.mid(0, kLastLines);
        if (shown.size() > kLastLines)
            text << QStringLiteral("... and %1 more.").arg(shown.size() - kLastLines);
    }
    if (!lastLines.isEmpty()) {
        text << lastLines.front();
        for (qsizetype i = 1; i < lastLines.size(); ++i)
            text << QStringLiteral("  ") + lastLines[i];
    }
    ShowMessageBox(ui_, text.join(QLatin1Char('\n')), DlgType::Error, mbOK);
}

void TCircuitRuns::finishRuns()
{
    if (finished_)
        return;
    // Set before the message boxes below, because their event loops can bring the end of another
    // run here a second time.
    finished_ = true;
    timer_->stop();
    engineRunning_ = false;
    host_.SetRunState(false);
    const int count = doc_.GetRunCount();
    // The count is read from the document again and may be larger than the one startEngine used,
    // so the lists grow to fit it.
    if (errorFlags_.size() < size_t(count))
        errorFlags_.resize(size_t(count), false);
    if (runFault_.size() < errorFlags_.size())
        runFault_.resize(errorFlags_.size());
    // How the engine ended comes first: it is why files are missing or cut.
    QStringList failed, shown, lastLines;
    if (!runStopped_) {
        collectEngineFailures(count, failed, shown, lastLines);
        reportEngineRuns(count, shown, lastLines);
    }
    // Once the user has answered No, listings before the last raise no further question, and the
    // answer is handed on to the loading of the plots.
    ModalResult answer = ModalResult::Yes;
    bool aborted = false;
    // Whether the first run's listing was read through: the probes show its
    // values, else none.
    bool firstRead = false;
    const bool autoError = doc_.Header.AutoError;
    if (autoError || readProbes_ || readOutputs_) {
        if (readProbes_)
            ClearSteadyStateResults(doc_.RootList);
        // Line k of a run-line writer is run k's, whether the run gave one or not.
        const std::vector<TRorazodModel*> lineWriters =
            doc_.GetUseParser() && count > 1 ? RunLineWriters(doc_.RootList) : std::vector<TRorazodModel*>();
        std::vector<qsizetype> lengths(lineWriters.size());
        const auto holdPlaces = [&] {
            for (size_t w = 0; w < lineWriters.size(); ++w)
                if (lineWriters[w]->WriteText.size() == lengths[w])
                    lineWriters[w]->WriteText += "\r\n";
        };
        for (int s = 0; s < count && !runStopped_ && !aborted; ++s) {
            for (size_t w = 0; w < lineWriters.size(); ++w)
                lengths[w] = lineWriters[w]->WriteText.size();
            // A run that never started, or failed, has no listing to read.
            if (s > zod_->LastStarted() || errorFlags_[size_t(s)]) {
                holdPlaces();
                continue;
            }
            try {
                if (zod_->ReadLisFile(doc_.RootList, runMessages_, s, doc_.Header.AutoErrorCode,
                                      readProbes_ || autoError, readOutputs_)) {
                    // A true result means that the listing was read to its end but tells of
                    // errors, whereas ELisError means that the reading broke off. Both mark the
                    // run, but after the exception firstRead stays false.
                    errorFlags_[size_t(s)] = true;
                    runFault_[size_t(s)] = QStringLiteral("Zod reported errors in its listing.");
                    if (s == 0)
                        host_.ShowTextModal(runMessages_.join(QLatin1Char('\n')));
                }
                if (s == 0)
                    firstRead = true;
            } catch (const ELisError& e) {
                errorFlags_[size_t(s)] = true;
                runFault_[size_t(s)] = QStringLiteral("Error in LIS-file.");
                runMessages_.append(QStringLiteral("Error in LIS-file, run ") + QString::number(s + 1) +
                                    QStringLiteral(". ") + e.Message());
                // Before the last run the user can go on with messages, go on without them, or end
                // the reading. After the last one there is nothing to go on to, so its message
                // asks nothing.
                if (s < count - 1) {
                    if (answer == ModalResult::Yes) {
                        answer = ShowMessageBox3(ui_, QStringLiteral("Error in LIS-file."), e.Message(),
                                                 QStringLiteral("Continue to show errors?"), DlgType::Error,
                                                 mbYes | mbNo | mbAbort);
                        aborted = answer == ModalResult::Abort;
                    }
                } else {
                    ShowError2(ui_, QStringLiteral("Error in LIS-file."), e.Message());
                }
            }
            holdPlaces();
        }
    }
    // What a run that gave no listing would have filled shows nothing, not
    // an earlier run's value (nor what a listing cut short held so far).
    if (!firstRead) {
        ClearSteadyStateResults(doc_.RootList);
        ClearResultTexts(doc_.RootList);
    }
    // Puts the chosen name back after a protected run, before the plots and the log take their
    // names from it.
    zodNames_[0] = ExtractFileName(zod_->ListingName());
    if (!aborted && !runStopped_) {
        const TPlotLoad load = LoadPlotResults(errorFlags_, answer);
        // A fault found earlier stands, because a missing or cut plot file is often just its
        // consequence.
        for (const int p : load.FailedRuns)
            if (size_t(p) < runFault_.size() && runFault_[size_t(p)].isEmpty())
                runFault_[size_t(p)] = QStringLiteral("Error in PL4-file.");
        runMessages_ << load.Failures;
    } else {
        // Nothing of these runs is shown, and nothing earlier stands for it.
        rememberResults(resultDir(), zodNames_[0], doc_.GetUseParser(), numSim(), doc_.Header.Tmax);
        EmptyPlotSeries(doc_.RootList);
    }
    // Stopped runs keep the stop's "Zod finished".
    if (!runStopped_) {
        const qsizetype faults = std::count_if(runFault_.begin(), runFault_.end(), [](const QString& f) {
            return !f.isEmpty();
        });
        // With a single run, or without the parser, one engine run stands behind all results, so
        // its own fault is the status text. A series of decks gets a count, such as 2 of 5.
        if (faults == 0)
            host_.ShowStatus(QStringLiteral("Finished."));
        else if (!runFault_.front().isEmpty() && (runFault_.size() == 1 || !doc_.GetUseParser()))
            host_.ShowStatus(runFault_.front());
        else
            host_.ShowStatus(QStringLiteral("Finished; %1 of %2 runs have no results.")
                                 .arg(faults)
                                 .arg(runFault_.size()));
    }
    host_.SetActionUpdateDelay(800);
    // Probes show their values, plots their new curves.
    host_.Repaint();
    const QString log = resultDir() + ChangeFileExt(zodNames_[0], QStringLiteral(".log"));
    {
        // Replaces the log of the run before, in code page 1252 with CRLF line ends. If the file
        // cannot be opened, the results stand without a log.
        QFile f(log);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (const QString& line : runMessages_)
                f.write(QByteArray::fromStdString(common::utf16ToCp1252(line.toStdU16String())) + "\r\n");
        }
    }
    // The masks are common ones, so only files that appeared during the run are deleted; older
    // ones may be the user's.
    if (settings_.DelTempDumFile) {
        const QStringList masks{QStringLiteral("*.tmp"), QStringLiteral("dum*.bin")};
        deleteAppeared(resultDir(), masks);
        for (int s = 1; s < numSim(); ++s)
            deleteAppeared(resultDir() + QString::number(s) + QLatin1Char('/'), masks);
    }
    // Comes after the log is written and the scratch files are gone, so that the log can be
    // recorded and the scratch files are not.
    recordAppeared();
    engineAside_.Settle();
    // Comes last, because up to here files of the case are still being read and written.
    engineLock_.Release();
}

// Used by both roads before a run. The flags are taken from the circuit now and tell finishRuns
// what to look for in the listings. The old texts have to go because finishRuns appends to the
// writers' texts run by run.
void TCircuitRuns::PrepareOutputReading()
{
    const TLisFlags flags = ListingFlagsOf(doc_.RootList);
    readProbes_ = flags.Scan;
    readOutputs_ = flags.Blocks;
    ClearSteadyStateResults(doc_.RootList);
    ClearWriterTexts(doc_.RootList);
}

bool TCircuitRuns::ScrubProtectedDeck(const QString& fileName)
{
    QByteArray all;
    {
        // The inner block closes the file before the removal below, which Windows refuses for a
        // file that is open.
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) {
            ShowError(ui_, QStringLiteral("Can't open ") + fileName);
            return false;
        }
        all = f.readAll();
    }
    // The text is in memory by now. Removing the file before the rewrite means that a failed write
    // does not leave the unscrubbed deck behind.
    QFile::remove(fileName);
    QList<QByteArray> lines = all.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    QList<QByteArray> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains("$LISTOFF")) {
            out.append(lines[i]);
            continue;
        }
        // Lines A, $LISTOFF, B, $LISTON, C become A, the remark, C: j stops at index 3, i takes
        // that value, and the loop goes on with C. Without a closing $LISTON everything to the end
        // is dropped and no remark is written.
        qsizetype j = i + 1;
        while (j < lines.size() && !lines[j].contains("$LISTON"))
            ++j;
        if (j < lines.size())
            out.append("C PROTECTED ELEMENT REMOVED");
        i = j;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowError(ui_, QStringLiteral("Can't write ") + fileName);
        return false;
    }
    QByteArray text;
    for (const QByteArray& l : out)
        text += l + "\r\n";
    if (f.write(text) != text.size()) {
        ShowError(ui_, QStringLiteral("Can't write ") + fileName);
        return false;
    }
    return true;
}

// With all set, each component's files go; otherwise only those of visible protected ones. False
// means that something threw; a file that could not be removed does not change the result, so a
// caller cannot conclude from true that the files are gone.
bool TCircuitRuns::DeleteModelFiles(bool all, int run)
{
    try {
        const QString d = run == 0 ? resultDir() : resultDir() + QString::number(run) + QLatin1Char('/');
        const QString lccPrefix = settings_.LCCPrefix.trimmed();
        const QString uspPrefix = settings_.USPPrefix.trimmed();
        TCompScan scan(doc_.RootList);
        while (TRorazodComp* c = scan.Next()) {
            const bool prot = c->IsProtected() && !c->IsHidden();
            if (!all && !prot)
                continue;
            // An Id of "ohl.sup" gives "ohl" for run 0 and "ohl2" for run 2.
            QString b = QFileInfo(c->Id).completeBaseName();
            if (run > 0)
                b += QString::number(run);
            switch (c->Class()) {
            case ObjClass::LCC:
                if (c->IsProtected())
                    removeFile(d + lccPrefix + b + QStringLiteral(".lib"));
                // With an empty prefix this would be the very file named above, which an
                // unprotected component is to keep.
                if (!lccPrefix.isEmpty())
                    removeFile(d + b + QStringLiteral(".lib"));
                for (const char* ext : {".gnu", ".lis", ".pch"})
                    removeFile(d + b + QLatin1String(ext));
                break;
            case ObjClass::USP:
                if (c->IsProtected())
                    removeFile(d + uspPrefix + b + QStringLiteral(".lib"));
                break;
            case ObjClass::BCTRAN:
                for (const char* ext : {".pch", ".lis"})
                    removeFile(d + b + QLatin1String(ext));
                break;
            default: break;
            }
        }
        // Only scratch files of this run: older ones of the same masks may
        // be the user's.
        if (all)
            deleteAppeared(d, {QStringLiteral("*.bin"), QStringLiteral("*.dbg")});
    } catch (...) {
        return false;
    }
    return true;
}

TPlotLoad TCircuitRuns::LoadPlotResults(const std::vector<bool>& errorFlags, ModalResult answer)
{
    const TPlotCase c{resultDir(), zodNames_[0], doc_.GetUseParser(), numSim(), doc_.Header.Tmax};
    // Remembered before the loading, so that ReloadLastResults and LastRunFile refer to this run
    // even when its files turn out to be missing.
    rememberResults(c.ResultDir, c.DeckName, c.UseParser, c.NumSim, c.Tmax);
    return rz::LoadPlotResults(doc_.RootList, c, errorFlags, answer, ui_,
                               [this](const QString& s) { host_.ShowStatus(s); });
}

// ---------------------------------------------------------------- solver runs

void TCircuitRuns::rememberResults(const QString& dir, const QString& deck, bool useParser, int numSim, double tmax)
{
    lastResults_ = std::make_unique<LastResults>(LastResults{dir, deck, useParser, numSim, tmax});
}

void TCircuitRuns::ReloadLastResults()
{
    // No run in this start: the newest plot file of the window's deck in its
    // result folder, from a run of an earlier start, the engine's or the
    // built-in solver's (whose files carry the suffix in their base name).
    if (!lastResults_) {
        const QString file = LastRunFile(QStringLiteral(".pl4"));
        if (file.isEmpty())
            return;
        const QString deck = ChangeFileExt(ExtractFileName(zodNames_.value(0, kUnnamedDeck)), QString());
        // Deck "net" with the suffix "_s" and a file "net_s.pl4" means the solver. With an empty
        // suffix the names cannot tell the two apart, and the file counts as the engine's.
        const bool solver = !settings_.SolverSettings.FilenameSuffix.isEmpty() &&
                            ChangeFileExt(ExtractFileName(file), QString())
                                    .compare(deck + settings_.SolverSettings.FilenameSuffix, Qt::CaseInsensitive) == 0;
        // The solver's results are looked up as those of a parser series, whatever the circuit's
        // own setting, just as solverDone does it.
        if (solver)
            rememberResults(resultDir(), ChangeFileExt(ExtractFileName(file), QStringLiteral(".zod")), true, numSim(),
                            doc_.Header.Tmax);
        else
            rememberResults(resultDir(), zodNames_.value(0, kUnnamedDeck), doc_.GetUseParser(), numSim(),
                            doc_.Header.Tmax);
    }
    const LastResults& r = *lastResults_;
    const TPlotCase c{r.ResultDir, r.DeckName, r.UseParser, r.NumSim, r.Tmax};
    // A file gone since says nothing: the plot stays empty until a run.
    rz::LoadPlotResults(doc_.RootList, c, std::vector<bool>(size_t(std::max(1, r.NumSim)), false), ModalResult::No,
                        ui_, [this](const QString& s) { host_.ShowStatus(s); });
    host_.Repaint();
}

void TCircuitRuns::FillEmptyPlots()
{
    TCircuitIterator it(doc_.RootList, ObjClass::Plot, false, false, false);
    while (it.Next())
        if (const auto* p = dynamic_cast<const TRorazodPlot*>(it.Current()))
            for (const TPlotSeries& s : p->Series())
                if (s.Y.isEmpty()) {
                    // One empty series is enough. The reload goes over the whole circuit, so the
                    // search ends here instead of walking on through plots that have just changed.
                    ReloadLastResults();
                    return;
                }
}

namespace {

// The file of a case's first simulation: the engine's own repeated runs leave
// their plot files under the run number, not under the deck's name.
QString FirstRunFile(const QString& dir, const QString& deck, bool useParser, int numSim, const QString& ext)
{
    if (ext.compare(QStringLiteral(".pl4"), Qt::CaseInsensitive) == 0 && !useParser && numSim >= 2)
        return PlotFileOf(dir, deck, false, numSim, 0);
    return ExistingCaseOf(dir + ChangeFileExt(ExtractFileName(deck), QString()), ext);
}

} // namespace

QString TCircuitRuns::LastRunFile(const QString& ext) const
{
    // The run of this window that ended last, whichever road it took.
    if (lastResults_) {
        const LastResults& r = *lastResults_;
        const QString file = FirstRunFile(r.ResultDir, r.DeckName, r.UseParser, r.NumSim, ext);
        // Once this window has had a run, its file is given or none; an older file from the other
        // road does not stand in for it.
        return QFileInfo(file).isFile() ? file : QString();
    }
    const QString deck = ChangeFileExt(ExtractFileName(zodNames_.value(0, kUnnamedDeck)), QString());
    const QString engine = FirstRunFile(resultDir(), deck, doc_.GetUseParser(), numSim(), ext);
    const QString solver = ExistingCaseOf(resultDir() + deck + settings_.SolverSettings.FilenameSuffix, ext);
    const QFileInfo e(engine), s(solver);
    if (!e.isFile() && !s.isFile())
        return QString();
    if (!s.isFile())
        return engine;
    if (!e.isFile())
        return solver;
    // The newer file wins, and at equal times the solver's.
    return s.lastModified() >= e.lastModified() ? solver : engine;
}

void TCircuitRuns::RunSolver()
{
    runMessages_.clear();
    runFailures_.clear();
    // Nothing a circuit, its models or the run raise ends the program: it
    // is this run's failure.
    try {
        startSolver();
    } catch (const std::exception& e) {
        host_.SetActionUpdateDelay(800);
        host_.ShowStatus(QString());
        ShowError(ui_, QStringLiteral("The built-in solver's run failed: ") + solver::MessageText(e.what()));
    }
}

bool TCircuitRuns::simulationCountRunnable()
{
    const QString why = doc_.Vars.CheckNumSim();
    if (!why.isEmpty())
        ShowError(ui_, why);
    return why.isEmpty();
}

void TCircuitRuns::startSolver()
{
    // Before the circuit is compiled, prepared or any folder is looked at.
    if (!simulationCountRunnable())
        return;
    TSolverPreparation preparation;
    preparation.ResultDir = resultDir();
    preparation.Memo = host_.VariablesMemo();
    preparation.Status = [this](const QString& s) { host_.ShowStatus(s); };
    if (!PrepareSolverCircuit(doc_, preparation))
        return;
    // Kept until solverWarnings shows them together with the run's own messages, or until the end
    // of this method when no run starts.
    preparing_ = preparation.Warnings;
    const TSolverHeader header = SolverRunHeader(doc_.Header, settings_.SolverSettings);
    runWarnings_.clear();
    PrepareOutputReading();
    snapshotFolders();
    std::filesystem::path base;
    // A result name that cannot be built ends the start before the lock is taken and any file is
    // moved, so there is nothing to undo.
    try {
        base = solver::SolverResultName(PathFromFileName(local8(resultDir())),
                                        common::utf16ToCp1252(zodNames_[0].toStdU16String()),
                                        common::utf16ToCp1252(header.FilenameSuffix.toStdU16String()));
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromStdString(e.what()));
        return;
    }
    // Another run of this case (in another window or program) would write
    // the same files; the last run's files make way, so that a run that
    // writes none never shows them as its own.
    const QString caseName = QFile::decodeName(QByteArray::fromStdString(base.filename().string()));
    if (!solverLock_.Take(resultDir(), caseName, ui_))
        return;
    solverAside_.Settle();
    solverFailed_.clear();
    solverFaults_.clear();
    solverLast_ = true;
    {
        const TRunOutputCase outputs{resultDir(), caseName, caseName, true, numSim()};
        QString why;
        // The old files of all simulations are moved before the first one starts, unlike on the
        // engine road, where each run moves its own. If one of them fails, those already moved are
        // restored.
        for (int n = 0; n < numSim(); ++n)
            if (!solverAside_.SetAside(ExistingRunOutputs(outputs, n), &why)) {
                solverAside_.Restore();
                solverLock_.Release();
                ShowError2(ui_, QStringLiteral("The results of the last run cannot be moved out of the way, so the "
                                               "built-in solver does not start."),
                           why);
                return;
            }
    }
    host_.SetActionUpdateDelay(8000);
    host_.ShowStatus(QStringLiteral("Internal solver..."));
    TVariables* vars = doc_.Vars.NumSim() >= 1 ? &doc_.Vars : nullptr;
    solver_->ForeignLibraryFolder = settings_.ForeignLibraryFolder.toStdString();
    // After a successful start the lock stays held until solverDone has handled the last
    // simulation.
    const bool started = solver_->Run(base, doc_.RootList, vars, header);
    host_.SetActionUpdateDelay(800);
    if (!started) {
        solverAside_.Restore();
        solverLock_.Release();
        host_.ShowStatus(QString());
        // No run went on after what preparing it reported.
        for (const QString& line : std::exchange(preparing_, {}))
            ShowError(ui_, line);
    }
}

// Makes one notice from three sources: what the preparation reported, the failures SolverDone
// gathered, and the messages passed in. The first two lists are emptied as they are taken, so that
// the next run does not show them again.
void TCircuitRuns::solverWarnings(const std::vector<std::string>& messages)
{
    if (abandoned_)
        return;
    runWarnings_ = std::exchange(preparing_, {});
    const QStringList failures = std::exchange(runFailures_, {});
    for (const std::string& m : messages) {
        const QString line = solver::MessageText(m);
        // A failure's own message stands in its run's line already.
        const bool inFailure =
            std::any_of(failures.begin(), failures.end(), [&](const QString& f) { return f.contains(line); });
        if (!inFailure && !runWarnings_.contains(line))
            runWarnings_ << line;
    }
    if (runWarnings_.isEmpty() && failures.isEmpty())
        return;
    constexpr qsizetype kShown = 12;
    const bool failed = !failures.isEmpty();
    QStringList text;
    if (failed) {
        text << QStringLiteral("The built-in solver's run did not reach its end:") << failures;
        if (!runWarnings_.isEmpty())
            text << QStringLiteral("It reported:");
    } else {
        text << QStringLiteral("The built-in solver's run went on after these warnings:");
    }
    text << runWarnings_.mid(0, kShown);
    // Of 20 warnings 12 are listed, followed by "... and 8 more."; failures are not cut.
    if (runWarnings_.size() > kShown)
        text << QStringLiteral("... and %1 more.").arg(runWarnings_.size() - kShown);
    if (settings_.SolverSettings.ShowDebugWindow)
        text << QStringLiteral("The solver window's Diagnosis page lists them with the run's log.");
    const QString notice = text.join(QLatin1Char('\n'));
    // The full list for the host starts with the failures and, unlike the notice, is not
    // shortened.
    runWarnings_ = failures + runWarnings_;
    // The message box is the fallback for a host that does not show the notice itself.
    if (!host_.ShowRunWarnings(notice, runWarnings_, failed))
        ShowMessageBox(ui_, notice, failed ? DlgType::Error : DlgType::Warning, mbOK);
}

void TCircuitRuns::SolverProgress(int runNo, int progressTenth)
{
    if (abandoned_)
        return;
    // The first simulation alone moves the bar. It reports in tenths, so 7 becomes 70 percent.
    if (runNo == 1)
        host_.SetProgress(10 * progressTenth);
    if (host_.CancelRequested()) {
        solver_->StopAll();
        host_.SetRunState(false);
        host_.ShowStatus(QStringLiteral("Interrupted"));
    }
}

void TCircuitRuns::SolverDone(solver::TSolverThread& thread)
{
    if (abandoned_)
        return;
    // A run that did not reach its end is a failure of this run, said once
    // every simulation has ended; a stop the user asked for is no failure.
    if ((thread.Failed || thread.EndedEarly) && !thread.Stopped) {
        // Where a run left no end note, its last message stands in as the reason; with neither,
        // the note stays empty.
        const std::string& note = thread.EndNote.empty() && !thread.Messages.empty() ? thread.Messages.back()
                                                                                    : thread.EndNote;
        runFailures_ << (solver_->Series > 1 ? QStringLiteral("Simulation %1: ").arg(thread.RunNo) : QString()) +
                            solver::MessageText(note);
        solverFailed_.insert(thread.RunNo);
        solverFaults_[thread.RunNo] = QStringLiteral("the built-in solver's run failed: ") + solver::MessageText(note);
    }
    // Storing results or loading plots may throw. The exception becomes a message of this run
    // instead of leaving the callback.
    try {
        solverDone(thread);
    } catch (const std::exception& e) {
        thread.Messages.push_back(std::string("The results could not be taken into the circuit: ") + e.what());
    }
}

void TCircuitRuns::solverDone(solver::TSolverThread& thread)
{
    // Runs started, and the simulations asked for (some may have been refused).
    const int t = solver_->NumSim;
    const int series = solver_->Series;
    const int f = solver_->Finished;
    // Each simulation that ends passes here once. If 5 were asked for and 1 was refused, t is 4
    // and series 5: the fourth end completes the run, while the plots are still laid out for 5.
    if (f >= t) {
        host_.SetProgress(0);
        host_.ShowStatus(QStringLiteral("Finished."));
    } else if (t > 1) {
        host_.SetProgress(int(std::nearbyint(double(f) / t * 100)));
        host_.ShowStatus(QStringLiteral("Solved ") + QString::number(f));
    }
    // Done for each simulation as it ends; what follows the return below is done once, after the
    // last.
    solver::StoreResults(thread, doc_.RootList);
    if (f < t)
        return;
    for (const std::filesystem::path& p : solver_->Written)
        host_.RecordWrittenFile(QFile::decodeName(QByteArray::fromStdString(p.string())));
    // The solver's files carry the suffix in their base name.
    const QString deckName = ExtractFileName(QFile::decodeName(QByteArray::fromStdString(solver_->FileName.string())));
    TPlotCase c{resultDir(), deckName, true, series, doc_.Header.Tmax};
    rememberResults(c.ResultDir, c.DeckName, c.UseParser, c.NumSim, c.Tmax);
    // A simulation that failed or was refused, and wrote no plot file, has
    // been told of; its curves are emptied without a second word.
    std::set<int> told = solverFailed_;
    for (const auto& r : solver_->Refused)
        told.insert(r.first);
    // Nor are the simulations a stop left unbuilt: the user asked for it.
    for (int k = solver_->FirstNotBuilt; k > 0 && k <= series; ++k)
        told.insert(k);
    std::vector<bool> flags(size_t(series), false);
    // A simulation that failed but did leave a plot file is not flagged, so its file is still
    // offered to the loader. p counts from 0, the numbers in told from 1.
    for (int p = 0; p < series; ++p)
        flags[size_t(p)] = told.count(p + 1) != 0 &&
                           !QFileInfo(PlotFileOf(c.ResultDir, c.DeckName, true, series, p)).isFile();
    rz::LoadPlotResults(doc_.RootList, c, flags, ModalResult::Yes, ui_,
                        [this](const QString& s) { host_.ShowStatus(s); });
    // The plots have been read by now, so the files set aside are no longer needed and another run
    // may take the case.
    solverAside_.Settle();
    solverLock_.Release();
    // The plots show their new curves, and the status what is done.
    host_.ShowStatus(QStringLiteral("Finished."));
    host_.Repaint();
    // Simulations may end in another order than their numbers, so writer texts that carry "KNT"
    // are sorted once all have ended. OrderByRun cuts that mark off the lines it picks; texts
    // without it stay as they are.
    TCompScan scan(doc_.RootList);
    while (TRorazodComp* c = scan.Next())
        if (c->Class() == ObjClass::Model || c->Class() == ObjClass::COMTRADE)
            if (auto* m = dynamic_cast<TRorazodModel*>(c); m && m->WriteText.contains("KNT"))
                m->WriteText = OrderByRun(m->WriteText, series);
}

} // namespace rz
