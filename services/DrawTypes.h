#pragma once
// The colour and font values the circuit model draws with. They are plain
// values so that the model, its streams and the console programs need no
// graphics library; the drawing side turns them into its own kinds.
#include <QSize>
#include <QString>

#include <cstdint>

namespace rz {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Rgba() = default;
    constexpr Rgba(int red, int green, int blue, int alpha = 255)
        : r(uint8_t(red)), g(uint8_t(green)), b(uint8_t(blue)), a(uint8_t(alpha))
    {
    }
    // A stored colour value: red in the low byte, then green, then blue; opaque.
    static constexpr Rgba FromRef(uint32_t ref)
    {
        return {int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)};
    }
    constexpr uint32_t Ref() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
    // Alpha in the high byte, then red, green and blue (the chart block's form).
    static constexpr Rgba FromArgb(uint32_t argb)
    {
        return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24)};
    }
    constexpr uint32_t Argb() const { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
    constexpr bool operator==(const Rgba&) const = default;
};

// A font as the objects ask for it. An empty family and sizes of -1 leave
// the drawing side's default; a pixel size, when set, wins over the points.
struct FontSpec {
    QString Family;
    int PointSize = -1;
    int PixelSize = -1;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    FontSpec() = default;
    explicit FontSpec(const QString& family, int pointSize = -1) : Family(family), PointSize(pointSize) {}
    void SetPointSize(int points)
    {
        PointSize = points;
        PixelSize = -1;
    }
    void SetPixelSize(int pixels)
    {
        PixelSize = pixels;
        PointSize = -1;
    }
    bool operator==(const FontSpec&) const = default;
};

// Measures one line of text in a font outside any drawing: its advance
// width and the font's line height.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual QSize LineSize(const FontSpec& font, const QString& line) const = 0;
};

} // namespace rz
