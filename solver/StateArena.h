#pragma once
// Where the elements keep what they touch at every time step (their state
// and history values, coefficients and matrix rows): one arena per element
// class, handing out slices in blocks that never move. The values of a
// class's elements lie side by side in the order the elements were made,
// which is the order the run steps them, instead of in small heap blocks
// of their own scattered between everything else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rz::solver {

class TStateArena {
public:
    TStateArena() = default;
    TStateArena(const TStateArena&) = delete;
    TStateArena& operator=(const TStateArena&) = delete;

    // Room for n values of T, zeroed; stays where it is until the arena goes.
    // `align` (a power of two) can ask for more than T needs: a cache line
    // for what one element reads at every step.
    template <class T>
    T* Allocate(std::size_t n, std::size_t align = alignof(T)) {
        static_assert(std::is_trivially_copyable_v<T>);
        return static_cast<T*>(AllocateBytes(n * sizeof(T), std::max(align, alignof(T))));
    }

private:
    void* AllocateBytes(std::size_t bytes, std::size_t align);

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::size_t top_ = 0;  // next free byte of the newest block
    std::size_t room_ = 0; // size of the newest block
};

// The arenas of one run, one per element class.
class TStateArenas {
public:
    TStateArena& Of(std::string_view elementClass);

private:
    std::vector<std::pair<std::string, std::unique_ptr<TStateArena>>> arenas_;
};

// A run of doubles in an arena, used like a small vector: an element's
// State, OldState or coefficients. Growing takes new room from the arena
// (the old room stays unused until the run ends), so elements size these
// once, when they are made. Room is taken only after an arena was named.
class TStateValues {
public:
    TStateValues() = default;
    TStateValues(const TStateValues&) = delete;
    TStateValues& operator=(const TStateValues&) = delete;

    // Later room comes from `arena`; the values held move there when
    // there are any.
    void UseArena(TStateArena& arena);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    double* data() { return data_; }
    const double* data() const { return data_; }
    double& operator[](std::size_t i) { return data_[i]; }
    const double& operator[](std::size_t i) const { return data_[i]; }
    double* begin() { return data_; }
    double* end() { return data_ + size_; }
    const double* begin() const { return data_; }
    const double* end() const { return data_ + size_; }

    // Keeps its values at `at` from now on, with room for `room` of them:
    // a block its owner laid out in the arena. The values held move there
    // (as many as fit).
    void Place(double* at, std::size_t room);

    // Keeps the first values, new ones `fill`.
    void resize(std::size_t n, double fill = 0.0);
    void assign(std::size_t n, double x);
    void CopyFrom(const TStateValues& other);

private:
    // Every element holds a few of these: counts of 32 bits keep each to
    // three words.
    double* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t room_ = 0;
    TStateArena* arena_ = nullptr;
};

} // namespace rz::solver
