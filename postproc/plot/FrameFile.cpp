/*
 * Writes a drawn plot to a little-endian binary file, reads it back in two steps, and serves the
 * console listing and deletion of those files. writeFrame builds the header in memory and then
 * streams the rows. readFrameHeader checks the counts and settles the form of the limits from the
 * file size; readFrameRows needs that result, because the start of the rows depends on how many
 * limits there are. The writer and the header reader share the text widths and the field order, so
 * a change to one must be made in both. SHOW and BORRA reach the files by number through
 * frameFileName.
 */
#include "postproc/plot/FrameFile.h"

#include "common/AtomicFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

namespace pp {

namespace {

// With the five leading int32 these come to 20 + 350 = 370 bytes, which is kFrameHeaderBytes. The
// order is that of the texts arrays in writeFrame and readFrameHeader.
constexpr int kTextWidths[6] = {60, 50, 60, 60, 60, 60};
constexpr int kLegendWidth = 15;
// Rows go through a buffer of this many bytes at a time.
constexpr std::size_t kChunkBytes = 1 << 20;

void put32(std::string& out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
}

void put64(std::string& out, double d)
{
    const auto u = std::bit_cast<std::uint64_t>(d);
    for (int k = 0; k < 8; ++k)
        out.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
}

void putText(std::string& out, const std::string& s, int width)
{
    // A short text gets blanks and a long one is cut, since the reader finds each field by its
    // offset alone.
    std::string t = s.substr(0, std::min<std::size_t>(s.size(), static_cast<std::size_t>(width)));
    t.resize(static_cast<std::size_t>(width), ' ');
    out += t;
}

std::int32_t get32(const unsigned char* b)
{
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; --k)
        u = (u << 8) | b[k];
    return static_cast<std::int32_t>(u);
}

double get64(const unsigned char* b)
{
    std::uint64_t u = 0;
    for (int k = 7; k >= 0; --k)
        u = (u << 8) | b[k];
    return std::bit_cast<double>(u);
}

// Doubles of a row block in file order, whatever the machine's order.
void encodeDoubles(const double* v, std::size_t count, char* out)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, v, count * 8);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            for (int k = 0; k < 8; ++k)
                out[8 * i + static_cast<std::size_t>(k)] =
                    static_cast<char>((std::bit_cast<std::uint64_t>(v[i]) >> (8 * k)) & 0xFF);
    }
}

void decodeDoubles(const char* in, std::size_t count, double* v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(v, in, count * 8);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            v[i] = get64(reinterpret_cast<const unsigned char*>(in) + 8 * i);
    }
}

std::string readText(const unsigned char* b, int width)
{
    return rtrim(std::string_view(reinterpret_cast<const char*>(b), static_cast<std::size_t>(width)));
}

} // namespace

std::string frameFileName(int frame)
{
    std::string nn = std::to_string(frame);
    if (nn.size() < 2)
        nn.insert(0, 1, '0');
    return "save" + nn + ".bin";
}

std::int64_t FrameHeader::dataOffset() const
{
    // Each curve takes 8 + 8 + 15 + 4 = 35 bytes for FACT, OFFS, LEGEND and KPLOT. Two curves with
    // one common window put the rows at 370 + 70 + 16 = 456.
    return kFrameHeaderBytes + 35LL * n + 8LL * static_cast<std::int64_t>(limits.size());
}

// A row is the abscissa and n values: the same two curves with 100 points need 456 + 100 * 24 =
// 2856 bytes. The product is 64-bit so that a long plot does not overflow int.
std::int64_t FrameHeader::fileSize() const { return dataOffset() + static_cast<std::int64_t>(p) * (8LL + 8LL * n); }

void writeFrame(const std::filesystem::path& path, const FrameHeader& h, const double* x,
                std::span<const double* const> cols)
{
    std::string head;
    for (int v : {h.p, h.IFIRST, h.ILAST, h.n, h.IXY})
        put32(head, v);
    const std::string* texts[6] = {&h.SUPTIT, &h.YLABEL, &h.XYLABEL, &h.TITLE2, &h.TITLE3, &h.TITLE4};
    for (int k = 0; k < 6; ++k)
        putText(head, *texts[k], kTextWidths[k]);
    const auto n = static_cast<std::size_t>(h.n);
    // An entry that a vector does not have is written as zero or an empty text, so the header
    // keeps the length that dataOffset computes even when a vector is shorter than n.
    auto at = [](const auto& v, std::size_t j) { return j < v.size() ? v[j] : typename std::decay_t<decltype(v)>::value_type{}; };
    for (std::size_t j = 0; j < n; ++j)
        put64(head, at(h.FACT, j));
    for (std::size_t j = 0; j < n; ++j)
        put64(head, at(h.OFFS, j));
    for (std::size_t j = 0; j < n; ++j)
        putText(head, at(h.LEGEND, j), kLegendWidth);
    for (std::size_t j = 0; j < n; ++j)
        put32(head, at(h.KPLOT, j));
    // Written as many as there are; the reader accepts only 2 or 2n of them, as any other count
    // fails its size check.
    for (double v : h.limits)
        put64(head, v);

    common::AtomicFileWriter w(path);
    w.write(head);
    const std::size_t width = n + 1;
    // Whole rows only: 20 curves make 168-byte rows, so 6241 of them fit a chunk. The floor of 1
    // keeps the loop advancing whatever the width.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, kChunkBytes / (8 * width));
    std::vector<double> row(rowsPerChunk * width);
    std::vector<char> bytes(row.size() * 8);
    const auto p = static_cast<std::size_t>(std::max(h.p, 0));
    for (std::size_t i0 = 0; i0 < p; i0 += rowsPerChunk) {
        const std::size_t count = std::min(rowsPerChunk, p - i0);
        for (std::size_t i = 0; i < count; ++i) {
            double* r = row.data() + i * width;
            r[0] = x[i0 + i];
            for (std::size_t j = 0; j < n; ++j)
                r[j + 1] = cols[j][i0 + i];
        }
        encodeDoubles(row.data(), count * width, bytes.data());
        w.write(bytes.data(), count * width * 8);
    }
    w.commit();
}

