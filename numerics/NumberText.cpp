#include "numerics/NumberText.h"

#include "common/CardField.h"

namespace rz::numtext {

std::string General15(double x) {
    return cardfield::General(x, 15, 0);
}

std::string CardReal(int width, bool blankZero, bool dropZero, double x) {
    return cardfield::CardReal(width, blankZero, dropZero, x);
}

std::string IntToZeroPadded(long long value, int width) {
    return cardfield::IntToZeroPadded(value, width);
}

} // namespace rz::numtext
