/*
 * Gathers each channel's extremes, first zero and first non-finite record from blocks of plot file
 * records handed to it, then reads the same records again from disk on demand. A layout call fixes
 * the record geometry and resets the gathered state, so it comes before everything else. Blocks
 * then pass through records, and ranges reports what they left behind. For the second reading,
 * read fetches raw records and checks their times, and values turns one of them into doubles. The
 * descriptor opened by layout serves those later reads and is closed by the destructor.
 */
#include "converter/RecordFile.h"

#include "postproc/readers/PlotFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <unistd.h>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cv {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

template <class T>
T valueAt(const unsigned char* p)
{
    if constexpr (sizeof(T) == 4)
        return pp::lef32(p);
    else
        return pp::lef64(p);
}

// NaN fails the comparison and both infinities exceed the largest value, so one test rejects all
// three.
template <class T>
bool finite(T y)
{
    return std::fabs(y) <= std::numeric_limits<T>::max();
}

} // namespace

RecordFile::RecordFile(std::string path) : path_(std::move(path)) {}

RecordFile::~RecordFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// A record is a time followed by numvar values, all of the same width: width 4 with 3 channels
// gives 4 * (3 + 1) = 16 bytes. A failed open is not reported here; the error number is kept until
// read needs the file.
void RecordFile::layout(std::int64_t offset, int width, int numvar)
{
    offset_ = offset;
    width_ = width;
    numvar_ = static_cast<std::size_t>(std::max(numvar, 0));
    recordSize_ = static_cast<std::size_t>(width) * (numvar_ + 1);
    count_ = 0;
    // Reversed infinities let the first finite value replace both; a channel without one keeps
    // +inf and -inf.
    low_.assign(numvar_, kInf);
    high_.assign(numvar_, -kInf);
    firstZero_.assign(numvar_, 0.0);
    zeroSeen_.assign(numvar_, 0);
    missing_.assign(numvar_, -1);
    zeroIn_.assign(numvar_, 0);
    badIn_.assign(numvar_, 0);
    // A repeated layout resets the gathered state but keeps the descriptor already open.
    if (fd_ < 0) {
        fd_ = ::open(pp::rtrim(path_).c_str(), O_RDONLY | O_CLOEXEC);
        openError_ = fd_ < 0 ? errno : 0;
    }
}

// Here first is the index of the block's first record. The count is set from the latest block, not
// summed, and the first-zero and first-missing searches stop at the first hit, so blocks must come
// in file order.
void RecordFile::records(const unsigned char* p, std::size_t n, std::int64_t first)
{
    if (width_ == 8)
        gather<double>(p, n, first);
    else
        gather<float>(p, n, first);
    count_ = first + static_cast<std::int64_t>(n);
}

// The extremes of the block's finite values per channel, with a note of the
// channels where a zero or a value that is not finite turned up; only for
// those, and only until the first such value of the channel is known, is
// the block searched value by value.
template <class T>
void RecordFile::gather(const unsigned char* p, std::size_t n, std::int64_t first)
{
    const std::size_t nv = numvar_;
    const std::size_t rs = recordSize_;
    std::fill(zeroIn_.begin(), zeroIn_.end(), 0);
    std::fill(badIn_.begin(), badIn_.end(), 0);
    std::size_t j0 = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 4) {
        // Four channels at a time; a value that is not finite counts as +inf
        // for the least and -inf for the largest, as in the store's ranges.
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
        const __m128 inf = _mm_set1_ps(std::numeric_limits<float>::infinity());
        const __m128 zero = _mm_setzero_ps();
        for (; j0 + 4 <= nv; j0 += 4) {
            // Zero minus infinity gives -inf, the starting value for the largest. The + 1 below
            // steps over the record's time.
            __m128 lo = inf, hi = _mm_sub_ps(zero, inf), zeros = zero, bad = zero;
            const unsigned char* a = p + 4 * (j0 + 1);
            for (std::size_t r = 0; r < n; ++r, a += rs) {
                const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(a));
                const __m128 ok = _mm_cmple_ps(_mm_and_ps(v, magnitude), largest);
                // A bitwise choice per lane: finite lanes keep v, the others take the infinity
                // that cannot win. Without it a NaN could displace the extreme found so far.
                lo = _mm_min_ps(lo, _mm_or_ps(_mm_and_ps(ok, v), _mm_andnot_ps(ok, inf)));
                hi = _mm_max_ps(hi, _mm_or_ps(_mm_and_ps(ok, v), _mm_andnot_ps(ok, _mm_sub_ps(zero, inf))));
                zeros = _mm_or_ps(zeros, _mm_cmpeq_ps(v, zero));
                bad = _mm_or_ps(bad, _mm_andnot_ps(ok, _mm_castsi128_ps(_mm_set1_epi32(-1))));
            }
            float l[4], h[4];
            _mm_storeu_ps(l, lo);
            _mm_storeu_ps(h, hi);
            // Bit k of each mask belongs to channel j0 + k: z = 5 marks zeros in channels j0 and
            // j0 + 2.
            const int z = _mm_movemask_ps(zeros), b = _mm_movemask_ps(bad);
            for (std::size_t k = 0; k < 4; ++k) {
                low_[j0 + k] = std::min(low_[j0 + k], static_cast<double>(l[k]));
                high_[j0 + k] = std::max(high_[j0 + k], static_cast<double>(h[k]));
                zeroIn_[j0 + k] = static_cast<char>((z >> k) & 1);
                badIn_[j0 + k] = static_cast<char>((b >> k) & 1);
            }
        }
    }
