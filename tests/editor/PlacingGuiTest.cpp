// Placing and drawing new objects: the phase rules of a new wire on a fixture
// circuit, shapes and 3-phase lines drawn by event scripts on a circuit
// window, the drawings that make nothing, components from the generated
// standard library and from a punch file, and the red mark of unopened data.
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/commands/Placing.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Template.h"
#include "model/components/Line3.h"
#include "model/components/Model.h"
#include "model/components/USP.h"
#include "model/decorations/Shape.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace placing_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A two-terminal component with its nodes 20 to the left and right.
TRorazodComp* addComp(CircuitDocument& doc, QPoint pos, int phases1, int phases2, bool joined1 = false)
{
    // The component goes straight into the list without passing through Placing, so no undo entry
    // is made for it. The tests rely on this when they expect an undo count of exactly 1 after one
    // placing.
    auto* c = new TRorazodComp(doc.ActiveList);
    c->Pos = pos;
    c->SetNodeCount(2);
    // Node positions are relative to Pos. To put node 1 on a point P, pass P + (20, 0): with Pos
    // at (1020, 1000), node 1 lies at (1000, 1000) and node 2 at (1040, 1000), away from the ends
    // of the wires drawn here.
    c->GetNode(1)->Position = {-20, 0};
    c->GetNode(2)->Position = {20, 0};
    c->GetNode(1)->Enabled = c->GetNode(2)->Enabled = true;
    c->GetNode(1)->NumPhases = uint8_t(phases1);
    c->GetNode(2)->NumPhases = uint8_t(phases2);
    c->GetNode(1)->ShortCir = joined1;
    doc.ActiveList->AddObject(c);
    return c;
}

// Adds a wire without an undo entry and sets what a new wire may take over from it: phase count,
// colour and phase offset.
TRorazodConn* addWire(CircuitDocument& doc, QPoint a, QPoint b, int phases, uint32_t colour, int offs)
{
    auto* w = new TRorazodConn(doc.ActiveList);
    w->End1 = a;
    w->End2 = b;
    w->NumPhases = uint8_t(phases);
    w->Color = colour;
    w->PhaseOffs = uint8_t(offs);
    doc.ActiveList->AddObject(w);
    return w;
}

// A canvas with placing on it and a connection dialog that only records.
struct Bench : PlacingHost {
    // The order of these members matters: the canvas is built on a document that uses ui, doc
    // refers to the canvas's document, and placing is built from doc. Moving one above what it
    // depends on would use it before it is constructed.
    ScriptedUiServices ui;
    CircuitCanvas canvas{std::make_unique<CircuitDocument>(ui)};
    CircuitDocument& doc = canvas.document();
    Placing placing{doc, *this, PlacingSettings{}};
    std::vector<std::pair<TRorazodConn*, int>> dialogs;

    ObjectCanvas& Measure() override { return canvas.measureGrafix(); }
    // Reached through AskPendingConnection(). The undo count of 1 holds because the fixtures leave
    // no entries, so a test that records something else before the question would fail here.
    bool EditConnection(TRorazodConn& conn, int phases) override
    {
        // Asked after the drawing: the wire is in the circuit, recorded.
        EXPECT_GE(doc.ActiveList->IndexOf(&conn), 0);
        EXPECT_EQ(doc.UndoRedo->UndoCount(), 1);
        dialogs.push_back({&conn, phases});
        return true;
    }
    // Takes the last object in the list and gives null if that is not a wire. The list must not be
    // empty, since the index would then be -1.
    TRorazodConn* newestWire() const
    {
        return dynamic_cast<TRorazodConn*>(doc.ActiveList->GetItem(doc.ActiveList->Count() - 1));
    }
};

// The program's library archive, closed again (or reopened as it was) after the test.
struct LibraryOpen {
    // Must be initialised before ok, because opening the test archive replaces the file name that
    // is to be restored. An empty string means that no archive was open.
    QString before = ComponentLibrary().IsOpen() ? ComponentLibrary().FileName() : QString();
    bool ok = OpenComponentLibrary(q(binaryDir() / "library" / "Rorazod.scl"));
    ~LibraryOpen()
    {
        CloseComponentLibrary();
        if (!before.isEmpty())
            OpenComponentLibrary(before);
    }
};

