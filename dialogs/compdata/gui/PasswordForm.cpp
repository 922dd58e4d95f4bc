/*
 * Asks for a password in a masked modal dialog, on request with a second field to confirm it.
 * While the confirm field is in use, leaving either edit passes both texts to the logic, which
 * decides what they hold next and where the focus goes; show() then puts that on screen.
 * AskPassword runs the dialog and returns the logic's result.
 */
#include "dialogs/compdata/gui/PasswordForm.h"
#include "services/gui/HelpContext.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace rz {

namespace {

QLineEdit* masked(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(PasswordFormLogic::kMaxLength);
    // Every typed character shows as '#'.
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
    return e;
}

} // namespace

TPasswordForm::TPasswordForm(QWidget* owner, bool confirm) : QDialog(owner), logic_(confirm)
{
    setObjectName(QStringLiteral("PasswordForm"));
    setWindowTitle(QStringLiteral("Password"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* g = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Specify password"), this);
    mePassword = masked("mePassword", this);
    lConfirm = new QLabel(QStringLiteral("Confirm password"), this);
    meConfirm = masked("meConfirm", this);
    g->addWidget(Label1, 0, 0);
    g->addWidget(mePassword, 0, 1);
    g->addWidget(lConfirm, 1, 0);
    g->addWidget(meConfirm, 1, 1);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    // The help viewer is not in the program yet.
    SetHelpContext(*this, 2040412);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { AskHelp(*this); });
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    g->addLayout(buttons, 2, 0, 1, 2);
    // Ties the dialog's size to its layout, so it closes up when the confirm row is hidden and the
    // user cannot resize it.
    g->setSizeConstraint(QLayout::SetFixedSize);
    lConfirm->setVisible(confirm);
    meConfirm->setVisible(confirm);
    mePassword->installEventFilter(this);
    meConfirm->installEventFilter(this);
    // Without the confirm field no change of focus copies the text, and Enter presses OK with the
    // focus still in the edit, so the password is taken here.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        logic_.Password = mePassword->text();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Writes the logic's state to the edits. setFocus makes the other edit lose focus; moving_ stops
// eventFilter from treating that as the user leaving it and calling back into this method.
void TPasswordForm::show()
{
    moving_ = true;
    mePassword->setText(logic_.Password);
    meConfirm->setText(logic_.Confirm);
    (logic_.FocusOn == PasswordFormLogic::Focus::Confirm ? meConfirm : mePassword)->setFocus();
    moving_ = false;
}

// Both texts are stored before the logic is asked, since it may compare or clear them and show()
// writes both back.
void TPasswordForm::PasswordExit()
{
    logic_.Password = mePassword->text();
    logic_.Confirm = meConfirm->text();
    logic_.LeavePassword();
    show();
}

void TPasswordForm::ConfirmExit()
{
    logic_.Password = mePassword->text();
    logic_.Confirm = meConfirm->text();
    logic_.LeaveConfirm();
    show();
}

// Without the confirm field there is nothing to compare, so focus changes are ignored. The event
// is passed on in each case, as the edit itself needs it.
bool TPasswordForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && !moving_ && logic_.ConfirmOn) {
        if (watched == mePassword)
            PasswordExit();
        else if (watched == meConfirm)
            ConfirmExit();
    }
    return QDialog::eventFilter(watched, e);
}

QByteArray AskPassword(QWidget* owner, bool confirm)
{
    TPasswordForm form(owner, confirm);
    if (form.exec() != QDialog::Accepted)
        return {};
    return form.Logic().Result();
}

} // namespace rz
