#pragma once
// Value holders of the object records that keep a large circuit small: a
// text many records repeat as one shared copy, a field nearly every record
// leaves empty behind one pointer, bytes a record only carries.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace rz {

// A text that many records repeat word for word: a support name, the name
// and unit of a data item, a terminal's name. It is one pointer to a shared,
// reference-counted copy, so that a large circuit pays for each distinct
// text once; it reads as the text and is replaced whole, never edited in
// place. An empty text holds nothing.
class TSharedText {
public:
    TSharedText() = default;
    TSharedText(const QString& text) { set(text); }
    TSharedText(const char* text) { set(QString::fromUtf8(text)); }
    TSharedText(const TSharedText& o) noexcept : p_(o.p_)
    {
        if (p_)
            p_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    TSharedText(TSharedText&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    TSharedText& operator=(const TSharedText& o) noexcept
    {
        TSharedText copy(o);
        std::swap(p_, copy.p_);
        return *this;
    }
    TSharedText& operator=(TSharedText&& o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    TSharedText& operator=(const QString& text)
    {
        set(text);
        return *this;
    }
    TSharedText& operator=(const char* text)
    {
        set(QString::fromUtf8(text));
        return *this;
    }
    ~TSharedText() { release(); }

    const QString& get() const { return p_ ? p_->text : emptyText(); }
    operator const QString&() const { return get(); }
    // Whether both hold the very same copy: equal texts shared by one read.
    bool SharesWith(const TSharedText& o) const { return p_ && p_ == o.p_; }

    bool isEmpty() const { return !p_; }
    void clear() { release(); }

    // Equal when they hold the same text; a text of another type is
    // compared through get(), so that no holder is made to compare with.
    template <class S>
        requires std::same_as<S, TSharedText>
    friend bool operator==(const S& a, const S& b)
    {
        return a.p_ == b.p_ || a.get() == b.get();
    }

private:
    struct Held {
        std::atomic<int> refs{1};
        QString text;
    };
    void set(const QString& text)
    {
        if (text.isEmpty()) {
            release();
        } else if (p_ && p_->text == text) {
            // An equal text keeps the copy it may share with other records.
        } else if (p_ && p_->refs.load(std::memory_order_acquire) == 1) {
            p_->text = text;
        } else {
            Held* fresh = new Held;
            fresh->text = text;
            release();
            p_ = fresh;
        }
    }
    void release() noexcept
    {
        if (p_ && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete p_;
        p_ = nullptr;
    }
    static const QString& emptyText()
    {
        static const QString none;
        return none;
    }

    Held* p_ = nullptr;
};

// A field that nearly every object leaves empty, held behind one pointer so
// that an empty one costs a pointer instead of the whole value. It reads as
// the value; an empty value is not held at all, so a null and an empty text
// are the same here. edit() gives the value to change in place.
template <class T>
class TSparse {
public:
    TSparse() = default;
    TSparse(const T& v) { set(T(v)); }
    TSparse(T&& v) { set(std::move(v)); }
    TSparse(const TSparse& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    TSparse(TSparse&&) noexcept = default;
    TSparse& operator=(const TSparse& o)
    {
        if (this != &o)
            set(T(o.get()));
        return *this;
    }
    TSparse& operator=(TSparse&&) noexcept = default;
    TSparse& operator=(const T& v)
    {
        set(T(v));
        return *this;
    }
    TSparse& operator=(T&& v)
    {
        set(std::move(v));
        return *this;
    }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, TSparse> &&
                 std::is_constructible_v<T, U &&>)
    TSparse& operator=(U&& v)
    {
        set(T(std::forward<U>(v)));
        return *this;
    }

    const T& get() const { return p_ ? *p_ : emptyValue(); }
    operator const T&() const { return get(); }
    T& edit()
    {
        if (!p_)
            p_ = std::make_unique<T>();
        return *p_;
    }
    bool isEmpty() const { return !p_ || isEmptyValue(*p_); }
    bool empty() const { return isEmpty(); }
    void clear() { p_.reset(); }
    auto size() const { return get().size(); }
    auto begin() const { return get().begin(); }
    auto end() const { return get().end(); }
    auto constData() const { return get().constData(); }
    template <class... A>
    auto left(A&&... a) const { return get().left(std::forward<A>(a)...); }
    template <class... A>
    auto startsWith(A&&... a) const { return get().startsWith(std::forward<A>(a)...); }
    template <class... A>
    auto contains(A&&... a) const { return get().contains(std::forward<A>(a)...); }
    auto trimmed() const { return get().trimmed(); }
    auto toUpper() const { return get().toUpper(); }
    auto toStdString() const { return get().toStdString(); }
    auto toStdU16String() const { return get().toStdU16String(); }

    friend bool operator==(const TSparse& a, const TSparse& b) { return a.get() == b.get(); }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, TSparse> && requires(const T& t, const U& u) { t == u; })
    friend bool operator==(const TSparse& a, const U& b)
    {
        return a.get() == b;
    }

private:
    static bool isEmptyValue(const T& v)
    {
        if constexpr (requires { v.isEmpty(); })
            return v.isEmpty();
        else
            return v.empty();
    }
    void set(T&& v)
    {
        if (isEmptyValue(v))
            p_.reset();
        else if (p_)
            *p_ = std::move(v);
        else
            p_ = std::make_unique<T>(std::move(v));
    }
    static const T& emptyValue()
    {
        static const T none{};
        return none;
    }

    std::unique_ptr<T> p_;
};

// Bytes a record keeps for later use that this program only carries from
// reading to writing; nearly always zero, so zeros are not held at all.
template <size_t N>
class TKeptBytes {
public:
    TKeptBytes() = default;
    TKeptBytes(const TKeptBytes& o) { assign(o.data()); }
    TKeptBytes& operator=(const TKeptBytes& o)
    {
        if (this != &o)
            assign(o.data());
        return *this;
    }
    static constexpr size_t size() { return N; }
    const uint8_t* data() const { return p_ ? p_->data() : zeros().data(); }
    void assign(const uint8_t* bytes)
    {
        if (std::all_of(bytes, bytes + N, [](uint8_t b) { return b == 0; })) {
            p_.reset();
            return;
        }
        if (!p_)
            p_ = std::make_unique<std::array<uint8_t, N>>();
        std::copy(bytes, bytes + N, p_->begin());
    }
    bool operator==(const TKeptBytes& o) const { return std::equal(data(), data() + N, o.data()); }

private:
    static const std::array<uint8_t, N>& zeros()
    {
        static const std::array<uint8_t, N> none{};
        return none;
    }
    std::unique_ptr<std::array<uint8_t, N>> p_;
};

} // namespace rz
