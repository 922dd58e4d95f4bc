/*
 * Works out boxes, handles, resizing, snapping, zoom and curve points for the vector icon editor.
 * Element boxes are merged into a selection frame, handles are laid around that frame, and the
 * number found under the pointer picks the formula that moves each point. Only the curve builder
 * keeps state between calls; the other functions work from their arguments, though some write into
 * the shape they are given.
 */
#include "dialogs/icons/VectorIconGeometry.h"

#include "editor/Grafix.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rz {

namespace vector_icon_geometry {

// With the default rounding mode ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int roundHalfEven(double v) { return int(std::lrint(v)); }

} // namespace vector_icon_geometry

using vector_icon_geometry::roundHalfEven;

int VectorHandleSize(double zf)
{
    // Handles shrink in icon units as the zoom grows: 3 at zoom 2, 2 at zoom 4, and never below 1.
    const int d = roundHalfEven(6.0 / zf);
    return d < 2 ? 1 : d;
}

Rect VectorPointsBox(std::span<const QPoint> pts)
{
    if (pts.empty())
        return Rect{0, 0, 1, 1};
    Rect r{pts[0].x(), pts[0].y(), pts[0].x(), pts[0].y()};
    for (const QPoint& p : pts) {
        r.Left = std::min(r.Left, p.x());
        r.Top = std::min(r.Top, p.y());
        r.Right = std::max(r.Right, p.x());
        r.Bottom = std::max(r.Bottom, p.y());
    }
    // A flat box is widened by 1, so points on one line still give a box with width and height.
    if (r.Right == r.Left)
        ++r.Right;
    if (r.Bottom == r.Top)
        ++r.Bottom;
    return r;
}

Rect VectorShapeBox(TIconShape& s)
{
    const QPoint p1 = s.GetPoint(1);
    switch (s.Kind) {
    case 0:
    case 8:
    case 9: {
        const QPoint pts[2] = {p1, s.GetPoint(2)};
        return VectorPointsBox(pts);
    }
    case 1:
    case 2: {
        // Measuring can change the shape: with just one point placed, the second is set equal to
        // it.
        if (s.PointCount() == 1)
            s.SetPoint(2, p1);
        const QPoint p2 = s.GetPoint(2);
        const Rect r{p1.x(), p1.y(), p2.x(), p2.y()};
        // The x of point 3 holds the rotation angle, not a position.
        const double angle = s.GetPoint(3).x();
        if (s.Kind == 1) {
            const auto poly = TGrafix::RectToPoly(r, angle);
            return VectorPointsBox(poly);
        }
        return TGrafix::EllipseRect(r, angle);
    }
    case 6:
        return TGrafix::BezierRect(s.Points);
    default:
        return VectorPointsBox(s.Points);
    }
}

Rect VectorTextBox(const TIconText& t, QSize extent, int d)
{
    // A quarter turn swaps the sides, and the padding follows the text: extent 40 x 10 with d 3
    // gives 46 x 10, or 10 x 46 when upright.
    const bool upright = t.GetAngle() == 90 || t.GetAngle() == 270;
    const int w = upright ? extent.height() : extent.width() + 2 * d;
    const int h = upright ? extent.width() + 2 * d : extent.height();
    const int left = t.PosX - w / 2, top = t.PosY - h / 2;
    return Rect{left, top, left + w, top + h};
}

Rect VectorSelectionFrame(std::span<const Rect> boxes)
{
    // Starts inside out so the first box replaces every side; with no boxes it is returned that
    // way, Left greater than Right.
    Rect fr{20000, 20000, -20000, -20000};
    for (const Rect& b : boxes) {
        fr.Left = std::min(fr.Left, b.Left);
        fr.Top = std::min(fr.Top, b.Top);
        fr.Right = std::max(fr.Right, b.Right);
        fr.Bottom = std::max(fr.Bottom, b.Bottom);
    }
    return fr;
}

std::array<QPoint, 8> VectorHandleCentres(const Rect& fr, int d)
{
    const int l = fr.Left, t = fr.Top, r = fr.Right, b = fr.Bottom;
    // The order is a contract with VectorResizePoint: 1 top left, 2 bottom right, 3 bottom left, 4
    // top right, then the middles of top, bottom, left and right.
    return {QPoint(l - d, t - d), QPoint(r + d, b + d), QPoint(l - d, b + d), QPoint(r + d, t - d),
            QPoint((l + r) / 2, t - d), QPoint((l + r) / 2, b + d), QPoint(l - d, (t + b) / 2),
            QPoint(r + d, (t + b) / 2)};
}

