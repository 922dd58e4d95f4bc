/*
 * Picks the family that stored text is drawn in, and rewrites Symbol text into Unicode characters.
 * DrawingFontFamily looks names up in kFamilies, while DrawingText asks IsSymbolFont and on a
 * match sends the text through SymbolToUnicode and its table kSymbol. "Symbol" has no row in
 * kFamilies, so such text gets the fallback family and needs the conversion to show its signs.
 * Both tables are constants, so no state is kept between calls.
 */
#include "services/FontMap.h"

#include "common/Cp1252.h"

#include <QStringList>

#include <array>
#include <utility>

namespace rz {

namespace {

// Families that are already the stand-ins map to themselves, so that a font
// read back from a painter maps to the same family again.
const std::pair<const char*, const char*> kFamilies[] = {
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Courier", "Liberation Mono"},
    {"Courier New", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
    {"Calibri", "Carlito"},
    {"Liberation Sans", "Liberation Sans"},
    {"Liberation Sans Narrow", "Liberation Sans Narrow"},
    {"Liberation Mono", "Liberation Mono"},
    {"Liberation Serif", "Liberation Serif"},
    {"Carlito", "Carlito"},
    {"DejaVu Sans", "DejaVu Sans"},
    {"DejaVu Sans Mono", "DejaVu Sans Mono"},
    {"DejaVu Serif", "DejaVu Serif"},
};

// The Symbol encoding from 0x20 to 0xFF; 0 where the byte keeps its own
// character (digits, most punctuation, undefined positions).
constexpr std::array<char16_t, 224> kSymbol = [] {
    // Starts as all zeros, so a position that no put reaches keeps meaning "byte unchanged".
    std::array<char16_t, 224> t{};
    // Takes the byte itself, not the index: 0x22 lands at index 2. A byte outside 0x20 to 0xFF
    // would index past the array and stop the build, since the table is computed at compile time.
    auto put = [&t](int byte, char16_t u) { t[size_t(byte - 0x20)] = u; };
    put(0x22, u'\u2200'); put(0x24, u'\u2203'); put(0x27, u'\u220B'); put(0x2A, u'\u2217');
    put(0x2D, u'\u2212'); put(0x40, u'\u2245'); put(0x5C, u'\u2234'); put(0x5E, u'\u22A5');
    put(0x7E, u'\u223C');
    // Ordered by Latin key, not by the Greek alphabet: the third entry belongs to 'C' and is Chi,
    // not Gamma.
    const char16_t upper[26] = {u'\u0391', u'\u0392', u'\u03A7', u'\u0394', u'\u0395', u'\u03A6', u'\u0393',
                                u'\u0397', u'\u0399', u'\u03D1', u'\u039A', u'\u039B', u'\u039C', u'\u039D',
                                u'\u039F', u'\u03A0', u'\u0398', u'\u03A1', u'\u03A3', u'\u03A4', u'\u03A5',
                                u'\u03C2', u'\u03A9', u'\u039E', u'\u03A8', u'\u0396'};
    const char16_t lower[26] = {u'\u03B1', u'\u03B2', u'\u03C7', u'\u03B4', u'\u03B5', u'\u03C6', u'\u03B3',
                                u'\u03B7', u'\u03B9', u'\u03D5', u'\u03BA', u'\u03BB', u'\u03BC', u'\u03BD',
                                u'\u03BF', u'\u03C0', u'\u03B8', u'\u03C1', u'\u03C3', u'\u03C4', u'\u03C5',
                                u'\u03D6', u'\u03C9', u'\u03BE', u'\u03C8', u'\u03B6'};
    for (int i = 0; i < 26; ++i) {
        put('A' + i, upper[i]);
        put('a' + i, lower[i]);
    }
    // Position is meaning here: entry 0 is byte 0xA0 and entry 95 is 0xFF. The two zeros hold the
    // places of 0xF0 and 0xFF; dropping one would shift what follows it.
    const char16_t high[] = {
        // 0xA0 .. 0xFF
        u'\u20AC', u'\u03D2', u'\u2032', u'\u2264', u'\u2044', u'\u221E', u'\u0192', u'\u2663',
        u'\u2666', u'\u2665', u'\u2660', u'\u2194', u'\u2190', u'\u2191', u'\u2192', u'\u2193',
        u'\u00B0', u'\u00B1', u'\u2033', u'\u2265', u'\u00D7', u'\u221D', u'\u2202', u'\u2022',
        u'\u00F7', u'\u2260', u'\u2261', u'\u2248', u'\u2026', u'\u23D0', u'\u23AF', u'\u21B5',
        u'\u2135', u'\u2111', u'\u211C', u'\u2118', u'\u2297', u'\u2295', u'\u2205', u'\u2229',
        u'\u222A', u'\u2283', u'\u2287', u'\u2284', u'\u2282', u'\u2286', u'\u2208', u'\u2209',
        u'\u2220', u'\u2207', u'\u00AE', u'\u00A9', u'\u2122', u'\u220F', u'\u221A', u'\u22C5',
        u'\u00AC', u'\u2227', u'\u2228', u'\u21D4', u'\u21D0', u'\u21D1', u'\u21D2', u'\u21D3',
        u'\u25CA', u'\u2329', u'\u00AE', u'\u00A9', u'\u2122', u'\u2211', u'\u239B', u'\u239C',
        u'\u239D', u'\u23A1', u'\u23A2', u'\u23A3', u'\u23A7', u'\u23A8', u'\u23A9', u'\u23AA',
        0,         u'\u232A', u'\u222B', u'\u2320', u'\u23AE', u'\u2321', u'\u239E', u'\u239F',
        u'\u23A0', u'\u23A4', u'\u23A5', u'\u23A6', u'\u23AB', u'\u23AC', u'\u23AD', 0};
    for (int i = 0; i < 96; ++i)
        put(0xA0 + i, high[i]);
    return t;
}();

} // namespace

// Surrounding blanks and case are ignored, so " arial " gives "Liberation Sans". An empty or
// unlisted name gives DejaVu Sans, never an empty family.
QString DrawingFontFamily(const QString& storedFamily)
{
    const QString name = storedFamily.trimmed();
    for (const auto& [stored, installed] : kFamilies)
        if (name.compare(QLatin1String(stored), Qt::CaseInsensitive) == 0)
            return QLatin1String(installed);
    return QStringLiteral("DejaVu Sans");
}

bool IsSymbolFont(const QString& storedFamily)
{
    return storedFamily.trimmed().compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

// Works on a copy and replaces one character by one, so length and indexes stay the same: 'a' is
// byte 0x61, index 65, and becomes U+03B1. Convert a text once only: byte 0xB4 becomes U+00D7,
// which a second pass would read as byte 0xD7 and turn into U+22C5.
QString SymbolToUnicode(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        unsigned char byte = 0;
        // The lower bound keeps control characters such as line feeds, and stops the subtraction
        // below from going negative.
        if (!common::unicodeToCp1252(c.unicode(), byte) || byte < 0x20)
            continue;
        if (const char16_t u = kSymbol[size_t(byte - 0x20)])
            c = QChar(u);
    }
    return out;
}

QString DrawingText(const QString& storedFamily, const QString& text)
{
    return IsSymbolFont(storedFamily) ? SymbolToUnicode(text) : text;
}

} // namespace rz
