// The vector icon editor without widgets: pointer scripts for selecting,
// dragging, creating and resizing; the property rules; the commands; the
// clipboard bytes and the text format.
#include "dialogs/icons/VectorIconEditor.h"
#include "dialogs/icons/VectorIconProperties.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

// Runs the vector icon editor by calling its pointer methods directly and then reading the
// elements, the selection and the tool. addShape and addText place elements straight into the
// editor's list, which owns them; the returned pointers hold only as long as the element stays
// there. click and drag send hover, press, move and release in the order a real pointer would. The
// later tests cover the property rows, the commands, the clipboard bytes and the text format,
// mostly by storing or exporting values and comparing what comes back.
TIconShape* addShape(VectorIconEditor& ed, uint8_t kind, std::vector<QPoint> pts, uint8_t brushStyle = 0)
{
    auto s = std::make_unique<TIconShape>();
    s->Kind = kind;
    s->Points = std::move(pts);
    s->BrushStyle = brushStyle;
    TIconShape* raw = s.get();
    ed.elements().Add(std::move(s));
    return raw;
}

TIconText* addText(VectorIconEditor& ed, QPoint at, const QString& words = QStringLiteral("txt"))
{
    auto t = std::make_unique<TIconText>();
    t->PosX = at.x();
    t->PosY = at.y();
    t->Text = words;
    t->FontSize = 6;
    TIconText* raw = t.get();
    ed.elements().Add(std::move(t));
    return raw;
}

// Sends no move between press and release, so a click can neither drag an element nor open a
// rubber band.
void click(VectorIconEditor& ed, QPoint p, bool shift = false, bool left = true)
{
    ed.hover(p, shift);
    ed.press(p, left, shift);
    ed.release(p);
}

// Goes to the end in two moves, so an editor that added up offsets wrongly between moves would
// miss the final position. Shift counts for the hover and the press; the moves are sent without
// it.
void drag(VectorIconEditor& ed, QPoint from, QPoint to, bool shift = false)
{
    ed.hover(from, shift);
    ed.press(from, true, shift);
    ed.move((from + to) / 2, false);
    ed.move(to, false);
    ed.release(to);
}

// Turns shown rows into the list of typed values that VectorStoreShape and VectorStoreText take,
// so a test can change one entry and store the rest as shown.
QStringList valuesOf(const std::vector<VectorPropRow>& rows)
{
    QStringList v;
    for (const auto& r : rows)
        v << r.value;
    return v;
}

} // namespace

TEST(VectorEditor, ClickOnEmptySpaceClearsWithoutARubberBand)
{
    VectorIconEditor ed;
    TIconShape* line = addShape(ed, 0, {QPoint(0, 0), QPoint(10, 0)});
    ed.select(line, false);
    ed.hover(QPoint(300, 300), false);
    ed.press(QPoint(300, 300), true, false);
    EXPECT_FALSE(ed.rubberBandShown());
    ed.release(QPoint(300, 300));
    EXPECT_TRUE(ed.selection().empty());
    // editElement counts from 1 in list order; 0 means that no single element is being edited.
    EXPECT_EQ(ed.editElement(), 0);
}

TEST(VectorEditor, FilledRectangleIsHitInsideAClearOneOnlyOnItsOutline)
{
    VectorIconEditor ed;
    TIconShape* filled = addShape(ed, 1, {QPoint(0, 0), QPoint(40, 40)});
    // The press lies well inside the rectangle, away from its outline. The drag moves it by (5,
    // 7), so (0, 0) becomes (5, 7) and (40, 40) becomes (45, 47).
    drag(ed, QPoint(20, 20), QPoint(25, 27));
    ASSERT_EQ(ed.selection().size(), 1u);
    EXPECT_EQ(ed.selection().front(), filled);
    // GetPoint counts from 1, unlike the Points vector.
    EXPECT_EQ(filled->GetPoint(1), QPoint(5, 7));
    EXPECT_EQ(filled->GetPoint(2), QPoint(45, 47));

    VectorIconEditor ed2;
    // Brush style 1 is the clear brush, so the inside of this rectangle does not catch the
    // pointer.
    TIconShape* clear = addShape(ed2, 1, {QPoint(0, 0), QPoint(40, 40)}, 1);
    ed2.hover(QPoint(20, 20), false);
    ed2.press(QPoint(20, 20), true, false);
    // The rubber band appears with the move; a press alone does not show it.
    ed2.move(QPoint(50, 50), false);
    EXPECT_TRUE(ed2.rubberBandShown());
    ed2.release(QPoint(50, 50));
    EXPECT_EQ(clear->GetPoint(1), QPoint(0, 0));
    // The band from (20, 20) to (50, 50) covers one corner of the rectangle, which is not enough
    // to select it.
    EXPECT_TRUE(ed2.selection().empty());
    // Its outline is hit.
    click(ed2, QPoint(0, 20));
    EXPECT_EQ(ed2.selection().size(), 1u);
}

