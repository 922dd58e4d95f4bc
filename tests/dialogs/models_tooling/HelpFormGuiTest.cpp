// The help window, offscreen: the component help and its order, the three
// modes, opening and saving support-file help texts and text files (the
// shipped archive never written), the search through the window, and its
// rich text as an outside reader sees it.
#include "dialogs/help/HelpStore.h"
#include "dialogs/help/gui/FindReplaceBox.h"
#include "dialogs/help/gui/HelpForm.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/Template.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rz;

namespace help_form_gui_test {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString builtArchive()
{
    return QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string());
}

// A shipped archive (read-only, as installed) in a folder of its own, open as
// the program's library for the test, and the user's copy beside it.
struct ShippedLibrary {
    QTemporaryDir dir;
    QString shipped = dir.filePath(QStringLiteral("Rorazod.scl"));
    QString userCopy = dir.filePath(QStringLiteral("user/Rorazod.scl"));
    QString before = ComponentLibrary().IsOpen() ? ComponentLibrary().FileName() : QString();
    bool ok = false;
    ShippedLibrary()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("user")));
        ok = QFile::copy(builtArchive(), shipped) && QFile::setPermissions(shipped, QFileDevice::ReadOwner) &&
             OpenComponentLibrary(shipped);
    }
    ~ShippedLibrary()
    {
        CloseComponentLibrary();
        if (!before.isEmpty())
            OpenComponentLibrary(before);
    }
};

// Runs fn once the modal window is up, then leaves it with Exit.
void whileShown(THelpForm& f, std::function<void()> fn, bool exit = true)
{
    QTimer::singleShot(0, &f, [&f, fn = std::move(fn), exit] {
        fn();
        if (exit && f.isVisible())
            f.Exit();
    });
}

QString unrtf(const QString& file, const char* mode)
{
    QProcess p;
    p.start(QStringLiteral("unrtf"), {QString::fromLatin1(mode), file});
    p.waitForFinished(30000);
    // The text form is in Latin-1, the HTML form names its letters.
    return QString::fromLatin1(p.readAllStandardOutput());
}


TEST(ModelsToolingGui, CompHelpShowsLibraryOwnAndFileHelpInOrder)
{
    ShippedLibrary lib;
    ASSERT_TRUE(lib.ok);
    ScriptedUiServices ui;
    THelpForm f(ui);
    QTemporaryDir hlp;
    f.HlpFileDir = hlp.path() + QLatin1Char('/');
    writeAll(hlp.filePath(QStringLiteral("RESISTOR.txt")), "From the help folder.\r\n");
    TRorazodComp comp(nullptr);
    comp.Standard = true;
    comp.SupportName = QStringLiteral("RESISTOR");
    comp.Help = QStringLiteral("{\\rtf1 Own {\\b help}.\\par}");
    QString shown, caption;
    bool readOnly = false, statusShown = true;
    whileShown(f, [&] {
        shown = f.HelpMemo->toPlainText();
        caption = f.windowTitle();
        readOnly = f.HelpMemo->isReadOnly();
        statusShown = f.StatusBar->isVisible();
    });
    f.CompHelp(comp);
    const int library = int(shown.indexOf(QStringLiteral("Linear resistor"))),
              own = int(shown.indexOf(QStringLiteral("Own help."))),
              file = int(shown.indexOf(QStringLiteral("From the help folder.")));
    EXPECT_GE(library, 0) << shown.toStdString();
    EXPECT_LT(library, own);
    EXPECT_LT(own, file);
    EXPECT_EQ(caption, QStringLiteral("Help Viewer"));
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(statusShown);
    EXPECT_TRUE(f.HelpMemo->toPlainText().isEmpty());  // emptied afterwards
    EXPECT_TRUE(ui.messages().isEmpty());

    // Nothing anywhere: only the information box.
    TRorazodComp bare(nullptr);
    bare.SupportName = QStringLiteral("C:\\mine\\NOHELP.sup");
    bool opened = false;
    whileShown(f, [&] { opened = f.isVisible(); });
    f.CompHelp(bare);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("No help available for this component.")});
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

