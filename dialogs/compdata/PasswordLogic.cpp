/*
 * Keeps a typed password and its confirmation in step, and decides from a prompted answer whether
 * a protect box changes state.
 */
#include "dialogs/compdata/PasswordLogic.h"

#include "model/Components.h"

namespace rz {

void PasswordFormLogic::LeavePassword()
{
    if (!ConfirmOn || Password == Confirm)
        return;
    Confirm.clear();
    FocusOn = Focus::Confirm;
}

void PasswordFormLogic::LeaveConfirm()
{
    if (!ConfirmOn || Password == Confirm)
        return;
    Password.clear();
    Confirm.clear();
    FocusOn = Focus::Password;
}

bool ProtectBoxClick(PasswordPrompt& prompt, TRorazodComp& edited, bool checked, const TMasterPassword& master)
{
    const QByteArray answer = prompt.AskPassword(!checked);
    if (answer.isEmpty())
        return checked;
    if (!checked) {
        edited.Password = answer;
        return true;
    }
    // Either the master value or the component's own password unchecks the box; the stored
    // password stays in place.
    if (master.matches(std::string_view(answer.constData(), size_t(answer.size()))) || answer == edited.Password)
        return false;
    return true;
}

} // namespace rz
