#include "postproc/commands/sample_memory.h"

#include <cstdint>
#include <mutex>
#include <new>

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define PP_MAPPED_SAMPLES 1
#include <sys/mman.h>
#endif

namespace pp {

#ifdef PP_MAPPED_SAMPLES

namespace {

constexpr std::size_t kHuge = std::size_t(2) << 20;
// Smaller arrays come from the ordinary heap.
constexpr std::size_t kMapped = kHuge;
// The mapping's length sits in front of the samples, so a block kept for
// reuse can serve a somewhat smaller array and still be unmapped whole.
constexpr std::size_t kHead = 64;

struct Block {
    unsigned char* base = nullptr;
    std::size_t length = 0;
};

// The blocks given back last (a store gives back its points and its values),
// newest first.
class SpareBlocks {
public:
    // A kept block that fits `length` without wasting more than half of it.
    Block take(std::size_t length)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        int best = -1;
        for (int i = 0; i < 2; ++i)
            if (kept_[i].base && kept_[i].length >= length && kept_[i].length / 2 <= length &&
                (best < 0 || kept_[i].length < kept_[best].length))
                best = i;
        Block b;
        if (best >= 0) {
            b = kept_[best];
            kept_[best] = Block{};
        }
        return b;
    }

    // Keeps b in front; returns the oldest block when both places were
    // taken (to be unmapped).
    Block keep(Block b)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        Block out;
        if (kept_[0].base) {
            out = kept_[1];
            kept_[1] = kept_[0];
        }
        kept_[0] = b;
        return out;
    }

private:
    std::mutex mutex_;
    Block kept_[2];
};

SpareBlocks& spares()
{
    static SpareBlocks s;
    return s;
}

Block mapBlock(std::size_t length)
{
    // Over-allocate by one huge page to place the block on a huge-page boundary.
    void* m = ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    const auto raw = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t base = (raw + kHuge - 1) & ~(kHuge - 1);
    if (base > raw)
        ::munmap(m, base - raw);
    if (raw + kHuge > base)
        ::munmap(reinterpret_cast<void*>(base + length), raw + kHuge - base);
    ::madvise(reinterpret_cast<void*>(base), length, MADV_HUGEPAGE);
    return Block{reinterpret_cast<unsigned char*>(base), length};
}

} // namespace

void* takeSampleMemory(std::size_t bytes)
{
    if (bytes < kMapped)
        return ::operator new(bytes);
    if (bytes > SIZE_MAX - kHead - 2 * kHuge)
        throw std::bad_alloc();
    const std::size_t length = (bytes + kHead + kHuge - 1) & ~(kHuge - 1);
    Block b = spares().take(length);
    if (!b.base)
        b = mapBlock(length);
    *reinterpret_cast<std::size_t*>(b.base) = b.length;
    return b.base + kHead;
}

void giveBackSampleMemory(void* p, std::size_t bytes) noexcept
{
    if (bytes < kMapped) {
        ::operator delete(p);
        return;
    }
    unsigned char* base = static_cast<unsigned char*>(p) - kHead;
    const Block b{base, *reinterpret_cast<const std::size_t*>(base)};
    // The content is of no further use: the kernel may take the pages back
    // instead of writing them anywhere, and until it does they stay in place.
    ::madvise(b.base, b.length, MADV_FREE);
    const Block out = spares().keep(b);
    if (out.base)
        ::munmap(out.base, out.length);
}

void* takeScratchMemory(std::size_t bytes)
{
    if (bytes < kMapped)
        return ::operator new(bytes);
    if (bytes > SIZE_MAX - 2 * kHuge)
        throw std::bad_alloc();
    return mapBlock((bytes + kHuge - 1) & ~(kHuge - 1)).base;
}

void giveBackScratchMemory(void* p, std::size_t bytes) noexcept
{
    if (bytes < kMapped) {
        ::operator delete(p);
        return;
    }
    ::munmap(p, (bytes + kHuge - 1) & ~(kHuge - 1));
}

#else

void* takeSampleMemory(std::size_t bytes)
{
    return ::operator new(bytes);
}

void giveBackSampleMemory(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

void* takeScratchMemory(std::size_t bytes)
{
    return ::operator new(bytes);
}

void giveBackScratchMemory(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

#endif

} // namespace pp
