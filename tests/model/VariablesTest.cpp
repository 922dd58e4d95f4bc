/*
 * Checks how a TVariables table is read from definition text, checked for faults, evaluated,
 * edited and written back. Each fixture joins a table to a scripted user interface and a stub
 * owner, so answers to dialogs are queued before the call that asks for them, and the questions
 * shown are examined afterwards. Text goes in through SetText and reaches the table through
 * ParseText or Evaluate; GetText then shows what edits did to it. Variables are numbered from 1,
 * while text lines are numbered from 0, and many of the expected numbers depend on that
 * difference.
 */
#include "services/ScriptedUiServices.h"
#include "model/Variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace variables_test {

using namespace rz;

namespace {

// Supplies the table with as little as it can: the result directory does not exist and no attached
// file is ever found, so expressions get nothing from outside. A test fills refs to say which
// variable names must be defined.
class TestOwner : public VariablesOwner {
public:
    void addRunMessage(const QString& line) override { messages << line; }
    QString ResultDir() const override { return QStringLiteral("/nonexistent/"); }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return refs; }
    QStringList messages;
    QStringList refs;
};

// Stands in for the script editor. Tests set text_ directly and read it back to see what
// validation wrote. Marks pile up until clearErrorMarks empties them, so one editor can serve
// several runs and still show whether old marks were removed.
class TestEditor : public VariablesEditor {
public:
    QString text() const override { return text_; }
    void setText(const QString& t) override { text_ = t; }
    void clearErrorMarks() override { marks.clear(); }
    void markErrorLine(int line) override { marks << line; }
    QString text_;
    QList<int> marks;
};

struct Fixture {
    ScriptedUiServices ui;
    TestOwner owner;
    // Built from ui and owner, so it must stay declared after them; it is then also destroyed
    // before them.
    TVariables vars{ui, &owner, 0};
    // Goes through Latin-1, so text with characters outside that range has to be given to SetText
    // as a QString instead.
    void load(const char* text)
    {
        vars.SetText(QString::fromLatin1(text));
        vars.ParseText();
    }
};

} // namespace

TEST(Variables, TextLinesCommentsAndNames)
{
    Fixture f;
    f.load("X = 1 % note\r\nY = 2 /* note */\n/* start\nZ=3\nend */ w = 4*x\nNOEQUALS\n\n% A=1\n");
    ASSERT_EQ(f.vars.Count(), 3);
    EXPECT_EQ(f.vars.GetName(1), QStringLiteral("X"));
    EXPECT_EQ(f.vars.GetExpression(1), QStringLiteral("1"));
    EXPECT_EQ(f.vars.GetName(2), QStringLiteral("Y"));
    EXPECT_EQ(f.vars.GetExpression(2), QStringLiteral("2"));
    EXPECT_EQ(f.vars.GetName(3), QStringLiteral("W"));
    EXPECT_EQ(f.vars.GetExpression(3), QStringLiteral("4*X"));
    EXPECT_EQ(f.vars.GetLineIndex(3), 4);
    // Mixed line breaks come back as CR LF, one for each of the eight lines, including the blank
    // and comment lines.
    EXPECT_EQ(f.vars.GetText().count(QStringLiteral("\r\n")), 8);

    // The same text in other letter case is no change.
    int changes = 0;
    f.vars.OnChange = [&](TVariables&) { ++changes; };
    f.vars.SetText(f.vars.GetText().toLower());
    EXPECT_EQ(changes, 0);
    f.vars.SetText(QStringLiteral("A=1"));
    EXPECT_EQ(changes, 1);
    // The text does differ this time, so the count staying at 1 shows that the lock holds back the
    // callback.
    f.vars.LockChange = true;
    f.vars.SetText(QStringLiteral("A=2"));
    EXPECT_EQ(changes, 1);
}

