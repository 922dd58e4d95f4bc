#include "runs/window/SolverPreparation.h"

#include "editor/CircuitDocument.h"
#include "linecable/model/LCCComponent.h"
#include "linecable/params/SectionChecks.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Traversal.h"
#include "model/Variables.h"
#include "runs/Compile.h"
#include "services/UiServices.h"

namespace rz {

namespace {

// Takes what the components report while their models are made: the run
// goes on whatever they say, so their errors are warnings of the run.
// Questions that want a decision still reach the user.
class WarningCollector : public UiServices {
public:
    explicit WarningCollector(UiServices& ui) : ui_(ui) {}
    QStringList Lines;

    ModalResult messageBox(const QString& msg, DlgType type, Buttons buttons) override
    {
        if (type == DlgType::Confirmation || (buttons & (mbYes | mbNo | mbRetry)) != 0)
            return ui_.messageBox(msg, type, buttons);
        Lines << QString(msg).replace(QLatin1Char('\n'), QStringLiteral("; "));
        return (buttons & mbIgnore) != 0 ? ModalResult::Ignore : ModalResult::OK;
    }
    int chooseFromList(const QString& caption, const QString& prompt, const QStringList& items,
                       ModalResult& result) override
    {
        return ui_.chooseFromList(caption, prompt, items, result);
    }
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        return ui_.inputQuery(caption, prompt, value);
    }
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return ui_.openFileName(caption, folder, filter);
    }
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return ui_.saveFileName(caption, folder, filter);
    }
    QString chooseFolder(const QString& caption, const QString& folder) override
    {
        return ui_.chooseFolder(caption, folder);
    }
    void setBusyCursor(bool on) override { ui_.setBusyCursor(on); }

private:
    UiServices& ui_;
};

// The circuit reports to the collector for the collector's lifetime.
class UiRedirect {
public:
    UiRedirect(CircuitDocument& doc, UiServices& to) : doc_(doc) { doc_.RedirectUi(&to); }
    ~UiRedirect() { doc_.RedirectUi(nullptr); }
    UiRedirect(const UiRedirect&) = delete;
    UiRedirect& operator=(const UiRedirect&) = delete;

private:
    CircuitDocument& doc_;
};

} // namespace

bool ValidateVariables(CircuitDocument& doc, VariablesEditor* memo)
{
    // A text set since the last evaluation (the side bar sets it as typed)
    // counts its Variables once read: the first ones typed into a project
    // without any would otherwise never be evaluated, and an item naming
    // one would add it anew with the item's default.
    if (doc.Vars.Count() == 0)
        doc.Vars.ParseText();
    if (doc.Vars.Count() > 0 && !doc.Vars.IsEvaluated()) {
        if (memo) {
            bool modified = false;
            if (!doc.Vars.ValidateScript(*memo, true, modified))
                return false;
            if (modified)
                doc.SetModified(true);
        } else {
            // Expressions changed without an editor (an optimisation sets
            // them, a console reads a project): the first simulation's
            // values, not stale ones.
            doc.Vars.Evaluate(1, true, -1, -1);
        }
    }
    TCompScan scan(doc.RootList);
    while (TRorazodComp* c = scan.Next())
        if (!c->IsHidden())
            c->UpdateVarRefs(0);
    return true;
}

bool PrepareSolverCircuit(CircuitDocument& doc, TSolverPreparation& preparation)
{
    preparation.Warnings.clear();
    if (!SyncLCCTemplates(doc.RootList, doc.Ui()))
        return false;
    if (preparation.Status)
        preparation.Status(QStringLiteral("Compile..."));
    // The solver is not bound by the deck's names.
    const bool compiled = CompileDocument(doc, true);
    if (preparation.Status)
        preparation.Status(QString());
    if (!compiled || !ValidateVariables(doc, preparation.Memo))
        return false;
    WarningCollector collector(doc.Ui());
    {
        const UiRedirect redirect(doc, collector);
        TCompScan scan(doc.RootList);
        while (TRorazodComp* c = scan.Next()) {
            auto* lcc = c->Class() == ObjClass::LCC ? dynamic_cast<TRorazodLCC*>(c) : nullptr;
            if (!lcc || c->IsHidden())
                continue;
            // A fitted model is made again by the run only when its data
            // changed: fitting it anew each run would give the same model.
            // The one held is judged here, on the circuit itself, so that
            // the run's copy takes the answer and the next run does not ask
            // again; the run refuses it, with its reason, when it fails.
            if (lcc->LCCData.ModelType >= 2) {
                if (!lcc->NeedsUpdate && !lcc->Template)
                    lcc->HeldModelPasses();
                continue;
            }
            // The built-in solver runs its own models: it never waits for
            // the engine, nor tells of an engine it does not use. A model
            // that could not be made takes nothing away: the section keeps
            // the model it held, and the run's own model making decides on
            // it when the run is built. A section that fails its checks is
            // refused there, by the same message: the user reads it once.
            if (CheckSection(lcc->LCCData.ToSectionRecord()))
                continue;
            const QByteArray held = c->DataString;
            const bool internal = lcc->InternalLCC;
            lcc->InternalLCC = true;
            bool made = false;
            try {
                made = c->PrepareRun(preparation.ResultDir, 1, true, false);
            } catch (...) {
                lcc->InternalLCC = internal;
                throw;
            }
            lcc->InternalLCC = internal;
            if (!made)
                c->DataString = held;
        }
    }
    preparation.Warnings = collector.Lines;
    return true;
}

TSolverHeader SolverRunHeader(const TProjectHeader& project, const TSolverHeader& solverSettings)
{
    TSolverHeader header = MakeSolverHeader(project, solverSettings);
    header.IterateNonlin = false;
    return header;
}

} // namespace rz
