/*
 * Checks how TVariables turns lines of the form NAME=expression into values for a simulation
 * number KNT, and into names and expressions for the deck. Fixture joins it to a scripted user
 * interface, which gives queued answers and records questions, and to an owner that supplies the
 * result folder, attached files and a message list. A test sets the text, evaluates rising KNT and
 * reads back values, errors and questions. Values and an Abort answer last from one call to the
 * next, so the order of calls matters. The last two tests run the rz-vars program and read its
 * output.
 */
#include "services/ScriptedUiServices.h"
#include "model/Variables.h"
#include "tests/support/TestFiles.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace variables_eval_test {

using namespace rz;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

class TestOwner : public VariablesOwner {
public:
    void addRunMessage(const QString& line) override { messages << line; }
    QString ResultDir() const override { return dir; }
    // Names are compared without regard to case and the first match wins. Without a match, content
    // is left as it was.
    bool attachedFileContent(const QString& name, QString& content) const override
    {
        for (auto& [n, c] : attached)
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                content = c;
                return true;
            }
        return false;
    }
    QStringList variableReferenceNames() const override { return {}; }
    QStringList messages;
    // The default folder does not exist, so a test that reads files by relative name has to set
    // dir before it evaluates.
    QString dir = QStringLiteral("/nonexistent/");
    std::vector<std::pair<QString, QString>> attached;
};

// The order of the members matters: vars is built from ui and owner, so both must be declared
// before it. Destruction runs the other way and takes vars first.
struct Fixture {
    ScriptedUiServices ui;
    TestOwner owner;
    TVariables vars{ui, &owner, 0};
    explicit Fixture(const QString& text, int numSim = 1)
    {
        vars.SetText(text);
        vars.SetNumSim(numSim);
    }
    // The values of Variable i over KNT = 1 .. n.
    std::vector<double> series(int i, int n)
    {
        // One TVariables goes through the whole series without a reset, so a value kept from an
        // earlier simulation shows in the result. The index i counts from 1.
        std::vector<double> out;
        for (int k = 1; k <= n; ++k) {
            vars.Evaluate(k, true, -1, -1);
            out.push_back(vars.GetValue(i));
        }
        return out;
    }
};

using V = std::vector<double>;

} // namespace

