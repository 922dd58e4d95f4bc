#pragma once
// "Comtrade": the recorder's data dialog, the MODELS component dialog with a
// page of its own for the record's file settings and the analog and digital
// channel tables; its View button plots the samples of the last run.
#include "dialogs/compdata/gui/FormKit.h"
#include "dialogs/models/ComtradeDataLogic.h"
#include "dialogs/models/gui/ModelDataForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rz {

class TComtradeDataForm : public TModelDataForm {
public:
    TComtradeDataForm(UiServices& ui, CompDataServices services, ModelDataServices models, PasswordPrompt& prompt,
                      TMasterPassword master, QWidget* parent);

    ComtradeDataFormLogic& Comtrade() { return static_cast<ComtradeDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;

    // --- handlers ---
    // The page changes to `index`; false when it was kept.
    bool pcComponentChanging(int index);
    void UpdateAnalogBtnClick();
    void UpdateDigitalBtnClick();
    void CopyAnalogBtnClick();
    void PasteAnalogBtnClick();
    void CopyDigitalBtnClick();
    void PasteDigitalBtnClick();
    void ModelWriteViewBtnClick() override;

    QWidget* TabSheetChannels;
    QTableWidget* sgAChannels;
    QTableWidget* sgDChannels;
    QPushButton* CopyAnalogBtn;
    QPushButton* PasteAnalogBtn;
    QPushButton* UpdateAnalogBtn;
    QPushButton* CopyDigitalBtn;
    QPushButton* PasteDigitalBtn;
    QPushButton* UpdateDigitalBtn;
    formkit::ChoiceGroup rgFileType;
    QCheckBox* cbMergeFiles;
    QLineEdit* leTimeMultiplier;
    QLineEdit* leTestStr;
    QLineEdit* leComtradeFile;

private:
    void showChannels();
    void readChannels();
    int page_ = 0;
};

} // namespace rz