// Points the shared component library at one folder, with no further path folders, for as long as
// the object lives. The old values are read by the member initialisers, which run before the
// constructor body changes them.
struct SearchFolders {
    QString progDir = ComponentLibrary().ProgDir();
    QStringList path = ComponentLibrary().PathFolders();
    explicit SearchFolders(const QString& dir) { ComponentLibrary().SetSearchFolders(dir, {}); }
    ~SearchFolders() { ComponentLibrary().SetSearchFolders(progDir, path); }
};

// A circuit window on the screen, driven by mouse events on its viewport.
struct Window {
    // Declared first, so the folder is destroyed after the other members. The window itself is
    // deleted in the destructor body, before any member goes.
    TempDir dir;
    ScriptedUiServices ui;
    TSettings settings{ui};
    CircuitWindowHost host;
    CircuitWindow* w = nullptr;

    Window()
    {
        // Set before the window is created, so that the window starts with its project folder
        // inside the temporary one. The folder string carries its own trailing slash.
        settings.ProFileDir = q(dir.path()) + QLatin1Char('/');
        w = new CircuitWindow(host, ui, settings);
        w->resize(800, 600);
        w->show();
        // A click stays pending while it could still become a double click, so a short interval
        // keeps the waits in settle() brief.
        w->mouse().SetDoubleClickInterval(30);
    }
    ~Window() { delete w; }
    CircuitDocument& doc() { return w->document(); }
    QWidget& viewport() { return *w->canvas().viewport(); }
    // A point of the circuit inside the view, on the grid.
    QPoint origin() { return TGrafix::SnapPt(w->canvas().viewportToVirtual({200, 150}), 10); }
    QPoint at(QPoint v) { return w->canvas().virtualToViewport(v); }

    // Runs the event loop until the editor has dealt with the pending click. After 2 seconds it
    // gives up without reporting anything, so a stuck click shows as a failed expectation in the
    // test and not as a hang.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        while (w->mouse().Editor().ClickPending() && t.elapsed() < 2000)
            QTest::qWait(5);
    }
    void click(QPoint v, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(&viewport(), b, {}, at(v));
        settle();
    }
    void move(QPoint v)
    {
        const QPoint p = at(v);
        // No button is held, because a drawing here goes click, move, click and is not a drag.
        // sendEvent delivers at once, so the editor has handled the move when this returns.
        QMouseEvent e(QEvent::MouseMove, p, viewport().mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&viewport(), &e);
    }
    // Draws with tool `mode` from a to b, ending with a click of `end`.
    void draw(int mode, QPoint a, QPoint b, Qt::MouseButton end = Qt::LeftButton)
    {
        // The tool has to be chosen for each drawing, since the window falls back to mode 0 when
        // one ends.
        w->SetDrawTool(mode);
        click(a);
        move(b);
        click(b, end);
    }
    int objects() { return doc().ActiveList->Count(); }
};

} // namespace

