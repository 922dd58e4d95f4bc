#include "converter/DataWriters.h"

#include "common/Cores.h"
#include "converter/RecordFile.h"
#include "postproc/commands/sample_memory.h"
#include "postproc/readers/ConsoleLines.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace cv {

namespace {

// Output goes to the file in pieces of about this size: small enough that
// the ring of buffers they are built in stays a few megabytes, since fresh
// memory costs the kernel a clearing of every page, large enough that the
// hand-overs between threads and the writes cost nothing.
constexpr std::size_t kChunk = std::size_t(256) << 10;
// Records are built this many points at a time, channel by channel, so each
// channel's samples are read in one run.
constexpr std::size_t kBlock = 256;
// An ASCII field: a number right-aligned in 14 columns and a comma.
constexpr std::size_t kField = 15;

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

// n codes as little-endian 16-bit numbers at p; every code fits them.
inline void putCodes16(unsigned char* p, const std::int32_t* codes, std::size_t n)
{
    std::size_t j = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little)
        for (; j + 8 <= n; j += 8) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + j));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + j + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * j), _mm_packs_epi32(lo, hi));
        }
#endif
    for (; j < n; ++j)
        put16(p + 2 * j, static_cast<std::uint16_t>(codes[j]));
}

// n codes as little-endian 32-bit numbers at p.
inline void putCodes32(unsigned char* p, const std::int32_t* codes, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, codes, 4 * n);
    } else {
        for (std::size_t j = 0; j < n; ++j)
            put32(p + 4 * j, static_cast<std::uint32_t>(codes[j]));
    }
}

// The eight decimal digits of u < 10^8 (leading zeros included), the first
// digit in the lowest byte: both halves of four digits are split at once
// in one word, then into pairs, then into single digits.
inline std::uint64_t eightDigits(std::uint32_t u)
{
    const std::uint64_t x = std::uint64_t(u / 10000) | (std::uint64_t(u % 10000) << 32);
    const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = hundreds | ((x - 100 * hundreds) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | ((pairs - 10 * tens) << 8);
}

// putField, inline for the writer's loop over every sample.
inline char* field(char* p, std::int64_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (v > -10000000 && v < 100000000) {
            const std::uint32_t u = static_cast<std::uint32_t>(v < 0 ? -v : v);
            const std::uint64_t digits = eightDigits(u);
            // Leading zero digits become blanks (all but the last for 0),
            // and the blank before the first digit a minus sign.
            const int lead = digits == 0 ? 7 : std::countr_zero(digits) / 8;
            const std::uint64_t blanks = (std::uint64_t(1) << (8 * lead)) - 1;
            std::uint64_t text = ((digits + 0x3030303030303030ULL) & ~blanks) | (0x2020202020202020ULL & blanks);
            if (v < 0)
                text ^= std::uint64_t('-' ^ ' ') << (8 * (lead - 1));
            // Six blanks, the eight places and the comma in one 16-byte
            // store; its last byte is the next field's (or the line end's),
            // written after this one.
            const std::uint64_t low = 0x0000202020202020ULL | (text << 48);
            const std::uint64_t high = (text >> 16) | 0x202C000000000000ULL;
            std::memcpy(p, &low, 8);
            std::memcpy(p + 8, &high, 8);
            return p + kField;
        }
    }
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
    char* q = p;
    if (n < 14) {
        std::memset(q, ' ', 14 - n);
        q += 14 - n;
    }
    std::memcpy(q, digits, n);
    q += n;
    *q++ = ',';
    return q;
}

// The ring's buffers, in one block of scratch memory.
class RingMemory {
public:
    explicit RingMemory(std::size_t bytes)
        : bytes_(bytes), p_(static_cast<unsigned char*>(pp::takeScratchMemory(bytes)))
    {
    }
    ~RingMemory() { pp::giveBackScratchMemory(p_, bytes_); }
    RingMemory(const RingMemory&) = delete;
    RingMemory& operator=(const RingMemory&) = delete;
    unsigned char* data() const { return p_; }

private:
    std::size_t bytes_;
    unsigned char* p_;
};

