/*
 * Starts engine processes, follows their console output and records how each ended. StartRun
 * prepares a TZodThread and a delayed start; launch then starts the process, whose output signal
 * leads to readOutput, which feeds the tail, the capture and the progress estimate before the
 * progress callback. An end, a failed start or a stop before the start goes through postDone to
 * threadDone, which takes the run off runs_, stores its ending and calls the done callback. Setup
 * comes before StartRun, since each run copies its paths, command and end time from there.
 */
#include "runs/RunZod.h"

#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "process/OutsideProgram.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace rz {

namespace {

constexpr QByteArrayView kHeadings = "Column headings for the ";

// A whole text as a number with '.' as decimal separator (optional sign,
// exponent); nothing else, and nothing infinite.
bool ReadNumber(QByteArrayView text, double& v)
{
    // from_chars takes no '+' sign: one is allowed here, and no more.
    if (text.startsWith('+'))
        text = text.sliced(1);
    if (text.isEmpty() || text.startsWith('+') || text.startsWith("-+"))
        return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so "12x" is refused by ptr != end; it
    // also reads "inf" and "nan", which isfinite turns away.
    return ec == std::errc() && ptr == end && std::isfinite(v);
}

// The result is a view into the caller's bytes, valid only as long as they are.
QByteArrayView Trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

} // namespace

// ---------------------------------------------------------------- progress

int TProgressEstimate::Feed(QByteArrayView block)
{
    // At 100 the estimate is final, and later output is neither stored nor parsed.
    if (progress_ >= 100)
        return progress_;
    pending_ += block;
    if (!headingsSeen_) {
        const qsizetype at = pending_.indexOf(kHeadings);
        if (at < 0) {
            // Only a heading cut by the block boundary can still be found.
            const qsizetype keep = kHeadings.size() - 1;
            if (pending_.size() > keep)
                pending_.remove(0, pending_.size() - keep);
            return progress_;
        }
        pending_.remove(0, at);
        headingsSeen_ = true;
    }
    qsizetype from = 0;
    for (;;) {
        // A last line without its line end stays in pending_ and is completed by a later block.
        const qsizetype nl = pending_.indexOf('\n', from);
        if (nl < 0)
            break;
        QByteArrayView line(pending_.constData() + from, nl - from);
        if (line.endsWith('\r'))
            line.chop(1);
        // Moved on before the skip below, so that a skipped line is consumed too.
        from = nl + 1;
        // The end of a line too long to keep is no line of its own.
        if (std::exchange(inLongLine_, false))
            continue;
        takeLine(line);
        if (progress_ >= 100) {
            pending_.clear();
            return progress_;
        }
    }
    pending_.remove(0, from);
    // A line this long is no time-step line: it is not kept whole, so a
    // console without line ends costs no memory.
    if (pending_.size() > kLongestLine) {
        pending_.clear();
        // The rest of this line arrives with later blocks; the flag makes Feed drop everything up
        // to the next line end.
        inLongLine_ = true;
    }
    return progress_;
}

void TProgressEstimate::takeLine(QByteArrayView line)
{
    if (line.startsWith("BEGIN WRITE")) {
        inBlock_ = true;
        return;
    }
    if (line.startsWith("END WRITE")) {
        inBlock_ = false;
        return;
    }
    if (inBlock_ || line.size() < 17 || endTime_ <= 0)
        return;
    // The first 17 characters hold the step number and the time. "     100     0.01" splits at the
    // first blank after trimming into 100 and 0.01, which gives 25 for an end time of 0.04. The
    // step only has to be a number; its value is not used.
    const QByteArrayView head = Trimmed(line.first(17));
    const qsizetype blank = head.indexOf(' ');
    if (blank < 0)
        return;
    double step = 0, t = 0;
    if (!ReadNumber(head.first(blank), step) || !ReadNumber(Trimmed(head.sliced(blank + 1)), t))
        return;
    // Rounded to the nearest whole percent, so 99.6 already counts as 100 and ends the parsing in
    // Feed.
    const double p = std::clamp(std::nearbyint(100.0 * t / endTime_), 0.0, 100.0);
    progress_ = std::max(progress_, int(p));
}

// ---------------------------------------------------------------- runs

TZodThread::~TZodThread()
{
    if (!process_)
        return;
    // Cut off first, so that the kill below cannot signal into a run that is being destroyed.
    QObject::disconnect(process_, nullptr, nullptr, nullptr);
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    delete process_;
}

