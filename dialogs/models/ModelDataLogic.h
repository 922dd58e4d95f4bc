#pragma once
// The data dialog of MODELS components without its widgets: the model's
// name, use-as name and library source, the editing and reloading of the
// model text, password protection, the record list and relay zones, and the
// viewer of the results a model wrote during the last run.
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/compdata/PasswordLogic.h"
#include "dialogs/models/CapturedViewer.h"
#include "dialogs/models/ModelReader.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace rz {

class TRorazodComp;
class TRorazodModel;

// The windows the MODELS dialog hands work to; a missing one leaves its
// button without effect.
struct ModelDataServices {
    // The MODELS editor on a model text from line topLine: true on Done with
    // the edited text and the first visible line.
    std::function<bool(QByteArray& text, int& topLine)> EditModelStr;
    // Opened by the definitions question of a changed header.
    TModelReader::EditDefinitionsHook EditDefinitions;
    // The record dialog and the relay zone dialog on the edited component.
    std::function<void(TRorazodModel& model)> EditRecord;
    std::function<void(TRorazodComp& comp)> EditZones;
    // Puts a text on the clipboard.
    std::function<void(const QString& text)> CopyText;
    // The folder the source choice starts in when no source is set.
    QString ProgramDir;
};

// True for the MODELS kinds (model, type 94, model write, COMTRADE).
bool IsModelsKind(int kind);
// True when `comp` is of a MODELS kind and its model's name (the one its text
// gives, else its Id) equals the trimmed `name`, letters compared without case.
bool IsSameModel(const TRorazodComp* comp, const QString& name);
// Components of one model name share one model text: asks whether the edited
// component's text goes to every other MODELS component of `name`, and gives
// it to them in the circuit's undo step (their data kept where the
// definitions match when `keepMatching`); false when the user said No.
bool ReplaceSameModels(UiServices& ui, TRorazodComp& edited, const QString& name, bool keepMatching);
// Draws a viewer's plot in the chart window: its shapes, and its titles
// when it has any.
void ShowViewerPlot(ChartWindow& chart, const ViewerPlot& plot);

class ModelDataFormLogic : public CompDataFormLogic {
public:
    ModelDataFormLogic(UiServices& ui, CompDataServices services, ModelDataServices models, PasswordPrompt& prompt,
                       TMasterPassword master);

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    void EditModelClick();
    void ReloadModelClick();
    void ProButtonClick();
    void ProtectBoxMouseDown();
    void RecordModelBtnClick();
    void SetZoneBtnClick();
    // Plots the captured results by the model's tag; a dialog built on this
    // one may plot them its own way.
    virtual void ModelWriteViewBtnClick();
    void ModelWriteCopyBtnClick();

    // "&Edit" and "&Edit definitions" while "Protect" is unchecked.
    bool EditEnabled() const { return !ProtectChecked; }

    static constexpr int kNameLength = 79;
    static constexpr int kUseAsLength = 12;
    static constexpr int kHelpContext = 2040407;

    bool ModelsVisible = false;
    QString ModelName;
    QString UseAsText;
    QString SourceText;
    bool ProtectChecked = false;
    bool WritePanelVisible = false;
    bool WriteEnabled = false;
    bool ZonesVisible = false;
    // The MODELS editor's position in this component's text; kept in memory.
    int EditorPos = 0;

private:
    TRorazodModel& model() const;
    void showModelName();
    // Applies the definitions of a changed header; `reset` as the template
    // application takes it.
    void applyHeader(TTemplate& t, bool reset);
    bool replaceOthers();

    ModelDataServices models_;
    PasswordPrompt& prompt_;
    TMasterPassword master_;
};

} // namespace rz
