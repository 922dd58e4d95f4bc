// The engine listing as the line and cable readers see it: lines of 254
// characters (blank-filled, longer lines cut), LF or CR LF, with a rewind
// and one line of look-back.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pp {

class ListingSource {
public:
    static constexpr std::size_t kWidth = 254;

    explicit ListingSource(std::string text);
    // Nothing for a file that cannot be read; common::InputTooLarge for one
    // larger than a listing can be (the message names file and limit).
    static std::optional<ListingSource> open(const std::filesystem::path& path);

    // Next line, or nothing at the end.
    const std::string* next();
    // Gives the last line back to the next call of next().
    void unread();
    void rewind() { pos_ = 0; }

private:
    std::vector<std::string> lines_;
    std::size_t pos_ = 0;
};

// Skips n lines; false when the listing ends first.
inline bool skip(ListingSource& lis, int n)
{
    for (int i = 0; i < n; ++i)
        if (!lis.next())
            return false;
    return true;
}

// Columns a..b (from 1) of a line of the listing.
inline std::string_view cols(const std::string& line, std::size_t a, std::size_t b)
{
    return std::string_view(line).substr(a - 1, b - a + 1);
}

// A fixed field of a listing line, columns a..b from 1.
struct Span {
    std::size_t a, b;
};

// The number in a field, or nothing when it does not read.
std::optional<double> realAt(const std::string& line, Span s);
std::optional<int> intAt(const std::string& line, Span s);

// Reads every field into out; false as soon as one does not read.
bool readAll(const std::string& line, const Span* spans, std::size_t count, double* out);

} // namespace pp
