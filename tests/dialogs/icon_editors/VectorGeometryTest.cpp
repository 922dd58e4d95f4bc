// The vector icon editor's geometry: boxes at the four angles, the handles,
// resizing, curve segments, node snapping and zoom.
#include "dialogs/icons/VectorIconGeometry.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

// Checks the icon editor's geometry functions by numbers alone, with no window. shapeOf builds a
// shape from a kind and raw points, the tested function gets it, and the result is compared as a
// box or as points. Several functions change the shape they are given: VectorShapeBox may add a
// point, VectorCurveBuilder fills an empty shape and VectorSnapNodeConn moves its points, so those
// tests read the shape again afterwards. GetPoint counts from 1.
TIconShape shapeOf(uint8_t kind, std::vector<QPoint> pts)
{
    TIconShape s;
    s.Kind = kind;
    s.Points = std::move(pts);
    return s;
}

QSize sizeOf(const Rect& r) { return QSize(r.Width(), r.Height()); }

} // namespace

TEST(VectorGeometry, RectangleAndEllipseBoxesTurnWithTheirAngle)
{
    for (uint8_t kind : {uint8_t(1), uint8_t(2)}) {
        Rect boxes[4];
        for (int q = 0; q < 4; ++q) {
            // The x of the third point carries the angle: 0, 90, 180 and 270 degrees.
            TIconShape s = shapeOf(kind, {QPoint(-20, -10), QPoint(20, 10), QPoint(90 * q, 0)});
            boxes[q] = VectorShapeBox(s);
        }
        EXPECT_EQ(sizeOf(boxes[0]), sizeOf(boxes[2])) << int(kind);
        EXPECT_EQ(sizeOf(boxes[1]), sizeOf(boxes[3])) << int(kind);
        // A quarter turn swaps width and height. Two units of difference are allowed here, while
        // boxes half a turn apart must have exactly the same size.
        EXPECT_NEAR(boxes[1].Width(), boxes[0].Height(), 2) << int(kind);
        EXPECT_NEAR(boxes[1].Height(), boxes[0].Width(), 2) << int(kind);
        EXPECT_GT(boxes[0].Width(), boxes[0].Height()) << int(kind);
    }
    // The unturned rectangle: its corners, the right and bottom edges included.
    TIconShape r = shapeOf(1, {QPoint(-20, -10), QPoint(20, 10)});
    EXPECT_EQ(VectorShapeBox(r), (Rect{-20, -10, 20, 10}));
    // A rotated rectangle of one point gets P2 = P1: a box of one unit.
    TIconShape one = shapeOf(1, {QPoint(5, 5)});
    EXPECT_EQ(VectorShapeBox(one), (Rect{5, 5, 6, 6}));
    // The missing second point is stored in the shape itself, so measuring a one-point rectangle
    // changes it.
    EXPECT_EQ(one.PointCount(), 2);
}

TEST(VectorGeometry, CurveAndLineBoxes)
{
    TIconShape curve = shapeOf(6, {QPoint(0, 0), QPoint(0, 20), QPoint(20, 20), QPoint(20, 0)});
    const Rect b = VectorShapeBox(curve);
    EXPECT_EQ(b.Left, 0);
    EXPECT_EQ(b.Top, 0);
    EXPECT_EQ(b.Right, 21);
    // Halfway along, y is (3 * 20 + 3 * 20) / 8 = 15. Right and Bottom lie one past the last
    // point, hence 16 here and 21 above.
    EXPECT_EQ(b.Bottom, 16);  // the curve reaches three quarters of its control points
    TIconShape flat = shapeOf(0, {QPoint(3, 4), QPoint(9, 4)});
    // A level line has no height of its own, so its box gets one unit, from 4 to 5.
    EXPECT_EQ(VectorShapeBox(flat), (Rect{3, 4, 9, 5}));
}

TEST(VectorGeometry, TextBoxesAtTheFourAngles)
{
    const struct {
        int angle;
        Rect box;
    } cases[] = {{0, Rect{-17, -4, 17, 4}}, {90, Rect{-4, -17, 4, 17}}, {180, Rect{-17, -4, 17, 4}},
                 {270, Rect{-4, -17, 4, 17}}};
    for (const auto& c : cases) {
        TIconText t;
        t.SetAngle(c.angle);
        // The margin of 2 widens the text along its direction only: 30 / 2 + 2 = 17, but 8 / 2 =
        // 4. At 90 and 270 degrees the two halves change places.
        EXPECT_EQ(VectorTextBox(t, QSize(30, 8), 2), c.box) << c.angle;
    }
}

