#include "common/LargeHeap.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

#include <atomic>

namespace rz {

namespace {

// The process's one heap, seen from PresentHeapGrowth: whether its growth
// is made present, and up to where it is.
struct THeapGrowth {
    std::atomic<bool> on{false};
    std::atomic<std::uintptr_t> present{0};
};

THeapGrowth& heapGrowth()
{
    static THeapGrowth growth;
    return growth;
}

} // namespace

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

void PresentHeapGrowth()
{
#if defined(__linux__) && defined(__GLIBC__)
    THeapGrowth& g = heapGrowth();
    g.present.store(reinterpret_cast<std::uintptr_t>(sbrk(0)), std::memory_order_relaxed);
    g.on.store(true, std::memory_order_relaxed);
#endif
}

void TouchHeapGrowth()
{
#if defined(__linux__) && defined(__GLIBC__)
    THeapGrowth& g = heapGrowth();
    if (!g.on.load(std::memory_order_relaxed))
        return;
    // The end of the heap as glibc last moved it: no system call.
    const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t from = g.present.load(std::memory_order_relaxed);
    if (top <= from) {
        // A trimmed heap grows again from its new end.
        if (top < from)
            g.present.store(top, std::memory_order_relaxed);
        return;
    }
#ifdef MADV_POPULATE_WRITE
    constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
    constexpr int kPopulateWrite = 23; // Linux 5.14's MADV_POPULATE_WRITE
#endif
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = from & ~(page - 1);
    // A system that cannot leaves the pages to fault in one by one.
    if (madvise(reinterpret_cast<void*>(start), top - start, kPopulateWrite) != 0) {
        g.on.store(false, std::memory_order_relaxed);
        return;
    }
    g.present.store(top, std::memory_order_relaxed);
#endif
}

} // namespace rz