// Chunks of records built by several threads into a ring of buffers and
// handed out in order: the calling thread writes chunk c while the builders
// make the next ones. A builder waits while the chunk it took would land in
// a buffer not yet written.
class ChunkRing {
public:
    using Build = std::function<std::size_t(std::size_t chunk, unsigned char* buf)>;

    ChunkRing(std::size_t chunks, std::size_t capacity, int builders, Build build)
        : chunks_(chunks), build_(std::move(build)),
          slots_(std::min(chunks, static_cast<std::size_t>(builders) + 2)),
          stride_((capacity + 63) / 64 * 64), memory_(slots_ * stride_), size_(slots_, kNotBuilt)
    {
        try {
            for (int b = 0; b < builders && static_cast<std::size_t>(b) < chunks; ++b)
                pool_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones made do it all.
        }
        if (pool_.empty())
            solo_ = true;
    }
    ~ChunkRing()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        changed_.notify_all();
        pool_.clear(); // joins
    }
    ChunkRing(const ChunkRing&) = delete;
    ChunkRing& operator=(const ChunkRing&) = delete;

    // Chunk c (0, 1, 2 ... in turn) once it is built: its bytes and size.
    std::pair<const unsigned char*, std::size_t> take(std::size_t c)
    {
        const std::size_t k = c % slots_;
        if (solo_) {
            size_[k] = build_(c, slot(k));
            return {slot(k), size_[k]};
        }
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return size_[k] != kNotBuilt || error_; });
        if (error_)
            std::rethrow_exception(error_);
        return {slot(k), size_[k]};
    }
    // Chunk c is written: its buffer takes a later one.
    void written(std::size_t c)
    {
        {
            std::lock_guard lock(m_);
            size_[c % slots_] = kNotBuilt;
            writtenCount_ = c + 1;
        }
        changed_.notify_all();
    }

private:
    static constexpr std::size_t kNotBuilt = ~std::size_t(0);

    unsigned char* slot(std::size_t k) const { return memory_.data() + k * stride_; }

    void run()
    {
        for (;;) {
            std::size_t c;
            {
                std::unique_lock lock(m_);
                if (stop_ || error_ || next_ >= chunks_)
                    return;
                c = next_++;
                changed_.wait(lock, [&] { return stop_ || c < writtenCount_ + slots_; });
                if (stop_)
                    return;
            }
            const std::size_t k = c % slots_;
            std::size_t size = 0;
            std::exception_ptr failure;
            try {
                size = build_(c, slot(k));
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(m_);
                size_[k] = size;
                if (failure && !error_)
                    error_ = failure;
            }
            changed_.notify_all();
        }
    }

    const std::size_t chunks_;
    const Build build_;
    const std::size_t slots_;  // buffers in the ring
    const std::size_t stride_; // from one buffer to the next
    RingMemory memory_;
    std::vector<std::size_t> size_; // per buffer: the built chunk's bytes, or kNotBuilt
    std::size_t next_ = 0;          // the next chunk a builder takes
    std::size_t writtenCount_ = 0;  // chunks written so far
    bool stop_ = false;
    bool solo_ = false; // no builder thread: the caller builds each chunk itself
    std::exception_ptr error_;
    std::mutex m_;
    std::condition_variable changed_;
    std::vector<std::jthread> pool_; // last: the threads start once the rest is made
};

} // namespace

char* putField(char* p, std::int64_t v)
{
    return field(p, v);
}