TEST(VectorEditor, ShiftClickTwiceKeepsOneEntryAndEscapeKeepsADrag)
{
    VectorIconEditor ed;
    TIconShape* a = addShape(ed, 0, {QPoint(0, 0), QPoint(10, 0)});
    TIconShape* b = addShape(ed, 0, {QPoint(0, 50), QPoint(10, 50)});
    click(ed, QPoint(5, 0));
    click(ed, QPoint(5, 50), true);
    click(ed, QPoint(5, 50), true);
    ASSERT_EQ(ed.selection().size(), 2u);
    EXPECT_EQ(ed.selection()[0], a);
    EXPECT_EQ(ed.selection()[1], b);
    // Two elements are selected, so there is no single one to edit and the number is 0, as with an
    // empty selection.
    EXPECT_EQ(ed.editElement(), 0);

    // A drag of both moves each once; Escape ends it with the move kept.
    ed.hover(QPoint(5, 50), false);
    // Pressing without Shift on an element that is already selected keeps the whole selection, so
    // both lines move.
    ed.press(QPoint(5, 50), true, false);
    ed.move(QPoint(8, 53), false);
    ed.escape();
    EXPECT_FALSE(ed.dragging());
    EXPECT_EQ(a->GetPoint(1), QPoint(3, 3));
    EXPECT_EQ(b->GetPoint(2), QPoint(13, 53));
    // The drag ended with Escape, so this late release at (40, 40) must not move anything further.
    ed.release(QPoint(40, 40));
    EXPECT_EQ(a->GetPoint(1), QPoint(3, 3));
}

TEST(VectorEditor, NodeConnectionsSnapTowardZeroAfterAMouseMoveOnly)
{
    VectorIconEditor ed;
    TIconShape* nc = addShape(ed, 8, {QPoint(-10, 0), QPoint(-30, 0)});
    // The drag adds (-5, 3), and the release then snaps the first point to the grid of ten. Since
    // -15 goes to -10 and 3 goes to 0, the correction is (5, -3); the second point takes the same
    // one, from (-35, 3) to (-30, 0), so the length is kept.
    drag(ed, QPoint(-20, 0), QPoint(-25, 3));
    // P1 at (-15, 3) goes to (-10, 0), P2 by the same amount.
    EXPECT_EQ(nc->GetPoint(1), QPoint(-10, 0));
    EXPECT_EQ(nc->GetPoint(2), QPoint(-30, 0));
    // The return value is true even though the selected node connection stays where it is.
    EXPECT_TRUE(ed.nudge(-5, 3));
    EXPECT_EQ(nc->GetPoint(1), QPoint(-10, 0));  // node connections do not nudge
    TIconShape* line = addShape(ed, 0, {QPoint(0, 0), QPoint(10, 0)});
    // Added to the selection next to the node connection, so the same nudge shows one element
    // moving and the other staying.
    ed.select(line, true);
    EXPECT_TRUE(ed.nudge(-5, 3));
    EXPECT_EQ(line->GetPoint(1), QPoint(-5, 3));
    // A new node connection starts on the grid.
    ed.setTool(VectorTool::NodeConn);
    // The first point goes to the nearest grid point and not toward zero: (14, -16) becomes (10,
    // -20). The second point, (40, -16), is taken as it is.
    click(ed, QPoint(14, -16));
    EXPECT_EQ(ed.tool(), VectorTool::NodeConn);
    click(ed, QPoint(40, -16));
    // New elements go to the end of the list, so the last index is the one just made.
    auto* made = dynamic_cast<TIconShape*>(ed.elements().GetItem(ed.elements().Count() - 1));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetPoint(1), QPoint(10, -20));
    EXPECT_EQ(made->GetPoint(2), QPoint(40, -16));
    EXPECT_EQ(ed.tool(), VectorTool::Select);
    EXPECT_EQ(ed.editElement(), ed.elements().Count());
}

