#pragma once
// The extent of what a painter draws, measured without drawing a pixel: a
// picture's frame must take the node dot on an icon's edge and the caption
// beside it, which no object's bounds include.

#include <QPaintDevice>
#include <QRectF>

#include <memory>

namespace rz {

class DrawnExtentEngine;

class DrawnExtent : public QPaintDevice {
public:
    // A device of `size` units a side whose fonts measure as at `dpi`.
    DrawnExtent(int size, int dpi);
    ~DrawnExtent() override;
    DrawnExtent(const DrawnExtent&) = delete;
    DrawnExtent& operator=(const DrawnExtent&) = delete;

    QPaintEngine* paintEngine() const override;
    // All that was painted, pens and text included; empty when nothing was.
    QRectF extent() const;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    int size_, dpi_;
    std::unique_ptr<DrawnExtentEngine> engine_;
};

} // namespace rz
