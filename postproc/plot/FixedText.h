// Fixed-length texts as they show: cut to their width, blank-padded on the
// right (a Fortran A field would right-justify a short text instead).
#pragma once

#include <string>
#include <string_view>

namespace pp {

inline std::string fixedText(std::string_view s, std::size_t width)
{
    std::string out(s.substr(0, std::min(width, s.size())));
    out.resize(width, ' ');
    return out;
}

} // namespace pp
