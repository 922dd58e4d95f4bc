#include "common/LargeHeap.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace rz {

void PrepareLargeHeap(std::size_t step)
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // The heap grows by `step` at a time and is never trimmed; blocks up to
    // the largest mapping threshold come from it, and threads share it.
    if (!mallopt(M_TOP_PAD, int(step)) || !mallopt(M_TRIM_THRESHOLD, int(step) * 2))
        return;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ShareOneHeap();
    // A block larger than what the heap has spare makes it take its first
    // step; that block and the untouched space above it are marked for huge
    // pages. Only address space is taken until pages are touched.
    void* probe = std::malloc(std::size_t(16) << 20);
    const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(probe) + huge - 1) & ~(huge - 1);
    if (probe && top > from)
        madvise(reinterpret_cast<void*>(from), top - from, MADV_HUGEPAGE);
    std::free(probe);
#else
    (void)step;
#endif
}

void ShareOneHeap()
{
#if defined(__linux__) && defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void ReturnFreeMemory()
{
#if defined(__linux__) && defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace rz
