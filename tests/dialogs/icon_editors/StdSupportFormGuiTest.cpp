// The standard library chooser's form, offscreen.
#include "dialogs/library/gui/StdSupportForm.h"
#include "tests/dialogs/icon_editors/Shots.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace rz;

// Checks that the chooser's form keeps its search field, list and chooser in step. Typing moves
// the current row, and a click or double click on an item puts its name into the search, from
// which the chooser takes the result. Item signals are emitted directly, so those tests need no
// visible window or mouse position.
TEST(StdSupportForm, TypingSelectsAndDoubleClickCloses)
{
    TStdSupportForm form(nullptr, {QStringLiteral("ACX.SUP"), QStringLiteral("ABC.SUP")});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Standard library"));
    EXPECT_EQ(form.eSearch()->placeholderText(), QStringLiteral("Search for sup-name"));
    QTest::keyClicks(form.eSearch(), QStringLiteral("a"));
    // The rows are sorted and the search starts at the second, so "a" lands on ACX.SUP and "ab"
    // goes back to ABC.SUP.
    EXPECT_EQ(form.FileList()->currentRow(), 1);
    QTest::keyClicks(form.eSearch(), QStringLiteral("b"));
    EXPECT_EQ(form.FileList()->currentRow(), 0);
    form.eSearch()->setText(QStringLiteral("xyz"));
    EXPECT_TRUE(form.FileList()->selectedItems().isEmpty());

    QListWidgetItem* abc = form.FileList()->item(0);
    emit form.FileList()->itemDoubleClicked(abc);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    QString name;
    // The double click has replaced "xyz" by the item's name, which is now the result.
    EXPECT_TRUE(form.chooser().accept(name));
    EXPECT_EQ(name, QStringLiteral("ABC.SUP"));
}

TEST(StdSupportForm, ClickCopiesTheItemIntoTheSearch)
{
    TStdSupportForm form(nullptr, {QStringLiteral("ABC.SUP"), QStringLiteral("ACX.SUP")});
    emit form.FileList()->itemClicked(form.FileList()->item(1));
    EXPECT_EQ(form.eSearch()->text(), QStringLiteral("ACX.SUP"));
    EXPECT_EQ(form.FileList()->currentRow(), 1);
    // The buttons are looked up by object name, so renaming them in the form breaks this check.
    EXPECT_NE(form.findChild<QPushButton*>(QStringLiteral("OkButton")), nullptr);
    EXPECT_NE(form.findChild<QPushButton*>(QStringLiteral("CancelButton")), nullptr);
}

TEST(StdSupportForm, Picture)
{
    TStdSupportForm form(nullptr, {QStringLiteral("ACX.SUP"), QStringLiteral("ABC.SUP"), QStringLiteral("RESISTOR.SUP")});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::keyClicks(form.eSearch(), QStringLiteral("ab"));
    EXPECT_EQ(form.FileList()->currentItem()->text(), QStringLiteral("ABC.SUP"));
    icon_editor_shots::shot(form, "library_chooser");
}
