#pragma once
// The "Edit Commands" dialog over TCommandsEditor.
#include "runs/casetools/CommandsEditor.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace rz {

class UiServices;

class TCommandsForm : public QDialog {
public:
    TCommandsForm(UiServices& ui, TSettings& settings, QWidget* parent = nullptr);

    QListWidget* lbCommands;
    QLineEdit *CurrentName, *CurrentCommand;
    QButtonGroup* ParameterButtons;
    QPushButton *sbNew, *sbDelete, *sbUpdate, *SpeedButton1, *SpeedButton2, *spExit;
    TCommandsEditor& Editor() { return editor_; }

    // Shows the editor's state in the controls.
    void Show();
    // The controls' texts into the editor.
    void Take();
    void CommandBrowse();

protected:
    void showEvent(QShowEvent* e) override;

private:
    UiServices& ui_;
    TCommandsEditor editor_;
    bool showing_ = false;
};

} // namespace rz
