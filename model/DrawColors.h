/*
 * Compile-time constants in red, green, blue order; being inline, they can be included in many
 * source files and still have a single definition each.
 */
#pragma once
// The named colours the components and connections draw with.
#include "services/DrawTypes.h"

namespace rz {

inline constexpr Rgba kBlack(0, 0, 0);
inline constexpr Rgba kWhite(255, 255, 255);
inline constexpr Rgba kRed(255, 0, 0);
inline constexpr Rgba kLime(0, 255, 0);
inline constexpr Rgba kGreen(0, 128, 0);
inline constexpr Rgba kYellow(255, 255, 0);
inline constexpr Rgba kTeal(0, 128, 128);
inline constexpr Rgba kSilver(192, 192, 192);
inline constexpr Rgba kGray(128, 128, 128);
inline constexpr Rgba kFuchsia(255, 0, 255);
inline constexpr Rgba kNavy(0, 0, 128);
inline constexpr Rgba kMaroon(128, 0, 0);
inline constexpr Rgba kOrange(0xFF, 0x99, 0x00);

} // namespace rz
