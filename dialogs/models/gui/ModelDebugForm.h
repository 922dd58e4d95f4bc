#pragma once
// The model tester window "Debug Model": the input and data grids, the time
// settings, Run, "Show syntax error" and Plot. Each check makes one form; the
// data case and the engine's files go to a temporary folder of the form's,
// removed with it.
#include "dialogs/models/ModelTester.h"

#include <QDialog>
#include <QTemporaryDir>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace rz {

class UiServices;

// What the tester needs of the program: the engine run (an argument vector:
// the case's file name, run in its folder, waited for) and the plot program.
struct ModelTesterHost {
    EngineStarter RunEngine;
    // Starts the plot program on the file, not waited for; false when it
    // could not be started.
    std::function<bool(const QString& plotFile)> StartPlot;
    std::function<QString()> PlotCommand;  // named in the error box when the start fails
    // Whether an engine is set at all; without one the syntax check is the
    // program's own MODELS compiler's. Unset: an engine is taken as set.
    std::function<bool()> EngineSet;
};

class TModelDebugForm : public QDialog {
public:
    TModelDebugForm(UiServices& ui, ModelTesterHost host, QWidget* parent = nullptr);
    ~TModelDebugForm() override;

    // Fills the grids from the model; with diagnose shows the dialog, else
    // runs at once. True when no syntax error was found; errorLine is set
    // after a run (or a close with "Show syntax error" or Plot).
    bool TestModel(const QString& modelText, int& errorLine, bool diagnose);
    // Writes the data case, runs the engine, scans its listing.
    void RunBtnClick();
    void PlotBtnClick();

    // Why the last run did not reach a listing of its own (no case written,
    // engine not started, no listing); empty after a run that was scanned.
    const QString& Problem() const { return problem_; }
    // The last run's data case, then its listing; empty before a run.
    const QString& FileName() const { return FFileName; }
    const QString& Folder() const { return folder_; }

    QTableWidget* sgInputConfig = nullptr;
    QTableWidget* sgDataConfig = nullptr;
    QLineEdit* leTimestep = nullptr;
    QLineEdit* leMaxTime = nullptr;
    QPlainTextEdit* ErrorMessage = nullptr;
    QPushButton* RunBtn = nullptr;
    QPushButton* ShowBtn = nullptr;
    QPushButton* PlotBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    static constexpr int HelpResult = 2;  // the dialog's result for Help

private:
    TesterSetup setupFromGrids() const;

    UiServices& ui_;
    ModelTesterHost host_;
    QTemporaryDir temp_;
    QString folder_;
    QString modelText_;
    TesterSetup setup_;
    QString FFileName;
    QString problem_;
    int FErrorLine = -1;
    bool FSyntaxError = false;
};

} // namespace rz
