// The main window offscreen, with scripted answers: command-line files,
// Save All after a cancelled Save As, recent files, drops and the enabling
// of the actions.
#include "services/ScriptedUiServices.h"
#include "app/gui/MainWindow.h"
#include "app/gui/SelectionMenu.h"
#include "app/gui/SideBar.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "model/decorations/Text.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

namespace main_window_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

using apptest::q;

// Adds shorthands to the harness. The inherited constructor still takes the `prepare` callback,
// which the plugin test uses to lay down files before the window starts. The main window stays
// hidden unless a test calls show().
struct Fixture : apptest::MainWindowHarness {
    using MainWindowHarness::MainWindowHarness;
    // Names come in the order of circuitWindows(), and the tests compare whole lists, so a wrong
    // opening order fails as well as a wrong set of files.
    QStringList openFiles() const
    {
        QStringList out;
        for (CircuitWindow* w : main->circuitWindows())
            out << w->fileName();
        return out;
    }
    // Objects given to deleteLater() are not deleted by an ordinary round of posted events outside
    // an event loop. Naming DeferredDelete deletes them at once, for every receiver.
    void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // A disabled QAction ignores trigger(). Tests whose action depends on the circuit or the
    // selection therefore call UpdateActions() first.
    void trigger(const char* name) { main->action(QString::fromLatin1(name))->trigger(); }
    bool enabled(const char* name) { return main->action(QString::fromLatin1(name))->isEnabled(); }
};

} // namespace

// The harness's folders are plain string bases ending in a slash, so the expected paths are made
// by appending to them.
TEST(MainWindow, StartsWithItsFoldersAndReportsAMissingLibrary)
{
    Fixture f;
    EXPECT_EQ(f.settings->ProFileDir, q(f.dir.path()) + "/user/Projects/");
    EXPECT_TRUE(QFileInfo(f.settings->ZodFileDir).isDir());
    EXPECT_EQ(f.main->modeLabel()->text(), QStringLiteral("MODE: EDIT"));
    EXPECT_EQ(f.main->statusLabel()->text(), QStringLiteral("Zod progress..."));
    EXPECT_FALSE(f.main->action(QStringLiteral("aNewStandard"))->isVisible());
    EXPECT_FALSE(f.main->action(QStringLiteral("aDeleteStandard"))->isVisible());

    // A second window on the same folders: the library message names the
    // file and why it could not be opened.
    ScriptedUiServices ui;
    // With services and settings of its own, the second window's messages are not mixed with those
    // the harness collected in f.ui.
    TSettings s(ui);
    MainWindow other(ui, s, {q(f.dir.path()) + "/prog/", q(f.dir.path()) + "/user/"});
    // Stops the test here when there is no message, because back() on an empty list is undefined.
    ASSERT_FALSE(ui.messages().isEmpty());
    const QString library = q(f.dir.path()) + "/prog/Rorazod.scl";
    // The message has three parts: what was being loaded, which path failed, and the system's own
    // reason for a file that does not exist.
    EXPECT_EQ(ui.messages().back(), QStringLiteral("Error loading Standard Component Library file ") + library +
                                        QStringLiteral("\nCannot open ") + library +
                                        QStringLiteral(": No such file or directory"));
}

TEST(MainWindow, CommandLineFilesOpenInArgumentOrder)
{
    Fixture f;
    // The files are created as a, b, c but opened as b, a, c. Sorting by name or by age would give
    // another list and fail.
    const QString a = f.project("a.qcp"), b = f.project("b.qcp"), c = f.project("c.qcp");
    f.main->OpenCommandLineFiles({b, a, c});
    EXPECT_EQ(f.openFiles(), QStringList({b, a, c}));
    EXPECT_EQ(f.main->mdiArea()->subWindowList().size(), 3);
    // A file that cannot be read closes its window again.
    f.main->OpenCommandLineFiles({q(f.dir.path() / "missing.qcp")});
    // Windows waiting for deferred deletion are gone before the lists are compared, so only the
    // three readable files may remain.
    f.flush();
    EXPECT_EQ(f.openFiles(), QStringList({b, a, c}));
}

