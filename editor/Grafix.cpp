/*
 * Draws shapes, pictures and text through a QPainter, tests whether points hit those shapes, and
 * lets a loop poll the mouse and keyboard. Drawing calls take virtual coordinates and scale them
 * to local painter pixels while vm_ is set; global coordinates differ from local ones by the
 * client origin. Setting the local rectangle turns the mapping off and setting the virtual one
 * turns it on, so the local one comes first. A rotated ellipse becomes one Bezier outline that
 * serves drawing, bounds and hit tests alike. Window handlers report events to GrafixInput, which
 * queues presses while a poll is pumping and tracks the held state at other times too.
 */
#include "editor/Grafix.h"

#include "services/gui/ProgramCursors.h"

#include "services/FontMap.h"
#include "services/gui/QtDrawTypes.h"
#include "model/RoundEven.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainterPath>
#include <QStyleHints>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz {

namespace {


// Factor from degrees to radians; the rotation helpers below take radians while the shape methods
// take degrees.
constexpr double kDeg = std::numbers::pi / 180.0;

// A one-pixel outline in QPainter covers one column and row more than the rectangle's size. Edges
// 0 to 10 therefore become width 9, and the outline covers columns 0 to 9.
QRect toQRect(const Rect& r)
{
    // The last column and row of a rectangle are outside it.
    return QRect(r.Left, r.Top, std::max(r.Width() - 1, 0), std::max(r.Height() - 1, 0));
}

// A fill covers exactly the given width, so nothing is subtracted: edges 0 to 10 fill columns 0 to
// 9. An inverted rectangle becomes an empty one.
QRect toFillRect(const Rect& r)
{
    return QRect(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}

} // namespace

// Both rectangles start equal, so the mapping is on but changes nothing until one of them is set.
// The painter belongs to the caller and has to stay alive while drawing calls are made.
TGrafix::TGrafix(QPainter* canvas, int lclDX, int lclDY) : cp_(canvas)
{
    lr_ = vr_ = Rect{0, 0, lclDX, lclDY};
    ldx_ = vdx_ = lclDX;
    ldy_ = vdy_ = lclDY;
    vm_ = true;
}

// ---------------------------------------------------------------- coordinate spaces

void TGrafix::SetLocalRect(const Rect& r)
{
    // Just the size survives, because local coordinates begin at 0,0. The virtual rectangle is
    // left as it was, and points pass unmapped until SetVirtualRect is called.
    lr_ = r.Offset(-r.Left, -r.Top);
    ldx_ = lr_.Width();
    ldy_ = lr_.Height();
    vm_ = false;
}

void TGrafix::SetVirtualRect(const Rect& r)
{
    vr_ = r;
    vdx_ = r.Right - r.Left;
    vdy_ = r.Bottom - r.Top;
    vm_ = true;
}

// Taken from the horizontal ratio alone; an empty virtual width counts as no zoom.
double TGrafix::ZoomFactor() const
{
    return vdx_ == 0 ? 1.0 : double(ldx_) / vdx_;
}

// Distance from the virtual edge times the zoom, rounded to a pixel. With 200 local pixels for
// virtual 100 to 500, x = 300 gives 0.5 * 200 = 100. A zero virtual width passes x through, which
// avoids a division by zero.
int TGrafix::mapX(int x) const
{
    return vdx_ == 0 ? x : roundEven(double(ldx_) / vdx_ * (x - vr_.Left)) + lr_.Left;
}

int TGrafix::mapY(int y) const
{
    return vdy_ == 0 ? y : roundEven(double(ldy_) / vdy_ * (y - vr_.Top)) + lr_.Top;
}

// Undoes mapX up to rounding. At a quarter size a virtual offset of 101 maps to 25, and 25 comes
// back as 100, so positions should not be sent through both ways repeatedly.
int TGrafix::unmapX(int x) const
{
    return ldx_ == 0 ? x : roundEven(double(vdx_) / ldx_ * (x - lr_.Left)) + vr_.Left;
}

int TGrafix::unmapY(int y) const
{
    return ldy_ == 0 ? y : roundEven(double(vdy_) / ldy_ * (y - lr_.Top)) + vr_.Top;
}

void TGrafix::Vir2LclPt(QPoint& p) const
{
    p = QPoint(mapX(p.x()), mapY(p.y()));
}

void TGrafix::Lcl2VirPt(QPoint& p) const
{
    p = QPoint(unmapX(p.x()), unmapY(p.y()));
}

// The origin is taken off first, because the scaling is defined on local coordinates.
void TGrafix::Gbl2VirPt(QPoint& p) const
{
    p -= clientOrigin_;
    Lcl2VirPt(p);
}

void TGrafix::Gbl2LclRect(Rect& r) const
{
    r = r.Offset(-clientOrigin_);
}

void TGrafix::Lcl2GblRect(Rect& r) const
{
    r = r.Offset(clientOrigin_);
}

void TGrafix::Lcl2VirRect(Rect& r) const
{
    r = {unmapX(r.Left), unmapY(r.Top), unmapX(r.Right), unmapY(r.Bottom)};
}

void TGrafix::Vir2LclRect(Rect& r) const
{
    r = {mapX(r.Left), mapY(r.Top), mapX(r.Right), mapY(r.Bottom)};
}

void TGrafix::Vir2GblRect(Rect& r) const
{
    Vir2LclRect(r);
    Lcl2GblRect(r);
}

// Follows the mapping switch, unlike Vir2LclPt, which scales whatever vm_ says. Drawing code goes
// through here so that it also works in plain local coordinates.
QPoint TGrafix::MapPt(QPoint p) const
{
    if (vm_)
        Vir2LclPt(p);
    return p;
}

Rect TGrafix::MapRect(const Rect& r) const
{
    Rect m = r;
    if (vm_)
        Vir2LclRect(m);
    return m;
}

std::vector<QPoint> TGrafix::MapPts(std::span<const QPoint> pts) const
{
    std::vector<QPoint> out(pts.begin(), pts.end());
    for (QPoint& p : out)
        p = MapPt(p);
    return out;
}

// Length of a horizontal distance in local pixels. Subtracting the mapped zero removes the offsets
// of both rectangles and leaves the scaling.
int TGrafix::GetLclDist(int x) const
{
    return vm_ ? std::abs(mapX(x) - mapX(0)) : std::abs(x);
}

// ---------------------------------------------------------------- geometry

Rect TGrafix::CenterRect(QPoint p, int dx, int dy)
{
    // Halving truncates, so an odd size has p on its middle pixel: size 5 about 10 gives 8 to 13,
    // while size 4 gives 8 to 12.
    const int left = p.x() - dx / 2;
    const int top = p.y() - dy / 2;
    return {left, top, left + dx, top + dy};
}

// The height follows the proportions of the screen, with 4:3 as the case where it equals the
// width. A width of 40 local pixels stays 40 high on 800 by 600 and becomes 30 on 1920 by 1080.
// The height is worked out in local pixels and turned back into virtual units, since the caller
// maps the rectangle afterwards.
Rect TGrafix::CircleRect(int x, int y, int radiusX) const
{
    const int width = 2 * radiusX;
    const int w = GetLclDist(width);
    int h = roundEven(double(screen_.height()) * 4.0 * w / (double(screen_.width()) * 3.0));
    if (vm_ && ldy_ != 0)
        h = std::abs(unmapY(h) - unmapY(0));
    return CenterRect(QPoint(x, y), width, h);
}

// Moves both coordinates to the nearest multiple of s. The added 0.01 tips exact halves upwards:
// with s = 10, 25 becomes 2.51 and then 30, and 14 becomes 1.41 and then 10. A grid of 0 leaves
// the point alone.
QPoint TGrafix::SnapPt(QPoint p, uint8_t s)
{
    if (s == 0)
        return p;
    auto snap = [s](int c) { return s * roundEven(double(c) / s + 0.01); };
    return {snap(p.x()), snap(p.y())};
}

// Exact quarter turns about the origin without rounding, counter-clockwise as seen on a screen
// whose y grows downwards: (1, 0) by 90 gives (0, -1). Other angles return the point unchanged.
QPoint TGrafix::RotatePoint(QPoint p, uint16_t angle)
{
    switch (angle) {
    case 90: return {p.y(), -p.x()};
    case 180: return {-p.x(), -p.y()};
    case 270: return {-p.y(), p.x()};
    default: return p;
    }
}

// The angle is in radians and the result is scale times too large, origin included, which keeps
// fractions that whole pixels would lose. Origin (5, 5), point (6, 5), angle 0 and scale 10 give
// (60, 50). DrawPolygonScale divides by the scale again.
QPoint TGrafix::RotatePoint(QPoint origo, QPoint p, double angle, int scale)
{
    const double a = double(scale) * (p.x() - origo.x());
    const double b = double(scale) * (p.y() - origo.y());
    return {roundEven(a * std::cos(angle) - b * std::sin(angle)) + scale * origo.x(),
            roundEven(a * std::sin(angle) + b * std::cos(angle)) + scale * origo.y()};
}

// Here a positive angle, in radians, turns counter-clockwise on the screen: a point 10 to the
// right of fix goes to 10 above it after a quarter turn. The previous overload turns the other way
// for the same sign.
QPoint TGrafix::Rotate2DPoint(QPoint p, QPoint fix, double alpha)
{
    const double dx = p.x() - fix.x();
    const double dy = p.y() - fix.y();
    return {fix.x() + roundEven(dx * std::cos(alpha) + dy * std::sin(alpha)),
            fix.y() + roundEven(-dx * std::sin(alpha) + dy * std::cos(alpha))};
}

// The corners run round the rectangle from the top left, so that consecutive points are edges and
// the array can be drawn as a polygon. The angle is in degrees.
std::array<QPoint, 4> TGrafix::RectToPoly(const Rect& r, double angle)
{
    const QPoint c((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    const double a = angle * kDeg;
    return {Rotate2DPoint({r.Left, r.Top}, c, a), Rotate2DPoint({r.Right, r.Top}, c, a),
            Rotate2DPoint({r.Right, r.Bottom}, c, a), Rotate2DPoint({r.Left, r.Bottom}, c, a)};
}

// Approximates an ellipse by two cubic segments, the upper and the lower half, that share their
// end points. A cubic with both control points k above its ends rises to 0.75 k, so 0.654 of the
// height puts the crest near half of it: height 100 gives k = 65 and a rise of 48.75. The seventh
// point repeats the first to close the outline.
std::array<QPoint, 7> TGrafix::EllipseToBezier(const Rect& r, double alpha)
{
    const int h = std::abs(r.Bottom - r.Top);
    const int k = roundEven(0.654 * h);
    const QPoint c(r.Left + (r.Right - r.Left) / 2, r.Top + (r.Bottom - r.Top) / 2 - 1);
    const int cy = c.y();
    const std::array<QPoint, 6> raw{QPoint(r.Left, cy),          QPoint(r.Left, cy - k),
                                    QPoint(r.Right - 1, cy - k), QPoint(r.Right - 1, cy),
                                    QPoint(r.Right - 1, cy + k), QPoint(r.Left, cy + k)};
    std::array<QPoint, 7> out;
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = Rotate2DPoint(raw[i], c, alpha * kDeg);
    out[6] = out[0];
    return out;
}

// Evaluates the segment as a cubic polynomial in t: 0 gives the first point, 1 the last, and the
// two middle points shape the curve between them.
QPoint TGrafix::PointOnCubicBezier(std::span<const QPoint, 4> cp, double t)
{
    auto coord = [t](double p0, double p1, double p2, double p3) {
        const double c = 3 * (p1 - p0);
        const double b = 3 * (p2 - p1) - c;
        const double a = p3 - p0 - c - b;
        return roundEven(a * t * t * t + b * t * t + c * t + p0);
    };
    return {coord(cp[0].x(), cp[1].x(), cp[2].x(), cp[3].x()), coord(cp[0].y(), cp[1].y(), cp[2].y(), cp[3].y())};
}

Rect TGrafix::BezierRect(std::span<const QPoint> pts)
{
    Rect r{255, 255, -255, -255};
    // Neighbouring segments share an end point, hence the step of 3: seven points make two
    // segments. Points left over at the end that do not complete a segment are ignored.
    for (size_t s = 0; s + 3 < pts.size(); s += 3) {
        const std::span<const QPoint, 4> seg(pts.data() + s, 4);
        for (int i = 0; i <= 19; ++i) {
            const QPoint q = PointOnCubicBezier(seg, i / 19.0);
            r.Left = std::min(r.Left, q.x());
            r.Top = std::min(r.Top, q.y());
            r.Right = std::max(r.Right, q.x());
            r.Bottom = std::max(r.Bottom, q.y());
        }
    }
    // The right and bottom edges lie outside a rectangle, so they go one past the last point met.
    r.Right += 1;
    r.Bottom += 1;
    return r;
}

Rect TGrafix::EllipseRect(const Rect& r, double angle)
{
    const auto pts = EllipseToBezier(r, angle);
    return BezierRect(pts);
}

// ---------------------------------------------------------------- hit tests

bool TGrafix::PtOnLine(QPoint p, QPoint p1, QPoint p2, int size)
{
    // The distance below is measured to an endless line. This box, widened by size, keeps points
    // beyond the two ends from counting as hits.
    const Rect box{std::min(p1.x(), p2.x()) - size, std::min(p1.y(), p2.y()) - size,
                   std::max(p1.x(), p2.x()) + size, std::max(p1.y(), p2.y()) + size};
    if (!box.Contains(p))
        return false;
    const QPoint a = p1.x() <= p2.x() ? p1 : p2;
    const QPoint b = p1.x() <= p2.x() ? p2 : p1;
    // A vertical line has no finite slope, and 1e12 stands in for it: a point 3 to the side gives
    // 3e12 / 1e12 = 3. The comparison with size is strict, so a size of 0 hits nothing.
    const double m = a.x() == b.x() ? 1e12 : double(b.y() - a.y()) / (b.x() - a.x());
    const double dist = std::fabs((p.x() - a.x()) * m + a.y() - p.y()) / std::sqrt(m * m + 1);
    return dist < size;
}

// Answers 0 for outside, 1 for on the border and 2 for inside. A probe of 1 by 1 tests the exact
// border pixels; a larger one gives the border some tolerance.
int TGrafix::PtOnRect(QPoint pt, const Rect& r, int sX, int sY)
{
    if (sX == 1 && sY == 1) {
        if (!r.Contains(pt))
            return 0;
        if (pt.x() == r.Left || pt.x() + 1 == r.Right || pt.y() == r.Top || pt.y() + 1 == r.Bottom)
            return 1;
        return 2;
    }
    const Rect probe = CenterRect(pt, sX, sY);
    if (!probe.Intersects(r))
        return 0;
    // The probe must clear the border on all four sides to count as inside. In a rectangle from 0
    // to 100 a probe of 6 at 50 covers 47 to 53 and gives 2; at 2 it covers -1 to 5 and gives 1.
    if (r.Left < probe.Left && probe.Right < r.Right - 1 && r.Top < probe.Top && probe.Bottom < r.Bottom - 1)
        return 2;
    return 1;
}

// Tests the drawn outline first, so the border wins over the inside, with the same 0, 1 and 2 as
// PtOnRect.
int TGrafix::PtOnEllipse(QPoint pt, const Rect& r, double angle, int size)
{
    const auto outline = EllipseToBezier(r, angle);
    if (PtOnBezier(pt, outline, size))
        return 1;
    const QPoint c((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // Turning the point back by the opposite angle is simpler than turning the ellipse, and lets
    // the upright equation decide about the inside.
    const QPoint q = Rotate2DPoint(pt, c, -angle * kDeg);
    const double a = r.Width() / 2.0;
    const double b = r.Height() / 2.0;
    // A flat ellipse has no inside, and its half axes are divisors below.
    if (a <= 0 || b <= 0)
        return 0;
    const double cx = (r.Left + r.Right) / 2.0;
    const double cy = (r.Top + r.Bottom) / 2.0;
    const double u = (q.x() - cx) / a;
    const double v = (q.y() - cy) / b;
    return u * u + v * v <= 1.0 ? 2 : 0;
}

// Each segment is tested as 19 short chords, each with the tolerance of PtOnLine.
bool TGrafix::PtOnBezier(QPoint pt, std::span<const QPoint> pts, int size)
{
    if (pts.size() < 4)
        return false;
    for (size_t s = 0; s + 3 < pts.size(); s += 3) {
        const std::span<const QPoint, 4> seg(pts.data() + s, 4);
        QPoint prev = PointOnCubicBezier(seg, 0);
        for (int j = 1; j <= 19; ++j) {
            const QPoint next = PointOnCubicBezier(seg, j / 19.0);
            if (PtOnLine(pt, prev, next, size))
                return true;
            prev = next;
        }
    }
    return false;
}

bool TGrafix::PtInPoly(QPoint pt, std::span<const QPoint> pts)
{
    // Winding number about the pixel's centre, the point a filled region
    // decides by.
    if (pts.size() < 3)
        return false;
    const double px = pt.x() + 0.5;
    const double py = pt.y() + 0.5;
    int winding = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const QPointF a = pts[i];
        const QPointF b = pts[(i + 1) % pts.size()];
        const double cross = (b.x() - a.x()) * (py - a.y()) - (px - a.x()) * (b.y() - a.y());
        // An edge counts when it crosses the row of the point and has the point on the proper
        // side. For a square from (0, 0) to (10, 10) listed clockwise on the screen and the point
        // (5, 5), the right edge adds one and the left edge fails the sign test, which leaves 1.
        // Edges cancel out for a point outside.
        if (a.y() <= py) {
            if (b.y() > py && cross > 0)
                ++winding;
        } else if (b.y() <= py && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

namespace {

// Needs at least one point, since the first is read unchecked; the callers below refuse fewer than
// three. The fill rule matches DrawPolygon, so a tested region is the one that is painted.
QPainterPath windingRegion(std::span<const QPoint> pts)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    path.closeSubpath();
    return path;
}

} // namespace

bool TGrafix::RectInPoly(const Rect& tr, std::span<const QPoint> pts)
{
    if (pts.size() < 3 || tr.IsEmpty())
        return false;
    // Any overlap is enough here, whereas RectWithinPoly asks for the whole rectangle to lie in
    // the polygon.
    return windingRegion(pts).intersects(QRectF(tr.Left, tr.Top, tr.Width(), tr.Height()));
}

bool TGrafix::RectWithinPoly(const Rect& tr, std::span<const QPoint> pts)
{
    if (pts.size() < 3)
        return false;
    return windingRegion(pts).contains(QRectF(tr.Left, tr.Top, tr.Width(), tr.Height()));
}

// Edges are tried before the inside, including the closing one that the modulo forms from the last
// point to the first. The answers are those of PtOnRect.
int TGrafix::PtOnPolygon(QPoint pt, std::span<const QPoint> pts, int dx)
{
    for (size_t i = 0; i < pts.size(); ++i)
        if (PtOnLine(pt, pts[i], pts[(i + 1) % pts.size()], dx))
            return 1;
    return PtInPoly(pt, pts) ? 2 : 0;
}

// ---------------------------------------------------------------- polled input

namespace {

// A loop that never polls must not let a stream of held-down repeats grow
// without bound.
constexpr size_t kMaxPending = 256;

// NoModifier as the answer tells KeyIsDown that the key has no modifier bit to look at.
Qt::KeyboardModifier modifierOf(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Meta: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

} // namespace

void GrafixInput::post(Kind k, int code)
{
    // Outside a poll the window's handlers have dealt with the event.
    if (polling_ == 0)
        return;
    // The oldest event makes room for the newest: the 257th waiting event pushes out the first.
    if (pending_.size() >= kMaxPending)
        pending_.pop_front();
    pending_.push_back({k, code});
}

void GrafixInput::MouseMoved(QPoint pos, Qt::MouseButtons buttons)
{
    pointer_ = pos;
    buttons_ = buttons;
}

// The button is merged into the reported state, so it counts as held even where the event's own
// set leaves it out.
void GrafixInput::MousePressed(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    MouseMoved(pos, buttons | button);
    post(Kind::ButtonDown, int(button));
}

void GrafixInput::MouseDoubleClicked(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    MouseMoved(pos, buttons | button);
    post(Kind::DoubleClick, int(button));
}

// Takes the button out of the held state and queues nothing; loops notice a release through
// Buttons().
void GrafixInput::MouseReleased(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    MouseMoved(pos, buttons & ~Qt::MouseButtons(button));
}

// An escape also sets a flag that stays set when the key is released, so a loop can notice it
// later. Held keys and modifiers are recorded outside a poll too, but the press is queued only
// during one.
void GrafixInput::KeyPressed(int key, Qt::KeyboardModifiers mods)
{
    keys_.insert(key);
    mods_ = mods;
    if (key == Qt::Key_Escape)
        cancelled_ = true;
    post(Kind::KeyDown, key);
}

void GrafixInput::KeyReleased(int key, Qt::KeyboardModifiers mods)
{
    keys_.erase(key);
    mods_ = mods;
}

// Releases made while another window has the focus do not arrive here, and without this reset such
// keys and buttons would seem held for good. Presses already queued stay.
void GrafixInput::FocusLost()
{
    buttons_ = Qt::NoButton;
    mods_ = Qt::NoModifier;
    keys_.clear();
}

bool GrafixInput::KeyIsDown(int key) const
{
    if (keys_.count(key) != 0)
        return true;
    // A modifier pressed before this window got the focus has no entry among the keys, but the
    // modifier state of a later key event still shows it.
    const Qt::KeyboardModifier m = modifierOf(key);
    return m != Qt::NoModifier && mods_.testFlag(m);
}

// Removes the oldest key press and leaves clicks and later keys in their order; -1 means that none
// is waiting.
int GrafixInput::TakeKeyDown()
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->kind == Kind::KeyDown) {
            const int key = it->code;
            pending_.erase(it);
            return key;
        }
    return -1;
}

bool GrafixInput::TakeDoubleClick(Qt::MouseButton button)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->kind == Kind::DoubleClick && it->code == int(button)) {
            pending_.erase(it);
            return true;
        }
    return false;
}

// Double-clicks go as well, since they are presses too; waiting keys remain.
void GrafixInput::DropButtonDowns()
{
    std::erase_if(pending_, [](const Pending& p) { return p.kind == Kind::ButtonDown || p.kind == Kind::DoubleClick; });
}

// Runs one round of event handling with queuing switched on. Handlers called from here may pump
// again, so polling_ is a depth and not a flag.
void GrafixInput::PumpOnce(int waitMs)
{
    ++polling_;
    // Lowers the depth on every way out, the early return and an exception included; a depth left
    // raised would keep queuing events with no loop to take them.
    struct Leave {
        int& n;
        ~Leave() { --n; }
    } leave{polling_};
    // An installed pump replaces both the event processing and the wait, so it has to honour
    // waitMs by itself.
    if (pump_) {
        pump_(waitMs);
        return;
    }
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (waitMs > 0)
        QThread::msleep(static_cast<unsigned long>(waitMs));
}

bool GrafixInput::CanPump() const
{
    return pump_ != nullptr || QCoreApplication::instance() != nullptr;
}

// Pumps first so that the values are current, then gives the pointer in the coordinates that the
// drawing calls take.
void TGrafix::ReadMouse(QPoint& pt, Qt::MouseButtons& b)
{
    input_.PumpOnce(0);
    pt = input_.Pointer();
    if (vm_)
        Lcl2VirPt(pt);
    b = input_.Buttons();
}

void TGrafix::WaitOnMouse()
{
    input_.PumpOnce(0);
    // Without events nothing could ever release the buttons.
    while (input_.Buttons() != Qt::NoButton && input_.CanPump())
        input_.PumpOnce(5);
    // The click just waited out must not be taken by the next CheckClick as the start of a new
    // one.
    input_.DropButtonDowns();
}

// A value set here wins, 0 included; next comes the desktop's setting, and 500 ms where no GUI
// application exists.
int TGrafix::DoubleClickTime() const
{
    if (dblClickMs_ >= 0)
        return dblClickMs_;
    if (qGuiApp != nullptr)
        return QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return 500;
}

// Waits up to the double-click time for a second press when asked to. Otherwise, or when the time
// runs out, a button still down is a hold and a released one a single click.
MouseClick TGrafix::CheckClick(Qt::MouseButton button, bool checkDbl)
{
    input_.PumpOnce(0);
    if (checkDbl) {
        QElapsedTimer timer;
        timer.start();
        const int limit = DoubleClickTime();
        for (;;) {
            // Looked for before the clock is read, so a double-click already in the queue is found
            // even with a limit of 0.
            if (input_.TakeDoubleClick(button))
                return MouseClick::ctDouble;
            if (timer.elapsed() >= limit)
                break;
            input_.PumpOnce(2);
        }
    }
    return input_.Buttons().testFlag(button) ? MouseClick::ctHold : MouseClick::ctSingle;
}

// Takes the oldest waiting key whether or not it is the one asked for, so asking about two keys in
// a row may use up the press of the second.
bool TGrafix::KeyIsPressed(int key)
{
    input_.PumpOnce(0);
    const int pending = input_.TakeKeyDown();
    return pending >= 0 && pending == key;
}

void TGrafix::MoveCursor(int x, int y)
{
    // The screen cursor needs global coordinates and the input state local ones, so the origin is
    // added for the first alone.
    const QPoint local = MapPt(QPoint(x, y));
    if (qGuiApp != nullptr)
        QCursor::setPos(local + clientOrigin_);
    // The loop that moved the pointer reads it back at once, before any
    // move event could arrive.
    input_.MouseMoved(local, input_.Buttons());
}

// Translates stored cursor numbers to Qt shapes. Numbers without an entry, 0 among them, give the
// arrow.
Qt::CursorShape CursorShapeOf(int c)
{
    switch (c) {
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -13:
    case -18: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    case 256: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

// Qt keeps override cursors on a stack. This keeps at most one entry of its own there, changing it
// while it exists, so a single restore for 0 or in the destructor brings back the former cursor.
void TGrafix::SetCursor(int16_t c)
{
    cs_ = c;
    if (qGuiApp == nullptr)
        return;
    if (c == 0) {
        if (overrideCursor_)
            QGuiApplication::restoreOverrideCursor();
        overrideCursor_ = false;
        return;
    }
    const QCursor cursor = IsProgramCursor(c) ? ProgramCursor(c) : QCursor(CursorShapeOf(c));
    if (overrideCursor_)
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
    overrideCursor_ = true;
}

void TGrafix::ResetCursor()
{
    SetCursor(0);
}

TGrafix::~TGrafix()
{
    // The screen cursor is the application's; leave it as it was found.
    if (overrideCursor_ && qGuiApp != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- pens and brushes

Rgba TGrafix::Background() const { return FromQColor(back_); }

void TGrafix::PenColor(Rgba c) { PenColor(ToQColor(c)); }

void TGrafix::BackColor(Rgba c) { BackColor(ToQColor(c)); }

void TGrafix::PenBackColor(Rgba pen, Rgba back) { PenBackColor(ToQColor(pen), ToQColor(back)); }

void TGrafix::PenColor(QColor c)
{
    QPen p = cp_->pen();
    p.setColor(c);
    cp_->setPen(p);
}

// Setting a colour also turns an empty brush solid, so shapes drawn afterwards are filled. An
// unfilled shape needs its brush style cleared after the colour is set, not before.
void TGrafix::BackColor(QColor c)
{
    QBrush b = cp_->brush();
    b.setColor(c);
    if (b.style() == Qt::NoBrush)
        b.setStyle(Qt::SolidPattern);
    cp_->setBrush(b);
}

int TGrafix::PenSize() const
{
    return cp_->pen().width();
}

QPen TGrafix::Pen() const
{
    return cp_->pen();
}

void TGrafix::SetPen(const QPen& p)
{
    cp_->setPen(p);
}

void TGrafix::PenBackColor(QColor pen, QColor back)
{
    PenColor(pen);
    BackColor(back);
}

// A width of 0 or less becomes 1. The width is in local pixels and does not follow the zoom.
void TGrafix::PenWidth(int w)
{
    QPen p = cp_->pen();
    p.setWidth(std::max(w, 1));
    cp_->setPen(p);
}

void TGrafix::SetPenStyle(PenStyle s)
{
    // Indexed by the number of the style, so the order here has to follow the order of PenStyle.
    static const Qt::PenStyle map[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                       Qt::DashDotDotLine, Qt::NoPen};
    QPen p = cp_->pen();
    p.setStyle(map[int(s)]);
    cp_->setPen(p);
}

void TGrafix::SetBrushStyle(BrushStyle s)
{
    QBrush b = cp_->brush();
    b.setStyle(s == BrushStyle::Solid ? Qt::SolidPattern : Qt::NoBrush);
    cp_->setBrush(b);
}

void TGrafix::SetPenMode(int mode)
{
    penMode_ = mode;
    // Smoothed edges would blend with what lies below, and a second drawing in the inverting mode
    // could not take them away.
    cp_->setRenderHint(QPainter::Antialiasing, false);
    // The inverting mode stores not (source xor destination). Applying it twice with the same
    // source gives the destination back, which is how a temporary shape is erased.
    cp_->setCompositionMode(mode == pmNotXor ? QPainter::RasterOp_NotSourceXorDestination
                                             : QPainter::CompositionMode_SourceOver);
}

// ---------------------------------------------------------------- lines and shapes

void TGrafix::MoveTo(int x, int y)
{
    // The position is kept in local pixels, already mapped. LineTo and DrawString start from it,
    // and a later change of the virtual rectangle does not move it.
    penPos_ = MapPt(QPoint(x, y));
}

void TGrafix::LineTo(int x, int y)
{
    const QPoint to = MapPt(QPoint(x, y));
    cp_->drawLine(penPos_, to);
    penPos_ = to;
}

void TGrafix::LineSeg(QPoint a, QPoint b)
{
    MoveToP(a);
    LineToP(b);
}

void TGrafix::DrawRect(const Rect& r)
{
    cp_->drawRect(toQRect(MapRect(r)));
}

void TGrafix::FrameRect(const Rect& r)
{
    const QBrush saved = cp_->brush();
    cp_->setBrush(Qt::NoBrush);
    DrawRect(r);
    cp_->setBrush(saved);
}

void TGrafix::DrawRoundRect(const Rect& r, int x)
{
    // x is the diameter of the corner, while Qt takes the radius: 10 at zoom 1 gives 5.
    const double d = GetLclDist(x) / 2.0;
    cp_->drawRoundedRect(toQRect(MapRect(r)), d, d);
}

void TGrafix::DrawRotatedRect(const Rect& r, double angle)
{
    const auto poly = RectToPoly(r, angle);
    DrawPolygon(poly);
}

void TGrafix::DrawRotRoundRect(const Rect& r, double angle, int x)
{
    // An angle that rounds to 0 degrees is drawn upright. Corner rounding applies to upright
    // rectangles; a turned one becomes a polygon with sharp corners.
    if (roundEven(angle) != 0)
        DrawRotatedRect(r, angle);
    else if (x != 0)
        DrawRoundRect(r, x);
    else
        DrawRect(r);
}

void TGrafix::DrawEllipse(const Rect& r, double angle)
{
    if (roundEven(angle) != 0)
        CentralRotatedEllipse(r, angle);
    else
        cp_->drawEllipse(toQRect(MapRect(r)));
}

void TGrafix::strokeAndMaybeFill(const QPainterPath& path)
{
    if (cp_->brush().style() == Qt::NoBrush)
        cp_->strokePath(path, cp_->pen());
    else
        cp_->drawPath(path);
}

void TGrafix::CentralRotatedEllipse(const Rect& r, double angle)
{
    const auto pts = EllipseToBezier(r, angle);
    DrawBezier(pts);
}

void TGrafix::DrawPolyLine(std::span<const QPoint> pts)
{
    if (pts.empty())
        return;
    const auto m = MapPts(pts);
    cp_->drawPolyline(m.data(), int(m.size()));
}

void TGrafix::DrawPolygon(std::span<const QPoint> pts)
{
    if (pts.empty())
        return;
    const auto m = MapPts(pts);
    cp_->drawPolygon(m.data(), int(m.size()), Qt::WindingFill);
}

// Takes points that are scale times too large, zooms them and divides last, so that rounding
// happens at the final size. At zoom 4 and scale 10, 64 becomes 256 and then 26; rounding first
// would give 6 * 4 = 24. The virtual origin is multiplied by the scale to match the points.
void TGrafix::DrawPolygonScale(std::span<const QPoint> pts, int scale)
{
    if (pts.empty() || scale == 0)
        return;
    std::vector<QPoint> m;
    m.reserve(pts.size());
    for (QPoint p : pts) {
        int x = p.x(), y = p.y();
        if (vm_) {
            if (vdx_ != 0)
                x = roundEven(double(ldx_) / vdx_ * (x - vr_.Left * scale)) + lr_.Left;
            if (vdy_ != 0)
                y = roundEven(double(ldy_) / vdy_ * (y - vr_.Top * scale)) + lr_.Top;
        }
        m.emplace_back(roundEven(double(x) / scale), roundEven(double(y) / scale));
    }
    cp_->drawPolygon(m.data(), int(m.size()), Qt::WindingFill);
}

// Outlines without filling, whatever the brush is. Closing repeats the first mapped point at the
// end.
void TGrafix::FramePoly(std::span<const QPoint> pts, bool close)
{
    if (pts.empty())
        return;
    auto m = MapPts(pts);
    if (close)
        m.push_back(m.front());
    cp_->drawPolyline(m.data(), int(m.size()));
}

namespace {

// Start angle and counter-clockwise span, in 1/16 degree, of an arc given by
// its bounding corners and the points its radials pass through.
void arcAngles(const QRect& box, QPoint start, QPoint end, int& a16, int& span16)
{
    const QPointF c = QRectF(box).center();
    // The y difference is negated because screen y grows downwards while Qt counts angles
    // counter-clockwise from the right.
    const double a1 = std::atan2(-(start.y() - c.y()), start.x() - c.x()) / kDeg;
    const double a2 = std::atan2(-(end.y() - c.y()), end.x() - c.x()) / kDeg;
    double span = a2 - a1;
    // Brings the span above 0 and up to 360: from 90 to 0 degrees is -90 and becomes 270. Two
    // equal directions give a full turn, not an empty arc.
    while (span <= 0)
        span += 360;
    a16 = roundEven(a1 * 16);
    span16 = roundEven(span * 16);
}

} // namespace

// The first two points are opposite corners of the bounding box, in any order thanks to
// Normalized; the last two fix the start and end directions from its centre.
void TGrafix::DrawArc(std::span<const QPoint, 4> pts)
{
    const QRect box = toQRect(MapRect(Rect{pts[0].x(), pts[0].y(), pts[1].x(), pts[1].y()}.Normalized()));
    int a = 0, s = 0;
    arcAngles(box, MapPt(pts[2]), MapPt(pts[3]), a, s);
    cp_->drawArc(box, a, s);
}

void TGrafix::DrawPie(std::span<const QPoint, 4> pts)
{
    const QRect box = toQRect(MapRect(Rect{pts[0].x(), pts[0].y(), pts[1].x(), pts[1].y()}.Normalized()));
    int a = 0, s = 0;
    arcAngles(box, MapPt(pts[2]), MapPt(pts[3]), a, s);
    cp_->drawPie(box, a, s);
}

// Expects a start point followed by three points per segment. Fewer than four draw nothing, and
// the path is filled unless the brush is empty.
void TGrafix::DrawBezier(std::span<const QPoint> pts)
{
    if (pts.size() < 4)
        return;
    const auto m = MapPts(pts);
    QPainterPath path(m[0]);
    for (size_t s = 0; s + 3 < m.size(); s += 3)
        path.cubicTo(m[s + 1], m[s + 2], m[s + 3]);
    strokeAndMaybeFill(path);
}

// Connects two nodes by three straight legs that turn halfway along the longer direction. From (0,
// 0) to (100, 40) the turns are at (50, 0) and (50, 40); equal distances turn on x.
void TGrafix::DrawNodeConn(QPoint p1, QPoint p2)
{
    const int dx = p2.x() - p1.x();
    const int dy = p2.y() - p1.y();
    std::array<QPoint, 4> pts;
    if (std::abs(dx) < std::abs(dy)) {
        const int my = p1.y() + dy / 2;
        pts = {p1, QPoint(p1.x(), my), QPoint(p2.x(), my), p2};
    } else {
        const int mx = p1.x() + dx / 2;
        pts = {p1, QPoint(mx, p1.y()), QPoint(mx, p2.y()), p2};
    }
    DrawPolyLine(pts);
}

// Draws a line with an optional head at each end; style 0 means none and style 6 a circle. Heads
// are drawn with a solid pen even on a dashed line, and the pen is still solid on return.
void TGrafix::DrawArrow(std::span<const QPoint, 2> p, std::span<const uint8_t, 2> styles, std::span<const int, 2> sizes)
{
    const QBrush savedBrush = cp_->brush();
    if (cp_->pen().style() != Qt::SolidLine)
        cp_->setBrush(Qt::NoBrush);
    LineSeg(p[0], p[1]);
    SetPenStyle(PenStyle::Solid);
    cp_->setBrush(savedBrush);

    double r;
    // Two equal points count as a line pointing down, so a head still has a direction.
    if (p[0].x() == p[1].x())
        r = (p[1].y() >= p[0].y() ? 1 : -1) * std::numbers::pi / 2;
    else
        r = std::atan2(double(p[1].y() - p[0].y()), double(p[1].x() - p[0].x()));
    for (int end = 0; end < 2; ++end) {
        const int style = styles[size_t(end)];
        if (style == 0)
            continue;
        const double s = sizes[size_t(end)];
        const QPoint tip = p[size_t(end)];
        // Points from the tip back along the line, the way the head's body extends; the second end
        // looks the opposite way.
        const double dir = end == 0 ? r : r - std::numbers::pi;
        if (style == 6) {
            PaintCircle(tip.x(), tip.y(), int(s));
            continue;
        }
        // For styles 1 to 5 the barbs end s back along the line and s / 2 to each side, at a
        // distance d from the tip. With s = 8 that is 8 back, 4 aside and d = 8.94.
        const double d = std::sqrt(s * s / 4 + s * s);
        const double beta = style <= 5 ? std::atan2(s / 2, s) : std::numbers::pi / 2;
        // The depth is where the back of the head meets the line: with s = 8, style 1 gives 0, a
        // bare pair of strokes, style 3 gives 4, a notched head, and style 5 gives 8, a full
        // triangle. Styles above 6 put the wide side at the tip and the point s along the line.
        const double depth = style <= 5 ? s * (style - 1) / 4 : s;
        auto off = [&tip](double len, double ang) {
            return tip + QPoint(roundEven(len * std::cos(ang)), roundEven(len * std::sin(ang)));
        };
        const std::array<QPoint, 4> head{tip, off(d, dir + beta), off(depth, dir), off(d, dir - beta)};
        DrawPolygon(head);
    }
}

void TGrafix::PaintCircle(int x, int y, int radiusX)
{
    cp_->drawEllipse(toQRect(MapRect(CircleRect(x, y, radiusX))));
}

void TGrafix::PaintNodeDot(QPoint p, int size)
{
    if (size == 0)
        return;
    // The size is scaled by the horizontal ratio and used for both sides, so the dot stays round
    // when the two zooms differ.
    const int d = vdx_ == 0 ? size : roundEven(size * double(ldx_) / vdx_);
    cp_->drawEllipse(toQRect(CenterRect(MapPt(p), d, d)));
}

void TGrafix::SetPixel(int x, int y)
{
    cp_->drawPoint(MapPt(QPoint(x, y)));
}

void TGrafix::SetPixColor(int x, int y, Rgba c, bool aSetPixel) { SetPixColor(x, y, ToQColor(c), aSetPixel); }

void TGrafix::SetPixColor(int x, int y, QColor c, bool aSetPixel)
{
    // Sets one painter pixel or else fills the whole area that a virtual pixel covers: at zoom 4
    // that is a block of 4 by 4.
    if (aSetPixel) {
        const QPen saved = cp_->pen();
        cp_->setPen(c);
        cp_->drawPoint(MapPt(QPoint(x, y)));
        cp_->setPen(saved);
        return;
    }
    cp_->fillRect(toFillRect(MapRect(Rect{x, y, x + 1, y + 1})), c);
}

void TGrafix::PaintRect(const Rect& r)
{
    cp_->fillRect(toFillRect(MapRect(r)), cp_->pen().color());
}

// With setLcl false the rectangle is taken as local already. The current brush does the erasing,
// where PaintRect uses the pen's colour.
void TGrafix::EraseRect(const Rect& r, bool setLcl)
{
    cp_->fillRect(toFillRect(setLcl ? MapRect(r) : r), cp_->brush());
}

// Returns false without drawing when the picture gives no image, so the caller can act on it.
bool TGrafix::DrawPicture(QPoint pt, int w, const Picture& picture, bool transparentKey)
{
    const QImage& img = pictures_.Image(picture, transparentKey);
    if (img.isNull())
        return false;
    DrawPicture(pt, w, img);
    return true;
}

void TGrafix::DrawPicture(QPoint pt, int w, const QImage& picture)
{
    if (picture.isNull())
        return;
    int h = picture.height();
    // The height keeps the picture's proportions: 200 by 100 drawn 50 wide is 25 high. A width of
    // 0 means the natural size, which the mapping still zooms.
    if (w != 0)
        h = picture.width() == 0 ? 0 : roundEven(double(w) * picture.height() / picture.width());
    else
        w = picture.width();
    const QRect target = toFillRect(MapRect(CenterRect(pt, w, h)));
    const QPainter::CompositionMode saved = cp_->compositionMode();
    if (penMode_ == pmNotXor) {
        // Combining and then inverting makes a second drawing restore what
        // was there.
        cp_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        cp_->drawImage(target, picture);
        cp_->setCompositionMode(QPainter::RasterOp_NotDestination);
        cp_->fillRect(target, Qt::black);
    } else {
        cp_->drawImage(target, picture);
    }
    cp_->setCompositionMode(saved);
}

// ---------------------------------------------------------------- text

void TGrafix::SetFont(const FontSpec& f)
{
    cp_->setFont(ToQFont(f));
}

FontSpec TGrafix::Font() const
{
    return FromQFont(cp_->font());
}

void TGrafix::SetFont(const QFont& f)
{
    cp_->setFont(f);
}

QFont TGrafix::QtFont() const
{
    return cp_->font();
}

int TGrafix::FontSize() const
{
    const QFont f = cp_->font();
    // Qt reports a point size of -1 for a font that was sized in pixels, so the pixel size answers
    // then; the setters below keep to the same unit.
    return f.pointSize() > 0 ? f.pointSize() : f.pixelSize();
}

void TGrafix::SetFontSize(int size)
{
    QFont f = cp_->font();
    if (f.pointSize() > 0)
        f.setPointSize(std::max(size, 1));
    else
        f.setPixelSize(std::max(size, 1));
    cp_->setFont(f);
}

QString TGrafix::FontName() const
{
    return cp_->font().family();
}

void TGrafix::SetFontName(const QString& name)
{
    QFont f = cp_->font();
    f.setFamily(name);
    cp_->setFont(f);
}

int TGrafix::FontStyle() const
{
    const QFont f = cp_->font();
    return (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
           (f.strikeOut() ? fsStrikeOut : 0);
}

void TGrafix::SetFontStyle(int style)
{
    QFont f = cp_->font();
    f.setBold((style & fsBold) != 0);
    f.setItalic((style & fsItalic) != 0);
    f.setUnderline((style & fsUnderline) != 0);
    f.setStrikeOut((style & fsStrikeOut) != 0);
    cp_->setFont(f);
}

void TGrafix::TextAlign(HAlign h, VAlign v)
{
    hAlign_ = h;
    vAlign_ = v;
}

// Changes the painter's font and returns the old size. Callers put back a saved font and do not
// scale in reverse, because rounding and the minimum of 1 lose the original: 10 at 33 percent is
// 3.
int TGrafix::ScaleFont(int percent)
{
    QFont f = cp_->font();
    const int previous = f.pointSize() > 0 ? f.pointSize() : f.pixelSize();
    const int size = std::max(1, roundEven(previous * percent / 100.0));
    if (f.pointSize() > 0)
        f.setPointSize(size);
    else
        f.setPixelSize(size);
    cp_->setFont(f);
    return previous;
}

int TGrafix::zoomPercent() const
{
    return vdx_ == 0 ? 100 : roundEven(ldx_ * 100.0 / vdx_);
}

void TGrafix::textAt(QPoint localPt, const QString& stored, int angle)
{
    // The painter keeps the stored family; only the glyphs come from its
    // installed stand-in.
    const QFont storedFont = cp_->font();
    const QFont font = DrawingFont(storedFont);
    const QString txt = DrawingText(storedFont.family(), stored);
    const QFontMetrics fm(font);
    int x = 0;
    if (hAlign_ == HAlign::Center)
        x = -fm.horizontalAdvance(txt) / 2;
    else if (hAlign_ == HAlign::Right)
        x = -fm.horizontalAdvance(txt);
    int y = 0;
    // Qt places text by its baseline. Top alignment moves it down by the ascent, and bottom
    // alignment lifts it by the descent so that tails stay above the point.
    if (vAlign_ == VAlign::Top)
        y = fm.ascent();
    else if (vAlign_ == VAlign::Bottom)
        y = -fm.descent();
    cp_->save();
    cp_->setFont(font);
    // Moving before turning makes the anchor the centre of rotation. The sign is changed because
    // Qt turns clockwise for positive angles.
    cp_->translate(localPt);
    cp_->rotate(-angle);
    cp_->drawText(QPoint(x, y), txt);
    cp_->restore();
}

// Writes at the position left by MoveTo, which is in local pixels and so is not mapped again. The
// font is scaled for this one call and restored; the position does not advance.
void TGrafix::DrawString(const QString& txt)
{
    const QFont saved = cp_->font();
    const QBrush savedBrush = cp_->brush();
    ScaleFont(zoomPercent());
    cp_->setBrush(Qt::NoBrush);
    textAt(penPos_, txt, 0);
    cp_->setBrush(savedBrush);
    cp_->setFont(saved);
}

void TGrafix::DrawText(int x, int y, const QString& txt)
{
    MoveTo(x, y);
    DrawString(txt);
}

void TGrafix::DrawRotatedText(QPoint p, const QString& txt, int angle)
{
    const QFont saved = cp_->font();
    ScaleFont(zoomPercent());
    textAt(MapPt(p), txt, angle);
    cp_->setFont(saved);
}

// Draws text that vanishes when the same call is repeated; font, pen, mode and alignment are put
// back afterwards.
void TGrafix::XORText(QPoint p, const QString& txt, int angle)
{
    const QFont saved = cp_->font();
    const QPen savedPen = cp_->pen();
    const QPainter::CompositionMode savedMode = cp_->compositionMode();
    ScaleFont(zoomPercent());
    QFont f = cp_->font();
    // Smoothed edges would not cancel out on the second drawing.
    f.setStyleStrategy(QFont::NoAntialias);
    cp_->setFont(f);
    // Mixing the background into the colour makes the text appear in the pen's colour over that
    // background: white FFFFFF and red FF0000 give 00FFFF, and 00FFFF xor white is red again.
    const QRgb mix = (back_.rgb() ^ savedPen.color().rgb()) & 0x00FFFFFF;
    cp_->setPen(QColor::fromRgb(mix));
    cp_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const VAlign savedV = vAlign_;
    vAlign_ = VAlign::Bottom;
    textAt(MapPt(p), txt, angle);
    vAlign_ = savedV;
    cp_->setCompositionMode(savedMode);
    cp_->setPen(savedPen);
    cp_->setFont(saved);
}

// fs is a percentage of the current font size. It measures with the substituted font and text that
// textAt draws with, so the size agrees with the output.
QSize TGrafix::TextSize(const QString& txt, int fs)
{
    const QFont saved = cp_->font();
    ScaleFont(fs);
    const QFontMetrics fm(DrawingFont(cp_->font()));
    const QSize s(fm.horizontalAdvance(DrawingText(cp_->font().family(), txt)), fm.height());
    cp_->setFont(saved);
    return s;
}

// Bounds of text with several lines: the widest line by the number of lines times the tallest. The
// point lies at the foot of the first line, so two lines of height 12 at y = 100 reach from 88 to
// 112. An empty text still counts as one line.
Rect TGrafix::TextRect(QPoint p, const QString& txt, int fs)
{
    QString t = txt;
    t.remove(QLatin1Char('\r'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    int width = 0;
    int lineHeight = 0;
    for (const QString& line : lines) {
        const QSize s = TextSize(line, fs);
        width = std::max(width, s.width());
        lineHeight = std::max(lineHeight, s.height());
    }
    // Gives the rectangle a usable height when none of the lines yielded one.
    if (lineHeight == 0)
        lineHeight = TextSize(QStringLiteral("A"), fs).height();
    return Rect{0, 0, width, int(lines.size()) * lineHeight}.Offset(p.x(), p.y() - lineHeight);
}

} // namespace rz