void columnCodes(const double* y, std::size_t n, double a, double b, std::int32_t lowest, std::int32_t highest,
                 std::int32_t missing, std::int32_t* out)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // The steps of sampleCode without branches: the clamps are min and max
    // (equal where sampleCode's comparisons differ only for NaN, and a NaN
    // comes only from a sample that is not finite, which gets `missing`).
    const __m128d va = _mm_set1_pd(a), vb = _mm_set1_pd(b);
    const __m128d below = _mm_set1_pd(static_cast<double>(lowest) - 1.0);
    const __m128d above = _mm_set1_pd(static_cast<double>(highest) + 1.0);
    const __m128d lo = _mm_set1_pd(static_cast<double>(lowest)), hi = _mm_set1_pd(static_cast<double>(highest));
    const __m128d mark = _mm_set1_pd(static_cast<double>(missing));
    const __m128d round = _mm_set1_pd(6755399441055744.0);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    auto two = [&](const double* p) {
        const __m128d v = _mm_loadu_pd(p);
        const __m128d finite = _mm_cmple_pd(_mm_and_pd(v, magnitude), largest);
        __m128d d = _mm_div_pd(_mm_sub_pd(v, vb), va);
        d = _mm_min_pd(_mm_max_pd(d, below), above);
        const __m128d q = _mm_sub_pd(_mm_add_pd(d, round), round);
        const __m128d code = _mm_min_pd(_mm_max_pd(q, lo), hi);
        return _mm_cvttpd_epi32(_mm_or_pd(_mm_and_pd(finite, code), _mm_andnot_pd(finite, mark)));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_unpacklo_epi64(two(y + i), two(y + i + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), c);
    }
#endif
    for (; i < n; ++i)
        out[i] = sampleCode(y[i], a, b, lowest, highest, missing);
}

#if defined(__SSE2__) && defined(__GNUC__)
#define CV_WIDE_CODES 1

namespace {

// rowCodes' steps four values at a time in the 256-bit registers of
// processors that have them, the same operations lane by lane; returns the
// values done.
__attribute__((target("avx"))) std::size_t rowCodesWide(const double* y, std::size_t n, const double* a,
                                                       const double* b, std::int32_t lowest, std::int32_t highest,
                                                       std::int32_t missing, std::int32_t* out)
{
    const __m256d below = _mm256_set1_pd(static_cast<double>(lowest) - 1.0);
    const __m256d above = _mm256_set1_pd(static_cast<double>(highest) + 1.0);
    const __m256d lo = _mm256_set1_pd(static_cast<double>(lowest));
    const __m256d hi = _mm256_set1_pd(static_cast<double>(highest));
    const __m256d mark = _mm256_set1_pd(static_cast<double>(missing));
    const __m256d round = _mm256_set1_pd(6755399441055744.0);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_loadu_pd(y + i);
        const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(v, magnitude), largest, _CMP_LE_OQ);
        __m256d d = _mm256_div_pd(_mm256_sub_pd(v, _mm256_loadu_pd(b + i)), _mm256_loadu_pd(a + i));
        d = _mm256_min_pd(_mm256_max_pd(d, below), above);
        const __m256d q = _mm256_sub_pd(_mm256_add_pd(d, round), round);
        const __m256d code = _mm256_min_pd(_mm256_max_pd(q, lo), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm256_cvttpd_epi32(_mm256_or_pd(_mm256_and_pd(finite, code), _mm256_andnot_pd(finite, mark))));
    }
    return i;
}

} // namespace
#endif

void rowCodes(const double* y, std::size_t n, const double* a, const double* b, std::int32_t lowest,
              std::int32_t highest, std::int32_t missing, std::int32_t* out)
{
    std::size_t i = 0;
#ifdef CV_WIDE_CODES
    if (common::wideVectors()) {
        i = rowCodesWide(y, n, a, b, lowest, highest, missing, out);
        for (; i < n; ++i)
            out[i] = sampleCode(y[i], a[i], b[i], lowest, highest, missing);
        return;
    }
#endif
#if defined(__SSE2__)
    // columnCodes' steps, with each value's own a and b.
    const __m128d below = _mm_set1_pd(static_cast<double>(lowest) - 1.0);
    const __m128d above = _mm_set1_pd(static_cast<double>(highest) + 1.0);
    const __m128d lo = _mm_set1_pd(static_cast<double>(lowest)), hi = _mm_set1_pd(static_cast<double>(highest));
    const __m128d mark = _mm_set1_pd(static_cast<double>(missing));
    const __m128d round = _mm_set1_pd(6755399441055744.0);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    auto two = [&](std::size_t k) {
        const __m128d v = _mm_loadu_pd(y + k);
        const __m128d finite = _mm_cmple_pd(_mm_and_pd(v, magnitude), largest);
        __m128d d = _mm_div_pd(_mm_sub_pd(v, _mm_loadu_pd(b + k)), _mm_loadu_pd(a + k));
        d = _mm_min_pd(_mm_max_pd(d, below), above);
        const __m128d q = _mm_sub_pd(_mm_add_pd(d, round), round);
        const __m128d code = _mm_min_pd(_mm_max_pd(q, lo), hi);
        return _mm_cvttpd_epi32(_mm_or_pd(_mm_and_pd(finite, code), _mm_andnot_pd(finite, mark)));
    };
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi64(two(i), two(i + 2)));
#endif
    for (; i < n; ++i)
        out[i] = sampleCode(y[i], a[i], b[i], lowest, highest, missing);
}

