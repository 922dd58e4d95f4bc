#pragma once
// A paint device that draws nothing and measures everything drawn on it:
// lines with their pens' widths, filled shapes, text glyph by glyph, images,
// each through the painter's transform. Pictures of a part of the circuit
// take their frame from it, so nothing drawn past the objects' own bounds
// (a node's ground sign, a caption, an arrow head) is cut off.
#include <QPaintDevice>

#include <memory>

namespace rz {

class DrawnBounds : public QPaintDevice {
public:
    // `dpi`: the resolution of the device the drawing is meant for, which
    // sizes text given in points.
    explicit DrawnBounds(int dpi);
    ~DrawnBounds() override;
    DrawnBounds(const DrawnBounds&) = delete;
    DrawnBounds& operator=(const DrawnBounds&) = delete;

    QPaintEngine* paintEngine() const override;
    // What was drawn, in device coordinates; empty when nothing was.
    QRectF Bounds() const;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
    int dpi_;
};

} // namespace rz
