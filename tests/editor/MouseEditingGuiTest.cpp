// Mouse and keyboard editing of a circuit window: the hit test on a fixture
// circuit, and event scripts played on a viewport through the event filter:
// dragging past the edge, label drags, rotating, wire clicks, rubber
// rectangle and lasso, the wheel, the click after a drawing and the
// information box.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "editor/CircuitView.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/decorations/Text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace mouse_editing_gui_test {

using namespace rz;

namespace {

// A drawing that ends on the next left click, as drawing a wire or a shape
// does; the ending click is a mouse-down as well, so it leaves mode 7.
struct FakeDrawing : MouseTracker {
    CircuitDocument& doc;
    explicit FakeDrawing(CircuitDocument& d) : doc(d) {}
    bool Feed(const PointerInput& e) override
    {
        if (e.Kind == PointerInput::Type::Press && e.Button == Qt::LeftButton) {
            doc.SetEditMode(7);
            return false;
        }
        return !(e.Kind == PointerInput::Type::KeyDown && e.Key == Qt::Key_Escape);
    }
};

struct Calls : EditingCalls {
    CircuitDocument* doc = nullptr;
    struct Draw {
        int tool;
        QPoint start;
        int phases;
    };
    std::vector<Draw> draws;
    std::vector<std::pair<TRorazodObject*, int>> opened, labelEdits;
    std::vector<TRorazodComp*> helped;
    int selectionMenus = 0;
    std::unique_ptr<MouseTracker> TrackDrawTool(int tool, QPoint start, int phases) override
    {
        draws.push_back({tool, start, phases});
        return std::make_unique<FakeDrawing>(*doc);
    }
    // What happens while a dialog the step opened waits for the user.
    std::function<void()> whileOpen;
    void OpenObject(TRorazodObject* obj, int part) override
    {
        opened.push_back({obj, part});
        if (whileOpen)
            whileOpen();
    }
    void BeginLabelEdit(TRorazodObject* obj, int index) override { labelEdits.push_back({obj, index}); }
    void SelectionMenu(QPoint) override { ++selectionMenus; }
    void ComponentHelp(TRorazodComp* comp) override { helped.push_back(comp); }
};

// A circuit shown at 100 % on a canvas scrolled to the top-left of the
// circuit area, so viewport pixels are virtual units.
struct Window {
    ScriptedUiServices ui;
    CircuitCanvas canvas{std::make_unique<CircuitDocument>(ui, [] {
        DocumentSettings s;
        s.UndoBuffers = 100;
        return s;
    }())};
    CircuitDocument& doc = canvas.document();
    CircuitView& view = canvas.view();
    QWidget& viewport = *canvas.viewport();
    Calls calls;
    CircuitMouse* mouse = new CircuitMouse(canvas, calls);

    Window()
    {
        calls.doc = &doc;
        canvas.resize(840, 640);
        canvas.show();
        canvas.scrollTo({0, 0});
        mouse->SetDoubleClickInterval(40);
    }
    // As the circuit window does: the mouse handler goes first, or the
    // canvas's closing would still feed it events from a half-destroyed canvas.
    ~Window() { delete mouse; }
    MouseEditor& editor() { return mouse->Editor(); }

    // A two-terminal component with its nodes 20 to the left and right.
    TRorazodComp* comp(QPoint pos, const QString& caption = {})
    {
        auto* c = new TRorazodComp(doc.ActiveList);
        c->Pos = pos;
        c->Caption = caption;
        c->CapPos = {-10, -25};
        c->SetNodeCount(2);
        c->GetNode(1)->Position = {-20, 0};
        c->GetNode(2)->Position = {20, 0};
        c->GetNode(1)->Enabled = c->GetNode(2)->Enabled = true;
        doc.ActiveList->AddObject(c);
        return c;
    }
    TRorazodConn* wire(QPoint a, QPoint b, int phases = 1)
    {
        auto* w = new TRorazodConn(doc.ActiveList);
        w->End1 = a;
        w->End2 = b;
        w->NumPhases = uint8_t(phases);
        doc.ActiveList->AddObject(w);
        return w;
    }