TEST(VariablesEval, SweepsAndListsOverSeveralSimulations)
{
    // A list shorter than the series repeats its last value, and the entry x reads as 0. @POW with
    // exponent 2 gives 10 * 0.5^2 = 2.5 halfway. @EXP with 2 makes the second step twice the
    // first, 10/3 and then 20/3, while 1 makes the steps equal.
    struct Case {
        const char* expression;
        int numSim;
        V values;
    } cases[] = {
        {"@[1,2,3]", 5, {1, 2, 3, 3, 3}},
        {"@[ 1 2.5, x ]", 3, {1, 2.5, 0}},
        {"@LIN,0,10", 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"@LIN,0,10", 1, {7}},  // kept
        {"@LOG,1,100", 3, {1, 10, 100}},
        {"@POW,0,10,2", 3, {0, 2.5, 10}},
        {"@EXP,0,10,2", 3, {0, 10.0 / 3, 10}},
        {"@EXP,0,10,1", 3, {0, 5, 10}},  // the linear limit
        {"@EXP 0 10 e", 2, {0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Fixture f(QStringLiteral("K=7\nX=") + QString::fromLatin1(c.expression) + QStringLiteral("\n"), c.numSim);
        f.vars.ParseText();
        // X is Variable 2. Its preset 7 is the value that @LIN over a single simulation must leave
        // standing.
        f.vars.SetValue(2, 7);
        const V got = f.series(2, static_cast<int>(c.values.size()));
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.values[k], 1e-12) << "KNT=" << k + 1;
        EXPECT_TRUE(f.ui.questions().isEmpty());
    }
}

// A bad selector must leave its message with the Variable, mark the evaluation as incomplete and
// show the error to the user, while the Variable after it still gets its value. A valid text given
// to the same object then clears all of that.
TEST(VariablesEval, FormErrorsAreCollectedAndLaterSuccessClearsThem)
{
    struct Case {
        const char* expression;
        const char* message;
    } cases[] = {
        {"@[]", "The list of values is empty"},
        {"@LIN,A,2", "'A' is not a valid floating point value"},
        {"@LOG,0,10", "@LOG needs bounds above zero"},
        {"@LOG,-1,10", "@LOG needs bounds above zero"},
        {"@FILE,X.TXT,Q", "'Q' is not a valid integer value"},
        {"@FILE,X.TXT,0", "Column 0 is not valid"},
        {"@POW,0,1,-1", "Floating point overflow"},
        // A selector short of an argument, or an "@" that begins none, kept
        // the value for every simulation without a word.
        {"@LIN,0", "a KNT selector is written \"@LIN min max\", its arguments after the keyword separated by "
                   "blanks or commas"},
        {"@LOG,1", "a KNT selector is written \"@LOG min max\", its arguments after the keyword separated by "
                   "blanks or commas"},
        {"@POW,0,10", "a KNT selector is written \"@POW min max p\", its arguments after the keyword separated "
                      "by blanks or commas"},
        {"@NONE", "an \"@\" begins a KNT selector: @[list], @FILE, @FILEA, @LIN, @LOG, @POW or @EXP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Fixture f(QStringLiteral("X=") + QString::fromLatin1(c.expression) + QStringLiteral("\nY=2\n"), 3);
        f.vars.Evaluate(1, true, -1, -1);
        EXPECT_EQ(f.vars.GetError(1).toStdString(), c.message);
        EXPECT_FALSE(f.vars.IsEvaluated());
        EXPECT_EQ(f.vars.GetValue(2), 2);  // the others go on
        // An empty list would make back() below invalid, so the test stops here in that case.
        ASSERT_FALSE(f.ui.questions().isEmpty());
        // The shown text quotes the expression in upper case and ends in a line break: "Error in
        // @LIN,A,2 :", the message, then CR and LF.
        EXPECT_EQ(f.ui.questions().back().text.toStdString(),
                  "Error in " + QString::fromLatin1(c.expression).toUpper().toStdString() + " :" + c.message + "\r\n");
        f.vars.SetText(QStringLiteral("X=1\nY=2\n"));
        f.vars.Evaluate(1, true, -1, -1);
        EXPECT_TRUE(f.vars.GetError(1).isEmpty());
        EXPECT_TRUE(f.vars.IsEvaluated());
    }
}

TEST(VariablesEval, NulInsideAListIsAnErrorNotAnEndlessLoop)
{
    // The NUL is joined on as a QChar, so it stands as a real character inside the text, once in a
    // bracketed list and once among selector arguments.
    for (const QString& x : {QStringLiteral("@[1") + QChar(0) + QStringLiteral("]"),
                            QStringLiteral("@LIN,1") + QChar(0) + QStringLiteral(",2")}) {
        Fixture f(QStringLiteral("A=") + x + QStringLiteral("\n"), 3);
        f.vars.Evaluate(1, true, -1, -1);
        EXPECT_FALSE(f.vars.IsEvaluated());
        ASSERT_EQ(f.ui.questions().size(), 1);
        // Just the start of the shown text is compared here; the reason itself is checked in full
        // through GetError.
        EXPECT_TRUE(f.ui.questions()[0].text.startsWith(QStringLiteral("Error in @"))) << f.ui.questions()[0].text.toStdString();
        EXPECT_EQ(f.vars.GetError(1), QStringLiteral("A NUL character is not valid in a list"));
    }
}

// The faulty C is Variable 3 and gets no line among the run messages, but the Variables after it
// are still evaluated. B shows the number format: 0.1**2 * 1E22 is written as 1E20. A true
// comparison such as E gives 1.
TEST(VariablesEval, ParserErrorsRunMessagesAndFortranForms)
{
    Fixture f(QStringLiteral("A=0.1\nB=A**2*1E22\nC=A+\nD=1E-7\nE=2 .GT. 1\nF=SEQ6(7)\nG=123456.789\n"));
    f.vars.SetUseParser(true);
    f.vars.Evaluate(1, true, -1, -1);
    EXPECT_EQ(f.owner.messages, (QStringList{"Variables KNT=1:", "A=0.1", "B=1E20", "D=1E-7", "E=1", "F=1",
                                             "G=123456.789"}));
    ASSERT_EQ(f.ui.questions().size(), 1);
    EXPECT_EQ(f.ui.questions()[0].text, QStringLiteral("Parser error A+ :Sub expression <> in <A+> is not valid.\r\n"));
    EXPECT_EQ(f.vars.GetError(3), QStringLiteral("Sub expression <> in <A+> is not valid."));
    // Without the parser the engine's forms are left to the engine.
    f.vars.SetUseParser(false);
    f.vars.Evaluate(1, false, -1, -1);
    // Variable 5 is E, whose .GT. is understood with the parser on and is an error with it off.
    EXPECT_FALSE(f.vars.GetError(5).isEmpty());
}

TEST(VariablesEval, LineWindowAndOwnerlessVariables)
{
    Fixture f(QStringLiteral("A=1\n% c\nB=2\nC=3\nD=4\n"));
    f.vars.ParseText();
    // The preset -1 shows afterwards which Variables the evaluation did not touch.
    for (int i = 1; i <= 4; ++i)
        f.vars.SetValue(i, -1);
    // The window counts lines of the text, not Variables. The comment line makes no Variable but
    // takes a place, so 2 to 4 covers B and C and leaves out A and D.
    f.vars.Evaluate(1, false, 2, 4);
    EXPECT_EQ((V{f.vars.GetValue(1), f.vars.GetValue(2), f.vars.GetValue(3), f.vars.GetValue(4)}), (V{-1, 2, 3, -1}));

    ScriptedUiServices ui;
    TVariables plain(ui, nullptr, 0);
    plain.SetText(QStringLiteral("A=1\nB=2\n"));
    EXPECT_TRUE(plain.Evaluate(1, true, -1, -1));
    EXPECT_EQ(plain.Count(), 2);
    // Without an owner the call reports success and both Variables are counted, yet A stays at 0
    // although the text says 1.
    EXPECT_EQ(plain.GetValue(1), 0);
}

TEST(VariablesEval, TextFilesByLineAndColumn)
{
    TempDir tmp;
    // The lines mix commas, blanks and both together as separators, and just the third has a third
    // column.
    writeFile(tmp / "data.txt", "1, 10\r\n2 20\r\n3,30,300\r\n");
    // The file is named in four ways: relative with other capitals, with a column, as a quoted
    // full path, and with backslashes. A and D name no column and get the first.
    Fixture f(QStringLiteral("A=@FILE, Data.TXT\nB=@FILE,data.txt,2\nC=@file,\"") +
                  QString::fromStdString((tmp / "DATA.txt").string()) + QStringLiteral("\",3\nD=@FILE ") +
                  QString::fromStdString((tmp / "Data.txt").string()).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                  QStringLiteral("\n"),
              5);
    f.owner.dir = QString::fromStdString(tmp.path().string()) + QStringLiteral("/");
    f.ui.queueResult(ModalResult::Yes);  // C, line 1: use the last column
    f.ui.queueResult(ModalResult::YesToAll);
    V a, b, c, d;
    // The file has three lines, so simulations 4 and 5 repeat the values of the last one.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_TRUE(f.vars.Evaluate(k, true, -1, -1));
        d.push_back(f.vars.GetValue(4));
        a.push_back(f.vars.GetValue(1));
        b.push_back(f.vars.GetValue(2));
        c.push_back(f.vars.GetValue(3));
    }
    EXPECT_EQ(a, (V{1, 2, 3, 3, 3}));
    EXPECT_EQ(d, a);  // backslashes separate folders too
    EXPECT_EQ(b, (V{10, 20, 30, 30, 30}));
    EXPECT_EQ(c, (V{10, 20, 300, 300, 300}));
    // KNT=1 asks once (Yes), KNT=2 asks again for line 1 (YesToAll), then never.
    ASSERT_EQ(f.ui.questions().size(), 2);
    EXPECT_EQ(f.ui.questions()[0].text,
              QStringLiteral("Column 3 referenced, but file contains only 2\nUse last column instead?"));
    EXPECT_EQ(f.ui.questions()[0].buttons, mbYes | mbAbort | mbYesToAll);
}

TEST(VariablesEval, AbortAtTheColumnQuestionReportsFailure)
{
    TempDir tmp;
    writeFile(tmp / "d.txt", "1,1\n2\n");
    Fixture f(QStringLiteral("A=5\nB=@FILE,d.txt,2\nC=A*2\n"), 3);
    f.owner.dir = QString::fromStdString(tmp.path().string()) + QStringLiteral("/");
    // KNT=1 needs just the first line, which has both columns, so no question comes up yet. C
    // becomes 5 * 2 = 10.
    EXPECT_TRUE(f.vars.Evaluate(1, true, -1, -1));
    EXPECT_EQ(f.vars.GetValue(3), 10);
    f.vars.SetText(QStringLiteral("A=6\nB=@FILE,d.txt,2\nC=A*2\n"));
    f.ui.queueResult(ModalResult::Abort);
    EXPECT_FALSE(f.vars.Evaluate(2, true, -1, -1));
    EXPECT_FALSE(f.vars.IsEvaluated());
    EXPECT_EQ(f.vars.GetValue(1), 6);
    // The old 10 has also outlived SetText, which replaced the text but not the value.
    EXPECT_EQ(f.vars.GetValue(3), 10);  // not reached: keeps its former value
    // The Abort stays in force for the rest of the series, without a question ...
    EXPECT_FALSE(f.vars.Evaluate(3, true, -1, -1));
    EXPECT_EQ(f.ui.questions().size(), 1);
    // ... until a series starts again.
    EXPECT_TRUE(f.vars.Evaluate(1, true, -1, -1));
    EXPECT_EQ(f.vars.GetValue(3), 12);
}

TEST(VariablesEval, MissingAndUnreadableFiles)
{
    TempDir tmp;
    writeFile(tmp / "other.txt", "42\n");
    Fixture f(QStringLiteral("A=@FILE,missing.txt\nB=@FILE,gone.txt\n"), 1);
    f.owner.dir = QString::fromStdString(tmp.path().string()) + QStringLiteral("/");
    // The answers follow the order of the Variables. A takes Yes and then the new file name, which
    // gives 42. B takes No, which leaves it at 0 and ends in the "Can't open" message.
    f.ui.queueResult(ModalResult::Yes);
    f.ui.queueFileName(QString::fromStdString((tmp / "other.txt").string()));
    f.ui.queueResult(ModalResult::No);
    f.vars.Evaluate(1, true, -1, -1);
    EXPECT_EQ(f.vars.GetValue(1), 42);
    EXPECT_EQ(f.vars.GetValue(2), 0);
    const QStringList m = f.ui.messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], QStringLiteral("@FILE ") + f.owner.dir + QStringLiteral("missing.txt does not exist\nSpecify new file?"));
    EXPECT_EQ(f.ui.questions()[1].text, QStringLiteral("Specify a new text file @FILE"));
    EXPECT_EQ(m[2], QStringLiteral("Can't open ") + f.owner.dir + QStringLiteral("gone.txt"));
}

