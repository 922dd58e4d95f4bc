// The raster formats the kit writes itself: PPM, BMP and GIF.
#include "postproc/plotkit/Writers.h"

#include <algorithm>
#include <unordered_map>

namespace plotkit {

namespace {

// Low byte first, as both BMP and GIF want it: 0x0102 goes out as 02 01.
void put16(std::string& s, unsigned v)
{
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}

void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// These three take one channel from a 0xAARRGGBB pixel; the cast drops the higher bits, and alpha
// is ignored.
uint8_t R(uint32_t p) { return uint8_t(p >> 16); }
uint8_t G(uint32_t p) { return uint8_t(p >> 8); }
uint8_t B(uint32_t p) { return uint8_t(p); }

} // namespace

std::string encodePpm(const Raster& r)
{
    std::string out = "P6\n" + std::to_string(r.width) + " " + std::to_string(r.height) + "\n255\n";
    out.reserve(out.size() + r.argb.size() * 3);
    for (uint32_t p : r.argb) {
        out += char(R(p));
        out += char(G(p));
        out += char(B(p));
    }
    return out;
}

std::string encodeBmp(const Raster& r)
{
    // BMP rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes: (15 + 3) with
    // the low two bits cleared is 16, so one zero byte follows the row.
    const uint32_t rowBytes = (uint32_t(r.width) * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * uint32_t(r.height);
    std::string out;
    out.reserve(54 + dataSize);
    out += "BM";
    // The pixels start at byte 54, after the 14-byte file header and the 40-byte info header.
    put32(out, 54 + dataSize);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);  // BITMAPINFOHEADER
    put32(out, uint32_t(r.width));
    put32(out, uint32_t(r.height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, dataSize);
    // The field counts pixels per metre: 300 / 0.0254 is about 11811.
    put32(out, 11811);  // 300 dpi
    put32(out, 11811);
    put32(out, 0);
    put32(out, 0);
    for (int y = r.height - 1; y >= 0; --y) {  // bottom-up rows
        const uint32_t* row = r.argb.data() + size_t(y) * size_t(r.width);
        for (int x = 0; x < r.width; ++x) {
            // BMP stores a pixel as blue, green, red, the reverse of the PPM and GIF palette
            // order.
            out += char(B(row[x]));
            out += char(G(row[x]));
            out += char(R(row[x]));
        }
        out.append(rowBytes - uint32_t(r.width) * 3, '\0');
    }
    return out;
}

std::string encodeGif(const Raster& r)
{
    // palette: the picture's own colours when there are at most 256, else a colour cube
    std::vector<uint32_t> palette;
    std::unordered_map<uint32_t, uint8_t> index;
    bool exact = true;
    for (uint32_t p : r.argb) {
        // Without the alpha byte, pixels that differ in alpha alone share one palette entry.
        p &= 0xffffff;
        if (index.count(p))
            continue;
        // Reached when a 257th distinct colour turns up, so a picture with exactly 256 colours
        // keeps them unchanged.
        if (palette.size() == 256) {
            exact = false;
            break;
        }
        index[p] = uint8_t(palette.size());
        palette.push_back(p);
    }
    // Rounds each channel to one of six levels, 0 to 5, and combines them into an index of at most
    // 5 * 36 + 5 * 6 + 5 = 215. A channel value of 200 gives (1000 + 127) / 255 = 4, which the
    // palette below shows as 4 * 51 = 204.
    auto cube = [](uint32_t p) {
        auto q = [](uint8_t c) { return (c * 5 + 127) / 255; };
        return uint8_t(q(R(p)) * 36 + q(G(p)) * 6 + q(B(p)));
    };
    if (!exact) {
        palette.clear();
        for (int i = 0; i < 216; ++i)
            palette.push_back(uint32_t((i / 36) * 51) << 16 | uint32_t((i / 6 % 6) * 51) << 8 | uint32_t(i % 6 * 51));
    }
    // The header flags announce 256 entries, so a shorter palette is filled up with black.
    palette.resize(256, 0);

    std::string out = "GIF89a";
    put16(out, unsigned(r.width));
    put16(out, unsigned(r.height));
    out += char(0xF7);  // global colour table of 256 entries
    out += char(0);
    out += char(0);
    for (uint32_t p : palette) {
        out += char(R(p));
        out += char(G(p));
        out += char(B(p));
    }
    out += char(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(r.width));
    put16(out, unsigned(r.height));
    out += char(0);
    out += char(8);  // minimum code size

    // LZW with variable code sizes, written into 255-byte sub-blocks
    std::string block;
    uint32_t bitBuf = 0;
    int bitCount = 0;
    auto flushBlock = [&] {
        out += char(block.size());
        out += block;
        block.clear();
    };
    // Packs codes from the lowest bit upwards. At most 7 bits are left over between calls and a
    // code has at most 12, so bitBuf cannot overflow. A block goes out at 255 bytes because its
    // length has to fit in one byte.
    auto emit = [&](int code, int size) {
        bitBuf |= uint32_t(code) << bitCount;
        bitCount += size;
        while (bitCount >= 8) {
            block += char(bitBuf & 0xff);
            bitBuf >>= 8;
            bitCount -= 8;
            if (block.size() == 255)
                flushBlock();
        }
    };
    const int clearCode = 256, endCode = 257;
    // The string table: the row is the code of a known prefix, the column the next palette index,
    // and the value the code of the longer string, or -1 if there is none yet.
    std::vector<int16_t> next(4096 * 256, -1);
    std::vector<int> used;
    int codeSize = 9, maxCode = endCode;
    emit(clearCode, codeSize);
    int cur = -1;
    for (uint32_t p : r.argb) {
        const int v = exact ? index[p & 0xffffff] : cube(p);
        if (cur < 0) {
            cur = v;
            continue;
        }
        const size_t slot = size_t(cur) * 256 + size_t(v);
        if (next[slot] >= 0) {
            cur = next[slot];
            continue;
        }
        emit(cur, codeSize);
        next[slot] = int16_t(++maxCode);
        used.push_back(int(slot));
        // The width grows once a code that needs it has been entered, not one earlier, because a
        // decoder's table runs one entry behind. Entering code 512 moves the following codes to 10
        // bits.
        if (maxCode >= (1 << codeSize))
            ++codeSize;
        // GIF codes stop at 12 bits, so the table starts afresh here. Resetting just the slots in
        // used avoids clearing about a million entries, and the clear code itself still goes out
        // at the old width.
        if (maxCode == 4095) {
            emit(clearCode, codeSize);
            for (int u : used)
                next[size_t(u)] = -1;
            used.clear();
            codeSize = 9;
            maxCode = endCode;
        }
        cur = v;
    }
    if (cur >= 0)
        emit(cur, codeSize);
    emit(endCode, codeSize);
    if (bitCount > 0)
        block += char(bitBuf & 0xff);
    // An empty block would write a zero length, which is the mark that ends the image data.
    if (!block.empty())
        flushBlock();
    out += char(0);  // end of image data
    out += char(0x3B);
    return out;
}

} // namespace plotkit