FrameRead readFrameHeader(const std::filesystem::path& path)
{
    FrameRead r;
    std::error_code ec;
    // The default status is Missing, so the early returns here and below report an absent or
    // unopenable file without a message.
    if (!std::filesystem::is_regular_file(path, ec))
        return r;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
    std::ifstream in(path, std::ios::binary);
    if (ec || !in)
        return r;
    const std::string name = path.filename().string();
    auto damaged = [&](const std::string& why) {
        r.status = FrameRead::Status::Damaged;
        r.problem = "Frame file " + name + " is damaged (" + why + "); it is taken as missing.";
        return r;
    };
    unsigned char fixed[kFrameHeaderBytes];
    if (size < kFrameHeaderBytes || !in.read(reinterpret_cast<char*>(fixed), kFrameHeaderBytes))
        return damaged(std::to_string(size) + " bytes hold no whole header");
    FrameHeader& h = r.header;
    h.p = get32(fixed);
    h.IFIRST = get32(fixed + 4);
    h.ILAST = get32(fixed + 8);
    h.n = get32(fixed + 12);
    h.IXY = get32(fixed + 16);
    // Checked before n is used to compute sizes or to allocate, since it comes straight from the
    // file.
    if (h.n < 1 || h.n > kMaxFrameCurves)
        return damaged(std::to_string(h.n) + " curves");
    if (h.p < 1 || h.IFIRST < 1 || h.IFIRST > h.ILAST || h.ILAST > h.p)
        return damaged("window " + std::to_string(h.IFIRST) + " to " + std::to_string(h.ILAST) + " of " +
                       std::to_string(h.p) + " points");
    // The size tells the form of the limits.
    h.limits.assign(2, 0.0);
    // Three curves of 10 points take 811 bytes with a common window and 843 with a pair for each
    // curve. With one curve the two forms have equal length, so the first test already settles it.
    if (h.fileSize() != size) {
        h.limits.assign(2 * static_cast<std::size_t>(h.n), 0.0);
        if (h.fileSize() != size)
            return damaged(std::to_string(size) + " bytes do not fit " + std::to_string(h.n) + " curves of " +
                           std::to_string(h.p) + " points");
    }
    std::string* texts[6] = {&h.SUPTIT, &h.YLABEL, &h.XYLABEL, &h.TITLE2, &h.TITLE3, &h.TITLE4};
    const unsigned char* b = fixed + 20;
    for (int k = 0; k < 6; ++k) {
        *texts[k] = readText(b, kTextWidths[k]);
        b += kTextWidths[k];
    }
    const auto n = static_cast<std::size_t>(h.n);
    std::vector<unsigned char> rest(35 * n + 8 * h.limits.size());
    if (!in.read(reinterpret_cast<char*>(rest.data()), static_cast<std::streamsize>(rest.size())))
        return damaged("short read");
    b = rest.data();
    h.FACT.resize(n);
    h.OFFS.resize(n);
    h.LEGEND.resize(n);
    h.KPLOT.resize(n);
    for (std::size_t j = 0; j < n; ++j, b += 8)
        h.FACT[j] = get64(b);
    for (std::size_t j = 0; j < n; ++j, b += 8)
        h.OFFS[j] = get64(b);
    // Kept at the full 15 characters, unlike the trimmed texts above, so that the A15 field in
    // SHOW does not shift a short name to the right.
    for (std::size_t j = 0; j < n; ++j, b += kLegendWidth)
        h.LEGEND[j] = std::string(reinterpret_cast<const char*>(b), kLegendWidth);
    for (std::size_t j = 0; j < n; ++j, b += 4)
        h.KPLOT[j] = get32(b);
    for (double& v : h.limits) {
        v = get64(b);
        b += 8;
    }
    r.status = FrameRead::Status::Ok;
    return r;
}

