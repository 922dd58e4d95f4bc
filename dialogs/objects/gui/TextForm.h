#pragma once
// "Text Properties": the font, background and frame colours, "PL4 comment"
// and Hidden value of a text.
#include "dialogs/objects/TextFormLogic.h"
#include "dialogs/objects/gui/FormParts.h"

#include <QDialog>
#include <QFont>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace rz {

class UiServices;

class TTextForm : public QDialog {
public:
    // The font choice; false when cancelled.
    using FontChooser = std::function<bool(QFont& font)>;

    TTextForm(TRorazodText& text, UiServices& ui, QWidget* parent, ColorChooser chooseColor = {},
              FontChooser chooseFont = {});

    bool InputTextData();
    bool Finish(bool accepted);
    TextFormLogic& Logic() { return logic_; }
    void ChooseFont();

    QLineEdit* leFont;
    QPushButton* bBack;
    QPushButton* bFrame;
    QFrame* ShapeBck;
    QFrame* ShapeFrm;
    QCheckBox* cbPl4Comment;
    QCheckBox* cbHide;
    QLineEdit* eHide;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showState();

    TextFormLogic logic_;
    UiServices& ui_;
    ColorChooser chooseColor_;
    FontChooser chooseFont_;
};

} // namespace rz
