// The model editor and the model tester windows, offscreen: colouring and
// folding, the checks through the stand-in engine with their error marks,
// import and export byte for byte, and the tester's grids and folder.
#include "dialogs/models/ModelsStyler.h"
#include "dialogs/models/gui/ModelDebugForm.h"
#include "dialogs/models/gui/ModelEditorForm.h"
#include "dialogs/models/gui/ModelsLexer.h"
#include "services/ScriptedUiServices.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

using namespace rz;

namespace model_editor_gui_test {

const QString kFlag = QStringLiteral("   ++ syntax error in the MODELS section ++");

// The engine stand-in, run with the argument vector the tester gives, with
// extra listing lines.
struct Engine {
    QString extra;
    bool fail = false;
    QStringList argv;
    QString folder;
    int runs = 0;
    // The returned function keeps a pointer to this object, so the Engine must outlive the form
    // that calls it; the tests declare it first. In return it sees later changes of extra and fail
    // without being installed again.
    EngineStarter starter()
    {
        return [this](const QString& file, const QString& dir, QString& reason) {
            ++runs;
            argv = {file};
            folder = dir;
            // The call is recorded before this branch, so a refused start still counts in runs.
            // The reason set here turns up in the message "Engine not run: ...".
            if (fail) {
                reason = QStringLiteral("the program zod was not found.");
                return false;
            }
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The extra listing lines travel in an environment variable, which leaves the argument
            // vector exactly as the tester gave it.
            env.insert(QStringLiteral("ZOD_STANDIN_EXTRA"), extra);
            p.setProcessEnvironment(env);
            // The file name comes without a path, so it resolves only from the tester's folder.
            p.setWorkingDirectory(dir);
            p.start(QStringLiteral(RZ_ZOD_STANDIN), argv);
            // Blocks until the program ends or a minute has passed, since the caller reads the
            // listing right after the return. The exit code is not looked at here.
            p.waitForFinished(60000);
            return true;
        };
    }
};

const QString kModel = QStringLiteral("MODEL m\nINPUT u\nOUTPUT y\nEXEC\n  y:=u +\n   \n  zz := 1\nENDEXEC\nENDMODEL\n");

// Scintilla counts positions in bytes, which fits an offset found in a QByteArray.
int styleAt(QsciScintilla* m, int pos) { return int(m->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, long(pos))); }
// The result holds the nesting depth and the header flag in one number, so expected values are
// joined with the flag where a block opens.
int foldAt(QsciScintilla* m, int line)
{
    return int(m->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, long(line)));
}

// A file that cannot be opened gives an empty array, so a comparison with expected bytes fails
// instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves just this function, and the calling test goes on. The file is flushed and
// closed when f goes out of scope, before the caller reads it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}


TEST(ModelsToolingGui, LexerStylesAndFoldLevels)
{
    ScriptedUiServices ui;
    TModelEditorForm ed(ui);
    const QByteArray text = "MODEL m -- note\nEXEC\n  y:=sqrt(2.5)+'q'\n  IF y>1 THEN\n    y:=0\n  ENDIF\nENDEXEC\nENDMODEL\n";
    ed.SetMemoBytes(text);
    QsciScintilla* m = ed.ModelsMemo;
    // Scintilla styles text when it is needed for display, and this window is not shown, so
    // styling is forced before styles and fold levels are read.
    m->recolor();
    struct {
        const char* at;
        int style;
    } cases[] = {{"MODEL", msKeyword}, {"-- note", msComment}, {"sqrt", msFunction}, {"2.5", msNumber},
                 {"'q'", msQuote},     {"(2", msSymbol},       {"IF", msKeyword},    {"y>1", msDefault}};
    // The first occurrence is looked up, and the style of its first character compared: "IF" meets
    // the opening IF before ENDIF, and "(2" tests the bracket.
    for (const auto& c : cases)
        EXPECT_EQ(styleAt(m, int(text.indexOf(c.at))), c.style) << c.at;
    const int base = QsciScintillaBase::SC_FOLDLEVELBASE, header = QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
    EXPECT_EQ(foldAt(m, 0), base | header);          // MODEL opens
    EXPECT_EQ(foldAt(m, 1), (base + 1) | header);    // EXEC opens
    EXPECT_EQ(foldAt(m, 3), (base + 2) | header);    // IF opens
    EXPECT_EQ(foldAt(m, 4), base + 3);
    // A closing line still belongs to the block it closes: ENDMODEL has depth 1, and the level
    // would drop after it.
    EXPECT_EQ(foldAt(m, 7), base + 1);               // ENDMODEL line
    EXPECT_EQ(ed.Lexer()->description(msKeyword), QStringLiteral("Models Standard Default"));
}

