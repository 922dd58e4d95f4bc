// The password prompt's confirmation rules and the Protect box shared by the
// dialogs of protectable components.
#include "dialogs/compdata/PasswordLogic.h"
#include "model/Components.h"
#include "services/MasterPassword.h"

#include <deque>

#include <gtest/gtest.h>

namespace password_test {

using namespace rz;

namespace {

// Checks the protect box's toggle and the password form's matching rules without a widget. This
// prompt plays the user: it hands out queued answers first in, first out, and records whether
// confirmation was asked. The table test gives it to ProtectBoxClick with a component and a master
// password, then reads the returned box state, the component's password and the record. The second
// test sets PasswordFormLogic's fields and calls its leave handlers directly.
struct ScriptedPrompt : PasswordPrompt {
    std::deque<QByteArray> answers;
    std::vector<bool> confirmAsked;
    QByteArray AskPassword(bool confirm) override
    {
        confirmAsked.push_back(confirm);
        QByteArray a = answers.empty() ? QByteArray() : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return a;
    }
};

} // namespace

TEST(Password, ProtectBoxTable)
{
    const std::string masterHash = MakeMasterPasswordHash("Mast3r!");
    struct Case {
        const char* name;
        bool checked;         // the box before the press
        const char* setting;  // "" none, "m": the hash of "Mast3r!"
        const char* typed;    // "" = Cancel or empty
        bool after;
        const char* password;  // the component's password afterwards
    } cases[] = {
        {"protect", false, "", "secret", true, "secret"},
        {"protectCancelled", false, "m", "", false, "own"},
        {"ownPassword", true, "", "own", false, "own"},
        {"masterFromSetting", true, "m", "Mast3r!", false, "own"},
        {"wrong", true, "m", "guess", true, "own"},
        {"empty", true, "m", "", true, "own"},
        {"masterWithoutSetting", true, "", "Mast3r!", true, "own"},
        {"hashIsNotThePassword", true, "m", "pbkdf2", true, "own"},
    };
    for (const Case& k : cases) {
        // A new component with the password "own" for each row, so a row that ends with "own"
        // shows the press left the password alone.
        TRorazodComp comp(nullptr);
        comp.Password = "own";
        ScriptedPrompt prompt;
        prompt.answers.push_back(QByteArray(k.typed));
        const TMasterPassword master = BuildMasterPassword(*k.setting ? masterHash : std::string());
        EXPECT_EQ(ProtectBoxClick(prompt, comp, k.checked, master), k.after) << k.name;
        EXPECT_EQ(comp.Password, QByteArray(k.password)) << k.name;
        // An ASSERT, because the next line indexes the record; it also ends the whole test, so
        // later rows don't run.
        ASSERT_EQ(prompt.confirmAsked.size(), 1u);
        // Setting a password asks with confirmation, taking the protection off asks without.
        EXPECT_EQ(prompt.confirmAsked[0], !k.checked) << k.name;
        EXPECT_EQ(ProtectedEditEnabled(k.after, true), !k.after);
    }
    EXPECT_TRUE(ProtectedEditEnabled(true, false));
}

TEST(Password, AMismatchEmptiesTheConfirmationThenBoth)
{
    PasswordFormLogic l(true);
    l.Password = QStringLiteral("abc");
    l.Confirm = QStringLiteral("abd");
    l.LeavePassword();
    EXPECT_EQ(l.Confirm, QString());
    EXPECT_EQ(l.FocusOn, PasswordFormLogic::Focus::Confirm);
    l.Confirm = QStringLiteral("abx");
    // The second mismatch, "abc" against "abx", empties both fields and starts over at the
    // password.
    l.LeaveConfirm();
    EXPECT_EQ(l.Password, QString());
    EXPECT_EQ(l.Confirm, QString());
    EXPECT_EQ(l.FocusOn, PasswordFormLogic::Focus::Password);
    EXPECT_TRUE(l.Result().isEmpty());

    PasswordFormLogic same(true);
    same.Password = same.Confirm = QStringLiteral("pw");
    same.LeaveConfirm();
    EXPECT_EQ(same.Result(), QByteArray("pw"));

    PasswordFormLogic single(false);
    single.Password = QStringLiteral("pw");
    // Without a confirmation field the empty Confirm is no mismatch.
    single.LeavePassword();
    EXPECT_EQ(single.Result(), QByteArray("pw"));
    // Nine digits lose the last: the limit is 8 characters.
    EXPECT_EQ(PasswordFormLogic::Limited(QStringLiteral("123456789")), QStringLiteral("12345678"));
}

} // namespace password_test
