/*
 * Runs a painter against an engine that turns its calls into rectangles and joins them into
 * Extent. Pen and transform are read from the painter's live state inside add, which pads stroked
 * shapes, maps the result to device coordinates and unites it. Images and text skip the padding.
 * Extent lasts as long as the device, so drawing with a second painter widens the same rectangle.
 */
#include "editor/gui/DrawnExtent.h"

#include <QLineF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QTransform>

#include <algorithm>

namespace rz {

// Each call adds the device rectangle it would touch; the pen's half width
// goes round lines and outlines, as a painter strokes them.
class DrawnExtentEngine : public QPaintEngine {
public:
    // Claiming every feature keeps the painter from emulating transforms or fills itself, so
    // shapes arrive in its own coordinates and add has to map them.
    DrawnExtentEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QRectF Extent;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawPath(const QPainterPath& path) override { add(path.controlPointRect(), true); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override { addPoints(points, count); }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(QRectF(lines[i].p1(), lines[i].p2()).normalized(), true);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(rects[i].normalized(), true);
    }
    void drawEllipse(const QRectF& r) override { add(r.normalized(), true); }
    void drawPoints(const QPointF* points, int count) override { addPoints(points, count); }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { add(r, false); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { add(r, false); }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { add(r, false); }
    void drawTextItem(const QPointF& p, const QTextItem& text) override
    {
        // p is the left end of the baseline: with y 100, ascent 12 and descent 3 the rectangle
        // runs from 88 to 103.
        add(QRectF(p.x(), p.y() - text.ascent(), text.width(), text.ascent() + text.descent()), false);
    }

private:
    void addPoints(const QPointF* points, int count)
    {
        if (count <= 0)
            return;
        QRectF r(points[0], QSizeF(0, 0));
        for (int i = 1; i < count; ++i)
            r = r.united(QRectF(points[i], QSizeF(0, 0)));
        add(r, true);
    }
    void add(QRectF r, bool stroked)
    {
        // Without a pen the shape still counts, unpadded; a pen of width 0 is padded by half a
        // unit.
        if (stroked && state && state->pen().style() != Qt::NoPen) {
            const double half = std::max(state->pen().widthF(), 1.0) / 2;
            r.adjust(-half, -half, half, half);
        }
        if (state)
            r = state->transform().mapRect(r);
        Extent = Extent.isNull() ? r : Extent.united(r);
    }
};

// The lower limit of 1 keeps the device from being empty and metric from dividing by 0.
DrawnExtent::DrawnExtent(int size, int dpi)
    : size_(std::max(size, 1)), dpi_(std::max(dpi, 1)), engine_(std::make_unique<DrawnExtentEngine>())
{
}

DrawnExtent::~DrawnExtent() = default;

QPaintEngine* DrawnExtent::paintEngine() const { return engine_.get(); }

QRectF DrawnExtent::extent() const { return engine_->Extent; }

int DrawnExtent::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth:
    case PdmHeight:
        return size_;
    case PdmWidthMM:
    case PdmHeightMM:
        return int(size_ * 25.4 / dpi_);
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi_;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return 0;
    }
}

} // namespace rz
