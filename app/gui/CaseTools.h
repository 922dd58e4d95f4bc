#pragma once
// The case tools of the main window's commands on the active circuit: the
// simulation settings, the Output Manager, the line check, the line phasors,
// the user-command editor and the Variables editor of the side bar.
#include "runs/casetools/LinePhasors.h"

#include <QStringList>

#include <map>

class QWidget;

namespace rz {

class CircuitWindow;
class MainWindow;
class TSettings;
class TVariables;
class UiServices;

class CaseTools {
public:
    CaseTools(MainWindow& main, UiServices& ui, TSettings& settings) : main_(main), ui_(ui), settings_(settings) {}

    // True on OK; changed tells whether a setting changed.
    bool EditSettings(CircuitWindow& w, bool& changed);
    // The Output Manager on the circuit, its node names compiled.
    void EditOutputs(CircuitWindow& w);
    // The line check on the selection.
    void LineCheck(CircuitWindow& w);
    // The line phasors of the selection from the listing.
    void ShowLinePhasors(CircuitWindow& w, const QString& listing);
    // "Edit Commands", then the command actions rebuilt.
    void EditCommands();
    // The side bar's editor button: the circuit's Variables in the editor
    // with its remembered first line.
    void EditVariables(CircuitWindow& w, const QStringList& keyWords);
    // The Variables editor on any Variables (the settings dialog's copy).
    bool EditVariablesText(TVariables& vars, const QStringList& keyWords, int& topLine, bool& changed);
    // The defaults of new circuits (the options dialog's button).
    bool EditGlobalSettings(QWidget* owner);

    // What the line phasors read of a line/cable component; the program
    // sets it where the component class is known.
    TPhasorLineSectionOf LineSections;

private:
    MainWindow& main_;
    UiServices& ui_;
    TSettings& settings_;
    std::map<const CircuitWindow*, int> topLines_;
};

} // namespace rz