TEST(placing, NewWirePhasesFromWhatItsEndsTouch)
{
    // The expected values follow from comparing the two ends. A free end counts with the drawn
    // phases and a joined node counts as one. Unequal ends give the smaller count, so 3 to 1 gives
    // 1 and 3 to 2 gives 2, with offset 1; the dialog comes when that smaller count is 1. Equal
    // ends keep offset 0 and ask nothing, as when a joined 3-phase node meets a 1-phase one.
    const struct {
        const char* name;
        int phases1, phases2;  // nodes at the two ends; 0: no component there
        bool joined1;
        int drawnWith;
        int phases;
        uint32_t colour;
        int offs;
        bool dialog;
        QString caption;
    } table[] = {
        {"3 to 1 phase: one phase, white, dialog", 3, 1, false, 3, 1, 0xFFFFFF, 1, true, "1"},
        {"3 to 2 phases: two, no dialog", 3, 2, false, 3, 2, 0, 1, false, ""},
        {"joined phases count as one", 3, 1, true, 3, 1, 0, 0, false, ""},
        {"free end takes the drawn count", 0, 3, false, 1, 1, 0xFFFFFF, 1, true, "1"},
        {"nothing touched", 0, 0, false, 2, 2, 0, 0, false, ""},
    };
    for (const auto& row : table) {
        Bench b;
        const QPoint a(1000, 1000), e(1200, 1000);
        // A count of 0 leaves that end of the wire free. Otherwise the shift by 20 brings node 1
        // of the component exactly onto the wire's end.
        if (row.phases1 > 0)
            addComp(b.doc, a + QPoint(20, 0), row.phases1, 1, row.joined1);
        if (row.phases2 > 0)
            addComp(b.doc, e + QPoint(20, 0), row.phases2, 1);
        const int before = b.doc.ActiveList->Count();
        // The return value tells whether a question is now pending; the wire is added in either
        // case.
        EXPECT_EQ(b.placing.AddConnection(a, e, row.drawnWith), row.dialog) << row.name;
        // The question waits for the window to ask it.
        EXPECT_TRUE(b.dialogs.empty()) << row.name;
        EXPECT_EQ(b.placing.AskPendingConnection(), row.dialog) << row.name;
        // A question is asked once: the first call uses it up, and a second one finds nothing to
        // ask.
        EXPECT_FALSE(b.placing.AskPendingConnection()) << row.name;
        ASSERT_EQ(b.doc.ActiveList->Count(), before + 1) << row.name;
        TRorazodConn* w = b.newestWire();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->NumPhases, row.phases) << row.name;
        EXPECT_EQ(w->Color, row.colour) << row.name;
        EXPECT_EQ(w->PhaseOffs, row.offs) << row.name;
        EXPECT_EQ(w->Caption, row.caption) << row.name;
        EXPECT_EQ(b.dialogs.size(), row.dialog ? 1u : 0u) << row.name;
        if (row.dialog) {
            EXPECT_EQ(b.dialogs[0].first, w);
            // The dialog is given the larger count, although the wire itself has the smaller one.
            // For 3 to 1 the wire has 1 phase and the dialog gets 3.
            EXPECT_EQ(b.dialogs[0].second, std::max(row.phases1, row.phases2));
        }
        // One entry, the new wire's, whatever the dialog did.
        ASSERT_EQ(b.doc.UndoRedo->UndoCount(), 1) << row.name;
        EXPECT_EQ(b.doc.UndoRedo->UndoHead()->Kind, ukNewConnection);
        EXPECT_TRUE(b.doc.IsModified);
        b.doc.Undo();
        // Undo takes away the wire alone, because the components at its ends were never recorded.
        EXPECT_EQ(b.doc.ActiveList->Count(), before) << row.name;
    }
}

TEST(placing, AWireUndoneBeforeItsQuestionIsNotAskedAbout)
{
    Bench b;
    // Node 1 lands on (1200, 1000) with 3 phases. The other end is free and takes the drawn count
    // of 1, so the ends differ and a question becomes pending.
    addComp(b.doc, {1220, 1000}, 3, 1);
    ASSERT_TRUE(b.placing.AddConnection({1000, 1000}, {1200, 1000}, 1));
    EXPECT_TRUE(b.placing.ConnectionPending());
    b.doc.Undo();
    // The undo leaves the question pending, but the wire is no longer in the circuit. Asking must
    // notice this, leave the dialog alone and clear the pending state.
    EXPECT_FALSE(b.placing.AskPendingConnection());
    EXPECT_TRUE(b.dialogs.empty());
    EXPECT_FALSE(b.placing.ConnectionPending());
}

TEST(placing, WireBetweenTwoWiresTakesColourAndOffsetOfTheEndWhereItEnded)
{
    Bench b;
    addWire(b.doc, {900, 1000}, {1000, 1000}, 3, 0x0000FF, 2);
    addWire(b.doc, {1200, 1000}, {1300, 1000}, 3, 0x00FF00, 4);
    // Both ends touch 3-phase wires, so the drawn count of 1 is not used and there is nothing to
    // ask. The second point touches the wire with colour 0x00FF00 and offset 4, and those are the
    // values taken over.
    EXPECT_FALSE(b.placing.AddConnection({1000, 1000}, {1200, 1000}, 1));
    TRorazodConn* w = b.newestWire();
    EXPECT_EQ(w->NumPhases, 3);
    EXPECT_EQ(w->Color, 0x00FF00u);
    EXPECT_EQ(w->PhaseOffs, 4);
    EXPECT_EQ(w->CapPos, QPoint(3, 3));
}