int VectorHandleAt(const Rect& fr, int d, QPoint p)
{
    const auto centres = VectorHandleCentres(fr, d);
    // Where squares overlap the lowest number wins, so corners go before sides.
    for (int i = 0; i < 8; ++i) {
        const Rect sq = TGrafix::CenterRect(centres[size_t(i)], d, d);
        if (sq.Contains(p))
            return i + 1;
    }
    return 0;
}

// Scales p0 with the side opposite the handle held fixed; corners change both axes, side handles
// one. For a frame from 0 to 100, dragging the left side to 20 moves x 50 to 20 + 50 * 80 / 100 =
// 60.
QPoint VectorResizePoint(int handle, const Rect& f, QPoint pointer, QPoint p0)
{
    const int x = pointer.x(), y = pointer.y();
    const double w0 = f.Right - f.Left, h0 = f.Bottom - f.Top;
    int nx = p0.x(), ny = p0.y();
    if ((handle == 1 || handle == 3 || handle == 7) && w0 != 0)
        nx = x + roundHalfEven(double(p0.x() - f.Left) * (f.Right - x) / w0);
    if ((handle == 2 || handle == 4 || handle == 8) && w0 != 0)
        nx = f.Left - roundHalfEven(double(p0.x() - f.Left) * (f.Left - x) / w0);
    if ((handle == 1 || handle == 4 || handle == 5) && h0 != 0)
        ny = y + roundHalfEven(double(p0.y() - f.Top) * (f.Bottom - y) / h0);
    if ((handle == 2 || handle == 3 || handle == 6) && h0 != 0)
        ny = f.Top - roundHalfEven(double(p0.y() - f.Top) * (f.Top - y) / h0);
    return QPoint(nx, ny);
}

void VectorFinishCurveSegment(TIconShape& s, int a, QPoint g, QPoint q)
{
    // The first segment has no predecessor, so its inner points come from g and q.
    if (a <= 4) {
        s.SetPoint(a - 2, QPoint(g.x(), (g.y() + q.y()) / 2));
        s.SetPoint(a - 1, QPoint((g.x() + q.x()) / 2, q.y()));
        return;
    }
    // Mirrors the previous inner point about the joint a - 3, so the curve passes through it
    // without a kink.
    s.SetPoint(a - 2, 2 * s.GetPoint(a - 3) - s.GetPoint(a - 4));
    const QPoint pa = s.GetPoint(a), pb = s.GetPoint(a - 3);
    s.SetPoint(a - 1, QPoint((pa.x() + pb.x()) / 2, (pa.y() + pb.y()) / 2));
}

void VectorSnapNodeConn(TIconShape& s)
{
    const QPoint p1 = s.GetPoint(1);
    // The remainder truncates toward zero, so 17 becomes 10 and -17 becomes -10. Both points get
    // the same shift, which keeps the connection's length and direction.
    const QPoint shift(-(p1.x() % 10), -(p1.y() % 10));
    s.SetPoint(1, p1 + shift);
    s.SetPoint(2, s.GetPoint(2) + shift);
}

// The 0.01 lifts ties that would otherwise round to even: 25 gives 30, not 20.
int VectorNodeGrid(int v) { return 10 * roundHalfEven(v / 10.0 + 0.01); }

int VectorAreaSize(double zf) { return 10 * roundHalfEven(zf * 2048 / 10); }

QString VectorZoomText(double zf)
{
    return QStringLiteral("Zoom: ") + QString::number(roundHalfEven(zf * 100)) + QStringLiteral(" %");
}

double VectorZoomIn(double zf) { return std::min(zf * 2, kVectorZoomMax); }
double VectorZoomOut(double zf) { return std::max(zf / 2, kVectorZoomMin); }

void VectorCurveBuilder::add(QPoint p)
{
    ++pn_;
    s_.SetPointCount(pn_);
    s_.SetPoint(pn_, p);
}

void VectorCurveBuilder::start(QPoint p)
{
    s_.Kind = 6;
    s_.Points.clear();
    pn_ = 0;
    add(p);
    s_.SetPoint(2, p);
    s_.SetPoint(3, p);
    s_.SetPoint(4, p);
    add(p);
    g_ = p;
}

// Two adds bring the count to 4, 7, 10 and so on, with q as the segment's end. A left press adds
// one more point to open the next segment; any other press ends the curve and returns true.
bool VectorCurveBuilder::press(QPoint q, bool left)
{
    add(q);
    add(q);
    VectorFinishCurveSegment(s_, pn_, g_, q);
    if (!left)
        return true;
    add(q);
    g_ = q;
    return false;
}

} // namespace rz