TEST(VectorEditor, CreatesEachKindPressByPress)
{
    VectorIconEditor ed;
    // The editor's current colours are copied into each new element, which the checks on curve,
    // rectangle and text rely on.
    ed.penColor = 255;
    ed.brushColor = 0xFF00;
    // A curve: two left presses and a right one give 7 points, point 5 the
    // mirror of point 3 about point 4.
    ed.setTool(VectorTool::Bezier);
    ed.press(QPoint(0, 0), true, false);
    ed.move(QPoint(3, 3), false);
    ed.press(QPoint(20, 10), true, false);
    ed.move(QPoint(25, 12), false);
    // The second argument is false for the right button, which places a last point and ends the
    // curve.
    ed.press(QPoint(40, -10), false, false);
    auto* curve = static_cast<TIconShape*>(ed.elements().GetItem(0));
    ASSERT_EQ(curve->PointCount(), 7);
    // Seven points are two curve pieces sharing point 4. Points 3 and 5 mirror each other about
    // it, so the pieces join without a corner.
    EXPECT_EQ(curve->GetPoint(5), 2 * curve->GetPoint(4) - curve->GetPoint(3));
    EXPECT_EQ(curve->BrushStyle, 1);
    EXPECT_EQ(curve->Color, 255);

    // An arc: corners, start, end.
    ed.setTool(VectorTool::Arc);
    // The four presses are stored in the order they are made, and the fourth brings the tool back
    // to Select.
    for (QPoint p : {QPoint(0, 0), QPoint(20, 20), QPoint(20, 10), QPoint(0, 10)})
        ed.press(p, true, false);
    auto* arc = static_cast<TIconShape*>(ed.elements().GetItem(1));
    EXPECT_EQ(arc->Points, (std::vector<QPoint>{QPoint(0, 0), QPoint(20, 20), QPoint(20, 10), QPoint(0, 10)}));
    EXPECT_EQ(ed.tool(), VectorTool::Select);

    // A polygon ends on a right press; Shift keeps a rectangle's P2 on the diagonal.
    ed.setTool(VectorTool::Polygon);
    ed.press(QPoint(0, 0), true, false);
    ed.press(QPoint(10, 0), true, false);
    // The right press adds its own point before it ends the polygon, which makes three.
    ed.press(QPoint(10, 10), false, false);
    EXPECT_EQ(static_cast<TIconShape*>(ed.elements().GetItem(2))->PointCount(), 3);
    ed.setTool(VectorTool::Rectangle);
    ed.press(QPoint(0, 0), true, false);
    // With Shift the shorter extent decides: (30, 12) becomes (12, 12).
    ed.press(QPoint(30, 12), true, true);
    auto* rect = static_cast<TIconShape*>(ed.elements().GetItem(3));
    EXPECT_EQ(rect->GetPoint(2), QPoint(12, 12));
    EXPECT_EQ(rect->BrushColor, 0xFF00);

    // A tool change finishes a polyline as it stands.
    ed.setTool(VectorTool::Polyline);
    ed.press(QPoint(0, 0), true, false);
    ed.press(QPoint(5, 0), true, false);
    // A polyline keeps just the points that were pressed; the one following the pointer to (9, 9)
    // is dropped when the tool changes.
    ed.move(QPoint(9, 9), false);
    ed.setTool(VectorTool::Select);
    EXPECT_EQ(static_cast<TIconShape*>(ed.elements().GetItem(4))->PointCount(), 2);
    EXPECT_EQ(ed.placed(), 0);
    // Deleting everything while a polyline is under construction finishes it first.
    {
        // A separate editor, so that deleting everything does not disturb the element indexes used
        // in ed.
        VectorIconEditor other;
        other.setTool(VectorTool::Polyline);
        other.press(QPoint(0, 0), true, false);
        other.press(QPoint(5, 0), true, false);
        other.deleteAll();
        EXPECT_EQ(other.placed(), 0);
        // If the construction were still going on, this move would reach for an element that has
        // been deleted.
        other.move(QPoint(9, 9), false);
        EXPECT_EQ(other.elements().Count(), 0);
    }
    // A text in one press.
    ed.setTool(VectorTool::Text);
    ed.press(QPoint(7, 8), true, false);
    auto* t = dynamic_cast<TIconText*>(ed.elements().GetItem(5));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Text, QStringLiteral("txt"));
    EXPECT_EQ(t->FontSize, 6);
    EXPECT_EQ(t->Color, 255);
}

TEST(VectorEditor, ATwoPointShapeDrawnByADragKeepsItsSecondPoint)
{
    // Press, drag, release draws the shape to where the button came up;
    // pressed and moved without a release, choosing another tool keeps the
    // point the pointer took; a click and a second press still work.
    for (VectorTool tool : {VectorTool::Line, VectorTool::Rectangle, VectorTool::Ellipse, VectorTool::NodeConn,
                            VectorTool::Arrow}) {
        // Names the tool in a failure message, since the same checks run for five of them.
        SCOPED_TRACE(VectorToolCaption(tool).toStdString());
        VectorIconEditor ed;
        ed.setTool(tool);
        // The points used in this test are multiples of ten, so the grid snapping of node
        // connections does not change the expected values.
        drag(ed, QPoint(0, 0), QPoint(10, 20));
        ASSERT_EQ(ed.elements().Count(), 1);
        auto* dragged = static_cast<TIconShape*>(ed.elements().GetItem(0));
        EXPECT_EQ(dragged->PointCount(), 2);
        EXPECT_EQ(dragged->GetPoint(1), QPoint(0, 0));
        EXPECT_EQ(dragged->GetPoint(2), QPoint(10, 20));
        EXPECT_EQ(ed.tool(), VectorTool::Select);
        EXPECT_EQ(ed.placed(), 0);
        EXPECT_TRUE(ed.modified);

        ed.setTool(tool);
        ed.hover(QPoint(-10, -10), false);
        ed.press(QPoint(-10, -10), true, false);
        ed.move(QPoint(20, 10), false);
        // Unlike a polyline, a shape that needs two points keeps the followed point, because
        // without it the shape would be incomplete.
        ed.setTool(VectorTool::Polyline);
        auto* followed = static_cast<TIconShape*>(ed.elements().GetItem(1));
        EXPECT_EQ(followed->PointCount(), 2);
        EXPECT_EQ(followed->GetPoint(2), QPoint(20, 10));

        ed.setTool(tool);
        // The button comes up where it went down, so the release does not finish the shape and one
        // point stays placed.
        click(ed, QPoint(0, 10));
        EXPECT_EQ(ed.placed(), 1);
        ed.hover(QPoint(20, 30), false);
        ed.press(QPoint(20, 30), true, false);
        // Index 2 also shows that choosing Polyline above, without a press, added no element of
        // its own.
        auto* pressed = static_cast<TIconShape*>(ed.elements().GetItem(2));
        EXPECT_EQ(pressed->GetPoint(2), QPoint(20, 30));
        EXPECT_EQ(ed.placed(), 0);
    }
}

