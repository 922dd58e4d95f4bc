// The circuit window as a container, with scripted answers and a recording
// main window: names of a new window, Save As renaming the deck, the close
// question, opening by content, dropped files and the clean-up of run files.
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/gui/CircuitWindow.h"
#include "model/Groups.h"
#include "model/decorations/File.h"
#include "model/decorations/Text.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace circuit_window_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

// Each call is appended to a list, not kept as a last value, so a test can compare a whole list
// and thereby also catch a report that came twice or in the wrong order.
struct RecordingHost : CircuitWindowHost {
    QList<bool> modifiedLabels;
    QList<int> modeLabels;
    QList<QPair<int, int>> boxes;
    QStringList reloaded, dropped;
    QList<bool> windowsOpen;
    QStringList variables;
    void SetModifiedLabel(bool m) override { modifiedLabels.append(m); }
    void SetModeLabel(int mode) override { modeLabels.append(mode); }
    void ShowZoomAndNode(int z, int n) override { boxes.append({z, n}); }
    void UpdateReload(const QString& f) override { reloaded.append(f); }
    void DropRecentFile(const QString& f) override { dropped.append(f); }
    void CircuitWindowsOpen(bool open) override { windowsOpen.append(open); }
    void VariablesChanged(const TVariables& v) override { variables.append(v.GetText()); }
};

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The destructor deletes the window in its body, while the services, settings, host and folder it
// was set up with still exist. The QPointer turns null when a window deletes itself after a close
// or a failed open, so the delete then does nothing.
struct Fixture {
    TempDir dir;
    ScriptedUiServices ui;
    TSettings settings{ui};
    RecordingHost host;
    QPointer<CircuitWindow> w;
    Fixture()
    {
        settings.ProFileDir = q(dir.path()) + QLatin1Char('/');
        w = new CircuitWindow(host, ui, settings);
        w->resize(500, 400);
        w->show();
    }
    ~Fixture() { delete w.data(); }

    TRorazodText* addText(const QString& text)
    {
        CircuitDocument& doc = w->document();
        auto* t = new TRorazodText(doc.ActiveList);
        t->Position = {5000, 5000};
        t->Text = text;
        doc.ActiveList->AddObject(t);
        return t;
    }
    // No event loop runs in these tests, so a deletion asked for with deleteLater waits until it
    // is sent from here; without this call the QPointer would still show the window.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

TEST(CircuitWindow, NewWindowIsUnnamedAndSaveAsRenamesTheDeck)
{
    Fixture f;
    EXPECT_EQ(f.w->fileName(), QStringLiteral("Noname.qcp"));
    EXPECT_EQ(f.w->zodNames(), QStringList{QStringLiteral("Noname.zod")});
    EXPECT_EQ(f.w->windowTitle(), QStringLiteral("Noname.qcp"));
    EXPECT_EQ(f.host.windowsOpen, QList<bool>{true});

    f.addText(QStringLiteral("kept"));
    f.w->SetModified(true);
    EXPECT_EQ(f.host.modifiedLabels, QList<bool>{true});
    // Save on an unnamed window asks for a name first; a name without an
    // extension gets the project one.
    const QString target = q(f.dir / "net");
    f.ui.queueFileName(target);
    f.w->SaveProject();
    // SaveProject is called without looking at a return value; saveResult tells how the last save
    // ended, and it turns false after the cancelled one below.
    ASSERT_TRUE(f.w->saveResult());
    EXPECT_EQ(f.ui.questions().last().kind, ScriptedUiServices::Question::Kind::SaveFile);
    EXPECT_EQ(f.w->fileName(), target + QStringLiteral(".qcp"));
    EXPECT_EQ(f.w->zodNames()[0], QStringLiteral("net.zod"));
    EXPECT_EQ(f.w->windowTitle(), target + QStringLiteral(".qcp"));
    EXPECT_EQ(f.host.reloaded, QStringList{target + QStringLiteral(".qcp")});
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral(".qcp")));
    EXPECT_FALSE(f.w->document().IsModified);
    EXPECT_EQ(f.host.modifiedLabels, (QList<bool>{true, false}));
    EXPECT_EQ(f.settings.ProFileDir, q(f.dir.path()) + QLatin1Char('/'));

    // A cancelled Save As changes nothing.
    f.w->SaveProjectAs();
    // No file name was queued this time, and the scripted dialog treats that as a cancel.
    EXPECT_FALSE(f.w->saveResult());
    EXPECT_EQ(f.w->fileName(), target + QStringLiteral(".qcp"));
}

