#pragma once
// "Edit connection": the phases, voltage, phase index, colour, label, forced
// node dots and Hidden value of one connection.
#include "dialogs/objects/ConnFormLogic.h"
#include "dialogs/objects/gui/FormParts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rz {

class TConnForm : public QDialog {
public:
    TConnForm(TRorazodConn& conn, UiServices& ui, QWidget* parent, ColorChooser chooseColor = {});

    // Runs the dialog modally; true when OK stored the values.
    bool InputConnData();
    // What follows the end of the dialog: OK stores, any other end keeps only
    // the colour of a connection coloured by its phase index.
    bool Finish(bool accepted);
    ConnFormLogic& Logic() { return logic_; }

    QComboBox* cbNumPhases;
    QComboBox* cbPhaseIndex;
    QLabel* lVoltage;
    QLineEdit* leVoltage;
    QFrame* Shape1;
    QPushButton* BitBtn1;
    QLineEdit* eLabel;
    QCheckBox* cbOnScreen;
    QCheckBox* cbNode1Dot;
    QCheckBox* cbNode2Dot;
    QPushButton* bDirection;
    QCheckBox* cbHide;
    QLineEdit* eHide;

private:
    void showState();
    void colorPressed();

    ConnFormLogic logic_;
    UiServices& ui_;
    ColorChooser chooseColor_;
};

} // namespace rz