std::int64_t recordBytes(const ExportData& ex, int dtype)
{
    const std::int64_t n = ex.npoint;
    switch (dtype) {
    case 1: return n * (static_cast<std::int64_t>(kField) * (ex.NA + 2) + 2);
    case 2: return n * (8LL + 2LL * ex.NA);
    default: return n * (8LL + 4LL * ex.NA);
    }
}

void writeRecords(common::AtomicFileWriter& out, const pp::CurveStore& curves, const ExportData& ex, int dtype,
                  std::ostream& console, int builders, const RecordFile* file)
{
    // The records are the bulk of the file and are not read back here.
    out.streamToDisk();
    const std::size_t na = static_cast<std::size_t>(ex.NA);
    const std::size_t npoint = static_cast<std::size_t>(ex.npoint);
    if (npoint == 0)
        return;
    // Every record of a form has the same size: the sample number and the
    // stamp fit their fields in every form, and so does every code.
    const std::size_t rec = dtype == 1 ? kField * (na + 2) + 2 : dtype == 2 ? 8 + 2 * na : 8 + 4 * na;
    // A chunk is a whole number of blocks, about kChunk bytes.
    const std::size_t perChunk = std::max<std::size_t>(1, kChunk / (kBlock * rec)) * kBlock;
    const std::size_t chunks = (npoint + perChunk - 1) / perChunk;
    // A store of 4-byte values is widened a block of a column at a time, to
    // the same doubles a store of doubles would hold.
    const bool single = curves.YDATA.single();
    const double* y8 = nullptr;
    const float* y4 = nullptr;
    curves.YDATA.visit([&](auto all) {
        if constexpr (std::is_same_v<typename decltype(all)::value_type, float>)
            y4 = all.data();
        else
            y8 = all.data();
    });

    // Records i0 .. i0 + m - 1 at base.
    auto buildBlock = [&](unsigned char* base, std::size_t i0, std::size_t m) {
        std::int32_t codes[kBlock];
        double wide[kBlock];
        for (std::size_t r = 0; r < m; ++r) {
            unsigned char* p = base + r * rec;
            const std::size_t i = i0 + r;
            const std::int32_t n = static_cast<std::int32_t>(i + 1);
            if (dtype == 1) {
                char* c = field(reinterpret_cast<char*>(p), n);
                field(c, ex.STAMP[i]);
            } else {
                put32(p, static_cast<std::uint32_t>(n));
                put32(p + 4, static_cast<std::uint32_t>(ex.STAMP[i]));
            }
        }
        for (std::size_t j = 0; j < na; ++j) {
            const double* col = y8 + j * curves.npoint + i0;
            if (single) {
                const float* narrow = y4 + j * curves.npoint + i0;
                std::copy(narrow, narrow + m, wide);
                col = wide;
            }
            if (dtype == 4) {
                unsigned char* p = base + 8 + 4 * j;
                for (std::size_t r = 0; r < m; ++r, p += rec)
                    put32(p, std::bit_cast<std::uint32_t>(static_cast<float>(col[r])));
                continue;
            }
            columnCodes(col, m, ex.A[j], ex.B[j], ex.lowest, ex.highest, ex.missing, codes);
            if (dtype == 1) {
                char* p = reinterpret_cast<char*>(base) + kField * (j + 2);
                for (std::size_t r = 0; r < m; ++r, p += rec)
                    field(p, codes[r]);
            } else if (dtype == 2) {
                unsigned char* p = base + 8 + 2 * j;
                for (std::size_t r = 0; r < m; ++r, p += rec)
                    put16(p, static_cast<std::uint16_t>(codes[r]));
            } else {
                unsigned char* p = base + 8 + 4 * j;
                for (std::size_t r = 0; r < m; ++r, p += rec)
                    put32(p, static_cast<std::uint32_t>(codes[r]));
            }
        }
        if (dtype == 1)
            for (std::size_t r = 0; r < m; ++r)
                std::memcpy(base + (r + 1) * rec - 2, "\r\n", 2);
    };
    // Records first .. last - 1 at base from the plot file's own records,
    // read again: record after record, value after value, as both files
    // hold them.
    auto buildFromFile = [&](unsigned char* base, std::size_t first, std::size_t last) {
        // Each builder's own buffers, kept for its next chunk.
        thread_local std::vector<unsigned char> raw;
        thread_local std::vector<double> y;
        thread_local std::vector<std::int32_t> codes;
        y.resize(na);
        codes.resize(na);
        const double* a = ex.A.data();
        const double* b = ex.B.data();
        const unsigned char* rows = file->read(static_cast<std::int64_t>(first), last - first, curves.TPOINT, raw);
        for (std::size_t i = first; i < last; ++i, rows += file->recordSize()) {
            unsigned char* p = base + (i - first) * rec;
            const std::int32_t n = static_cast<std::int32_t>(i + 1);
            file->values(rows, y.data());
            if (dtype == 1) {
                char* c = field(field(reinterpret_cast<char*>(p), n), ex.STAMP[i]);
                rowCodes(y.data(), na, a, b, ex.lowest, ex.highest, ex.missing, codes.data());
                for (std::size_t j = 0; j < na; ++j)
                    c = field(c, codes[j]);
                std::memcpy(p + rec - 2, "\r\n", 2);
                continue;
            }
            put32(p, static_cast<std::uint32_t>(n));
            put32(p + 4, static_cast<std::uint32_t>(ex.STAMP[i]));
            p += 8;
            if (dtype == 4) {
                for (std::size_t j = 0; j < na; ++j, p += 4)
                    put32(p, std::bit_cast<std::uint32_t>(static_cast<float>(y[j])));
                continue;
            }
            rowCodes(y.data(), na, a, b, ex.lowest, ex.highest, ex.missing, codes.data());
            if (dtype == 2)
                putCodes16(p, codes.data(), na);
            else
                putCodes32(p, codes.data(), na);
        }
    };
    auto buildChunk = [&](std::size_t c, unsigned char* buf) {
        const std::size_t first = c * perChunk, last = std::min(npoint, first + perChunk);
        if (file)
            buildFromFile(buf, first, last);
        else
            for (std::size_t i0 = first; i0 < last; i0 += kBlock)
                buildBlock(buf + (i0 - first) * rec, i0, std::min(kBlock, last - i0));
        return (last - first) * rec;
    };

    // On one core a builder thread would only take turns with this one:
    // this one builds each chunk itself before writing it.
    if (builders <= 0)
        builders = std::clamp(common::usableCores() - 1, 0, 4);
    // The last field of a chunk writes one byte past its comma.
    ChunkRing ring(chunks, perChunk * rec + 1, builders, buildChunk);
    const char* t1 = dtype == 4 ? "Writing " : "Writing";
    const char* t2 = dtype == 4 ? " points" : "points";
    for (std::size_t c = 0; c < chunks; ++c) {
        const auto [bytes, size] = ring.take(c);
        const std::size_t first = c * perChunk, last = std::min(npoint, first + perChunk);
        for (std::size_t n = (first / 1000 + 1) * 1000; n <= last; n += 1000)
            pp::TEXFIX(console, t1, t2, 0.0f, static_cast<int>(n), 1);
        out.write(bytes, size);
        ring.written(c);
    }
}

} // namespace cv
