/*
 * Splits a listing into lines of one width when it is built, then hands them out through a cursor
 * that next, unread and rewind move. The field readers cut columns from such a line and turn a
 * number that does not read into an empty result.
 */
#include "postproc/studies/ListingSource.h"

#include "postproc/commands/list_input.h"
#include "common/BoundedRead.h"


namespace pp {

ListingSource::ListingSource(std::string text)
{
    std::size_t start = 0;
    // A line feed at the very end adds no empty line, and an empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Pads or cuts to kWidth, so cols can take columns up to 254 without a length check.
        line.resize(kWidth, ' ');
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::optional<ListingSource> ListingSource::open(const std::filesystem::path& path)
{
    // The size is looked at before a byte is read: a file larger than any
    // listing is refused, not held.
    try {
        return ListingSource(common::ReadBoundedFile(path, common::kMaxListingFileBytes, "listing file"));
    } catch (const common::InputTooLarge&) {
        throw;
    } catch (const common::FileReadError&) {
        return std::nullopt;
    }
}

const std::string* ListingSource::next()
{
    if (pos_ >= lines_.size())
        return nullptr;
    return &lines_[pos_++];
}

void ListingSource::unread()
{
    // At the end next() does not advance, so unread() after it gives the last line again.
    if (pos_ > 0)
        --pos_;
}

std::optional<double> realAt(const std::string& line, Span s)
{
    try {
        return readFixedReal(cols(line, s.a, s.b));
    } catch (const ListInputError&) {
        return std::nullopt;
    }
}

std::optional<int> intAt(const std::string& line, Span s)
{
    try {
        return readFixedInt(cols(line, s.a, s.b));
    } catch (const ListInputError&) {
        return std::nullopt;
    }
}

// On false, out may already hold the fields before the bad one.
bool readAll(const std::string& line, const Span* spans, std::size_t count, double* out)
{
    for (std::size_t j = 0; j < count; ++j) {
        const std::optional<double> v = realAt(line, spans[j]);
        if (!v)
            return false;
        out[j] = *v;
    }
    return true;
}

} // namespace pp
