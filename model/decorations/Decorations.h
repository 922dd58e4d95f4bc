#pragma once
// What the four decoration classes (texts, shapes, pictures, attached files)
// share: their colours and the registration that lets CreateObject make them.
#include "model/CircuitContext.h"

#include <cstdint>

namespace rz {

inline constexpr Rgba kDecoLime(0, 255, 0);
inline constexpr Rgba kDecoSilver(192, 192, 192);
inline constexpr Rgba kDecoNavy(0, 0, 128);
inline constexpr Rgba kDecoBlue(0, 0, 255);

// A stored colour value: red in the low byte, then green, then blue.
constexpr Rgba ColorFromRef(uint32_t c) { return Rgba::FromRef(c); }

// A stored pen style byte; the styles the drawing surface lacks draw solid.
inline PenStyle PenStyleOfByte(uint8_t b)
{
    return b <= uint8_t(PenStyle::Clear) ? PenStyle(b) : PenStyle::Solid;
}

// Makes CreateObject build texts, shapes, pictures and attached files (done
// when the object stream module loads).
void RegisterDecorationClasses();

} // namespace rz
