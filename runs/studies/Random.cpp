/*
 * Folds the steady clock's and the system clock's tick counts into one 32-bit seed for a new
 * generator.
 */
#include "runs/studies/Random.h"

#include <chrono>

namespace rz {

TRandomGenerator TRandomGenerator::FromClock()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
                       std::chrono::system_clock::now().time_since_epoch().count();
    return TRandomGenerator(uint32_t(uint64_t(ticks) ^ (uint64_t(ticks) >> 32)));
}

} // namespace rz