TEST(VectorEditor, HandleTwoAtTwiceTheWidthDoublesDistances)
{
    VectorIconEditor ed;
    TIconShape* line = addShape(ed, 0, {QPoint(0, 0), QPoint(10, 4)});
    TIconShape* poly = addShape(ed, 3, {QPoint(2, 1), QPoint(6, 3), QPoint(20, 10)});
    ed.selectAll();
    const Rect f0 = ed.frame();
    // The frame is the union of both shapes: the line reaches to (10, 4), the polyline to (20,
    // 10).
    ASSERT_EQ(f0, (Rect{0, 0, 20, 10}));
    const int d = ed.handleSize();
    // The handle sits one handle size outside the lower right corner of the frame.
    const QPoint handle2(f0.Right + d, f0.Bottom + d);
    EXPECT_EQ(ed.hover(handle2, false), VectorCursor::SizeNWSE);
    ed.press(handle2, true, false);
    // Pulls the corner from x 20 to x 40 and leaves y at 10. Horizontal distances from the left
    // edge double and vertical ones stay, so (6, 3) becomes (12, 3).
    ed.move(QPoint(f0.Left + 2 * f0.Width(), f0.Bottom), false);
    ed.release(QPoint(f0.Left + 2 * f0.Width(), f0.Bottom));
    EXPECT_EQ(line->GetPoint(2), QPoint(20, 4));
    EXPECT_EQ(poly->GetPoint(2), QPoint(12, 3));
    EXPECT_EQ(poly->GetPoint(3), QPoint(40, 10));
}

TEST(VectorEditor, RubberBandCatchesOnlyTheShownLayer)
{
    VectorIconEditor ed;
    TIconShape* a = addShape(ed, 0, {QPoint(0, 0), QPoint(10, 0)});
    TIconShape* b = addShape(ed, 0, {QPoint(0, 20), QPoint(10, 20)});
    // Tag is the element's layer, which setShownLayer selects by.
    b->Tag = 3;
    a->Tag = 0;
    ed.setShownLayer(3);
    drag(ed, QPoint(-500, -500), QPoint(500, 500));
    ASSERT_EQ(ed.selection().size(), 1u);
    EXPECT_EQ(ed.selection().front(), b);
    // The number is the place in the full list, not among the elements of the shown layer.
    EXPECT_EQ(ed.editElement(), 2);
    // Escape ends a rubber band without a selection.
    ed.setShownLayer(0);
    ed.clearSelection();
    ed.press(QPoint(-500, -500), true, false);
    ed.move(QPoint(500, 500), false);
    // Escape comes in place of a release, so the band that covers both lines selects neither.
    ed.escape();
    EXPECT_TRUE(ed.selection().empty());
}

TEST(VectorEditor, MoveAllAndMoveNodesStepOnTheGrid)
{
    VectorIconEditor ed;
    ed.tmpl().SetNodeCount(1);
    // The node is copied out, changed and then stored with SetNode; changing n alone would not
    // reach the template. Nodes count from 1.
    SUPNode n = ed.tmpl().GetNode(1);
    n.PosX = -20;
    n.PosY = 0;
    ed.tmpl().SetNode(1, n);
    TIconShape* line = addShape(ed, 0, {QPoint(0, 0), QPoint(10, 0)});
    int refills = 0;
    ed.gridsChanged = [&] { ++refills; };
    ed.setTool(VectorTool::MoveAll);
    // The pointer travels (12, 1), which the grid of ten turns into (10, 0). Line, node, frame and
    // external point all shift by that, so the frame goes from -20..20 to -10..30 across.
    drag(ed, QPoint(1, 1), QPoint(13, 2));
    EXPECT_EQ(line->GetPoint(1), QPoint(10, 0));
    EXPECT_EQ(ed.tmpl().GetNode(1).PosX, -10);
    EXPECT_EQ(ed.icon().BRect, (IconRect{-10, -20, 30, 20}));
    EXPECT_EQ(ed.icon().ExtPX, 10);
    // The grids are refilled once for the whole drag, not once for each move.
    EXPECT_EQ(refills, 1);

    ed.setTool(VectorTool::MoveNodes);
    drag(ed, QPoint(40, 40), QPoint(60, 60));  // no node there
    EXPECT_EQ(ed.tmpl().GetNode(1).PosX, -10);
    // The node ends on the grid point nearest to the release at (-4, 16), which is (0, 20).
    drag(ed, QPoint(-10, 0), QPoint(-4, 16));
    EXPECT_EQ(ed.tmpl().GetNode(1).PosX, 0);
    EXPECT_EQ(ed.tmpl().GetNode(1).PosY, 20);
}

TEST(VectorEditor, EmptyFrameComesBackAsTwentyOnEachSide)
{
    TTemplate t;
    t.Image.EditIcon().SetVectorMode(true);
    t.Image.EditIcon().BRect = IconRect{0, 0, 0, 0};
    VectorIconEditor ed;
    ed.loadTemplate(t);
    // An empty frame is replaced when the dialog is confirmed, so an icon never leaves the editor
    // here with a frame of no size.
    ed.finishForOk();
    EXPECT_EQ(ed.icon().BRect, (IconRect{-20, -20, 20, 20}));
    // loadTemplate works on a copy: the caller's template still has its empty frame.
    EXPECT_EQ(t.Image.Icon().BRect, (IconRect{0, 0, 0, 0}));
}

