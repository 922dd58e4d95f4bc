#include "services/gui/FileImages.h"

#include <QPainter>
#include <QPolygon>

#include <array>

namespace rz {

namespace {

struct Look {
    QRgb band;   // the colour strip that tells the families apart
    int lines;   // ruled lines of "text" on the page
};

const std::array<Look, kFileImageCount> kLooks = {{
    {0xFFFFFFFF, 0},  // no extension: a blank page
    {0xFF808080, 5},  // text
    {0xFF0000C0, 3},  // engine files
    {0xFF008000, 0},  // plot files (a curve instead of lines)
    {0xFFC00000, 2},  // PDF
    {0xFF2050C0, 4},  // documents
    {0xFF107030, 0},  // spreadsheets (a grid instead of lines)
    {0xFF8040A0, 4},  // rich text
    {0xFFE07000, 2},  // web pages
    {0xFF606060, 1},  // any other file
}};

} // namespace

QImage FileImage(int index)
{
    if (index < 0 || index >= kFileImageCount)
        return {};
    QImage img(kFileImageSize, kFileImageSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // A page with a folded top-right corner.
    const QPolygon page({{5, 1}, {18, 1}, {23, 6}, {23, 26}, {5, 26}});
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(250, 250, 250));
    p.drawPolygon(page);
    p.drawPolyline(QPolygon({{18, 1}, {18, 6}, {23, 6}}));
    const Look& look = kLooks[size_t(index)];
    p.setPen(QColor(look.band));
    for (int i = 0; i < look.lines; ++i)
        p.drawLine(8, 9 + 3 * i, 20, 9 + 3 * i);
    if (index == 3) {
        p.drawPolyline(QPolygon({{7, 16}, {10, 10}, {13, 16}, {16, 21}, {19, 16}, {21, 12}}));
    } else if (index == 6) {
        for (int x = 8; x <= 20; x += 4)
            p.drawLine(x, 9, x, 21);
        for (int y = 9; y <= 21; y += 4)
            p.drawLine(8, y, 20, y);
    }
    if (index != 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(look.band));
        p.drawRect(6, 22, 17, 4);
    }
    return img;
}

int FileImageIndexOfExtension(const QString& ext)
{
    const QString e = ext.toUpper();
    if (e.isEmpty() || e == QLatin1String("."))
        return 0;
    struct Entry {
        const char* ext;
        int image;
    };
    static const Entry kTable[] = {
        {".TXT", 1}, {".ZOD", 2}, {".DAT", 2},  {".PCH", 2}, {".LIB", 2}, {".LIS", 2},  {".PL4", 3},
        {".PDF", 4}, {".DOC", 5}, {".DOCX", 5}, {".XLS", 6}, {".RTF", 7}, {".HTM", 8}, {".HTML", 8},
        {".ZIP", 0},
    };
    for (const Entry& en : kTable)
        if (e == QLatin1String(en.ext))
            return en.image;
    return 9;
}

} // namespace rz
