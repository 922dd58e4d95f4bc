// The values of the curve store. A plot file of 4-byte reals keeps its values
// in 4 bytes: widening them to doubles on reading would double the memory of
// a large file for no gain in precision. Every reader of the values sees
// doubles (a float widens to a double exactly, so the values are the same
// ones a double store would hold); code that writes into the values asks for
// the double storage, which widens a 4-byte store once, in place of the
// floats.
#pragma once

#include "postproc/commands/sample_memory.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace pp {

// An allocator that leaves elements made without a value uninitialised: a
// reader sizes a fresh store and then writes every element, so zeroing it
// first would only pass over the whole store once more. Its memory comes
// from the sample memory (large arrays reuse the last ones given back).
template <class T>
struct FillLaterAllocator : std::allocator<T> {
    using value_type = T;
    FillLaterAllocator() = default;
    template <class U>
    FillLaterAllocator(const FillLaterAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(takeSampleMemory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { giveBackSampleMemory(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The samples of a curve store; resize() leaves new elements unset. Filled
// from plain vectors by copy, as a test or an import builds a store.
class Samples : public std::vector<double, FillLaterAllocator<double>> {
public:
    using std::vector<double, FillLaterAllocator<double>>::vector;
    Samples() = default;
    Samples(const std::vector<double>& v) : std::vector<double, FillLaterAllocator<double>>(v.begin(), v.end()) {}
    Samples& operator=(const std::vector<double>& v)
    {
        assign(v.begin(), v.end());
        return *this;
    }
    // A copy as a plain vector, for code that keeps or compares one.
    operator std::vector<double>() const { return std::vector<double>(begin(), end()); }
    friend bool operator==(const Samples& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
};

// 4-byte samples, sized and filled like Samples.
using SingleSamples = std::vector<float, FillLaterAllocator<float>>;

// The curve values: doubles, or the floats of a 4-byte file.
class CurveValues {
public:
    CurveValues() = default;
    CurveValues(const std::vector<double>& v) : doubles_(v) {}
    CurveValues& operator=(const std::vector<double>& v)
    {
        SingleSamples().swap(singles_);
        single_ = false;
        doubles_ = v;
        return *this;
    }

    // True while the values are held in 4 bytes each.
    bool single() const { return single_; }
    std::size_t size() const { return single_ ? singles_.size() : doubles_.size(); }
    bool empty() const { return size() == 0; }
    // Bytes the values hold.
    std::size_t bytes() const { return singles_.capacity() * sizeof(float) + doubles_.capacity() * sizeof(double); }

    double operator[](std::size_t i) const { return single_ ? static_cast<double>(singles_[i]) : doubles_[i]; }

    // Calls f with the values as a span of their own type (float or
    // double), so that a loop over many values is made for each type and
    // asks which one only once.
    template <class F>
    decltype(auto) visit(F&& f) const
    {
        if (single_)
            return std::forward<F>(f)(std::span<const float>(singles_.data(), singles_.size()));
        return std::forward<F>(f)(std::span<const double>(doubles_.data(), doubles_.size()));
    }

    // The double storage, for writing: a 4-byte store is widened first (the
    // floats are released once their doubles are made).
    Samples& doubles()
    {
        if (single_) {
            Samples wide(singles_.size());
            std::copy(singles_.begin(), singles_.end(), wide.begin());
            SingleSamples().swap(singles_);
            doubles_.swap(wide);
            single_ = false;
        }
        return doubles_;
    }

    // Fresh storage of n unset values for a reader to fill, in 4 bytes or
    // in 8; what was held before is released first.
    float* freshSingles(std::size_t n)
    {
        release();
        single_ = true;
        singles_.resize(n);
        return singles_.data();
    }
    double* freshDoubles(std::size_t n)
    {
        release();
        doubles_.resize(n);
        return doubles_.data();
    }
    // The 4-byte storage, for the reader that filled it fresh (while single()).
    float* singles() { return singles_.data(); }
    // Keeps the first n values, in the storage they have.
    void shrink(std::size_t n)
    {
        if (single_)
            singles_.resize(std::min(n, singles_.size()));
        else
            doubles_.resize(std::min(n, doubles_.size()));
    }
    // Releases the values: an empty store of doubles.
    void release()
    {
        SingleSamples().swap(singles_);
        Samples().swap(doubles_);
        single_ = false;
    }

    // Reading element by element, as a test or a copy does.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = double;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = double;
        const_iterator() = default;
        const_iterator(const CurveValues* v, std::size_t i) : v_(v), i_(i) {}
        double operator*() const { return (*v_)[i_]; }
        double operator[](difference_type k) const { return (*v_)[i_ + static_cast<std::size_t>(k)]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++i_; return t; }
        const_iterator& operator--() { --i_; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --i_; return t; }
        const_iterator& operator+=(difference_type k) { i_ += static_cast<std::size_t>(k); return *this; }
        const_iterator& operator-=(difference_type k) { i_ -= static_cast<std::size_t>(k); return *this; }
        friend const_iterator operator+(const_iterator a, difference_type k) { return a += k; }
        friend const_iterator operator+(difference_type k, const_iterator a) { return a += k; }
        friend const_iterator operator-(const_iterator a, difference_type k) { return a -= k; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }

    private:
        const CurveValues* v_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // A copy as a plain vector of doubles, for code that keeps or compares one.
    operator std::vector<double>() const { return std::vector<double>(begin(), end()); }
    friend bool operator==(const CurveValues& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    SingleSamples singles_;
    Samples doubles_;
    bool single_ = false;
};

} // namespace pp