TEST(placing, DrawnRectangleAndArrowCarryTheNewShapeLook)
{
    Window f;
    const QPoint o = f.origin();
    f.draw(2, o, o + QPoint(80, 50));
    // Starts 100 below the origin, clear of the rectangle, which is 50 high. The click therefore
    // begins a new drawing on empty ground.
    f.draw(4, o + QPoint(0, 100), o + QPoint(60, 160));
    ASSERT_EQ(f.objects(), 2);
    auto* rect = dynamic_cast<TRorazodShape*>(f.doc().ActiveList->GetItem(0));
    auto* arrow = dynamic_cast<TRorazodShape*>(f.doc().ActiveList->GetItem(1));
    ASSERT_TRUE(rect && arrow);
    EXPECT_EQ(rect->ShapeKind, TRorazodShape::skRectangle);
    EXPECT_EQ(rect->GetPoint(1), o);
    EXPECT_EQ(rect->GetPoint(2), o + QPoint(80, 50));
    EXPECT_EQ(rect->PenColor, 0xFF0000u);
    EXPECT_EQ(rect->PenStyle, 2);
    EXPECT_EQ(rect->BrushStyle, 1);
    EXPECT_EQ(rect->FillColor, 0xFF0000u);
    EXPECT_EQ(rect->Transparency, 255);
    EXPECT_EQ(arrow->ShapeKind, TRorazodShape::skArrow);
    EXPECT_EQ(arrow->ArrowStyle1, 0);
    EXPECT_EQ(arrow->ArrowSize1, 0);
    EXPECT_EQ(arrow->ArrowStyle2, 3);
    EXPECT_EQ(arrow->ArrowSize2, 6);
    EXPECT_EQ(arrow->PenColor, 0xFF0000u);
    // Drawn objects are left unselected; the click that ended the drawing
    // was swallowed and the window is back in mode 0.
    EXPECT_EQ(f.doc().SelectList.Count(), 0);
    EXPECT_EQ(f.doc().EditMode, 0);
    EXPECT_EQ(f.doc().UndoRedo->UndoHead()->Kind, ukNewShape);
    EXPECT_TRUE(f.doc().IsModified);
}

TEST(placing, EscapeRightClickAndZeroLengthDrawNothing)
{
    // Ending 0 is Escape, 1 is a right click and 2 is a click too close to the start. Each gets a
    // new window, so the object and undo counts start from zero.
    for (int ending = 0; ending < 3; ++ending) {
        Window f;
        const QPoint o = f.origin();
        f.w->SetDrawTool(3);
        EXPECT_EQ(f.doc().EditMode, 3);
        f.click(o);
        if (ending == 0) {
            f.move(o + QPoint(70, 40));
            QTest::keyClick(&f.viewport(), Qt::Key_Escape);
        } else if (ending == 1) {
            f.move(o + QPoint(70, 40));
            f.click(o + QPoint(70, 40), Qt::RightButton);
        } else {
            f.move(o + QPoint(3, 2));
            f.click(o + QPoint(3, 2));  // snaps back onto the start
        }
        // Checked apart from the object count, because a drawing still in progress would also
        // leave the list empty.
        EXPECT_FALSE(f.w->mouse().Editor().Tracking()) << ending;
        EXPECT_EQ(f.objects(), 0) << ending;
        EXPECT_EQ(f.doc().EditMode, 0) << ending;
        EXPECT_EQ(f.doc().UndoRedo->UndoCount(), 0) << ending;
        EXPECT_FALSE(f.doc().IsModified) << ending;
    }
}