#endif
    // Takes the channels left over from the groups of four, such as 8 and 9 of ten, and all of
    // them for doubles or without SSE2.
    for (std::size_t j = j0; j < nv; ++j) {
        double lo = kInf, hi = -kInf;
        bool zeros = false, bad = false;
        const unsigned char* a = p + static_cast<std::size_t>(width_) * (j + 1);
        for (std::size_t r = 0; r < n; ++r, a += rs) {
            const T y = valueAt<T>(a);
            const bool ok = finite(y);
            lo = std::min(lo, ok ? static_cast<double>(y) : kInf);
            hi = std::max(hi, ok ? static_cast<double>(y) : -kInf);
            zeros |= y == T(0);
            bad |= !ok;
        }
        low_[j] = std::min(low_[j], lo);
        high_[j] = std::max(high_[j], hi);
        zeroIn_[j] = zeros;
        badIn_[j] = bad;
    }
    // Minimum and maximum treat -0 and +0 as equal, so the sign of a zero extreme would depend on
    // the scan. Fetching the first zero itself settles the sign that ranges uses.
    for (std::size_t j = 0; j < nv; ++j) {
        const unsigned char* a = p + static_cast<std::size_t>(width_) * (j + 1);
        if (zeroIn_[j] && !zeroSeen_[j])
            for (std::size_t r = 0; r < n; ++r)
                if (const T y = valueAt<T>(a + r * rs); y == T(0)) {
                    firstZero_[j] = static_cast<double>(y);
                    zeroSeen_[j] = 1;
                    break;
                }
        if (badIn_[j] && missing_[j] < 0)
            for (std::size_t r = 0; r < n; ++r)
                if (!finite(valueAt<T>(a + r * rs))) {
                    // The index counts from the start of the data, not the block: row 7 of a block
                    // starting at 1000 gives 1007.
                    missing_[j] = first + static_cast<std::int64_t>(r);
                    break;
                }
    }
}

std::vector<ColumnRange> RecordFile::ranges() const
{
    std::vector<ColumnRange> out(numvar_);
    for (std::size_t j = 0; j < numvar_; ++j) {
        ColumnRange& r = out[j];
        r.mn = low_[j];
        r.mx = high_[j];
        // A zero extreme takes the sign of the channel's first zero.
        if (r.mn == 0.0)
            r.mn = firstZero_[j];
        if (r.mx == 0.0)
            r.mx = firstZero_[j];
        // Stays -1 when every value of the channel was finite.
        r.firstMissing = static_cast<std::ptrdiff_t>(missing_[j]);
    }
    return out;
}

void RecordFile::changed() const
{
    throw ExportError("The plot file " + pp::rtrim(path_) +
                      " changed while it was being converted. No file was written.");
}

// Returns a pointer into raw, valid until the caller resizes or destroys that buffer. The buffer
// only grows, so it can be reused across calls and may hold more than the m records asked for.
const unsigned char* RecordFile::read(std::int64_t first, std::size_t m, const pp::Samples& times,
                                      std::vector<unsigned char>& raw) const
{
    if (fd_ < 0)
        throw ExportError("The plot file " + pp::rtrim(path_) + " cannot be read again: " +
                          std::string(std::strerror(openError_)) + ". No file was written.");
    const std::size_t bytes = m * recordSize_;
    if (raw.size() < bytes)
        raw.resize(bytes);
    std::size_t got = 0;
    // With offset 100 and 16-byte records, record 1000 starts at byte 16100. Because pread takes
    // the position explicitly, no call depends on where another one stopped.
    const off_t at = static_cast<off_t>(offset_ + first * static_cast<std::int64_t>(recordSize_));
    // One pread may deliver fewer bytes than asked, so reading continues from what has arrived; an
    // interrupted call is simply repeated.
    while (got < bytes) {
        const ssize_t k = ::pread(fd_, raw.data() + got, bytes - got, at + static_cast<off_t>(got));
        if (k < 0 && errno == EINTR)
            continue;
        // Zero bytes means the file now ends before the requested records do.
        if (k <= 0)
            changed();
        got += static_cast<std::size_t>(k);
    }
    const unsigned char* p = raw.data();
    for (std::size_t r = 0; r < m; ++r, p += recordSize_) {
        const std::size_t i = static_cast<std::size_t>(first) + r;
        // A 4-byte time is widened, which is exact, so it can be compared with the stored double.
        const double t = width_ == 8 ? pp::lef64(p) : static_cast<double>(pp::lef32(p));
        // Bit for bit: a time that is not a number would never equal itself.
        if (i >= times.size() || std::memcmp(&t, &times[i], sizeof t) != 0)
            changed();
    }
    return raw.data();
}

// Here p points at the record's time, which is skipped, and y must have room for one double per
// channel.
void RecordFile::values(const unsigned char* p, double* y) const
{
    const std::size_t nv = numvar_;
    p += width_;
    if (width_ == 8) {
        for (std::size_t j = 0; j < nv; ++j)
            y[j] = pp::lef64(p + 8 * j);
        return;
    }
    std::size_t j = 0;
#if defined(__SSE2__)
    for (; j + 4 <= nv; j += 4) {
        const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(p + 4 * j));
        _mm_storeu_pd(y + j, _mm_cvtps_pd(v));
        // The conversion takes only the two lower floats, so the upper pair is moved down first.
        _mm_storeu_pd(y + j + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
#endif
    for (; j < nv; ++j)
        y[j] = static_cast<double>(pp::lef32(p + 4 * j));
}

} // namespace cv
