// The text editor window: files kept in their own encoding, the save
// question, a text without a name, the Insert menu and the status bar.
#include "app/gui/MemoEditorForm.h"

#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace rz;

QString pathIn(const testsupport::TempDir& dir, const char* name)
{
    return QString::fromStdString((dir.path() / name).string());
}

// Reads the bytes as they are, without converting line ends or characters. A file that cannot be
// opened gives the same empty result as an empty one.
QByteArray readAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MemoEditor, Windows1252DeckEditedAndSavedInItsEncoding)
{
    testsupport::TempDir dir;
    const QString name = pathIn(dir, "case.zod");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In Windows-1252 the bytes E9 and B5 are é and µ. Followed by plain ASCII they are not
        // valid UTF-8, so the text cannot be taken for that.
        f.write("C caf\xe9 5\xb5s\r\nBEGIN NEW DATA CASE\r\n");
    }
    ScriptedUiServices ui;
    TSettings settings{ui};
    TMemoEditorForm f(ui, settings, nullptr);
    f.TextEdit(name);
    EXPECT_EQ(f.windowTitle(), "Text Editor: " + name);
    EXPECT_EQ(f.TextType(), TTextType::ttZod);
    EXPECT_EQ(f.FileForm(), TextFileForm::Cp1252);
    EXPECT_FALSE(f.Action("WordWrap")->isEnabled());
    EXPECT_FALSE(f.Action("Done")->isVisible());
    EXPECT_EQ(f.StatusPosition()->text(), "1:1");
    // Saving unchanged gives the same bytes.
    ASSERT_TRUE(f.Save());
    // The comparison covers the CR LF line ends as well as the two 8-bit characters.
    EXPECT_EQ(readAll(name), QByteArray("C caf\xe9 5\xb5s\r\nBEGIN NEW DATA CASE\r\n"));
    // An inserted keyword marks the text modified and is written in 8 bits.
    QTextCursor c = f.Memo()->textCursor();
    c.movePosition(QTextCursor::End);
    f.Memo()->setTextCursor(c);
    f.InsertText(24);
    EXPECT_EQ(f.StatusModified()->text(), "Modified");
    EXPECT_EQ(f.StatusPosition()->text(), "3:5");
    ASSERT_TRUE(f.Save());
    // Nothing is added after the keyword: the file ends without a line end, just as the text in
    // the editor does.
    EXPECT_TRUE(readAll(name).endsWith("CASE\r\n$EOF"));
    EXPECT_TRUE(readAll(name).startsWith("C caf\xe9"));
    f.close();
}

TEST(MemoEditor, UnnamedTextAsksForANameAndModifiedTextAsks)
{
    ScriptedUiServices ui;
    TSettings settings{ui};
    TMemoEditorForm f(ui, settings, nullptr);
    f.TextEdit(QString());
    EXPECT_EQ(f.FileName(), "noname.txt");
    EXPECT_EQ(f.windowTitle(), "Text Editor: noname.txt");
    f.Memo()->insertPlainText("x");
    // No name chosen: nothing saved.
    EXPECT_FALSE(f.Save());
    ASSERT_EQ(ui.questions().size(), 1);
    EXPECT_EQ(ui.questions()[0].kind, ScriptedUiServices::Question::Kind::SaveFile);
    EXPECT_EQ(ui.questions()[0].text, "Save As");
    // New on a modified text asks; Cancel keeps the text.
    ui.queueResult(ModalResult::Cancel);
    f.New();
    EXPECT_EQ(ui.messages().last(), "Editor buffer has been modified.\nSave changes?");
    EXPECT_EQ(f.Memo()->toPlainText(), "x");
    ui.queueResult(ModalResult::No);
    f.New();
    EXPECT_TRUE(f.Memo()->toPlainText().isEmpty());
    // A name chosen: saved as UTF-8 there.
    testsupport::TempDir dir;
    // The two bytes are the UTF-8 form of the Greek capital omega, which Windows-1252 does not
    // have. The saved file must hold exactly these two bytes, with no mark in front.
    f.Memo()->insertPlainText(QString::fromUtf8("\xce\xa9"));
    ui.queueFileName(pathIn(dir, "omega"));
    ASSERT_TRUE(f.Save());
    // The name was chosen without an extension and gains .txt. The title shows only the file's
    // name, while FileName() keeps the whole path.
    EXPECT_EQ(f.FileName(), pathIn(dir, "omega.txt"));
    EXPECT_EQ(readAll(f.FileName()), QByteArray("\xce\xa9"));
    EXPECT_EQ(f.windowTitle(), "Text Editor: omega.txt");
}

TEST(MemoEditor, FindAndReplaceInTheMemo)
{
    ScriptedUiServices ui;
    TSettings settings{ui};
    TMemoEditorForm f(ui, settings, nullptr);
    f.TextEdit(QString());
    // The places in this text are R_1 at 0, XR1 at 4, R1 at 8 and r1 at 11.
    f.Memo()->setPlainText("R_1 XR1 R1 r1");
    // The second flag being false, case is ignored and the capital R1 at 8 matches. The R1 inside
    // XR1, at 5, is passed over because it is not a whole word.
    f.FindNext("r1", {true, false, true});
    EXPECT_EQ(f.Memo()->textCursor().selectionStart(), 8);
    // With case respected only the small r1 at 11 fits.
    f.FindNext("r1", {true, true, true});
    EXPECT_EQ(f.Memo()->textCursor().selectionStart(), 11);
    f.FindNext("q", {});
    EXPECT_EQ(ui.messages().last(), "'q' not found");
    QTextCursor c = f.Memo()->textCursor();
    // The last search left the cursor near the end, so it goes back to the start for both matches
    // to lie ahead of it.
    c.setPosition(0);
    f.Memo()->setTextCursor(c);
    // Two replacements, R1 and r1, as case is ignored again. XR1 stays because only whole words
    // count.
    EXPECT_EQ(f.ReplaceAll("R1", "RX", {true, false, true}), 2);
    EXPECT_EQ(f.Memo()->toPlainText(), "R_1 XR1 RX RX");
}

