#pragma once
// The view arithmetic of a circuit window: the square circuit area in virtual
// units, the square drawing area in pixels that follows the circuit size and
// the zoom, the view rectangle and the scroll position. It knows nothing of
// widgets, so the window only feeds it the viewport size and scroll values.
#include "model/CircuitContext.h"

#include <QPoint>
#include <QSize>

namespace rz {

class CircuitView {
public:
    // Zoom In stops here (shown as 619 %), Zoom Out here (28 %).
    static constexpr double kZoomInLimit = 6.191736422;
    static constexpr double kZoomOutLimit = 0.27908165;

    int CircuitSize() const { return circuitSize_; }
    double ZoomFactor() const { return zoom_; }
    // Side of the circuit area in virtual units (10000 at 100 %).
    int VirtualSize() const;
    // Side of the drawing area in pixels, a multiple of 10.
    int DrawAreaSide() const;
    Rect DrawArea() const { return {0, 0, DrawAreaSide(), DrawAreaSide()}; }

    Rect ViewRect() const { return view_; }
    QPoint LastScrollPos() const { return lastScroll_; }
    // The viewport's size in pixels (the window sets it on every resize).
    void SetClientSize(QSize s) { client_ = s; }
    QSize ClientSize() const { return client_; }

    // Pixels of the drawing area to virtual units and back, as the drawing
    // context maps them (halves to the even neighbour).
    int ToVirtual(int px) const;
    int ToPixels(int v) const;
    QPoint ToVirtual(QPoint p) const { return {ToVirtual(p.x()), ToVirtual(p.y())}; }
    QPoint ToPixels(QPoint p) const { return {ToPixels(p.x()), ToPixels(p.y())}; }

    QPoint ViewHalfSize() const;
    QPoint ViewCentre() const;

    // Changes the circuit size and lays the drawing area out again.
    void SetCircuitSize(int percent);
    // Nothing for percent <= 0; otherwise the factor is percent / 100.
    void SetZoomPercent(int percent);
    // The factor outright (an undo step's or the wheel's); nothing for <= 0.
    void SetZoomFactor(double factor);
    // One step by 1.2 within the limits; only the factor changes. The main
    // window shows RoundedZoomPercent and applies it back, so every step
    // ends on a whole percentage.
    void ZoomIn();
    void ZoomOut();
    int RoundedZoomPercent() const;

    // Moves the view's top-left to r's, keeping its size; the scroll
    // position becomes that corner in pixels, which it returns.
    QPoint ScrollToView(const Rect& r);
    // The view rectangle becomes r outright; false when it already was.
    bool SetViewRect(const Rect& r);
    // The viewport's extent in virtual units, centred on the view's centre or
    // placed at its top-left, then pushed back inside the circuit area.
    void ClampViewRect(bool keepCentre);
    // The scroll bars moved to p: the view follows by the same pixel shift.
    // False when p is the last position.
    bool ScrolledTo(QPoint p);
    // After a change of size or zoom: clamp around the centre and scroll.
    void UpdateDrawingArea();
    // Scrolls so that c (virtual) is in the middle of the view.
    void CentreOn(QPoint c);

private:
    int circuitSize_ = 100;
    double zoom_ = 1.0;
    Rect view_;
    QPoint lastScroll_;
    QSize client_;
};

} // namespace rz
