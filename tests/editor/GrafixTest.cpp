/*
 * Checks a drawing context that maps virtual to local coordinates, its static geometry helpers,
 * its record of keys and mouse buttons, and its picture turning and blending. The geometry tests
 * call static functions with plain points, while the others wrap a QPainter on a small QImage, so
 * that drawing can be read back as pixels. The input tests feed a GrafixInput by hand: handlers
 * called directly set the held state, and a scripted pump delivers the events that a polling or
 * waiting call is to find. Random inputs come from seeded generators and are compared with a
 * separate calculation or with the source pixels.
 */
#include "services/StreamHelpers.h"
#include "services/gui/PictureImage.h"
#include "editor/Grafix.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace grafix_test {

using namespace rz;

TEST(Grafix, MappingBetweenVirtualAndLocal)
{
    QImage img(200, 100, QImage::Format_RGB32);
    QPainter p(&img);
    TGrafix g(&p, 200, 100);
    EXPECT_DOUBLE_EQ(g.ZoomFactor(), 1.0);
    // 400 by 200 virtual units fall on 200 by 100 pixels, so the factor is 200 / 400 = 0.5.
    g.SetVirtualRect(Rect{-100, -50, 300, 150});  // half size
    EXPECT_DOUBLE_EQ(g.ZoomFactor(), 0.5);
    QPoint q(101, -49);
    g.Vir2LclPt(q);
    // 0.5 * 201 = 100.5 and 0.5 * 1 = 0.5: halves go to the even neighbour.
    EXPECT_EQ(q, QPoint(100, 0));
    // The way back cannot undo the rounding: 100 / 0.5 - 100 is 100, not the 101 it began with,
    // and 0 / 0.5 - 50 is -50, not -49. A point sent there and back may shift by a virtual unit.
    g.Lcl2VirPt(q);
    EXPECT_EQ(q, QPoint(100, -50));
    // A distance has no origin and no sign: 30 * 0.5 = 15, whatever the corner of the virtual
    // rectangle.
    EXPECT_EQ(g.GetLclDist(-30), 15);

    // An empty virtual rectangle passes coordinates through.
    g.SetVirtualRect(Rect{5, 5, 5, 5});
    QPoint r(17, -3);
    g.Vir2LclPt(r);
    EXPECT_EQ(r, QPoint(17, -3));
    g.SetLocalRect(Rect{10, 10, 10, 10});
    // With an empty local rectangle there is no scale to work with, so virtual mode reads as off
    // and the way back leaves the point alone as well.
    EXPECT_FALSE(g.VirtualMode());
    g.Lcl2VirPt(r);
    EXPECT_EQ(r, QPoint(17, -3));
}

TEST(Grafix, SnapAndRotate)
{
    // Snapping takes the nearest grid line, and a value halfway between two goes up, also below
    // zero: 5 becomes 10 and -5 becomes 0. -16 is nearer to -20 than to -10.
    EXPECT_EQ(TGrafix::SnapPt({5, -5}, 10), QPoint(10, 0));
    EXPECT_EQ(TGrafix::SnapPt({14, -16}, 10), QPoint(10, -20));
    EXPECT_EQ(TGrafix::SnapPt({7, 2}, 5), QPoint(5, 0));
    // With y pointing down, a positive angle turns counter-clockwise on the screen: 90 degrees
    // takes (x, y) to (y, -x), and 270 takes it to (-y, x).
    EXPECT_EQ(TGrafix::RotatePoint(QPoint(3, 4), uint16_t(90)), QPoint(4, -3));
    EXPECT_EQ(TGrafix::RotatePoint(QPoint(3, 4), uint16_t(270)), QPoint(-4, 3));
    // The point comes first and the centre second: 10 to the right of (10, 10) becomes 10 above
    // it.
    EXPECT_EQ(TGrafix::Rotate2DPoint({20, 10}, {10, 10}, M_PI / 2), QPoint(10, 0));
    // Here the centre comes first and the point second, the reverse of Rotate2DPoint. Half a turn
    // takes (2, 1) about (1, 1) to (0, 1), and the factor 10 then multiplies the turned point,
    // centre included, giving (0, 10).
    EXPECT_EQ(TGrafix::RotatePoint(QPoint(1, 1), QPoint(2, 1), M_PI, 10), QPoint(0, 10));
    // Halves are whole-number divisions: left is 10 - 5 / 2 = 8 and right is 8 + 5 = 13. An odd
    // width keeps its full size and reaches one unit further to the right.
    EXPECT_EQ(TGrafix::CenterRect({10, 10}, 5, 4), (Rect{8, 8, 13, 12}));
}

