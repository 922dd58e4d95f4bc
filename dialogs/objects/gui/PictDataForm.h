#pragma once
// "Graphic Background": the picture with its placement, width, transparency
// and rotation; for a picture object its caption and caption direction.
#include "dialogs/objects/PictDataLogic.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rz {

class TPictDataForm : public QDialog {
public:
    // `clipboardImage` gives the image "Paste" takes (the desktop's
    // clipboard when not given).
    TPictDataForm(UiServices& ui, QWidget* parent, std::function<QImage()> clipboardImage = {});

    using Modal = std::function<bool(TPictDataForm&)>;
    // `modal` replaces exec() (tests drive the open dialog).
    bool LoadBitmap(TTemplate* t, bool setTemplate, const Modal& modal = {});
    bool LoadBitmap(TRorazodPict& pict, const Modal& modal = {});

    PictDataFormLogic& Logic() { return logic_; }
    void ReadState();
    void ShowState();
    void LoadBtnClick();
    void PasteBtnClick();
    void ClearBtnClick();
    void CapAngleBtnClick();

    QLabel* Image;
    QPushButton* LoadBtn;
    QPushButton* ClearBtn;
    QPushButton* PasteBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QWidget* PosPanel;
    QLineEdit* ePosX;
    QLineEdit* ePosY;
    QLineEdit* eWidth;
    QCheckBox* cbTransparent;
    QCheckBox* cbRotate;
    QCheckBox* cbStoreAsBmp;
    QWidget* CaptionPanel;
    QLineEdit* eCaption;
    QPushButton* CapAngleBtn;

private:
    std::function<bool()> runner(const Modal& modal);
    PictDataFormLogic logic_;
    std::function<QImage()> clipboard_;
};

} // namespace rz
