#include "services/PictureSize.h"
#include "services/gui/PictureImage.h"
#include "services/gui/QtDrawTypes.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>

#include <gtest/gtest.h>

namespace picture_size_gui_test {

using namespace rz;

namespace {

QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format)) << format;
    return bytes;
}

// A 5 by 3 GIF, written out by hand (the decoder reads GIF, none writes it).
QByteArray tinyGif()
{
    static const char bytes[] = "GIF89a\x05\x00\x03\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                ",\x00\x00\x00\x00\x05\x00\x03\x00\x00\x02\x03\x84\x8f\x59\x00;";
    return QByteArray(bytes, sizeof bytes - 1);
}

} // namespace

// The header read gives the size the decoder gives, for every format a
// picture may hold, whatever kind its record names.
TEST(PictureSize, HeaderSizeIsTheDecodedSize)
{
    QImage img(37, 11, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 90));
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::red);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"PNG", encoded(img, "PNG")},       {"BMP", encoded(img, "BMP")},
        {"BMP 8-bit", encoded(img.convertToFormat(QImage::Format_Indexed8), "BMP")},
        {"JPEG", encoded(img, "JPEG")},     {"ICO", encoded(square, "ICO")},
        {"GIF", tinyGif()},
    };
    for (const Case& k : cases) {
        const QImage decoded = QImage::fromData(k.bytes);
        ASSERT_FALSE(decoded.isNull()) << k.name;
        EXPECT_EQ(EncodedImageSize(k.bytes), decoded.size()) << k.name;
        for (PictureKind kind : {PictureKind::Bitmap, PictureKind::Png, PictureKind::Icon}) {
            const Picture p{kind, k.bytes};
            EXPECT_EQ(PictureSize(p), decoded.size()) << k.name;
        }
    }
}

// Headers cut short, damaged or promising more than the decoder would take
// give no size, as the decoder gives no image.
TEST(PictureSize, BadHeadersGiveNoSize)
{
    QImage img(37, 11, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QByteArray png = encoded(img, "PNG");
    const QByteArray bmp = encoded(img, "BMP");
    QByteArray hugePng = png;
    hugePng[16] = char(0x7F);  // width 0x7F000025
    QByteArray noIhdr = png;
    noIhdr[12] = 'X';
    const QByteArray cases[] = {png.left(20), bmp.left(17), noIhdr, hugePng, QByteArray("\xFF\xD8\xFF\xD9", 4),
                                QByteArray("\x00\x00\x01\x00\x01\x00", 6), tinyGif().left(8), QByteArray()};
    int i = 0;
    for (const QByteArray& bytes : cases) {
        EXPECT_TRUE(EncodedImageSize(bytes).isEmpty()) << i;
        EXPECT_TRUE(QImage::fromData(bytes).isNull()) << i;
        ++i;
    }
    // A metafile goes by its own header, not by the image formats.
    EXPECT_TRUE(PictureSize(Picture{PictureKind::Metafile, png}).isEmpty());
}

// The model's colours and fonts pass through the painter's kinds unchanged,
// and the chart block's ARGB words keep every byte.
TEST(QtDrawTypes, ValuesSurviveTheRoundTrip)
{
    for (const Rgba c : {Rgba(0, 0, 0), Rgba(1, 2, 3, 4), Rgba(255, 255, 255), Rgba(0xD9, 0xE4, 0xED, 0x80)}) {
        EXPECT_EQ(FromQColor(ToQColor(c)), c);
        EXPECT_EQ(Rgba::FromArgb(ToQColor(c).rgba()), c);
        EXPECT_EQ(ToQColor(c).rgba(), c.Argb());
        EXPECT_EQ(Rgba::FromRef(c.Ref()), Rgba(c.r, c.g, c.b));
    }
    EXPECT_EQ(FromQColor(QColor()).Argb(), QColor().rgba());

    FontSpec pixels(QStringLiteral("Courier New"));
    pixels.SetPixelSize(13);
    pixels.Italic = pixels.StrikeOut = true;
    FontSpec points(QStringLiteral("Arial"), 10);
    points.Bold = points.Underline = true;
    for (const FontSpec& f : {pixels, points})
        EXPECT_EQ(FromQFont(ToQFont(f)), f) << f.Family.toStdString();
    // The default font stays the painter's default.
    EXPECT_EQ(ToQFont(FontSpec()), QFont());
}

} // namespace picture_size_gui_test
