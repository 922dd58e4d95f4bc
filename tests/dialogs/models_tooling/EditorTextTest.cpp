// The MODELS editor's text operations.
#include "dialogs/models/ModelEditorLogic.h"

#include <gtest/gtest.h>

using namespace rz;

TEST(ModelsTooling, RenameModelKeepsTheComment)
{
    QStringList l{QStringLiteral("MODEL abc -- filter"), QStringLiteral("INPUT u")};
    // The list is edited in place, and only the name between the keyword and the comment is
    // replaced.
    EXPECT_TRUE(ModelEditorText::RenameModel(l, QStringLiteral("lowpass")));
    EXPECT_EQ(l.first(), QStringLiteral("MODEL lowpass -- filter"));
}

TEST(ModelsTooling, RenameModelPassesOverCommentsThatMentionAModel)
{
    // The word "model" inside the leading comment must not count as a declaration. The real one on
    // the second line is matched in lower case and behind an indent; it is rewritten as MODEL from
    // column 0, so the indent goes.
    QStringList l{QStringLiteral("-- this model is old"), QStringLiteral("  model abc"), QStringLiteral("ENDMODEL")};
    EXPECT_TRUE(ModelEditorText::RenameModel(l, QStringLiteral("new")));
    EXPECT_EQ(l, (QStringList{QStringLiteral("-- this model is old"), QStringLiteral("MODEL new"), QStringLiteral("ENDMODEL")}));
    // Neither line declares a model: one is a comment, the other is the longer word MODELS, which
    // must not match as MODEL plus an S. The result is then false and the text stays as it was.
    QStringList none{QStringLiteral("-- a model"), QStringLiteral("MODELS")};
    EXPECT_FALSE(ModelEditorText::RenameModel(none, QStringLiteral("x")));
    EXPECT_EQ(none.last(), QStringLiteral("MODELS"));
}

TEST(ModelsTooling, InsertCallWithAndWithoutSelection)
{
    QStringList l{QStringLiteral("y:=a+b")};
    // Positions are line, then column, both from 0, with the end exclusive: columns 3 to 6 cover
    // "a+b". The selected text becomes the argument in place of the "(x)" given.
    ModelEditorText::InsertCall(l, {0, 3}, {0, 6}, true, QStringLiteral("sqrt"), QStringLiteral("(x)"));
    EXPECT_EQ(l.first(), QStringLiteral("y:=sqrt(a+b)"));
    QStringList m{QStringLiteral("y:=")};
    // With no selection both positions are the caret, and the argument text is inserted as given.
    ModelEditorText::InsertCall(m, {0, 3}, {0, 3}, false, QStringLiteral("sqrt"), QStringLiteral("(x)"));
    EXPECT_EQ(m.first(), QStringLiteral("y:=sqrt(x)"));
}

TEST(ModelsTooling, IntegralLeavesTheReminderAbove)
{
    // The sixth line is empty, so position {5, 0} below is the start of a blank line at the end.
    QStringList l{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                  QString()};
    QString text, reminder;
    ASSERT_TRUE(ModelEditorText::CalculusText(QStringLiteral("integral"), text, reminder));
    ModelEditorText::InsertWithReminder(l, {5, 0}, text, reminder);
    // The reminder takes the caret's line, and the statement goes on a new line below it.
    EXPECT_EQ(l.at(5), reminder);
    EXPECT_EQ(l.at(6), QStringLiteral("y:= integral(x)"));
    EXPECT_TRUE(reminder.startsWith(QStringLiteral("-- remember to add \"histdef(integral(x)):=value\"")));
}