TEST(Grafix, LineAndRectangleHits)
{
    // A vertical segment: the distance is effectively horizontal.
    EXPECT_TRUE(TGrafix::PtOnLine({12, 50}, {10, 0}, {10, 100}, 3));
    EXPECT_FALSE(TGrafix::PtOnLine({13, 50}, {10, 0}, {10, 100}, 3));  // exactly Size is a miss
    EXPECT_FALSE(TGrafix::PtOnLine({10, 110}, {10, 0}, {10, 100}, 3)); // beyond the widened box
    EXPECT_TRUE(TGrafix::PtOnLine({50, 52}, {0, 0}, {100, 100}, 3));   // 1.41 off the diagonal
    EXPECT_FALSE(TGrafix::PtOnLine({50, 55}, {100, 100}, {0, 0}, 3));  // 3.5 off

    const Rect r{0, 0, 10, 10};
    // The result is 0 for outside, 1 for the border and 2 for the inside. The right and bottom
    // edges belong to the outside, so at a width of 10 the last border column is 9 and x = 10
    // misses.
    EXPECT_EQ(TGrafix::PtOnRect({9, 5}, r, 1, 1), 1);
    EXPECT_EQ(TGrafix::PtOnRect({5, 9}, r, 1, 1), 1);
    EXPECT_EQ(TGrafix::PtOnRect({0, 5}, r, 1, 1), 1);
    EXPECT_EQ(TGrafix::PtOnRect({5, 5}, r, 1, 1), 2);
    EXPECT_EQ(TGrafix::PtOnRect({10, 5}, r, 1, 1), 0);
    const Rect big{0, 0, 100, 100};
    EXPECT_EQ(TGrafix::PtOnRect({50, 50}, big, 4, 4), 2);
    EXPECT_EQ(TGrafix::PtOnRect({1, 50}, big, 4, 4), 1);
    EXPECT_EQ(TGrafix::PtOnRect({-5, 50}, big, 4, 4), 0);
}

TEST(Grafix, BezierPointsMatchTheBernsteinForm)
{
    // The fixed seed keeps the sequence the same from run to run, so a failing curve can be
    // produced again.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-200, 200);
    for (int n = 0; n < 200; ++n) {
        const std::array<QPoint, 4> cp{QPoint(coord(rng), coord(rng)), QPoint(coord(rng), coord(rng)),
                                       QPoint(coord(rng), coord(rng)), QPoint(coord(rng), coord(rng))};
        for (int i = 0; i <= 19; ++i) {
            const double t = i / 19.0, u = 1 - t;
            // The cubic written out in its Bernstein weights, which add up to 1 for every t. It
            // works in doubles and so gives the unrounded position to hold the result against.
            auto bern = [&](double a, double b, double c, double d) {
                return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
            };
            const double x = bern(cp[0].x(), cp[1].x(), cp[2].x(), cp[3].x());
            const double y = bern(cp[0].y(), cp[1].y(), cp[2].y(), cp[3].y());
            const QPoint got = TGrafix::PointOnCubicBezier(cp, t);
            // Rounding to whole pixels may move a coordinate by half a unit at most. The tiny
            // extra allows for floating-point noise when the exact value lies right at a half.
            EXPECT_LE(std::fabs(got.x() - x), 0.5 + 1e-9);
            EXPECT_LE(std::fabs(got.y() - y), 0.5 + 1e-9);
        }
        // The box holds every sampled point (its start values of +-255 lie
        // outside this coordinate range).
        const Rect box = TGrafix::BezierRect(cp);
        for (int i = 0; i <= 19; ++i)
            EXPECT_TRUE(box.Contains(TGrafix::PointOnCubicBezier(cp, i / 19.0)));
        EXPECT_TRUE(box.Contains(cp[0]));
        EXPECT_TRUE(box.Contains(cp[3]));
    }
    // Ends of the segment are exact, and a point near the curve hits it.
    const std::array<QPoint, 4> arc{QPoint(0, 0), QPoint(0, 30), QPoint(30, 30), QPoint(30, 0)};
    EXPECT_EQ(TGrafix::PointOnCubicBezier(arc, 0), QPoint(0, 0));
    EXPECT_EQ(TGrafix::PointOnCubicBezier(arc, 1), QPoint(30, 0));
    // The middle of a cubic weighs its points 1/8, 3/8, 3/8 and 1/8, so y is 3/4 * 30 = 22.5 and x
    // is 3/8 * 30 + 1/8 * 30 = 15.
    EXPECT_EQ(TGrafix::PointOnCubicBezier(arc, 0.5), QPoint(15, 22));  // 22.5 goes to the even neighbour
    EXPECT_TRUE(TGrafix::PtOnBezier({15, 21}, arc, 3));
    EXPECT_FALSE(TGrafix::PtOnBezier({15, 10}, arc, 3));
    // Three points do not make a cubic, so the same position that was a hit above is now a miss.
    EXPECT_FALSE(TGrafix::PtOnBezier({15, 21}, std::span<const QPoint>(arc.data(), 3), 3));
}

