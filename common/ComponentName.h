#pragma once
// How a refusal or warning names one component: by its Id, or "(no Id)"
// when the user gave it none, and, in the head of a refusal, with its kind
// (the bare support name) after it. And the bare support name itself, the
// member a component's support file is, for every road that asks.
#include <algorithm>
#include <string>
#include <string_view>

namespace common {

inline constexpr std::string_view kNoId = "(no Id)";

inline std::string IdOrNoId(std::string_view id) { return std::string(id.empty() ? kNoId : id); }

// "<Id or (no Id)> (<kind>)".
inline std::string ComponentHead(std::string_view id, std::string_view kind)
{
    return IdOrNoId(id) + " (" + std::string(kind) + ")";
}

// A character a bare support name keeps as it is: no folder separator, no
// extension's dot, no small letter.
constexpr bool KeptInBareName(char32_t c)
{
    return c < 128 && c != '/' && c != '\\' && c != '.' && !(c >= 'a' && c <= 'z');
}

// The member a support file's name is: without folder and last extension,
// in capitals ("lib/Resistor.sup" is RESISTOR). A library member's name is
// bare already and comes back as it is.
inline std::string BareSupportName(std::string_view name)
{
    if (std::all_of(name.begin(), name.end(), [](char c) { return KeptInBareName(static_cast<unsigned char>(c)); }))
        return std::string(name);
    // The last separator, looked for by hand: find_last_of searches the
    // two separators once for every character.
    for (std::size_t i = name.size(); i-- > 0;)
        if (name[i] == '/' || name[i] == '\\') {
            name.remove_prefix(i + 1);
            break;
        }
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    std::string out(name);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

} // namespace common
