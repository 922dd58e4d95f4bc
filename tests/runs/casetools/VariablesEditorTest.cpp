// The Variables editor's runs, steps, workspace, comments, insert menus,
// enabling and the answer of Done and Cancel.
#include "runs/casetools/ScriptRunner.h"

#include "model/Variables.h"
#include "services/ScriptedUiServices.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

// Answers every question with nothing: no result directory, no attached file, no reference names.
// Scripts in these tests therefore have to be self-contained.
class Owner : public VariablesOwner {
public:
    void addRunMessage(const QString&) override {}
    QString ResultDir() const override { return {}; }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }
};

// Holds the variables together with the two objects they are built from, which are declared first
// so that they exist before vars and outlive it. The constructor only sets the text; values appear
// after Evaluate or a run.
class ScriptBench {
public:
    ScriptedUiServices ui;
    Owner owner;
    TVariables vars{ui, &owner};

    explicit ScriptBench(const QString& text) { vars.SetText(text); }
    double value(const char* name) const { return vars.ValueOf(QString::fromLatin1(name)); }
};

// Ten lines, one variable each: Vk = k + 1 on line k, after they are
// evaluated; before, 0.
const QString kTen = QStringLiteral("V0=1\nV1=2\nV2=3\nV3=4\nV4=5\nV5=6\nV6=7\nV7=8\nV8=9\nV9=10");

TEST(variables_editor, RunStopsAtEachBreakpointThenRunsToTheEnd)
{
    ScriptBench b(QStringLiteral("V0=0\nV1=0\nV2=0\nV3=0\nV4=0\nV5=0\nV6=0\nV7=0\nV8=0\nV9=0"));
    // Gives all ten variables the value 0, so a line the runner has not reached can be told from
    // one that has run.
    b.vars.Evaluate(1, false, -1, -1);
    TScriptRunner r(b.vars);
    // Lines count from 0, so this marks V3=4. The run stops in front of a marked line, with V2
    // evaluated and V3 not.
    r.ToggleBreakpoint(3);
    r.ToggleBreakpoint(7);
    r.Run(kTen, 1);
    EXPECT_EQ(r.RunLine, 3);
    EXPECT_EQ(b.value("V2"), 3);
    EXPECT_EQ(b.value("V3"), 0);  // line 3 not yet
    // The workspace holds the variables before the active line.
    const auto ws = r.Workspace(r.WorkspaceLimit());
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_EQ(ws[2], std::make_pair(QStringLiteral("V2"), QStringLiteral("=3")));
    r.Run(kTen, 1);
    EXPECT_EQ(r.RunLine, 7);
    EXPECT_EQ(b.value("V6"), 7);
    EXPECT_EQ(b.value("V7"), 0);
    r.Run(kTen, 1);
    // A RunLine of -1 means that no run is in progress, and as a workspace limit it lists all
    // variables.
    EXPECT_EQ(r.RunLine, -1);
    EXPECT_EQ(b.value("V9"), 10);
    EXPECT_EQ(r.Workspace(-1).size(), 10u);
    // A toggled-off breakpoint is gone.
    r.ToggleBreakpoint(3);
    // Breakpoints outlive the end of a run, so 7 is still set.
    EXPECT_EQ(r.Breakpoints, (std::set<int>{7}));
}

TEST(variables_editor, StepOverTheLastLineEndsTheRun)
{
    const QString text = QStringLiteral("A=1\nB=A+1\nC=B*10");
    ScriptBench b(text);
    TScriptRunner r(b.vars);
    // Text alone is not enough for a step; a run has to be halted at some line.
    EXPECT_FALSE(r.StepOverEnabled(text));
    r.ToggleBreakpoint(1);
    r.Run(text, 1);
    ASSERT_EQ(r.RunLine, 1);
    EXPECT_TRUE(r.StepOverEnabled(text));
    // Evaluates the active line, B=A+1, and makes the next one active.
    r.StepOver(text, 1);
    EXPECT_EQ(r.RunLine, 2);
    EXPECT_EQ(b.value("B"), 2);
    // C becomes 2 * 10 = 20. No line follows, so the run ends as if it had run through.
    r.StepOver(text, 1);
    EXPECT_EQ(r.RunLine, -1);
    EXPECT_EQ(b.value("C"), 20);
    EXPECT_FALSE(r.StepOverEnabled(text));
    EXPECT_FALSE(r.StepOverEnabled(QStringLiteral("  ")));
}

TEST(variables_editor, AVariableDefinedTwiceShowsItsLastDefinitionUpToTheActiveLine)
{
    const QString text = QStringLiteral("X=1\nY=2\nX=5\nZ=X");
    ScriptBench b(text);
    TScriptRunner r(b.vars);
    // Halts in front of X=5, so only X=1 and Y=2 count so far.
    r.ToggleBreakpoint(2);
    r.Run(text, 1);
    auto ws = r.Workspace(r.WorkspaceLimit());
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_EQ(ws[0], std::make_pair(QStringLiteral("X"), QStringLiteral("=1")));
    // X=5 is now evaluated. X keeps its first place in the workspace and only its text changes.
    r.StepOver(text, 1);
    ws = r.Workspace(r.WorkspaceLimit());
    EXPECT_EQ(ws[0], std::make_pair(QStringLiteral("X"), QStringLiteral("=5")));
    r.ParseAtKnt(text, 1);  // parsing keeps the run where it is
    EXPECT_EQ(r.RunLine, 3);
}