namespace {

// Winding number by summing the turning angle, independent of the crossing
// rule the context uses.
int windingByAngles(double px, double py, const std::vector<QPoint>& poly)
{
    // Each edge adds the signed angle it spans as seen from the point. Around a closed outline the
    // sum is a whole number of full turns, 0 when the point is outside, and opposite directions
    // cancel.
    double total = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const QPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        const double a1 = std::atan2(a.y() - py, a.x() - px);
        const double a2 = std::atan2(b.y() - py, b.x() - px);
        // atan2 jumps by a full turn at the negative x axis, so the difference is brought back to
        // the shorter way round. From 170 to -170 degrees gives -340, which becomes +20.
        double d = a2 - a1;
        while (d > M_PI)
            d -= 2 * M_PI;
        while (d < -M_PI)
            d += 2 * M_PI;
        total += d;
    }
    // The sum is a multiple of 2 pi apart from rounding errors, so it has to be rounded. A plain
    // cast would turn 0.9999 into 0.
    return int(std::lround(total / (2 * M_PI)));
}

} // namespace

TEST(Grafix, PointInPolygonUsesTheWindingRule)
{
    // A pentagram: its centre is wound twice, so it lies inside under the
    // winding rule though an even-odd test would leave it out.
    const std::vector<QPoint> star{{100, 0}, {159, 181}, {5, 69}, {195, 69}, {41, 181}};
    EXPECT_TRUE(TGrafix::PtInPoly({100, 100}, star));
    const std::vector<QPoint> blob{{-50, -40}, {80, -60}, {120, 30}, {30, 10}, {40, 90}, {-70, 60}};
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-120, 220);
    for (const auto* poly : {&star, &blob})
        for (int n = 0; n < 3000; ++n) {
            const QPoint p(coord(rng), coord(rng));
            // The reference looks from the middle of the pixel. The corners are whole numbers, so
            // the half offset keeps the point off every corner, where atan2 would have no
            // direction to measure.
            const bool expect = windingByAngles(p.x() + 0.5, p.y() + 0.5, *poly) != 0;
            EXPECT_EQ(TGrafix::PtInPoly(p, *poly), expect) << p.x() << "," << p.y();
        }
    // Two points enclose no area, so even a point equal to one of them is not inside.
    EXPECT_FALSE(TGrafix::PtInPoly({0, 0}, std::vector<QPoint>{{0, 0}, {10, 10}}));
}

