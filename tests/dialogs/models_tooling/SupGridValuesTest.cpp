// The support-file editor's Default, Min and Max cells and its kind text.
#include "dialogs/library/SupGridValues.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rz;

TEST(SupGridValues, CellsShowFiveDigitsAndKeepUntouchedValues)
{
    struct Case {
        double stored;
        const char* text;
    } cases[] = {{1.23456789, "1.2346"}, {0, "0"}, {-2.5, "-2.5"}, {123456, "1.2346E5"},
                 {1e-7, "1E-7"},         {99999, "99999"}, {0.00012345678, "0.00012346"}};
    for (const Case& c : cases) {
        const SupValueCell cell(c.stored);
        EXPECT_EQ(cell.text(), QString::fromLatin1(c.text)) << c.stored;
        double v = 42;
        ASSERT_TRUE(cell.read(v));
        EXPECT_EQ(std::memcmp(&v, &c.stored, sizeof v), 0) << c.text;  // bit for bit
    }

    SupValueCell cell(1.23456789);
    double v = 0;
    cell.edit(QStringLiteral("1.2346"));  // retyped as shown
    ASSERT_TRUE(cell.read(v));
    EXPECT_EQ(v, 1.2346);
    cell.edit(QStringLiteral("2*3"));
    ASSERT_TRUE(cell.read(v));
    EXPECT_EQ(v, 6);
    cell.edit(QStringLiteral("1..2"));
    EXPECT_FALSE(cell.read(v));
    EXPECT_EQ(v, 6);
}

TEST(SupGridValues, KindTextNamingNoItemKeepsTheKind)
{
    const QStringList kinds{QStringLiteral("Branch"), QStringLiteral("Switch"), QStringLiteral("Source")};
    EXPECT_EQ(SupKindOfText(kinds, QStringLiteral("Switch"), 0), 1);
    EXPECT_EQ(SupKindOfText(kinds, QStringLiteral(" source "), 0), 2);
    EXPECT_EQ(SupKindOfText(kinds, QStringLiteral("Swit"), 2), 2);
    EXPECT_EQ(SupKindOfText(kinds, QString(), 1), 1);
}
