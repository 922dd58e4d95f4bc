#include "postproc/readers/ReaderCommon.h"

#include "common/Cores.h"
#include "postproc/readers/ConsoleLines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>
#endif

namespace pp {

void logLine(const ReaderIo& io, const PlotHeader& hdr, const std::string& line)
{
    if (io.log && hdr.NOLOG == 0)
        *io.log << line << '\n';
}

std::string labelInt(const char* label, long long value)
{
    return std::string(label) + fmtI(value, 12);
}

void logLabelInts(const ReaderIo& io, const PlotHeader& hdr,
                  std::initializer_list<std::pair<const char*, long long>> lines)
{
    for (const auto& [label, value] : lines)
        logLine(io, hdr, labelInt(label, value));
}

void logSizeLines(const ReaderIo& io, const PlotHeader& hdr, std::int64_t isize, std::int64_t isuma)
{
    logLabelInts(io, hdr,
                 {{"I4    =", hdr.NTYPE4},
                  {"I8    =", hdr.NTYPE8},
                  {"I9    =", hdr.NTYPE9},
                  {"NUMVAR=", hdr.NUMVAR},
                  {"IMAX  =", hdr.NPOINT},
                  {"ISIZE =", isize},
                  {"ISUMA =", isuma}});
}

void logFlagLines(const ReaderIo& io, const PlotHeader& hdr)
{
    logLabelInts(io, hdr,
                 {{"L4FULL=", hdr.L4FULL},
                  {"IHSPL4=", hdr.IHSPL4},
                  {"MODHFS=", hdr.MODHFS},
                  {"JGABOR=", hdr.JGABOR},
                  {"LSHOT1=", hdr.LSHOT1},
                  {"NENERG=", hdr.NENERG},
                  {"NPOWER=", hdr.NPOWER}});
}

bool keyValue(const std::string& text, int& value)
{
    auto p = text.find('=');
    if (p == std::string::npos)
        return false;
    ++p;
    while (p < text.size() && text[p] == ' ')
        ++p;
    std::size_t q = p;
    if (q < text.size() && (text[q] == '+' || text[q] == '-'))
        ++q;
    const std::size_t digits = q;
    long long v = 0;
    while (q < text.size() && text[q] >= '0' && text[q] <= '9') {
        v = v * 10 + (text[q] - '0');
        if (v > 2147483648LL)
            return false;
        ++q;
    }
    if (q == digits || (q < text.size() && text[q] != ' ' && text[q] != ',' && text[q] != '/'))
        return false;
    if (text[p] == '-')
        v = -v;
    if (v > 2147483647LL)
        return false;
    value = static_cast<int>(v);
    return true;
}

std::string fieldValue(const char* field, long long v)
{
    return std::string(field) + " (" + std::to_string(v) + ")";
}

void showProgress(const ReaderIo& io, const PlotHeader& hdr, std::int64_t point)
{
    if (point % 1000 != 0)
        return;
    if (io.converter)
        TEXFIX(io.console, "Reading", "points", 0.0f, static_cast<int>(point), 1);
    else if (hdr.NOLOG == 0)
        TEXFIX(io.console, "Reading ", " points", 0.0f, static_cast<int>(point), 1);
}

void finishProgress(const ReaderIo& io, const PlotHeader& hdr, std::int64_t points)
{
    if (points < 1000 || points % 1000 == 0 || points > 2147483647)
        return;
    if (io.converter)
        TEXFIX(io.console, "Reading", "points", 0.0f, static_cast<int>(points), 1);
    else if (hdr.NOLOG == 0)
        TEXFIX(io.console, "Reading ", " points", 0.0f, static_cast<int>(points), 1);
}

void multiRunMessage(const ReaderIo& io, int runs)
{
    std::ostream& c = io.console;
    c << "\n\n";
    c << "    It is a \"CONCATENATE MONTE CARLO PL4\" case.\n";
    if (runs >= 0) {
        c << "    It has " << fmtI(runs, 4) << " statistics simulations\n";
        c << "    Use the command 54321 of Murvain to process all the files.\n";
    } else {
        c << "    It has more than one statistics simulations\n";
        c << "    Use the command 54321 of Murvain to process it.\n";
    }
    c << "\n\n";
    c.flush();
    io.pause(3.0);
}

void sizeRepairMessage(const ReaderIo& io, const PlotHeader& hdr, std::int64_t isuma, const char* variant,
                       std::int64_t badLast)
{
    if (hdr.NOLOG != 0)
        return;
    const std::string lines[3] = {
        "File size = " + fmtI(isuma, 12) + " bytes.",
        std::string("| Automatic correction of an erroneous file size in header of ") + variant + " .PL4 file.",
        "| Most likely time-step loop was not exited normally.  Bad LLAST = " + fmtI(badLast, 12)};
    for (const auto& l : lines)
        io.console << l << '\n';
    for (const auto& l : lines)
        logLine(io, hdr, l);
}

void readChunk(PlotFile& file, std::int64_t offset, std::vector<unsigned char>& buf, std::size_t bytes)
{
    if (buf.size() < bytes)
        buf.resize(bytes);
    file.readField(offset, buf.data(), bytes, "data records");
}

namespace {

template <std::size_t Width>
double widen(const unsigned char* p)
{
    if constexpr (Width == 8)
        return lef64(p);
    else
        return static_cast<double>(lef32(p));
}

// The plain form: four records at a time, four read streams running along
// the records, and for each variable one write of four neighbouring points.
template <std::size_t Width>
void transposePlain(const unsigned char* p, std::size_t n, std::size_t numvar, double* y, std::size_t rows)
{
    const std::size_t rs = Width * (numvar + 1);
    std::size_t r = 0;
    for (; r + 4 <= n; r += 4) {
        const unsigned char* a = p + r * rs + Width;
        double* dst = y + r;
        for (std::size_t j = 0; j < numvar; ++j) {
            const unsigned char* v = a + j * Width;
            double* col = dst + j * rows;
            col[0] = widen<Width>(v);
            col[1] = widen<Width>(v + rs);
            col[2] = widen<Width>(v + 2 * rs);
            col[3] = widen<Width>(v + 3 * rs);
        }
    }
    for (; r < n; ++r)
        for (std::size_t j = 0; j < numvar; ++j)
            y[j * rows + r] = widen<Width>(p + r * rs + Width * (j + 1));
}

// 4-byte records into 4-byte columns, in the same order as transposePlain.
void transposeSinglesPlain(const unsigned char* p, std::size_t n, std::size_t numvar, float* y, std::size_t rows)
{
    const std::size_t rs = 4 * (numvar + 1);
    std::size_t r = 0;
    for (; r + 4 <= n; r += 4) {
        const unsigned char* a = p + r * rs + 4;
        float* dst = y + r;
        for (std::size_t j = 0; j < numvar; ++j) {
            const unsigned char* v = a + j * 4;
            float* col = dst + j * rows;
            col[0] = lef32(v);
            col[1] = lef32(v + rs);
            col[2] = lef32(v + 2 * rs);
            col[3] = lef32(v + 3 * rs);
        }
    }
    for (; r < n; ++r)
        for (std::size_t j = 0; j < numvar; ++j)
            y[j * rows + r] = lef32(p + r * rs + 4 * (j + 1));
}

#if defined(__SSE2__) && defined(__x86_64__) && !defined(PP_PLAIN_TRANSPOSE)

// Points of one column written two at a time with streaming stores: the
// store is far larger than any cache, and a plain store would first read
// every line it fills. A column that starts between two 16-byte units gets
// its first point alone and every pair shifted by one point.
class ColumnWriter {
public:
    explicit ColumnWriter(double* c) : c_(c), odd_((reinterpret_cast<std::uintptr_t>(c) & 15) != 0) {}

