// The standard library chooser's search and result.
#include "dialogs/library/StdSupportLogic.h"

#include <gtest/gtest.h>

using namespace rz;

// Checks the chooser's search and result without a window. The names are sorted first, so indexes
// refer to the sorted list. The search ignores case and starts at the second item: "a" finds
// ACX.SUP at 1, while "ab" wraps round to ABC.SUP at 0. The search text, typed or copied from a
// clicked item, is what accept hands back.
TEST(StdSupport, SearchSelectsFromTheSecondItemWrappingToTheFirst)
{
    StdSupportChooser ch({QStringLiteral("ACX.SUP"), QStringLiteral("ABC.SUP"), QStringLiteral("BUS.SUP")});
    ASSERT_EQ(ch.items(), QStringList({"ABC.SUP", "ACX.SUP", "BUS.SUP"}));
    const std::vector<std::pair<QString, int>> cases = {
        {"a", 1}, {"ab", 0}, {"AB", 0}, {"acx.sup", 1}, {"b", 2}, {"xyz", -1}, {"abcd", -1},
    };
    for (const auto& [text, index] : cases) {
        ch.setSearchText(text);
        EXPECT_EQ(ch.selected(), index) << text.toStdString();
    }
}

TEST(StdSupport, OnlyTheFirst128CharactersCount)
{
    // The text and the first item differ only after character 128, so cutting both there makes
    // them match.
    const QString longName = QString(128, QLatin1Char('A'));
    StdSupportChooser ch({longName + QStringLiteral("B.SUP"), QStringLiteral("C.SUP")});
    ch.setSearchText(longName + QStringLiteral("ZZZ"));
    EXPECT_EQ(ch.selected(), 0);
}

TEST(StdSupport, ResultIsTheSearchTextWhenNotEmpty)
{
    StdSupportChooser ch({QStringLiteral("ABC.SUP"), QStringLiteral("ACX.SUP")});
    QString name = QStringLiteral("old");
    // An empty search returns false and also clears the old name.
    EXPECT_FALSE(ch.accept(name));
    EXPECT_TRUE(name.isEmpty());
    ch.setSearchText(QStringLiteral("xyz"));
    EXPECT_EQ(ch.selected(), -1);
    // The text is accepted although it selects no item.
    EXPECT_TRUE(ch.accept(name));
    EXPECT_EQ(name, QStringLiteral("xyz"));
    ch.clickItem(0);
    EXPECT_EQ(ch.searchText(), QStringLiteral("ABC.SUP"));
    EXPECT_EQ(ch.selected(), 0);
    ch.clickItem(5);  // no such item: nothing
    EXPECT_EQ(ch.searchText(), QStringLiteral("ABC.SUP"));
}

TEST(StdSupport, EmptyLibrarySelectsNothing)
{
    StdSupportChooser ch({});
    ch.setSearchText(QStringLiteral("a"));
    EXPECT_EQ(ch.selected(), -1);
}