TEST(placing, WireFromANodeWithDrawLine3MakesALine3OfLengthZero)
{
    Window f;
    const auto gen = (sourceDir() / "tests/tools/gen_sup.py").string();
    std::string out;
    // The script writes the support files into the window's temporary folder. Its output is shown
    // if it fails, as the rest of the test cannot work without those files.
    ASSERT_EQ(runCommand({python(), gen, f.dir.path().string()}, &out), 0) << out;
    // Declared after the window, so the library's search folders are restored before the temporary
    // folder is removed.
    SearchFolders folders(q(f.dir.path()) + QLatin1Char('/'));
    const QPoint o = f.origin();
    TRorazodComp* c = addComp(f.doc(), o, 3, 3);
    f.doc().DrawLine3 = true;
    const QPoint node = c->GetNodePos(2);
    // No draw tool is chosen: in mode 0, a click on a node starts a wire by itself. DrawLine3 then
    // decides that the finished drawing becomes a 3-phase line component.
    f.click(node);
    ASSERT_TRUE(f.w->mouse().Editor().Tracking());
    f.move(node + QPoint(104, 47));
    // The end snaps to the grid of 10. The node lies on that grid, as the origin is snapped and
    // the node is 20 to its right, so an offset of (104, 47) becomes (100, 50).
    f.click(node + QPoint(104, 47));
    ASSERT_EQ(f.objects(), 2);
    auto* line = dynamic_cast<TRorazodLine3*>(f.doc().ActiveList->GetItem(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Kind, 55);
    EXPECT_EQ(line->GetEndPoint(1), node);
    EXPECT_EQ(line->GetEndPoint(2), node + QPoint(100, 50));
    EXPECT_EQ(line->GetDataValue(9), 0.0);
    EXPECT_EQ(f.doc().UndoRedo->UndoHead()->Kind, ukNewComponent);
    EXPECT_EQ(f.doc().EditMode, 0);
}

TEST(placing, MenuItemsPlaceLibraryComponentsByTheirName)
{
    // Has to stay alive for the whole test, since its destructor closes the archive that the
    // components are read from.
    LibraryOpen lib;
    ASSERT_TRUE(lib.ok);
    // An item name is the prefix popC_ followed by the component's name. The other rows have a
    // wrong prefix, a name that is cut short, and the right prefix with nothing after it; each
    // must place nothing.
    const struct {
        const char* item;
        bool placed;
    } table[] = {{"popC_RLC", true}, {"popX_RLC", false}, {"pop", false}, {"popC_", false}};
    for (const auto& row : table) {
        Bench b;
        // Off the grid on purpose: the component is expected at the nearest grid point, so 2003
        // becomes 2000 and 1496 becomes 1500.
        b.doc.PlacePoint = {2003, 1496};
        b.placing.AddComponentFromMenu(QString::fromLatin1(row.item));
        ASSERT_EQ(b.doc.ActiveList->Count(), row.placed ? 1 : 0) << row.item;
        if (!row.placed) {
            // A refused item must not leave an undo entry behind either.
            EXPECT_EQ(b.doc.UndoRedo->UndoCount(), 0) << row.item;
            continue;
        }
        auto* c = dynamic_cast<TRorazodComp*>(b.doc.ActiveList->GetItem(0));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->SupportName, QStringLiteral("RLC"));
        EXPECT_TRUE(c->Standard);
        EXPECT_EQ(c->Pos, QPoint(2000, 1500));
        EXPECT_TRUE(c->IsSelected());
        EXPECT_EQ(b.doc.UndoRedo->UndoHead()->Kind, ukNewComponent);
        EXPECT_TRUE(b.doc.IsModified);
    }
}

TEST(placing, NoDataWarningMarksABranchButNotAThreePhaseElement)
{
    // Kinds 12 to 18 are the ones left unmarked. The values test both edges of that range, its
    // middle, and a kind on either side of it.
    for (int kind : {0, 12, 15, 18, 19}) {
        Bench b;
        TTemplate t;
        t.Kind = uint8_t(kind);
        t.SetDataCount(1);
        b.placing.AddComponentFromTemplate(QStringLiteral("X.SUP"), QString(), true, &t);
        ASSERT_EQ(b.doc.ActiveList->Count(), 1);
        auto* c = dynamic_cast<TRorazodComp*>(b.doc.ActiveList->GetItem(0));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Unopened, kind < 12 || kind > 18) << kind;
    }
    // With the setting off, a new component is not marked. The template keeps its default kind
    // here.
    Bench off;
    off.placing.Settings().NoDataWarning = false;
    TTemplate t;
    off.placing.AddComponentFromTemplate(QStringLiteral("X.SUP"), QString(), true, &t);
    EXPECT_FALSE(static_cast<TRorazodComp*>(off.doc.ActiveList->GetItem(0))->Unopened);
}

