#pragma once
// Outside programs the UI thread waits for (the engine for a result needed at
// once, the fitter) or just starts (the text editor, the plot program), and
// the environment every child process gets.
//
// Children start through QProcess with an argument vector. A wait keeps the
// UI live (pending events are processed between 10 ms steps) and ends at once
// when the cancellation flag is raised: the child is killed then. A waited-for
// child never outlives its wait; the editor and the plot program, which are
// not waited for, run on their own.
#include "process/EngineEnding.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace rz {

class TSettings;
struct TCommandLine;

// What a start needs of the main window and the rest of the shell.
class TProgramStartHost {
public:
    virtual ~TProgramStartHost() = default;
    // The main window's engine state ("Zod running" / "Zod finished").
    virtual void SetRunState(bool running) = 0;
    // A text shown read-only in the modal text editor window.
    virtual void ShowTextModal(const QString& text) = 0;
    // The file in the built-in text editor window.
    virtual void TextEdit(const QString& fileName) = 0;
    // The cancellation flag (Escape or the Stop action), tested after every
    // wait step.
    virtual bool CancelRequested() = 0;
};

class TOutsideProgram {
public:
    TOutsideProgram(const TSettings& settings, TProgramStartHost& host) : settings_(settings), host_(host) {}

    // Starts command on fileName (moved into folder when one is given; the
    // child then works there). With wait, waits for its end: true when it was
    // started and not cancelled, and, for an engine run, ended by itself with
    // status 0 (LastEnding() tells which it was). Without wait the child runs on its own and
    // the result tells whether it started. An engine run shows the running
    // state meanwhile, shows the captured output afterwards (engine form with
    // "captureZeboutput" on; its head and tail when it is long, see
    // TCapturedOutput) and removes the "*.tmp" and "dum*.bin" files the
    // run left in the engine's folder. Hidden means nothing here: children
    // have no windows of their own.
    bool RunEngineProcess(const QString& command, const QString& fileName, const QString& folder, bool wait,
                          bool hidden, bool engineRun);
    // The same for a command line already formed (a user command's).
    bool RunEngineProcess(const TCommandLine& line, const QString& folder, bool wait, bool hidden, bool engineRun);

    // Program (one element) with the words of argument, in the program's
    // folder, without console output; true when it started and ended by
    // itself.
    bool RunProgramWait(const QString& program, const QString& argument);
    // The same with the arguments given one by one: each reaches the program
    // whole, blanks and quotes included, and no text is split or read by a
    // shell.
    bool RunProgramWait(const QString& program, const QStringList& arguments);

    // The configured outside editor (not waited for), else the built-in one.
    void EditTextFile(const QString& fileName);

    // How the child of the last start ended: a caller that got true from a
    // waited start learns here whether the program ended well (status 0 by
    // itself) before it trusts the files it left.
    const TEngineEnding& LastEnding() const { return lastEnding_; }

private:
    const TSettings& settings_;
    TProgramStartHost& host_;
    TEngineEnding lastEnding_;
};

// Puts "ZEBDIR", "GNUDIR" and "WATDIR" (the engine folder, when set) and,
// with "envVarZod" on, every "name=value" line of [EnvVar] into the
// environment every child process gets. Lines without a name are skipped;
// nothing is ever removed.
void SetEngineEnvironment(const TSettings& settings);

// The environment of every child process: the program's own with what
// SetEngineEnvironment added.
QProcessEnvironment ChildEnvironment();

// Nothing to do here: no window is ever replaced while the UI thread is busy.
void DisableWindowGhosting();

} // namespace rz
