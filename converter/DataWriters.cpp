#include "converter/DataWriters.h"

#include "postproc/readers/ConsoleLines.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

namespace cv {

namespace {

// Output goes to the file in pieces of this size.
constexpr std::size_t kChunk = std::size_t(4) << 20;
// Samples are turned from columns into records this many points at a time.
constexpr std::size_t kBlock = 256;

inline void put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void put32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// An integer right-aligned in 14 columns followed by a comma.
inline char* putField(char* p, std::int64_t v)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
    if (n < 14) {
        std::memset(p, ' ', 14 - n);
        p += 14 - n;
    }
    std::memcpy(p, digits, n);
    p += n;
    *p++ = ',';
    return p;
}

// The values of one block, record by record: rows of `width` numbers, each
// the code (or the single-precision value) of one channel at one point.
class BlockRows {
public:
    BlockRows(const pp::CurveStore& curves, const ExportData& ex, int dtype)
        : y_(curves.YDATA.data()), rows_(curves.npoint), ex_(ex), dtype_(dtype),
          na_(static_cast<std::size_t>(ex.NA))
    {
        if (dtype == 4)
            floats_.resize(kBlock * na_);
        else
            codes_.resize(kBlock * na_);
    }

    // Fills the rows of points i0 .. i0 + m - 1 (0-based), channel by
    // channel, so each channel's samples are read in one run.
    void fill(std::size_t i0, std::size_t m)
    {
        for (std::size_t j = 0; j < na_; ++j) {
            const double* col = y_ + j * rows_ + i0;
            if (dtype_ == 4) {
                float* dst = floats_.data() + j;
                for (std::size_t r = 0; r < m; ++r)
                    dst[r * na_] = static_cast<float>(col[r]);
            } else {
                const double a = ex_.A[j], b = ex_.B[j];
                std::int32_t* dst = codes_.data() + j;
                for (std::size_t r = 0; r < m; ++r)
                    dst[r * na_] = sampleCode(col[r], a, b, ex_.lowest, ex_.highest, ex_.missing);
            }
        }
    }

    const std::int32_t* codes(std::size_t r) const { return codes_.data() + r * na_; }
    const float* floats(std::size_t r) const { return floats_.data() + r * na_; }

private:
    const double* y_;
    std::size_t rows_;
    const ExportData& ex_;
    int dtype_;
    std::size_t na_;
    std::vector<std::int32_t> codes_;
    std::vector<float> floats_;
};

// Writes the values of one record at p; returns the end.
unsigned char* putValues(unsigned char* p, const BlockRows& block, std::size_t r, std::size_t na, int dtype)
{
    if (dtype == 1) {
        char* c = reinterpret_cast<char*>(p);
        const std::int32_t* v = block.codes(r);
        for (std::size_t j = 0; j < na; ++j)
            c = putField(c, v[j]);
        *c++ = '\r';
        *c++ = '\n';
        return reinterpret_cast<unsigned char*>(c);
    }
    if (dtype == 2) {
        const std::int32_t* v = block.codes(r);
        for (std::size_t j = 0; j < na; ++j)
            put16(p + 2 * j, static_cast<std::uint16_t>(v[j]));
        return p + 2 * na;
    }
    if (dtype == 3) {
        const std::int32_t* v = block.codes(r);
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(p, v, 4 * na);
        else
            for (std::size_t j = 0; j < na; ++j)
                put32(p + 4 * j, static_cast<std::uint32_t>(v[j]));
        return p + 4 * na;
    }
    const float* v = block.floats(r);
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(p, v, 4 * na);
    else
        for (std::size_t j = 0; j < na; ++j)
            put32(p + 4 * j, std::bit_cast<std::uint32_t>(v[j]));
    return p + 4 * na;
}

} // namespace

std::int64_t recordBytes(const ExportData& ex, int dtype)
{
    const std::int64_t n = ex.npoint;
    switch (dtype) {
    case 1: return n * (15LL * (ex.NA + 2) + 2);
    case 2: return n * (8LL + 2LL * ex.NA);
    default: return n * (8LL + 4LL * ex.NA);
    }
}

void writeRecords(common::AtomicFileWriter& out, const pp::CurveStore& curves, const ExportData& ex, int dtype,
                  std::ostream& console)
{
    const std::size_t na = static_cast<std::size_t>(ex.NA);
    const std::size_t npoint = static_cast<std::size_t>(ex.npoint);
    const std::size_t recMax = dtype == 1 ? 15 * (na + 2) + 2 : 8 + 4 * na;
    std::vector<unsigned char> buf(std::max(kChunk, recMax) + recMax);
    std::size_t used = 0;
    const char* t1 = dtype == 4 ? "Writing " : "Writing";
    const char* t2 = dtype == 4 ? " points" : "points";
    BlockRows block(curves, ex, dtype);
    for (std::size_t i0 = 0; i0 < npoint; i0 += kBlock) {
        const std::size_t m = std::min(kBlock, npoint - i0);
        block.fill(i0, m);
        for (std::size_t r = 0; r < m; ++r) {
            const std::size_t i = i0 + r;
            const int n = static_cast<int>(i + 1);
            unsigned char* p = buf.data() + used;
            if (dtype == 1) {
                char* c = reinterpret_cast<char*>(p);
                c = putField(c, n);
                c = putField(c, ex.STAMP[i]);
                p = reinterpret_cast<unsigned char*>(c);
            } else {
                put32(p, static_cast<std::uint32_t>(n));
                put32(p + 4, static_cast<std::uint32_t>(ex.STAMP[i]));
                p += 8;
            }
            p = putValues(p, block, r, na, dtype);
            used = static_cast<std::size_t>(p - buf.data());
            if (used >= kChunk) {
                out.write(buf.data(), used);
                used = 0;
            }
            if (n % 1000 == 0)
                pp::TEXFIX(console, t1, t2, 0.0f, n, 1);
        }
    }
    if (used)
        out.write(buf.data(), used);
}

} // namespace cv
