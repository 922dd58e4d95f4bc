/*
 * Finds a picture's width and height from bytes at fixed header offsets. PictureSize sends
 * metafiles to MetafileHeaderSize and other graphics to EncodedImageSize, which picks a reader by
 * the leading bytes. The readers test the length before they read, and an empty QSize stands for
 * unknown, cut short or out of range alike. Image sizes pass through checked; metafile sizes are
 * in the header's own units, not pixels, and do not.
 */
#include "services/PictureSize.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rz {

namespace {

// The decoder refuses images above this many bytes of pixels, so a header
// that promises more is a picture that will not be drawn.
constexpr int64_t kMaxPixelBytes = int64_t(256) << 20;

// These four build numbers byte by byte, so neither alignment nor the machine's byte order
// matters. The caller must have checked that the 2 or 4 bytes exist.
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
uint32_t le16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t le32(const uint8_t* p) { return le16(p + 2) << 16 | le16(p); }

// Counts four bytes a pixel, so the limit is 67108864 pixels: 8192 x 8192 passes, 8193 x 8192 does
// not. The sides are bounded first, which keeps the 64-bit product from overflowing.
QSize checked(int64_t w, int64_t h)
{
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX || w * h > kMaxPixelBytes / 4)
        return {};
    return {int(w), int(h)};
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

QSize pngSize(const uint8_t* d, size_t n)
{
    // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height
    // (4). The callers have already compared the signature.
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return {};
    return checked(be32(d + 16), be32(d + 20));
}

// The information header of a device-independent bitmap at d; the height of
// an icon's bitmap counts its mask as well.
QSize dibSize(const uint8_t* d, size_t n, bool icon)
{
    if (n < 4)
        return {};
    const uint32_t header = le32(d);
    int64_t w = 0, h = 0;
    // The 12-byte header has 16-bit sides; the longer ones have signed 32-bit sides.
    if (header == 12) {
        if (n < 8)
            return {};
        w = le16(d + 4);
        h = le16(d + 6);
    } else {
        if (header < 16 || n < 12)
            return {};
        w = int32_t(le32(d + 4));
        h = int32_t(le32(d + 8));
    }
    // A negative height marks rows stored from the top down. The value is 64-bit, so even the
    // lowest 32-bit number has an absolute value.
    h = std::llabs(h);
    return checked(w, icon ? h / 2 : h);
}

QSize icoSize(const uint8_t* d, size_t n)
{
    // 22 bytes are the 6-byte directory and its first 16-byte entry; the count at offset 4 must
    // not be zero.
    if (n < 22 || le16(d + 4) == 0)
        return {};
    const uint32_t size = le32(d + 14);
    const uint32_t at = le32(d + 18);
    // Must come before the subtraction below, which would wrap round if the offset lay past the
    // end.
    if (at >= n || size == 0)
        return {};
    const uint8_t* image = d + at;
    const size_t left = n - at;
    if (left >= 8 && std::memcmp(image, kPngSignature, 8) == 0)
        return pngSize(image, left);
    return dibSize(image, left, true);
}

QSize jpegSize(const uint8_t* d, size_t n)
{
    size_t at = 2;
    while (at + 4 <= n) {
        if (d[at] != 0xFF)
            return {};
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // These markers stand alone with no length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)  // image end or scan before any frame
            return {};
        const uint32_t length = be16(d + at + 2);
        if (length < 2)
            return {};
        // C4, C8 and CC lie in the frame range but are not frame headers, so they hold no size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > n)
                return {};
            // The height is stored before the width, hence the swapped offsets.
            return checked(be16(d + at + 7), be16(d + at + 5));
        }
        // The length counts its own two bytes but not the marker: a segment of length 16 at offset
        // 2 leads to 20. The minimum of 2 above keeps each step moving forward.
        at += 2 + length;
    }
    return {};
}

} // namespace

QSize EncodedImageSize(const QByteArray& data)
{
    const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
    const size_t n = size_t(data.size());
    if (n >= 8 && std::memcmp(d, kPngSignature, 8) == 0)
        return pngSize(d, n);
    // 18 bytes are the 14-byte file header, skipped here, and the 4-byte header size that dibSize
    // reads first.
    if (n >= 18 && d[0] == 'B' && d[1] == 'M')
        return dibSize(d + 14, n - 14, false);
    if (n >= 6 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0)
        return icoSize(d, n);
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8)
        return jpegSize(d, n);
    if (n >= 10 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return checked(le16(d + 6), le16(d + 8));
    return {};
}

QSize PictureSize(const Picture& picture)
{
    if (!picture.hasGraphic())
        return {};
    if (picture.kind == PictureKind::Metafile)
        return MetafileHeaderSize(picture.data);
    return EncodedImageSize(picture.data);
}

QSize MetafileHeaderSize(const QByteArray& data)
{
    const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
    const size_t n = size_t(data.size());
    // Placeable metafile: key, handle, then the bounding box.
    if (n >= 14 && le32(d) == 0x9AC6CDD7u) {
        // The corners are signed: a left of -100 and a right of 300 give 400.
        const int w = int16_t(le16(d + 10)) - int16_t(le16(d + 6));
        const int h = int16_t(le16(d + 12)) - int16_t(le16(d + 8));
        if (w > 0 && h > 0)
            return {w, h};
    }
    // Enhanced metafile: the header record, its bounds, then its frame.
    if (n >= 44 && le32(d) == 1 && std::memcmp(d + 40, " EMF", 4) == 0) {
        // Subtracts in 64 bits, as two 32-bit edges can lie further apart than an int holds.
        const int64_t w = int64_t(int32_t(le32(d + 32))) - int32_t(le32(d + 24));
        const int64_t h = int64_t(int32_t(le32(d + 36))) - int32_t(le32(d + 28));
        if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX)
            return {int(w), int(h)};
    }
    return {};
}

} // namespace rz
