#include "numerics/NumberText.h"

#include "common/CardField.h"

#include <cstdio>

namespace rz::numtext {

std::string General15(double x) {
    return cardfield::General(x, 15, 0);
}

std::string Significant(double x, int digits) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*g", digits, x);
    return text;
}

} // namespace rz::numtext