// The attachment is found although its name differs in case, and its last line repeats for the
// third simulation. B names an attachment that does not exist, and its preset 9 falls to 0.
TEST(VariablesEval, AttachedFiles)
{
    Fixture f(QStringLiteral("A=@FILEA,Curve.TXT,2\nB=@FILEA,none.txt\n"), 3);
    f.owner.attached = {{QStringLiteral("curve.txt"), QStringLiteral("1,5\n2,6\n")}};
    f.vars.SetValue(2, 9);
    EXPECT_EQ(f.series(1, 3), (V{5, 6, 6}));
    EXPECT_EQ(f.vars.GetValue(2), 0);
}

TEST(VariablesEval, DeckNamesAndDecimalPoints)
{
    // Names longer than six characters keep their first five and get a sixth that is still free:
    // ABCDEFG becomes ABCDE0 and ABCDEXY becomes ABCDE1. The Variable that is itself called ABCDE0
    // then finds its name taken and becomes ABCDE2.
    Fixture f(QStringLiteral("ABCDEFG=1\nABCDEXY=ABCDEFG*2\nABCDE=3\nABCDE0=ABCDEFG+ABCDE0X\nV1=2*ABCDE0+1E-3\n"));
    f.vars.Evaluate(1, false, -1, -1);
    EXPECT_EQ(f.vars.GetDeckName(1), QStringLiteral("ABCDE0"));
    EXPECT_EQ(f.vars.GetDeckName(2), QStringLiteral("ABCDE1"));
    EXPECT_EQ(f.vars.GetDeckName(3), QStringLiteral("ABCDE"));
    EXPECT_EQ(f.vars.GetDeckName(4), QStringLiteral("ABCDE2"));
    EXPECT_EQ(f.vars.GetDeckExpression(2), QStringLiteral("ABCDE0*2."));
    // The renamed ABCDEFG is not renamed again as the Variable ABCDE0.
    EXPECT_EQ(f.vars.GetDeckExpression(4), QStringLiteral("ABCDE0+ABCDE0X"));
    EXPECT_EQ(f.vars.GetDeckExpression(5), QStringLiteral("2.*ABCDE2+1.E-3"));

    // Past ten long names with one prefix the names stay within six characters.
    QString text;
    // Forty names are more than the 36 that one digit or letter after LONGN can tell apart, so the
    // last ones need another form. The loop below asks just for unique names of at most six
    // characters.
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("LONGNAME%1=%2\n").arg(i).arg(i);
    Fixture g(text);
    g.vars.Evaluate(1, false, -1, -1);
    QSet<QString> seen;
    for (int i = 1; i <= 40; ++i) {
        const QString d = g.vars.GetDeckName(i);
        EXPECT_LE(d.size(), 6);
        EXPECT_FALSE(seen.contains(d)) << d.toStdString();
        seen.insert(d);
    }
    // The sixth character runs through the digits first: the tenth name ends in 9 and the eleventh
    // in A.
    EXPECT_EQ(g.vars.GetDeckName(10), QStringLiteral("LONGN9"));
    EXPECT_EQ(g.vars.GetDeckName(11), QStringLiteral("LONGNA"));

    // Whole numbers in arithmetic get a decimal point. Digits inside a name (A1, X_1), in an
    // exponent or as the argument of SIN do not, while those in plain brackets do. In 1E-3 the
    // point goes before the E.
    struct Case {
        const char* in;
        const char* out;
    } points[] = {{"2*A", "2.*A"},       {"1E-3", "1.E-3"},       {"A1+2", "A1+2."},   {"1.5", "1.5"},
                  {"SIN(2)", "SIN(2)"},  {"(1+2)", "(1.+2.)"},    {"X_1*3", "X_1*3."}, {"1E-5+2", "1.E-5+2."},
                  {"10/4", "10./4."},    {".5*2", ".5*2."}};
    for (const Case& c : points) {
        Fixture h(QStringLiteral("X=") + QString::fromLatin1(c.in) + QStringLiteral("\n"));
        h.vars.Evaluate(1, false, -1, -1);
        EXPECT_EQ(h.vars.GetDeckExpression(1).toStdString(), c.out) << c.in;
    }
}

