// The heap's growth made present a step at a time: every page the heap took
// since the last touch is in memory, written or not, and the blocks keep
// what was written into them.
#include "common/LargeHeap.h"

#include <gtest/gtest.h>

#if defined(__linux__) && defined(__GLIBC__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Whether every page of [from, to) is in memory.
bool AllPresent(std::uintptr_t from, std::uintptr_t to)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    from &= ~(page - 1);
    std::vector<unsigned char> in((to - from + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0)
        return false;
    for (unsigned char c : in)
        if (!(c & 1))
            return false;
    return true;
}

// Whether this system makes pages present ahead of use at all.
bool CanPopulate()
{
#ifdef MADV_POPULATE_WRITE
    const int how = MADV_POPULATE_WRITE;
#else
    const int how = 23;
#endif
    const std::size_t size = std::size_t(4) << 12;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    const bool can = madvise(p, size, how) == 0;
    munmap(p, size);
    return can;
}

TEST(LargeHeap, GrowthIsPresentOnceTouched)
{
    if (!CanPopulate())
        GTEST_SKIP() << "this system cannot make pages present ahead of use";
    rz::PresentHeapGrowth();
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Blocks under the mapping threshold come from the heap; enough of them
    // make it grow by several steps. Only their first bytes are written.
    std::vector<void*> blocks;
    // The blocks go back on every way out, a skip included: a skipped test
    // must leave nothing for the leak checker to report.
    struct FreeAll {
        std::vector<void*>& blocks;
        ~FreeAll()
        {
            for (void* b : blocks)
                std::free(b);
        }
    } freeAll{blocks};
    while (reinterpret_cast<std::uintptr_t>(sbrk(0)) < before + (std::uintptr_t(1) << 20) && blocks.size() < 200) {
        void* b = std::malloc(32 << 10);
        ASSERT_NE(b, nullptr);
        std::memset(b, 0x5a, 16);
        blocks.push_back(b);
    }
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (after <= before)
        GTEST_SKIP() << "the heap does not grow by moving its end here";
    if (AllPresent(before, after))
        GTEST_SKIP() << "the heap's pages come present on their own here (huge pages)";
    rz::TouchHeapGrowth();
    EXPECT_TRUE(AllPresent(before, after));
    for (void* b : blocks)
        EXPECT_EQ(static_cast<unsigned char*>(b)[15], 0x5a);
    for (void*& b : blocks) {
        std::free(b);
        b = nullptr;
    }
    // Touching again with nothing new, or after the heap gave room back,
    // changes nothing.
    rz::TouchHeapGrowth();
    EXPECT_TRUE(AllPresent(before, std::min(after, reinterpret_cast<std::uintptr_t>(sbrk(0)))));
}

} // namespace
#endif