    // Moves the pointer with no button down and the given keys held.
    void hover(QPoint pos, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e(QEvent::MouseMove, pos, viewport.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, mods);
        QApplication::sendEvent(&viewport, &e);
    }
    void wheel(int delta, Qt::KeyboardModifiers mods)
    {
        QWheelEvent e(QPointF(400, 300), viewport.mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&viewport, &e);
    }
    // Lets the double-click interval run out, so a click counts as single.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        while (editor().ClickPending() && t.elapsed() < 2000)
            QTest::qWait(5);
    }
    // A press held and dragged over the given points, released at the last.
    void drag(QPoint from, std::initializer_list<QPoint> path, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(&viewport, Qt::LeftButton, mods, from);
        QPoint last = from;
        for (QPoint p : path) {
            QMouseEvent e(QEvent::MouseMove, p, viewport.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods);
            QApplication::sendEvent(&viewport, &e);
            last = p;
        }
        QTest::mouseRelease(&viewport, Qt::LeftButton, mods, last);
    }
};

QPoint centreOf(const Rect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

TEST(MouseEditing, LocateOnFixtureCircuit)
{
    Window w;
    TRorazodComp* r1 = w.comp({100, 100}, QStringLiteral("R1"));
    w.comp({300, 100});
    TRorazodComp* r3 = w.comp({310, 100});  // overlaps r2 from the right
    TRorazodComp* named = w.comp({500, 100});
    named->GetNode(1)->UserNamed = true;
    TRorazodComp* under = w.comp({700, 100});
    w.comp({740, 100});  // its left node lies on `under`'s right node
    TRorazodConn* wire = w.wire({100, 300}, {300, 300});
    TRorazodComp* chosen = w.comp({500, 400});
    w.doc.SelectComponent(chosen, false);
    ObjectCanvas& g = w.mouse->Measure();
    const QPoint caption = centreOf(r1->GetLabelRect(g, 0));

    const struct {
        const char* name;
        int mode;
        QPoint p;
        bool ignoreSelection;
        int result, part;
        TRorazodObject* obj;
    } table[] = {
        {"empty place", 0, {50, 500}, false, 0, 0, nullptr},
        {"body", 0, {100, 110}, false, 2, 0, r1},
        {"node", 0, {80, 100}, false, 2, 1, r1},
        {"caption in mode 0", 0, caption, false, 5, 0, r1},
        {"caption in mode 2", 2, caption, false, 5, 0, r1},
        {"caption ignored in mode 1", 1, caption, false, 0, 0, nullptr},
        {"later body replaces an earlier body", 0, {305, 110}, false, 2, 0, r3},
        {"user-named node stops the scan", 0, {480, 100}, false, 2, 1, named},
        {"an earlier node is kept against a later body", 0, {720, 100}, false, 2, 2, under},
        {"wire", 0, {200, 301}, false, 2, 0, wire},
        {"wire end", 0, {300, 300}, false, 2, 2, wire},
        {"inside the selection frame", 0, {505, 405}, false, 1, 0, chosen},
        {"selection ignored", 0, {505, 405}, true, 1, 0, chosen},
    };
    for (const auto& row : table) {
        int part = -9;
        TRorazodObject* obj = nullptr;
        EXPECT_EQ(Locate(w.doc, g, 100, row.mode, row.p, row.ignoreSelection, part, obj), row.result) << row.name;
        EXPECT_EQ(part, row.part) << row.name;
        EXPECT_EQ(obj, row.obj) << row.name;
    }
}

TEST(MouseEditing, SelectedWireReportsTheEndUnderThePointer)
{
    Window w;
    TRorazodConn* wire = w.wire({100, 300}, {300, 300});
    w.doc.SelectComponent(wire, false);
    int part = 0;
    TRorazodObject* obj = nullptr;
    ObjectCanvas& g = w.mouse->Measure();
    // The frame of a flat wire has no height, so only its ends' tolerance
    // circles can find it through the object scan.
    EXPECT_EQ(Locate(w.doc, g, 100, 0, {300, 302}, false, part, obj), 1);
    EXPECT_EQ(part, 2);
    EXPECT_EQ(obj, wire);
    // A larger node size widens the tolerance.
    EXPECT_EQ(Locate(w.doc, g, 300, 0, {312, 300}, false, part, obj), 1);
    EXPECT_EQ(Locate(w.doc, g, 100, 0, {312, 300}, false, part, obj), 0);
}

TEST(MouseEditing, DragPastTheLeftEdgeIsPulledBackAndRecorded)
{
    Window w;
    TRorazodComp* c = w.comp({100, 300});
    w.drag({100, 300}, {{60, 300}, {-200, 300}});
    EXPECT_FALSE(w.editor().Tracking());
    ASSERT_EQ(w.doc.SelectList.Count(), 1);
    EXPECT_EQ(w.doc.SelectList.FrameRect.Left, 0);
    EXPECT_EQ(c->GetBounds().Left, 0);
    const TUndoRedoBuffer* head = w.doc.UndoRedo->UndoHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Kind, ukMove);
    // Dragged 300 to the left, pushed 220 back in.
    EXPECT_EQ(head->Offset, QPoint(-80, 0));
    EXPECT_TRUE(w.doc.IsModified);
    // Undo brings it back where it was.
    w.doc.Undo();
    EXPECT_EQ(c->Pos, QPoint(100, 300));
}

