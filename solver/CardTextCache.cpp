/*
 * Formats numbers through a direct-mapped table, where a miss overwrites its slot.
 */
#include "CardTextCache.h"

#include "common/CardField.h"

#include <cstring>

namespace rz::solver {

// The returned reference holds this text only until a later call refills the same slot.
const std::string& TCardTextCache::Text(int width, double x, bool dropZero) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // The low mantissa bits vary most between nearby values.
    const uint64_t mixed = (bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull;
    Slot& slot = slots_[static_cast<std::size_t>(mixed >> 55) % slots_.size()];
    // Comparing bits, not values, keeps 0.0 and -0.0 apart and lets a NaN hit.
    if (slot.width != width || slot.bits != bits || slot.dropZero != dropZero) {
        slot.text = cardfield::CardReal(width, false, dropZero, x);
        slot.bits = bits;
        slot.width = width;
        slot.dropZero = dropZero;
    }
    return slot.text;
}

} // namespace rz::solver