TEST(VectorProperties, ParseTable)
{
    TIconShape r;
    r.Kind = 1;
    r.Points = {QPoint(0, 0), QPoint(10, 10)};
    auto rows = VectorShapeRows(r);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[6].key, QStringLiteral("Angle"));
    EXPECT_EQ(rows[7].key, QStringLiteral("Round"));
    QStringList v = valuesOf(rows);
    struct Case {
        int row;
        QString typed;
        std::function<bool(const TIconShape&)> check;
    };
    // Text that matches no known name still stores a value: "Bogus" gives brush style 7 and "?"
    // gives pen style 4. The pen width keeps its low eight bits, so 300 becomes 300 - 256 = 44.
    // Case matters, as "TRUE" hides the shape and "True" does not.
    const std::vector<Case> cases = {
        {5, "Clear", [](const TIconShape& s) { return s.BrushStyle == 1; }},
        {5, "Bogus", [](const TIconShape& s) { return s.BrushStyle == 7; }},
        {4, "", [](const TIconShape& s) { return s.PenWidth == 240; }},
        {4, "300", [](const TIconShape& s) { return s.PenWidth == 44; }},
        {1, "TRUE", [](const TIconShape& s) { return !s.Visible; }},
        {1, "True", [](const TIconShape& s) { return s.Visible; }},
        {0, "line", [](const TIconShape& s) { return s.Kind == 9; }},
        {3, "?", [](const TIconShape& s) { return s.PenStyle == 4; }},
        {6, "x", [](const TIconShape& s) { return s.GetPoint(3).x() == 0; }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy with the values as shown and replaces a single row,
        // so the cases cannot affect one another.
        TIconShape s = r;
        QStringList typed = v;
        typed[c.row] = c.typed;
        VectorStoreShape(s, typed, 1, 2, VectorPointRows(s));
        EXPECT_TRUE(c.check(s)) << c.row << ' ' << c.typed.toStdString();
    }

    // Arrow sizes: 2 shows "3"; 9 shows its number and stays; style 12 stays.
    TIconShape a;
    a.Kind = 9;
    // An arrow's third and fourth points hold settings, not positions; rows 6 to 9 show their x
    // and y in that order.
    a.Points = {QPoint(0, 0), QPoint(9, 0), QPoint(12, 1), QPoint(2, 9)};
    rows = VectorShapeRows(a);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[6].value, QStringLiteral("12"));
    EXPECT_EQ(rows[7].value, QStringLiteral("1"));
    EXPECT_EQ(rows[8].value, QStringLiteral("3"));
    EXPECT_EQ(rows[9].value, QStringLiteral("9"));
    // Stores the rows exactly as shown, without an edit. A size of 2 is shown as "3", so even this
    // changes it to 3.
    VectorStoreShape(a, valuesOf(rows), 0, 0, VectorPointRows(a));
    EXPECT_EQ(a.GetPoint(3), QPoint(12, 1));
    EXPECT_EQ(a.GetPoint(4), QPoint(3, 9));

    // A shape without points gets four.
    TIconShape empty;
    // Making the rows changes the shape itself, even though the returned rows are not used here.
    VectorShapeRows(empty);
    EXPECT_EQ(empty.PointCount(), 4);
}

