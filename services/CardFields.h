#pragma once
// Numbers as the engine's fixed-column card fields expect them, and the small
// numeric helpers that travel with them. The texts come from common/CardField,
// which the numeric library shares: a deck differs by one character when two
// writers differ, so the texts are exact, and '.' is the decimal separator
// whatever the locale.
#include <QString>

#include <cstdint>
#include <span>
#include <stdexcept>

namespace rz {

// FormatCardReal was handed a NaN or an infinity; no field can carry one.
class ECardFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The three underlying conversions of a double. Precision (significant digits)
// acts within 2..18; digit strings round half away from zero.
//  - general: fixed notation unless the value has more integer digits than
//    Precision or is below 1E-4, then mantissa + "E" + exponent with at least
//    Digits digits (0..4), "-" only for negative exponents; no trailing zeros.
//  - fixed: integer digits, then '.' and exactly Digits decimals (a Digits of
//    18 or more, or negative, acts as 18); a value with more integer digits
//    than Precision gives the general text instead.
//  - exponent: one digit, '.', Precision-1 digits, "E", sign and at least
//    Digits exponent digits (above 4 counts as 0).
QString FormatFloatGeneral(double x, int precision, int digits);
QString FormatFloatFixed(double x, int precision, int digits);
QString FormatFloatExponent(double x, int precision, int digits);

// X right-justified in a field of `width` columns. BlankZero writes a zero as
// blanks; DropZero (or BlankZero alone) drops the "0" of "0.5". A value that
// cannot be shown gives "XXXXXX" (with "-" when negative), left longer than a
// narrow field rather than cut. Throws ECardFieldError for a non-finite X.
QString FormatCardReal(std::uint8_t width, bool blankZero, bool dropZero, double x);

// |value| as exactly `width` digits: leading zeros added, leading digits dropped.
QString IntToZeroPadded(std::int64_t value, int width);

// Prefix of the unit that `factor` scales a value into (1000 gives "m",
// 1E-3 gives "k"); empty for any other factor.
QString SIPrefix(double factor);

// Weighted least-squares line y = a + b*x through the first n points, each
// weighted by 1/sig^2. False, with a and b set to 0, when the points do not
// define a line (fewer than two distinct x, or a zero sigma). Throws
// std::invalid_argument when an array holds fewer than n points.
bool FitLineWeighted(std::span<const double> x, std::span<const double> y, std::span<const double> sig,
                     std::uint8_t n, double& a, double& b);

// General conversion with 11 significant digits (exponent digits at least 1).
QString FormatGeneral(double x);

// Exponent conversion with two significant digits and at least one exponent
// digit: 123.4 gives "1.2E+2".
QString FormatExponent1(double x);

} // namespace rz