TEST(ModelsToolingGui, SyntaxMarksTheErrorLine)
{
    ScriptedUiServices ui;
    Engine e;
    e.extra = kFlag + QStringLiteral("\nx\ny\nexec y:=u +\n");
    TModelEditorForm ed(ui);
    ed.TesterHost.RunEngine = e.starter();
    ed.SetMemoBytes(kModel.toLatin1());
    ed.action(QStringLiteral("Syntax"))->trigger();
    EXPECT_EQ(e.argv, QStringList{QStringLiteral("m_debug.dat")});
    EXPECT_EQ(ed.ErrorMarkLine(), 6);
    EXPECT_EQ(ed.StatusPanels[2]->text(), QStringLiteral("Syntax error found in line 7"));
    EXPECT_EQ(ed.ModelsMemo->firstVisibleLine(), 0);  // all lines fit: nothing to scroll
    // Moving the caret clears the mark and the finding, once the editor
    // has shown where it is.
    ed.show();
    // Showing the window must not itself count as a caret move, so the pending events are run and
    // the mark is checked again before the caret is moved.
    QApplication::processEvents();
    EXPECT_EQ(ed.ErrorMarkLine(), 6);
    ed.ModelsMemo->setCursorPosition(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(ed.ErrorMarkLine(), -1);
    EXPECT_TRUE(ed.StatusPanels[2]->text().isEmpty());
    // The tester's folder went with it: nothing left where the engine ran.
    EXPECT_FALSE(QDir(e.folder).exists());

    // A clean run, an ERROR/ERROR block notwithstanding.
    e.extra = QStringLiteral("ERROR/ERROR\nbad\nmore\nERROR/ERROR\n");
    ed.action(QStringLiteral("Syntax"))->trigger();
    EXPECT_EQ(ed.StatusPanels[2]->text(), QStringLiteral("No syntax error found"));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();

    // A flag whose text is nowhere in the model: the two-line error box.
    e.extra = kFlag + QStringLiteral("\nx\ny\nnowhere at all\n");
    ed.action(QStringLiteral("Syntax"))->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().startsWith(QStringLiteral("Syntax error identified but not found by Zod.")));
    // No line can be blamed, so -1, meaning no mark, is expected although an error was reported.
    EXPECT_EQ(ed.ErrorMarkLine(), -1);
}