TEST(CircuitWindow, SavingKeepsTheHistoryAndAStepFromTheSavedStateMarksItModified)
{
    Fixture f;
    CircuitDocument& doc = f.w->document();
    f.w->placing().AddShape(2, {1000, 1000}, {1100, 1100});
    f.w->placing().AddShape(3, {2000, 1000}, {2100, 1100});
    // Undoing one of the two placings before the save puts the saved state in the middle of the
    // history, with one step to undo and one to redo.
    doc.Undo();
    ASSERT_EQ(doc.ActiveList->Count(), 1);
    f.ui.queueFileName(q(f.dir / "kept"));
    f.w->SaveProject();
    ASSERT_TRUE(f.w->saveResult());
    EXPECT_FALSE(doc.IsModified);
    // Both lists are still there.
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 1);
    EXPECT_EQ(doc.UndoRedo->RedoCount(), 1);
    // Away from the saved state and back: modified, then not.
    doc.Undo();
    // The saved circuit has one shape, so zero shapes is a different state and the flag comes back
    // although no new edit was made.
    EXPECT_EQ(doc.ActiveList->Count(), 0);
    EXPECT_TRUE(doc.IsModified);
    doc.Redo();
    EXPECT_EQ(doc.ActiveList->Count(), 1);
    EXPECT_FALSE(doc.IsModified);
    // The step undone before the save, done again: modified.
    doc.Redo();
    EXPECT_EQ(doc.ActiveList->Count(), 2);
    EXPECT_TRUE(doc.IsModified);
}

TEST(CircuitWindow, CloseQuestionAnswers)
{
    // One row of the table: answer is what the dialog replies, with None meaning that no reply is
    // queued; writable picks a path that can be saved to; closes is the expected result of
    // QueryClose, and saved tells whether the file exists afterwards.
    struct Case {
        const char* name;
        bool modified;
        bool iconsReloaded;
        ModalResult answer;
        bool writable;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"unmodified closes without a question", false, false, ModalResult::None, true, true, false},
        {"Cancel keeps the window", true, false, ModalResult::Cancel, true, false, false},
        {"No closes without saving", true, false, ModalResult::No, true, true, false},
        {"Yes saves and closes", true, false, ModalResult::Yes, true, true, true},
        {"Yes with a failed save stays open", true, false, ModalResult::Yes, false, false, false},
        {"reloaded icons ask too", false, true, ModalResult::Cancel, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The folder "missing" is not created, so writing there fails even for a user whom file
        // permissions do not stop.
        const QString file = c.writable ? q(f.dir / "case.qcp") : q(f.dir / "missing" / "case.qcp");
        // Setting the name directly makes the window a named one, so the Yes rows save without a
        // file dialog, for which no answer is queued.
        f.w->document().FileName = file;
        f.w->SetModified(c.modified);
        f.w->setIconsReloaded(c.iconsReloaded);
        if (c.answer != ModalResult::None)
            f.ui.queueResult(c.answer);
        EXPECT_EQ(f.w->QueryClose(), c.closes);
        // Messages stand in the order they were shown: 0 is the close question, 1 the report of a
        // failed save. QStringList::value gives an empty string past the end, so a missing message
        // fails the check and does not crash it.
        const QStringList asked = f.ui.messages();
        if (c.modified)
            EXPECT_EQ(asked.value(0), QStringLiteral("Save changes to ") + file + QStringLiteral("?"));
        else if (c.iconsReloaded)
            EXPECT_TRUE(asked.value(0).startsWith(QStringLiteral("Component icons have been reloaded.")));
        else
            EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(QFileInfo::exists(file), c.saved);
        // The save's own reason leads, naming the file: a missing folder is
        // no denied access.
        if (c.answer == ModalResult::Yes && !c.writable) {
            EXPECT_TRUE(asked.value(1).startsWith(QStringLiteral("Unable to save circuit! Cannot write ")))
                << asked.value(1).toStdString();
            EXPECT_TRUE(asked.value(1).endsWith(QStringLiteral("\nUse File|Save As or check out the file properties.")))
                << asked.value(1).toStdString();
            EXPECT_FALSE(asked.value(1).contains(QStringLiteral("File access denied"))) << asked.value(1).toStdString();
            EXPECT_TRUE(asked.value(1).contains(file)) << asked.value(1).toStdString();
        }
    }
}

