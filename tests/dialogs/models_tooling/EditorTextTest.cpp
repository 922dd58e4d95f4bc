// The MODELS editor's text operations.
#include "dialogs/models/ModelEditorLogic.h"

#include <gtest/gtest.h>

using namespace rz;

TEST(ModelsTooling, RenameModelKeepsTheComment)
{
    QStringList l{QStringLiteral("MODEL abc -- filter"), QStringLiteral("INPUT u")};
    EXPECT_TRUE(ModelEditorText::RenameModel(l, QStringLiteral("lowpass")));
    EXPECT_EQ(l.first(), QStringLiteral("MODEL lowpass -- filter"));
}

TEST(ModelsTooling, RenameModelPassesOverCommentsThatMentionAModel)
{
    QStringList l{QStringLiteral("-- this model is old"), QStringLiteral("  model abc"), QStringLiteral("ENDMODEL")};
    EXPECT_TRUE(ModelEditorText::RenameModel(l, QStringLiteral("new")));
    EXPECT_EQ(l, (QStringList{QStringLiteral("-- this model is old"), QStringLiteral("MODEL new"), QStringLiteral("ENDMODEL")}));
    QStringList none{QStringLiteral("-- a model"), QStringLiteral("MODELS")};
    EXPECT_FALSE(ModelEditorText::RenameModel(none, QStringLiteral("x")));
    EXPECT_EQ(none.last(), QStringLiteral("MODELS"));
}

TEST(ModelsTooling, InsertCallWithAndWithoutSelection)
{
    QStringList l{QStringLiteral("y:=a+b")};
    ModelEditorText::InsertCall(l, {0, 3}, {0, 6}, true, QStringLiteral("sqrt"), QStringLiteral("(x)"));
    EXPECT_EQ(l.first(), QStringLiteral("y:=sqrt(a+b)"));
    QStringList m{QStringLiteral("y:=")};
    ModelEditorText::InsertCall(m, {0, 3}, {0, 3}, false, QStringLiteral("sqrt"), QStringLiteral("(x)"));
    EXPECT_EQ(m.first(), QStringLiteral("y:=sqrt(x)"));
}

TEST(ModelsTooling, IntegralLeavesTheReminderAbove)
{
    QStringList l{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                  QString()};
    QString text, reminder;
    ASSERT_TRUE(ModelEditorText::CalculusText(QStringLiteral("integral"), text, reminder));
    ModelEditorText::InsertWithReminder(l, {5, 0}, text, reminder);
    EXPECT_EQ(l.at(5), reminder);
    EXPECT_EQ(l.at(6), QStringLiteral("y:= integral(x)"));
    EXPECT_TRUE(reminder.startsWith(QStringLiteral("-- remember to add \"histdef(integral(x)):=value\"")));
}

TEST(ModelsTooling, IfElseStandsAtTheCaretColumn)
{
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
