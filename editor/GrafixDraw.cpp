// The drawing context's blended shapes and turned pictures: the parts that
// work through an off-screen image rather than straight on the canvas.
#include "services/StreamHelpers.h"
#include "services/gui/PictureImage.h"
#include "services/gui/QtDrawTypes.h"
#include "editor/Grafix.h"
#include "model/RoundEven.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace rz {

namespace {


} // namespace

// Maps r to canvas pixels, paints the filled shape into an image of that size, blends the image
// onto the canvas, then strokes the outline directly. Fill and outline use the painter's current
// brush and pen; the brush is put back at the end.
void TGrafix::drawEx(const Rect& r, bool ellipse, int gradientStyle, QColor brushCol2, int transparency)
{
    const Rect m = MapRect(r).Normalized();
    // An empty rectangle draws nothing, not even its outline.
    if (m.IsEmpty())
        return;
    const int w = m.Width(), h = m.Height();
    // A transparent image keeps the canvas outside the shape as it was, so
    // an ellipse's corners need no copy of what lies under them.
    QImage bmp(w, h, QImage::Format_ARGB32_Premultiplied);
    // QImage memory starts uninitialised, so it must be cleared before painting.
    bmp.fill(Qt::transparent);
    {
        // The block ends this painter before the image it paints on is drawn to the canvas.
        QPainter bp(&bmp);
        bp.setRenderHints(cp_->renderHints());
        // The gradient fills the whole rectangle, so this clip is what gives it the ellipse's
        // form.
        if (ellipse) {
            QPainterPath clip;
            clip.addEllipse(QRectF(0, 0, w, h));
            bp.setClipPath(clip);
        }
        const QColor c1 = cp_->brush().color();
        if (gradientStyle == 1 || gradientStyle == 2) {
            QLinearGradient g(0, 0, gradientStyle == 1 ? w : 0, gradientStyle == 2 ? h : 0);
            g.setColorAt(0, c1);
            g.setColorAt(1, brushCol2);
            bp.fillRect(QRect(0, 0, w, h), g);
        } else {
            bp.setPen(cp_->pen());
            bp.setBrush(cp_->brush());
            // A one-pixel outline reaches one pixel past a QRect's size: for w = 10 the width 9
            // covers columns 0 to 9 and stays inside the image.
            const QRect inner(0, 0, std::max(w - 1, 0), std::max(h - 1, 0));
            if (ellipse)
                bp.drawEllipse(inner);
            else
                bp.drawRect(inner);
        }
    }
    cp_->save();
    // Transparency 0 gives opacity 1, 55 gives 200/255 and 255 leaves the fill invisible; values
    // out of range are clamped.
    cp_->setOpacity(std::clamp(255 - transparency, 0, 255) / 255.0);
    cp_->drawImage(QPoint(m.Left, m.Top), bmp);
    cp_->restore();

    // Drawn after the restore, the outline ignores transparency, and without a brush it leaves the
    // blended fill visible.
    const QBrush saved = cp_->brush();
    cp_->setBrush(Qt::NoBrush);
    const QRect outline(m.Left, m.Top, std::max(w - 1, 0), std::max(h - 1, 0));
    if (ellipse)
        cp_->drawEllipse(outline);
    else
        cp_->drawRect(outline);
    cp_->setBrush(saved);
}

void TGrafix::DrawRectEx(const Rect& r, int gradientStyle, Rgba brushCol2, int transparency)
{
    drawEx(r, false, gradientStyle, ToQColor(brushCol2), transparency);
}

void TGrafix::DrawEllipseEx(const Rect& r, int gradientStyle, Rgba brushCol2, int transparency)
{
    drawEx(r, true, gradientStyle, ToQColor(brushCol2), transparency);
}

void TGrafix::DrawRectEx(const Rect& r, int gradientStyle, QColor brushCol2, int transparency)
{
    drawEx(r, false, gradientStyle, brushCol2, transparency);
}

void TGrafix::DrawEllipseEx(const Rect& r, int gradientStyle, QColor brushCol2, int transparency)
{
    drawEx(r, true, gradientStyle, brushCol2, transparency);
}

// Walks the target pixels and looks up the source pixel for each, turning back about the centre,
// so the result has no holes.
QImage TGrafix::RotateBitmap(int angle, const QImage& bitmap)
{
    if (bitmap.isNull())
        return {};
    // Pixels are copied as whole bytes below, so packed ones are first widened to a byte each.
    QImage src = bitmap.depth() < 8 ? bitmap.convertToFormat(QImage::Format_Indexed8) : bitmap;
    if (src.depth() % 8 != 0)
        return src.copy();
    const int w = src.width(), h = src.height();
    // Angle 0 ends here; the 64-bit product cannot overflow.
    if (int64_t(std::max(w, h)) * std::abs(int64_t(angle)) <= 1)
        return src.copy();
    const double a = angle * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Size of the box around the turned image: 100 x 50 at 90 degrees gives 50 x 100.
    const int nw = std::abs(roundEven(h * s)) + std::abs(roundEven(w * c));
    const int nh = std::abs(roundEven(w * s)) + std::abs(roundEven(h * c));
    if (nw <= 0 || nh <= 0)
        return src.copy();
    QImage dst(nw, nh, src.format());
    if (dst.isNull())
        return src.copy();  // too large to allocate
    // Indexed pixels are copied as raw indexes, which mean the same colours only with the same
    // table.
    dst.setColorTable(src.colorTable());
    dst.setDotsPerMeterX(src.dotsPerMeterX());
    dst.setDotsPerMeterY(src.dotsPerMeterY());
    const int bpp = src.depth() / 8;
    const uchar* corner = src.constScanLine(h - 1);
    for (int j = 0; j < nh; ++j) {
        uchar* line = dst.scanLine(j);
        // Doubled distance from the centre, which keeps half-pixel centres whole: nh = 4 gives -3,
        // -1, 1, 3.
        const int k = 2 * j - nh + 1;
        for (int i = 0; i < nw; ++i) {
            const int l = 2 * i - nw + 1;
            // Truncating division: a source coordinate of -1 still lands on
            // the first pixel.
            const int x = (roundEven(l * c - k * s) + w - 1) / 2;
            // For a 2 x 1 source at 90 degrees, target row 0 has k = -1 and l = 0, so x = (1 + 1)
            // / 2 = 1 and y = 0: the right pixel moves to the top.
            const int y = (roundEven(l * s + k * c) + h - 1) / 2;
            const uchar* from = (x < 0 || x >= w || y < 0 || y >= h) ? corner : src.constScanLine(y) + x * bpp;
            std::memcpy(line + i * bpp, from, size_t(bpp));
        }
    }
    return dst;
}

// Decodes the picture, turns it and encodes it again in the same format; only the data is
// replaced, the kind stays.
void TGrafix::RotatePicture(Picture* picture, int angle)
{
    if (picture == nullptr || !picture->hasGraphic())
        return;
    const char* format = nullptr;
    if (picture->kind == PictureKind::Bitmap)
        format = "BMP";
    else if (picture->kind == PictureKind::Png)
        format = "PNG";
    else
        return;
    const QImage img = DecodePicture(*picture);
    if (img.isNull())
        return;
    const QImage turned = RotateBitmap(angle, img);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // A picture that cannot be written back keeps its old form whole.
    if (turned.save(&buf, format))
        picture->data = bytes;
}

} // namespace rz
