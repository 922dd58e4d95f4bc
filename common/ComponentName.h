#pragma once
// How a refusal or warning names one component: by its Id, or "(no Id)"
// when the user gave it none, and, in the head of a refusal, with its kind
// (the bare support name) after it.
#include <string>
#include <string_view>

namespace common {

inline std::string IdOrNoId(std::string_view id) { return id.empty() ? std::string("(no Id)") : std::string(id); }

// "<Id or (no Id)> (<kind>)".
inline std::string ComponentHead(std::string_view id, std::string_view kind)
{
    return IdOrNoId(id) + " (" + std::string(kind) + ")";
}

} // namespace common
