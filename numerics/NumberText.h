#pragma once
// The general number form of the numeric library, with '.' as decimal
// separator whatever the locale. Card fields (fixed columns, zero-padded
// numbers) come from common/CardField, the one home of those texts.
#include <string>

namespace rz::numtext {

// General form with 15 significant digits: the shortest text without trailing
// zeros, plain decimal for exponents -5 .. 14, else mantissa, "E" and the
// exponent without "+" or leading zeros (1E-5, 1.5E20).
std::string General15(double x);

// `digits` significant digits in the printf %g form (1e-05, 1.5e+20): the
// numbers of the models' refusals and warnings.
std::string Significant(double x, int digits);

} // namespace rz::numtext
