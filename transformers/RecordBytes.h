#pragma once
// The fixed byte forms of the transformer records: one description of the
// fields at their offsets, walked by a writer (record into bytes) and by a
// reader (bytes into record). Little-endian whatever the host; a Boolean is
// one byte, 0 or 1, and any other byte refuses the record by the field's
// name. Records are never cast from their bytes.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace rz::transformers {

// A record refused: which field, and why.
class ERecordError : public std::runtime_error {
public:
    ERecordError(std::string field, const std::string& why)
        : std::runtime_error(field + ": " + why), field_(std::move(field)) {}
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

namespace bytes {

template <class T>
void Store(uint8_t* at, T v) {
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
                                 std::conditional_t<sizeof(T) == 2, uint16_t,
                                                    std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U u;
    std::memcpy(&u, &v, sizeof u);
    for (std::size_t k = 0; k < sizeof u; ++k)
        at[k] = static_cast<uint8_t>(u >> (8 * k));
}

template <class T>
T Load(const uint8_t* at) {
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
                                 std::conditional_t<sizeof(T) == 2, uint16_t,
                                                    std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U u = 0;
    for (std::size_t k = 0; k < sizeof u; ++k)
        u = static_cast<U>(u | static_cast<U>(static_cast<U>(at[k]) << (8 * k)));
    T v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Writes the fields of a record into `out` (Size bytes).
template <std::size_t Size>
class Writer {
public:
    explicit Writer(uint8_t* out) : out_(out) {}
    static constexpr bool kReading = false;

    template <class T>
        requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void Num(std::size_t off, const T& v, const char*) {
        Check(off, sizeof(T));
        if constexpr (std::is_same_v<T, bool>)
            out_[off] = v ? 1 : 0;
        else
            Store(out_ + off, v);
    }
    template <std::size_t N>
    void Raw(std::size_t off, const std::array<uint8_t, N>& v, const char*) {
        Check(off, N);
        std::memcpy(out_ + off, v.data(), N);
    }
    template <std::size_t N>
    void Chars(std::size_t off, const std::array<char, N>& v, const char*) {
        Check(off, N);
        std::memcpy(out_ + off, v.data(), N);
    }

private:
    static void Check(std::size_t off, std::size_t n) {
        if (off + n > Size)
            throw std::logic_error("record field past its end");
    }
    uint8_t* out_;
};

// Reads the fields of a record from `in` (Size bytes).
template <std::size_t Size>
class Reader {
public:
    explicit Reader(const uint8_t* in) : in_(in) {}
    static constexpr bool kReading = true;

    template <class T>
        requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void Num(std::size_t off, T& v, const char* name) {
        Check(off, sizeof(T));
        if constexpr (std::is_same_v<T, bool>) {
            if (in_[off] > 1)
                throw ERecordError(name, "holds " + std::to_string(in_[off]) + ", not a Boolean (0 or 1)");
            v = in_[off] != 0;
        } else {
            v = Load<T>(in_ + off);
        }
    }
    template <std::size_t N>
    void Raw(std::size_t off, std::array<uint8_t, N>& v, const char*) {
        Check(off, N);
        std::memcpy(v.data(), in_ + off, N);
    }
    template <std::size_t N>
    void Chars(std::size_t off, std::array<char, N>& v, const char*) {
        Check(off, N);
        std::memcpy(v.data(), in_ + off, N);
    }

private:
    static void Check(std::size_t off, std::size_t n) {
        if (off + n > Size)
            throw std::logic_error("record field past its end");
    }
    const uint8_t* in_;
};

// Prints every field of a record as "offset name value" lines, without
// checking anything: Booleans show their byte, characters their text, raw
// bytes in hexadecimal, reals with all their digits.
template <std::size_t Size>
class Dumper {
public:
    explicit Dumper(const uint8_t* in) : in_(in) {}
    static constexpr bool kReading = true;
    std::string Text;

    template <class T>
        requires std::is_arithmetic_v<T> || std::is_enum_v<T>
    void Num(std::size_t off, T& v, const char* name) {
        char buf[64];
        if constexpr (std::is_same_v<T, bool>) {
            std::snprintf(buf, sizeof buf, "%u", unsigned(in_[off]));
        } else if constexpr (std::is_enum_v<T>) {
            std::snprintf(buf, sizeof buf, "%u", unsigned(in_[off]));
        } else {
            v = Load<T>(in_ + off);
            if constexpr (std::is_same_v<T, double>)
                std::snprintf(buf, sizeof buf, "%.17g", v);
            else if constexpr (std::is_same_v<T, float>)
                std::snprintf(buf, sizeof buf, "%.9g", double(v));
            else if constexpr (std::is_signed_v<T>)
                std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
            else
                std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
        }
        Line(off, name, buf);
    }
    template <std::size_t N>
    void Raw(std::size_t off, std::array<uint8_t, N>&, const char* name) {
        static const char* const kHex = "0123456789abcdef";
        std::string h;
        for (std::size_t k = 0; k < N; ++k) {
            h += kHex[in_[off + k] >> 4];
            h += kHex[in_[off + k] & 15];
        }
        Line(off, name, h);
    }
    template <std::size_t N>
    void Chars(std::size_t off, std::array<char, N>&, const char* name) {
        std::string t;
        for (std::size_t k = 0; k < N; ++k) {
            const uint8_t c = in_[off + k];
            t += c >= 32 && c < 127 ? char(c) : '?';
        }
        Line(off, name, t);
    }

private:
    void Line(std::size_t off, const char* name, const std::string& value) {
        Text += std::to_string(off) + " " + name + " " + value + "\n";
    }
    const uint8_t* in_;
};

} // namespace bytes
} // namespace rz::transformers
