/*
 * Turns stored picture bytes into a QImage and back, draws file icons and caches decoded images.
 * The cache decodes a picture through DecodePicture when it first meets it, and makes the keyed
 * copy through WithTransparentKey only once a caller asks for it. FileIconPicture paints on top of
 * FileImage's page and resets the bottom-left pixel, which is where WithTransparentKey later takes
 * its key from.
 */
#include "services/gui/PictureImage.h"

#include "services/gui/FileImages.h"
#include "services/gui/QtDrawTypes.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QIODevice>
#include <QPainter>
#include <QRect>

namespace rz {

namespace {

// A surface draws a few hundred pictures at most; past this the cache starts
// afresh rather than keep the bytes of pictures long deleted.
constexpr size_t kMaxCachedPictures = 256;

} // namespace

QImage DecodePicture(const Picture& picture)
{
    QImage img;
    const char* format = nullptr;
    switch (picture.kind) {
    case PictureKind::Bitmap: format = "BMP"; break;
    case PictureKind::Icon: format = "ICO"; break;
    case PictureKind::Png: format = "PNG"; break;
    case PictureKind::Metafile: return img; // no decoder for metafiles on this platform
    }
    img.loadFromData(picture.data, format);
    return img;
}

Picture EncodePicture(const QImage& image, PictureKind kind)
{
    Picture out;
    // Icon and Metafile requests become Bitmap, so the stored kind matches the bytes written
    // below.
    out.kind = kind == PictureKind::Png ? PictureKind::Png : PictureKind::Bitmap;
    QBuffer buf(&out.data);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, out.kind == PictureKind::Png ? "PNG" : "BMP");
    return out;
}

QImage WithTransparentKey(const QImage& img)
{
    if (img.isNull() || img.hasAlphaChannel())
        return img;
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    // Copied before the loop, because the loop clears this pixel too.
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return out;
}

Picture FileIconPicture(const QString& extension)
{
    QImage icon(kFileImageSize, kFileImageSize, QImage::Format_RGB32);
    icon.fill(Qt::white);
    const QString ext = extension.toUpper();
    QPainter p(&icon);
    p.drawImage(0, 0, FileImage(FileImageIndexOfExtension(ext)));
    if (ext == QLatin1String(".ZIP")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 0, 0));
        p.drawRoundedRect(QRect(0, 14, 28, 14), 1, 1);
        QFont f(QStringLiteral("Calibri"));
        f.setBold(true);
        f.setPixelSize(11);
        p.setFont(DrawingFont(f));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 14, 28, 14), Qt::AlignHCenter | Qt::AlignTop, ext.mid(1));
    }
    p.end();
    // The ZIP band reaches down to this corner at (0, 27), so the pixel is made white again; a
    // dark red key would leave the white background standing.
    icon.setPixel(0, kFileImageSize - 1, qRgb(255, 255, 255));
    return EncodePicture(icon, PictureKind::Bitmap);
}

const QImage& PictureImageCache::Image(const Picture& picture, bool transparentKey)
{
    const char* key = picture.data.constData();
    auto it = entries_.find(key);
    // The entry's copy shares the caller's storage, so a caller that edits its bytes detaches to a
    // new address and misses here. An entry of another size or kind is erased first, since emplace
    // would keep the old one.
    if (it == entries_.end() || it->second.bytes.size() != picture.data.size() || it->second.kind != picture.kind) {
        if (it != entries_.end())
            entries_.erase(it);
        // With 256 entries held, the next miss empties the map. References returned earlier then
        // dangle, so a result must be used or copied before the next call.
        if (entries_.size() >= kMaxCachedPictures)
            entries_.clear();
        Entry e{picture.data, picture.kind, DecodePicture(picture), {}, false};
        it = entries_.emplace(key, std::move(e)).first;
    }
    Entry& e = it->second;
    if (!transparentKey)
        return e.plain;
    // The flag, not a null test on keyed, marks the work as done, so an undecodable picture is not
    // processed again.
    if (!e.hasKeyed) {
        e.keyed = WithTransparentKey(e.plain);
        e.hasKeyed = true;
    }
    return e.keyed;
}

} // namespace rz
