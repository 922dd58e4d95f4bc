#pragma once
// Numbers as the engine's fixed-column card fields expect them. Every card
// writer goes through these routines, from the numeric library (no Qt) and
// from the program alike: a deck differs by one character when they do, so
// the texts are exact, and '.' is the decimal separator whatever the locale.
#include <string>

namespace rz::cardfield {

// The three underlying conversions of a double. Precision (significant digits)
// acts within 2..18; digit strings round half away from zero. A non-finite
// value gives "NAN", "INF" or "-INF".
//  - general: fixed notation unless the value has more integer digits than
//    Precision or is below 1E-4, then mantissa + "E" + exponent with at least
//    Digits digits (0..4), "-" only for negative exponents; no trailing zeros.
//  - fixed: integer digits, then '.' and exactly Digits decimals (a Digits of
//    18 or more, or negative, acts as 18); a value with more integer digits
//    than Precision gives the general text instead.
//  - exponent: one digit, '.', Precision-1 digits, "E", sign and at least
//    Digits exponent digits (above 4 counts as 0).
std::string General(double x, int precision, int digits);
std::string Fixed(double x, int precision, int digits);
std::string Exponent(double x, int precision, int digits);

// X right-justified in a field of `width` columns: fixed or exponent form,
// whichever shows more within the width. BlankZero writes a zero as blanks;
// DropZero (or BlankZero alone) drops the "0" of "0.5". Fields of three
// columns or fewer hold a whole number. A value that cannot be shown, a
// non-finite one included, gives "XXXXXX" (with "-" when negative), left
// longer than a narrow field rather than cut.
std::string CardReal(int width, bool blankZero, bool dropZero, double x);

// |value| as exactly `width` digits: leading zeros added, leading digits
// dropped (so 1000 in three digits gives "000").
std::string IntToZeroPadded(long long value, int width);

} // namespace rz::cardfield