TEST(MouseEditing, EscapeOrHidingTheCanvasPutsADraggedSelectionBack)
{
    for (bool hide : {false, true}) {
        Window w;
        TRorazodComp* c = w.comp({100, 300});
        QTest::mousePress(&w.viewport, Qt::LeftButton, {}, {100, 300});
        QMouseEvent e(QEvent::MouseMove, QPointF(250, 320), w.viewport.mapToGlobal(QPointF(250, 320)),
                      Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&w.viewport, &e);
        EXPECT_EQ(c->Pos, QPoint(250, 320));
        // A hidden viewport never sees the buttons go up.
        if (hide)
            w.canvas.hide();
        else
            QTest::keyClick(&w.viewport, Qt::Key_Escape);
        EXPECT_FALSE(w.editor().Tracking()) << hide;
        QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, {250, 320});
        EXPECT_EQ(c->Pos, QPoint(100, 300)) << hide;
        EXPECT_EQ(w.doc.UndoRedo->UndoCount(), 0) << hide;
        EXPECT_FALSE(w.doc.IsModified) << hide;
    }
}

TEST(MouseEditing, LabelDragMovesOnTheGridAndEscapeLeavesIt)
{
    for (bool escape : {false, true}) {
        Window w;
        TRorazodComp* c = w.comp({200, 200}, QStringLiteral("LOAD"));
        const QPoint from = centreOf(c->GetLabelRect(w.mouse->Measure(), 0));
        const QPoint capBefore = c->CapPos;
        const int entries = w.doc.UndoRedo->UndoCount();
        QTest::mousePress(&w.viewport, Qt::LeftButton, {}, from);
        const QPoint to = from + QPoint(33, 41);
        QMouseEvent e(QEvent::MouseMove, to, w.viewport.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&w.viewport, &e);
        EXPECT_TRUE(w.editor().Tracking());
        EXPECT_EQ(w.viewport.cursor().shape(), Qt::BlankCursor);
        if (escape)
            QTest::keyClick(&w.viewport, Qt::Key_Escape);
        QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, to);
        EXPECT_FALSE(w.editor().Tracking());
        EXPECT_NE(w.viewport.cursor().shape(), Qt::BlankCursor);
        if (escape) {
            EXPECT_EQ(c->CapPos, capBefore);
            EXPECT_EQ(w.doc.UndoRedo->UndoCount(), entries);
            EXPECT_FALSE(w.doc.IsModified);
        } else {
            // Snapped to 5: 33 and 41 become 35 and 40.
            EXPECT_EQ(c->CapPos, capBefore + QPoint(35, 40));
            ASSERT_EQ(w.doc.UndoRedo->UndoCount(), entries + 1);
            EXPECT_EQ(w.doc.UndoRedo->UndoHead()->Kind, ukMoveLabel);
            w.doc.Undo();
            EXPECT_EQ(c->CapPos, capBefore);
        }
    }
}

TEST(MouseEditing, ShiftRightClickTurnsTheSelectionBy270)
{
    Window w;
    TRorazodComp* c = w.comp({300, 300});
    TRorazodComp* other = w.comp({500, 300});
    w.doc.SelectComponent(c, false);
    // On an unselected object as well: the selection turns.
    QTest::mouseClick(&w.viewport, Qt::RightButton, Qt::ShiftModifier, {500, 305});
    EXPECT_EQ(c->Angle, 270);
    EXPECT_EQ(other->Angle, 0);
    EXPECT_EQ(w.doc.UndoRedo->UndoHead()->Kind, ukRotate);
    // Without Shift the unselected object opens instead.
    QTest::mouseClick(&w.viewport, Qt::RightButton, {}, {500, 305});
    EXPECT_EQ(c->Angle, 270);
    ASSERT_EQ(w.calls.opened.size(), 1u);
    EXPECT_EQ(w.calls.opened[0].first, other);
}

