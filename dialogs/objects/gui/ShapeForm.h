/*
 * Declares the dialog around one logic_ object: InputShapeData runs it and passes the outcome to
 * Finish, while the event filter and showState keep the colour swatches in step with it.
 */
#pragma once
// "Edit Shapes": pen, arrow heads (arrows) or brush (every other shape),
// label and caption direction of a shape.
#include "dialogs/objects/ShapeFormLogic.h"
#include "dialogs/objects/gui/FormParts.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace rz {

class UiServices;

class TShapeForm : public QDialog {
public:
    TShapeForm(TRorazodShape& shape, UiServices& ui, QWidget* parent, ColorChooser chooseColor = {});

    bool InputShapeData();
    bool Finish(bool accepted);
    ShapeFormLogic& Logic() { return logic_; }

    QFrame* ForColor;
    QComboBox* cbPenStyle;
    QGroupBox* gArrows;
    QComboBox* cbArrowStyleLeft;
    QComboBox* cbArrowStyleRight;
    QComboBox* cbArrowSizeLeft;
    QComboBox* cbArrowSizeRight;
    QGroupBox* gBrush;
    QComboBox* cbBrushStyle;
    QFrame* BckColor;
    QWidget* Brush2Panel;
    QFrame* Bck2Color;
    QSlider* tbTransparency;
    QLineEdit* leCaption;
    QPushButton* bDirection;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showState();

    ShapeFormLogic logic_;
    // Held by reference and used when Help is clicked, so it must outlive the dialog.
    UiServices& ui_;
    // Set to the desktop chooser when the constructor gets an empty one.
    ColorChooser chooseColor_;
};

} // namespace rz
