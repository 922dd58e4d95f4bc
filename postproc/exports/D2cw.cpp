#include "postproc/exports/D2cw.h"

#include "postproc/exports/D2cu.h"

#include <algorithm>
#include <string>

namespace pp {

std::string D2CW(double& value, int width)
{
    const int w = std::max(width, 4);
    if (value == 0.0)
        return std::string(static_cast<std::size_t>(w) - 3, ' ') + "0.0";
    const NumberCandidates c = numberCandidates(value, w - 1);
    std::string s = c.chosen;
    if (static_cast<int>(s.size()) > w) {
        // Only a mantissa rounded up to 1 with a three-digit exponent in the
        // narrowest field gets here: the fixed form, cut to the field, is
        // still a number near the value.
        s = c.fixed.empty() ? std::string(static_cast<std::size_t>(w), '*') : c.fixed;
    }
    value = readNumberText(s);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

} // namespace pp
