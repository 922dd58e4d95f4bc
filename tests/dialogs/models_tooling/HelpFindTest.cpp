// The help window's search.
#include "dialogs/help/HelpLogic.h"

#include <gtest/gtest.h>

using namespace rz;

struct FindCase {
    const char* name;
    QString text;
    int caret, sel;
    QString search;
    FindOptions options;
    int start;  // -1: not found
};

class HelpFindTable : public ::testing::TestWithParam<FindCase> {};

TEST_P(HelpFindTable, FindsWhereTheUserExpects)
{
    const FindCase& c = GetParam();
    const std::optional<FoundRange> r = FindText(c.text, c.caret, c.sel, c.search, c.options);
    EXPECT_EQ(r ? r->Start : -1, c.start) << c.name;
    if (r)
        EXPECT_EQ(r->Length, c.search.size()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ModelsTooling, HelpFindTable,
    ::testing::Values(
        FindCase{"down", QStringLiteral("one two one"), 0, 0, QStringLiteral("one"), {}, 0},
        FindCase{"down after the selection", QStringLiteral("one two one"), 0, 3, QStringLiteral("one"), {}, 8},
        FindCase{"case ignored", QStringLiteral("Alpha"), 0, 0, QStringLiteral("ALPHA"), {}, 0},
        FindCase{"case kept", QStringLiteral("Alpha"), 0, 0, QStringLiteral("ALPHA"), {true, true, false}, -1},
        FindCase{"line breaks count one", QStringLiteral("ab\ncd"), 0, 0, QStringLiteral("b c"), {}, 1},
        // Upwards the search ends as many characters before the selection as it is long.
        FindCase{"up", QStringLiteral("xx ab ab"), 8, 0, QStringLiteral("ab"), {false, false, false}, 6},
        FindCase{"up skips by the selection", QStringLiteral("ab ab ab"), 6, 2, QStringLiteral("ab"), {false, false, false}, 0},
        FindCase{"up next", QStringLiteral("ab ab ab"), 6, 0, QStringLiteral("ab"), {false, false, false}, 3},
        FindCase{"whole word after underscore", QStringLiteral("ab_c"), 0, 0, QStringLiteral("ab"), {true, false, true}, 0},
        FindCase{"whole word inside a word", QStringLiteral("abc"), 0, 0, QStringLiteral("ab"), {true, false, true}, -1},
        FindCase{"whole word before a wide character", QStringLiteral("ab") + QChar(0x3A9), 0, 0, QStringLiteral("ab"),
                 {true, false, true}, -1},
        FindCase{"whole word goes on after a rejection", QStringLiteral("abc ab"), 0, 0, QStringLiteral("ab"),
                 {true, false, true}, 4},
        FindCase{"wide characters keep positions", QString(QChar(0xDF)) + QStringLiteral(" x"), 0, 0, QStringLiteral("X"),
                 {}, 2}));