TEST(MainWindow, AProjectOpenAlreadyIsBroughtToTheFrontNotOpenedTwice)
{
    Fixture f;
    f.show(900, 700);
    const QString a = f.project("a.qcp");
    const QString b = f.project("b.qcp");
    f.main->OpenInNewWindow(a);
    f.main->OpenInNewWindow(b);
    ASSERT_EQ(f.main->circuitWindows().size(), 2);
    // Forgets the messages so far, so the count of one below belongs to the third opening alone.
    f.ui.clear();
    // By another spelling of the same file too.
    f.main->OpenInNewWindow(QFileInfo(a).absolutePath() + QStringLiteral("/./a.qcp"));
    EXPECT_EQ(f.main->circuitWindows().size(), 2);
    ASSERT_EQ(f.ui.messages().size(), 1);
    EXPECT_EQ(f.ui.messages().first(), "The project " + QFileInfo(a).absolutePath() + "/./a.qcp is open already.\n"
                                        "Its window is brought to the front.");
    ASSERT_NE(f.main->ActiveCircuit(), nullptr);
    // Canonical paths are compared because either spelling of the name would be right here. `b`
    // was opened last, so finding `a` active shows that its window was really brought forward.
    EXPECT_EQ(QFileInfo(f.main->ActiveCircuit()->document().FileName).canonicalFilePath(),
              QFileInfo(a).canonicalFilePath());
}

TEST(MainWindow, SaveAllStopsAfterACancelledSaveAs)
{
    Fixture f;
    const QString b = f.project("b.qcp");
    // The bytes on disk are kept to show later that the cancelled round did not write the file,
    // which the modified flag alone would not prove.
    const QByteArray before = QByteArray::fromStdString(readFile(b.toStdString()));
    // The unnamed window is made first, so its Save As question comes before the turn of the named
    // file. In the other order b.qcp could be saved before the cancel.
    CircuitWindow* unnamed = f.main->NewCircuit();
    f.main->OpenCommandLineFiles({b});
    ASSERT_EQ(f.main->circuitWindows().size(), 2);
    // Index 1, because the unnamed window made above is index 0.
    CircuitWindow* named = f.main->circuitWindows()[1];
    for (CircuitWindow* w : {unnamed, named}) {
        auto* t = new TRorazodText(w->document().ActiveList);
        t->Text = QStringLiteral("x");
        w->document().ActiveList->AddObject(t);
        // The text goes straight into the list without an editing command, so the modified mark is
        // set by hand.
        w->SetModified(true);
    }
    f.main->UpdateActions();
    EXPECT_TRUE(f.enabled("aSaveAll"));

    f.trigger("aSaveAll");  // no file name queued: the Save As dialog is cancelled
    // One question in total: after the cancel no further file is asked about.
    EXPECT_EQ(f.ui.questions().size(), 1);
    EXPECT_EQ(f.ui.questions()[0].kind, ScriptedUiServices::Question::Kind::SaveFile);
    EXPECT_TRUE(named->document().IsModified);
    EXPECT_EQ(QByteArray::fromStdString(readFile(b.toStdString())), before);

    // With a name given, both are saved.
    f.ui.queueFileName(q(f.dir.path() / "first.qcp"));
    f.trigger("aSaveAll");
    EXPECT_FALSE(unnamed->document().IsModified);
    EXPECT_FALSE(named->document().IsModified);
    // The file must differ now, since it was saved empty and the document has gained a text.
    EXPECT_NE(QByteArray::fromStdString(readFile(b.toStdString())), before);
    EXPECT_TRUE(QFileInfo::exists(q(f.dir.path() / "first.qcp")));
}

TEST(MainWindow, RecentFilesSixthFileAndDeletedFile)
{
    Fixture f;
    QStringList files;
    for (const char* n : {"1.qcp", "2.qcp", "3.qcp", "4.qcp", "5.qcp", "6.qcp"}) {
        files << f.project(n);
        EXPECT_TRUE(f.main->UpdateReloadList(files.back()));
    }
    // The list holds five names, newest first. Adding 1 to 6 in turn leaves 6, 5, 4, 3, 2, and the
    // oldest, 1.qcp, drops out.
    const QStringList expected = {files[5], files[4], files[3], files[2], files[1]};
    EXPECT_EQ(f.settings->RecentFiles, expected);
    for (int i = 0; i < 5; ++i) {
        // The number in the action's name is the index in the list, so aReload0 is the newest
        // file.
        QAction* a = f.main->action(QStringLiteral("aReload%1").arg(i));
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a->text(), expected[i]);
    }

    // The entry of a deleted file: the error box, the list as it was, no window.
    QFile::remove(files[3]);
    f.trigger("aReload2");
    EXPECT_EQ(f.ui.messages(), QStringList{QStringLiteral("File does not exist in present system.")});
    EXPECT_EQ(f.settings->RecentFiles, expected);
    EXPECT_TRUE(f.main->circuitWindows().isEmpty());

    // An existing entry opens and comes to the front.
    f.trigger("aReload3");
    EXPECT_EQ(f.openFiles(), QStringList{files[2]});
    EXPECT_EQ(f.settings->RecentFiles.front(), files[2]);
    EXPECT_EQ(f.main->action(QStringLiteral("aReload0"))->text(), files[2]);
}

