/*
 * Unpacks data compressed with the ZIP "shrink" method, an LZW variant with codes of 9 to 13 bits.
 * Unshrink() takes codes from the BitReader, has the UnshrinkTable write the string of each, and
 * then adds one new string: the previous code's plus the first byte of the current one. Control
 * codes widen the codes or clear part of the table in between. Malformed or short input ends in an
 * UnshrinkError, not in partial output.
 */
#include "model/Unshrink.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace rz {

namespace {

constexpr int kMaxBits = 13;
constexpr int kTableSize = 1 << kMaxBits;  // 8192 codes
// Codes below this are the bytes themselves, codes above it are table strings.
constexpr int kControl = 256;
constexpr int kFree = -1;

// Codes are packed least significant bit first.
class BitReader {
public:
    explicit BitReader(const QByteArray& d) : data_(reinterpret_cast<const unsigned char*>(d.constData())), size_(d.size()) {}
    bool read(int bits, int& value)
    {
        // At most 12 bits are left over when a byte is added, so the buffer never holds more than
        // 20. False means that too few bits remain for a whole code.
        while (count_ < bits) {
            if (pos_ >= size_)
                return false;
            buffer_ |= uint32_t(data_[pos_++]) << count_;
            count_ += 8;
        }
        value = int(buffer_ & ((1u << bits) - 1));
        buffer_ >>= bits;
        count_ -= bits;
        return true;
    }

private:
    const unsigned char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    uint32_t buffer_ = 0;
    int count_ = 0;
};

class UnshrinkTable {
public:
    UnshrinkTable() { parent_.fill(kFree); }

    // Frees every code above 256 that no other live code uses as its prefix.
    void partialClear()
    {
        // Children are marked in full before anything is freed, so only the ends of chains go: if
        // 258 extends 257, 258 is freed and 257 stays until a later clear.
        std::array<bool, kTableSize> hasChild{};
        for (int c = kControl + 1; c < kTableSize; ++c)
            if (parent_[c] > kControl)
                hasChild[parent_[c]] = true;
        for (int c = kControl + 1; c < kTableSize; ++c)
            if (!hasChild[c])
                parent_[c] = kFree;
        lastFree_ = kControl;
    }

    bool isLive(int code) const { return code < kControl || (code > kControl && parent_[code] != kFree); }

    // Appends the string of `code` (plus `extra` when >= 0) to out; returns its first byte.
    unsigned char expand(int code, int extra, QByteArray& out)
    {
        // The chain runs from the last byte to the first, so bytes are stacked and written in
        // reverse; `extra` goes in first to come out last.
        stack_.clear();
        if (extra >= 0)
            stack_.push_back(static_cast<unsigned char>(extra));
        int steps = 0;
        while (code > kControl) {
            // The step limit ends loops. After a clear that freed the previous code 257, add() may
            // reuse 257 with 257 as its own prefix.
            if (parent_[code] == kFree || ++steps > kTableSize)
                throw UnshrinkError("broken code chain");
            stack_.push_back(value_[code]);
            code = parent_[code];
        }
        if (code == kControl)
            throw UnshrinkError("control code inside a string");
        stack_.push_back(static_cast<unsigned char>(code));
        for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
            out.append(char(*it));
        return static_cast<unsigned char>(code);
    }

    void add(int prefix, unsigned char suffix)
    {
        // Codes are given out in rising order from the last one used; after a partial clear the
        // search restarts at 257 and fills the holes.
        int c = lastFree_ + 1;
        while (c < kTableSize && parent_[c] != kFree)
            ++c;
        if (c >= kTableSize)
            return;  // table full: the encoder has to clear before it can grow again
        parent_[c] = prefix;
        value_[c] = suffix;
        lastFree_ = c;
    }

private:
    std::array<int, kTableSize> parent_;
    std::array<unsigned char, kTableSize> value_{};
    std::vector<unsigned char> stack_;
    int lastFree_ = kControl;
};

} // namespace

QByteArray Unshrink(const QByteArray& packed, qint64 unpackedSize)
{
    if (unpackedSize < 0)
        throw UnshrinkError("negative size");
    QByteArray out;
    if (unpackedSize == 0)
        return out;
    // The stated size is reserved only up to 64 MiB; beyond that the buffer grows with the data
    // actually decoded.
    out.reserve(qsizetype(std::min<qint64>(unpackedSize, 64 * 1024 * 1024)));

    auto decoder = std::make_unique<UnshrinkTable>();
    BitReader bits(packed);
    int codeSize = 9;
    int prev = 0;
    // The table is still empty, so the first code can only be a plain byte.
    if (!bits.read(codeSize, prev) || prev >= kControl)
        throw UnshrinkError("bad first code");
    out.append(char(prev));
    unsigned char lastFirst = static_cast<unsigned char>(prev);

    int code = 0;
    while (out.size() < unpackedSize && bits.read(codeSize, code)) {
        if (code == kControl) {
            int sub = 0;
            // The sub-code is read at the current width; a widening applies from the next code on.
            // Neither control changes `prev`.
            if (!bits.read(codeSize, sub))
                break;
            if (sub == 1) {
                if (++codeSize > kMaxBits)
                    throw UnshrinkError("code size above 13 bits");
            } else if (sub == 2) {
                decoder->partialClear();
            } else {
                throw UnshrinkError("unknown control code");
            }
            continue;
        }
        unsigned char first;
        if (decoder->isLive(code)) {
            first = decoder->expand(code, -1, out);
        } else {
            // The code the encoder defined with this very step: previous string
            // plus its own first byte.
            first = decoder->expand(prev, lastFirst, out);
        }
        decoder->add(prev, first);
        lastFirst = first;
        prev = code;
        // Checked after add(): a code that was not live must be the one just defined, so 300 where
        // 257 was due is refused.
        if (!decoder->isLive(prev))
            throw UnshrinkError("undefined code");
    }
    if (out.size() < unpackedSize)
        throw UnshrinkError("data ends early");
    // The last string may run past the stated size.
    out.truncate(qsizetype(unpackedSize));
    return out;
}

} // namespace rz