TEST(MouseEditing, ClickOnAStraightWireStartsABranch)
{
    const struct {
        const char* name;
        QPoint a, b, click;
        bool draws;
        QPoint start;
    } table[] = {
        {"horizontal", {100, 200}, {400, 200}, {233, 202}, true, {230, 200}},
        {"vertical", {300, 100}, {300, 500}, {302, 246}, true, {300, 250}},
        {"diagonal", {100, 100}, {400, 400}, {250, 250}, false, {}},
    };
    for (const auto& row : table) {
        Window w;
        TRorazodConn* wire = w.wire(row.a, row.b, 3);
        QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, row.click);
        w.settle();
        ASSERT_EQ(w.calls.draws.size(), row.draws ? 1u : 0u) << row.name;
        if (row.draws) {
            EXPECT_EQ(w.calls.draws[0].tool, 0) << row.name;
            EXPECT_EQ(w.calls.draws[0].start, row.start) << row.name;
            EXPECT_EQ(w.calls.draws[0].phases, 3) << row.name;
        }
        EXPECT_FALSE(wire->Selected) << row.name;
    }
}

TEST(MouseEditing, ClickOnANodeOrAWireEndStartsAConnection)
{
    Window w;
    TRorazodComp* c = w.comp({200, 200});
    c->GetNode(2)->NumPhases = 3;
    c->GetNode(1)->NumPhases = 3;
    c->GetNode(1)->ShortCir = true;
    w.wire({400, 100}, {400, 300}, 2);
    for (QPoint click : {QPoint(221, 201), QPoint(179, 199), QPoint(401, 299)}) {
        QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, click);
        w.settle();
        QTest::keyClick(&w.viewport, Qt::Key_Escape);  // the drawing ends without an object
    }
    ASSERT_EQ(w.calls.draws.size(), 3u);
    EXPECT_EQ(w.calls.draws[0].start, QPoint(220, 200));
    EXPECT_EQ(w.calls.draws[0].phases, 3);
    // Joined phases make one.
    EXPECT_EQ(w.calls.draws[1].start, QPoint(180, 200));
    EXPECT_EQ(w.calls.draws[1].phases, 1);
    EXPECT_EQ(w.calls.draws[2].start, QPoint(400, 300));
    EXPECT_EQ(w.calls.draws[2].phases, 2);
}

TEST(MouseEditing, RubberRectangleWithAndWithoutCtrl)
{
    for (bool ctrl : {false, true}) {
        Window w;
        TRorazodComp* inside = w.comp({300, 300});
        // Its centre lies inside the rectangle, its bounds cross the edge.
        TRorazodComp* edge = w.comp({395, 300});
        TRorazodComp* outside = w.comp({700, 300});
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        w.drag({250, 250}, {{300, 280}, {410, 350}}, mods);
        EXPECT_FALSE(w.editor().Tracking());
        EXPECT_TRUE(inside->Selected) << ctrl;
        // Without Ctrl a component counts by its centre; with Ctrl only when
        // its bounds lie wholly inside.
        EXPECT_EQ(edge->Selected, !ctrl);
        EXPECT_FALSE(outside->Selected);
    }
}

TEST(MouseEditing, CtrlPressedDuringTheRubberRectangleIsRemembered)
{
    Window w;
    TRorazodComp* edge = w.comp({395, 300});
    QTest::mousePress(&w.viewport, Qt::LeftButton, {}, {250, 250});
    QMouseEvent m(QEvent::MouseMove, QPointF(410, 350), w.viewport.mapToGlobal(QPointF(410, 350)), Qt::NoButton,
                  Qt::LeftButton, {});
    QApplication::sendEvent(&w.viewport, &m);
    QTest::keyPress(&w.viewport, Qt::Key_Control);
    QTest::keyRelease(&w.viewport, Qt::Key_Control);
    QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, {410, 350});
    EXPECT_FALSE(edge->Selected);
}

TEST(MouseEditing, ShiftClickOnEmptySpaceKeepsTheSelection)
{
    Window w;
    TRorazodComp* c = w.comp({300, 300});
    TRorazodComp* d = w.comp({600, 300});
    w.doc.SelectComponent(c, false);
    w.drag({100, 500}, {{200, 560}}, Qt::ShiftModifier);
    EXPECT_FALSE(w.editor().Tracking());
    EXPECT_TRUE(c->Selected);
    // Shift-clicking an unselected object adds it.
    QTest::mouseClick(&w.viewport, Qt::LeftButton, Qt::ShiftModifier, {600, 305});
    w.settle();
    EXPECT_TRUE(c->Selected);
    EXPECT_TRUE(d->Selected);
}

