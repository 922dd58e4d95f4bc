#pragma once
// The finished picture of one kit cycle (disini to disfin): what every device
// writer turns into its own format. Coordinates are page units with the origin
// in the upper-left corner and y growing downwards, as the kit's callers see them.
#include <cstdint>
#include <string>
#include <vector>

namespace plotkit {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

enum class FontKind { Stroke, Outline };

struct Stroke {
    std::vector<Point> points;
    Rgb colour;
    double width = 1;  // page units
    int lineType = 0;  // 0 solid, 1 dotted, 2 dashed, 3..7 mixed patterns
    bool closed = false;
};

struct Fill {
    std::vector<Point> points;
    Rgb colour;
};

// Text placed by its baseline start; layout has already resolved alignment.
struct Text {
    std::string text;  // UTF-8
    Point at;
    double height = 36;  // height of capitals in page units
    double angle = 0;    // degrees, counter-clockwise
    double widthScale = 1;
    Rgb colour;
    std::string family;      // fontconfig family or a font file path
    bool fontIsFile = false;
    bool outlineOnly = false;  // outline font drawn without shading
};

struct Item {
    enum class Kind : uint8_t { Stroke, Fill, Text } kind;
    size_t index;
};

struct Page {
    double width = 2970;
    double height = 2100;
    Rgb background{255, 255, 255};
    bool rotate = false;  // paper devices: turn the landscape page onto portrait paper
    std::vector<Stroke> strokes;
    std::vector<Fill> fills;
    std::vector<Text> texts;
    std::vector<Item> order;  // painting order

    void add(Stroke s) { order.push_back({Item::Kind::Stroke, strokes.size()}); strokes.push_back(std::move(s)); }
    void add(Fill f) { order.push_back({Item::Kind::Fill, fills.size()}); fills.push_back(std::move(f)); }
    void add(Text t) { order.push_back({Item::Kind::Text, texts.size()}); texts.push_back(std::move(t)); }
};

// Dash pattern of a line type in page units, empty for solid lines.
std::vector<double> dashPattern(int lineType);

} // namespace plotkit