TEST(ModelsToolingGui, WithoutAnEngineTheSyntaxCheckIsTheBuiltInCompilers)
{
    ScriptedUiServices ui;
    Engine e;
    TModelEditorForm ed(ui);
    ed.TesterHost.RunEngine = e.starter();
    // With no engine set the check must take the built-in compiler. The starter stays installed so
    // that a wrong start would show in argv.
    ed.TesterHost.EngineSet = [] { return false; };
    QStringList outcomes;
    ed.ShowOutcome = [&outcomes](const QString& o) { outcomes << o; };
    // An undeclared variable in line 7, as the built-in compiler reads it.
    ed.SetMemoBytes("MODEL m\nDATA k {dflt: 2}\nINPUT u\nOUTPUT y\nVAR y\nEXEC\n  y := k*u + zz\nENDEXEC\nENDMODEL\n");
    ed.action(QStringLiteral("Syntax"))->trigger();
    EXPECT_TRUE(e.argv.isEmpty()) << "the engine was started";
    EXPECT_EQ(ed.ErrorMarkLine(), 6);
    EXPECT_EQ(ed.StatusPanels[2]->text(), QStringLiteral("Syntax error found in line 7"));
    // The status panel gives just the line; the compiler's finding is in the tooltip. The case in
    // which it writes the name is left open.
    EXPECT_TRUE(ed.StatusPanels[2]->toolTip().contains(QStringLiteral("zz"), Qt::CaseInsensitive))
        << ed.StatusPanels[2]->toolTip().toStdString();
    ASSERT_FALSE(outcomes.isEmpty());
    EXPECT_TRUE(outcomes.last().startsWith(QStringLiteral("Syntax error found in line 7")));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();

    // The same model mended: no error, no engine.
    ed.SetMemoBytes("MODEL m\nDATA k {dflt: 2}\nINPUT u\nOUTPUT y\nVAR y\nEXEC\n  y := k*u\nENDEXEC\nENDMODEL\n");
    ed.action(QStringLiteral("Syntax"))->trigger();
    EXPECT_TRUE(e.argv.isEmpty());
    EXPECT_EQ(ed.StatusPanels[2]->text(), QStringLiteral("No syntax error found"));
    // The second check must also remove the mark left by the first.
    EXPECT_EQ(ed.ErrorMarkLine(), -1);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST(ModelsToolingGui, EveryMenuKeyDoesWhatItsMenuSays)
{
    // No key of a menu item is also one of the text area's own commands,
    // which would take it first: Ctrl+U unindents, it does not lower-case.
    ScriptedUiServices ui;
    TModelEditorForm ed(ui);
    QsciCommandSet* own = ed.ModelsMemo->standardCommands();
    int keys = 0;
    for (QAction* a : ed.findChildren<QAction*>()) {
        if (a->shortcut().isEmpty())
            continue;
        ++keys;
        // Compares the first key of the shortcut as one number with its modifiers, the form
        // boundTo expects. A null result means the text area has no command on that key.
        EXPECT_EQ(own->boundTo(a->shortcut()[0].toCombined()), nullptr) << a->text().toStdString();
    }
    // Without a lower bound the loop would also pass if no action had a shortcut.
    EXPECT_GE(keys, 15);

    ed.SetMemoBytes("MODEL m\n    Y := 1\nENDMODEL\n");
    ed.show();
    // Key presses reach the text area through the window's focus, so the window must be active
    // first.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&ed));
    ed.ModelsMemo->setFocus();
    ed.ModelsMemo->setSelection(1, 0, 1, 10);
    QTest::keyClick(ed.ModelsMemo, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(ed.ModelsMemo->text(1), QStringLiteral("  Y := 1\n"));
    QTest::keyClick(ed.ModelsMemo, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(ed.ModelsMemo->text(1), QStringLiteral("    Y := 1\n"));
}

TEST(ModelsToolingGui, EngineNotRunIsNeverASuccess)
{
    ScriptedUiServices ui;
    Engine e;
    e.fail = true;
    TModelEditorForm ed(ui);
    ed.TesterHost.RunEngine = e.starter();
    ed.SetMemoBytes(kModel.toLatin1());
    ed.action(QStringLiteral("Syntax"))->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().contains(QStringLiteral("Engine not run: the program zod was not found.")));
    EXPECT_TRUE(ed.StatusPanels[2]->text().isEmpty());

    // A run that writes no listing: the same, never "No syntax error found".
    ui.clear();
    // Returning true says merely that the program was started. The form must judge by the listing,
    // and here there is none.
    ed.TesterHost.RunEngine = [](const QString&, const QString&, QString&) { return true; };
    ed.action(QStringLiteral("Syntax"))->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().contains(QStringLiteral("Engine not run: it wrote no listing")));
    EXPECT_TRUE(ed.StatusPanels[2]->text().isEmpty());

    // A blank text: the checks are off and do nothing.
    ed.SetMemoBytes("  \n ");
    EXPECT_FALSE(ed.action(QStringLiteral("Syntax"))->isEnabled());
    for (const char* a : {"Export", "Print", "Select all", "Indent", "Find", "Replace...", "Code Folding", "Test"})
        EXPECT_FALSE(ed.action(QString::fromLatin1(a))->isEnabled()) << a;
}

TEST(ModelsToolingGui, ImportAndExportKeepTheBytes)
{
    ScriptedUiServices ui;
    QTemporaryDir dir;
    // Windows-1252 letters, the euro sign, CR LF line ends, no final line end.
    const QByteArray bytes = "MODEL filt -- r\xe9sum\xe9 \x80 \x93q\x94\r\nINPUT u\r\nOUTPUT y\r\nEXEC\r\n  y:=u\r\n"
                             "ENDEXEC\r\nENDMODEL";
    const QString in = dir.filePath(QStringLiteral("in.mod"));
    writeAll(in, bytes);
    TModelEditorForm ed(ui);
    ed.ModFileDir = dir.path() + QLatin1Char('/');
    ui.queueFileName(in);
    ed.action(QStringLiteral("Import"))->trigger();
    EXPECT_TRUE(ed.ModelsMemo->text().contains(QStringLiteral("r\u00e9sum\u00e9 \u20ac \u201cq\u201d")));
    // The file's base name equals the model's name, so exporting has nothing to rename and the
    // bytes can be compared whole.
    const QString out = dir.filePath(QStringLiteral("filt.mod"));
    ui.queueFileName(out);
    ed.action(QStringLiteral("Export"))->trigger();
    EXPECT_EQ(readAll(out), bytes);
    EXPECT_EQ(ui.questions().last().text, QStringLiteral("Save Model"));

    // Export under another name renames the model, the comment kept.
    ed.SetMemoBytes("MODEL abc -- filter\nENDMODEL\n");
    // The new name comes from the file's base name: lowpass.mod turns "MODEL abc" into "MODEL
    // lowpass".
    const QString low = dir.filePath(QStringLiteral("lowpass.mod"));
    ui.queueFileName(low);
    ed.action(QStringLiteral("Export"))->trigger();
    EXPECT_EQ(readAll(low), QByteArray("MODEL lowpass -- filter\nENDMODEL\n"));

    // A comment that mentions a model is not the model line.
    ed.SetMemoBytes("-- this model is old\nMODEL abc\nENDMODEL\n");
    const QString renamed = dir.filePath(QStringLiteral("fresh.mod"));
    ui.queueFileName(renamed);
    ed.action(QStringLiteral("Export"))->trigger();
    EXPECT_EQ(readAll(renamed), QByteArray("-- this model is old\nMODEL fresh\nENDMODEL\n"));

    // A file that cannot be read: an error box naming it, the text kept.
    ui.clear();
    ui.queueFileName(dir.filePath(QStringLiteral("missing.mod")));
    ed.action(QStringLiteral("Import"))->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().contains(QStringLiteral("missing.mod")));
    EXPECT_TRUE(ed.ModelsMemo->text().startsWith(QStringLiteral("-- this model is old")));
}

