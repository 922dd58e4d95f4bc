#pragma once
// The runs of every circuit window, kept for the main window: each window's
// run steps with the host that reports to the main window and the window,
// its user commands, and the solver's results window. Escape, while
// anything runs, raises the cancellation flag the runs read at their next
// progress report.
#include "process/OutsideProgram.h"
#include "runs/window/CircuitRuns.h"
#include "transformers/bctran/BctranRun.h"

#include <QObject>
#include <QString>

class QWidget;

#include <functional>
#include <map>
#include <memory>

namespace rz {

namespace solver {
class TSolverForm;
}

class CircuitWindow;
class TSettings;
class TUserCommands;
class UiServices;

// What the runs report to the main window beyond a program start, and the
// engine state they read of it: the runs know the window only through these.
struct MainWindowReports {
    std::function<void(const QString&)> ShowStatus;
    std::function<void(int)> SetProgress;
    std::function<int()> Progress;
    std::function<void(int)> SetActionUpdateDelay;
    std::function<bool()> EngineRunning;
};

class WindowRuns : public QObject {
public:
    // `main` parents the results windows and notices; `programsHost` takes
    // the run state and the texts shown.
    WindowRuns(QWidget& main, MainWindowReports reports, UiServices& ui, TSettings& settings,
               TProgramStartHost& programsHost);
    ~WindowRuns() override;

    // The runs of w, made at first use; they go when w goes.
    TCircuitRuns& of(CircuitWindow& w);
    TUserCommands commandsOf(CircuitWindow& w);
    // The solver's results window of w.
    solver::TSolverForm* solverFormOf(CircuitWindow& w);
    TOutsideProgram& programs() { return programs_; }
    // The BCTRAN models of every circuit's decks are made through this one.
    TBctranRun& bctran() { return bctran_; }
    // The cancellation flag: read once, it is lowered.
    bool takeCancel();
    void raiseCancel() { cancel_ = true; }
    // An engine or solver run of any window is going.
    bool anyRunning() const;
    // What of w still runs, as a line of the question whether closing w
    // may stop it; empty when nothing does.
    QString runningText(CircuitWindow& w) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Entry;
    class Host;
    QWidget& main_;
    MainWindowReports reports_;
    TProgramStartHost& programsHost_;
    UiServices& ui_;
    TSettings& settings_;
    TOutsideProgram programs_;
    TBctranRun bctran_;
    std::map<CircuitWindow*, std::unique_ptr<Entry>> entries_;
    bool cancel_ = false;
};

} // namespace rz
