// Find and replace of the text editor, and its files read and written back
// in the form they came in.
#include "app/shell/TextFileCodec.h"
#include "app/shell/TextSearch.h"

#include "tests/support/TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace rz;

struct FindCase {
    const char* text;
    const char* what;
    int selStart, selLength;
    bool down, matchCase, wholeWord;
    int expected;  // start of the hit, -1 for none
};

class TextSearchFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(TextSearchFind, Finds)
{
    const FindCase& c = GetParam();
    const TextSearchOptions o{c.down, c.matchCase, c.wholeWord};
    EXPECT_EQ(TextSearch::FindFrom(QString::fromUtf8(c.text), QString::fromUtf8(c.what), c.selStart, c.selLength, o),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextSearchFind,
    ::testing::Values(
        // Down from the end of the selection, case ignored.
        FindCase{"abc ABC abc", "abc", 0, 3, true, false, false, 4},
        FindCase{"abc ABC abc", "abc", 0, 3, true, true, false, 8},
        FindCase{"abc ABC abc", "abc", 8, 3, true, false, false, -1},
        // Upward right after an occurrence: the one that ends just before it.
        FindCase{"ABAB", "AB", 2, 2, false, false, false, 0},
        FindCase{"xxABAB", "AB", 4, 0, false, false, false, 2},
        FindCase{"AB", "AB", 0, 2, false, false, false, -1},
        // Whole words: the underscore bounds a word, letters and digits do not.
        FindCase{"X_AB_Y", "AB", 0, 0, true, false, true, 2},
        FindCase{"XAB", "AB", 0, 0, true, false, true, -1},
        FindCase{"AB1", "AB", 0, 0, true, false, true, -1},
        FindCase{"XAB AB1 (AB)", "AB", 0, 0, true, false, true, 9},
        FindCase{"X_AB_Y XAB", "AB", 10, 0, false, false, true, 2},
        // Characters above 255 are word characters.
        FindCase{"\xce\xa9" "AB AB", "AB", 0, 0, true, false, true, 4},
        FindCase{"AB", "", 0, 0, true, false, false, -1}));

TEST(TextSearch, FindSelectsTheHit)
{
    TextSelection t{QStringLiteral("one two one"), 0, 0};
    ASSERT_TRUE(TextSearch::Find(t, "ONE", {}));
    EXPECT_EQ(t.SelStart, 0);
    EXPECT_EQ(t.SelLength, 3);
    ASSERT_TRUE(TextSearch::Find(t, "ONE", {}));
    EXPECT_EQ(t.SelStart, 8);
    EXPECT_FALSE(TextSearch::Find(t, "ONE", {}));
    EXPECT_EQ(t.SelStart, 8);
}

TEST(TextSearch, ReplaceNextAndAll)
{
    TextSelection t{QStringLiteral("a cat, a Cat, a CAT"), 2, 3};
    // The selection collapses: the selected occurrence itself is replaced.
    ASSERT_TRUE(TextSearch::ReplaceNext(t, "cat", "dog", {}));
    EXPECT_EQ(t.Text, "a dog, a Cat, a CAT");
    EXPECT_EQ(t.SelStart, 5);
    EXPECT_EQ(TextSearch::ReplaceAll(t, "cat", "cats", {}), 2);
    EXPECT_EQ(t.Text, "a dog, a cats, a cats");
    // An empty replacement replaces nothing.
    EXPECT_FALSE(TextSearch::ReplaceNext(t, "dog", "", {}));
    // Whole words and case, all of them, from the start.
    TextSelection u{QStringLiteral("R1 R10 r1 R1_x"), 0, 0};
    EXPECT_EQ(TextSearch::ReplaceAll(u, "R1", "RX", {true, true, true}), 2);
    EXPECT_EQ(u.Text, "RX R10 r1 RX_x");
    // Upward from the end.
    TextSelection v{QStringLiteral("ab ab ab"), 8, 0};
    EXPECT_EQ(TextSearch::ReplaceAll(v, "ab", "abab", {false, false, false}), 3);
    EXPECT_EQ(v.Text, "abab abab abab");
}

TEST(TextFileCodec, Windows1252DeckSavesUnchanged)
{
    testsupport::TempDir dir;
    const QString name = QString::fromStdString((dir.path() / "deck.zod").string());
    // "Ω" cannot be in this file: the bytes 0xB5 (micro) and 0xE9 are not UTF-8.
    const QByteArray bytes("C deck \xb5s caf\xe9\r\nBEGIN NEW DATA CASE\r\n\x80 \x9f\r\n");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    LoadedText t;
    ASSERT_TRUE(LoadTextFile(name, t));
    EXPECT_EQ(t.Form, TextFileForm::Cp1252);
    EXPECT_TRUE(t.Text.contains(QString::fromUtf8("\xc2\xb5s caf\xc3\xa9")));
    EXPECT_TRUE(t.Text.contains(QString::fromUtf8("\xe2\x82\xac")));  // 0x80 is the euro sign
    QString error;
    ASSERT_TRUE(SaveTextFile(name, t.Text, t.Form, error)) << error.toStdString();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST(TextFileCodec, Utf8StaysUtf8)
{
    const QByteArray bytes("caf\xc3\xa9 \xe2\x82\xac\n");
    const LoadedText t = DecodeTextBytes(bytes);
    EXPECT_EQ(t.Form, TextFileForm::Utf8);
    EXPECT_EQ(t.Text, QString::fromUtf8(bytes));
    EXPECT_EQ(EncodeText(t.Text, t.Form), bytes);
    QString error;
    EXPECT_FALSE(SaveTextFile(QStringLiteral("/nonexistent-folder/x.txt"), t.Text, t.Form, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
