#pragma once
// The last safety net of the program: an exception that no handler caught
// first saves every modified circuit as its auto-save copy, then is written
// to the log file (five lines, a new file for every report), then the user
// is told where the copies are, and the program ends. An input/output error
// is not logged (the log is a file too); an out-of-memory error shows no box.
// Signals (a crash) are not caught: saving from one is not safe.
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace rz {

class UiServices;

class TExceptionLogger {
public:
    struct Hooks {
        std::function<void()> SaveAll;  // with the auto-save flag set
        std::function<void()> End;      // ends the program
    };
    TExceptionLogger(UiServices& ui, QString logFileName, Hooks hooks);
    ~TExceptionLogger();
    TExceptionLogger(const TExceptionLogger&) = delete;
    TExceptionLogger& operator=(const TExceptionLogger&) = delete;

    // Save all, log, box, end, for the exception `e` (nothing when null).
    void Handle(std::exception_ptr e);
    // Runs `deliver`; an exception that escapes it is handled (the result is
    // then false).
    bool Guard(const std::function<bool()>& deliver);
    // From now on the run time's terminate handler reports through this
    // logger first; the previous handler comes back with the logger's end.
    void InstallTerminateHandler();

    // The five lines of a report.
    static QStringList LogLines(const QString& className, const QString& message);
    // The class name of the exception without its namespaces.
    static QString ClassName(const std::exception& e);

    const QString& LogFileName() const { return logFileName_; }
    void SetLogFileName(const QString& name) { logFileName_ = name; }
    Hooks& hooks() { return hooks_; }

private:
    UiServices& ui_;
    QString logFileName_;
    Hooks hooks_;
    std::terminate_handler previous_ = nullptr;
    bool installed_ = false;
};

} // namespace rz