void doubleClick(Window& w, QPoint p)
{
    QTest::mousePress(&w.viewport, Qt::LeftButton, {}, p);
    QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, p);
    QTest::mouseDClick(&w.viewport, Qt::LeftButton, {}, p);
    QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, p);
}

// On the selection a double click opens the object; a press drags it only
// once the pointer has moved past the drag distance, however long it is held.
TEST(MouseEditing, ASelectedObjectOpensOnADoubleClickAndDragsOnlyWhenMoved)
{
    Window w;
    TRorazodComp* c = w.comp({300, 300});
    w.doc.SelectComponent(c, false);
    w.hover({300, 302});  // over the selection: the drag cursor
    doubleClick(w, {300, 302});
    EXPECT_FALSE(w.editor().Tracking());
    ASSERT_EQ(w.calls.opened.size(), 1u);
    EXPECT_EQ(w.calls.opened[0].first, c);

    const int entries = w.doc.UndoRedo->UndoCount();
    QTest::mousePress(&w.viewport, Qt::LeftButton, {}, {300, 302});
    QTest::qWait(120);  // well past the double-click time
    // qWait can return from its last sleep without running a timer that fell
    // due meanwhile (a loaded or instrumented build oversleeps): run it now.
    QCoreApplication::processEvents();
    const QPoint near(302, 303);
    QMouseEvent m(QEvent::MouseMove, near, w.viewport.mapToGlobal(near), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&w.viewport, &m);
    EXPECT_FALSE(w.editor().Tracking());
    QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, near);
    EXPECT_EQ(c->Pos, QPoint(300, 300));
    EXPECT_EQ(w.doc.UndoRedo->UndoCount(), entries);
    EXPECT_TRUE(c->Selected);

    w.drag({300, 302}, {{340, 302}});
    EXPECT_EQ(c->Pos, QPoint(340, 300));
}

TEST(MouseEditing, ClicksThatReachTheCanvasWhileAStepWaitsInADialogEditNothing)
{
    // A dialog runs an event loop of its own inside the mouse handling; the
    // canvas may still see events meanwhile (it held the mouse in the
    // field): they are not taken as editing under the step in hand.
    Window w;
    TRorazodComp* c = w.comp({300, 300});
    TRorazodComp* other = w.comp({500, 300});
    w.calls.whileOpen = [&w] {
        QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {480, 300});  // a node: would start a wire
        w.hover({520, 340});
        QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {520, 340});
        w.wheel(120, Qt::ControlModifier);
        QTest::qWait(80);
    };
    const double zoom = w.view.ZoomFactor();
    doubleClick(w, {300, 302});
    w.settle();
    ASSERT_EQ(w.calls.opened.size(), 1u);
    EXPECT_EQ(w.calls.opened[0].first, c);
    EXPECT_TRUE(w.calls.draws.empty());
    EXPECT_FALSE(w.editor().Tracking());
    EXPECT_FALSE(w.editor().ClickPending());
    EXPECT_FALSE(other->Selected);
    EXPECT_EQ(w.view.ZoomFactor(), zoom);
    // Once the dialog is over the canvas edits again.
    w.calls.whileOpen = nullptr;
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {480, 300});
    w.settle();
    EXPECT_EQ(w.calls.draws.size(), 1u);
}

TEST(MouseEditing, LassoAfterADoubleClickOnEmptySpace)
{
    Window w;
    TRorazodComp* in = w.comp({300, 300});
    TRorazodComp* out = w.comp({600, 300});
    doubleClick(w, {200, 200});
    ASSERT_TRUE(w.editor().Tracking());
    EXPECT_EQ(w.viewport.cursor().shape(), Qt::ArrowCursor);
    w.hover({400, 200});
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {400, 200});
    w.hover({400, 400});
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {400, 400});
    w.hover({200, 400});
    EXPECT_FALSE(in->Selected);
    QTest::mouseClick(&w.viewport, Qt::RightButton, {}, {200, 400});
    EXPECT_FALSE(w.editor().Tracking());
    EXPECT_TRUE(in->Selected);
    EXPECT_FALSE(out->Selected);
    EXPECT_EQ(w.doc.EditMode, 0);
    const std::vector<QPoint> polygon{{200, 200}, {400, 200}, {400, 400}, {200, 400}};
    EXPECT_EQ(w.doc.SelectList.FramePoly, polygon);
}