TEST(VectorProperties, TextRowsAndGrids)
{
    TIconText t;
    t.Text = QStringLiteral("abc");
    t.PosX = 4;
    t.Color = 77;
    QStringList v = valuesOf(VectorTextRows(t));
    ASSERT_EQ(v.size(), 10);
    QStringList blank = v;
    // A text of spaces makes the store leave the element as it was, so the 55 typed in row 9 is
    // not taken over either.
    blank[0] = QStringLiteral("   ");
    blank[9] = QStringLiteral("55");
    VectorStoreText(t, blank, 1);
    EXPECT_EQ(t.Text, QStringLiteral("abc"));
    EXPECT_EQ(t.Color, 77);
    EXPECT_EQ(t.PosY, 0);
    v[6] = QStringLiteral("TRUE");
    v[1] = QStringLiteral("TRUE");
    // Angles are reduced to one turn: 450 - 360 = 90.
    v[7] = QStringLiteral("450");
    // Text that is not a number leaves the font size at 6.
    v[4] = QStringLiteral("big");
    VectorStoreText(t, v, 1);
    EXPECT_TRUE(t.GetRotate());
    EXPECT_FALSE(t.Visible);
    EXPECT_EQ(t.GetAngle(), 90);
    EXPECT_EQ(t.FontSize, 6);

    TTemplate tp;
    tp.SetNodeCount(1);
    VectorGridFields f = VectorLoadGrids(tp);
    ASSERT_EQ(f.nodes.size(), 1u);
    // The name loses its outer spaces and is cut to 12 characters, so it ends at L.
    f.nodes[0] = {QStringLiteral("  ABCDEFGHIJKLMNOP "), QStringLiteral("x"), QStringLiteral("7")};
    // Empty frame fields give the standard frame from -20 to 20. The third pair is the external
    // point, where the empty field becomes -20 and the typed 3 is kept.
    f.frame = {{{"", ""}, {"", ""}, {"", "3"}}};
    VectorStoreGrids(tp, f);
    EXPECT_EQ(tp.GetNode(1).Name.text(), QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(tp.GetNode(1).PosY, 7);
    EXPECT_EQ(tp.Image.Icon().BRect, (IconRect{-20, -20, 20, 20}));
    EXPECT_EQ(tp.Image.Icon().ExtPX, -20);
    EXPECT_EQ(tp.Image.Icon().ExtPY, 3);
    EXPECT_EQ(VectorStandardNodePosition(5), QPoint(0, 20));
}

TEST(VectorCommands, FlipRotateAndArrange)
{
    VectorIconEditor ed;
    TIconShape* line = addShape(ed, 0, {QPoint(0, 0), QPoint(10, 0)});
    TIconText* t = addText(ed, QPoint(3, 3));
    ed.select(line, false);
    // A flat line has no height, so its frame is given a height of 1.
    EXPECT_EQ(ed.frame(), (Rect{0, 0, 10, 1}));
    ed.select(t, true);
    ed.select(line, false);
    // Turns clockwise about the middle of the line at (5, 0): the left end (0, 0) goes to the top
    // at (5, -5) and the right end to the bottom at (5, 5).
    ed.flip(VectorFlip::RotateR);
    EXPECT_EQ(line->GetPoint(1), QPoint(5, -5));
    EXPECT_EQ(line->GetPoint(2), QPoint(5, 5));
    ed.flip(VectorFlip::RotateL);
    EXPECT_EQ(line->GetPoint(1), QPoint(0, 0));
    // Vert mirrors left and right, so the first point moves from x 0 to x 10. Horiz mirrors top
    // and bottom, which leaves this flat line as it is.
    ed.flip(VectorFlip::Vert);
    EXPECT_EQ(line->GetPoint(1), QPoint(10, 0));
    ed.flip(VectorFlip::Horiz);
    EXPECT_EQ(line->GetPoint(1), QPoint(10, 0));
    // Texts do not move.
    ed.select(t, true);
    ed.flip(VectorFlip::RotateR);
    EXPECT_EQ(QPoint(t->PosX, t->PosY), QPoint(3, 3));

    // Arrange (elements are told apart by their layer): bottom to front;
    // bring up at the top stays.
    VectorIconEditor ar;
    for (uint8_t tag = 0; tag < 3; ++tag)
        addShape(ar, 0, {QPoint(0, 0), QPoint(1, 1)})->Tag = tag;
    // Writes the layers as digits in list order, and the first element lies at the bottom: "120"
    // means that the element with layer 0 is in front.
    auto order = [&ar] {
        std::string o;
        for (int i = 0; i < ar.elements().Count(); ++i)
            o += char('0' + ar.elements().GetItem(i)->Tag);
        return o;
    };
    ar.select(ar.elements().GetItem(0), false);
    ar.arrange(VectorArrange::BringToFront);
    EXPECT_EQ(order(), "120");
    // The selection and the edited element's number follow the element to its new place, so the
    // next command acts on the same one.
    EXPECT_EQ(ar.editElement(), 3);
    EXPECT_EQ(ar.selection().front()->Tag, 0);
    ar.arrange(VectorArrange::BringUp);
    EXPECT_EQ(order(), "120");
    ar.arrange(VectorArrange::SendDown);
    EXPECT_EQ(order(), "102");
    ar.arrange(VectorArrange::SendToBack);
    EXPECT_EQ(order(), "012");
    ar.clearSelection();
    ar.arrange(VectorArrange::SendToBack);  // nothing selected: nothing happens
    EXPECT_EQ(order(), "012");
}

TEST(VectorCommands, AddAndDeletePoints)
{
    struct Case {
        uint8_t kind;
        std::vector<QPoint> pts;
        QPoint press;
        bool add;
        std::vector<QPoint> expected;
    };
    // A to D make one curve piece. Adding a point puts three in after B, namely B again, the
    // pressed point and C again, so the count goes from 4 to 7. Deleting takes three out: an inner
    // point with its neighbours, the first point with the two after it, or the last with the two
    // before it.
    const QPoint A(0, 0), B(0, 10), C(10, 20), D(20, 20);
    // A point is added between the ends of the nearest segment. A press at (50, 50), beyond the
    // end of the polyline, therefore goes in before the last point and does not extend the line.
    // Deleting takes the point nearest to the press: (11, 1) removes (10, 0).
    const std::vector<Case> cases = {
        {3, {QPoint(0, 0), QPoint(10, 0), QPoint(20, 0)}, QPoint(5, 1), true,
         {QPoint(0, 0), QPoint(5, 1), QPoint(10, 0), QPoint(20, 0)}},
        {3, {QPoint(0, 0), QPoint(10, 0), QPoint(20, 0)}, QPoint(50, 50), true,
         {QPoint(0, 0), QPoint(10, 0), QPoint(50, 50), QPoint(20, 0)}},
        {4, {QPoint(0, 0), QPoint(10, 0), QPoint(20, 0)}, QPoint(11, 1), false, {QPoint(0, 0), QPoint(20, 0)}},
        {6, {A, B, C, D}, QPoint(90, 90), true, {A, B, B, QPoint(90, 90), C, C, D}},
        {6, {A, B, B, QPoint(9, 9), C, C, D}, QPoint(9, 8), false, {A, B, C, D}},
        {6, {A, B, B, QPoint(9, 9), C, C, D}, QPoint(1, 1), false, {QPoint(9, 9), C, C, D}},
        {6, {A, B, B, QPoint(9, 9), C, C, D}, QPoint(19, 19), false, {A, B, B, QPoint(9, 9)}},
    };
    for (const auto& c : cases) {
        VectorIconEditor ed;
        TIconShape* s = addShape(ed, c.kind, c.pts);
        ed.select(s, false);
        if (c.add)
            ed.addPoint(c.press);
        else
            ed.deletePoint(c.press);
        EXPECT_EQ(s->Points, c.expected) << int(c.kind) << ' ' << c.press.x() << ',' << c.press.y();
    }
}

// Compares the copied bytes with those an independent script produces. The values set here and the
// ones in icon_elements.py must change together, or the comparison fails.
TEST(VectorClipboard, BytesMatchTheScriptAndPasteBack)
{
    VectorIconEditor ed;
    auto* r = addShape(ed, 1, {QPoint(-10, -5), QPoint(10, 5), QPoint(30, 0), QPoint(4, 0)}, 1);
    r->Tag = 3;
    r->Color = 255;
    r->PenStyle = 2;
    r->PenWidth = 3;
    r->BrushColor = 0x808080;
    // The accented letter checks how text outside ASCII is written.
    auto* t = addText(ed, QPoint(-12, 14), QStringLiteral("Ab\u00e9"));
    t->Visible = false;
    t->Tag = 7;
    t->FontIdx = 2;
    t->FontSize = 9;
    t->Color = 16777215;
    t->SetFontAttrib(1);
    t->SetAngle(90);
    t->SetRotate(true);
    auto* c = addShape(ed, 6, {QPoint(0, 0), QPoint(0, 5), QPoint(5, 10), QPoint(10, 10)}, 1);
    c->PenWidth = 1;
    ed.selectAll();
    const QByteArray bytes = ed.copySelection();

    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/dialogs/icon_editors/icon_elements.py").string()},
                                      &out, false),
              0)
        << out;
    EXPECT_EQ(bytes.toHex().toStdString() + "\n", out);

    // Cut, then paste the bytes back: the elements come back at the end.
    addShape(ed, 0, {QPoint(0, 0), QPoint(1, 1)});
    // Only r is selected, so the cut takes one of four elements and leaves three.
    ed.select(r, false);
    const QByteArray cut = ed.cut();
    EXPECT_EQ(ed.elements().Count(), 3);
    ASSERT_TRUE(ed.paste(cut));
    ASSERT_EQ(ed.elements().Count(), 4);
    // The paste makes a new element at the end. It has to be fetched from the list, as r belongs
    // to the element that was cut.
    auto* back = dynamic_cast<TIconShape*>(ed.elements().GetItem(3));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPoint(3), QPoint(30, 0));
    EXPECT_EQ(ed.selection().size(), 1u);
    EXPECT_EQ(ed.selection().front(), back);
}

