/*
 * Measures a drawing by letting a painter run on an engine that has no pixels and just widens one
 * rectangle. The painter reports pen, brush and transform changes to updateState before the shapes
 * they apply to, and the engine keeps them for use there. Paths and polygons are padded by the pen
 * and then mapped to device coordinates; images are mapped as they are. The rectangle is not reset
 * by begin, so a second painter on the same device adds to the first one's result.
 */
#include "editor/gui/DrawnBounds.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

namespace rz {

// Everything reaches the engine untransformed with the painter's state; text
// and the other primitives it has no code of its own for come as paths.
class DrawnBounds::Engine : public QPaintEngine {
public:
    Engine() : QPaintEngine(PrimitiveTransform | PainterPaths | PixmapTransform | AlphaBlend | Antialiasing) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags f = state.state();
        // Members without a dirty flag keep their earlier value, since the state object vouches
        // for the flagged ones alone.
        if (f & DirtyTransform)
            transform_ = state.transform();
        if (f & DirtyPen)
            pen_ = state.pen();
        if (f & DirtyBrush)
            brush_ = state.brush();
    }

    void drawPath(const QPainterPath& path) override { add(path, brush_.style() != Qt::NoBrush); }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon;
        polygon.reserve(count);
        for (int i = 0; i < count; ++i)
            polygon.append(points[i]);
        QPainterPath path;
        path.addPolygon(polygon);
        // A polyline stays open and counts as unfilled even with a brush set, so without a pen it
        // adds nothing.
        if (mode != PolylineMode)
            path.closeSubpath();
        add(path, mode != PolylineMode && brush_.style() != Qt::NoBrush);
    }

    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { unite(transform_.mapRect(r)); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        unite(transform_.mapRect(r));
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { unite(transform_.mapRect(r)); }

    QRectF bounds;

private:
    void add(const QPainterPath& path, bool filled)
    {
        // Padding comes before the mapping, so the pen grows with the transform: a shape from 10
        // to 20 with a pen of 4 becomes 8 to 22, and at a scale of 2 it ends as 16 to 44.
        QRectF r = path.boundingRect();
        // A stroke reaches half the pen's width past the line; a cosmetic
        // pen (width 0) a unit.
        if (pen_.style() != Qt::NoPen) {
            const double half = std::max(pen_.widthF(), 1.0) / 2;
            r.adjust(-half, -half, half, half);
        } else if (!filled) {
            return;
        }
        unite(transform_.mapRect(r));
    }
    void unite(const QRectF& r) { bounds = bounds.isNull() ? r : bounds.united(r); }

    QTransform transform_;
    QPen pen_;
    QBrush brush_;
};

DrawnBounds::DrawnBounds(int dpi) : engine_(std::make_unique<Engine>()), dpi_(dpi) {}

DrawnBounds::~DrawnBounds() = default;

QPaintEngine* DrawnBounds::paintEngine() const { return engine_.get(); }

QRectF DrawnBounds::Bounds() const { return engine_->bounds; }

int DrawnBounds::metric(PaintDeviceMetric m) const
{
    // No clip of its own: drawing anywhere is measured.
    constexpr int kExtent = 1 << 24;
    switch (m) {
    case PdmWidth:
    case PdmHeight: return kExtent;
    case PdmWidthMM:
    case PdmHeightMM: return int(kExtent * 25.4 / dpi_);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDepth: return 32;
    case PdmNumColors: return 0x7fffffff;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
    }
}

} // namespace rz