TEST(ModelsTooling, IfElseStandsAtTheCaretColumn)
{
    // The caret stands after four blanks. Each inserted line repeats that indent, and ENDEXEC
    // moves down from index 2 to 6.
    QStringList l{QStringLiteral("EXEC"), QStringLiteral("    "), QStringLiteral("ENDEXEC")};
    ModelEditorText::InsertStatement(l, {1, 4}, ModelEditorText::Statement::IfElse);
    const QStringList expected{QStringLiteral("EXEC"),
                               QStringLiteral("    if x=y then"),
                               QStringLiteral("    --add code here"),
                               QStringLiteral("    else"),
                               QStringLiteral("    --add code here"),
                               QStringLiteral("    endif"),
                               QStringLiteral("ENDEXEC")};
    EXPECT_EQ(l, expected);
}

// ---- colouring and folding ----
#include "dialogs/models/ModelsStyler.h"

namespace {

// Only the first occurrence of the marker is looked up, so a marker needs enough text to be unique
// up to there: "y:=1" skips the earlier "y:=sqrt". The offset then steps inside the marker.
uint8_t styleAt(const ModelsStyling& s, const QByteArray& text, const char* marker, int offset = 0)
{
    const qsizetype p = text.indexOf(marker);
    EXPECT_GE(p, 0) << marker;
    return s.Styles.at(size_t(p + offset));
}

} // namespace

TEST(ModelsTooling, StylerColoursAndFolds)
{
    // The numbers at the right are indices into the fold results. The final newline starts one
    // more, empty line, hence 14 levels for 13 lines.
    const QByteArray text = "MODEL m -- note\n"                     // 0
                            "DATA k {dflt: 2.5e-3}\n"              // 1
                            "COMMENT old\n"                        // 2
                            "exec inside ENDCOMMENT\n"             // 3
                            "EXEC\n"                               // 4
                            "  if k>0 then y:=sqrt(k) endif\n"     // 5
                            "  for i:=1 to 2 do\n"                 // 6
                            "    write('a-b', \"q\")\n"            // 7
                            "  endfor\n"                           // 8
                            "$DISABLE y:=1\n"                      // 9
                            "z $ENABLE\n"                          // 10
                            "ENDEXEC\n"                            // 11
                            "ENDMODEL\n";                          // 12
    const ModelsStyling s = StyleModelsText(text);
    EXPECT_EQ(styleAt(s, text, "MODEL m"), msKeyword);
    EXPECT_EQ(styleAt(s, text, "-- note", 3), msComment);
    // Offset 4 is the minus sign of the exponent, which must belong to the number and not start a
    // symbol or comment.
    EXPECT_EQ(styleAt(s, text, "2.5e-3", 4), msNumber);
    EXPECT_EQ(styleAt(s, text, "{dflt"), msSymbol);
    EXPECT_EQ(styleAt(s, text, "dflt"), msKeyword);
    EXPECT_EQ(styleAt(s, text, "exec inside"), msComment);
    EXPECT_EQ(styleAt(s, text, "sqrt"), msFunction);
    EXPECT_EQ(styleAt(s, text, "'a-b'", 2), msQuote);
    EXPECT_EQ(styleAt(s, text, "\"q\"", 1), msQuote);
    EXPECT_EQ(styleAt(s, text, "y:=1", 0), msDisabled);
    // The disabled stretch runs on over the line end until $ENABLE; ENDEXEC after it is a keyword
    // again.
    EXPECT_EQ(styleAt(s, text, "z $ENABLE"), msDisabled);
    EXPECT_EQ(styleAt(s, text, "ENDEXEC"), msKeyword);
    EXPECT_EQ(styleAt(s, text, "y:=sqrt"), msDefault);

    // Depth at each line's start: the comment block and the one-line if
    // open and close; for .. endfor spans two lines.
    const std::vector<int> expectedLevels{0, 1, 1, 2, 1, 2, 2, 3, 3, 2, 2, 2, 1, 0};
    EXPECT_EQ(s.FoldLevels, expectedLevels);
    EXPECT_TRUE(s.FoldHeaders.at(0));
    EXPECT_TRUE(s.FoldHeaders.at(2));
    EXPECT_FALSE(s.FoldHeaders.at(5));
    EXPECT_TRUE(s.FoldHeaders.at(6));
    EXPECT_FALSE(s.FoldHeaders.at(7));
}
