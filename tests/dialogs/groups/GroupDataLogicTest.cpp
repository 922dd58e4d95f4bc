// The group data dialog without widgets: plain or paged data, its caption
// and name, and the "Protect" box with the group's own and the master password.
#include "dialogs/compdata/GroupDataLogic.h"
#include "model/CompEditors.h"
#include "model/Groups.h"
#include "services/MasterPassword.h"
#include "tests/dialogs/groups/GroupsFixture.h"

#include <deque>

#include <gtest/gtest.h>

namespace group_data_logic_test {

using namespace rz;
using namespace groupstest;

namespace {

// Runs the group data dialog's logic on a real group, by the model's own way of editing. makeGroup
// puts a group into the active list, and edit registers the logic as the editor that EditData then
// calls. The test's script acts while the dialog is open, and its result tells whether the edit
// counts as accepted. The checks after that read the group itself. This prompt supplies the
// passwords in order, gives an empty one when they run out, and records whether confirmation was
// asked.
struct ScriptedPrompt : PasswordPrompt {
    std::deque<QByteArray> answers;
    std::vector<bool> confirms;
    QByteArray AskPassword(bool confirm) override
    {
        confirms.push_back(confirm);
        if (answers.empty())
            return {};
        QByteArray a = answers.front();
        answers.pop_front();
        return a;
    }
};

TRorazodGroup* makeGroup(GroupCircuit& c, const std::vector<std::pair<const char*, int>>& items, const QString& pages)
{
    auto made = CreateObject(ObjClass::Group, c.doc.ActiveList);
    // The cast holds because ObjClass::Group was asked for. release() gives up the pointer, which
    // then goes to the active list.
    auto* g = static_cast<TRorazodGroup*>(made.release());
    c.doc.ActiveList->AddObject(g);
    g->Id = QStringLiteral("MOTOR");
    g->PageText = pages;
    for (const auto& [name, page] : items) {
        auto d = std::make_unique<TData>();
        d->Name = QLatin1String(name);
        // Pages are kept in a byte, so a test must stay within 0 to 255.
        d->Page = uint8_t(page);
        g->Data.Add(std::move(d));
    }
    return g;
}

// Runs the dialog on the group; `script` acts while it is open.
bool edit(GroupCircuit& c, TRorazodGroup& g, GroupDataFormLogic& l, const std::function<bool()>& script)
{
    // Clearing first leaves this test's dialog as the one editor registered.
    c.doc.Editors().Clear();
    // The lambda holds references to the logic and the script, so it is meant for the EditData
    // call below and not for one made after this function returns.
    c.doc.Editors().Register(38, [&](TRorazodComp& copy) { return l.EditComp(copy, script); });
    return g.EditData();
}

} // namespace

TEST(GroupData, PageZeroOnlyShowsThePlainGrid)
{
    GroupCircuit c;
    // The page text names two pages, yet no item is on page 1. The tabs depend on the items'
    // pages, not on the names.
    TRorazodGroup* g = makeGroup(c, {{"P", 0}, {"Q", 0}, {"P", 0}}, QStringLiteral("Main\r\nMore"));
    ScriptedPrompt prompt;
    GroupDataFormLogic l(c.ui, {}, prompt, {});
    edit(c, *g, l, [&] {
        EXPECT_FALSE(l.Paged);
        EXPECT_TRUE(l.DataGridVisible);
        EXPECT_EQ(l.DataRows.size(), 2u) << "a repeated name shows once";
        EXPECT_EQ(l.Caption, QStringLiteral("Group: MOTOR"));
        EXPECT_EQ(l.GroupName, QStringLiteral("MOTOR"));
        return false;
    });
}

TEST(GroupData, PagesShowAsTabsNamedByThePageTexts)
{
    GroupCircuit c;
    // The line end after "Mechanical" must not make a third, nameless tab.
    TRorazodGroup* g = makeGroup(c, {{"P", 0}, {"Q", 1}, {"Q", 1}, {"R", 0}}, QStringLiteral("Electrical\r\nMechanical\r\n"));
    ScriptedPrompt prompt;
    GroupDataFormLogic l(c.ui, {}, prompt, {});
    const bool ok = edit(c, *g, l, [&] {
        EXPECT_TRUE(l.Paged);
        EXPECT_FALSE(l.DataGridVisible);
        EXPECT_EQ(l.Tabs, (QStringList{QStringLiteral("Electrical"), QStringLiteral("Mechanical")}));
        EXPECT_EQ(l.PageRows.size(), 2u);
        l.PageRows[0].c2 = QStringLiteral("7");
        // Called before the other page is filled, so the 7 entered on the first page isn't lost
        // with its rows.
        EXPECT_TRUE(l.TabChanging());
        l.FillPage(1);
        EXPECT_EQ(l.PageRows.size(), 2u) << "both items named Q";
        // The item numbers count from 1. Row 1 of this page is item 3, which is why 4.5 is read
        // back with GetDataValue(3).
        EXPECT_EQ(l.PageItems, (std::vector<int>{2, 3}));
        l.PageRows[1].c2 = QStringLiteral("4.5");
        l.GroupName = QStringLiteral("PUMP");
        return l.OkClick();
    });
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(g->GetDataValue(1), 7);
    EXPECT_DOUBLE_EQ(g->GetDataValue(3), 4.5);
    EXPECT_EQ(g->Id, QStringLiteral("PUMP"));
}

TEST(GroupData, ProtectAndUnprotectWithScriptedPasswords)
{
    const std::string master = MakeMasterPasswordHash("M4ster");
    struct Case {
        const char* name;
        // The first answer sets the protection, the second tries to take it off.
        std::vector<QByteArray> answers;
        bool masterSet;
        bool checkedAfter;
    };
    const std::vector<Case> cases = {
        {"own password", {"secret", "secret"}, false, false},
        {"master value", {"secret", "M4ster"}, true, false},
        {"master without setting", {"secret", "M4ster"}, false, true},
        {"wrong password", {"secret", "guess"}, true, true},
        {"cancelled", {"secret", ""}, true, true},
    };
    for (const Case& k : cases) {
        GroupCircuit c;
        TRorazodGroup* g = makeGroup(c, {{"P", 0}}, QString());
        ScriptedPrompt prompt;
        prompt.answers.assign(k.answers.begin(), k.answers.end());
        GroupDataFormLogic l(c.ui, {}, prompt, BuildMasterPassword(k.masterSet ? master : std::string()));
        const bool ok = edit(c, *g, l, [&] {
            EXPECT_FALSE(l.ProtectChecked);
            // The first press asks for a new password with confirmation and takes "secret".
            l.ProtectBoxMouseDown();
            EXPECT_TRUE(l.ProtectChecked) << k.name;
            EXPECT_FALSE(l.DefinitionsEnabled());
            // The second press asks without confirmation. The box clears for "secret" itself, or
            // for the master password when one is set; a wrong or empty answer leaves it checked.
            l.ProtectBoxMouseDown();
            EXPECT_EQ(l.ProtectChecked, k.checkedAfter) << k.name;
            return l.OkClick();
        });
        ASSERT_TRUE(ok) << k.name;
        EXPECT_EQ(prompt.confirms, (std::vector<bool>{true, false})) << k.name;
        EXPECT_EQ(g->Protected, k.checkedAfter) << k.name;
        // Taking the protection off clears the flag and keeps the password, so "secret" is
        // expected in every row.
        EXPECT_EQ(g->Password, QByteArray("secret")) << k.name;
        EXPECT_TRUE(c.ui.messages().isEmpty()) << "a wrong password says nothing";
    }
}

TEST(GroupData, PagePasteLeavesRowsThatFollowTheEnclosingGroup)
{
    GroupCircuit c;
    TRorazodGroup* g = makeGroup(c, {{"A", 1}, {"B", 1}, {"C", 1}}, QStringLiteral("Main\r\nMore"));
    // This list counts from 0, so the item is B, the second row of the page. Being inherited, it
    // must come through both pastes unchanged.
    g->Data.GetItem(1)->Inherited = 1;
    ScriptedPrompt prompt;
    GroupDataFormLogic l(c.ui, {}, prompt, {});
    edit(c, *g, l, [&] {
        EXPECT_EQ(l.PageCopyClick(), QString()) << "no rows on the first tab";
        l.FillPage(1);
        // Read before pasting, so the test needn't know what text an inherited row shows.
        const QString inherited = l.PageRows[1].c2;
        l.PagePasteSequenceClick(QStringLiteral("\"A\"=\"1\"\r\n\"B\"=\"2\"\r\n\"C\"=\"3\""));
        // Names are matched without regard to case: "c" finds C and sets 9, while "b" finds the
        // inherited row and changes nothing.
        l.PagePasteByNameClick(QStringLiteral("b=8\r\nc=9"));
        EXPECT_EQ(l.PageRows[0].c2, QStringLiteral("1"));
        EXPECT_EQ(l.PageRows[1].c2, inherited);
        EXPECT_EQ(l.PageRows[2].c2, QStringLiteral("9"));
        // Copying writes one quoted pair a row, inherited rows included, with line ends between
        // the rows and none after the last.
        EXPECT_EQ(l.PageCopyClick(), QStringLiteral("\"A\"=\"1\"\r\n\"B\"=\"") + inherited +
                                         QStringLiteral("\"\r\n\"C\"=\"9\""));
        return false;
    });
}

} // namespace group_data_logic_test
