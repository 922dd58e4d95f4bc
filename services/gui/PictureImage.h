#pragma once
// Stored pictures as images: decoding for drawing, encoding of a new
// picture, the transparent key, and the icons of attached files.
#include "services/StreamHelpers.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <unordered_map>

namespace rz {

// The decoded image; a null image when the data cannot be decoded (metafiles).
QImage DecodePicture(const Picture& picture);
// A picture of the image as a BMP file, or as a PNG file for kind Png.
Picture EncodePicture(const QImage& image, PictureKind kind);

// A transparent picture leaves out every pixel of its bottom-left pixel's
// colour; an image with its own alpha channel stays as it is.
QImage WithTransparentKey(const QImage& img);

// The 28 by 28 icon, on white, of an attached file with this extension (with
// its dot, any case; empty for none), as a bitmap picture whose bottom-left
// pixel is white, the key colour that leaves its background out.
Picture FileIconPicture(const QString& extension);

// Decoded pictures of one drawing surface, each decoded again only when its
// bytes change. Keyed by the bytes' storage, which each entry keeps alive, so
// a key is never reused while it is cached.
class PictureImageCache {
public:
    // The image to draw (keyed when asked); null when it cannot be decoded.
    const QImage& Image(const Picture& picture, bool transparentKey);

private:
    struct Entry {
        QByteArray bytes;
        PictureKind kind;
        QImage plain;
        QImage keyed;
        bool hasKeyed = false;
    };
    std::unordered_map<const char*, Entry> entries_;
};

} // namespace rz
