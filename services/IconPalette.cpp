#include "services/IconPalette.h"

#include <array>

namespace rz {
namespace {

constexpr int kTableStart = 240;

constexpr std::array<IconColor, 16> kNamedColors = {
    0x000000, // black
    0x000080, // dark red
    0x008000, // dark green
    0xC0C0C0, // silver
    0x800000, // dark blue
    0xFF8080, // light blue
    0x808000, // dark cyan
    0x808080, // grey
    0xFFFFFF, // white
    0x0000FF, // red
    0x00FF00, // green
    0x00FFFF, // yellow
    0xFF0000, // blue
    0xFF00FF, // magenta
    0x00A5FF, // orange
    0x808080, // grey again: lookups stop at the first grey
};

constexpr std::array<std::uint32_t, 4> kDarkLevels = {0, 64, 128, 255};
constexpr std::array<std::uint32_t, 4> kLightLevels = {0, 176, 208, 255};

IconColor rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

} // namespace

IconColor IconIndexToColor(std::uint8_t index)
{
    if (index >= kTableStart)
        return kNamedColors[index - kTableStart];
    const auto& levels = (index & 0x40) ? kLightLevels : kDarkLevels;
    return rgb(levels[index & 3], levels[(index >> 2) & 3], levels[(index >> 4) & 3]);
}

std::uint8_t ColorToIconIndex(IconColor color)
{
    for (std::size_t i = 0; i < kNamedColors.size(); ++i)
        if (kNamedColors[i] == color)
            return static_cast<std::uint8_t>(kTableStart + i);

    const std::uint32_t r = color & 0xFF;
    const std::uint32_t g = (color >> 8) & 0xFF;
    const std::uint32_t b = (color >> 16) & 0xFF;
    const auto bright = [](std::uint32_t c) { return c == 0 || c >= 176; };
    if (bright(r) && bright(g) && bright(b)) {
        // Light levels 176, 208, 255 sit in bits 5-6 as 1, 2, 3.
        const auto level = [](std::uint32_t c) { return (c / 32) % 4; };
        return static_cast<std::uint8_t>(64 + level(r) + 4 * level(g) + 16 * level(b));
    }
    return static_cast<std::uint8_t>(r / 64 + 4 * (g / 64) + 16 * (b / 64));
}

} // namespace rz