TZodThreadController::TZodThreadController(ProgressFn onProgress, DoneFn onDone, const TSettings& settings,
                                           UiServices& ui)
    : onProgress_(std::move(onProgress)), onDone_(std::move(onDone)), settings_(settings), ui_(ui)
{
}

TZodThreadController::~TZodThreadController() = default;

void TZodThreadController::Setup(const QString& command, const QString& deckName, double endTime,
                                 double powerFrequency, int runCount, const QString& resultFolder,
                                 const QString& listingName)
{
    command_ = command;
    deckName_ = deckName;
    endTime_ = endTime;
    powerFrequency_ = powerFrequency;
    runCount_ = runCount;
    resultFolder_ = WithTrailingDelimiter(resultFolder);
    listingName_ = listingName;
    // Runs still in runs_ are not removed here, and each of their ends would lower the zeroed
    // running_: call Setup with no run listed.
    lastStarted_ = running_ = finished_ = 0;
    endings_.clear();
}

const TEngineEnding& TZodThreadController::EndingOf(int n) const
{
    // Gives callers a reference that stays valid when run n has no entry.
    static const TEngineEnding none;
    const auto it = endings_.find(n);
    return it == endings_.end() ? none : it->second;
}

QString TZodThreadController::DeckFileOf(int n) const
{
    if (n <= 0)
        return resultFolder_ + deckName_;
    return resultFolder_ + QString::number(n) + QLatin1Char('/') +
           QString::fromStdString(ExtractBaseName(deckName_.toStdString())) + QStringLiteral(".zod");
}

QString TZodThreadController::ListingFileOf(int n) const
{
    if (n <= 0)
        return resultFolder_ + listingName_;
    return resultFolder_ + QString::number(n) + QLatin1Char('/') +
           QString::fromStdString(ExtractBaseName(listingName_.toStdString())) + QStringLiteral(".zod");
}

bool TZodThreadController::ReadLisFile(TRorazodObjectList& objects, QStringList& errorLines, int runIndex,
                                       uint8_t detectMask, bool scan, bool blocks, bool* errors) const
{
    const TLisContext context{resultFolder_, listingName_, runCount_, powerFrequency_, WriteComtrade, MergeFiles};
    // The rz:: is needed: the plain name would find this member function instead of the reader.
    return rz::ReadLisFile(context, objects, errorLines, runIndex, detectMask, scan, blocks, errors);
}

void TZodThreadController::StartRun(int n)
{
    auto owned = std::make_unique<TZodThread>();
    // The signal handlers below keep this reference. It stays good when runs_ grows, because the
    // vector moves the pointers and not the run itself.
    TZodThread& run = *owned;
    runs_.push_back(std::move(owned));
    ++running_;
    lastStarted_ = n;
    run.RunNo = n;
    run.DeckFile = DeckFileOf(n);
    run.ListingFile = ListingFileOf(n);
    run.CommandLine =
        BuildCommandLine(command_, run.DeckFile, true, EngineModeWord(EngineModeRule::CaseRun, settings_));
    run.WorkingFolder = resultFolder_;
    run.EndTime = endTime_;
    run.capture_ = settings_.CaptureOutput;
    run.estimateOn_ = settings_.ProgressZod;
    run.estimate_ = std::make_unique<TProgressEstimate>(endTime_);

    run.process_ = new QProcess;
    QProcess* p = run.process_;
    p->setProgram(run.CommandLine.Program);
    p->setArguments(run.CommandLine.Arguments);
    p->setWorkingDirectory(run.WorkingFolder);
    p->setProcessEnvironment(ChildEnvironment());
    p->setInputChannelMode(QProcess::ForwardedInputChannel);
    // Read always: the last lines say why a run failed.
    p->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(p, &QProcess::readyReadStandardOutput, p, [this, &run] { readOutput(run); });
    QObject::connect(p, &QProcess::finished, p, [this, &run] { postDone(run); });
    QObject::connect(p, &QProcess::errorOccurred, p, [this, &run](QProcess::ProcessError e) {
        // Other errors are left to the finished signal, which a process that never started does
        // not send.
        if (e != QProcess::FailedToStart)
            return;
        run.Output.Clear();
        run.fresh_.clear();
        run.step_->stop();
        run.startError_ = QStringLiteral("Error when attempting to execute program ") + command_ +
                          QLatin1Char(' ') + run.process_->errorString();
        postDone(run);
    });

    // A tick each second calls the progress callback even while the engine prints nothing.
    run.step_ = std::make_unique<QTimer>();
    run.step_->setInterval(1000);
    QObject::connect(run.step_.get(), &QTimer::timeout, run.step_.get(), [this, &run] { doProgress(run); });

    run.startDelay_ = std::make_unique<QTimer>();
    run.startDelay_->setSingleShot(true);
    QObject::connect(run.startDelay_.get(), &QTimer::timeout, run.startDelay_.get(), [this, &run] { launch(run); });
    run.startDelay_->start(100);
}

