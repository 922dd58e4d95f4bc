#pragma once
// Circuits name the fonts of the platform they were drawn on. The names are
// stored unchanged; only drawing and measuring take the metric-compatible
// Debian font for each, so texts keep their widths and line breaks. Text in
// the font "Symbol" was typed in that font's own 8-bit encoding and is turned
// into the Unicode characters it showed.
#include <QString>

namespace rz {

// The installed family that stands in for a stored family name.
QString DrawingFontFamily(const QString& storedFamily);

bool IsSymbolFont(const QString& storedFamily);
// Each character that has a Windows-1252 byte becomes the character the
// Symbol encoding puts at that byte; other characters stay.
QString SymbolToUnicode(const QString& text);
// The text as it is to be drawn in the stored family.
QString DrawingText(const QString& storedFamily, const QString& text);

} // namespace rz