TEST(MouseEditing, LassoEndsWithoutSelectingOnEscapeOrWithoutVertices)
{
    for (bool escape : {false, true}) {
        Window w;
        TRorazodComp* in = w.comp({300, 300});
        doubleClick(w, {200, 200});
        w.hover({400, 200});
        if (escape) {
            QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {400, 200});
            w.hover({400, 400});
            QTest::keyClick(&w.viewport, Qt::Key_Escape);
        } else {
            w.hover({400, 400});
            QTest::mouseClick(&w.viewport, Qt::RightButton, {}, {400, 400});
        }
        EXPECT_FALSE(w.editor().Tracking());
        EXPECT_FALSE(in->Selected);
        EXPECT_EQ(w.doc.SelectList.Count(), 0);
    }
}

TEST(MouseEditing, DoubleClickOnEmptySpaceWithASelectionOnlyClearsIt)
{
    Window w;
    TRorazodComp* c = w.comp({300, 300});
    w.doc.SelectComponent(c, false);
    doubleClick(w, {600, 500});
    EXPECT_FALSE(w.editor().Tracking());
    EXPECT_FALSE(c->Selected);
}

TEST(MouseEditing, CtrlWheelZoomsAndTheWheelScrolls)
{
    const struct {
        int percent, delta, expected;
    } table[] = {{100, 120, 112}, {590, 120, 600}, {600, 120, 600}, {100, -120, 89}, {21, -120, 20}};
    for (const auto& row : table) {
        Window w;
        w.canvas.setZoomPercent(row.percent);
        w.wheel(row.delta, Qt::ControlModifier);
        EXPECT_EQ(w.view.RoundedZoomPercent(), row.expected) << row.percent;
    }
    Window w;
    w.canvas.scrollTo({0, 1000});
    w.wheel(120, Qt::NoModifier);  // 120 div 8 units up
    EXPECT_EQ(w.view.ViewRect().Top, 985);
    w.canvas.setZoomPercent(200);
    const int top = w.view.ViewRect().Top;
    w.wheel(-120, Qt::NoModifier);  // 120 div 16 units down
    EXPECT_EQ(w.view.ViewRect().Top, top + 7);
}

TEST(MouseEditing, TheMouseDownAfterADrawingIsSwallowed)
{
    Window w;
    TRorazodComp* c = w.comp({500, 300});
    w.doc.SetEditMode(1);
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {103, 98});
    ASSERT_EQ(w.calls.draws.size(), 1u);
    EXPECT_EQ(w.calls.draws[0].tool, 1);
    EXPECT_EQ(w.calls.draws[0].start, QPoint(100, 100));
    ASSERT_TRUE(w.editor().Tracking());
    w.hover({400, 300});
    // The click that ends the drawing, on the component: its mouse-down is
    // swallowed, so nothing is selected and the mode is 0 again.
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {500, 305});
    w.settle();
    EXPECT_FALSE(w.editor().Tracking());
    EXPECT_EQ(w.doc.EditMode, 0);
    EXPECT_FALSE(c->Selected);
    EXPECT_EQ(w.calls.draws.size(), 1u);
    // A mode 7 left standing swallows the next mouse-down all the same.
    w.doc.SetEditMode(7);
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {500, 305});
    w.settle();
    EXPECT_EQ(w.doc.EditMode, 0);
    EXPECT_FALSE(c->Selected);
    // The next one selects.
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {500, 305});
    w.settle();
    EXPECT_TRUE(c->Selected);
}

TEST(MouseEditing, RightButtonOrEscapeLeavesADrawingMode)
{
    Window w;
    w.doc.SetEditMode(3);
    QTest::mouseClick(&w.viewport, Qt::RightButton, {}, {100, 100});
    EXPECT_EQ(w.doc.EditMode, 0);
    EXPECT_TRUE(w.calls.draws.empty());
    w.doc.SetEditMode(4);
    QTest::keyClick(&w.viewport, Qt::Key_Escape);
    EXPECT_EQ(w.doc.EditMode, 0);
}

