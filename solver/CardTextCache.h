#pragma once
// The card texts of numbers formatted a moment ago. A phasor report writes
// the voltage of a node once for every branch at that node, the element
// descriptions of a large circuit the same few data values again and
// again, and formatting a number to a card field costs far more than
// finding it again.
#include <array>
#include <cstdint>
#include <string>

namespace rz::solver {

class TCardTextCache {
public:
    TCardTextCache() = default;
    TCardTextCache(const TCardTextCache&) = delete;
    TCardTextCache& operator=(const TCardTextCache&) = delete;

    // CardReal(width, false, dropZero, x); the same number always gives
    // the same text, so a hit changes nothing.
    const std::string& Text(int width, double x, bool dropZero = false);

private:
    struct Slot {
        uint64_t bits = 0;
        int width = 0; // 0: empty
        bool dropZero = false;
        std::string text;
    };
    // Enough for the nodes of the branches around the one being written.
    std::array<Slot, 512> slots_;
};

} // namespace rz::solver