TEST(Grafix, RectangleInPolygonAndPolygonEdges)
{
    const std::vector<QPoint> tri{{0, 0}, {100, 0}, {0, 100}};
    // Any overlap counts, not just a rectangle lying wholly inside. The long edge is the line x +
    // y = 100, so the rectangle from (60, 60), whose smallest sum is 120, stays clear of it.
    EXPECT_TRUE(TGrafix::RectInPoly(Rect{10, 10, 20, 20}, tri));
    EXPECT_TRUE(TGrafix::RectInPoly(Rect{-10, -10, 5, 5}, tri));      // overlaps a corner
    EXPECT_TRUE(TGrafix::RectInPoly(Rect{-50, -50, 200, 200}, tri));  // holds the whole polygon
    EXPECT_FALSE(TGrafix::RectInPoly(Rect{60, 60, 90, 90}, tri));     // beyond the long edge
    EXPECT_FALSE(TGrafix::RectInPoly(Rect{-30, 10, -5, 20}, tri));
    EXPECT_EQ(TGrafix::PtOnPolygon({50, 1}, tri, 3), 1);
    EXPECT_EQ(TGrafix::PtOnPolygon({50, 50}, tri, 3), 1);  // the closing edge counts
    // The codes are those of PtOnRect: 1 near an edge, 2 inside, 0 outside. (20, 20) is 20 from
    // both short edges, well past the reach of 3.
    EXPECT_EQ(TGrafix::PtOnPolygon({20, 20}, tri, 3), 2);
    EXPECT_EQ(TGrafix::PtOnPolygon({80, 80}, tri, 3), 0);
}

TEST(Grafix, EllipseOutlineAndInside)
{
    const Rect r{0, 0, 100, 60};
    const auto pts = TGrafix::EllipseToBezier(r, 0);
    // The outline starts at the middle of the left side. Points 0, 3 and 6 lie on the ellipse,
    // where one curve ends and the next begins, and point 6 repeats point 0 to close it. The
    // points between are control points and may lie outside the rectangle, as y = 29 - 39 does.
    EXPECT_EQ(pts[0], QPoint(0, 29));
    EXPECT_EQ(pts[1], QPoint(0, 29 - 39));
    EXPECT_EQ(pts[3], QPoint(99, 29));
    EXPECT_EQ(pts[6], pts[0]);
    EXPECT_EQ(TGrafix::PtOnEllipse({50, 30}, r, 0, 3), 2);
    EXPECT_EQ(TGrafix::PtOnEllipse({1, 29}, r, 0, 3), 1);
    // Near the corner of the rectangle but outside the curve, so the bounding box alone does not
    // decide.
    EXPECT_EQ(TGrafix::PtOnEllipse({2, 2}, r, 0, 3), 0);
    // Turned a quarter, the long axis stands upright.
    EXPECT_EQ(TGrafix::PtOnEllipse({50, -10}, r, 90, 3), 2);
    // About the centre (50, 30) the upright ellipse reaches 50 up and down but only 30 sideways.
    // (50, -10) is 40 above and inside; (5, 30) is 45 to the left and outside.
    EXPECT_EQ(TGrafix::PtOnEllipse({5, 30}, r, 90, 3), 0);
}

TEST(Grafix, RubberBandDrawnTwiceRestoresTheCanvas)
{
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(QColor(200, 180, 40));
    {
        QPainter p(&img);
        p.fillRect(10, 10, 50, 30, QColor(20, 90, 220));
    }
    const QImage before = img.copy();
    QPainter p(&img);
    TGrafix g(&p, 120, 80);
    g.SetVirtualRect(Rect{0, 0, 240, 160});
    // Not-xor undoes itself when applied twice with the same pen. Black inverts each colour byte:
    // 200 becomes 55, and the second pass makes it 200 again.
    g.SetPenMode(pmNotXor);
    g.PenColor(Qt::black);
    const std::array<QPoint, 4> pts{QPoint(10, 10), QPoint(200, 30), QPoint(100, 150), QPoint(10, 10)};
    g.DrawPolyLine(pts);
    p.end();
    EXPECT_NE(img, before);
    p.begin(&img);
    // Beginning on a QPainter resets its pen and composition mode, so both must be set again or
    // the second pass would not cancel the first. The mapping is kept in the context and still
    // holds.
    g.SetPenMode(pmNotXor);
    g.PenColor(Qt::black);
    g.DrawPolyLine(pts);
    p.end();
    EXPECT_EQ(img, before);
}