// A protected component's own help may be a copy of its model text: the
// Help button shows the library's and the help folder's text, never its own,
// whether it is protected itself or through its group.
TEST(ModelsToolingGui, CompHelpOfAProtectedComponentShowsNoOwnText)
{
    ShippedLibrary lib;
    ASSERT_TRUE(lib.ok);
    ScriptedUiServices ui;
    THelpForm f(ui);
    QTemporaryDir hlp;
    f.HlpFileDir = hlp.path() + QLatin1Char('/');
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "own protection" : "its group's");
        TRorazodGroup holder(nullptr);
        TRorazodGroup* group = &holder;
        auto* comp = new TRorazodComp(&group->Members);
        group->Members.AddObject(comp);
        comp->Standard = true;
        comp->SupportName = QStringLiteral("RESISTOR");
        comp->Help = QStringLiteral("MODEL lagrms VAR zqxhidden ENDMODEL");
        (own ? static_cast<TRorazodComp*>(comp) : group)->Protected = true;
        QString shown;
        whileShown(f, [&] { shown = f.HelpMemo->toPlainText(); });
        f.CompHelp(*comp);
        EXPECT_NE(shown.indexOf(QStringLiteral("Linear resistor")), -1) << shown.toStdString();
        EXPECT_EQ(shown.indexOf(QStringLiteral("zqxhidden")), -1) << shown.toStdString();
    }
    // Nothing but its own help: the information box, not the model text.
    TRorazodComp bare(nullptr);
    bare.SupportName = QStringLiteral("C:\\mine\\LAGRMS.sup");
    bare.Help = QStringLiteral("MODEL lagrms VAR zqxhidden ENDMODEL");
    bare.Protected = true;
    bool opened = false;
    whileShown(f, [&] { opened = f.isVisible(); });
    f.CompHelp(bare);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("No help available for this component.")});
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST(ModelsToolingGui, HelpModesAndEditHelp)
{
    ScriptedUiServices ui;
    THelpForm f(ui);
    QByteArray text = "{\\rtf1 first\\par}";
    whileShown(
        f,
        [&] {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Data help"));
            EXPECT_FALSE(f.action(QStringLiteral("Open..."))->isVisible());
            EXPECT_TRUE(f.action(QStringLiteral("Done"))->isVisible());
            EXPECT_EQ(f.findChild<QAction*>(QStringLiteral("hmExit"))->text(), QStringLiteral("&Cancel"));
            QTextCursor c(f.HelpMemo->document());
            c.movePosition(QTextCursor::End);
            c.insertText(QStringLiteral(" more"));
            f.Done();
        },
        false);
    EXPECT_TRUE(f.EditHelp(text, QStringLiteral("Data help")));
    EXPECT_TRUE(text.contains("first more")) << text.constData();

    // Closing a changed text with the close box asks; Yes saves through
    // "Save As", since the text editor has no file: cancelled, it stays open.
    QByteArray kept = "{\\rtf1 keep\\par}";
    bool stillOpen = false;
    whileShown(
        f,
        [&] {
            f.HelpMemo->insertPlainText(QStringLiteral("x"));
            ui.queueResult(ModalResult::Yes);
            f.close();
            stillOpen = f.isVisible();
            ui.queueResult(ModalResult::No);
            f.close();
        },
        false);
    EXPECT_FALSE(f.EditHelp(kept));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept, QByteArray("{\\rtf1 keep\\par}"));
    ASSERT_GE(ui.questions().size(), 2);
    EXPECT_EQ(ui.questions().at(0).text, QStringLiteral("Editor buffer has been modified.\nSave changes?"));
    EXPECT_EQ(ui.questions().at(1).text, QStringLiteral("Save As"));

    // Escape asks the same way: Cancel keeps the window open.
    ui.clear();
    bool afterEscape = false;
    whileShown(
        f,
        [&] {
            f.HelpMemo->insertPlainText(QStringLiteral("y"));
            ui.queueResult(ModalResult::Cancel);
            f.reject();
            afterEscape = f.isVisible();
            ui.queueResult(ModalResult::No);
            f.reject();
        },
        false);
    EXPECT_FALSE(f.EditHelp(kept));
    EXPECT_TRUE(afterEscape);
    EXPECT_EQ(ui.messages().size(), 2);
}

