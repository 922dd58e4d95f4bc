#pragma once
// "Compress Group": the group builder, shown beside its circuit window while
// the user picks members in the circuit. It shows the state of its logic and
// forwards the user's actions to it.
#include "dialogs/groups/CompressLogic.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace rz {

class TCompressForm : public QDialog {
public:
    TCompressForm(UiServices& ui, TextInput& input, QWidget* owner);
    ~TCompressForm() override;

    CompressFormLogic& Logic() { return logic_; }
    // Fills the dialog from the group and shows it (not modally).
    void OpenGroup(TRorazodGroup& group, bool recompress);
    void PickComponent(TRorazodComp& comp);
    void OkClick();
    void CancelClick();
    void ShowState();

    QTabWidget* Pages;
    QListWidget* CmpDataBox;
    QListWidget* GrpDataBox;
    QPushButton* DataAddBtn;
    QPushButton* DataDelBtn;
    QLineEdit* lePage;
    QToolButton* udPageUp;
    QToolButton* udPageDown;
    QPlainTextEdit* mPageTexts;
    QCheckBox* cbNonlinAvail;
    QCheckBox* cbAddNonlin;
    QListWidget* CmpNodeBox;
    QListWidget* GrpNodeBox;
    QPushButton* NodeAddBtn;
    QPushButton* NodeDelBtn;
    QLabel* NodeMap;
    QLabel* PosLabel;
    QComboBox* PosBox;
    QLineEdit* lePosX;
    QLineEdit* lePosY;
    QCheckBox* cbAutoPos;
    QLineEdit* leName;
    QCheckBox* cbKeepIcon;
    QRadioButton* rbBitmap;
    QRadioButton* rbVector;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void readEdits();
    void fillGroupList(QListWidget* box, const std::vector<GroupLine>& lines, int current);

    CompressFormLogic logic_;
    int updating_ = 0;
};

// The picture of the twelve border places of a group icon.
QPixmap NodeMapPicture();

} // namespace rz
