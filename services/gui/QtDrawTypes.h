#pragma once
// The model's colour and font values as the painter's own kinds, both ways,
// and the fonts that texts are measured and drawn in.
#include "services/DrawTypes.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

namespace rz {

QColor ToQColor(Rgba c);
// An invalid colour reads as opaque black, which is what it stores as.
Rgba FromQColor(const QColor& c);

QFont ToQFont(const FontSpec& f);
FontSpec FromQFont(const QFont& f);

// The stored font with its family replaced by DrawingFontFamily.
QFont DrawingFont(const QFont& stored);

// Measures texts in the installed font that stands in for their stored one.
class FontMetricsMeasurer : public TextMeasurer {
public:
    QSize LineSize(const FontSpec& stored, const QString& line) const override;
};

} // namespace rz