TEST(CircuitWindow, OpenPicksTheReaderByContentAndAFailureDropsThatFile)
{
    Fixture f;
    f.addText(QStringLiteral("from xml"));
    // XML content under a project extension, and upper-case XML.
    const QString xmlAsQcp = q(f.dir / "odd.qcp");
    ASSERT_TRUE(f.w->document().WriteXmlProject(xmlAsQcp, false));
    const QString upper = q(f.dir / "CASE.XML");
    ASSERT_TRUE(f.w->document().WriteXmlProject(upper, false));
    for (const QString& file : {xmlAsQcp, upper}) {
        // The outer fixture must outlive this loop because its temporary folder holds the files,
        // and a fresh fixture per file keeps one opened circuit from being counted with the next.
        Fixture g;
        ASSERT_TRUE(g.w->OpenProject(file)) << file.toStdString();
        EXPECT_EQ(g.w->document().RootList.Count(), 1);
        EXPECT_EQ(g.w->windowTitle(), file);
        // completeBaseName cuts the folder and the last extension: CASE.XML gives CASE.zod.
        EXPECT_EQ(g.w->zodNames()[0], QFileInfo(file).completeBaseName() + QStringLiteral(".zod"));
        EXPECT_FALSE(g.w->document().IsModified);
    }

    Fixture g;
    const QString missing = q(f.dir / "gone.qcp");
    EXPECT_FALSE(g.w->OpenProject(missing));
    EXPECT_EQ(g.host.dropped, QStringList{missing});
    // A window whose file could not be opened removes itself, so the pointer is checked after the
    // posted deletions have been sent.
    g.flushDeletes();
    EXPECT_TRUE(g.w.isNull());
}

TEST(CircuitWindow, DroppedFilesBecomeAttachmentsFortyUnitsApart)
{
    Fixture f;
    QStringList files;
    for (const char* name : {"a.txt", "b.csv", "c.dat"}) {
        writeFile(f.dir / name, "data");
        files << q(f.dir / name);
    }
    const QPoint at(100, 50);
    const QPoint v = f.w->canvas().viewportToVirtual(at);
    f.w->DropFiles(files, at);
    CircuitDocument& doc = f.w->document();
    ASSERT_EQ(doc.ActiveList->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* file = dynamic_cast<TRorazodFile*>(doc.ActiveList->GetItem(i));
        ASSERT_NE(file, nullptr);
        // The files keep the order of the list: a.txt sits at the drop point, c.dat 40 * 2 = 80
        // units to its right.
        EXPECT_EQ(file->Position, v + QPoint(40 * i, 0));
        EXPECT_EQ(file->Caption, QString(QChar('a' + i)));
        EXPECT_TRUE(file->Selected);
    }
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 3);
    EXPECT_TRUE(doc.IsModified);
}

