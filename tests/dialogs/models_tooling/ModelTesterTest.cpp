// The model tester: its rows, the data case, the listing scan and the run.
#include "dialogs/models/ModelTester.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rz;

namespace {

// An unreadable file gives a marker text with its name, so the comparison fails and says which
// file is missing. The file is opened without text mode, so its line ends are compared as they are
// stored. RZ_MODELS_TOOLING_DIR must be a string literal, as it is joined to "/golden/" at compile
// time.
QString goldenText(const QString& name)
{
    QFile f(QStringLiteral(RZ_MODELS_TOOLING_DIR "/golden/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden %1>").arg(name);
    return QString::fromLatin1(f.readAll());
}

const QString kModelM = QStringLiteral("MODEL m\nINPUT u {dflt: 2}\nOUTPUT y\nDATA k\nEXEC\n  y:=k*u\nENDEXEC\nENDMODEL");

} // namespace

TEST(ModelsTooling, DataCaseOfOneInputOutputAndData)
{
    const TesterSetup s = PrepareTester(kModelM);
    const QString text = WriteDebugCase(kModelM, s).join(QLatin1Char('\n')) + QLatin1Char('\n');
    EXPECT_EQ(text.toStdString(), goldenText(QStringLiteral("m_debug.dat")).toStdString());
}

// With no input to feed there is no TESTER model and no INPUT line; the case is built around the
// output's node instead. contains() on a string list compares whole lines, so a line that merely
// includes one of these words would not count.
TEST(ModelsTooling, DataCaseWithoutInputsUsesTheFirstOutput)
{
    const QString model = QStringLiteral("MODEL src\nOUTPUT y\nEXEC\n  y:=t\nENDEXEC\nENDMODEL");
    const QStringList l = WriteDebugCase(model, PrepareTester(model));
    EXPECT_FALSE(l.contains(QStringLiteral("MODEL TESTER")));
    EXPECT_FALSE(l.contains(QStringLiteral("USE TESTER AS TESTER")));
    EXPECT_FALSE(l.contains(QStringLiteral("INPUT")));
    // The position is part of the check: two blanks, the six characters of the name and 22 blanks
    // fill 30 columns, so "1." starts in column 31.
    EXPECT_TRUE(l.contains(QStringLiteral("  XX0001") + QString(22, QLatin1Char(' ')) + QStringLiteral("1.")));
    EXPECT_TRUE(l.contains(QStringLiteral("60XX0001 0")));
    EXPECT_TRUE(l.contains(QStringLiteral("USE src AS src")));
}

// Each further input lags the one before by 120, so the third gets 2 * -120 = -240. The row values
// are held as text, hence the string comparisons.
TEST(ModelsTooling, ThreeInputsGetSpreadPhases)
{
    const TesterSetup s = PrepareTester(QStringLiteral("MODEL p\nINPUT a, b, c\nEXEC"));
    ASSERT_EQ(s.Inputs.size(), 3u);
    EXPECT_EQ(s.Inputs[0].Phase, QStringLiteral("0"));
    EXPECT_EQ(s.Inputs[1].Phase, QStringLiteral("-120"));
    EXPECT_EQ(s.Inputs[2].Phase, QStringLiteral("-240"));
    EXPECT_EQ(s.Inputs[1].Amplitude, QStringLiteral("1"));
    EXPECT_EQ(s.Inputs[1].Frequency, QStringLiteral("50"));
}

// The path is folder, slash, name and "_debug.dat". A name that is empty, is ".." or holds a slash
// or backslash gives no path at all, and value_or turns a missing path into a plain failed
// comparison.
TEST(ModelsTooling, DebugCasePathTakesOnlyPlainNames)
{
    EXPECT_EQ(DebugCasePath(QStringLiteral("/r"), QStringLiteral("m")).value_or(QString()), QStringLiteral("/r/m_debug.dat"));
    for (const char* bad : {"", "../x", "a/b", "a\\b", ".."})
        EXPECT_FALSE(DebugCasePath(QStringLiteral("/r"), QLatin1String(bad)).has_value()) << bad;
}

// The expected line is an index into the model counted from 0, so 4 means the fifth line. It is -1
// where no line was located, but 0 when the error text is empty.
struct ScanCase {
    const char* name;
    QStringList listing;
    QStringList model;
    bool syntax;
    bool errorFound;
    int line;
    const char* firstMessage;
};

class ListingScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ListingScanTable, FindsAndLocates)
{
    const ScanCase& c = GetParam();
    const ListingScan r = ScanListing(c.listing, c.model);
    EXPECT_EQ(r.SyntaxError, c.syntax) << c.name;
    EXPECT_EQ(r.ErrorFound, c.errorFound) << c.name;
    EXPECT_EQ(r.ErrorLine, c.line) << c.name;
    ASSERT_FALSE(r.Messages.isEmpty());
    EXPECT_EQ(r.Messages.first(), QLatin1String(c.firstMessage)) << c.name;
}

