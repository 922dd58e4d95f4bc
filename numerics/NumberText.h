#pragma once
// Number texts of the numeric library, with '.' as decimal separator whatever
// the locale: the program's shared card-field and general number forms
// (common/CardField), under the names the numeric code uses.
#include <string>

namespace rz::numtext {

// General form with 15 significant digits: the shortest text without trailing
// zeros, plain decimal for exponents -5 .. 14, else mantissa, "E" and the
// exponent without "+" or leading zeros (1E-5, 1.5E20).
std::string General15(double x);

// A real number right-justified in a fixed-column card field of `width`
// columns: fixed or exponent form, whichever shows more within the width;
// "0.0" or blanks for zero; "XXXXXX" when nothing fits or X is not finite.
std::string CardReal(int width, bool blankZero, bool dropZero, double x);

// |value| as exactly `width` digits, leading zeros added or leading digits
// dropped.
std::string IntToZeroPadded(long long value, int width);

} // namespace rz::numtext
