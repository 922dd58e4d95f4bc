#include "services/IconPalette.h"

#include <gtest/gtest.h>

namespace icon_palette_test {

using namespace rz;

namespace {
IconColor rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | (g << 8) | (b << 16);
}
} // namespace

TEST(IconPalette, NamedTableAndLevelCubes)
{
    EXPECT_EQ(IconIndexToColor(240), 0x000000u);
    EXPECT_EQ(IconIndexToColor(245), 0xFF8080u);
    EXPECT_EQ(IconIndexToColor(249), 0x0000FFu);
    EXPECT_EQ(IconIndexToColor(254), 0x00A5FFu);
    EXPECT_EQ(IconIndexToColor(255), 0x808080u);
    EXPECT_EQ(IconIndexToColor(6), rgb(128, 64, 0));
    EXPECT_EQ(IconIndexToColor(63), rgb(255, 255, 255));
    EXPECT_EQ(IconIndexToColor(91), rgb(255, 208, 176));
    EXPECT_EQ(IconIndexToColor(64 + 1 + 8 + 48), rgb(176, 208, 255));
    // Bit 7 is ignored below the named table.
    for (int i = 0; i < 112; ++i)
        EXPECT_EQ(IconIndexToColor(static_cast<std::uint8_t>(i + 128)), IconIndexToColor(static_cast<std::uint8_t>(i)))
            << i;
}

TEST(IconPalette, ColourToIndexRules)
{
    struct Case { IconColor color; int index; };
    const Case cases[] = {
        {0x0000FF, 249},             // named colour
        {0x808080, 247},             // the first grey wins over its repeat
        {0x000000, 240},             // black is named, not cube entry 0 or 64
        {rgb(255, 208, 176), 91},    // light cube
        {rgb(128, 64, 0), 6},        // dark cube
        {rgb(200, 0, 0), 66},        // light rule, nearest level 208
        {rgb(100, 0, 0), 1},         // dark rule, level 64
        {rgb(255, 255, 255) | 0x01000000u, 127}, // high byte spoils the table match only
        {rgb(176, 175, 0), 2 + 8},   // one component under 176 sends all to the dark rule
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorToIconIndex(c.color), c.index) << std::hex << c.color;
    EXPECT_EQ(IconIndexToColor(66), rgb(208, 0, 0));
    EXPECT_EQ(IconIndexToColor(1), rgb(64, 0, 0));
}

TEST(IconPalette, EveryPaletteColourMapsBackToItself)
{
    for (int i = 0; i < 256; ++i) {
        const IconColor c = IconIndexToColor(static_cast<std::uint8_t>(i));
        EXPECT_EQ(IconIndexToColor(ColorToIconIndex(c)), c) << i;
    }
}

}  // namespace icon_palette_test