TEST(MouseEditing, InformationBoxOnlyWithCtrl)
{
    Window w;
    w.editor().DragInfo = true;
    TRorazodComp* c = w.comp({300, 300});
    c->SupportName = QStringLiteral("RLC");
    c->SetDataCount(2);
    c->GetData(1)->Name = QStringLiteral("R");
    c->GetData(1)->Value.Text = QStringLiteral("10");
    c->GetData(2)->Name = QStringLiteral("L");
    c->GetData(2)->Value.Text = QStringLiteral("0.5");
    QPlainTextEdit* memo = w.mouse->InfoMemo();

    w.hover({305, 305});
    EXPECT_EQ(w.editor().InfoObject, c);
    EXPECT_FALSE(memo->isVisibleTo(&w.viewport));
    EXPECT_EQ(w.viewport.toolTip(), QStringLiteral("Component name:'RLC', Num nodes:2, Num data:2"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("R=10\nL=0.5"));

    w.hover({100, 100});
    EXPECT_EQ(w.editor().InfoObject, nullptr);
    EXPECT_TRUE(w.viewport.toolTip().isEmpty());

    w.hover({305, 305}, Qt::ControlModifier);
    EXPECT_TRUE(memo->isVisibleTo(&w.viewport));
    EXPECT_GE(memo->geometry().top(), 305 - 30);

    // On a node the hint names the node.
    w.hover({100, 100});
    w.hover({281, 300}, Qt::ControlModifier);
    EXPECT_TRUE(w.viewport.toolTip().startsWith(QStringLiteral("Node name:'")));

    // Off: nothing at all.
    w.hover({100, 100});
    w.editor().DragInfo = false;
    w.hover({305, 305}, Qt::ControlModifier);
    EXPECT_EQ(w.editor().InfoObject, nullptr);
}

TEST(MouseEditing, HoverCursorsOverTheOneSelectedObject)
{
    Window w;
    TRorazodConn* wire = w.wire({100, 100}, {300, 200});
    w.doc.SelectComponent(wire, false);
    const QPoint end2 = centreOf(wire->GetHandleRect(2));
    w.hover(end2);
    EXPECT_EQ(w.editor().Cursor(), -8);
    EXPECT_EQ(w.editor().ActiveHandle(), 2);
    w.hover({200, 150});
    EXPECT_EQ(w.editor().Cursor(), -12);
    w.hover({200, 400});
    EXPECT_EQ(w.editor().Cursor(), 0);
    // Dragging the handle moves that end and records a resize.
    w.hover(end2);
    w.drag(end2, {{end2 + QPoint(40, 60)}});
    EXPECT_EQ(wire->End2, QPoint(340, 260));
    EXPECT_EQ(w.doc.UndoRedo->UndoHead()->Kind, ukResizeObject);
    EXPECT_EQ(w.doc.SelectList.Count(), 0);
}

TEST(MouseEditing, DraggingAVectorIconCornerScalesItAndEscapeResetsTheScale)
{
    Window w;
    TRorazodComp* c = w.comp({300, 300});
    c->Image.EditIcon().IsVector = true;
    c->Image.EditIcon().BRect = {-20, -10, 20, 10};
    w.doc.SelectComponent(c, false);
    const QPoint corner = centreOf(c->GetHandleRect(2));
    EXPECT_EQ(corner, QPoint(320, 310));
    w.hover(corner);
    EXPECT_EQ(w.editor().Cursor(), -8);
    w.drag(corner, {{330, 320}, {340, 330}});
    // Twice the distance over the icon's extent: 80 / 40 and 60 / 20.
    EXPECT_EQ(c->Image.ScaleIconX, 2);
    EXPECT_EQ(c->Image.ScaleIconY, 3);
    EXPECT_EQ(w.doc.UndoRedo->UndoHead()->Kind, ukResizeComponent);
    EXPECT_TRUE(w.doc.IsModified);
    w.doc.Undo();
    EXPECT_EQ(c->Image.ScaleIconX, 1);
    EXPECT_EQ(c->Image.ScaleIconY, 1);
    w.doc.Redo();
    EXPECT_EQ(c->Image.ScaleIconY, 3);

    // Escape in edit mode brings the icon back to 1 x 1 without an entry.
    const int entries = w.doc.UndoRedo->UndoCount();
    QTest::keyClick(&w.canvas, Qt::Key_Escape);
    EXPECT_EQ(c->Image.ScaleIconX, 1);
    EXPECT_EQ(c->Image.ScaleIconY, 1);
    EXPECT_EQ(w.doc.UndoRedo->UndoCount(), entries);
}

TEST(MouseEditing, CtrlF1AsksForTheHelpOfTheOneSelectedComponent)
{
    Window w;
    const auto& helped = w.calls.helped;
    TRorazodComp* c = w.comp({300, 300});
    QTest::keyClick(&w.canvas, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(helped.empty());
    w.doc.SelectComponent(c, false);
    QTest::keyClick(&w.canvas, Qt::Key_F1);
    QTest::keyClick(&w.canvas, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(helped.empty());
    QTest::keyClick(&w.canvas, Qt::Key_F1, Qt::ControlModifier);
    ASSERT_EQ(helped.size(), 1u);
    EXPECT_EQ(helped[0], c);
}

TEST(MouseEditing, ClicksOnLabelsAndInTextMode)
{
    Window w;
    TRorazodComp* c = w.comp({200, 200}, QStringLiteral("LOAD"));
    const QPoint label = centreOf(c->GetLabelRect(w.mouse->Measure(), 0));
    // A single click on a label edits it in place and enters text mode.
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, label);
    w.settle();
    ASSERT_EQ(w.calls.labelEdits.size(), 1u);
    EXPECT_EQ(w.calls.labelEdits[0], std::make_pair(static_cast<TRorazodObject*>(c), 0));
    EXPECT_EQ(w.doc.EditMode, 5);
    // In text mode a click on an empty place starts a new text on the grid of 5.
    QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {403, 417});
    w.settle();
    ASSERT_EQ(w.doc.ActiveList->Count(), 2);
    auto* text = dynamic_cast<TRorazodText*>(w.doc.ActiveList->GetItem(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Position, QPoint(405, 415));
    EXPECT_EQ(text->Text, QStringLiteral(" "));
    EXPECT_TRUE(w.editor().NewText);
    EXPECT_EQ(w.calls.labelEdits.back().first, text);
    // Escape leaves text mode.
    QTest::keyClick(&w.canvas, Qt::Key_Escape);
    EXPECT_EQ(w.doc.EditMode, 0);
    // Alt turns a click into a text-mode click; a double click opens the object.
    QTest::mouseClick(&w.viewport, Qt::LeftButton, Qt::AltModifier, {100, 500});
    w.settle();
    EXPECT_EQ(w.doc.EditMode, 5);
    EXPECT_EQ(w.doc.ActiveList->Count(), 3);
    w.doc.SetEditMode(0);
    QTest::mousePress(&w.viewport, Qt::LeftButton, {}, {200, 205});
    QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, {200, 205});
    QTest::mouseDClick(&w.viewport, Qt::LeftButton, {}, {200, 205});
    QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, {200, 205});
    ASSERT_EQ(w.calls.opened.size(), 1u);
    EXPECT_EQ(w.calls.opened[0].first, c);
}