TEST(ModelsToolingGui, EditModelStrAndInserts)
{
    ScriptedUiServices ui;
    TModelEditorForm ed(ui);
    QByteArray text = "MODEL m\nEXEC\n  y:=a+b\nENDEXEC\nENDMODEL";
    int top = 0;
    // EditModelStr blocks in its own event loop until the window is left, so the steps are queued
    // beforehand and run once that loop turns.
    QTimer::singleShot(0, &ed, [&] {
        ed.ModelsMemo->setSelection(2, 5, 2, 8);
        ed.InsertCall(QStringLiteral("sqrt"), QStringLiteral("(x)"));
        ed.ModelsMemo->setCursorPosition(3, 0);
        ed.InsertCall(QStringLiteral("sqrt"), QStringLiteral("(x)"));
        ed.action(QStringLiteral("Done"))->trigger();
    });
    ASSERT_TRUE(ed.EditModelStr(text, top));
    EXPECT_EQ(text, QByteArray("MODEL m\nEXEC\n  y:=sqrt(a+b)\nsqrt(x)ENDEXEC\nENDMODEL"));
    EXPECT_EQ(ed.StatusPanels[1]->text(), QStringLiteral("Modified"));

    // Cancel leaves the caller's text alone.
    QByteArray kept = "MODEL k\nENDMODEL";
    QTimer::singleShot(0, &ed, [&] {
        ed.ModelsMemo->setText(QStringLiteral("changed"));
        ed.action(QStringLiteral("Cancel"))->trigger();
    });
    EXPECT_FALSE(ed.EditModelStr(kept, top));
    EXPECT_EQ(kept, QByteArray("MODEL k\nENDMODEL"));
}

