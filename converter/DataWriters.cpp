#include "converter/DataWriters.h"

#include "postproc/readers/ConsoleLines.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cv {

namespace {

constexpr std::size_t kChunk = std::size_t(1) << 20;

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
    char tmp[24];
    int n = 0;
    const bool neg = v < 0;
    std::uint64_t u = neg ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (neg)
        tmp[n++] = '-';
    for (int k = n; k < 14; ++k)
        *p++ = ' ';
    while (n)
        *p++ = tmp[--n];
    *p++ = ',';
    return p;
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
    const int na = ex.NA;
    const std::size_t rows = curves.npoint;
    const std::size_t recMax = dtype == 1 ? 15 * static_cast<std::size_t>(na + 2) + 2 + 16
                                          : 8 + 4 * static_cast<std::size_t>(na);
    std::vector<unsigned char> buf(std::max(kChunk, recMax) + recMax);
    std::size_t used = 0;
    const char* t1 = dtype == 4 ? "Writing " : "Writing";
    const char* t2 = dtype == 4 ? " points" : "points";
    const double* y = curves.YDATA.data();
    for (int n = 1; n <= ex.npoint; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        unsigned char* p = buf.data() + used;
        if (dtype == 1) {
            char* c = reinterpret_cast<char*>(p);
            c = putField(c, n);
            c = putField(c, ex.STAMP[i]);
            for (int j = 0; j < na; ++j) {
                const std::size_t k = static_cast<std::size_t>(j);
                c = putField(c, toCode(y[k * rows + i], ex.A[k], ex.B[k], ex.lowest, ex.highest, ex.missing));
            }
            *c++ = '\r';
            *c++ = '\n';
            used = static_cast<std::size_t>(reinterpret_cast<unsigned char*>(c) - buf.data());
        } else {
            put32(p, static_cast<std::uint32_t>(n));
            put32(p + 4, static_cast<std::uint32_t>(ex.STAMP[i]));
            p += 8;
            for (int j = 0; j < na; ++j) {
                const std::size_t k = static_cast<std::size_t>(j);
                const double v = y[k * rows + i];
                if (dtype == 2) {
                    const std::int32_t code = toCode(v, ex.A[k], ex.B[k], ex.lowest, ex.highest, ex.missing);
                    const auto u = static_cast<std::uint16_t>(code);
                    p[0] = static_cast<unsigned char>(u);
                    p[1] = static_cast<unsigned char>(u >> 8);
                    p += 2;
                } else if (dtype == 3) {
                    put32(p, static_cast<std::uint32_t>(toCode(v, ex.A[k], ex.B[k], ex.lowest, ex.highest, ex.missing)));
                    p += 4;
                } else {
                    const float f = static_cast<float>(v);
                    std::uint32_t u;
                    std::memcpy(&u, &f, 4);
                    put32(p, u);
                    p += 4;
                }
            }
            used = static_cast<std::size_t>(p - buf.data());
        }
        if (used >= kChunk) {
            out.write(buf.data(), used);
            used = 0;
        }
        if (n % 1000 == 0)
            pp::TEXFIX(console, t1, t2, 0.0f, n, 1);
    }
    if (used)
        out.write(buf.data(), used);
}

} // namespace cv