TEST(Variables, NameRules)
{
    // Blanks at either end make a name invalid rather than being trimmed, and a letter outside
    // ASCII is refused too.
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{"_a1", true}, {"Abc_9", true}, {"9a", false}, {"a b", false}, {" a", false},
                 {"a ", false}, {"", false},     {"a-b", false}, {"ä", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TVariables::IsValidName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

TEST(Variables, CheckFindsIllegalCircularAndDuplicateNames)
{
    // Index is the number of the faulty variable, or 0 with an empty message when all is well. A=1
    // followed by A=A+1 shows what the parser setting changes: without it the second A is a
    // duplicate, with it the line may build on the A above. Standing alone, A=A+1 is circular
    // either way.
    struct Case {
        const char* text;
        bool useParser;
        int index;
        const char* message;
    } cases[] = {
        {"A=1\nB-1=2\n", false, 2, "Illegal character(s) in variable \"B-1\"."},
        {"A=A+1\n", false, 1, "Circular variable reference (A) in value \"A+1\"."},
        {"A=A+1\n", true, 1, "Circular variable reference (A) in value \"A+1\"."},
        {"A=1\nA=A+1\n", false, 2, "Duplicate variable name \"A\"."},
        {"A=1\nA=A+1\n", true, 0, ""},
        {"AB=1\nA=AB+1\n", false, 0, ""},                 // not a whole word
        {"A=@[A,2]\n", false, 0, ""},                      // special forms may name themselves
        {"A=SERIALIZE(A)\n", false, 0, ""},
        {"A=1\nB=2\n", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        f.vars.SetUseParser(c.useParser);
        f.load(c.text);
        QString msg;
        EXPECT_EQ(f.vars.Check(msg), c.index);
        EXPECT_EQ(msg.toStdString(), c.message);
    }
}

TEST(Variables, LookUpOrderAndCompatibilityQuestion)
{
    {
        Fixture f;
        f.load("A=3\nB=A*2\n");
        f.vars.Evaluate(1, true, -1, -1);
        EXPECT_EQ(f.vars.GetValue(2), 6);
        EXPECT_TRUE(f.ui.questions().isEmpty());
    }
    {  // No: A is taken as 1.0, with the information
        Fixture f;
        f.load("B=A*2\nA=3\n");
        // One answer is enough for the two dialogs: the first asks yes or no, the second merely
        // informs.
        f.ui.queueResult(ModalResult::No);
        f.vars.Evaluate(1, true, -1, -1);
        EXPECT_EQ(f.vars.GetValue(1), 2);
        EXPECT_FALSE(f.vars.CompatibilityMode());
        ASSERT_EQ(f.ui.questions().size(), 2);
        EXPECT_EQ(f.ui.questions()[0].text,
                  QStringLiteral("Variable A not found!\nSwitch to < v7.3 compatibility mode and search entire list?"));
        EXPECT_EQ(f.ui.questions()[0].buttons, mbYesNo);
        EXPECT_EQ(f.ui.questions()[1].text,
                  QStringLiteral("Variable A not found!\nValue returned as 1.0. Make sure to update this later."));
        EXPECT_EQ(f.ui.questions()[1].type, DlgType::Information);
    }
    {  // Yes: the whole list is searched, A still holds its value from before
        Fixture f;
        f.load("B=A*2\nA=3\n");
        f.ui.queueResult(ModalResult::Yes);
        f.vars.Evaluate(1, true, -1, -1);
        // The first pass reaches B before A has been computed, so B is 0*2. A becomes 3 later in
        // that pass, and the second pass gives 3*2 = 6. The mode stays on, so the question is not
        // asked again.
        EXPECT_EQ(f.vars.GetValue(1), 0);
        EXPECT_TRUE(f.vars.CompatibilityMode());
        f.vars.Evaluate(1, true, -1, -1);
        EXPECT_EQ(f.vars.GetValue(1), 6);
        EXPECT_EQ(f.ui.questions().size(), 1);
    }
    {  // a later definition takes over for the lines below it
        Fixture f;
        f.vars.SetUseParser(true);
        f.load("A=1\nB=A\nA=A+1\nC=A*10\n");
        f.vars.Evaluate(1, true, -1, -1);
        // B takes the first A, 1; the second A is 1+1 = 2; C uses that one, 2*10 = 20. Looking up
        // by name from outside finds the last definition, number 3.
        EXPECT_EQ(f.vars.GetValue(2), 1);
        EXPECT_EQ(f.vars.GetValue(3), 2);
        EXPECT_EQ(f.vars.GetValue(4), 20);
        EXPECT_EQ(f.vars.IndexOf(QStringLiteral("a")), 3);
        EXPECT_EQ(f.vars.ValueOf(QStringLiteral("a")), 2);
        EXPECT_EQ(f.vars.ValueUpToCurrent(QStringLiteral("A")), 2);
        // Unlike IndexOf and ValueOf, this lookup does not raise the letter case, so a lower-case
        // name finds nothing and gives 0.
        EXPECT_EQ(f.vars.ValueUpToCurrent(QStringLiteral("a")), 0);
    }
}

TEST(Variables, EvaluateExpressionSeesEveryVariableAndNeverAsks)
{
    Fixture f;
    f.load("A=2\nB=3\n");
    f.vars.Evaluate(4, false, -1, 1);  // only A is computed
    double v = -1;
    EXPECT_TRUE(f.vars.EvaluateExpression(QStringLiteral("A*10+B+KNT"), v, 1));
    // A gives 2*10, B has not been computed and counts as 0, and KNT is still the 4 given to
    // Evaluate although 1 is passed here. The 9 passed below does take effect.
    EXPECT_EQ(v, 20 + 0 + 4);
    EXPECT_TRUE(f.vars.EvaluateExpression(QStringLiteral("KNT"), v, 9));
    EXPECT_EQ(v, 9);
    EXPECT_FALSE(f.vars.EvaluateExpression(QStringLiteral("A*"), v, 1));
    // A failed expression overwrites the 9 left by the call before with 0, so callers must look at
    // the return value to tell failure from a true zero. A division by zero is thrown instead of
    // being returned as false.
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(f.ui.questions().isEmpty());
    EXPECT_THROW(f.vars.EvaluateExpression(QStringLiteral("1/0"), v, 1), EbcMathError);
}

TEST(Variables, TableOperations)
{
    Fixture f;
    f.load("A=1\nB=2\n");
    EXPECT_TRUE(std::isnan(f.vars.GetValue(0)));
    EXPECT_TRUE(std::isnan(f.vars.GetValue(f.vars.Capacity() + 1)));
    EXPECT_TRUE(f.vars.GetName(0).isEmpty());
    // Number 3 is past the two variables but within the capacity, so the write is ignored and
    // reading gives 0; NaN is kept for numbers outside the capacity.
    f.vars.SetValue(3, 5);
    f.vars.SetValue(0, 5);
    EXPECT_EQ(f.vars.GetValue(3), 0);

    // The name exists already, whatever its letter case: its number comes back and its expression
    // stays 2, not 9, as the text below shows.
    EXPECT_EQ(f.vars.AddVariable(QStringLiteral("b"), QStringLiteral("9"), false), 2);
    EXPECT_EQ(f.vars.AddVariable(QStringLiteral("c"), QStringLiteral("b+1"), false), 3);
    EXPECT_EQ(f.vars.GetName(3), QStringLiteral("C"));
    EXPECT_EQ(f.vars.GetExpression(3), QStringLiteral("b+1"));
    // A variable taken over from another text keeps its line, comment and
    // all; a line that opens a block comment gives the plain definition.
    f.vars.AddFromText(QStringLiteral("A=100\nD=4 % new\nE=5 /* block\n */\n"));
    EXPECT_EQ(f.vars.Count(), 5);
    EXPECT_EQ(f.vars.GetText(), QStringLiteral("A=1\r\nB=2\r\nC=b+1\r\nD=4 % new\r\nE=5\r\n"));

    f.vars.ParseText();
    // The text keeps the letter case as typed while the table answers in upper case. The comment
    // on D's line survives because that line is not touched.
    f.vars.SetExpression(2, QStringLiteral("7*a"));
    EXPECT_EQ(f.vars.GetExpression(2), QStringLiteral("7*A"));
    EXPECT_EQ(f.vars.GetExpression(4), QStringLiteral("4"));
    EXPECT_EQ(f.vars.GetText(), QStringLiteral("A=1\r\nB=7*a\r\nC=b+1\r\nD=4 % new\r\nE=5\r\n"));
    // An empty expression removes the variable's line from the text.
    f.vars.SetExpression(3, QString());
    EXPECT_EQ(f.vars.GetText(), QStringLiteral("A=1\r\nB=7*a\r\nD=4 % new\r\nE=5\r\n"));

    f.load("% comment\nX = 1 /* c */\n");
    // Writes the text anew from the table, so comment lines, trailing comments and blanks around
    // the equals sign are lost.
    f.vars.RebuildText();
    EXPECT_EQ(f.vars.GetText(), QStringLiteral("X=1\r\n"));

    Fixture g;
    f.vars.SetNumSim(5);
    f.vars.SetUseParser(true);
    f.vars.IOPCVP = 3;
    g.vars.Assign(f.vars);
    EXPECT_EQ(g.vars.NumSim(), 5);
    EXPECT_TRUE(g.vars.UseParser());
    EXPECT_EQ(g.vars.IOPCVP, 3);
    EXPECT_EQ(g.vars.Count(), 1);
    // The copy takes over the settings and the variables but still has to be evaluated; an empty
    // table, as after Clear, counts as evaluated.
    EXPECT_FALSE(g.vars.IsEvaluated());
    g.vars.Clear();
    EXPECT_EQ(g.vars.Count(), 0);
    EXPECT_TRUE(g.vars.IsEvaluated());
}

TEST(Variables, ValidateScriptAsksForMissingReferencesAndMarksFaults)
{
    Fixture f;
    f.owner.refs = {QStringLiteral("rload"), QStringLiteral("A"), QStringLiteral("RLOAD"), QStringLiteral("CAP")};
    TestEditor ed;
    ed.text_ = QStringLiteral("A=1\n");
    // Answers are used in the order of the prompts, and CAP is asked first although it stands last
    // in refs. A is defined already, and rload and RLOAD are one name, so two prompts are
    // expected. The empty answer adds no line for CAP.
    f.ui.queueInput(QString());  // CAP: cancelled
    f.ui.queueInput(QStringLiteral("A*5"));
    bool modified = false;
    EXPECT_FALSE(f.vars.ValidateScript(ed, true, modified));
    EXPECT_TRUE(modified);
    ASSERT_EQ(f.ui.questions().size(), 2);
    EXPECT_EQ(f.ui.questions()[0].text, QStringLiteral("Required variable not defined!"));
    EXPECT_EQ(f.ui.questions()[0].prompt, QStringLiteral("Specify new expression for CAP"));
    EXPECT_EQ(f.ui.questions()[1].prompt, QStringLiteral("Specify new expression for rload"));
    EXPECT_EQ(ed.text_, QStringLiteral("A=1\r\nRLOAD=A*5\r\n"));
    // Validation has evaluated the new line as well: A*5 with A=1.
    EXPECT_EQ(f.vars.ValueOf(QStringLiteral("RLOAD")), 5);

    // A faulty line is marked and reported.
    Fixture g;
    ed.text_ = QStringLiteral("A=1\n% c\nB=A+\n");
    EXPECT_FALSE(g.vars.ValidateScript(ed, false, modified));
    EXPECT_EQ(ed.marks, QList<int>{2});
    ASSERT_EQ(g.ui.questions().size(), 1);
    EXPECT_EQ(g.ui.questions()[0].text, QStringLiteral("Sub expression <> in <A+> is not valid."));

    ed.text_ = QStringLiteral("A=1\nA=2\n");
    Fixture h;
    EXPECT_FALSE(h.vars.ValidateScript(ed, false, modified));
    // The duplicate is marked at its second definition. The 2 from the run before is gone, so
    // marks are cleared at each validation.
    EXPECT_EQ(ed.marks, QList<int>{1});
    ed.text_ = QStringLiteral("A=1\nB=A\n");
    Fixture k;
    EXPECT_TRUE(k.vars.ValidateScript(ed, false, modified));
    EXPECT_TRUE(ed.marks.isEmpty());
}

// Where each definition lies in the text, whatever cuts or surrounds it:
// comments around and inside it, every line break, blanks of any kind, names
// whose upper case is longer or plain ASCII.
TEST(Variables, DefinitionsAreReadWhereverTheyLie)
{
    struct Def {
        const char16_t* name;
        const char16_t* expression;
        int line;
    };
    struct Case {
        const char16_t* text;
        std::vector<Def> defs;
    } cases[] = {
        {u"A /* c */ = 1\n", {{u"A", u"1", 0}}},
        {u"e = f/*x*/+1\n", {{u"E", u"F+1", 0}}},
        {u"X=1 /* open\nmid=2\n */ B = 5 % 2\n", {{u"X", u"1", 0}, {u"B", u"5 % 2", 2}}},
        {u"C = 4 % note /* no block\nD=5\n", {{u"C", u"4", 0}, {u"D", u"5", 1}}},
        {u"/* a */ G=7\n", {{u"G", u"7", 0}}},
        {u"A=1\rB=2\n\nC=3", {{u"A", u"1", 0}, {u"B", u"2", 1}, {u"C", u"3", 3}}},
        {u"\u00A0 k\u00A0= 2*kk \t\r\n", {{u"K", u"2*KK", 0}}},
        {u"\u00DF=2\n\u0131=3\n", {{u"SS", u"2", 0}, {u"I", u"3", 1}}},
        {u"=4\nQ==1\n", {{u"", u"4", 0}, {u"Q", u"=1", 1}}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        Fixture f;
        // Not done through load, whose Latin-1 conversion would spoil names such as the dotless i.
        f.vars.SetText(text);
        f.vars.ParseText();
        ASSERT_EQ(f.vars.Count(), int(c.defs.size()));
        for (int i = 1; i <= f.vars.Count(); ++i) {
            const Def& d = c.defs[size_t(i - 1)];
            EXPECT_EQ(f.vars.GetName(i), QString::fromUtf16(d.name)) << i;
            EXPECT_EQ(f.vars.GetExpression(i), QString::fromUtf16(d.expression)) << i;
            EXPECT_EQ(f.vars.GetLineIndex(i), d.line) << i;
            EXPECT_EQ(f.vars.IndexOf(QString::fromUtf16(d.name).toLower()), i) << i;
        }
        EXPECT_TRUE(f.vars.GetName(f.vars.Count() + 1).isEmpty());
        EXPECT_TRUE(f.vars.GetExpression(f.vars.Count() + 1).isEmpty());
    }

    // Names are found with their upper case: the one that grows when raised
    // and the one that turns ASCII.
    Fixture f;
    f.vars.SetText(QString::fromUtf16(u"\u00DF=2\n\u0131=3\nY=SS+I\n"));
    // Evaluate is called without ParseText and still sees the new text. Y is SS+I = 2+3.
    f.vars.Evaluate(1, false, -1, -1);
    EXPECT_EQ(f.vars.GetValue(3), 5);
    EXPECT_TRUE(f.ui.questions().isEmpty());
}

// The table reads the text it was parsed from: a new text changes nothing
// until it is parsed, and what was added or changed is kept apart from both.
TEST(Variables, TheTableFollowsTheTextWhenParsed)
{
    Fixture f;
    f.load("A=1\nB=2 % two\n");
    f.vars.SetText(QStringLiteral("Q=9\n"));
    EXPECT_EQ(f.vars.GetName(1), QStringLiteral("A"));
    EXPECT_EQ(f.vars.GetExpression(2), QStringLiteral("2"));
    f.vars.ParseText();
    EXPECT_EQ(f.vars.Count(), 1);
    EXPECT_EQ(f.vars.GetName(1), QStringLiteral("Q"));
    EXPECT_TRUE(f.vars.GetName(2).isEmpty());

    // Added to a text without a final line break, in the letter case given.
    f.vars.SetText(QStringLiteral("A=1"));
    f.vars.ParseText();
    EXPECT_EQ(f.vars.AddVariable(QStringLiteral("b"), QStringLiteral("a*2"), false), 2);
    EXPECT_EQ(f.vars.GetText(), QStringLiteral("A=1\r\nB=a*2\r\n"));
    EXPECT_EQ(f.vars.GetName(2), QStringLiteral("B"));
    EXPECT_EQ(f.vars.GetExpression(2), QStringLiteral("a*2"));

    // Every line break stays a line: the changed line is the Variable's own.
    f.load("A=1\rB=2\n\nC=3 % c\n");
    f.vars.SetExpression(3, QStringLiteral("x+1"));
    EXPECT_EQ(f.vars.GetText(), QStringLiteral("A=1\r\nB=2\r\n\r\nC=x+1\r\n"));
    EXPECT_EQ(f.vars.GetExpression(3), QStringLiteral("X+1"));
    f.vars.SetExpression(2, QString());
    EXPECT_EQ(f.vars.GetText(), QStringLiteral("A=1\r\n\r\nC=x+1\r\n"));
    // B's line has left the text, but the table keeps its places until the next parse, so C is
    // still number 3.
    EXPECT_EQ(f.vars.GetName(3), QStringLiteral("C"));

    // Values, changes and faults belong to the places of the table.
    f.load("A=1\nB=A+\nC=A*3\n");
    f.vars.Evaluate(1, false, -1, -1);
    EXPECT_FALSE(f.vars.GetError(2).isEmpty());
    EXPECT_TRUE(f.vars.IsChanged(3));
    f.vars.ParseText();
    // Parsing again keeps the values and faults held at each place; Evaluate is what renews them.
    EXPECT_EQ(f.vars.GetValue(3), 3);
    EXPECT_FALSE(f.vars.GetFault(2).isEmpty());
    f.vars.SetText(QStringLiteral("A=1\nB=A+1\nC=A*3\n"));
    f.vars.Evaluate(1, false, -1, -1);
    EXPECT_TRUE(f.vars.GetError(2).isEmpty());
    EXPECT_EQ(f.vars.GetValue(2), 2);
    // C comes out as 1*3 again, the value it held before, so it does not count as changed.
    EXPECT_FALSE(f.vars.IsChanged(3));
}

}  // namespace variables_test
