#include "StateArena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace rz::solver {
namespace {

// A page: some twenty elements' values side by side, as much as the
// processor reads ahead of a loop through them anyway, and small enough to
// fit the room the freed drawing leaves between the elements made in it.
// Larger blocks would stand on fresh pages beside that room.
constexpr std::size_t kBlockBytes = std::size_t{4} << 10;

} // namespace

void* TStateArena::AllocateBytes(std::size_t bytes, std::size_t align) {
    if (bytes == 0)
        bytes = align;
    // Aligned by address: a block itself is only aligned as new aligns.
    const auto offset = [&](std::size_t top) {
        const auto base = reinterpret_cast<std::uintptr_t>(blocks_.back().get());
        return static_cast<std::size_t>((base + top + align - 1) / align * align - base);
    };
    std::size_t at = blocks_.empty() ? 0 : offset(top_);
    if (blocks_.empty() || at + bytes > room_) {
        // A slice never spans two blocks; a large one gets a block of its own.
        room_ = std::max(kBlockBytes, bytes + align);
        // Each slice is zeroed as it is handed out: the pages of a block
        // nobody fills are never touched.
        blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(room_));
        at = offset(0);
    }
    std::byte* p = blocks_.back().get() + at;
    std::memset(p, 0, bytes);
    top_ = at + bytes;
    return p;
}

TStateArena& TStateArenas::Of(std::string_view elementClass) {
    for (auto& [name, arena] : arenas_)
        if (name == elementClass)
            return *arena;
    arenas_.emplace_back(std::string(elementClass), std::make_unique<TStateArena>());
    return *arenas_.back().second;
}

void TStateValues::UseArena(TStateArena& arena) {
    if (arena_ == &arena)
        return;
    arena_ = &arena;
    if (size_ == 0) {
        data_ = nullptr;
        room_ = 0;
        return;
    }
    double* moved = arena.Allocate<double>(size_);
    std::copy(data_, data_ + size_, moved);
    data_ = moved;
    room_ = size_;
}

namespace {

uint32_t Count32(std::size_t n) {
    if (n > UINT32_MAX)
        throw std::length_error("more state values than an element can hold");
    return static_cast<uint32_t>(n);
}

} // namespace

void TStateValues::Place(double* at, std::size_t room) {
    const uint32_t room32 = Count32(room);
    const std::size_t keep = std::min<std::size_t>(room, size_);
    if (at != data_) {
        std::copy(data_, data_ + keep, at);
        std::fill(at + keep, at + room, 0.0);
    }
    data_ = at;
    size_ = static_cast<uint32_t>(keep);
    room_ = room32;
}

void TStateValues::resize(std::size_t n, double fill) {
    const uint32_t n32 = Count32(n);
    if (n > room_) {
        if (!arena_)
            throw std::logic_error("state values without an arena");
        double* grown = arena_->Allocate<double>(n);
        std::copy(data_, data_ + size_, grown);
        data_ = grown;
        room_ = n32;
    }
    if (n > size_)
        std::fill(data_ + size_, data_ + n, fill);
    size_ = n32;
}

void TStateValues::assign(std::size_t n, double x) {
    resize(n);
    std::fill(data_, data_ + n, x);
}

void TStateValues::CopyFrom(const TStateValues& other) {
    resize(other.size_);
    std::copy(other.data_, other.data_ + other.size_, data_);
}

} // namespace rz::solver
