#pragma once
// "Component: ...": the dialog of the splitters, transpositions and
// reference objects: node names, label, comment, order and hiding. A
// renamed node's name is drawn red, a name that follows the group lime.
#include "dialogs/models/ThreePhaseLogic.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rz {

class TThreePhaseForm : public QDialog {
public:
    TThreePhaseForm(UiServices& ui, HelpViewer* help, QWidget* parent);
    // Edits `comp` (in place on OK); `modal` replaces exec() (tests drive
    // the open dialog through it).
    bool OpenObject(TRorazodComp& comp, const std::function<bool(TThreePhaseForm&)>& modal = {});
    ThreePhaseFormLogic& Logic() { return logic_; }

    void ReadState();
    void ShowState();
    void OkBtnClick();
    void CapAngleBtnClick();
    void cbHideClick();
    void HelpBtnClick();

    QTableWidget* NodeGrid;
    QLineEdit* OrderEdit;
    QLineEdit* LabelEdit;
    QPushButton* CapAngleBtn;
    QLineEdit* CommentLine;
    QCheckBox* cbHide;
    QLineEdit* eHide;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    void colourNames();
    ThreePhaseFormLogic logic_;
    int updating_ = 0;
};

} // namespace rz