TEST(MainWindow, DropOpensProjectsAndRefusesOtherFiles)
{
    Fixture f;
    const QString p = f.project("drop.qcp");
    writeFile(f.dir.path() / "notes.txt", "text");
    // The refused file comes first on purpose: it must give its message without keeping the
    // project after it from opening.
    f.main->DropFiles({q(f.dir.path() / "notes.txt"), p});
    EXPECT_EQ(f.openFiles(), QStringList{p});
    EXPECT_EQ(f.ui.messages(), QStringList{QStringLiteral("Only '.qcp' project files accepted in main window")});
    EXPECT_EQ(f.settings->RecentFiles.front(), p);
}

TEST(MainWindow, ActionsFollowTheRulesAndMissingOnesStayDisabled)
{
    Fixture f;
    // The state is refreshed by hand here and after each change below, so the test does not depend
    // on when the window does so itself.
    f.main->UpdateActions();
    EXPECT_TRUE(f.enabled("aNew"));
    EXPECT_TRUE(f.enabled("aOpen"));
    EXPECT_FALSE(f.enabled("aSaveAs"));
    EXPECT_FALSE(f.enabled("aCut"));
    EXPECT_FALSE(f.main->zoomBox()->isEnabled());
    EXPECT_FALSE(f.enabled("aRunZod"));  // no circuit
    EXPECT_FALSE(f.enabled("aOutput"));

    CircuitWindow* w = f.main->NewCircuit();
    auto* t = new TRorazodText(w->document().ActiveList);
    w->document().ActiveList->AddObject(t);
    // Adding an object to the list does not select it. The selection is a list of its own, and
    // aCut is checked against it.
    w->document().SelectList.Add(t);
    f.main->UpdateActions();
    EXPECT_TRUE(f.enabled("aSaveAs"));
    EXPECT_TRUE(f.enabled("aCut"));
    EXPECT_FALSE(f.enabled("aRotateR"));  // one text, not a component
    EXPECT_TRUE(f.main->zoomBox()->isEnabled());
    EXPECT_TRUE(f.enabled("aRunZod"));
    EXPECT_TRUE(f.enabled("aPrint"));
    EXPECT_TRUE(f.enabled("aOutput"));

    // Order commands go through to the active level and mark it modified.
    auto* t2 = new TRorazodText(w->document().ActiveList);
    w->document().ActiveList->AddObject(t2);
    f.main->UpdateActions();
    f.trigger("aBringToFront");
    EXPECT_EQ(w->document().ActiveList->GetItem(1), t);
    EXPECT_TRUE(w->document().IsModified);
    EXPECT_EQ(f.main->modifiedLabel()->text(), QStringLiteral("Modified"));
}

// An idle window does nothing: its update rounds tell no action, menu entry
// or tool-bar button anything new, so nothing repaints and no time is spent.
TEST(MainWindow, AnIdleWindowTellsItsActionsNothing)
{
    Fixture f;
    f.show(900, 700);
    const QString file = f.project("idle.qcp");
    f.main->OpenInNewWindow(file);
    ASSERT_NE(f.main->ActiveCircuit(), nullptr);
    // Once settled after opening, several update rounds run.
    QTest::qWait(500);
    int changes = 0;
    // The counters are connected only after the wait, so changes made while the file was being
    // opened are not counted. findChildren() also reaches actions in nested menus and tool bars.
    for (QAction* a : f.main->findChildren<QAction*>())
        QObject::connect(a, &QAction::changed, [&changes] { ++changes; });
    QTest::qWait(1300);
    EXPECT_EQ(changes, 0);
}

