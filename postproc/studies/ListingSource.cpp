#include "postproc/studies/ListingSource.h"

#include <fstream>
#include <iterator>

namespace pp {

ListingSource::ListingSource(std::string text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line.resize(kWidth, ' ');
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::optional<ListingSource> ListingSource::open(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return ListingSource(std::string(std::istreambuf_iterator<char>(in), {}));
}

const std::string* ListingSource::next()
{
    if (pos_ >= lines_.size())
        return nullptr;
    return &lines_[pos_++];
}

void ListingSource::unread()
{
    if (pos_ > 0)
        --pos_;
}

} // namespace pp
