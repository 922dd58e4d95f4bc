/*
 * Asks the operating system and the processor what this process can use; neither answer depends on
 * the other.
 */
#include "common/Cores.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace common {

int usableCores()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    // hardware_concurrency may return 0 when the count is unknown, so the floor of 1 covers that
    // too.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool wideVectors()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = __builtin_cpu_supports("avx");
    return has;
#else
    return false;
#endif
}

} // namespace common