TEST(MainWindow, PluginsReachTheSelectionMenuAndInsertIntoTheActiveCircuit)
{
    QString plugin;
    // The callback fills `plugin` by reference while f is still being constructed, so the string
    // is declared before f. The plugin files must exist before the window starts, as the test
    // never asks for the menu to be read again.
    Fixture f([&plugin](const QString& user) {
        QDir().mkpath(user + "Plugins/Feeders");
        // The document gets services of its own, since f cannot be used until its constructor has
        // returned.
        ScriptedUiServices quiet;
        CircuitDocument doc(quiet);
        auto* t = new TRorazodText(doc.ActiveList);
        t->Text = QStringLiteral("plugged");
        doc.ActiveList->AddObject(t);
        plugin = user + "Plugins/Flux3.qcp";
        EXPECT_TRUE(doc.WriteProjectFile(plugin, false));
    });
    QMenu* plugins = f.main->selectionMenu()->PluginsMenu();
    ASSERT_NE(plugins, nullptr);
    EXPECT_TRUE(plugins->menuAction()->isVisible());
    // Two paths for the two things laid down above: the empty folder Feeders and the project
    // Flux3.qcp.
    EXPECT_EQ(f.main->selectionMenu()->PluginPaths().size(), 2);
    QAction* item = nullptr;
    // The entry carries the file's name without its extension.
    for (QAction* a : plugins->actions())
        if (a->text() == QStringLiteral("Flux3"))
            item = a;
    ASSERT_NE(item, nullptr);

    // No circuit: nothing happens.
    EXPECT_TRUE(TriggerMenuItem(item));
    EXPECT_TRUE(f.main->circuitWindows().isEmpty());

    CircuitWindow* w = f.main->NewCircuit();
    EXPECT_TRUE(TriggerMenuItem(item));
    // Exactly one object must be there before it is fetched. The cast is unchecked and relies on
    // the plugin file holding a single text.
    ASSERT_EQ(w->document().RootList.Count(), 1);
    EXPECT_EQ(static_cast<TRorazodText*>(w->document().RootList.GetItem(0))->Text, QStringLiteral("plugged"));
    EXPECT_TRUE(w->document().IsModified);
}

TEST(MainWindow, RunStateAndModeLabel)
{
    Fixture f;
    QAction* run = f.main->action(QStringLiteral("aRunZod"));
    // The running state is set directly, without starting an engine, so only the labels and the
    // action are tested.
    f.main->SetRunState(true);
    EXPECT_EQ(run->text(), QStringLiteral("Stop Zod"));
    EXPECT_EQ(run->statusTip(), QStringLiteral("Cancel current execution process"));
    EXPECT_TRUE(run->isChecked());
    EXPECT_EQ(f.main->statusLabel()->text(), QStringLiteral("Zod running"));
    f.main->UpdateActions();
    EXPECT_TRUE(run->isEnabled());  // a running engine can always be stopped
    // The same action starts and stops. Triggered in the running state it must stop, and its text,
    // tip and the status label change back with it.
    run->trigger();
    EXPECT_FALSE(f.main->engineRunning());
    EXPECT_EQ(run->text(), QStringLiteral("Run Zod"));
    EXPECT_EQ(run->statusTip(), QStringLiteral("Compile + Run current file"));
    EXPECT_EQ(f.main->statusLabel()->text(), QStringLiteral("Zod finished"));

    // Modes 7 and 255 stand for numbers without a label: the text becomes empty instead of keeping
    // that of the mode before.
    const std::pair<int, const char*> modes[] = {{0, "MODE: EDIT"}, {3, "MODE: DRAW ELLIPSE"}, {5, "MODE: EDIT TEXT"},
                                                 {8, "MODE: COMPRESS"}, {7, ""}, {255, ""}};
    for (const auto& [mode, text] : modes) {
        f.main->SetModeLabel(mode);
        EXPECT_EQ(f.main->modeLabel()->text(), QString::fromLatin1(text)) << mode;
        // Compared with the mode in each round, so the check mark must also go away. After mode 3,
        // mode 5 has to clear aDrawEllipse as it sets aEditText.
        EXPECT_EQ(f.main->action(QStringLiteral("aDrawEllipse"))->isChecked(), mode == 3);
        EXPECT_EQ(f.main->action(QStringLiteral("aEditText"))->isChecked(), mode == 5);
    }
}

}  // namespace main_window_gui_test