TEST(variables_editor, BlockCommentsAndTheInsertMenus)
{
    const QStringList lines{"A=1", "B=2 % two", "C=3"};
    // The two line numbers may come in either order; 2, 1 covers the same lines as 1, 2.
    EXPECT_EQ(BlockComment(lines, 2, 1), (QStringList{"A=1", "%B=2 % two", "%C=3"}));
    // The B line has two percent signs at this point, and only the leading one is taken off, so
    // its own comment survives.
    EXPECT_EQ(BlockUncomment(BlockComment(lines, 0, 2), 0, 2), lines);
    // A line without "%" stays; the only "%" after an expression goes.
    EXPECT_EQ(BlockUncomment(lines, 0, 1), (QStringList{"A=1", "B=2  two", "C=3"}));

    // Looks an entry up by its caption. An unknown caption is reported as a failure and gives an
    // empty entry, so the remaining checks still run.
    auto item = [](const char* caption) {
        for (const TInsertItem& i : InsertItems())
            if (QLatin1String(i.Caption) == QLatin1String(caption))
                return i;
        ADD_FAILURE() << caption;
        return TInsertItem{};
    };
    // A function gets its placeholder arguments when nothing is selected; a selection takes the
    // place of x. Entries that already carry arguments, and constants, go in as they stand.
    EXPECT_EQ(InsertText(item("sqrt"), QString()), QStringLiteral("sqrt(x)"));
    EXPECT_EQ(InsertText(item("sqrt"), QStringLiteral("A+B")), QStringLiteral("sqrt(A+B)"));
    EXPECT_EQ(InsertText(item("atan2"), QString()), QStringLiteral("atan2(x,y)"));
    EXPECT_EQ(InsertText(item("UNIFORM(a,b)"), QString()), QStringLiteral("UNIFORM(a,b)"));
    EXPECT_EQ(InsertText(item("pi"), QString()), QStringLiteral("pi"));
}

TEST(variables_editor, EnablingFollowsTheMemoAndTheRun)
{
    TScriptEditorState s;
    // A fresh state counts as a blank memo without a run, so Run and Step Over are off while Done
    // stays available.
    auto m = ScriptEditorEnabling(s);
    EXPECT_TRUE(m[QStringLiteral("Done")]);
    EXPECT_FALSE(m[QStringLiteral("Run")]);
    EXPECT_FALSE(m[QStringLiteral("Step Over")]);
    s.MemoBlank = false;
    s.RunLine = 2;
    s.HasSelection = true;
    m = ScriptEditorEnabling(s);
    EXPECT_TRUE(m[QStringLiteral("Run")]);
    EXPECT_TRUE(m[QStringLiteral("Step Over")]);
    EXPECT_TRUE(m[QStringLiteral("Copy")]);
    // A selection enables Copy only; nothing in this state says there is something to paste.
    EXPECT_FALSE(m[QStringLiteral("Paste")]);
}

TEST(variables_editor, DoneIsChangedOnTheTrimmedTextOnly)
{
    ScriptBench b(QStringLiteral("A=1\nB=2"));
    TScriptRunner r(b.vars);
    // Blanks and line breaks around the whole text do not count as a change.
    EXPECT_FALSE(r.Done(QStringLiteral("\n A=1\nB=2  \n\n")));
    TScriptRunner r2(b.vars);
    EXPECT_TRUE(r2.Done(QStringLiteral("A=1\nB=3")));
    // Done has also evaluated the new text, since the bench itself never called Evaluate.
    EXPECT_EQ(b.value("B"), 3);
}

TEST(variables_editor, CancelRestoresTheOpeningText)
{
    ScriptBench b(QStringLiteral("A=1\nB=2"));
    b.vars.Evaluate(1, false, -1, -1);
    // The runner has to be made before the text changes, because Cancel goes back to the text
    // found at this moment.
    TScriptRunner r(b.vars);
    r.Run(QStringLiteral("A=7\nB=8\nC=9"), 1);
    EXPECT_EQ(b.vars.Count(), 3);
    r.Cancel();
    // The stored text may use CR LF as line break, so it is brought to LF before the comparison.
    EXPECT_EQ(b.vars.GetText().trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), QStringLiteral("A=1\nB=2"));
    EXPECT_EQ(b.vars.Count(), 2);
    // Cancel evaluates the restored text too; otherwise A would still be 7 or unset.
    EXPECT_EQ(b.value("A"), 1);
}

} // namespace
} // namespace rz
