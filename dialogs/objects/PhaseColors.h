#pragma once
// The colours of wires by phase index ('@', 'A' .. 'Z') and the conversion
// between QColor and the colour numbering the project files keep
// (0x00BBGGRR, red in the low byte).
#include <QColor>

#include <array>
#include <cstdint>

namespace rz {

// A stored connection colour of white means "coloured by its phase index".
inline constexpr uint32_t kPhaseColorByIndex = 0xFFFFFF;

// Phase indexes 1 .. 26.
inline constexpr std::array<uint32_t, 26> kPhaseColors = {
    0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0x000080, 0x808080, 0xFFFF00, 0x008080,
    0x00A5FF, 0x008000, 0x800000, 0xC0DCC0, 0x800080, 0x808000, 0xC0C0C0, 0xF0CAA6, 0xB3DEF5,
    0xE6F0FA, 0x8CB4D2, 0x507FFF, 0x2FFFAD, 0x00D7FF, 0xE22B8A, 0x00008B, 0x000000,
};

// Black for index 0 and for an index outside the table.
uint32_t PhaseColor(int index);

QColor ColorFromRef(uint32_t ref);
uint32_t ColorToRef(QColor c);

} // namespace rz
