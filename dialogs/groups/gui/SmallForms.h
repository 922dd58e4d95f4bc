#pragma once
// The small modal dialogs of the circuit window: "Input data" (one line of
// text of limited length) and "Select " (an order number and/or a component
// name to select by).
#include "dialogs/groups/SelectLogic.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace rz {

class UiServices;

class TMyInputBox : public QDialog {
public:
    explicit TMyInputBox(QWidget* owner);
    // Shows the box modally; true only on OK with a changed text, which
    // `ret` then takes. `modal` replaces exec() (tests drive the open box).
    bool GetInput(const QString& header, int maxLen, QString& ret, const std::function<int(TMyInputBox&)>& modal = {});

    QLineEdit* EditBox;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* e) override;
};

// The program's TextInput: the box above over the main window.
class QtTextInput : public TextInput {
public:
    explicit QtTextInput(QWidget* owner) : owner_(owner) {}
    bool GetInput(const QString& header, int maxLen, QString& ret) override;

private:
    QWidget* owner_;
};

class TSelectForm : public QDialog {
public:
    TSelectForm(UiServices& ui, QWidget* owner);

    // Offers the lists and runs the dialog; true with the choice on OK.
    bool SelectGroup(const QStringList& orders, const QStringList& names, SelectChoice& choice,
                     const std::function<int(TSelectForm&)>& modal = {});
    // The OK button: the dialog closes only when the order text is an integer.
    void OkClick();

    SelectFormLogic& Logic() { return logic_; }

    QCheckBox* cbGroupNo;
    QCheckBox* cbSupport;
    QComboBox* coGroupNo;
    QComboBox* coSupport;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    UiServices& ui_;
    SelectFormLogic logic_;
    SelectChoice choice_;
};

} // namespace rz
