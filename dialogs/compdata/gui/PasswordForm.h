#pragma once
// "Password": the masked password prompt of protected components, with an
// optional confirmation field.
#include "dialogs/compdata/PasswordLogic.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace rz {

class TPasswordForm : public QDialog {
public:
    TPasswordForm(QWidget* owner, bool confirm);

    PasswordFormLogic& Logic() { return logic_; }
    // Leaving an edit, as a change of focus does.
    void PasswordExit();
    void ConfirmExit();

    QLabel* Label1;
    QLineEdit* mePassword;
    QLabel* lConfirm;
    QLineEdit* meConfirm;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void show();
    PasswordFormLogic logic_;
    bool moving_ = false;
};

// Shows the prompt modally; the typed password on OK, else empty.
QByteArray AskPassword(QWidget* owner, bool confirm);

// The prompt the Protect boxes use in the program.
class QtPasswordPrompt : public PasswordPrompt {
public:
    explicit QtPasswordPrompt(QWidget* owner) : owner_(owner) {}
    QByteArray AskPassword(bool confirm) override { return rz::AskPassword(owner_, confirm); }

private:
    QWidget* owner_;
};

} // namespace rz
