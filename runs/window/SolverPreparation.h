#pragma once
// What a built-in solver run takes of a circuit before it starts: one path
// for the circuit window's Run Solver and for the console's rz-solve, so
// that both run the circuit the deck describes. The line/cable templates
// are synchronised, the circuit is compiled as for a deck (nodes joined by
// position, named, their names checked), the Variables are validated and
// every visible component's variable references rebuilt, and the line/cable
// sections of Bergeron and PI models make their models anew, inside the
// program as the run does (the fitted ones when the run needs them).
#include "model/ProjectHeader.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace rz {

class CircuitDocument;
class VariablesEditor;

// The Variables checked before a deck or a run: when they hold variables
// that are not evaluated and up to date, the editor's text is validated
// (asking for missing variables; a changed text marks the circuit
// modified), or without an editor the first simulation's values are
// evaluated. Then every visible component rebuilds its variable
// references. False when the validation fails.
bool ValidateVariables(CircuitDocument& doc, VariablesEditor* memo);

struct TSolverPreparation {
    // The result folder with its separator.
    QString ResultDir;
    // The main window's Variables editor; null without one.
    VariablesEditor* Memo = nullptr;
    // Told "Compile..." while the circuit compiles and an empty text after.
    std::function<void(const QString&)> Status;
    // Filled by PrepareSolverCircuit: what the components reported while
    // their models were made. The run goes on after it.
    QStringList Warnings;
};

// The steps above on `doc`, its messages through the document's own. False,
// after the reason was shown, when a step refuses: nothing may run then.
bool PrepareSolverCircuit(CircuitDocument& doc, TSolverPreparation& preparation);

// The solver header of a run: the project's header with the solver
// settings, never iterating the nonlinear elements.
TSolverHeader SolverRunHeader(const TProjectHeader& project, const TSolverHeader& solverSettings);

} // namespace rz