TEST(placing, PunchFileComponentIsRecordedAndMarksTheCircuitModified)
{
    TempDir dir;
    const QString usp = q(dir.path()) + QLatin1Char('/');
    // A 14-phase line needs its support file in the user folder.
    TTemplate t;
    t.Kind = 23;
    t.SetDataCount(1);
    // The phase count is part of the file name, so the 14 reported by the conversion below leads
    // to this file.
    QFile sup(usp + QStringLiteral("LCC_L14.SUP"));
    ASSERT_TRUE(sup.open(QIODevice::WriteOnly));
    sup.write(t.SaveToData());
    // Closed explicitly so that the data is on disk before OpenPunchFile() looks for it; the
    // object itself lives until the end of the test.
    sup.close();
    writeFile(dir / "cable.pch", "C punch\n");

    Bench b;
    b.doc.Settings.ResultDir = usp;
    b.placing.Settings().UspFileDir = usp;
    // Takes the place of the real conversion: it writes the library text to the path it is given
    // and fills in the result. The 14 selects the support file, 12.5 becomes data value 1, PI
    // becomes the comment, and the written text becomes DataString.
    b.PunchToLibrary = [](const QString&, const QString& lib, PunchResult& r) {
        QFile f(lib);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("LIB TEXT");
        r = {14, 12.5, true, 1, QStringLiteral("PI")};
        return true;
    };
    // The answer to the file dialog has to be queued before the command that asks for it.
    b.ui.queueFileName(usp + QStringLiteral("cable.pch"));
    b.placing.OpenPunchFile();
    ASSERT_EQ(b.doc.ActiveList->Count(), 1);
    auto* c = dynamic_cast<TRorazodUSP*>(b.doc.ActiveList->GetItem(0));
    ASSERT_NE(c, nullptr);
    // The id is the bare file name without folder or extension, while SupportName below keeps the
    // full path.
    EXPECT_EQ(c->Id, QStringLiteral("cable"));
    EXPECT_EQ(c->DataString, QByteArray("LIB TEXT"));
    EXPECT_EQ(c->Comment, QStringLiteral("PI"));
    EXPECT_TRUE(c->UspParams);
    EXPECT_EQ(c->GetDataValue(1), 12.5);
    EXPECT_EQ(c->SupportName, usp + QStringLiteral("LCC_L14.SUP"));
    ASSERT_EQ(b.doc.UndoRedo->UndoCount(), 1);
    EXPECT_EQ(b.doc.UndoRedo->UndoHead()->Kind, ukNewComponent);
    EXPECT_TRUE(b.doc.IsModified);
    b.doc.Undo();
    EXPECT_EQ(b.doc.ActiveList->Count(), 0);

    // Without its support file: the message, and nothing placed.
    Bench none;
    none.doc.Settings.ResultDir = usp;
    // The conversion reports success, so the refusal comes from the support file alone: 16 phases
    // are asked for and the folder holds a file for 14.
    none.PunchToLibrary = [](const QString&, const QString&, PunchResult& r) {
        r = {16, 1, true, 0, QString()};
        return true;
    };
    none.ui.queueFileName(usp + QStringLiteral("cable.pch"));
    none.placing.OpenPunchFile();
    EXPECT_EQ(none.doc.ActiveList->Count(), 0);
    EXPECT_TRUE(none.ui.messages().join(QLatin1Char('\n')).contains(QStringLiteral("No sup-file available for 16 phases")));
}

