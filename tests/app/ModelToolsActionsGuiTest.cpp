// The main window's MODELS and help tools: "Help Editor", "New Model
// Mod-file" and "Edit Model Mod-file" wired to the program's help window and
// model editor.
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "dialogs/help/gui/HelpForm.h"
#include "dialogs/models/gui/ModelEditorForm.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace rz;

TEST(ModelToolsActions, HelpEditorAndModelFilesOpenTheirWindows)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    auto windows = std::make_unique<SingletonWindows>(*f.main);
    ASSERT_NE(Singletons().Help, nullptr);
    ASSERT_NE(Singletons().ModelEditor, nullptr);
    for (const char* name : {"aHelpEditor", "aNewModelMod", "aEditModelMod"})
        EXPECT_FALSE(f.main->missingActions().contains(QString::fromLatin1(name))) << name;

    // "Help Editor": the file editor, starting in the user's support folder.
    QString title, folder;
    QTimer::singleShot(0, Singletons().Help, [&] {
        title = Singletons().Help->windowTitle();
        folder = Singletons().Help->fileName();
        Singletons().Help->Exit();
    });
    f.action("aHelpEditor")->trigger();
    EXPECT_EQ(title, QStringLiteral("Help Editor"));
    EXPECT_EQ(folder, f.main->settings().UspFileDir);

    // "Edit Model Mod-file": the open dialog, then the file in the editor,
    // saved on Done.
    const QString mod = QDir(f.main->settings().ModFileDir).filePath(QStringLiteral("lp.mod"));
    QDir().mkpath(f.main->settings().ModFileDir);
    {
        QFile out(mod);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("MODEL lp\r\nENDMODEL\r\n");
    }
    f.ui.queueFileName(mod);
    QString shown;
    QTimer::singleShot(0, Singletons().ModelEditor, [&] {
        TModelEditorForm* e = Singletons().ModelEditor;
        shown = e->ModelsMemo->text();
        e->ModelsMemo->setCursorPosition(1, 8);
        e->ModelsMemo->insert(QStringLiteral(" -- done"));
        e->action(QStringLiteral("Done"))->trigger();
    });
    f.action("aEditModelMod")->trigger();
    EXPECT_EQ(shown, QStringLiteral("MODEL lp\r\nENDMODEL\r\n"));
    QFile in(mod);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("MODEL lp\r\nENDMODEL -- done\r\n"));
    windows.reset();
}

TEST(ModelToolsActions, TheProgressBoxTellsTheSyntaxCheck)
{
    // The engine (the stand-in) reports a syntax error: the main window's
    // progress box says so, not "Zod finished".
    apptest::MainWindowHarness f;
    f.show(800, 600);
    auto windows = std::make_unique<SingletonWindows>(*f.main);
    // The engine command: the stand-in with the listing lines of each case,
    // which a file beside it holds.
    const QString extraFile = apptest::q(f.dir.path() / "extra.txt");
    const QString engine = apptest::q(f.dir.path() / "zod.sh");
    {
        QFile script(engine);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nZOD_STANDIN_EXTRA=\"$(cat '" + extraFile.toUtf8() + "')\" exec '" +
                      QByteArray::fromStdString((testsupport::sourceDir() / "tests" / "standins" / "zod-standin").string()) +
                      "' \"$@\"\n"));
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    f.settings->Zod_Cmd = engine;
    const struct {
        const char* extra;
        const char* status;
    } cases[] = {
        {"   ++ syntax error in the MODELS section ++\nx\ny\nexec y:=u +\n", "Syntax error found in line "},
        {"", "No syntax error found"},
    };
    TModelEditorForm* e = Singletons().ModelEditor;
    e->ModelsMemo->setText(QStringLiteral("MODEL m\nINPUT u\nOUTPUT y\nEXEC\n  y:=u +\nENDEXEC\nENDMODEL\n"));
    for (const auto& c : cases) {
        QFile extra(extraFile);
        ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
        extra.write(c.extra);
        extra.close();
        f.ui.clear();
        e->action(QStringLiteral("Syntax"))->trigger();
        EXPECT_TRUE(f.main->statusLabel()->text().startsWith(QString::fromLatin1(c.status)))
            << f.main->statusLabel()->text().toStdString() << " " << f.ui.messages().join('|').toStdString();
    }
    windows.reset();
}

} // namespace
