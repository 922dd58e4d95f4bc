#include "numerics/NumberText.h"

#include "common/CardField.h"

namespace rz::numtext {

std::string General15(double x) {
    return cardfield::General(x, 15, 0);
}

} // namespace rz::numtext
