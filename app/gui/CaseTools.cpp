/*
 * Connects the main window's commands with the dialogs that work on a circuit, its settings and
 * its variables. Each method hands the dialog the document and services it needs, then marks the
 * circuit modified or refreshes the main window where the result calls for it. The settings dialog
 * and the side bar's editor share one remembered top line per circuit window.
 */
#include "app/gui/CaseTools.h"

#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/WindowRuns.h"
#include "model/Components.h"
#include "model/Variables.h"
#include "runs/gui/CommandsForm.h"
#include "runs/gui/LineCheckForms.h"
#include "runs/gui/LinePhasorsForm.h"
#include "runs/gui/OutputForm.h"
#include "runs/gui/ScriptEditorForm.h"
#include "runs/gui/ZodSettingsForm.h"
#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QFileInfo>

namespace rz {

// Without a script editor form this returns false and leaves topLine and changed alone, so callers
// set changed beforehand.
bool CaseTools::EditVariablesText(TVariables& vars, const QStringList& keyWords, int& topLine, bool& changed)
{
    TScriptEditorForm* f = Singletons().ScriptEditor;
    if (!f)
        return false;
    f->ModFileDir = settings_.ModFileDir;
    return f->EditVariables(vars, keyWords, topLine, changed);
}

bool CaseTools::EditSettings(CircuitWindow& w, bool& changed)
{
    changed = false;
    // A window seen for the first time starts at 0. References into a std::map survive later
    // insertions, so this one can be written through while the dialog is open.
    int& top = topLines_[&w];
    const bool ok = EditLocalSettings(
        ui_, settings_, w.document(), changed, &main_,
        [this](TVariables& v, const QStringList& k, int& t, bool& c) { return EditVariablesText(v, k, t, c); }, top);
    // Tested apart from ok: a reported change marks the circuit modified however the dialog was
    // closed.
    if (changed)
        w.SetModified(true);
    main_.SettingsToSideBar(w);
    return ok;
}

bool CaseTools::EditGlobalSettings(QWidget* owner)
{
    return rz::EditGlobalSettings(ui_, settings_, owner, [this](TVariables& v, const QStringList& k, int& t, bool& c) {
        return EditVariablesText(v, k, t, c);
    });
}

void CaseTools::EditOutputs(CircuitWindow& w)
{
    TOutputForm* f = Singletons().Output;
    // The node names are made first; if that fails, the dialog does not open.
    if (!f || !main_.runs().of(w).MakeNodeNames())
        return;
    // The callbacks ask for the active circuit when they run instead of holding on to w, and do
    // nothing when there is none.
    f->EditComponent = [this](TRorazodComp* c) {
        if (CircuitWindow* cw = main_.ActiveCircuit())
            cw->OpenObject(c, 0);
    };
    f->ShowObject = [this](TRorazodComp* c) {
        if (CircuitWindow* cw = main_.ActiveCircuit())
            cw->ShowObject(c);
    };
    f->ShowText = [this](const QString& text) { main_.ShowTextModal(text); };
    f->EditOutput(w.document());
}

void CaseTools::LineCheck(CircuitWindow& w)
{
    // The window's selection as it stands (the command refused protected
    // components already).
    RunLineCheck(w.document(), main_.runs().of(w), settings_, main_.runs().programs(), ui_, &main_);
}

void CaseTools::ShowLinePhasors(CircuitWindow& w, const QString& lisFile)
{
    CircuitDocument& doc = w.document();
    std::vector<TRorazodComp*> objects;
    // Selected items that are not TRorazodComp are left out; the others keep their selection
    // order.
    for (int i = 0; i < doc.SelectList.Count(); ++i)
        if (auto* c = dynamic_cast<TRorazodComp*>(doc.SelectList.GetItem(i)))
            objects.push_back(c);
    const QString listing = FindPathIgnoringCase(lisFile);
    TLinePhasorsForm f(ui_, &main_);
    f.CsvFolder = doc.ResultDir();
    f.Initialize(objects, LineSections, listing);
}

void CaseTools::EditCommands()
{
    TCommandsForm f(ui_, settings_, &main_);
    f.exec();
    // Runs whichever way the dialog was closed, as its result is not looked at.
    main_.UpdateCommands();
}

void CaseTools::EditVariables(CircuitWindow& w, const QStringList& keyWords)
{
    bool changed = false;
    int& top = topLines_[&w];
    if (EditVariablesText(w.document().Vars, keyWords, top, changed) && changed)
        w.SetModified(true);
}

} // namespace rz
