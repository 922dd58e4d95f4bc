#pragma once
// Wide-spaced number-to-text field: as D2CU, but the number is formed one
// character narrower than the field so neighbouring numbers never touch.
#include <string>

namespace pp {

// Fills `width` characters with the value right-aligned; a non-zero value is
// replaced by the number the chosen text denotes.
std::string D2CW(double& value, int width);

} // namespace pp