TEST(VariablesEval, CommandLineToolOnTheExample)
{
    const std::string tool = (testsupport::binaryDir() / "tools" / "rz-vars" / "rz-vars").string();
    const std::string example = (testsupport::sourceDir() / "examples" / "breaker-study.var").string();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({tool, example, "--knt", "1..4"}, &out, false), 0) << out;
    // The lines are looked for anywhere in the output, so other lines and their order are free.
    // The PHASEA value is 30 degrees in radians, 30 * pi / 180.
    for (const char* line : {"Variables KNT=2:\nTCLOSE=0.012\nANGLE=30\n", "Variables KNT=4:\nTCLOSE=0.016\nANGLE=60\n",
                             "PHASEA=0.523598775598299\n", "LOADCURR2=200\n", "Deck names:\n",
                             "LOADPOWER LOADP0=LOADC0 ^ 2 * RLOAD / 1.E3\n", "LOADCURR2 LOADC1=LOADC0 * IF(KNT > 2, 2, 1)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    std::string err;
    // A range that runs backwards must end the program with exit code 2.
    EXPECT_EQ(testsupport::runCommand({tool, example, "--knt", "3..1"}, &err), 2);
}


// Two starts of a program draw different samples, and a study of one law is
// independent of a study of another: the generator is seeded from the clock.
// Each study is one start of the console door, 100 simulations of one law.
TEST(VariablesEval, TwoStartsDrawDifferentSamples)
{
    const std::string tool = (testsupport::binaryDir() / "tools" / "rz-vars" / "rz-vars").string();
    TempDir dir;
    // Writes a study with the single Variable T, runs the program once for 100 simulations and
    // collects the numbers from its "T=" lines. The same file is overwritten for the next law, so
    // the runs must follow one another.
    auto draws = [&](const char* law) {
        const std::filesystem::path file = dir / "study.var";
        writeFile(file, std::string("T=") + law + "\r\n");
        std::string out;
        // An ASSERT cannot be used here because the lambda returns a value. A failed run is
        // therefore stopped by the size checks after the calls, before the loops index 100
        // entries.
        EXPECT_EQ(testsupport::runCommand({tool, file.string(), "--knt", "1..100"}, &out, false), 0) << out;
        std::vector<double> v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("T=", 0) == 0)
                v.push_back(std::stod(line.substr(2)));
        return v;
    };
    const std::vector<double> first = draws("NORMAL(8,1)"), second = draws("NORMAL(8,1)"),
                              uniform = draws("UNIFORM(0,1)");
    ASSERT_EQ(first.size(), 100u);
    ASSERT_EQ(second.size(), 100u);
    ASSERT_EQ(uniform.size(), 100u);
    int same = 0;
    for (size_t i = 0; i < 100; ++i)
        same += first[i] == second[i];
    EXPECT_EQ(same, 0);
    // The uniform numbers under the normal draws against the uniform study's:
    // no correlation beyond chance (|r| < 0.4 holds for independent samples
    // of 100 but about once in 10^5).
    std::vector<double> under(100);
    for (size_t i = 0; i < 100; ++i)
        under[i] = 0.5 * (1 + std::erf((first[i] - 8) / std::sqrt(2.0)));
    auto mean = [](const std::vector<double>& x) { return std::accumulate(x.begin(), x.end(), 0.0) / double(x.size()); };
    const double mu = mean(under), mv = mean(uniform);
    // These sums give the correlation coefficient. They need no division by the sample size,
    // because it cancels in the quotient below.
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < 100; ++i) {
        sxy += (under[i] - mu) * (uniform[i] - mv);
        sxx += (under[i] - mu) * (under[i] - mu);
        syy += (uniform[i] - mv) * (uniform[i] - mv);
    }
    EXPECT_LT(std::abs(sxy / std::sqrt(sxx * syy)), 0.4);
    // Each still draws its law.
    EXPECT_NEAR(mean(first), 8, 0.5);
    EXPECT_NEAR(mv, 0.5, 0.15);
}

}  // namespace variables_eval_test
