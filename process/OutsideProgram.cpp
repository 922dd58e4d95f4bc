#include "process/OutsideProgram.h"

#include "services/TextFileHelpers.h"
#include "process/EngineCommand.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <set>

namespace rz {

namespace {

QProcessEnvironment& ProgramEnvironment()
{
    static QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    return env;
}

void Prepare(QProcess& p, const TCommandLine& line, const QString& folder)
{
    p.setProgram(line.Program);
    p.setArguments(line.Arguments);
    p.setProcessEnvironment(ChildEnvironment());
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
}

// Where a waited-for child's console output goes: its end always, its head
// and tail when it is shown.
struct ChildOutput {
    TOutputTail tail;
    TCapturedOutput* captured = nullptr;
    void take(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        tail.Append(bytes);
        if (captured)
            captured->Append(bytes);
    }
};

// Waits in 10 ms steps with the UI live; a raised cancellation flag kills the
// child (also one that ended during the last step). Output read meanwhile is
// taken by out, so a talkative child never stalls on a full pipe.
bool WaitForChild(QProcess& p, TProgramStartHost& host, ChildOutput* out)
{
    bool cancelled = false;
    for (;;) {
        const bool ended = p.waitForFinished(10) || p.state() == QProcess::NotRunning;
        if (out)
            out->take(p.readAll());
        QCoreApplication::processEvents();
        if (host.CancelRequested()) {
            cancelled = true;
            break;
        }
        if (ended)
            break;
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (out)
        out->take(p.readAll());
    return !cancelled;
}

bool IsEngineTempFile(const QString& name)
{
    const std::string n = name.toStdString();
    return MatchesMask(n, "*.tmp") || MatchesMask(n, "dum*.bin");
}

std::set<QString> EngineTempFiles(const QString& folder)
{
    std::set<QString> names;
    if (folder.isEmpty())
        return names;
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : all)
        if (IsEngineTempFile(name))
            names.insert(name);
    return names;
}

// Sets the running state for the length of an engine call, whichever way it
// ends.
class RunStateScope {
public:
    RunStateScope(TProgramStartHost& host, bool on) : host_(host), on_(on)
    {
        if (on_)
            host_.SetRunState(true);
    }
    ~RunStateScope() { end(); }
    void end()
    {
        if (on_)
            host_.SetRunState(false);
        on_ = false;
    }

private:
    TProgramStartHost& host_;
    bool on_;
};

} // namespace

bool TOutsideProgram::RunEngineProcess(const QString& command, const QString& fileName, const QString& folder,
                                       bool wait, bool hidden, bool engineRun)
{
    const QString file = folder.isEmpty() ? fileName : WithTrailingDelimiter(folder) + ExtractFileName(fileName);
    return RunEngineProcess(
        BuildCommandLine(command, file, engineRun, EngineModeWord(EngineModeRule::WaitedStart, settings_)), folder, wait,
        hidden, engineRun);
}

bool TOutsideProgram::RunEngineProcess(const TCommandLine& line, const QString& folder, bool wait, bool /*hidden*/,
                                       bool engineRun)
{
    const bool capture = line.EngineForm && settings_.CaptureOutput;

    // Only what appears in the engine's folder during this run is its
    // scratch; a command without a folder names no place to clean.
    const bool cleanUp = engineRun && wait && settings_.DelTempDumFile;
    const QString engineFolder =
        cleanUp ? ExtractFilePath(BuildCommandLine(settings_.Zod_Cmd, QString(), true, QString()).Program) : QString();
    const std::set<QString> before = EngineTempFiles(engineFolder);

    RunStateScope runState(host_, engineRun);
    QCoreApplication::processEvents();

    lastEnding_ = TEngineEnding{};
    QProcess p;
    Prepare(p, line, folder);
    if (!wait) {
        p.setStandardInputFile(QProcess::nullDevice());
        lastEnding_.Started = p.startDetached();
        return lastEnding_.Started;
    }
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Read always: the last lines say why a run failed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(-1)) {
        lastEnding_.StartError = QStringLiteral("Error when attempting to execute program ") + line.Program +
                                 QLatin1Char(' ') + p.errorString();
        return false;
    }
    lastEnding_.Started = true;

    TCapturedOutput output;
    ChildOutput out;
    out.captured = capture ? &output : nullptr;
    const bool result = WaitForChild(p, host_, &out);
    lastEnding_.Stopped = !result;
    lastEnding_.Killed = !result ? false : p.exitStatus() == QProcess::CrashExit;
    // A child ended by a signal reports that signal as its exit code.
    lastEnding_.Signal = lastEnding_.Killed ? p.exitCode() : 0;
    lastEnding_.ExitCode = lastEnding_.Killed || !result ? 0 : p.exitCode();
    lastEnding_.Tail = out.tail.Bytes();
    runState.end();
    if (capture)
        host_.ShowTextModal(output.Text());
    if (cleanUp && !engineFolder.isEmpty()) {
        for (const QString& name : EngineTempFiles(engineFolder))
            if (!before.count(name))
                QFile::remove(WithTrailingDelimiter(engineFolder) + name);
    }
    // An engine that did not end well left no files to trust, whatever it
    // left: the caller reads LastEnding() to say what happened.
    if (engineRun && lastEnding_.Failed())
        return false;
    return result;
}

bool TOutsideProgram::RunProgramWait(const QString& program, const QString& argument)
{
    return RunProgramWait(program, SplitCommandWords(argument));
}

bool TOutsideProgram::RunProgramWait(const QString& program, const QStringList& arguments)
{
    QProcess p;
    Prepare(p, TCommandLine{program, arguments, false}, ExtractFilePath(program));
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    lastEnding_ = TEngineEnding{};
    p.start();
    if (!p.waitForStarted(-1)) {
        lastEnding_.StartError = QStringLiteral("Error when attempting to execute program ") + program +
                                 QLatin1Char(' ') + p.errorString();
        return false;
    }
    lastEnding_.Started = true;
    const bool result = WaitForChild(p, host_, nullptr);
    lastEnding_.Stopped = !result;
    lastEnding_.Killed = result && p.exitStatus() == QProcess::CrashExit;
    lastEnding_.Signal = lastEnding_.Killed ? p.exitCode() : 0;
    lastEnding_.ExitCode = result && !lastEnding_.Killed ? p.exitCode() : 0;
    return result;
}

void TOutsideProgram::EditTextFile(const QString& fileName)
{
    if (!settings_.EditorProg.isEmpty())
        RunEngineProcess(settings_.EditorProg, fileName, QString(), false, false, false);
    else
        host_.TextEdit(fileName);
}

void SetEngineEnvironment(const TSettings& settings)
{
    QProcessEnvironment& env = ProgramEnvironment();
    if (!settings.ZodDir.isEmpty()) {
        for (const char* name : {"ZEBDIR", "GNUDIR", "WATDIR"})
            env.insert(QLatin1String(name), settings.ZodDir);
    }
    if (!settings.EnvVarZod)
        return;
    for (const QString& line : settings.EnvVarList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        env.insert(line.left(eq), line.mid(eq + 1));
    }
}

QProcessEnvironment ChildEnvironment()
{
    return ProgramEnvironment();
}

void DisableWindowGhosting() {}

} // namespace rz