namespace {

const QString kFlag = QStringLiteral("   ++ syntax error in the MODELS section ++");

// The error text stands three lines below the flag, which is where the scan picks it up. Moving it
// would make the scan read one of the filler lines.
QStringList syntaxListing(const QString& errorText)
{
    return {QStringLiteral("head"), kFlag, QStringLiteral("a"), QStringLiteral("b"), errorText, QStringLiteral("tail")};
}

const QStringList kModel{QStringLiteral("MODEL m"),      QStringLiteral("INPUT u"),  QStringLiteral("OUTPUT y"),
                         QStringLiteral("EXEC"),         QStringLiteral("  y:=u +"), QStringLiteral("   "),
                         QStringLiteral("  zz := 1"),    QStringLiteral("ENDEXEC"),  QStringLiteral("ENDMODEL")};

} // namespace

INSTANTIATE_TEST_SUITE_P(
    ModelsTooling, ListingScanTable,
    ::testing::Values(
        // The text ends exactly at the end of line 4: the error is on the next line with text.
        ScanCase{"end of text", syntaxListing(QStringLiteral("exec y:=u +")), kModel, true, true, 6, "Syntax error: EXEC Y:=U +"},
        ScanCase{"inside a line", syntaxListing(QStringLiteral("y:=u")), kModel, true, true, 4, "Syntax error: Y:=U"},
        // Text before ENDMODEL is cut off; then from the last "MODEL" on.
        ScanCase{"endmodel cut", syntaxListing(QStringLiteral("x endmodel  zz :=")), kModel, true, true, 6, "Syntax error: ZZ :="},
        ScanCase{"model cut", syntaxListing(QStringLiteral("junk model m input u")), kModel, true, true, 2, "Syntax error: MODEL M INPUT U"},
        ScanCase{"not in the model", syntaxListing(QStringLiteral("nowhere")), kModel, true, true, -1, "Syntax error: NOWHERE"},
        ScanCase{"empty text", syntaxListing(QString()), kModel, true, true, 0, "No error message"},
        // An ERROR/ERROR block alone is no syntax error.
        ScanCase{"error block", {QStringLiteral("x"), QStringLiteral("ERROR/ERROR"), QStringLiteral("bad card"), QStringLiteral("more"), QStringLiteral("ERROR/ERROR"), QStringLiteral("after")},
                 kModel, false, true, -1, "ERROR/ERROR"},
        // Listings that end early.
        // The flag on the last line: its own text is what is looked for.
        ScanCase{"flag at the end", {QStringLiteral("x"), kFlag}, kModel, true, true, -1, "Syntax error: MODELS SECTION ++"},
        ScanCase{"open error block", {QStringLiteral("ERROR/ERROR"), QStringLiteral("bad")}, kModel, false, false, -1, "ERROR/ERROR"},
        ScanCase{"clean", {QStringLiteral("all fine")}, kModel, false, false, -1, "No error message"}));

// ---- runs through the stand-in engine ----

namespace {

// Starts an external program in the engine's place and records the file and folder it was asked to
// use. The starter holds a pointer to this object, which must therefore outlive it; extra and fail
// are read when the starter is called, not when it is made.
struct StandinRun {
    QStringList argv;
    QString folder;
    QString extra;
    bool fail = false;