TEST(MouseEditing, DraggingBeyondTheViewScrollsIt)
{
    Window w;
    TRorazodComp* c = w.comp({300, 300});
    const int bottom = w.view.ViewRect().Bottom;
    QTest::mousePress(&w.viewport, Qt::LeftButton, {}, {300, 300});
    const QPoint below(300, w.viewport.height() + 80);
    QMouseEvent e(QEvent::MouseMove, below, w.viewport.mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&w.viewport, &e);
    // A quarter of the overshoot per step, the pointer resting where it is.
    const int first = w.view.ViewRect().Top;
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, (below.y() - bottom) / 4);
    // The selection follows the pointer, then the view scrolls on.
    const int under = w.canvas.viewportToVirtual(below).y();
    w.editor().RepeatTick();
    EXPECT_EQ(c->Pos.y(), under);
    EXPECT_GT(w.view.ViewRect().Top, first);
    QTest::mouseRelease(&w.viewport, Qt::LeftButton, {}, below);
    EXPECT_FALSE(w.editor().Tracking());
    EXPECT_EQ(w.doc.UndoRedo->UndoHead()->Kind, ukMove);
}

} // namespace

}  // namespace mouse_editing_gui_test

namespace mouse_editing_gui_test {

TEST(MouseEditing, AClickOnEmptySpaceKeepsWhatRedoBringsBack)
{
    // A move undone, then clicks beside everything: the selection goes (a
    // step Undo can take back), the move is still there to redo.
    Window w;
    TRorazodComp* c = w.comp({300, 300});
    w.drag({300, 302}, {{340, 302}});
    w.doc.Undo();
    ASSERT_EQ(c->Pos, QPoint(300, 300));
    ASSERT_EQ(w.doc.UndoRedo->RedoCount(), 1);
    for (int k = 0; k < 2; ++k) {
        QTest::mouseClick(&w.viewport, Qt::LeftButton, {}, {600, 500});
        w.settle();
        EXPECT_EQ(w.doc.UndoRedo->RedoCount(), 1);
        EXPECT_EQ(w.doc.SelectList.Count(), 0);
    }
    EXPECT_EQ(w.doc.UndoRedo->UndoCount(), 1);  // the one selection step, not one per click
    w.doc.Redo();
    EXPECT_EQ(c->Pos, QPoint(340, 300));
}

} // namespace mouse_editing_gui_test
