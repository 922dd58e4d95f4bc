#pragma once
// A plot file opened as a plain byte stream. Every read states its position
// and length and is checked against the file's size first, so a header that
// lies about its counts is caught before anything is allocated for it.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace pp {

class PlotFile {
public:
    // Throws PlotFileError naming the file when it cannot be opened.
    explicit PlotFile(const std::string& name);
    ~PlotFile();
    PlotFile(const PlotFile&) = delete;
    PlotFile& operator=(const PlotFile&) = delete;

    const std::string& name() const { return name_; }
    std::int64_t size() const { return size_; }
    bool fits(std::int64_t offset, std::int64_t length) const
    {
        return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
    }
    // Reads length bytes at the 0-based offset; false when the file ends first.
    bool readAt(std::int64_t offset, void* dst, std::size_t length);
    // As readAt, but a short file is an error naming what was being read.
    void readField(std::int64_t offset, void* dst, std::size_t length, const char* what);
    // As readField, but several threads may read at once (the stream's
    // position and buffer are left alone).
    void readShared(std::int64_t offset, void* dst, std::size_t length, const char* what) const;
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string name_;
    std::FILE* f_ = nullptr;
    std::int64_t size_ = 0;
};

// Little-endian decoding of the file's numbers.
inline std::int32_t le32(const unsigned char* p)
{
    const std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(u);
}

inline float lef32(const unsigned char* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    } else {
        return std::bit_cast<float>(static_cast<std::uint32_t>(le32(p)));
    }
}

inline double lef64(const unsigned char* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    } else {
        const std::uint64_t u = std::uint64_t(static_cast<std::uint32_t>(le32(p))) |
                                std::uint64_t(static_cast<std::uint32_t>(le32(p + 4))) << 32;
        return std::bit_cast<double>(u);
    }
}

} // namespace pp
