#pragma once
// The password prompt without widgets, and the "Protect" box that the
// user-specified, MODELS, type-94 and group dialogs share.
#include "services/MasterPassword.h"

#include <QByteArray>
#include <QString>

namespace rz {

class TRorazodComp;

class PasswordFormLogic {
public:
    static constexpr int kMaxLength = 8;
    enum class Focus { Password, Confirm };

    explicit PasswordFormLogic(bool confirmOn) : ConfirmOn(confirmOn) {}

    // Leaving the first edit while the texts differ empties the second and
    // moves there; leaving the second empties both and moves back.
    void LeavePassword();
    void LeaveConfirm();
    // What an edit keeps of a typed text.
    static QString Limited(const QString& typed) { return typed.left(kMaxLength); }
    // The answer when the prompt closes with OK.
    QByteArray Result() const { return Password.toLatin1(); }

    bool ConfirmOn = false;
    QString Password;
    QString Confirm;
    Focus FocusOn = Focus::Password;
};

// Asks for a password; empty when cancelled.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    virtual QByteArray AskPassword(bool confirm) = 0;
};

// A mouse press on a "Protect" box that shows `checked`: switching on stores
// the answer as the edited component's password, switching off needs that
// password or the master value. Returns the box's new state; a refused or
// empty answer keeps it as it was, without a message.
bool ProtectBoxClick(PasswordPrompt& prompt, TRorazodComp& edited, bool checked, const TMasterPassword& master);

// The edit buttons of a dialog with a Protect box are enabled only while the
// box is unchecked; an invisible box counts as unchecked.
inline bool ProtectedEditEnabled(bool boxChecked, bool boxVisible) { return !boxVisible || !boxChecked; }

} // namespace rz
