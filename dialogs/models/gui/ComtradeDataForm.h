#pragma once
// "Comtrade": the recorder's data dialog, the component data dialog with a
// page of its own for the record's file settings and the analog and digital
// channel tables, and a View button for the samples of the last run.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/compdata/gui/FormKit.h"
#include "dialogs/models/ComtradeDataLogic.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rz {

class TComtradeDataForm : public TCompDataForm {
public:
    TComtradeDataForm(UiServices& ui, CompDataServices services, QWidget* parent);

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
    void ModelWriteViewBtnClick();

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
    QPushButton* ModelWriteViewBtn;

private:
    void showChannels();
    void readChannels();
    int page_ = 0;
};

} // namespace rz
