#pragma once
// A run of fixed-size little-endian fields read from a stream in one go and
// then taken apart in memory. A stream read costs far more than the few
// bytes of one field, and icons and records hold hundreds of such fields.
#include "services/StreamReader.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace rz {

template <std::size_t N>
class TFieldBlock {
public:
    // Reads exactly `n` (at most N) bytes; a short stream throws EStreamError
    // naming `what`.
    TFieldBlock(TStreamReader& s, std::size_t n, const char* what) { s.Bytes(bytes_.data(), qint64(n), what); }

    uint8_t UInt8() { return bytes_[at_++]; }
    bool Bool() { return UInt8() != 0; }
    uint16_t UInt16() {
        const auto v = uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    int32_t Int32() {
        const uint32_t v = uint32_t(bytes_[at_]) | uint32_t(bytes_[at_ + 1]) << 8 | uint32_t(bytes_[at_ + 2]) << 16 |
                           uint32_t(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return int32_t(v);
    }

private:
    std::array<uint8_t, N> bytes_{};
    std::size_t at_ = 0;
};

} // namespace rz