void TZodThreadController::launch(TZodThread& run)
{
    run.launched_ = true;
    // Started before the process: if start() reports a failure at once, the error handler stops
    // this timer, which would tick on if it were started afterwards.
    run.step_->start();
    run.process_->start();
}

void TZodThreadController::postDone(TZodThread& run)
{
    TZodThread* r = &run;
    // With posted_ as context, a queued end is dropped when the controller goes first.
    QMetaObject::invokeMethod(&posted_, [this, r] { threadDone(*r); }, Qt::QueuedConnection);
}

void TZodThreadController::readOutput(TZodThread& run)
{
    const QByteArray block = run.process_->readAllStandardOutput();
    if (block.isEmpty())
        return;
    run.tail_.Append(block);
    if (run.capture_) {
        run.Output.Append(block);
        run.fresh_.append(block);
        // fresh_ may grow to twice the cap before it is cut back to one, so the bytes are not
        // moved again for every block.
        if (run.fresh_.size() > 2 * TCapturedOutput::kTailCap)
            run.fresh_.remove(0, run.fresh_.size() - TCapturedOutput::kTailCap);
    }
    if (run.estimateOn_ && run.Progress < 100)
        run.Progress = run.estimate_->Feed(block);
    doProgress(run);
}

void TZodThreadController::doProgress(TZodThread& run)
{
    if (onProgress_ && !QCoreApplication::closingDown())
        onProgress_(run);
}

void TZodThreadController::threadDone(TZodThread& run)
{
    // Posted ends are matched to the list: a run ends once.
    const auto it = std::find_if(runs_.begin(), runs_.end(), [&run](const auto& r) { return r.get() == &run; });
    if (it == runs_.end())
        return;
    // Whatever the pipe still holds belongs to the output.
    if (run.process_->bytesAvailable() > 0)
        readOutput(run);
    // Taken out of the list and counted before any callback, so that the done callback sees the
    // new Running() and Finished() and may call StartRun. The run itself lives until this function
    // returns.
    std::unique_ptr<TZodThread> done = std::move(*it);
    runs_.erase(it);
    --running_;
    ++finished_;
    TEngineEnding& ending = endings_[done->RunNo];
    ending = TEngineEnding{};
    ending.Stopped = done->stopped_;
    ending.StartError = done->startError_;
    // False both for a run stopped during its start delay and for one whose program could not be
    // executed; exit status and code are read only from a process that really ran.
    ending.Started = done->launched_ && done->startError_.isEmpty();
    if (ending.Started) {
        ending.Killed = done->process_->exitStatus() == QProcess::CrashExit;
        // A child ended by a signal reports that signal as its exit code.
        ending.Signal = ending.Killed ? done->process_->exitCode() : 0;
        ending.ExitCode = ending.Killed ? 0 : done->process_->exitCode();
    }
    ending.Tail = done->tail_.Bytes();
    if (!done->startError_.isEmpty())
        ShowError(ui_, done->startError_);
    // The strings passed by reference die with the run or the call, so a callback has to copy what
    // it keeps.
    if (onDone_)
        onDone_(done->RunNo, done->DeckFile, done->Output.Text(), done->ListingFile);
}

void TZodThreadController::StopAll()
{
    // The loop may walk runs_ directly, since postDone only queues the end and the list does not
    // change here. A run matching neither branch has already ended, and its end is on the way to
    // threadDone.
    for (const auto& run : runs_) {
        run->stopped_ = true;
        if (run->startDelay_->isActive()) {
            // Not started yet: it ends without ever starting.
            run->startDelay_->stop();
            postDone(*run);
        } else if (run->process_->state() != QProcess::NotRunning) {
            run->process_->kill();
        }
    }
}

} // namespace rz
