// The library menu's six support-file commands: each opens the support-file
// editor with its own (new, kind, name).
#include "app/gui/MainWindow.h"
#include "dialogs/library/gui/StdSupportForm.h"
#include "dialogs/library/gui/SupFileForm.h"
#include "model/ComponentLibrary.h"
#include "settings/Settings.h"
#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace rz;

struct Seen {
    bool shown = false;
    bool isNew = false;
    int kind = -1;
    int standard = -1;
    QString fileName;
};

// Notes what the editor was opened on and leaves it with Done.
void watchEditor(Seen& seen)
{
    QTimer::singleShot(0, [&seen] {
        auto* form = dynamic_cast<TSupFileForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        seen.shown = true;
        seen.isNew = form->Logic().newSup;
        seen.kind = form->Logic().sp.Kind;
        seen.standard = form->Logic().sp.Standard;
        seen.fileName = form->Logic().FName;
        form->DoneButton->click();
    });
}

QString withoutDelimiter(QString dir)
{
    while (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        dir.chop(1);
    return dir;
}

TEST(SupFileActions, EachCommandOpensTheEditorWithItsArguments)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    for (const char* name : {"aNewStandard", "aEditStandard", "aNewUserSpecified", "aEditUserSpecified",
                             "aNewModelSup", "aEditModelSup"})
        EXPECT_FALSE(f.main->missingActions().contains(QString::fromLatin1(name))) << name;
    const QString usp = withoutDelimiter(f.main->settings().UspFileDir);
    const QString mod = withoutDelimiter(f.main->settings().ModFileDir);

    struct NewCase {
        const char* action;
        int kind;
        QString folder;
    };
    for (const NewCase& c : {NewCase{"aNewStandard", 0, usp}, NewCase{"aNewUserSpecified", 23, usp},
                             NewCase{"aNewModelSup", 22, mod}}) {
        SCOPED_TRACE(c.action);
        Seen seen;
        watchEditor(seen);
        f.action(c.action)->trigger();
        ASSERT_TRUE(seen.shown);
        EXPECT_TRUE(seen.isNew);
        EXPECT_EQ(seen.kind, c.kind);
        EXPECT_EQ(seen.standard, c.kind == 0 ? 1 : 0);
        EXPECT_EQ(seen.fileName, c.folder + QStringLiteral("/Noname.sup"));
    }

    // The two disk commands ask for the file first.
    QDir().mkpath(usp);
    TTemplate t;
    t.Kind = 23;
    t.SetDataCount(1);
    const QString file = usp + QStringLiteral("/mine.sup");
    ASSERT_TRUE(t.SaveToFile(file, false));
    f.ui.clear();
    f.ui.queueFileName(file);
    Seen user;
    watchEditor(user);
    f.action("aEditUserSpecified")->trigger();
    ASSERT_TRUE(user.shown);
    EXPECT_FALSE(user.isNew);
    EXPECT_EQ(user.fileName, file);
    ASSERT_FALSE(f.ui.questions().isEmpty());
    EXPECT_EQ(f.ui.questions()[0].text, QStringLiteral("Open Object"));
    EXPECT_EQ(f.ui.questions()[0].prompt, QString());

    f.ui.clear();
    Seen none;
    watchEditor(none);
    f.action("aEditModelSup")->trigger();  // cancelled: no editor
    EXPECT_FALSE(none.shown);
    ASSERT_EQ(f.ui.questions().size(), 1);
    EXPECT_EQ(f.ui.questions()[0].text, QStringLiteral("Open Object"));

    // "Edit Standard": the chooser names the member.
    const QString lib = apptest::q(f.dir.path() / "own.scl");
    ZipArchive::createEmpty(lib)->saveToFile(lib);
    ASSERT_TRUE(OpenComponentLibrary(lib));
    t.Standard = 1;
    ASSERT_TRUE(t.SaveToFile(QStringLiteral("MYPART.sup"), true));
    Seen member;
    QTimer::singleShot(0, [&member] {
        auto* chooser = dynamic_cast<TStdSupportForm*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        chooser->eSearch()->setText(QStringLiteral("MYPART.sup"));
        watchEditor(member);
        chooser->accept();
    });
    f.action("aEditStandard")->trigger();
    ASSERT_TRUE(member.shown);
    EXPECT_FALSE(member.isNew);
    EXPECT_EQ(member.kind, 23);
    EXPECT_EQ(member.standard, 1);
    EXPECT_EQ(member.fileName, QStringLiteral("MYPART.sup"));
}

// A new user-specified component saved as a user saves it: the program's
// own folder for them is there from the start, so Save writes into it; a
// folder that is not there is named in the refusal, with the reason, and
// the editor stays open with what was typed.
TEST(SupFileActions, ANewComponentSavesIntoTheProgramsFolderAndAFailedSaveSaysWhy)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    const QString usp = withoutDelimiter(f.main->settings().UspFileDir);
    EXPECT_TRUE(QFileInfo(usp).isDir()) << usp.toStdString();
    const QString lib = apptest::q(f.dir.path() / "own.scl");
    ZipArchive::createEmpty(lib)->saveToFile(lib);
    ASSERT_TRUE(OpenComponentLibrary(lib));
    const QString saved = usp + QStringLiteral("/feeder.sup");
    const QString nowhere = apptest::q(f.dir.path() / "nowhere" / "feeder.sup");

    bool openAfterFailure = false;
    QStringList said;
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TSupFileForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        // A folder that is not there: the editor says why and stays.
        f.ui.queueFileName(nowhere);
        QTest::mouseClick(form->SaveButton, Qt::LeftButton);
        openAfterFailure = form->isVisible();
        said = f.ui.messages();
        // Save As into the program's folder.
        f.ui.queueFileName(saved);
        QTest::mouseClick(form->SaveButton, Qt::LeftButton);
        form->DoneButton->click();
    });
    f.action("aNewUserSpecified")->trigger();
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("The support file ") + nowhere + QStringLiteral(" was not saved.\n")))
        << said[0].toStdString();
    EXPECT_GT(said[0].size(), (QStringLiteral("The support file ") + nowhere + QStringLiteral(" was not saved.\n")).size());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    TTemplate back;
    EXPECT_TRUE(back.LoadFromFile(f.ui, saved, false));
    EXPECT_EQ(back.Kind, 23);
    CloseComponentLibrary();
}

} // namespace
