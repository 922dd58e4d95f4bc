#pragma once
// "Compress Group": the group builder, shown beside its circuit window while
// the user picks members in the circuit. It shows the state of its logic and
// forwards the user's actions to it.
#include "dialogs/groups/CompressLogic.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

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
    // Fills the dialog from the group and shows it (not modally), clear of
    // `keepClear` (the members on the screen, in global coordinates) where
    // the screen has room, as the user picks them with the dialog open.
    void OpenGroup(TRorazodGroup& group, bool recompress, const QRect& keepClear = QRect());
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

// Where a window of `size` goes so that it does not cover `keepClear`: beside
// it (right, left, below, above, in that order) inside `area`, near `owner`'s
// middle; where it covers the least of it when no side has room.
QPoint PlaceClearOf(QSize size, const QRect& keepClear, const QRect& area, const QRect& owner);

} // namespace rz