TEST(CircuitWindow, ClosingDeletesOnlyRecordedRunFilesAndTheDeckLog)
{
    Fixture f;
    f.settings.DelResExit = true;
    const std::filesystem::path res = f.dir / "res";
    std::filesystem::create_directories(res);
    f.w->document().Settings.ResultDir = q(res) + QLatin1Char('/');
    // Of these, the two recorded "mine" files and Noname.log go. other.pl4 stays because it was
    // not recorded, notes.txt although it was, since being recorded is not enough for its type,
    // and Noname.zod although it shares the deck's name.
    for (const char* name : {"mine.pl4", "mine.lis", "other.pl4", "notes.txt", "Noname.log", "Noname.zod"})
        writeFile(res / name, "x");
    f.w->RecordWrittenFile(q(res / "mine.pl4"));
    f.w->RecordWrittenFile(q(res / "mine.lis"));
    f.w->RecordWrittenFile(q(res / "notes.txt"));
    // Recorded and of a type that is deleted elsewhere, but it lies outside ResultDir, which is
    // what must save it.
    f.w->RecordWrittenFile(q(f.dir / "elsewhere.pl4"));
    writeFile(f.dir / "elsewhere.pl4", "x");
    f.w->close();
    f.flushDeletes();
    EXPECT_TRUE(f.w.isNull());
    EXPECT_FALSE(std::filesystem::exists(res / "mine.pl4"));
    EXPECT_FALSE(std::filesystem::exists(res / "mine.lis"));
    EXPECT_FALSE(std::filesystem::exists(res / "Noname.log"));
    EXPECT_TRUE(std::filesystem::exists(res / "other.pl4"));
    EXPECT_TRUE(std::filesystem::exists(res / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(res / "Noname.zod"));
    EXPECT_TRUE(std::filesystem::exists(f.dir / "elsewhere.pl4"));
    // The last window gone: no mode, boxes back to 100.
    EXPECT_EQ(f.host.modeLabels.last(), 255);
    EXPECT_EQ(f.host.boxes.last(), (QPair<int, int>{100, 100}));
    EXPECT_EQ(f.host.windowsOpen.last(), false);
}

TEST(CircuitWindow, InsertFileAtViewCentresOnTheInsertedObjects)
{
    Fixture f;
    // Moved far from 5000, 5000, the middle of a new window's view, so a view that simply stayed
    // put would fail the centre check.
    f.addText(QStringLiteral("far away"))->Position = {8000, 7000};
    const QString file = q(f.dir / "plugin.qcp");
    ASSERT_TRUE(f.w->document().WriteProjectFile(file, false));

    Fixture g;
    g.w->InsertFileAtView(file);
    CircuitDocument& doc = g.w->document();
    ASSERT_EQ(doc.ActiveList->Count(), 1);
    ASSERT_EQ(doc.UndoRedo->UndoCount(), 1);
    EXPECT_EQ(doc.UndoRedo->UndoHead()->Kind, ukInsert);
    EXPECT_TRUE(doc.IsModified);
    const Rect b = doc.ActiveList->GetItem(0)->GetBounds();
    const QPoint centre = g.w->canvas().view().ViewCentre();
    EXPECT_NEAR(centre.x(), (b.Left + b.Right) / 2, 1);
    EXPECT_NEAR(centre.y(), (b.Top + b.Bottom) / 2, 1);
    EXPECT_EQ(doc.ViewTopLeft, QPoint(g.w->canvas().view().ViewRect().Left, g.w->canvas().view().ViewRect().Top));
}

TEST(CircuitWindow, ShowObjectEntersItsLevelCentredAndKeepsTheModifiedFlag)
{
    Fixture f;
    CircuitDocument& doc = f.w->document();
    auto* g = new TRorazodGroup(doc.ActiveList);
    g->Pos = {500, 500};
    doc.ActiveList->AddObject(g);
    // Built on the group's own list, not the active one, so the object sits one level down and the
    // window has to enter the group to show it.
    auto* inner = new TRorazodComp(&g->Members);
    inner->Pos = {7000, 6000};
    CircuitDocument::AdoptObject(g->Members, inner);
    f.w->SetModified(true);

    f.w->ShowObject(inner);
    EXPECT_EQ(doc.ActiveList, &g->Members);
    EXPECT_TRUE(doc.IsModified);
    // The one entry comes from SetModified above: showing an object neither clears the flag nor
    // reports it again.
    EXPECT_EQ(f.host.modifiedLabels, QList<bool>{true});
    const QPoint centre = f.w->canvas().view().ViewCentre();
    EXPECT_NEAR(centre.x(), 7000, 1);
    EXPECT_NEAR(centre.y(), 6000, 1);
    // ViewTopLeft is in circuit units and the scroll position in pixels, so it is converted before
    // the two are compared.
    EXPECT_EQ(f.w->canvas().scrollPos(), f.w->canvas().view().ToPixels(doc.ViewTopLeft));
}

TEST(CircuitWindow, ShownInTheWorkspaceAtThreeFifthsCentredAndActivated)
{
    ScriptedUiServices ui;
    TSettings settings{ui};
    settings.ZoomSize = 150;
    settings.NodeSize = 80;
    settings.NameOn = true;
    settings.CompOn = false;
    settings.CircuitLocked = true;
    RecordingHost host;
    QMdiArea area;
    area.resize(1000, 500);
    area.show();
    // The area takes the window over and, being declared after them, is destroyed before host,
    // settings and ui, so the window goes while those are still alive.
    auto* w = new CircuitWindow(host, ui, settings);
    area.addSubWindow(w);
    w->show();
    const QSize client = area.viewport()->size();
    // The division comes first and drops the remainder: a client width of 998 gives 199 * 3 = 597,
    // not 598. The expression has to keep this order to match the window's size.
    EXPECT_EQ(w->size(), QSize(client.width() / 5 * 3, client.height() / 5 * 3));
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    const QPoint centre = w->canvas().view().ViewCentre();
    EXPECT_NEAR(centre.x(), 5000, 1);
    EXPECT_NEAR(centre.y(), 5000, 1);
    w->Activate();
    EXPECT_EQ(host.boxes.last(), (QPair<int, int>{150, 80}));
    EXPECT_EQ(host.modeLabels.last(), 0);
    EXPECT_EQ(host.modifiedLabels.last(), false);

    // The settings' view options, and the Variables reported as they change.
    EXPECT_TRUE(w->document().View().ShowNodeNames);
    EXPECT_FALSE(w->document().View().ShowComponents);
    EXPECT_TRUE(w->document().CircuitLocked);
    w->document().Vars.SetText(QStringLiteral("R1=5"));
    EXPECT_EQ(host.variables.value(0).trimmed(), QStringLiteral("R1=5"));
}

TEST(CircuitWindow, MouseEditingRunsOnItsCanvasWithTheSettingsLock)
{
    // DragInfo is set to the opposite of the lock, so reading one setting in place of the other
    // would fail in both rounds.
    for (bool locked : {false, true}) {
        Fixture g;  // the window reads the settings when it is made
        // The fixture's own window has already read the settings, so it is thrown away; the
        // pointer then takes the new one, which the fixture's destructor deletes.
        delete g.w.data();
        g.settings.CircuitLocked = locked;
        g.settings.DragInfo = !locked;
        g.w = new CircuitWindow(g.host, g.ui, g.settings);
        g.w->resize(500, 400);
        g.w->show();
        EXPECT_EQ(g.w->mouse().Editor().Locked(), locked);
        EXPECT_EQ(g.w->mouse().Editor().DragInfo, !locked);
        CircuitCanvas& canvas = g.w->canvas();
        canvas.setZoomPercent(100);
        QWidget* vp = canvas.viewport();
        const QPointF at(100, 100);
        // An angle of 120 is one notch of an ordinary wheel, turned here with Ctrl held. It takes
        // the zoom from 100 to 112 per cent, a smaller step than the 120 that ZoomIn reaches.
        QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
        EXPECT_EQ(canvas.view().RoundedZoomPercent(), 112);
        // The main window's zoom box is told.
        ASSERT_FALSE(g.host.boxes.isEmpty());
        EXPECT_EQ(g.host.boxes.last().first, 112);
    }
}

}  // namespace circuit_window_gui_test
