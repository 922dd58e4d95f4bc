#pragma once
// The numbers of the refusals, warnings and general texts, with '.' as
// decimal separator whatever the locale: one formatter, its form given by
// the caller. Card fields (fixed columns, zero-padded numbers) come from
// common/CardField, the one home of those texts.
#include <string>

namespace rz::numtext {

// `Digits` significant digits, the shortest text without trailing zeros:
// plain decimal for decimal exponents -5 .. Digits-1, else a mantissa and
// an exponent of at least two digits with its sign (1e-05, 1.5e+20).
struct TNumberForm {
    int Digits = 15;
    // "E", "INF" and "NAN" rather than "e", "inf" and "nan".
    bool Capital = false;
    // The card fields' general form: the exponent without "+" and leading
    // zeros (1E-5, 1.5E20), 0 and NAN without a sign, and the digits
    // rounded as the cards round them (from the shortest text that reads
    // back as the number, which can differ from printf's in the last
    // digit: 4.757855623383225E220 gives 4.75785562338323E220).
    bool CardForm = false;
};

std::string Number(double x, TNumberForm form);

// The general form with 15 significant digits: capital, bare exponent.
std::string General15(double x);

// `digits` significant digits in the printf %g form (1e-05, 1.5e+20): the
// numbers of the models' refusals and warnings.
std::string Significant(double x, int digits);

} // namespace rz::numtext
