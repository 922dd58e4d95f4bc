/*
 * Converts between the circuit's virtual coordinates and screen pixels, and keeps the visible
 * rectangle inside the drawing area. A new circuit size or zoom factor goes through
 * UpdateDrawingArea, which fits the rectangle and then works out the matching scroll position.
 * Scrolling by the user comes in the other way, through ScrolledTo. Both sides meet in
 * lastScroll_, the pixel position that view_ was last matched to.
 */
#include "editor/CircuitView.h"

#include "editor/Grafix.h"
#include "model/RoundEven.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {
// The default rounding mode takes halves to the even neighbour.
} // namespace

// A size of 100 percent gives 10000 virtual units a side.
int CircuitView::VirtualSize() const { return roundEven(circuitSize_ * 10000.0 / 100.0); }

// Rounded to a multiple of ten pixels: size 100 at zoom 0.3333 gives 333.3, then 333, then 3330.
int CircuitView::DrawAreaSide() const { return roundEven(circuitSize_ * zoom_ * 10000.0 / 1000.0) * 10; }

int CircuitView::ToVirtual(int px) const
{
    const int a = DrawAreaSide();
    // At size 100 and zoom 2 the area is 20000 pixels for 10000 units, so 25 pixels give 12.5,
    // rounded to the even 12. An area of 0 would divide by zero, so px is returned unchanged.
    return a == 0 ? px : roundEven(double(VirtualSize()) / a * px);
}

int CircuitView::ToPixels(int v) const
{
    const int s = VirtualSize();
    return s == 0 ? v : roundEven(double(DrawAreaSide()) / s * v);
}

QPoint CircuitView::ViewHalfSize() const
{
    const QPoint v = ToVirtual(QPoint(client_.width(), client_.height()));
    return {v.x() / 2, v.y() / 2};
}

QPoint CircuitView::ViewCentre() const { return QPoint(view_.Left, view_.Top) + ViewHalfSize(); }

void CircuitView::SetCircuitSize(int percent)
{
    circuitSize_ = percent;
    UpdateDrawingArea();
}

void CircuitView::SetZoomPercent(int percent)
{
    if (percent > 0)
        SetZoomFactor(percent / 100.0);
}

void CircuitView::SetZoomFactor(double factor)
{
    if (factor <= 0)
        return;
    zoom_ = factor;
    UpdateDrawingArea();
}

void CircuitView::ZoomIn()
{
    // Only zoom_ changes here; the view rectangle is fitted to it when UpdateDrawingArea runs. A
    // step from 5.5 would reach 6.6, so the limit is taken instead.
    if (zoom_ < 6) {
        zoom_ *= 1.2;
        if (zoom_ > 6)
            zoom_ = kZoomInLimit;
    }
}

void CircuitView::ZoomOut()
{
    if (zoom_ > 0.25) {
        zoom_ /= 1.2;
        if (zoom_ < 0.25)
            zoom_ = kZoomOutLimit;
    }
}

int CircuitView::RoundedZoomPercent() const { return roundEven(zoom_ * 100); }

QPoint CircuitView::ScrollToView(const Rect& r)
{
    // Only the position is taken from r; the view keeps its width and height.
    view_ = view_.Offset(r.Left - view_.Left, r.Top - view_.Top);
    lastScroll_ = ToPixels(QPoint(r.Left, r.Top));
    return lastScroll_;
}

bool CircuitView::SetViewRect(const Rect& r)
{
    if (r == view_)
        return false;
    ScrollToView(r);
    // ScrollToView has moved the old rectangle without resizing it, so the new size is set here.
    view_ = r;
    return true;
}

void CircuitView::ClampViewRect(bool keepCentre)
{
    const QPoint size = ToVirtual(QPoint(client_.width(), client_.height()));
    Rect v;
    if (keepCentre) {
        const QPoint c((view_.Left + view_.Right) / 2, (view_.Top + view_.Bottom) / 2);
        v = TGrafix::CenterRect(c, size.x(), size.y());
    } else {
        v = Rect{view_.Left, view_.Top, view_.Left + size.x(), view_.Top + size.y()};
    }
    const int s = VirtualSize();
    // The rectangle is shifted, not cut: with 10000 units, a view from 9500 to 10500 becomes 9000
    // to 10000.
    if (v.Left < 0)
        v = v.Offset(-v.Left, 0);
    else if (s < v.Right)
        v = v.Offset(s - v.Right, 0);
    if (v.Top < 0)
        v = v.Offset(0, -v.Top);
    else if (s < v.Bottom)
        v = v.Offset(0, s - v.Bottom);
    // A viewport wider than the whole area would otherwise start left of 0,
    // where no scroll position can show it.
    v.Left = std::max(v.Left, 0);
    v.Top = std::max(v.Top, 0);
    // Only a view larger than the area is cut: 0 to 12000 becomes 0 to 10000.
    v.Right = std::min(v.Right, s);
    v.Bottom = std::min(v.Bottom, s);
    view_ = v;
}

bool CircuitView::ScrolledTo(QPoint p)
{
    // The position ScrollToView stored comes back here unchanged when the scroll bars report it,
    // and must not move the view again.
    if (p == lastScroll_)
        return false;
    const QPoint d = p - lastScroll_;
    // The shift is in pixels, so the edges are converted, moved and converted back; at size 100
    // and zoom 2, 40 pixels move the view by 20 units.
    Rect px{ToPixels(view_.Left), ToPixels(view_.Top), ToPixels(view_.Right), ToPixels(view_.Bottom)};
    px = px.Offset(d);
    view_ = {ToVirtual(px.Left), ToVirtual(px.Top), ToVirtual(px.Right), ToVirtual(px.Bottom)};
    lastScroll_ = p;
    return true;
}

void CircuitView::UpdateDrawingArea()
{
    // Clamping comes first, because the scroll position must be taken from the fitted rectangle at
    // the new scale.
    ClampViewRect(true);
    ScrollToView(view_);
}

void CircuitView::CentreOn(QPoint c)
{
    const QPoint tl = c - ViewHalfSize();
    // The view is not clamped here, so a centre near the border can put its corner below 0.
    ScrollToView(Rect{tl.x(), tl.y(), tl.x() + view_.Width(), tl.y() + view_.Height()});
}

} // namespace rz
