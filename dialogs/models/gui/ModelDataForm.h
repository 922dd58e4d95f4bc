#pragma once
// The forms of the MODELS component dialog, the model record dialog "Model
// Record" and the relay zone dialog "Set Zones". Each shows its logic
// object's state and forwards the user's actions.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/models/ModelDataLogic.h"
#include "dialogs/models/RelayZonesLogic.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QToolButton;

namespace rz {

class TModelDataForm : public TCompDataForm {
public:
    TModelDataForm(UiServices& ui, CompDataServices services, ModelDataServices models, PasswordPrompt& prompt,
                   TMasterPassword master, QWidget* parent);
    ModelDataFormLogic& Model() { return static_cast<ModelDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;

    void EditModelClick();
    void ReloadModelClick();
    void ProButtonClick();
    void ProtectBoxMouseDown();
    void RecordModelBtnClick();
    void SetZoneBtnClick();
    virtual void ModelWriteViewBtnClick();
    void ModelWriteCopyBtnClick();

    QTabWidget* ModelsGroup;
    QLineEdit* eModelName;
    QPushButton* EditModel;
    QLineEdit* UseAsEdit;
    QPushButton* RecordModelBtn;
    QWidget* ModelWritePanel;
    QPushButton* ModelWriteViewBtn;
    QPushButton* ModelWriteCopyBtn;
    QPushButton* SetZoneBtn;
    QLineEdit* eModelSource;
    QToolButton* ProButton;
    QPushButton* ReloadModel;
    QCheckBox* ProtectBox;

protected:
    // For dialogs built on this one, with a logic of their own.
    TModelDataForm(std::unique_ptr<ModelDataFormLogic> logic, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildModelControls();
    // Runs a logic action between reading and showing the controls.
    void act(const std::function<void()>& action);
};

class TModelRecordForm : public QDialog {
public:
    explicit TModelRecordForm(QWidget* parent = nullptr);

    // Runs the dialog on the model and stores the record list on OK;
    // `modal` replaces exec() when given.
    bool EditModelRecord(TRorazodModel& model, const std::function<bool(TModelRecordForm&)>& modal = {});

    void sVarListDblClick();
    void AddBtnClick() { sVarListDblClick(); }
    void DelBtnClick();
    void HelpBtnClick();

    ModelRecordFormLogic& Logic() { return logic_; }
    void ShowState();
    void ReadState();

    std::function<void(int)> Help;

    QListWidget* sVarList;
    QTableWidget* sgRecordList;
    QPushButton* AddBtn;
    QPushButton* DelBtn;
    QPushButton* OkBtn;
    QPushButton* HelpBtn;

private:
    ModelRecordFormLogic logic_;
};

class TRelayZonesForm : public QDialog {
public:
    TRelayZonesForm(UiServices& ui, ChartWindow* chart, QWidget* parent = nullptr);

    // Runs the dialog on a clone of the component; on OK the component takes
    // the new corners. `modal` replaces exec() when given.
    bool EditRelay21PZones(TRorazodComp& comp, const std::function<bool(TRelayZonesForm&)>& modal = {});

    void SetDefaultBtnClick();
    void ViewBtnClick();
    void Button2Click();
    void cbDirChange(int zone);

    RelayZonesFormLogic& Logic() { return logic_; }
    void ShowState();
    void ReadState();

    // The diagram window: its picture with a tag under a caption, and
    // hiding it when the dialog closes.
    std::function<void(const QString& caption, int tag)> ShowDiagram;
    std::function<void()> HideDiagram;

    struct ZoneRow {
        QComboBox* cbDir;
        QLineEdit* eX;
        QLineEdit* eR;
        QLineEdit* eTh0;
        QLabel* lD4;
        QLineEdit* eD4;
        QLabel* lD5;
        QLineEdit* eD5;
    };
    std::array<ZoneRow, 3> Rows{};
    QLabel* lDefaultReach;
    QPushButton* OKBtn;
    QPushButton* SetDefaultBtn;
    QPushButton* Button2;
    QPushButton* ViewBtn;

protected:
    void done(int r) override;

private:
    UiServices& ui_;
    ChartWindow* chart_;
    RelayZonesFormLogic logic_;
};

} // namespace rz
