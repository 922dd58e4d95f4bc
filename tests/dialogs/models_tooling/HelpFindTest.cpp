// The help window's search.
#include "dialogs/help/HelpLogic.h"

#include <gtest/gtest.h>

using namespace rz;

// Runs a table of searches through FindText, then feeds ReadRichText and WriteRichText with
// hand-written and round-tripped rich text. A row gives text, caret, selection length, search text
// and options, and the table test compares the returned start with the expected one. The rich text
// tests compare paragraphs, their runs and bullets. No state is shared between the tests.
struct FindCase {
    const char* name;
    QString text;
    int caret, sel;
    QString search;
    FindOptions options;
    int start;  // -1: not found
};

class HelpFindTable : public ::testing::TestWithParam<FindCase> {};

// A missing range is folded into -1, so found and not-found rows share one comparison. The length
// is compared when something was found, and the row's name tells which one failed.
TEST_P(HelpFindTable, FindsWhereTheUserExpects)
{
    const FindCase& c = GetParam();
    const std::optional<FoundRange> r = FindText(c.text, c.caret, c.sel, c.search, c.options);
    EXPECT_EQ(r ? r->Start : -1, c.start) << c.name;
    if (r) {
        EXPECT_EQ(r->Length, c.search.size()) << c.name;
    }
}

// Empty options search downwards and ignore case; the three flags are down, match case and whole
// word. Downwards the search begins behind the selection: caret 0 with 3 selected passes the first
// "one" and finds 8. Upwards, caret 6 with 2 selected gives the limit 4, so the "ab" at 3 to 5 is
// passed over and 0 is found. An underscore ends a word, a letter beyond Latin-1 does not.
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

// ---- rich text ----
#include "dialogs/help/RichText.h"

TEST(ModelsTooling, HandMadeRichTextIsReadIn)
{
    // After a control word one space is its delimiter and belongs to no text, so of the two spaces
    // behind \b0 one remains. Raw line ends between the groups add nothing.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
                           "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                           "\\pard\\f0\\fs20 Caf\\'e9 {\\b bold}\\b0  {\\i\\ul it}\\par\r\n"
                           "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 "
                           "\\u937?mega \\strike x\\strike0\\par\r\n"
                           "\\pard plain \\{x\\}\\par\r\n}";
    const RichDocument doc = ReadRichText(rtf);
    // The closing \par ends the third paragraph and must not open an empty fourth.
    ASSERT_EQ(doc.size(), 3u);
    EXPECT_EQ(doc[0].PlainText(), QStringLiteral("Caf") + QChar(0xE9) + QStringLiteral(" bold it"));
    EXPECT_FALSE(doc[0].Bullet);
    ASSERT_GE(doc[0].Runs.size(), 3u);
    EXPECT_EQ(doc[0].Runs[0].Font, QStringLiteral("Arial"));
    EXPECT_EQ(doc[0].Runs[0].HalfPoints, 20);
    EXPECT_TRUE(doc[0].Runs[1].Bold);
    EXPECT_EQ(doc[0].Runs[1].Text, QStringLiteral("bold"));
    EXPECT_TRUE(doc[0].Runs.back().Italic);
    EXPECT_TRUE(doc[0].Runs.back().Underline);
    EXPECT_TRUE(doc[1].Bullet);
    EXPECT_EQ(doc[1].PlainText(), QString(QChar(0x3A9)) + QStringLiteral("mega x"));
    EXPECT_TRUE(doc[1].Runs.back().Strike);
    // \pard resets the paragraph, so the bullet does not carry over.
    EXPECT_FALSE(doc[2].Bullet);
    EXPECT_EQ(doc[2].PlainText(), QStringLiteral("plain {x}"));
}

TEST(ModelsTooling, RichTextWrittenReadsBackTheSame)
{
    RichDocument doc(2);
    // Backslash, braces and letters outside ASCII all need escaping when written. The two runs
    // differ in style, which keeps them apart when read back.
    RichRun a{QStringLiteral("Na\\me \u00e9 {x}"), QStringLiteral("Courier New"), 26, true, false, true, false};
    RichRun b{QStringLiteral("\u03a9 tail"), QStringLiteral("Arial"), 20, false, true, false, true};
    doc[0].Runs = {a, b};
    doc[1].Bullet = true;
    doc[1].Runs = {b};
    const RichDocument back = ReadRichText(WriteRichText(doc));
    // The sizes are asserted before the loops index into the result.
    ASSERT_EQ(back.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(back[p].Bullet, doc[p].Bullet);
        ASSERT_EQ(back[p].Runs.size(), doc[p].Runs.size());
        for (size_t r = 0; r < doc[p].Runs.size(); ++r) {
            EXPECT_EQ(back[p].Runs[r].Text, doc[p].Runs[r].Text);
            EXPECT_TRUE(back[p].Runs[r].SameStyle(doc[p].Runs[r])) << p << " " << r;
        }
    }
    // A text that is not rich text comes in line by line.
    const RichDocument plain = ReadRichText("one\r\ntwo");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].PlainText(), QStringLiteral("two"));
}
