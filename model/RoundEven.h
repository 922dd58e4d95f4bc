#pragma once
// Drawing positions from data values: the nearest integer, halves to even.
#include <cmath>

namespace rz {

// Data values may hold anything a file gave them: a value outside the
// integer range gives +-2e9, a value that is no number 0.
inline int roundEven(double v)
{
    if (!(std::fabs(v) < 2e9))
        return v > 0 ? 2000000000 : v < 0 ? -2000000000 : 0;
    return int(std::nearbyint(v));
}

} // namespace rz