TEST(MemoEditor, InsertTexts)
{
    EXPECT_EQ(InsertMenuText(1), "/REQUEST");
    EXPECT_EQ(InsertMenuText(14), "$CLOSE, UNIT=2 STATUS=SAVE/DELETE");
    EXPECT_EQ(InsertMenuText(15), "$DISABLE");
    // The keyword is padded to 32 characters, 23 of text and 9 spaces, so the template after it
    // begins in column 33.
    EXPECT_EQ(InsertMenuText(29), "BASE CURRENT IN AMPERES         <PU AMP>");
    // One entry may insert more than one line.
    EXPECT_EQ(InsertMenuText(33), "CENTRAL STATISTICS FILE\nparallel.lis !");
    EXPECT_EQ(InsertMenuText(52), "ZINC OXIDE      <MAXZNO><EPSZNO><EPWARN><EPSTOP><ZLIM(1><ZLIM(2>");
    // A request without a template: its keyword in the keyword columns.
    EXPECT_EQ(InsertMenuText(47), QString("TRUELY RANDOM").leftJustified(32));
    // A number without an entry gives an empty text.
    EXPECT_TRUE(InsertMenuText(53).isEmpty());
}

TEST(MemoEditor, NewerFileIsOfferedOnlyOnAMouseActivation)
{
    testsupport::TempDir dir;
    const QString name = pathIn(dir, "notes.txt");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    ScriptedUiServices ui;
    TSettings settings{ui};
    TMemoEditorForm f(ui, settings, nullptr);
    f.TextEdit(name);
    // A second window is needed for the activation to move away to, since activating a window that
    // is active already changes nothing.
    QWidget other;
    other.show();
    int age = 10;
    // Sets the file's time ahead of the clock, 10 seconds further at each call: 20, 30, then 40.
    // Each time is newer than the one before, whatever the resolution of the file system.
    // ReadWrite opens the file without emptying it, and the time can only be set while it is open.
    auto touch = [&] {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(age += 10),
                                     QFileDevice::FileModificationTime));
    };
    // Counts over all messages so far, so the expected values 0, 1 and 2 add up through the test.
    auto offers = [&] {
        int n = 0;
        for (const QString& m : ui.messages())
            n += m.contains("Reload the new file?");
        return n;
    };
    touch();
    // Activated by the keyboard: a key comes first, the click after it is
    // an ordinary one.
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(f.isActiveWindow());
    QTest::keyClick(f.Memo(), Qt::Key_Right);
    QTest::mouseClick(f.Memo()->viewport(), Qt::LeftButton);
    EXPECT_EQ(offers(), 0);
    // Activated by a click: the question, and No keeps the text.
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&f);
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    ui.queueResult(ModalResult::No);
    QTest::mouseClick(f.Memo()->viewport(), Qt::LeftButton);
    EXPECT_EQ(offers(), 1);
    // The press reaching the window before its activation counts too; Yes
    // reloads.
    touch();
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new\n");
    }
    // Writing has set the file's time back to the present, which is earlier than the time already
    // offered above, so it has to be moved ahead once more.
    touch();
    QApplication::setActiveWindow(&other);
    // The press is delivered while the other window is still active, and the activation follows
    // it. The answer must therefore be queued before the activation, not before the release.
    QTest::mousePress(f.Memo()->viewport(), Qt::LeftButton);
    ui.queueResult(ModalResult::Yes);
    QApplication::setActiveWindow(&f);
    QTest::mouseRelease(f.Memo()->viewport(), Qt::LeftButton);
    EXPECT_EQ(offers(), 2);
    EXPECT_EQ(f.Memo()->toPlainText(), "new\n");
    f.close();
}

TEST(MemoEditor, ModalEditAndReadOnlyShow)
{
    ScriptedUiServices ui;
    TSettings settings{ui};
    QString text = "abc", name = "lib.lib";
    // EditStringModal() does not return until its window is closed, so the steps are set up
    // beforehand and run inside its event loop. The form is looked for among the top-level
    // windows, as the call gives no pointer to it.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TMemoEditorForm*>(w); f && f->isVisible()) {
                EXPECT_EQ(f->windowTitle(), "Edit string: lib.lib");
                EXPECT_FALSE(f->Action("FileSave")->isVisible());
                f->Memo()->setPlainText("changed");
                // Done ends the modal call. Without it the test would wait for ever.
                f->Action("Done")->trigger();
            }
    });
    EXPECT_TRUE(TMemoEditorForm::EditStringModal(ui, settings, nullptr, text, name, TTextType::ttLib));
    // The text is passed by reference and holds the edited version once the call has returned
    // true.
    EXPECT_EQ(text, "changed");
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TMemoEditorForm*>(w); f && f->isVisible()) {
                EXPECT_TRUE(f->Memo()->isReadOnly());
                EXPECT_FALSE(f->Action("FileOpen")->isVisible());
                // The form is closed like any window here, because a text that is only shown has
                // no result to hand back.
                f->close();
            }
    });
    TMemoEditorForm::ShowTextModal(ui, settings, nullptr, "read only");
}

} // namespace