TEST(VectorGeometry, HandlesAndTheirHits)
{
    const Rect fr{-20, -10, 20, 10};
    // The centres lie 3 units outside the frame, so the left edge at -20 gives -23.
    const auto c = VectorHandleCentres(fr, 3);
    EXPECT_EQ(c[0], QPoint(-23, -13));
    EXPECT_EQ(c[1], QPoint(23, 13));
    EXPECT_EQ(c[4], QPoint(0, -13));
    EXPECT_EQ(c[7], QPoint(23, 0));
    // Handles are numbered from 1, so the centre c[1] answers 2, and 0 means that no handle was
    // hit.
    EXPECT_EQ(VectorHandleAt(fr, 3, QPoint(23, 13)), 2);
    EXPECT_EQ(VectorHandleAt(fr, 3, QPoint(0, 0)), 0);
    EXPECT_EQ(VectorHandleSize(2), 3);
    EXPECT_EQ(VectorHandleSize(4), 2);  // 1.5 rounds to 2
    EXPECT_EQ(VectorHandleSize(8), 1);
    const Rect boxes[] = {Rect{0, 0, 5, 5}, Rect{-3, 2, 1, 9}};
    EXPECT_EQ(VectorSelectionFrame(boxes), (Rect{-3, 0, 5, 9}));
}

TEST(VectorGeometry, HandleTwoAtTwiceTheWidthDoublesXDistances)
{
    const Rect f0{-10, -5, 30, 15};  // W0 = 40
    // The pointer keeps the old bottom edge, so y is not scaled. Left stays fixed: x0 = 0 lies 10
    // from it and moves to a distance of 20, at x = 10.
    const QPoint pointer(f0.Left + 2 * 40, f0.Bottom);
    for (int x0 : {-10, -3, 0, 7, 30}) {
        const QPoint p = VectorResizePoint(2, f0, pointer, QPoint(x0, 4));
        EXPECT_EQ(p.x() - f0.Left, 2 * (x0 - f0.Left)) << x0;
        EXPECT_EQ(p.y(), 4);
    }
    // Handle 5 moves only the top edge.
    EXPECT_EQ(VectorResizePoint(5, f0, QPoint(100, -25), QPoint(3, 15)), QPoint(3, 15));
    // The top goes from -5 to -25 while the bottom at 15 stays. The pointer's x of 100 has no
    // effect.
    EXPECT_EQ(VectorResizePoint(5, f0, QPoint(100, -25), QPoint(3, -5)), QPoint(3, -25));
}

TEST(VectorGeometry, SevenPointCurveMirrorsItsControlPoint)
{
    TIconShape s;
    VectorCurveBuilder b(s);
    b.start(QPoint(0, 0));
    EXPECT_FALSE(b.press(QPoint(20, 20), true));
    // A press given false ends the curve, which then has three anchors and two control points for
    // each of its two segments.
    EXPECT_TRUE(b.press(QPoint(40, 0), false));
    ASSERT_EQ(s.PointCount(), 7);
    EXPECT_EQ(s.GetPoint(2), QPoint(0, 10));   // leaves the first anchor vertically
    EXPECT_EQ(s.GetPoint(3), QPoint(10, 20));  // arrives horizontally
    EXPECT_EQ(s.GetPoint(4), QPoint(20, 20));
    // The middle anchor is halfway between its neighbours, (10, 20) and (30, 20), so the two
    // segments join without a corner.
    EXPECT_EQ(s.GetPoint(5), 2 * s.GetPoint(4) - s.GetPoint(3));
    EXPECT_EQ(s.GetPoint(6), QPoint(30, 10));
    EXPECT_EQ(s.GetPoint(7), QPoint(40, 0));
}

TEST(VectorGeometry, NodeConnectionsSnapTowardZero)
{
    const struct {
        QPoint p1, p2, s1, s2;
    } cases[] = {{QPoint(-15, 17), QPoint(0, 0), QPoint(-10, 10), QPoint(5, -7)},
                 {QPoint(23, -29), QPoint(30, -20), QPoint(20, -20), QPoint(27, -11)},
                 {QPoint(10, 0), QPoint(1, 1), QPoint(10, 0), QPoint(1, 1)}};
    for (const auto& c : cases) {
        TIconShape s = shapeOf(8, {c.p1, c.p2});
        // The first point is cut to the grid toward zero and the second moves by the same offset.
        // (-15, 17) becomes (-10, 10), a shift of (5, -7), which the second point at the origin
        // takes over.
        VectorSnapNodeConn(s);
        EXPECT_EQ(s.GetPoint(1), c.s1);
        EXPECT_EQ(s.GetPoint(2), c.s2);
    }
    // VectorNodeGrid rounds to the nearest grid line instead of cutting: 15 gives 20, where the
    // snap above takes 17 to 10.
    EXPECT_EQ(VectorNodeGrid(-15), -10);  // -1.49 rounds to -1
    EXPECT_EQ(VectorNodeGrid(15), 20);
    EXPECT_EQ(VectorNodeGrid(-16), -20);
    EXPECT_EQ(VectorNodeGrid(4), 0);
}

TEST(VectorGeometry, ZoomInFromTheStart)
{
    const double zf = VectorZoomIn(2);
    EXPECT_EQ(VectorZoomText(zf), QStringLiteral("Zoom: 400 %"));
    EXPECT_EQ(VectorAreaSize(zf), 8190);
    EXPECT_EQ(VectorAreaSize(2), 4100);
    // 32 and 0.25 are the ends of the zoom range, where a further step returns the factor
    // unchanged.
    EXPECT_EQ(VectorZoomIn(32), 32);
    EXPECT_EQ(VectorZoomOut(0.25), 0.25);
}