    // Points r and r + 1 of the column (r even).
    void put(std::size_t r, __m128d v)
    {
        if (!odd_) {
            _mm_stream_pd(c_ + r, v);
            return;
        }
        if (r == 0)
            _mm_store_sd(c_, v);
        else
            _mm_stream_pd(c_ + r - 1, _mm_shuffle_pd(carry_, v, 1));
        carry_ = v;
    }
    // After the points 0 .. count - 1 were put (count even).
    void finish(std::size_t count)
    {
        if (odd_ && count > 0)
            _mm_storeh_pd(c_ + count - 1, carry_);
    }

private:
    double* c_;
    bool odd_;
    __m128d carry_ = _mm_setzero_pd();
};

const float* floats(const unsigned char* p)
{
    return reinterpret_cast<const float*>(p);
}

const double* doubles(const unsigned char* p)
{
    return reinterpret_cast<const double*>(p);
}

// Four variables of four records, turned around in registers: v0..v3 are
// the four points of each variable.
inline void load4x4(const unsigned char* a, std::size_t rs, __m128& v0, __m128& v1, __m128& v2, __m128& v3)
{
    v0 = _mm_loadu_ps(floats(a));
    v1 = _mm_loadu_ps(floats(a + rs));
    v2 = _mm_loadu_ps(floats(a + 2 * rs));
    v3 = _mm_loadu_ps(floats(a + 3 * rs));
    _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
}

// Single precision: four variables of four records turned around in
// registers, widened, and written as pairs of points.
void transposeFloats(const unsigned char* p, std::size_t n, std::size_t numvar, double* y, std::size_t rows)
{
    const std::size_t rs = 4 * (numvar + 1);
    const std::size_t whole = n & ~std::size_t(3);
    std::size_t j = 0;
    for (; j + 4 <= numvar; j += 4) {
        ColumnWriter c[4] = {ColumnWriter(y + j * rows), ColumnWriter(y + (j + 1) * rows),
                             ColumnWriter(y + (j + 2) * rows), ColumnWriter(y + (j + 3) * rows)};
        const unsigned char* a = p + 4 * (j + 1);
        for (std::size_t r = 0; r < whole; r += 4) {
            __m128 v0, v1, v2, v3;
            load4x4(a + r * rs, rs, v0, v1, v2, v3);
            const __m128 v[4] = {v0, v1, v2, v3};
            for (int k = 0; k < 4; ++k) {
                c[k].put(r, _mm_cvtps_pd(v[k]));
                c[k].put(r + 2, _mm_cvtps_pd(_mm_movehl_ps(v[k], v[k])));
            }
        }
        for (ColumnWriter& w : c)
            w.finish(whole);
    }
    for (; j < numvar; ++j) {
        ColumnWriter c(y + j * rows);
        const unsigned char* a = p + 4 * (j + 1);
        for (std::size_t r = 0; r < whole; r += 2)
            c.put(r, _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(floats(a + r * rs)),
                                                  _mm_load_ss(floats(a + (r + 1) * rs)))));
        c.finish(whole);
    }
    transposePlain<4>(p + whole * rs, n - whole, numvar, y + whole, rows);
    _mm_sfence();
}