    EngineStarter starter()
    {
        return [this](const QString& file, const QString& dir, QString& reason) {
            argv = {file};
            folder = dir;
            if (fail) {
                reason = QStringLiteral("the program zod was not found.");
                return false;
            }
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZOD_STANDIN_EXTRA"), extra);
            p.setProcessEnvironment(env);
            // The case file is passed as a bare name, so the program finds it only with the case
            // folder as its working directory.
            p.setWorkingDirectory(dir);
            p.start(QStringLiteral(RZ_ZOD_STANDIN), argv);
            // The starter has to wait for the end, because RunTester looks for the listing as soon
            // as it returns. The true below says no more than that a start was made; whether the
            // engine ran is judged by the listing.
            p.waitForFinished(60000);
            return true;
        };
    }
};

} // namespace

// The extra text puts the error three lines below the flag, as syntaxListing does, so the result
// is again index 6. Both paths are made canonical since a temporary folder may be reached through
// a link.
TEST(ModelsTooling, RunThroughTheStandinScansItsListing)
{
    QTemporaryDir dir;
    StandinRun e;
    e.extra = kFlag + QStringLiteral("\nx\ny\nexec y:=u +\n");
    const QString model = kModel.join(QLatin1Char('\n'));
    const TesterRun r = RunTester(dir.path(), model, PrepareTester(model), e.starter());
    EXPECT_EQ(e.argv, QStringList{QStringLiteral("m_debug.dat")});
    EXPECT_EQ(QDir(e.folder).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_TRUE(r.EngineRan) << r.Problem.toStdString();
    EXPECT_TRUE(r.Scan.SyntaxError);
    EXPECT_EQ(r.Scan.ErrorLine, 6);
    EXPECT_FALSE(r.Ok());

    // A clean run: no syntax error, even with an ERROR/ERROR block.
    e.extra = QStringLiteral("ERROR/ERROR\nbad\nsecond\nERROR/ERROR\n");
    // Ok() stays true although ErrorFound is set: an ERROR/ERROR block is reported but does not
    // fail the run, a syntax error does.
    const TesterRun clean = RunTester(dir.path(), model, PrepareTester(model), e.starter());
    EXPECT_TRUE(clean.Ok());
    EXPECT_TRUE(clean.Scan.ErrorFound);
}

TEST(ModelsTooling, StaleListingOrStartFailureIsEngineNotRun)
{
    QTemporaryDir dir;
    const QString lis = dir.filePath(QStringLiteral("m_debug.lis"));
    QFile old(lis);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This listing would scan as a syntax error, with EXEC three lines below the flag. SyntaxError
    // staying false after the failed start thus shows that the old file was not taken for a
    // result.
    old.write("   ++ syntax error in the MODELS section ++\r\n\r\n\r\nEXEC\r\n");
    old.close();
    const QString model = kModel.join(QLatin1Char('\n'));

    StandinRun failing;
    failing.fail = true;
    const TesterRun r = RunTester(dir.path(), model, PrepareTester(model), failing.starter());
    EXPECT_FALSE(r.EngineRan);
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.Scan.SyntaxError);
    EXPECT_EQ(r.Problem, QStringLiteral("Engine not run: the program zod was not found."));

    // Started, but no listing of this run: the old one is not scanned.
    QFile again(lis);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write("old\r\n");
    again.close();
    // The starter reports success but writes nothing, so the file on disk is the one from before
    // the run. It must lead to a problem text instead of a scan.
    const TesterRun silent = RunTester(dir.path(), model, PrepareTester(model),
                                       [](const QString&, const QString&, QString&) { return true; });
    EXPECT_FALSE(silent.EngineRan);
    EXPECT_TRUE(silent.Problem.startsWith(QStringLiteral("Engine not run: it wrote no listing")));
}

// A file for "../x" would land beside the res folder, not in it, so both folders are checked for
// files. The name is refused before the engine is started, which the starter's flag proves.
TEST(ModelsTooling, NameOutsideTheFolderWritesNothing)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("res"));
    const QString model = QStringLiteral("MODEL ../x\nOUTPUT y\nEXEC");
    bool started = false;
    const TesterRun r = RunTester(root.filePath(QStringLiteral("res")), model, PrepareTester(model),
                                  [&](const QString&, const QString&, QString&) { return started = true; });
    EXPECT_FALSE(started);
    EXPECT_FALSE(r.CaseWritten);
    EXPECT_EQ(r.Problem, QStringLiteral("The model name \"../x\" cannot name a file."));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("res"))).entryList(QDir::Files).size(), 0);
}