TEST(VectorClipboard, DamagedBytesPasteNothing)
{
    VectorIconEditor src;
    addShape(src, 3, {QPoint(1, 2), QPoint(3, 4), QPoint(5, 6)});
    addText(src, QPoint(0, 0), QStringLiteral("hello"));
    src.selectAll();
    const QByteArray good = src.copySelection();

    std::vector<QByteArray> bad;
    // Runs from no bytes at all up to one byte short of the full data.
    for (int n = 0; n < good.size(); ++n)
        bad.push_back(good.left(n));  // every truncation
    QByteArray lyingCount = good;
    // The data starts with a count of four bytes, lowest first. It says 2 here, and 3 promises an
    // element that does not follow.
    lyingCount[0] = char(3);
    bad.push_back(lyingCount);
    QByteArray lyingPoints = good;
    // Four bytes of count, one of kind and 14 more come before the point count. 0x40 claims 64
    // points where three are stored.
    lyingPoints[4 + 1 + 14] = char(0x40);  // the polyline's point count
    bad.push_back(lyingPoints);
    QByteArray negative = good;
    // Sets the top bit of the count, which makes it negative when read as a signed number.
    negative[3] = char(0x80);
    bad.push_back(negative);
    QByteArray badKind = good;
    badKind[4] = char(5);
    bad.push_back(badKind);
    // One byte too many is refused as well: the elements must use up the data exactly.
    bad.push_back(good + QByteArray(1, '\0'));
    QByteArray farPoint = good;  // the polyline's first x far outside any icon
    // The first x comes right after the four bytes of the point count. With the lowest byte first,
    // the new value is 0x7ffffff0, close to the largest int.
    farPoint.replace(4 + 1 + 18, 4, QByteArray::fromHex("f0ffff7f"));
    bad.push_back(farPoint);

    VectorIconEditor ed;
    TIconShape* kept = addShape(ed, 0, {QPoint(0, 0), QPoint(1, 1)});
    ed.select(kept, false);
    // A paste takes everything or nothing: a refused one leaves the single element and its
    // selection as they were, even if the first pasted element was readable.
    for (const QByteArray& b : bad) {
        EXPECT_FALSE(ed.paste(b)) << b.toHex().toStdString();
        EXPECT_EQ(ed.elements().Count(), 1);
        EXPECT_EQ(ed.selection().size(), 1u);
    }
    EXPECT_TRUE(ed.paste(good));
    EXPECT_EQ(ed.elements().Count(), 3);
}