TEST(ModelsToolingGui, OpenHelpStoresIntoTheUsersCopyOnly)
{
    ShippedLibrary lib;
    ASSERT_TRUE(lib.ok);
    const QByteArray shippedBytes = readAll(lib.shipped);
    ScriptedUiServices ui;
    THelpForm f(ui);
    QTemporaryDir usp;
    f.UspFileDir = usp.path() + QLatin1Char('/');
    f.UserLibrary = lib.userCopy;

    // A library member: Save goes into the user's copy, made at this write.
    bool saveBefore = true, saveAfter = false, saved = false;
    whileShown(f, [&] {
        EXPECT_EQ(f.fileName(), f.UspFileDir);
        saveBefore = f.action(QStringLiteral("Save"))->isEnabled();
        ASSERT_TRUE(f.OpenFile(QStringLiteral("RESISTOR.sup")));
        saveAfter = f.action(QStringLiteral("Save"))->isEnabled();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Help Editor: RESISTOR.sup"));
        f.HelpMemo->selectAll();
        f.HelpMemo->insertPlainText(QStringLiteral("A new resistor help."));
        saved = f.SaveFile();
    });
    f.OpenHelp();
    EXPECT_FALSE(saveBefore);
    EXPECT_TRUE(saveAfter);
    EXPECT_TRUE(saved) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(readAll(lib.shipped) == shippedBytes) << "the shipped archive changed";
    EXPECT_EQ(ComponentLibrary().FileName(), lib.userCopy);
    QByteArray help;
    ASSERT_TRUE(LoadLibraryHelp(ui, QStringLiteral("RESISTOR.sup"), help));
    EXPECT_TRUE(help.contains("A new resistor help.")) << help.constData();
    EXPECT_EQ(LibraryToOpen(lib.shipped, lib.userCopy), lib.userCopy);

    // A support file on disk is written in place.
    const QString disk = usp.filePath(QStringLiteral("MINE.sup"));
    bool ok = false;
    auto t = TTemplate::CreateFromFile(ui, QStringLiteral("RESISTOR.sup"), true, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(t->SaveToFile(disk, false));
    whileShown(f, [&] {
        ASSERT_TRUE(f.OpenFile(disk));
        f.HelpMemo->selectAll();
        f.HelpMemo->insertPlainText(QStringLiteral("Disk help."));
        EXPECT_TRUE(f.SaveFile());
    });
    f.OpenHelp();
    auto back = TTemplate::CreateFromFile(ui, disk, false, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(back->Help.contains("Disk help."));

    // A text file: saved as plain text; Save stays disabled.
    const QString txt = usp.filePath(QStringLiteral("notes.txt"));
    writeAll(txt, "line one\r\nline two\r\n");
    bool saveForText = true;
    whileShown(f, [&] {
        ASSERT_TRUE(f.OpenFile(txt));
        saveForText = f.action(QStringLiteral("Save"))->isEnabled();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Text Editor: ") + txt);
        QTextCursor c(f.HelpMemo->document());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("line three \u00e9"));
        EXPECT_TRUE(f.SaveFile());
    });
    f.OpenHelp();
    EXPECT_FALSE(saveForText);
    EXPECT_EQ(readAll(txt), QByteArray("line one\r\nline two\r\nline three \xe9"));

    // A new, not yet existing support file is refused.
    ui.clear();
    const QString fresh = usp.filePath(QStringLiteral("NEW.sup"));
    bool stored = true;
    whileShown(f, [&] {
        f.HelpMemo->setPlainText(QStringLiteral("text"));
        ui.queueFileName(fresh);
        stored = f.SaveFile();
        EXPECT_EQ(f.fileName(), f.UspFileDir);
    });
    f.OpenHelp();
    EXPECT_FALSE(stored);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_TRUE(ui.messages().join(QLatin1Char('|')).contains(QStringLiteral("not found"))) << ui.messages().join(QLatin1Char('|')).toStdString();
}

TEST(ModelsToolingGui, HelpSearchAndReplaceInTheWindow)
{
    ScriptedUiServices ui;
    THelpForm f(ui);
    f.SetRichText("{\\rtf1 one two\\par two three\\par}");
    FindOptions down;
    ASSERT_TRUE(f.FindNext(QStringLiteral("TWO"), down));
    EXPECT_EQ(f.HelpMemo->textCursor().selectionStart(), 4);
    ASSERT_TRUE(f.FindNext(QStringLiteral("two"), down));
    EXPECT_EQ(f.HelpMemo->textCursor().selectionStart(), 8);
    EXPECT_FALSE(f.FindNext(QStringLiteral("two"), down));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("'two' not found")});
    QTextCursor c = f.HelpMemo->textCursor();
    c.setPosition(0);
    f.HelpMemo->setTextCursor(c);
    f.ReplaceText(QStringLiteral("two"), QStringLiteral("twotwo"), down, true);
    EXPECT_EQ(f.HelpMemo->toPlainText(), QStringLiteral("one twotwo\ntwotwo three"));
}