TEST(ModelsToolingGui, TesterGridsAndItsFolder)
{
    ScriptedUiServices ui;
    Engine e;
    QString folder;
    {
        ModelTesterHost host;
        host.RunEngine = e.starter();
        TModelDebugForm f(ui, host);
        folder = f.Folder();
        ASSERT_FALSE(folder.isEmpty());
        // Starts at a value no check reports, so the -1 below shows that TestModel wrote it.
        int line = -7;
        const QString three = QStringLiteral("MODEL three\nINPUT a {dflt:2}, b, c\nDATA k\nOUTPUT y\nEXEC\ny:=a\nENDEXEC\nENDMODEL\n");
        EXPECT_TRUE(f.TestModel(three, line, false));
        EXPECT_EQ(line, -1);
        ASSERT_EQ(f.sgInputConfig->rowCount(), 3);
        // Column 1 takes the default from the declaration, 2 for input a. Column 3 steps by -120
        // for each input: 0, -120, -240. A DATA item without a default gets 1.
        EXPECT_EQ(f.sgInputConfig->item(0, 1)->text(), QStringLiteral("2"));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.sgInputConfig->item(i, 3)->text(), QString::number(-120 * i)) << i;
        EXPECT_EQ(f.sgDataConfig->item(0, 1)->text(), QStringLiteral("1"));
        EXPECT_TRUE(f.PlotBtn->isEnabled());
        EXPECT_FALSE(f.ShowBtn->isEnabled());
        EXPECT_EQ(QFileInfo(f.FileName()).fileName(), QStringLiteral("three_debug.lis"));
        // Both paths are made canonical, since a temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(e.folder).canonicalPath(), QDir(folder).canonicalPath());

        // The grid's texts go into the case as they stand.
        f.sgInputConfig->item(1, 2)->setText(QStringLiteral("60"));
        f.RunBtnClick();
        const QByteArray dat = readAll(folder + QStringLiteral("/three_debug.dat"));
        EXPECT_TRUE(dat.contains("  out[2]:=1*cos(2*pi*(t*60+-120/360))")) << dat.constData();

        // A name that is not one plain file name: a message, no file, no run.
        const int runs = e.runs;
        // TestModel returns true here although nothing was run, so the outcome has to be read from
        // Problem() and the run count.
        EXPECT_TRUE(f.TestModel(QStringLiteral("MODEL ../x\nOUTPUT y\nEXEC\ny:=1\nENDEXEC\nENDMODEL\n"), line, false));
        EXPECT_EQ(e.runs, runs);
        EXPECT_EQ(f.Problem(), QStringLiteral("The model name \"../x\" cannot name a file."));
        EXPECT_EQ(f.ErrorMessage->toPlainText(), f.Problem());
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/../x_debug.dat")));
    }
    EXPECT_FALSE(QDir(folder).exists());
}

TEST(ModelsToolingGui, TesterPlotThatCannotStart)
{
    ScriptedUiServices ui;
    ModelTesterHost host;
    QString started;
    // Notes the file it is handed and reports failure, which leads the form into its error message
    // without starting a program.
    host.StartPlot = [&](const QString& file) {
        started = file;
        return false;
    };
    host.PlotCommand = [] { return QStringLiteral("noplot"); };
    TModelDebugForm f(ui, host);
    f.PlotBtnClick();
    EXPECT_TRUE(started.endsWith(QStringLiteral(".pl4")));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().first(),
              QStringLiteral("An error occurred when attempting to execute program\nnoplot\n"
                             "Please verify that the file specified in the <Tool|Options/Preferences> exists."));
    // A new QDialog has the result Rejected, so Accepted shows that the click set it even though
    // the plot failed.
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}

} // namespace model_editor_gui_test
