// The engine listing as the line and cable readers see it: lines of 254
// characters (blank-filled, longer lines cut), LF or CR LF, with a rewind
// and one line of look-back.
#pragma once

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

// Columns a..b (from 1) of a line of the listing.
inline std::string_view cols(const std::string& line, std::size_t a, std::size_t b)
{
    return std::string_view(line).substr(a - 1, b - a + 1);
}

} // namespace pp