// "Find..." and "Replace..." open boxes with the search text, Match case,
// Match whole word only and the direction; Find Next goes on from the
// selection, Replace takes the match at the selection, Replace All the rest.
TEST(ModelsToolingGui, HelpFindAndReplaceBoxesWithTheirOptions)
{
    ScriptedUiServices ui;
    THelpForm f(ui);
    f.SetRichText("{\\rtf1 Two two twofold\\par two TWO\\par}");
    ASSERT_FALSE(f.HelpMemo->isReadOnly());
    const auto selection = [&f] {
        const QTextCursor c = f.HelpMemo->textCursor();
        return std::pair{c.selectionStart(), c.selectedText()};
    };
    TFindReplaceBox* find = f.ShowFind();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_TRUE(find->Direction->isVisible());
    EXPECT_FALSE(find->Replace->isVisible());
    EXPECT_FALSE(find->FindNext->isEnabled());
    find->What->setText(QStringLiteral("two"));
    ASSERT_TRUE(find->FindNext->isEnabled());
    // Without options: "Two" at the start.
    find->FindNext->click();
    EXPECT_EQ(selection(), (std::pair{0, QStringLiteral("Two")}));
    find->MatchCase->setChecked(true);
    find->WholeWord->setChecked(true);
    find->FindNext->click();
    EXPECT_EQ(selection(), (std::pair{4, QStringLiteral("two")}));
    // "twofold" is no whole word: the next is on the second line.
    find->FindNext->click();
    EXPECT_EQ(selection(), (std::pair{16, QStringLiteral("two")}));
    find->Up->setChecked(true);
    find->FindNext->click();
    EXPECT_EQ(selection(), (std::pair{4, QStringLiteral("two")}));
    EXPECT_TRUE(ui.messages().isEmpty());
    find->FindNext->click();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("'two' not found")});

    // The replace box takes the selected text; Replace changes the match
    // at the selection only, Replace All every later one.
    TFindReplaceBox* replace = f.ShowReplace();
    EXPECT_EQ(replace->What->text(), QStringLiteral("two"));
    EXPECT_FALSE(replace->Direction->isVisible());
    replace->With->setText(QStringLiteral("2"));
    replace->MatchCase->setChecked(true);
    replace->WholeWord->setChecked(true);
    replace->Replace->click();
    EXPECT_EQ(f.HelpMemo->toPlainText(), QStringLiteral("Two 2 twofold\ntwo TWO"));
    replace->ReplaceAll->click();
    EXPECT_EQ(f.HelpMemo->toPlainText(), QStringLiteral("Two 2 twofold\n2 TWO"));
    // Without whole words and case, every "two" goes.
    QTextCursor c = f.HelpMemo->textCursor();
    c.setPosition(0);
    f.HelpMemo->setTextCursor(c);
    replace->MatchCase->setChecked(false);
    replace->WholeWord->setChecked(false);
    replace->ReplaceAll->click();
    EXPECT_EQ(f.HelpMemo->toPlainText(), QStringLiteral("2 2 2fold\n2 2"));
    find->close();
    replace->close();
}

TEST(ModelsToolingGui, HelpRichTextAsAnOutsideReaderSeesIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty())
        FAIL() << "unrtf is not installed (scripts/install-deps.sh installs it)";
    ScriptedUiServices ui;
    THelpForm f(ui);
    // Typed into the window with its formats: bold, italic, underline,
    // strike-out, a bullet, a letter through Windows-1252 and one beyond it.
    QTextCursor c(f.HelpMemo->document());
    QTextCharFormat plain, bold, italic, under, strike;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    under.setFontUnderline(true);
    strike.setFontStrikeOut(true);
    c.insertText(QStringLiteral("Caf\u00e9 "), plain);
    c.insertText(QStringLiteral("bold"), bold);
    c.insertText(QStringLiteral(" "), plain);
    c.insertText(QStringLiteral("italic"), italic);
    c.insertText(QStringLiteral(" "), plain);
    c.insertText(QStringLiteral("under"), under);
    c.insertText(QStringLiteral(" "), plain);
    c.insertText(QStringLiteral("gone"), strike);
    c.insertBlock();
    c.createList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("point \u03a9"), plain);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("help.rtf"));
    writeAll(file, f.GetRichText());
    const QString text = unrtf(file, "--text");
    EXPECT_TRUE(text.contains(QStringLiteral("Caf\u00e9 bold italic under gone"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("point"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\\"))) << "control words shown as text";
    const QString html = unrtf(file, "--html");
    for (const char* tag : {"<b>bold</b>", "<i>italic</i>", "<u>under</u>", "Caf&eacute;", "&bull;", "point &Omega;"})
        EXPECT_TRUE(html.contains(QString::fromLatin1(tag))) << tag << "\n" << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("gone</s")) || html.contains(QStringLiteral("gone</strike")) ||
                html.contains(QStringLiteral("gone</del")))
        << html.toStdString();

    // A hand-made rich text read into the window.
    f.SetRichText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 caf\\'e9 \\u937?x\\par"
                  "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}\\fi-200\\li200 item\\par}");
    EXPECT_EQ(f.HelpMemo->toPlainText(), QStringLiteral("caf\u00e9 \u03a9x\nitem"));
    const QTextBlock second = f.HelpMemo->document()->begin().next();
    EXPECT_NE(second.textList(), nullptr);
    EXPECT_EQ(f.HelpMemo->document()->begin().textList(), nullptr);
    EXPECT_EQ(f.HelpMemo->document()->begin().begin().fragment().charFormat().fontPointSize(), 10.0);
}

} // namespace help_form_gui_test