namespace {

// Plays one scripted step per pump, as the window's handlers would feed the
// state while a loop lets events through; afterwards nothing more happens.
struct ScriptedEvents {
    std::vector<std::function<void(GrafixInput&)>> steps;
    size_t next = 0;
    int pumps = 0;

    void attach(GrafixInput& in)
    {
        // The pump keeps references to this script and to the input, so both must stay alive and
        // in place for as long as events may be pumped. Attaching another script replaces this
        // one.
        in.SetPump([this, &in](int) {
            ++pumps;
            if (next < steps.size())
                steps[next++](in);
        });
    }
};

} // namespace

TEST(GrafixInput, PendingEventsAreOnlyThoseThatArriveWhilePolling)
{
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    TGrafix g(&p, 10, 10);
    GrafixInput& in = g.Input();
    // Handled the ordinary way: held, but nothing left pending.
    in.KeyPressed(Qt::Key_A);
    EXPECT_TRUE(in.KeyIsDown(Qt::Key_A));
    EXPECT_EQ(in.PendingCount(), 0u);

    ScriptedEvents ev;
    // Both keys arrive in a single pump, so two key-downs are pending at once, and each
    // KeyIsPressed call below takes out just one of them, in order of arrival.
    ev.steps = {[](GrafixInput& i) {
        i.KeyPressed(Qt::Key_B);
        i.KeyPressed(Qt::Key_Escape);
    }};
    ev.attach(in);
    // Another key is taken out all the same, then Escape, then nothing.
    EXPECT_FALSE(g.KeyIsPressed(Qt::Key_Escape));
    EXPECT_TRUE(g.KeyIsPressed(Qt::Key_Escape));
    EXPECT_FALSE(g.KeyIsPressed(Qt::Key_Escape));
    // The cancel mark is separate from the pending key-down: it is still set after Escape has been
    // taken, and remains so until it is cleared.
    EXPECT_TRUE(in.Cancelled());
    in.ClearCancel();
    EXPECT_FALSE(in.Cancelled());

    // Modifier state from a mouse or key event counts as held.
    in.KeyPressed(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(in.KeyIsDown(Qt::Key_Control));
    EXPECT_FALSE(in.KeyIsDown(Qt::Key_Shift));
    // Losing the focus lets go of every held key, since the releases would go to another window
    // and the keys would seem stuck.
    in.FocusLost();
    EXPECT_FALSE(in.KeyIsDown(Qt::Key_Control));
    EXPECT_FALSE(in.KeyIsDown(Qt::Key_A));
}

TEST(GrafixInput, ReadMouseAndMoveCursorInVirtualUnits)
{
    QImage img(200, 100, QImage::Format_RGB32);
    QPainter p(&img);
    TGrafix g(&p, 200, 100);
    g.SetVirtualRect(Rect{100, 0, 500, 200});  // two virtual units a pixel
    ScriptedEvents ev;
    // Played by the pump inside ReadMouse, so the position read is already the new one: 30 * 2 +
    // 100 = 160 and 40 * 2 + 0 = 80.
    ev.steps = {[](GrafixInput& i) { i.MousePressed({30, 40}, Qt::LeftButton, Qt::LeftButton); }};
    ev.attach(g.Input());
    QPoint pt;
    Qt::MouseButtons b;
    g.ReadMouse(pt, b);
    EXPECT_EQ(pt, QPoint(160, 80));
    EXPECT_EQ(b, Qt::MouseButtons(Qt::LeftButton));
    // A moved pointer reads back at once, before any move event.
    g.MoveCursor(300, 50);
    g.ReadMouse(pt, b);
    EXPECT_EQ(pt, QPoint(300, 50));
    // The input keeps local pixels, and only ReadMouse converts: (300 - 100) / 2 = 100 and 50 / 2
    // = 25.
    EXPECT_EQ(g.Input().Pointer(), QPoint(100, 25));
}

TEST(GrafixInput, ClickKinds)
{
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    TGrafix g(&p, 10, 10);
    // Kept short, because the cases that wait for a double click in vain use up the whole time.
    g.SetDoubleClickTime(30);
    GrafixInput& in = g.Input();

    struct Case {
        const char* name;
        std::vector<std::function<void(GrafixInput&)>> steps;
        Qt::MouseButton button;
        bool checkDbl;
        MouseClick expect;
    };
    auto press = [](Qt::MouseButton b) {
        return [b](GrafixInput& i) { i.MousePressed({1, 1}, b, b); };
    };
    auto release = [](Qt::MouseButton b) {
        return [b](GrafixInput& i) { i.MouseReleased({1, 1}, b, Qt::NoButton); };
    };
    auto dbl = [](Qt::MouseButton b) {
        return [b](GrafixInput& i) { i.MouseDoubleClicked({1, 1}, b, b); };
    };
    const Case cases[] = {
        {"held", {}, Qt::LeftButton, false, MouseClick::ctHold},
        {"released", {release(Qt::LeftButton)}, Qt::LeftButton, false, MouseClick::ctSingle},
        // Without the wait a pending double click is never looked at.
        {"double not asked", {release(Qt::LeftButton), dbl(Qt::LeftButton)}, Qt::LeftButton, false,
         MouseClick::ctSingle},
        {"double in time", {release(Qt::LeftButton), press(Qt::LeftButton), dbl(Qt::LeftButton)}, Qt::LeftButton,
         true, MouseClick::ctDouble},
        {"double of another button", {release(Qt::LeftButton), dbl(Qt::MiddleButton), release(Qt::MiddleButton)},
         Qt::LeftButton, true, MouseClick::ctSingle},
        {"held through the wait", {}, Qt::LeftButton, true, MouseClick::ctHold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one input, so the buttons left held by the case before must be let go
        // first.
        in.FocusLost();
        in.MousePressed({1, 1}, c.button, c.button);  // the press that started it all
        ScriptedEvents ev;
        ev.steps = c.steps;
        ev.attach(in);
        EXPECT_EQ(g.CheckClick(c.button, c.checkDbl), c.expect);
        // Clears what the case left pending, so that it cannot answer the next one. TakeKeyDown
        // gives a negative value once no key-down is left.
        in.DropButtonDowns();
        while (in.TakeKeyDown() >= 0) {
        }
    }

    // A double click found is taken out: asking again waits in vain.
    in.FocusLost();
    ScriptedEvents ev;
    ev.steps = {release(Qt::LeftButton), dbl(Qt::LeftButton), dbl(Qt::LeftButton)};
    ev.attach(in);
    EXPECT_EQ(g.CheckClick(Qt::LeftButton, true), MouseClick::ctDouble);
    EXPECT_EQ(g.CheckClick(Qt::LeftButton, true), MouseClick::ctDouble);
    // The script has run out, and its last step was a double click with the button still down.
    // With no release after it, the button counts as held.
    EXPECT_EQ(g.CheckClick(Qt::LeftButton, true), MouseClick::ctHold);
}

TEST(GrafixInput, WaitOnMouseDropsTheClicksThatCameMeanwhile)
{
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    TGrafix g(&p, 10, 10);
    GrafixInput& in = g.Input();
    in.MousePressed({1, 1}, Qt::RightButton, Qt::RightButton);
    ScriptedEvents ev;
    ev.steps = {
        [](GrafixInput& i) { i.MousePressed({2, 2}, Qt::LeftButton, Qt::RightButton | Qt::LeftButton); },
        [](GrafixInput& i) { i.MouseReleased({2, 2}, Qt::RightButton, Qt::LeftButton); },
        [](GrafixInput& i) { i.KeyPressed(Qt::Key_Escape); },
        [](GrafixInput& i) { i.MouseReleased({3, 3}, Qt::LeftButton, Qt::NoButton); },
        [](GrafixInput& i) { i.MousePressed({4, 4}, Qt::LeftButton, Qt::LeftButton); },
    };
    ev.attach(in);
    g.WaitOnMouse();
    // Letting go of the right button is not enough, as the left one is still down then. The fourth
    // step frees the last button, and the fifth is never played.
    EXPECT_EQ(ev.next, 4u);  // stopped as soon as no button was down
    EXPECT_EQ(in.Buttons(), Qt::MouseButtons(Qt::NoButton));
    EXPECT_EQ(in.Pointer(), QPoint(3, 3));
    // The button-downs are gone, the key-down is still there.
    EXPECT_EQ(in.PendingCount(), 1u);
    EXPECT_EQ(in.TakeKeyDown(), int(Qt::Key_Escape));

    // Without any source of events a held button cannot keep it waiting.
    TGrafix lone(&p, 10, 10);
    lone.Input().MousePressed({1, 1}, Qt::LeftButton, Qt::LeftButton);
    // No pump is attached, so no release could ever arrive. The call has to return although the
    // button is still recorded as down.
    lone.WaitOnMouse();
    EXPECT_EQ(lone.Cursor(), 0);
}

namespace {

QImage randomImage(int w, int h, QImage::Format f, unsigned seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | (rng() & 0x00FFFFFFu));
    if (f == QImage::Format_Indexed8) {
        // A small palette, so the conversion keeps every pixel exact.
        QImage ind(w, h, QImage::Format_Indexed8);
        // The pixels of an indexed image are positions in this table, so the values set below must
        // stay under 4.
        ind.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ind.setPixel(x, y, rng() % 4);
        return ind;
    }
    if (f == QImage::Format_Mono) {
        QImage mono(w, h, QImage::Format_Mono);
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mono.setPixel(x, y, rng() % 2);
        return mono;
    }
    // Formats with fewer bits lose colour here, before the picture is handed out. Callers compare
    // with the converted image, so the loss does not matter.
    return img.convertToFormat(f);
}

} // namespace

TEST(GrafixPictures, QuarterAndHalfTurnsMovePixelsExactly)
{
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                             QImage::Format_RGB16, QImage::Format_Indexed8, QImage::Format_Mono}) {
        SCOPED_TRACE(int(f));
        // Unequal sides show up a swapped width and height. A width of 7 also leaves padding at
        // the end of rows, as 21 bytes of RGB888 are stored in 24.
        const QImage src = randomImage(7, 4, f, unsigned(f));
        const int w = src.width(), h = src.height();
        const QImage q = TGrafix::RotateBitmap(90, src);
        ASSERT_EQ(q.size(), QSize(h, w));
        // A quarter turn counter-clockwise on the screen: the top row of the
        // result is the right-hand column of the source.
        for (int j = 0; j < w; ++j)
            for (int i = 0; i < h; ++i)
                ASSERT_EQ(q.pixel(i, j), src.pixel(w - 1 - j, i)) << i << "," << j;
        const QImage half = TGrafix::RotateBitmap(180, src);
        ASSERT_EQ(half.size(), src.size());
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                ASSERT_EQ(half.pixel(i, j), src.pixel(w - 1 - i, h - 1 - j));
        // A quarter turn of a one-bit image comes back with one byte a pixel, while the other
        // formats are kept.
        if (f == QImage::Format_Mono)
            EXPECT_EQ(q.format(), QImage::Format_Indexed8);
        else
            EXPECT_EQ(q.format(), f);
    }
}

