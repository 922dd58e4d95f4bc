#pragma once
// "Component: MULTIMASS": the shaft's masses and sections in two grids whose
// "Out" cells are check boxes, toggled by a press and a release on one cell.
#include "dialogs/machines/MultiMassLogic.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace rz {

class TMultiMassForm : public QDialog {
public:
    TMultiMassForm(UiServices& ui, HelpViewer* help, QWidget* parent);
    // `modal` replaces exec() (tests drive the open dialog).
    bool OpenObject(TRorazodComp& copy, const std::function<bool(TMultiMassForm&)>& modal = {});
    MultiMassFormLogic& Logic() { return logic_; }
    void ReadState();
    void ShowState();
    void OkClick();

    QTableWidget* SelfGrid;
    QTableWidget* MutualGrid;
    QSpinBox* udNumMasses;
    QSpinBox* udRotorAt;
    QSpinBox* udExciterAt;
    QComboBox* cbUnits;
    QWidget* pUnits;
    QLineEdit* lePower;
    QLineEdit* leSpeed;
    QCheckBox* cbConstPower;
    QLineEdit* LabelEdit;
    QPushButton* CapAngleBtn;
    QLineEdit* CommentLine;
    QCheckBox* cbHide;
    QLineEdit* eHide;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showGrids();
    MultiMassFormLogic logic_;
    int updating_ = 0;
};

} // namespace rz
