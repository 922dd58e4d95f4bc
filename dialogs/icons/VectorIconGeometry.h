#pragma once
// The geometry of the vector icon editor without widgets: element boxes, the
// selection frame and its handles, resizing by a handle, curve segments,
// node snapping and the zoom of the drawing area. All in icon units.
#include "model/CircuitContext.h"
#include "model/Icon.h"

#include <QSize>

#include <array>
#include <span>

namespace rz {

// Side of a handle square: Round(6 / zf), or 1 when that is below 2.
int VectorHandleSize(double zf);
// (min x, min y, max x, max y), one wider or higher when flat.
Rect VectorPointsBox(std::span<const QPoint> pts);
// The box of a shape; a rectangle or ellipse with one point gets P2 = P1.
Rect VectorShapeBox(TIconShape& s);
// The box of a text of extent `extent` (at 100 %), centred on its position.
Rect VectorTextBox(const TIconText& t, QSize extent, int d);

// The union of boxes, starting from the empty (20000, 20000, -20000, -20000).
Rect VectorSelectionFrame(std::span<const Rect> boxes);
// Centres of the handles 1..8 (index 0..7).
std::array<QPoint, 8> VectorHandleCentres(const Rect& fr, int d);
// The handle (1..8) whose d x d square holds p, else 0.
int VectorHandleAt(const Rect& fr, int d, QPoint p);

// Where a coordinate point (p0 at the press) goes while handle `handle`
// (1..8) is at `pointer`, the frame being `frame0` at the press. Coordinates
// the handle does not move keep their value.
QPoint VectorResizePoint(int handle, const Rect& frame0, QPoint pointer, QPoint p0);

// Points a - 2 and a - 1 of a curve whose last anchor a was placed at q;
// g is the previous anchor.
void VectorFinishCurveSegment(TIconShape& s, int a, QPoint g, QPoint q);

// P1 to the 10-unit grid toward zero, P2 moved by the same amount.
void VectorSnapNodeConn(TIconShape& s);
// 10 x Round(v / 10 + 0.01): where a new node connection starts.
int VectorNodeGrid(int v);

// The drawing area: 10 x Round(zf x 2048 / 10) pixels square.
int VectorAreaSize(double zf);
QString VectorZoomText(double zf);
inline constexpr double kVectorZoomMin = 0.25;
inline constexpr double kVectorZoomMax = 32;
double VectorZoomIn(double zf);
double VectorZoomOut(double zf);

// Building a curve press by press: anchors at points 1, 4, 7 ...
class VectorCurveBuilder {
public:
    explicit VectorCurveBuilder(TIconShape& s) : s_(s) {}
    void start(QPoint p);
    // A further press; true when the curve is finished (a button other
    // than the left one).
    bool press(QPoint q, bool left);
    int placed() const { return pn_; }

private:
    void add(QPoint p);
    TIconShape& s_;
    int pn_ = 0;
    QPoint g_;
};

} // namespace rz