#if defined(__GNUC__)
#define PP_WIDE_TRANSPOSE 1

// Eight variables of eight records turned around in 256-bit registers:
// out[k] holds the eight points of variable k.
__attribute__((target("avx"), always_inline)) inline void turnEight(const unsigned char* b, std::size_t rs, __m256 out[8])
{
    const __m256 r0 = _mm256_loadu_ps(floats(b)), r1 = _mm256_loadu_ps(floats(b + rs));
    const __m256 r2 = _mm256_loadu_ps(floats(b + 2 * rs)), r3 = _mm256_loadu_ps(floats(b + 3 * rs));
    const __m256 r4 = _mm256_loadu_ps(floats(b + 4 * rs)), r5 = _mm256_loadu_ps(floats(b + 5 * rs));
    const __m256 r6 = _mm256_loadu_ps(floats(b + 6 * rs)), r7 = _mm256_loadu_ps(floats(b + 7 * rs));
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    out[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    out[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    out[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    out[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    out[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    out[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    out[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    out[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Eight variables of eight records turned around in the 256-bit registers
// of processors that have them, written as eight points of each column;
// the last records of the block (fewer than eight) are left to the caller.
// Returns the variables done (a multiple of eight).
__attribute__((target("avx"))) std::size_t transposeSinglesWide(const unsigned char* p, std::size_t n,
                                                               std::size_t numvar, float* y, std::size_t rows)
{
    const std::size_t rs = 4 * (numvar + 1);
    const std::size_t whole = n & ~std::size_t(7);
    std::size_t j = 0;
    for (; j + 8 <= numvar; j += 8) {
        const unsigned char* a = p + 4 * (j + 1);
        float* c = y + j * rows;
        for (std::size_t r = 0; r < whole; r += 8) {
            __m256 v[8];
            turnEight(a + r * rs, rs, v);
#pragma GCC unroll 8
            for (std::size_t k = 0; k < 8; ++k)
                _mm256_storeu_ps(c + k * rows + r, v[k]);
        }
        for (std::size_t k = 0; k < 8; ++k)
            for (std::size_t r = whole; r < (n & ~std::size_t(3)); ++r)
                c[k * rows + r] = lef32(a + r * rs + 4 * k);
    }
    return j;
}

bool wideRegisters()
{
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

// Sixteen records from b on, eight variables each: v[k] holds the sixteen
// points of variable k.
__attribute__((target("avx512f"), always_inline)) inline void turnSixteen(const unsigned char* b, std::size_t rs,
                                                                          __m512 v[8])
{
    __m256 lo[8], hi[8];
    turnEight(b, rs, lo);
    turnEight(b + 8 * rs, rs, hi);
#pragma GCC unroll 8
    for (std::size_t k = 0; k < 8; ++k)
        v[k] = _mm512_castpd_ps(_mm512_mask_broadcast_f64x4(
            _mm512_maskz_broadcast_f64x4(0x0F, _mm256_castps_pd(lo[k])), 0xF0, _mm256_castps_pd(hi[k])));
}

// Where c lies inside its 64-byte line, in points from the line's start.
unsigned lineOffset(const float* c)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(c) / sizeof(float) % 16);
}

// Variables j .. j + 7 of the `whole` records at p (a multiple of sixteen)
// into their columns from row `row` on. Every line
// of a column is written once, whole, around the cache: a block of sixteen
// points shares a line with the block before it wherever the column starts
// inside a line, so each column's last block is held in `held` (sixteen
// points a column) until the next one comes, in the next call if need be.
// With `open` false the first block starts the columns (its line is written
// in part). Only columns from `first` (0 .. 7) on are written, so the last
// variables of a count that is no multiple of eight are turned around with
// the ones before them without writing those twice.
__attribute__((target("avx512f"))) void streamGroup(const unsigned char* p, std::size_t whole, std::size_t numvar,
                                                    std::size_t j, std::size_t first, float* y, std::size_t rows,
                                                    std::size_t row, bool open, float* held)
{
    const std::size_t rs = 4 * (numvar + 1);
    const unsigned char* a = p + 4 * (j + 1);
    float* c[8];
    unsigned m[8];
    __m512i join[8];
    __m512 last[8];
    const __m512i lane = _mm512_setr_epi32(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    for (std::size_t k = 0; k < 8; ++k) {
        c[k] = y + (j + k) * rows + row;
        m[k] = lineOffset(c[k]);
        join[k] = _mm512_sub_epi32(lane, _mm512_set1_epi32(static_cast<int>(m[k])));
        last[k] = open ? _mm512_loadu_ps(held + 16 * (j + k)) : _mm512_setzero_ps();
    }
    std::size_t r = 0;
    if (!open && whole > 0) {
        turnSixteen(a, rs, last);
#pragma GCC unroll 8
        for (std::size_t k = 0; k < 8; ++k)
            if (k >= first)
                _mm512_mask_storeu_ps(c[k], static_cast<__mmask16>((1u << (16 - m[k])) - 1), last[k]);
        r = 16;
    }
    for (; r < whole; r += 16) {
        __m512 v[8];
        turnSixteen(a + r * rs, rs, v);
#pragma GCC unroll 8
        for (std::size_t k = 0; k < 8; ++k) {
            if (k >= first)
                _mm512_stream_ps(c[k] + r - m[k], _mm512_permutex2var_ps(last[k], join[k], v[k]));
            last[k] = v[k];
        }
    }
    for (std::size_t k = first; k < 8; ++k)
        _mm512_storeu_ps(held + 16 * (j + k), last[k]);
}

// The points held back of each column ending at row `row` (the rows before
// it streamed by streamGroup) go to their columns.
__attribute__((target("avx512f"))) void closeColumns(std::size_t numvar, float* y, std::size_t rows, std::size_t row,
                                                     const float* held)
{
    for (std::size_t k = 0; k < numvar; ++k) {
        float* c = y + k * rows + row;
        const unsigned m = lineOffset(c);
        _mm512_mask_storeu_ps(c - 16, static_cast<__mmask16>(~((1u << (16 - m)) - 1)),
                              _mm512_loadu_ps(held + 16 * k));
    }
    _mm_sfence();
}

bool widestRegisters()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
#endif

// Single precision kept as it is: four variables of four records turned
// around in registers and written as four points of each column (eight of
// eight where the processor has the registers for it).
void transposeSingles(const unsigned char* p, std::size_t n, std::size_t numvar, float* y, std::size_t rows)
{
    const std::size_t rs = 4 * (numvar + 1);
    const std::size_t whole = n & ~std::size_t(3);
    std::size_t j = 0;
#ifdef PP_WIDE_TRANSPOSE
    if (wideRegisters())
        j = transposeSinglesWide(p, n, numvar, y, rows);
#endif
    for (; j + 4 <= numvar; j += 4) {
        float* c[4] = {y + j * rows, y + (j + 1) * rows, y + (j + 2) * rows, y + (j + 3) * rows};
        const unsigned char* a = p + 4 * (j + 1);
        for (std::size_t r = 0; r < whole; r += 4) {
            __m128 v0, v1, v2, v3;
            load4x4(a + r * rs, rs, v0, v1, v2, v3);
            _mm_storeu_ps(c[0] + r, v0);
            _mm_storeu_ps(c[1] + r, v1);
            _mm_storeu_ps(c[2] + r, v2);
            _mm_storeu_ps(c[3] + r, v3);
        }
    }
    for (; j < numvar; ++j) {
        float* col = y + j * rows;
        const unsigned char* a = p + 4 * (j + 1);
        for (std::size_t r = 0; r < whole; ++r)
            col[r] = lef32(a + r * rs);
    }
    transposeSinglesPlain(p + whole * rs, n - whole, numvar, y + whole, rows);
}

// Double precision: two variables of two records per step.
void transposeDoubles(const unsigned char* p, std::size_t n, std::size_t numvar, double* y, std::size_t rows)
{
    const std::size_t rs = 8 * (numvar + 1);
    const std::size_t whole = n & ~std::size_t(1);
    std::size_t j = 0;
    for (; j + 2 <= numvar; j += 2) {
        ColumnWriter c0(y + j * rows), c1(y + (j + 1) * rows);
        const unsigned char* a = p + 8 * (j + 1);
        for (std::size_t r = 0; r < whole; r += 2) {
            const __m128d u = _mm_loadu_pd(doubles(a + r * rs));
            const __m128d v = _mm_loadu_pd(doubles(a + (r + 1) * rs));
            c0.put(r, _mm_unpacklo_pd(u, v));
            c1.put(r, _mm_unpackhi_pd(u, v));
        }
        c0.finish(whole);
        c1.finish(whole);
    }
    for (; j < numvar; ++j) {
        ColumnWriter c(y + j * rows);
        const unsigned char* a = p + 8 * (j + 1);
        for (std::size_t r = 0; r < whole; r += 2)
            c.put(r, _mm_loadh_pd(_mm_load_sd(doubles(a + r * rs)), doubles(a + (r + 1) * rs)));
        c.finish(whole);
    }
    transposePlain<8>(p + whole * rs, n - whole, numvar, y + whole, rows);
    _mm_sfence();
}

#endif

} // namespace

void transposeRecords(const unsigned char* p, std::size_t n, std::size_t numvar, bool full, double* y,
                      std::size_t rows, std::size_t row0)
{
    // Without variables the column store may hold no memory at all.
    if (numvar == 0)
        return;
#if defined(__SSE2__) && defined(__x86_64__) && !defined(PP_PLAIN_TRANSPOSE)
    if (full)
        transposeDoubles(p, n, numvar, y + row0, rows);
    else
        transposeFloats(p, n, numvar, y + row0, rows);
#else
    if (full)
        transposePlain<8>(p, n, numvar, y + row0, rows);
    else
        transposePlain<4>(p, n, numvar, y + row0, rows);
#endif
}

void transposeRecords(const unsigned char* p, std::size_t n, std::size_t numvar, float* y, std::size_t rows,
                      std::size_t row0)
{
    if (numvar == 0)
        return;
#if defined(__SSE2__) && defined(__x86_64__) && !defined(PP_PLAIN_TRANSPOSE)
    transposeSingles(p, n, numvar, y + row0, rows);
#else
    transposeSinglesPlain(p, n, numvar, y + row0, rows);
#endif
}

SingleColumns::SingleColumns(float* y, std::size_t rows, std::size_t numvar, std::size_t first)
    : y_(y), rows_(rows), numvar_(numvar), done_(first)
{
#ifdef PP_WIDE_TRANSPOSE
    if (numvar >= 8 && widestRegisters()) {
        streamed_ = true;
        held_.resize(16 * numvar);
    }
#endif
}

void SingleColumns::add(const unsigned char* p, std::size_t n)
{
#ifdef PP_WIDE_TRANSPOSE
    // Streamed in whole blocks of sixteen rows; the rows of a block after
    // its last sixteen close the columns and are turned around the plain
    // way (a later block starts the streaming anew).
    if (streamed_) {
        const std::size_t whole = n & ~std::size_t(15);
        if (whole > 0) {
            std::size_t j = 0;
            for (; j + 8 <= numvar_; j += 8)
                streamGroup(p, whole, numvar_, j, 0, y_, rows_, done_, open_, held_.data());
            if (j < numvar_)
                streamGroup(p, whole, numvar_, numvar_ - 8, 8 - (numvar_ - j), y_, rows_, done_, open_, held_.data());
            open_ = true;
            done_ += whole;
        }
        p += whole * 4 * (numvar_ + 1);
        n -= whole;
        if (n == 0)
            return;
        finish();
    }
#endif
    transposeRecords(p, n, numvar_, y_, rows_, done_);
    done_ += n;
}

void SingleColumns::finish()
{
#ifdef PP_WIDE_TRANSPOSE
    if (open_)
        closeColumns(numvar_, y_, rows_, done_, held_.data());
#endif
    open_ = false;
}

int recordReaders(std::int64_t bytes)
{
    // Below this the threads would cost more than they save.
    constexpr std::int64_t kShared = std::int64_t(16) << 20;
    return bytes < kShared ? 1 : std::min(common::usableCores(), 4);
}

namespace {

// True when a real of the block (all of `width` bytes, little-endian) is not
// a finite number: its exponent bits are all set. The words are looked at
// sixteen bytes at a time, four 32-bit lanes each, where a double's exponent
// lies in its upper (odd) lane: `mask` picks each lane's exponent bits and a
// lane is bad where they equal `match` (an even lane of a double matches
// never). A block of half a megabyte goes in one pass while it is in the
// cache, without a branch per value, as fast as the cache hands it over.
bool anyExponentAllSet(const unsigned char* p, std::size_t bytes, bool full)
{
    const std::uint32_t mask[4] = {full ? 0u : 0x7f800000u, full ? 0x7ff00000u : 0x7f800000u,
                                   full ? 0u : 0x7f800000u, full ? 0x7ff00000u : 0x7f800000u};
    const std::uint32_t match[4] = {full ? 1u : 0x7f800000u, mask[1], full ? 1u : 0x7f800000u, mask[3]};
    std::size_t i = 0;
    bool bad = false;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(match));
    const auto lanes = [&](std::size_t at) {
        return _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), m), e);
    };
    __m128i acc = _mm_setzero_si128();
    for (; i + 64 <= bytes; i += 64)
        acc = _mm_or_si128(acc, _mm_or_si128(_mm_or_si128(lanes(i), lanes(i + 16)),
                                             _mm_or_si128(lanes(i + 32), lanes(i + 48))));
    for (; i + 16 <= bytes; i += 16)
        acc = _mm_or_si128(acc, lanes(i));
    bad = _mm_movemask_epi8(acc) != 0;
#endif
    // The rest, word by word, each in its lane.
    for (std::size_t lane = 0; i + 4 <= bytes; i += 4, lane = (lane + 1) % 4) {
        std::uint32_t w;
        std::memcpy(&w, p + i, 4);
        bad = bad || (w & mask[lane]) == match[lane];
    }
    return bad;
}

} // namespace

bool anyNotFinite(const unsigned char* p, std::size_t bytes, bool full)
{
    if constexpr (std::endian::native == std::endian::little) {
        return anyExponentAllSet(p, bytes, full);
    } else {
        for (std::size_t i = 0; i + (full ? 8 : 4) <= bytes; i += full ? 8 : 4)
            if (!std::isfinite(full ? lef64(p + i) : static_cast<double>(lef32(p + i))))
                return true;
        return false;
    }
}

namespace {

// Where the records of a data block go: their times, and their values into
// 4-byte columns or into double ones.
struct RecordTargets {
    double* times;
    float* singles;
    double* doubles;
    std::size_t rows;
};

// Records first .. first + n - 1 into the store, in reads of a block each;
// true when every real of them is a finite number.
bool fillRecords(PlotFile& file, std::int64_t offset, std::size_t first, std::size_t n, std::size_t numvar, bool full,
                 const RecordTargets& to, std::vector<unsigned char>& buf)
{
    bool finite = true;
    const std::size_t rs = (full ? 8 : 4) * (numvar + 1);
    const std::size_t perChunk = recordsPerRead(rs);
    SingleColumns columns(to.singles, to.rows, to.singles ? numvar : 0, first);
    for (std::size_t q = first; q < first + n;) {
        const std::size_t m = std::min(first + n - q, perChunk);
        if (buf.size() < m * rs)
            buf.resize(m * rs);
        file.readShared(offset + static_cast<std::int64_t>(q * rs), buf.data(), m * rs, "data records");
        const unsigned char* p = buf.data();
        if (finite && anyNotFinite(p, m * rs, full))
            finite = false;
        for (std::size_t r = 0; r < m; ++r)
            to.times[q + r] = full ? lef64(p + r * rs) : lef32(p + r * rs);
        if (to.singles)
            columns.add(p, m);
        else
            transposeRecords(p, m, numvar, full, to.doubles, to.rows, q);
        q += m;
    }
    columns.finish();
    return finite;
}

} // namespace

void fillRecordsTogether(PlotFile& file, std::int64_t offset, std::int64_t first, std::size_t n, std::size_t numvar,
                         bool full, CurveStore& store, std::vector<std::vector<unsigned char>>& buffers)
{
    // Taken here, before the threads: asking a 4-byte store for doubles
    // widens it.
    RecordTargets to{store.TPOINT.data(), nullptr, nullptr, store.npoint};
    if (!full && store.YDATA.single())
        to.singles = store.YDATA.singles();
    else if (numvar > 0)
        to.doubles = store.YDATA.doubles().data();
    const std::size_t parts = std::max<std::size_t>(buffers.size(), 1);
    // Shares of whole groups of sixteen records, the last one taking the rest.
    const std::size_t share = (n / parts + 15) / 16 * 16;
    std::vector<std::exception_ptr> failed(parts);
    std::vector<char> finite(parts, 1);
    auto part = [&](std::size_t i) {
        const std::size_t lo = std::min(n, i * share);
        const std::size_t hi = i + 1 == parts ? n : std::min(n, lo + share);
        try {
            if (hi > lo)
                finite[i] = fillRecords(file, offset, static_cast<std::size_t>(first) + lo, hi - lo, numvar, full, to,
                                        buffers[i]);
        } catch (...) {
            failed[i] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 1; i < parts; ++i) {
            try {
                threads.emplace_back(part, i);
            } catch (const std::system_error&) {
                // No thread to be had: this one reads that share itself.
                part(i);
            }
        }
        part(0);
    }
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
    // The rows seen finite grow while the blocks follow one another clean.
    if (store.finiteRows == static_cast<std::size_t>(first) &&
        std::all_of(finite.begin(), finite.end(), [](char f) { return f != 0; }))
        store.finiteRows += n;
}

std::int64_t countRecords(PlotFile& file, std::int64_t offset, std::int64_t recordSize, bool full, std::int64_t limit)
{
    if (offset < 0 || offset > file.size())
        return 0;
    const std::int64_t whole = std::min((file.size() - offset) / recordSize, limit);
    const std::int64_t perChunk = std::max<std::int64_t>(1, (std::int64_t(1) << 20) / recordSize);
    std::vector<unsigned char> buf;
    std::int64_t q = 0;
    while (q < whole) {
        const std::int64_t n = std::min(whole - q, perChunk);
        // The last record of a chunk needs only its time.
        const std::int64_t bytes = (n - 1) * recordSize + (full ? 8 : 4);
        readChunk(file, offset + q * recordSize, buf, static_cast<std::size_t>(bytes));
        for (std::int64_t r = 0; r < n; ++r) {
            const unsigned char* p = buf.data() + r * recordSize;
            const double t = full ? lef64(p) : lef32(p);
            if (t < 0.0)
                return q;
            ++q;
        }
    }
    return q;
}

namespace {

// The elements are left unset: the data pass writes every one of them.
void sizeFresh(Samples& v, std::size_t n)
{
    Samples().swap(v);
    v.resize(n);
}

} // namespace

void allocateVariables(CurveStore& store, int numvar)
{
    const std::size_t nv = static_cast<std::size_t>(std::max(numvar, 0));
    store.BUS1.assign(nv, std::string());
    store.BUS2.assign(nv, std::string());
    store.LIST4.assign(nv, 0);
    store.LIST8.assign(nv, 0);
    store.LIST9.assign(nv, 0);
    store.VTYPE.assign(nv, 0);
}

void allocatePoints(CurveStore& store, std::int64_t rows, int numvar, bool single, bool values)
{
    const std::size_t r = static_cast<std::size_t>(std::max<std::int64_t>(rows, 0));
    const std::size_t v = static_cast<std::size_t>(std::max(numvar, 0));
    store.npoint = r;
    store.finiteRows = 0;
    sizeFresh(store.TPOINT, r);
    if (!values)
        store.YDATA.release();
    else if (single)
        store.YDATA.freshSingles(r * v);
    else
        store.YDATA.freshDoubles(r * v);
}

void keepPoints(CurveStore& store, std::int64_t rows, int numvar)
{
    const std::size_t keep = static_cast<std::size_t>(std::max<std::int64_t>(rows, 0));
    if (keep >= store.npoint)
        return;
    const std::size_t nv = static_cast<std::size_t>(std::max(numvar, 0));
    auto close = [&](auto* y) {
        for (std::size_t j = 1; j < nv; ++j)
            std::memmove(y + j * keep, y + j * store.npoint, keep * sizeof(*y));
    };
    // A store whose values went to a RecordSink holds only the times.
    if (store.YDATA.empty())
        ;
    else if (store.YDATA.single())
        close(store.YDATA.singles());
    else
        close(store.YDATA.doubles().data());
    store.npoint = keep;
    store.TPOINT.resize(keep);
    store.YDATA.shrink(keep * nv);
}

bool NameLists::entry(std::int64_t i, std::string& name) const
{
    if (i < 1)
        return false;
    if (i <= ntot) {
        name = second[static_cast<std::size_t>(i - 1)];
        return true;
    }
    if (i <= ntot + maxbus) {
        name = first[static_cast<std::size_t>(i - ntot - 1)];
        return true;
    }
    if (busnums.empty())
        return false;
    const std::int64_t pos = busnums[0] + (i - ntot - maxbus) - 1;
    if (busnums[0] < 1 || pos > maxbus)
        return false;
    name = first[static_cast<std::size_t>(pos - 1)];
    return true;
}

bool NameLists::byBusNumber(std::int64_t pos, std::string& name) const
{
    if (pos < 1 || pos > static_cast<std::int64_t>(busnums.size()))
        return false;
    const std::int64_t bus = busnums[static_cast<std::size_t>(pos - 1)];
    if (bus < 1 || bus > maxbus)
        return false;
    name = first[static_cast<std::size_t>(bus - 1)];
    return true;
}

} // namespace pp
