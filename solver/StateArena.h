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

// A short list of plain values in an arena, for what every element holds
// a few of (its terminals, its data, its per-phase admittances): two words
// and no heap block of its own. Growing takes new room from the arena (the
// old room stays unused until the run ends), so owners size these once
// where they can. The arena is named at each call that may take room.
template <class T>
class TArenaList {
public:
    TArenaList() = default;
    TArenaList(const TArenaList&) = delete;
    TArenaList& operator=(const TArenaList&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void clear() { size_ = 0; }
    void pop_back() { --size_; }
    void reserve(TStateArena& arena, std::size_t n) {
        if (n > room_)
            MoveTo(arena, n);
    }
    void push_back(TStateArena& arena, const T& x) {
        if (size_ == room_)
            MoveTo(arena, std::max<std::size_t>(4, 2 * std::size_t{room_}));
        data_[size_++] = x;
    }
    // Keeps the first values, new ones `fill`.
    void resize(TStateArena& arena, std::size_t n, const T& fill = T{}) {
        reserve(arena, n);
        for (std::size_t i = size_; i < n; ++i)
            data_[i] = fill;
        size_ = static_cast<uint32_t>(n);
    }
    void assign(TStateArena& arena, std::size_t n, const T& x) {
        clear();
        resize(arena, n, x);
    }

private:
    void MoveTo(TStateArena& arena, std::size_t room) {
        T* moved = arena.Allocate<T>(room);
        std::copy(data_, data_ + size_, moved);
        data_ = moved;
        room_ = static_cast<uint32_t>(room);
    }

    T* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t room_ = 0;
};

} // namespace rz::solver