bool readFrameRows(const std::filesystem::path& path, const FrameHeader& h, double* x, std::span<double* const> cols)
{
    std::ifstream in(path, std::ios::binary);
    // The offset follows from n and the number of limits, so the header must be one that
    // readFrameHeader returned with status Ok.
    if (!in || !in.seekg(h.dataOffset()))
        return false;
    const auto n = static_cast<std::size_t>(h.n);
    const std::size_t width = n + 1;
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, kChunkBytes / (8 * width));
    std::vector<char> bytes(rowsPerChunk * width * 8);
    std::vector<double> row(rowsPerChunk * width);
    const auto p = static_cast<std::size_t>(h.p);
    for (std::size_t i0 = 0; i0 < p; i0 += rowsPerChunk) {
        const std::size_t count = std::min(rowsPerChunk, p - i0);
        // Rows of earlier chunks are already in x and cols when this fails, so the caller must not
        // take them for a whole frame.
        if (!in.read(bytes.data(), static_cast<std::streamsize>(count * width * 8)))
            return false;
        decodeDoubles(bytes.data(), count * width, row.data());
        for (std::size_t i = 0; i < count; ++i) {
            const double* r = row.data() + i * width;
            x[i0 + i] = r[0];
            for (std::size_t j = 0; j < n; ++j)
                cols[j][i0 + i] = r[j + 1];
        }
    }
    return true;
}

void SHOW(Console& con, int nolog, int ntype4, int ntype8, int nframe)
{
    con.message(fformat("(/,' FRAME X.',T40,'   Y-axis min   Y-axis max',/,'   Curve Z.Name-1 Name-2       Type   "
                        "Multiplier','   Addition')",
                        {}),
                nolog);
    for (int k = 1; k <= std::min(nframe, kMaxFrames); ++k) {
        const FrameRead f = readFrameHeader(con.resolve(frameFileName(k)));
        if (f.status == FrameRead::Status::Missing) {
            con.message(fformat("(' Frame',I2,'.   ++++++  Disabled.')", {k}), nolog);
            continue;
        }
        if (f.status == FrameRead::Status::Damaged) {
            con.message(" " + f.problem + "\n", nolog);
            continue;
        }
        const FrameHeader& h = f.header;
        // With a pair for each curve this line shows the limits of the first curve only.
        con.message(fformat("(' Frame',I2,'.',T40,2(1P,E13.5))", {k, h.limits[0], h.limits[1]}), nolog);
        for (int j = 1; j <= h.n; ++j) {
            const int var = h.KPLOT[static_cast<std::size_t>(j - 1)];
            // Variable numbers run through type 8 first, then type 4, and the rest is 9. With
            // ntype8 = 5 and ntype4 = 10, variable 5 gives 8, variables 6 and 15 give 4, and 16
            // gives 9.
            const int type = var <= ntype8 ? 8 : var <= ntype4 + ntype8 ? 4 : 9;
            con.message(fformat("('   Curve',I2,'.  ',A15,I10,2(1P,E13.5))",
                                {j, h.LEGEND[static_cast<std::size_t>(j - 1)], type,
                                 h.FACT[static_cast<std::size_t>(j - 1)], h.OFFS[static_cast<std::size_t>(j - 1)]}),
                        nolog);
        }
    }
}

void BORRA(Console& con, std::string& line, int& nframe, std::span<int> framelist, int kfile)
{
    con.print("\nFRAME REQUESTS, 40I2( ALL,  LAST,  ABORT ): ");
    std::optional<std::string> a = con.answer(kfile);
    line = a ? rtrim(*a) : std::string();
    if (line.size() > 254)
        line.resize(254);
    auto holds = [&](const char* up, const char* low) {
        return line.find(up) != std::string::npos || line.find(low) != std::string::npos;
    };
    // ABORT is tested first, so it wins over LAST or ALL on the same line. A missing or blank
    // answer also deletes nothing.
    if (holds("ABORT", "abort") || line.empty())
        return;
    auto remove = [&](int frame) {
        if (frame < 1 || frame > kMaxFrames)
            return;
        std::error_code ec;
        std::filesystem::remove(con.resolve(frameFileName(frame)), ec);
    };
    if (holds("LAST", "last")) {
        if (nframe >= 1) {
            remove(nframe);
            --nframe;
        }
        return;
    }
    if (holds("ALL", "all")) {
        // nframe stays as it was, so SHOW still counts these frames and lists those without a file
        // as disabled.
        for (int k = 1; k <= std::min(nframe, kMaxFrames); ++k)
            remove(k);
        return;
    }
    std::array<double, 20> v{};
    IW33(con, line, v);
    const std::size_t used = std::min<std::size_t>(framelist.size(), v.size());
    for (std::size_t q = 0; q < used; ++q) {
        const double d = v[q];
        // The range is tested before the cast, which would be undefined for a huge number; NaN
        // fails the test and gives 0. A 7.9 becomes 7.
        framelist[q] = d > -100.0 && d < 100.0 ? static_cast<int>(d) : 0;
    }
    for (int q = 1; q <= std::min(nframe, 20); ++q) {
        const int frame = q <= static_cast<int>(used) ? framelist[static_cast<std::size_t>(q - 1)] : 0;
        if (frame == 0)
            continue;
        remove(frame);
        framelist[static_cast<std::size_t>(q - 1)] = 0;
    }
}

} // namespace pp
