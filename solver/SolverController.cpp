#include "SolverController.h"

#include "services/MsgBoxes.h"
#include "services/StreamHelpers.h"
#include "common/AtomicFile.h"
#include "common/Cores.h"
#include "common/FolderLock.h"
#include "common/LargeHeap.h"
#include "model/CircuitCopy.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/Variables.h"
#include "solver/CircuitRun.h"
#include "linecable/fitting/InternalModels.h"
#include "solver/elements/lines/LineCableComp.h"

#include <algorithm>
#include <set>

#include <QStringDecoder>
#include <QTimer>

namespace rz::solver {

std::string CheckRunHeader(const TRunSettings& s) {
    if (s.SimType == 1)
        return ScanSettingsProblem(s);
    if (!(s.Timestep > 0))
        return "The time step must be greater than 0.";
    if (s.IPLOT < 1)
        return "The plot frequency must be at least 1.";
    return {};
}

void PrepareComponents(const TRorazodCustomList& circuit, const std::filesystem::path& folder, int index,
                       TLCC_List& lccList) {
    const QString dir = MessageText(folder.string() + "/");
    TCompScan scan(circuit);
    while (TRorazodComp* c = scan.Next()) {
        auto* lcc = dynamic_cast<TLineCableComp*>(c);
        if (!lcc) {
            c->PrepareRun(dir, index, false, false);
            continue;
        }
        // An equal section of this run has its model, now copied here.
        if (AddLccOrCopyModel(lccList, *lcc) < 0)
            continue;
        const bool internal = lcc->InternalLCC();
        // The run makes every model here: what only the engine's model
        // carries is refused, not left out without a word.
        if (!internal)
            if (const std::string why = UnmodelledCableConstantsOptions(lcc->GetLCCData()); !why.empty())
                throw std::runtime_error("Line/cable " + c->Id.toStdString() + ": " + why);
        lcc->SetInternalLCC(true);
        bool made = false;
        try {
            made = c->PrepareRun(dir, index, false, false);
        } catch (...) {
            lcc->SetInternalLCC(internal);
            throw;
        }
        lcc->SetInternalLCC(internal);
        // The model making has told the user why; building the line from
        // what the section held would only add a misleading second reason.
        if (!made)
            throw ELineModelNotMade("the model of line/cable " + c->Id.toStdString() + " was not made");
    }
}

namespace {

std::unique_ptr<TPl4Stream> OpenPl4Stream(const std::filesystem::path& runName) {
    std::error_code ec;
    std::filesystem::create_directories(runName.parent_path(), ec);
    if (ec || !std::filesystem::is_directory(runName.parent_path()))
        return nullptr;
    try {
        return std::make_unique<TPl4Stream>(std::filesystem::path(runName).replace_extension(".pl4"));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The folder is there: the plot file's stream was opened in it.
std::unique_ptr<TLisStream> OpenLisStream(const std::filesystem::path& runName) {
    try {
        return std::make_unique<TLisStream>(std::filesystem::path(runName).replace_extension(".lis"));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

TSolverController::TSolverController(UiServices& ui, std::function<void(const TSolverThread&)> onProgress,
                                     std::function<void(TSolverThread&)> onDone)
    : ThreadLimit(common::usableCores()), ui_(ui), onProgress_(std::move(onProgress)), onDone_(std::move(onDone)),
      context_(std::make_unique<QObject>()) {}

TSolverController::~TSolverController() {
    // Every worker ends before the context goes, so none posts to a dead
    // one; completions not yet delivered are dropped with the context and
    // every run is finished here instead. The simulations not yet built
    // are not.
    StopAll();
    pending_.reset();
    // Those still waiting for a thread end at their first check and leave
    // their files as the stopped ones do.
    StartWaiting(true);
    for (auto& e : threads_)
        if (e->worker.joinable())
            e->worker.join();
    context_.reset();
    while (!threads_.empty()) {
        TSolverThread* run = threads_.front()->run.get();
        ThreadDone(run, true);
    }
}

bool TSolverController::Run(const std::filesystem::path& fileName, const TRorazodCustomList& circuit, TVariables* vars,
                            const TSolverHeader& header) {
    if (!threads_.empty()) {
        ShowError(ui_, QStringLiteral("The solver is still running."));
        return false;
    }
    if (vars) {
        if (const QString why = vars->CheckNumSim(); !why.isEmpty()) {
            ShowError(ui_, why);
            return false;
        }
    }
    TRunSettings settings = SettingsFromHeader(header);
    settings.Now = Now;
    settings.ForeignLibraryFolder = ForeignLibraryFolder;
    // Step timings are kept for the results window alone.
    settings.StepTimings = static_cast<bool>(OnFill);
    if (header.IPlot < 1 && settings.SimType != 1)
        settings.IPLOT = 0;
    if (const std::string why = CheckRunHeader(settings); !why.empty()) {
        ShowError(ui_, MessageText(why));
        return false;
    }
    FileName = fileName;
    Warnings.clear();
    Series = NumSim = vars ? vars->NumSim() : 1;
    Running = 0;
    Finished = 0;
    NotRun = 0;
    Refused.clear();
    FirstNotBuilt = 0;
    Header = header;
    nextOrder_ = 0;
    stopping_ = false;
    settings.RunCount = NumSim;
    pending_ = std::make_unique<TPending>();
    pending_->circuit = &circuit;
    pending_->vars = vars;
    pending_->settings = settings;
    BuildWaiting();
    if (NumSim == 0 && !pending_)
        return Series == 0;
    // The owner may change its circuit from here on; the simulations still
    // to build are of the circuit it ran.
    if (pending_ && CopyCircuit && vars) {
        pending_->copy = std::make_shared<TCircuitCopy>(circuit, *vars, ui_);
        pending_->circuit = &pending_->copy->Root();
        pending_->vars = &pending_->copy->Vars();
    }
    FinishEnded();
    return true;
}

void TSolverController::BuildWaiting(int most) {
    if (!pending_)
        return;
    TPending& p = *pending_;
    // Runs that end while simulations are built wait: the one being built
    // may be the last, or refused, and so change how many there are.
    const bool wasFinishing = finishing_;
    finishing_ = true;
    int made = 0;
    while (p.next <= Series && static_cast<int>(threads_.size()) < std::max(ThreadLimit, 1) && !Stopped(p) &&
           made < most) {
        const int k = p.next++;
        // A simulation refused for its own data leaves the others to run.
        try {
            Build(k, p);
            ++p.built;
            ++made;
            continue;
        } catch (const ELineModelNotMade& e) {
            // Its reason is already shown.
            Refused.emplace_back(k, e.what());
            p.shown = true;
        } catch (const std::exception& e) {
            Refused.emplace_back(k, e.what());
        } catch (...) {
            Refused.emplace_back(k, "an error of no known kind");
        }
        NotRun = static_cast<int>(Refused.size());
        NumSim = Series - NotRun;
    }
    finishing_ = wasFinishing;
    // Stopped, the simulations not built are not run either.
    if (p.next <= Series && !Stopped(p)) {
        // A thread free for the next: built once the events waiting now
        // (the user's among them) have been handled.
        if (static_cast<int>(threads_.size()) < std::max(ThreadLimit, 1) && !buildPosted_)
            PostBuild(0);
        return;
    }
    NotRun = static_cast<int>(Refused.size());
    NumSim = p.built;
    if (p.next <= Series)
        FirstNotBuilt = p.next;
    const bool shown = p.shown;
    pending_.reset();
    ReportRefused(shown);
}

void TSolverController::PostBuild(int delayMs) {
    buildPosted_ = true;
    QTimer::singleShot(delayMs, context_.get(), [this] {
        buildPosted_ = false;
        if (!pending_)
            return;
        // Inside a run's finishing (its owner let the event loop run): the
        // build waits for its end, as a run's end does.
        if (finishing_) {
            PostBuild(10);
            return;
        }
        // What a build raises is its simulation's refusal; what telling it
        // raises is told here, never the program's end.
        try {
            BuildWaiting();
            FinishEnded();
        } catch (const std::exception& e) {
            ShowError(ui_, MessageText(e.what()));
        }
    });
}

bool TSolverController::Stopped(const TPending& p) const {
    // A stop asked for before the first run is built still has that run
    // end at its first step with its files, as a stop during it would.
    if (p.next == 1)
        return false;
    return stopping_ || (StopRequest && StopRequest->load());
}

void TSolverController::ReportRefused(bool shown) {
    if (Refused.empty())
        return;
    if (Series == 1) {
        if (!shown)
            ShowError(ui_, MessageText(Refused.front().second));
        return;
    }
    constexpr std::size_t kListed = 12;
    QStringList text;
    if (NumSim == 0)
        text << QStringLiteral("None of the %1 simulations was run:").arg(Series);
    else if (NotRun == 1)
        text << QStringLiteral("One of the %1 simulations was not run; the others are:").arg(Series);
    else
        text << QStringLiteral("%1 of the %2 simulations were not run; the others are:").arg(NotRun).arg(Series);
    for (std::size_t i = 0; i < Refused.size() && i < kListed; ++i)
        text << QStringLiteral("Simulation %1: ").arg(Refused[i].first) + MessageText(Refused[i].second);
    if (Refused.size() > kListed)
        text << QStringLiteral("... and %1 more.").arg(Refused.size() - kListed);
    ShowError(ui_, text.join(QLatin1Char('\n')));
}

void TSolverController::Build(int k, TPending& p) {
    const TRorazodCustomList& circuit = *p.circuit;
    TVariables* vars = p.vars;
    const TSolverHeader& header = Header;
    const TRunSettings& settings = p.settings;
    TLCC_List& lccList = p.lccList;
    const std::filesystem::path folder = FileName.parent_path();
    lccList.clear();
    // A series again in the same window: the Variables still hold the last
    // simulation's values when the first is built, or simulation 1's of the
    // last series while the files they read ("@FILE") have changed since
    // (the later simulations were evaluated in the series' copy).
    if (vars && (k > 1 || vars->CurrentKNT() != 1 || Series > 1))
        vars->Evaluate(k, false, -1, -1);
    const std::filesystem::path runName = SimulationFileName(FileName, k);
    if (OnPrepare) {
        OnPrepare(folder, k - 1);
    } else {
        PrepareComponents(circuit, folder, k - 1, lccList);
    }
    // The plot file takes the rows as they are recorded; only the run
    // the results window shows keeps them in memory as well. A folder
    // or file that cannot be had now leaves the run keeping its rows,
    // and the files' own error comes when the run ends.
    std::unique_ptr<TPl4Stream> stream = OpenPl4Stream(runName);
    TRunSettings runSettings = settings;
    const bool shown = k == 1 && header.ShowDebugWindow && OnFill;
    runSettings.KeepResults = !stream || shown;
    // Step timings are the results window's too: of its run alone, not a
    // number a step for every run of a series.
    runSettings.StepTimings = shown;
    // So does the listing take the log, but for the run the results
    // window shows whole.
    std::unique_ptr<TLisStream> listing = stream && !shown ? OpenLisStream(runName) : nullptr;
    auto entry = std::make_unique<Entry>();
    entry->run = OnBuild ? OnBuild(runSettings, runName.string(), k)
                         : MakeSolverRun(circuit, runSettings, runName.string(), k, std::move(listing),
                                         BuildHooks ? BuildHooks(k) : TBuildHooks());
    TSolverThread* run = entry->run.get();
    if (p.copy) {
        // What the run hands back goes to the drawn components, as from a
        // run built from them.
        for (int i = 0; i < run->Elements.Count(); ++i) {
            TSolverComp* e = run->Elements.Get(i);
            e->DrawComp = p.copy->SourceOf(e->DrawComp);
        }
        entry->copy = p.copy;
    }
    run->ResultSink = std::move(stream);
    if (listing)
        run->LogSink = std::move(listing);
    if (OnBuilt)
        OnBuilt(k);
    entry->order = p.built;
    run->Context().RunCount = Series;
    run->OnProgress = onProgress_;
    run->StopRequest = StopRequest;
    threads_.push_back(std::move(entry));
    ++Running;
    StartWaiting();
}

void TSolverController::StartWaiting(bool all) {
    int going = 0;
    for (const auto& e : threads_)
        going += e->started && !e->ended ? 1 : 0;
    // In series order: the lowest run not yet finished always has its thread.
    for (auto& e : threads_) {
        if (going >= std::max(ThreadLimit, 1) && !all)
            return;
        if (e->started)
            continue;
        e->started = true;
        ++going;
        TSolverThread* run = e->run.get();
        QObject* context = context_.get();
        e->worker = std::jthread([this, run, context] {
            run->Execute();
            QMetaObject::invokeMethod(
                context,
                [this, run, runNo = run->RunNo] {
                    // What ending a run raises (its files, the drawing's results)
                    // is that run's failure, never the program's end.
                    try {
                        ThreadDone(run, false);
                    } catch (const std::exception& e) {
                        ShowError(ui_, QStringLiteral("Simulation %1 could not be finished: ").arg(runNo) +
                                           MessageText(e.what()));
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

void TSolverController::StopAll() {
    stopping_ = true;
    for (auto& e : threads_)
        e->run->Terminate();
}

void TSolverController::WriteFiles(TSolverThread& run, bool quiet) {
    const std::filesystem::path file(run.FileName);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec || !std::filesystem::is_directory(file.parent_path())) {
        const std::string why = "Path " + file.parent_path().string() + "/ not allowed!";
        WriteErrors.push_back(why);
        if (!quiet)
            ShowError(ui_, MessageText(why));
        return;
    }
    const auto pl4 = std::filesystem::path(file).replace_extension(".pl4");
    const auto lis = std::filesystem::path(file).replace_extension(".lis");
    // Another run into the same folder (another window, a console run)
    // places its pair after or before this one, never between its two files.
    const common::FolderLock placing(file.parent_path());
    // A file this run should have replaced and could not goes, so that an
    // earlier run's never passes for this one's; nothing else of the folder
    // is touched, and only here, under the lock, once the run has ended.
    std::string failure;
    try {
        if (auto* stream = dynamic_cast<TPl4Stream*>(run.ResultSink.get()); stream && stream->File() == pl4)
            stream->Finish(run);
        else
            WritePl4File(run, pl4);
        Written.push_back(pl4);
    } catch (const std::exception& e) {
        RemoveResultFile(pl4);
        failure = "The plot file " + pl4.string() + " was not written: " + e.what();
    }
    try {
        WriteLisFile(run, lis);
        Written.push_back(lis);
    } catch (const std::exception& e) {
        RemoveResultFile(lis);
        failure += (failure.empty() ? "" : "\n") + std::string("The listing file ") + lis.string() +
                   " was not written: " + e.what();
    }
    if (!failure.empty()) {
        WriteErrors.push_back(failure);
        if (!quiet)
            ShowError(ui_, MessageText(failure));
    }
}

void TSolverController::ThreadDone(TSolverThread* run, bool quiet) {
    const auto it = std::find_if(threads_.begin(), threads_.end(), [run](const auto& e) { return e->run.get() == run; });
    if (it == threads_.end())
        return;
    if (quiet) {
        std::unique_ptr<Entry> entry = std::move(*it);
        threads_.erase(it);
        Finish(std::move(entry), true);
        return;
    }
    (*it)->ended = true;
    // The finishing further up the stack has the event loop take this run
    // once the one in hand is done.
    if (finishing_)
        return;
    FinishEnded();
}

bool TSolverController::NextEnded() const {
    return std::any_of(threads_.begin(), threads_.end(),
                       [this](const auto& e) { return e->order == nextOrder_ && e->ended; });
}

void TSolverController::FinishEnded() {
    {
        finishing_ = true;
        struct TClear {
            bool& flag;
            ~TClear() { flag = false; }
        } clear{finishing_};
        const auto next = std::find_if(threads_.begin(), threads_.end(),
                                       [this](const auto& e) { return e->order == nextOrder_ && e->ended; });
        if (next != threads_.end()) {
            std::unique_ptr<Entry> entry = std::move(*next);
            threads_.erase(next);
            ++nextOrder_;
            // What ending a run raises (its files, the drawing's results) is
            // that run's failure; the series goes on.
            const int runNo = entry->run->RunNo;
            try {
                Finish(std::move(entry), false);
            } catch (const std::exception& e) {
                ShowError(ui_, QStringLiteral("Simulation %1 could not be finished: ").arg(runNo) +
                                   MessageText(e.what()));
            }
        }
    }
    StartWaiting();
    // One run a turn of the event loop: finishing may let the loop run
    // without the user's input (a status line shown at once), and the runs
    // that end meanwhile would otherwise be finished one after another
    // without the user's clicks and keys ever coming in between.
    if (NextEnded() && !finishPosted_)
        PostFinish(0);
}

void TSolverController::PostFinish(int delayMs) {
    finishPosted_ = true;
    QTimer::singleShot(delayMs, context_.get(), [this] {
        finishPosted_ = false;
        if (finishing_) {
            PostFinish(10);
            return;
        }
        FinishEnded();
    });
}

void TSolverController::Finish(std::unique_ptr<Entry> entry, bool quiet) {
    TSolverThread* run = entry->run.get();
    if (entry->worker.joinable())
        entry->worker.join();
    --Running;
    ++Finished;
    WriteFiles(*run, quiet);
    if (quiet)
        return;
    // Its files are written: its thread goes to the next simulation, built
    // now so that the owner's completion call below knows how many the
    // series has.
    BuildWaiting();
    std::set<std::string> shown;
    const auto report = [this, &shown](const std::string& m) {
        if (!shown.insert(m).second)
            return;
        if (std::find(Warnings.begin(), Warnings.end(), m) == Warnings.end())
            Warnings.push_back(m);
        if (!OnWarnings)
            ShowError(ui_, MessageText(m));
    };
    for (const std::string& m : run->Messages)
        report(m);
    for (const std::string& w : run->Warnings)
        report(w);
    if (run->RunNo == 1 && Header.ShowDebugWindow && OnFill) {
        try {
            OnFill(*run);
        } catch (const std::exception&) {
            ShowError(ui_, QStringLiteral("Error in plotting"));
        }
    }
    // The runs hand their results back in series order: the first to do so
    // starts the writers' texts afresh (simulation 1 may have been refused),
    // the last closes what the series collects (the one before a refused
    // last simulation may be it).
    run->Context().FirstResult = Finished == 1;
    run->Context().SeriesEnd = Finished == NumSim;
    const std::size_t before = run->Messages.size();
    if (onDone_)
        onDone_(*run);
    // What the results' write-back into the drawing reported.
    for (std::size_t i = before; i < run->Messages.size(); ++i)
        report(run->Messages[i]);
    // The run is done with before the windows that wait for the user: what
    // it held goes back to the system while they are open. Kept, they go
    // all at once with the process; but for a series still being built,
    // whose runs go as they end so that it holds no more than those going.
    if (KeepFinishedRuns && !pending_)
        finished_.push_back(std::move(entry));
    else
        entry.reset();
    if (Finished == NumSim)
        ReturnFreeMemory();
    if (Finished == NumSim && OnWarnings)
        OnWarnings(Warnings);
    if (Finished == NumSim && Header.ShowDebugWindow && OnShow) {
        OnShow();
        // Closed, the results window has let go of the run's curves.
        ReturnFreeMemory();
    }
}

QString MessageText(std::string_view text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString read = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return utf8.hasError() ? AnsiToText(text) : read;
}

} // namespace rz::solver
