#pragma once
// Icons and older object records keep a colour as one byte. These two
// routines are the only translation between such a byte and a colour value,
// so icons drawn, edited and saved anywhere in the program agree.
#include <cstdint>

namespace rz {

// A colour value as stored in files: red in the low byte, then green, then
// blue; the high byte 0.
using IconColor = std::uint32_t;

IconColor IconIndexToColor(std::uint8_t index);

// Nearest palette byte of a colour; an exact table colour keeps its own index.
std::uint8_t ColorToIconIndex(IconColor color);

} // namespace rz