TEST(placing, ModelSupportFileTakesTheModelTextBesideIt)
{
    TempDir dir;
    const QString base = q(dir.path()) + QStringLiteral("/flt");
    TTemplate t;
    t.Kind = 22;
    t.SetDataCount(1);
    QFile sup(base + QStringLiteral(".sup"));
    ASSERT_TRUE(sup.open(QIODevice::WriteOnly));
    sup.write(t.SaveToData());
    sup.close();
    // Shares its base name with the support file, which is how the two are matched. The model's
    // name differs from the file's, so the checks below can tell whether the name was read from
    // the MODEL line.
    writeFile(dir / "flt.mod", "MODEL flt_detect -- fault detector\r\nENDMODEL\r\n");
    Bench b;
    b.ui.queueFileName(base + QStringLiteral(".sup"));
    b.placing.OpenModelFile();
    ASSERT_EQ(b.doc.ActiveList->Count(), 1);
    auto* m = dynamic_cast<TRorazodModel*>(b.doc.ActiveList->GetItem(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetModelName(), QStringLiteral("flt_detect"));
    EXPECT_EQ(m->UseAs.text(), QStringLiteral("flt_detect"));
    EXPECT_EQ(m->SupportName, base + QStringLiteral(".sup"));
    // Unlike the punch file component, a model keeps the full path of its text file as its id.
    EXPECT_EQ(m->Id, base + QStringLiteral(".mod"));
    EXPECT_EQ(b.doc.UndoRedo->UndoHead()->Kind, ukNewComponent);

    // A model file without a support file needs the model reader, which this
    // window does not have: nothing is placed.
    writeFile(dir / "alone.mod", "MODEL alone\r\n");
    Bench none;
    none.ui.queueFileName(q(dir.path() / "alone.mod"));
    none.placing.OpenModelFile();
    EXPECT_EQ(none.doc.ActiveList->Count(), 0);
}

TEST(placing, PicturePlotAndFileGoToThePlacePointSelected)
{
    Bench b;
    b.doc.PlacePoint = {3000, 2000};
    b.placing.AddPicture();
    b.placing.AddPlot();
    b.placing.AddFileObject(QString());
    ASSERT_EQ(b.doc.ActiveList->Count(), 3);
    EXPECT_EQ(b.doc.ActiveList->GetItem(0)->GetPosition(), QPoint(3000, 2000));
    EXPECT_EQ(b.doc.ActiveList->GetItem(2)->GetPosition(), QPoint(3000, 2000));
    // Each new object takes the selection from the one before.
    EXPECT_EQ(b.doc.SelectList.Count(), 1);
    // Compares the objects themselves: the one still selected is the file object, which was added
    // last.
    EXPECT_EQ(b.doc.SelectList.GetItem(0), b.doc.ActiveList->GetItem(2));
    EXPECT_EQ(b.doc.UndoRedo->UndoHead()->Kind, ukNewFile);
    b.doc.Undo();
    // Adding the file object made two undo entries, first the unselecting of the plot and then the
    // new object. One undo removes the second and leaves the first on top.
    EXPECT_EQ(b.doc.UndoRedo->UndoHead()->Kind, ukUnselect);
}

TEST(placing, PasteTakesThePointerToThePastedObjectsCentre)
{
    Window f;
    const QPoint o = f.origin();
    TRorazodComp* c = addComp(f.doc(), o, 1, 1);
    f.doc().SelectComponent(c, false);
    ASSERT_TRUE(f.doc().CopySelection());
    // Cleared so that the selection checked after the paste can only come from the paste.
    f.doc().UnselectAll();
    // The pointer is first parked near the corner of the view, so it cannot already be at the
    // expected place by chance.
    QCursor::setPos(f.viewport().mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(f.w->Paste(false));
    ASSERT_EQ(f.doc().SelectList.Count(), 1);
    const Rect fr = f.doc().SelectList.FrameRect;
    // The centre is worked out in circuit coordinates with whole-number halving and then mapped to
    // the viewport, so the comparison is exact to the pixel.
    const QPoint centre = f.at(QPoint((fr.Left + fr.Right) / 2, (fr.Top + fr.Bottom) / 2));
    EXPECT_EQ(f.viewport().mapFromGlobal(QCursor::pos()), centre);
}

} // namespace placing_gui_test