TEST(GrafixPictures, SlantedTurnGrowsAndFillsCornersFromTheBottomLeftPixel)
{
    QImage src(20, 10, QImage::Format_RGB32);
    src.fill(qRgb(10, 20, 30));
    src.setPixel(0, 9, qRgb(200, 0, 0));
    const QImage t = TGrafix::RotateBitmap(30, src);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // Each term is rounded on its own before adding: 5 + 17 = 22 wide, and 10 + 9 = 19 high.
    // Rounding the sums instead could differ by one.
    EXPECT_EQ(t.width(), int(std::lround(10 * s)) + int(std::lround(20 * c)));
    EXPECT_EQ(t.height(), int(std::lround(20 * s)) + int(std::lround(10 * c)));
    EXPECT_EQ(t.pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(t.pixel(t.width() - 1, t.height() - 1), qRgb(200, 0, 0));
    EXPECT_EQ(t.pixel(t.width() / 2, t.height() / 2), qRgb(10, 20, 30));
    // No turn: an equal copy.
    EXPECT_EQ(TGrafix::RotateBitmap(0, src), src);
    EXPECT_TRUE(TGrafix::RotateBitmap(90, QImage()).isNull());
}

TEST(GrafixPictures, OnlyBitmapsAndPngsAreTurned)
{
    const QImage src = randomImage(6, 3, QImage::Format_RGB32, 5);
    for (auto [kind, format] : {std::pair{PictureKind::Png, "PNG"}, std::pair{PictureKind::Bitmap, "BMP"}}) {
        Picture pic;
        pic.kind = kind;
        QBuffer buf(&pic.data);
        buf.open(QIODevice::WriteOnly);
        // Both formats store pixels without loss, so the decoded result can be compared exactly.
        ASSERT_TRUE(src.save(&buf, format));
        TGrafix::RotatePicture(&pic, 270);
        const QImage back = DecodePicture(pic);
        ASSERT_EQ(back.size(), QSize(3, 6)) << format;
        EXPECT_EQ(back.pixel(0, 0), src.pixel(0, 2));  // a quarter turn clockwise
    }
    Picture meta;
    meta.kind = PictureKind::Metafile;
    meta.data = "not decoded here";
    TGrafix::RotatePicture(&meta, 90);
    // Pictures of another kind, and data that does not decode, keep their bytes unchanged, and a
    // null picture is accepted.
    EXPECT_EQ(meta.data, QByteArray("not decoded here"));
    Picture broken;
    broken.data = "no image";
    TGrafix::RotatePicture(&broken, 90);
    EXPECT_EQ(broken.data, QByteArray("no image"));
    TGrafix::RotatePicture(nullptr, 90);
}

TEST(GrafixDrawing, BlendedRectangleAndEllipse)
{
    QImage img(100, 60, QImage::Format_RGB32);
    const QRgb bg = qRgb(255, 255, 255);
    img.fill(bg);
    QPainter p(&img);
    TGrafix g(&p, 100, 60);
    g.SetVirtualRect(Rect{0, 0, 200, 120});
    g.PenColor(Qt::black);
    g.BackColor(QColor(255, 0, 0));

    // Opaque and plain: the brush inside, the pen on the border.
    g.DrawRectEx(Rect{0, 0, 40, 40}, 0, Qt::blue, 0);
    EXPECT_EQ(img.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(0, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(19, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(20, 5), bg);

    // Horizontal gradient, half transparent: red fading into blue, mixed
    // with white.
    g.DrawRectEx(Rect{60, 0, 200, 40}, 1, Qt::blue, 128);
    // The rectangle spans pixels 30 to 100. Samples two pixels in from either end avoid the border
    // but have moved a little along the gradient, which the tolerance of 12 allows for.
    // Half-covered white leaves about 127 in the channel the fill lacks.
    const QColor left = img.pixelColor(32, 10), right = img.pixelColor(98, 10);
    EXPECT_GT(left.red(), 240);
    EXPECT_NEAR(left.blue(), 127, 12);
    EXPECT_NEAR(right.red(), 127, 12);
    EXPECT_GT(right.blue(), 240);

    // Vertical gradient in an ellipse: the corners stay as they were.
    g.DrawEllipseEx(Rect{0, 50, 120, 120}, 2, Qt::blue, 0);
    // The ellipse fills pixels 0 to 60 across and 25 to 60 down, so both samples lie within its
    // rectangle but outside its curve.
    EXPECT_EQ(img.pixel(1, 26), bg);
    EXPECT_EQ(img.pixel(58, 26), bg);
    const QColor top = img.pixelColor(30, 28), bottom = img.pixelColor(30, 57);
    EXPECT_GT(top.red(), top.blue());
    EXPECT_GT(bottom.blue(), bottom.red());

    // Fully transparent: only the outline shows.
    g.DrawRectEx(Rect{140, 90, 190, 118}, 0, Qt::blue, 255);
    EXPECT_EQ(img.pixel(80, 52), bg);
    EXPECT_EQ(img.pixel(70, 52), qRgb(0, 0, 0));
}

}  // namespace grafix_test
