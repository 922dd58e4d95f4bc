/*
 * Converts colours and fonts between the model's types and Qt's, and measures a line with the
 * metrics of its drawing font.
 */
#include "services/gui/QtDrawTypes.h"

#include "services/FontMap.h"

#include <QFontMetrics>

namespace rz {

QColor ToQColor(Rgba c) { return QColor(c.r, c.g, c.b, c.a); }

Rgba FromQColor(const QColor& c)
{
    if (!c.isValid())
        return {};
    return Rgba::FromArgb(c.rgba());
}

QFont ToQFont(const FontSpec& f)
{
    QFont q = f.Family.isEmpty() ? QFont() : QFont(f.Family);
    // A pixel size wins over a point size; with neither above 0, QFont's default size stays.
    if (f.PixelSize > 0)
        q.setPixelSize(f.PixelSize);
    else if (f.PointSize > 0)
        q.setPointSize(f.PointSize);
    if (f.Bold)
        q.setBold(true);
    if (f.Italic)
        q.setItalic(true);
    if (f.Underline)
        q.setUnderline(true);
    if (f.StrikeOut)
        q.setStrikeOut(true);
    return q;
}

FontSpec FromQFont(const QFont& q)
{
    FontSpec f(q.family(), q.pointSize());
    // A QFont sized in pixels reports a point size of -1, so the pixel size is taken only then.
    f.PixelSize = q.pointSize() > 0 ? -1 : q.pixelSize();
    f.Bold = q.bold();
    f.Italic = q.italic();
    f.Underline = q.underline();
    f.StrikeOut = q.strikeOut();
    return f;
}

QFont DrawingFont(const QFont& stored)
{
    QFont f = stored;
    f.setFamilies({DrawingFontFamily(stored.family())});
    return f;
}

QSize FontMetricsMeasurer::LineSize(const FontSpec& stored, const QString& line) const
{
    const QFont font = ToQFont(stored);
    const QFontMetrics fm(DrawingFont(font));
    // The text is converted by the stored family, not by the substitute the metrics come from.
    return {int(fm.horizontalAdvance(DrawingText(font.family(), line))), fm.height()};
}

} // namespace rz
