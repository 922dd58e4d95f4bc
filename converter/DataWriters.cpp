#include "converter/DataWriters.h"

#include "postproc/readers/ConsoleLines.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cv {

namespace {

// Output goes to the file in pieces of at least this size.
constexpr std::size_t kChunk = std::size_t(4) << 20;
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

// Two buffers between the record builder and a thread that writes them: the
// next records are built while the kernel copies (and the disk takes) the
// last ones. A failed write stops the builder at its next buffer.
class ChunkPipe {
public:
    ChunkPipe(common::AtomicFileWriter& out, std::size_t capacity)
        : out_(out), buf_{std::vector<unsigned char>(capacity), std::vector<unsigned char>(capacity)},
          thread_([this] { run(); })
    {
    }
    ~ChunkPipe()
    {
        if (thread_.joinable()) {
            stop();
            thread_.join();
        }
    }
    ChunkPipe(const ChunkPipe&) = delete;
    ChunkPipe& operator=(const ChunkPipe&) = delete;

    // The buffer to fill next, once the writer has done with it.
    unsigned char* fill()
    {
        std::unique_lock lock(m_);
        ready_.wait(lock, [&] { return !full_[next_] || error_; });
        if (error_)
            std::rethrow_exception(error_);
        return buf_[next_].data();
    }
    // Queues the first `size` bytes of the buffer fill() gave.
    void send(std::size_t size)
    {
        {
            std::lock_guard lock(m_);
            size_[next_] = size;
            full_[next_] = true;
            next_ ^= 1;
        }
        ready_.notify_all();
    }
    // Waits for every queued buffer to be written; throws the write's error.
    void finish()
    {
        stop();
        thread_.join();
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    void stop()
    {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        ready_.notify_all();
    }
    void run()
    {
        for (int k = 0;; k ^= 1) {
            std::unique_lock lock(m_);
            ready_.wait(lock, [&] { return full_[k] || done_; });
            if (!full_[k] || error_)
                return;
            lock.unlock();
            std::exception_ptr failure;
            try {
                out_.write(buf_[k].data(), size_[k]);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            full_[k] = false;
            error_ = failure;
            lock.unlock();
            ready_.notify_all();
        }
    }

    common::AtomicFileWriter& out_;
    std::vector<unsigned char> buf_[2];
    std::size_t size_[2] = {0, 0};
    bool full_[2] = {false, false};
    int next_ = 0;
    bool done_ = false;
    std::exception_ptr error_;
    std::mutex m_;
    std::condition_variable ready_;
    std::thread thread_; // last: it starts once the rest is made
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
                  std::ostream& console)
{
    // The records are the bulk of the file and are not read back here.
    out.streamToDisk();
    const std::size_t na = static_cast<std::size_t>(ex.NA);
    const std::size_t npoint = static_cast<std::size_t>(ex.npoint);
    // Every record of a form has the same size: the sample number and the
    // stamp fit their fields in every form, and so does every code.
    const std::size_t rec = dtype == 1 ? kField * (na + 2) + 2 : dtype == 2 ? 8 + 2 * na : 8 + 4 * na;
    const std::size_t blockBytes = kBlock * rec;
    // The last field of a block writes one byte past its comma.
    ChunkPipe pipe(out, std::max(kChunk, blockBytes) + blockBytes + 1);
    unsigned char* buf = pipe.fill();
    std::vector<std::int32_t> codes(kBlock);
    std::size_t used = 0;
    const char* t1 = dtype == 4 ? "Writing " : "Writing";
    const char* t2 = dtype == 4 ? " points" : "points";
    const double* y = curves.YDATA.data();
    for (std::size_t i0 = 0; i0 < npoint; i0 += kBlock) {
        const std::size_t m = std::min(kBlock, npoint - i0);
        unsigned char* base = buf + used;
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
            const double* col = y + j * curves.npoint + i0;
            if (dtype == 4) {
                unsigned char* p = base + 8 + 4 * j;
                for (std::size_t r = 0; r < m; ++r, p += rec)
                    put32(p, std::bit_cast<std::uint32_t>(static_cast<float>(col[r])));
                continue;
            }
            columnCodes(col, m, ex.A[j], ex.B[j], ex.lowest, ex.highest, ex.missing, codes.data());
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
        for (std::size_t r = 0; r < m; ++r) {
            const int n = static_cast<int>(i0 + r + 1);
            if (n % 1000 == 0)
                pp::TEXFIX(console, t1, t2, 0.0f, n, 1);
        }
        used += m * rec;
        if (used >= kChunk) {
            pipe.send(used);
            buf = pipe.fill();
            used = 0;
        }
    }
    if (used)
        pipe.send(used);
    pipe.finish();
}

} // namespace cv