TEST(VectorTextFile, GoldenExportAndImport)
{
    TRorazodIcon icon(true);
    icon.BRect = IconRect{-20, -30, 20, 30};
    icon.ExtPX = 25;
    icon.ExtPY = -25;
    auto s = std::make_unique<TIconShape>();
    s->Kind = 3;
    // Six points, of which the format has room for four; the last two are lost in the export and
    // the import gives back four.
    s->Points = {QPoint(0, 0), QPoint(1, 1), QPoint(2, 2), QPoint(-1000, 3), QPoint(4, 4), QPoint(5, 5)};
    s->Color = 16777215;
    s->BrushColor = 255;
    s->PenWidth = 2;
    s->BrushStyle = 1;
    icon.Elements.Add(std::move(s));
    auto t = std::make_unique<TIconText>();
    t->PosX = -5;
    t->PosY = 12;
    t->FontSize = 8;
    t->Text = QStringLiteral("R1 a");
    t->SetAngle(270);
    t->Tag = 2;
    icon.Elements.Add(std::move(t));
    const QByteArray text = VectorIconToText(icon);
    // The frame is written as top, left, bottom, right, not in the order of IconRect. Element
    // lines start with 1 for a shape or 2 for a text. The words come last on their line, so the
    // space in "R1 a" needs no quoting.
    const QByteArray golden = "7\r\n"
                              "  -30  -20   30   20\r\n"
                              "   25  -25\r\n"
                              "1  1   0   3    0    0    1    1    2    2 -1000    3 16777215 255 0 1 2\r\n"
                              "2  1   2   -5   12  0  8   0   0 270 0 R1 a\r\n";
    EXPECT_EQ(text, golden);

    TRorazodIcon back(true);
    ASSERT_TRUE(VectorIconFromText(text, back));
    EXPECT_EQ(back.BRect, icon.BRect);
    EXPECT_EQ(back.ExtPX, 25);
    ASSERT_EQ(back.Elements.Count(), 2);
    auto* bs = static_cast<TIconShape*>(back.Elements.GetItem(0));
    EXPECT_EQ(bs->PointCount(), 4);
    EXPECT_EQ(bs->GetPoint(4), QPoint(-1000, 3));
    EXPECT_EQ(bs->Color, 16777215);
    EXPECT_EQ(bs->BrushColor, 255);
    auto* bt = static_cast<TIconText*>(back.Elements.GetItem(1));
    EXPECT_EQ(bt->Text, QStringLiteral("R1 a"));
    EXPECT_EQ(bt->GetAngle(), 270);
    EXPECT_EQ(bt->Tag, 2);

    // A line with too few fields (colours run together) stops the import
    // with the elements read so far.
    QByteArray damaged = golden;
    damaged.replace("16777215 255", "16777215255");
    // A well-formed line after the damaged ones; the count of 0 below shows that reading does not
    // resume there.
    damaged += "1  1   0   0    0    0    1    1    0    0    0    0   0   0 0 0 1\r\n";
    TRorazodIcon partial(true);
    EXPECT_FALSE(VectorIconFromText(damaged, partial));
    EXPECT_EQ(partial.Elements.Count(), 0);
    QByteArray second = golden;
    // The short line comes after two good ones, so the import fails but keeps both of those.
    second.replace("R1 a\r\n", "R1 a\r\n2 x\r\n");
    EXPECT_FALSE(VectorIconFromText(second, partial));
    EXPECT_EQ(partial.Elements.Count(), 2);

    // Coordinates far outside any icon are damage too (frame, external
    // point, shape points, text positions); the limit itself is read.
    const QByteArray far = "40000";
    // Each pair puts 40000 or -40000 in one place, past the limit of 32767.
    for (const auto& [from, to] : std::vector<std::pair<QByteArray, QByteArray>>{
             {"   30   20\r\n", "   30 " + far + "\r\n"},
             {"   25  -25\r\n", "   25 -" + far + "\r\n"},
             {"    2    2 -1000", "    2    2 -" + far},
             {"   -5   12  0", "   -5 " + far + "  0"}}) {
        QByteArray t = golden;
        t.replace(from, to);
        // Makes sure that the pattern was found; otherwise the case would test the undamaged text.
        ASSERT_NE(t, golden) << from.toStdString();
        TRorazodIcon r(true);
        EXPECT_FALSE(VectorIconFromText(t, r)) << to.toStdString();
        // The shape line comes before the text line, so one element can have been read when the
        // text position is the damaged part.
        EXPECT_LE(r.Elements.Count(), 1);
    }
    QByteArray edge = golden;
    edge.replace("    2    2 -1000", "    2    2 -32767");
    TRorazodIcon atLimit(true);
    EXPECT_TRUE(VectorIconFromText(edge, atLimit));
    EXPECT_EQ(static_cast<TIconShape*>(atLimit.Elements.GetItem(0))->GetPoint(4), QPoint(-32767, 3));
}
