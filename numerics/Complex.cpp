/*
 * Complex arithmetic, elementary functions, and conversion to and from text. Results built with
 * TComplex::From have parts of at most 1e-300 in size set to zero while a process-wide switch is
 * on; results returned directly as a pair skip that step. Complex quotients share one scaled
 * division, and the callers deal with a zero divisor beforehand, each in its own way: a marker
 * value, an exception or zero. The functions beginning with C mostly forward to the class, but
 * some do plain arithmetic without the switch.
 */
#include "numerics/Complex.h"

#include "common/CardField.h"
#include "numerics/NumberText.h"
#include "common/MathConstants.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace rz {
namespace {

// Shared by all threads. Relaxed access is enough because the flag guards no other data.
std::atomic<bool> gDefuzzAtZero{false};

constexpr double kTiny = 1e-300;
using rz::math::kPi;

// NaN fails the comparison and passes through; a tiny negative value becomes plain 0.0.
double defuzz(double x) { return std::fabs(x) <= kTiny ? 0.0 : x; }

bool isBlank(char c) { return c == ' '; }

void dropBlanks(std::string_view& s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
}

// Reads a real number from the front of `s` in the locale-independent form
// (leading blanks and a sign allowed, '.' as separator, optional exponent) and
// drops what it read. False, with `s` untouched, when no number is there.
bool readReal(std::string_view& s, double& out) {
    size_t p = 0;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
        ++p;
    // The number is collected as text of its own because from_chars does not accept a leading
    // plus.
    std::string number;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        if (s[p] == '-')
            number.push_back('-');
        ++p;
    }
    size_t digits = 0;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
        number.push_back(s[p++]);
        ++digits;
    }
    if (p < s.size() && s[p] == '.') {
        number.push_back('.');
        ++p;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
            number.push_back(s[p++]);
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers but "."
    // is not.
    if (digits == 0)
        return false;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        size_t q = p + 1;
        std::string exp = "e";
        if (q < s.size() && (s[q] == '+' || s[q] == '-'))
            exp.push_back(s[q++]);
        size_t expDigits = 0;
        while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) {
            exp.push_back(s[q++]);
            ++expDigits;
        }
        // An exponent without digits is not taken: from "2e" the value 2 is read and the "e" stays
        // in s.
        if (expDigits > 0) {
            number += exp;
            p = q;
        }
    }
    double v = 0.0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // A value out of range for double, such as 1e999, also ends here, before s or out has changed.
    if (ec != std::errc() || end != number.data() + number.size())
        return false;
    out = v;
    s.remove_prefix(p);
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The tolerance is 1e-12 of the smaller magnitude, but never below 1e-12. For numbers near 1000 it
// is about 1e-9, while 0 and 1e-13 agree through the lower limit. NaN agrees with nothing, and
// neither do two infinities, whose difference is NaN.
bool partsAgree(double a, double b) {
    const double tol = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tol;
}

// Smith's scaled quotient for a non-zero divisor.
TComplex smith(TComplex a, TComplex b) {
    // Dividing by the larger part keeps r within -1 and 1, so the squares of the divisor, which
    // could overflow, are never formed. For (1+2i)/(3+4i) the second branch applies: r = 0.75, d =
    // 6.25, and the result is 0.44+0.08i. A zero divisor would make r NaN, hence the tests in the
    // callers.
    if (std::fabs(b.Im) <= std::fabs(b.Re)) {
        const double r = b.Im / b.Re;
        double d = b.Re + b.Im * r;
        if (d == 0.0)
            d = 1e-24;
        return {(a.Re + a.Im * r) / d, (a.Im - a.Re * r) / d};
    }
    const double r = b.Re / b.Im;
    double d = b.Im + b.Re * r;
    if (d == 0.0)
        d = 1e-24;
    return {(a.Re * r + a.Im) / d, (a.Im * r - a.Re) / d};
}

// Stricter than IsZero, which accepts parts up to 1e-300; a tiny divisor still goes to smith.
bool exactlyZero(TComplex z) { return z.Re == 0.0 && z.Im == 0.0; }

} // namespace

const ComplexFormat& ComplexFormat::Default() {
    static const ComplexFormat fmt;
    return fmt;
}

bool DefuzzAtZero() { return gDefuzzAtZero.load(std::memory_order_relaxed); }
void SetDefuzzAtZero(bool on) { gDefuzzAtZero.store(on, std::memory_order_relaxed); }

TComplex TComplex::From(double re) { return From(re, 0.0); }

TComplex TComplex::From(double re, double im) {
    if (DefuzzAtZero())
        return {defuzz(re), defuzz(im)};
    return {re, im};
}

double TComplex::Modulus() const { return std::sqrt(Re * Re + Im * Im); }
double TComplex::Phase() const { return std::atan2(Im, Re); }
bool TComplex::IsZero() const { return std::fabs(Re) <= kTiny && std::fabs(Im) <= kTiny; }

// Both parts are NaN, so comparing with == does not recognise this value, not even against itself.
TComplex TComplex::ComplexInfinity() {
    const double n = -std::numeric_limits<double>::quiet_NaN();
    return {n, n};
}

TComplex TComplex::NegativeInfinity() { return {-std::numeric_limits<double>::infinity(), 0.0}; }

// Takes the larger part out of the root so that squaring cannot overflow: for 3+4i, q is 0.75 and
// the result 4 * 1.25 = 5. Zero is answered first, since it would give 0/0.
double TComplex::Abs(TComplex z) {
    const double a = std::fabs(z.Re);
    const double b = std::fabs(z.Im);
    if (a + b == 0.0)
        return 0.0;
    const double m = std::fmax(a, b);
    const double s = std::fmin(a, b);
    const double q = s / m;
    return m * std::sqrt(1.0 + q * q);
}

double TComplex::AbsSqr(TComplex z) { return z.Re * z.Re + z.Im * z.Im; }

// Scales z to length 1, so 3+4i gives 0.6+0.8i.
TComplex TComplex::Sign(TComplex z) {
    if (z.IsZero())
        return Zero();
    // The overflow-safe modulus: the squared one underflows for tiny values.
    return GuardedDivide(z, TComplex(Abs(z), 0.0));
}

TComplex TComplex::Exp(TComplex z) {
    const double e = std::exp(z.Re);
    return From(e * std::cos(z.Im), e * std::sin(z.Im));
}

// The imaginary part is the angle from atan2, between -pi and pi.
TComplex TComplex::Ln(TComplex z) {
    if (z.IsZero())
        return NegativeInfinity();
    return From(std::log(Abs(z)), z.Phase());
}

TComplex TComplex::Sqr(TComplex z) { return From(z.Re * z.Re - z.Im * z.Im, 2.0 * z.Re * z.Im); }

TComplex TComplex::Sqrt(TComplex z) {
    const double c = std::sqrt(Abs(z));
    constexpr double kHalfRoot2 = 0.7071067811865476;
    // Numbers on the axes are handled apart: a zero real part would be a division by zero below,
    // and a real z gets a result with one part exactly zero.
    if (z.Re == 0.0) {
        if (z.Im < 0.0)
            return {c * kHalfRoot2, -c * kHalfRoot2};
        if (z.Im == 0.0)
            return {0.0, 0.0};
        return {c * kHalfRoot2, c * kHalfRoot2};
    }
    if (z.Im == 0.0) {
        if (z.Re < 0.0)
            return {0.0, std::sqrt(-z.Re)};
        return {std::sqrt(z.Re), 0.0};
    }
    double t = std::atan(z.Im / z.Re);
    // atan covers only the right half plane, so a negative real part needs a shift by pi. For
    // -3+4i, t goes from -0.927 to 2.214, and half that angle with c = 2.236 gives 1+2i.
    if (z.Re < 0.0)
        t = t > 0.0 ? t - kPi : t + kPi;
    return {c * std::cos(t / 2.0), c * std::sin(t / 2.0)};
}

TComplex TComplex::Power(TComplex z, TComplex power) {
    // Ln has no finite value at zero, so such bases are answered here: 1 for a zero power,
    // otherwise 0. The test is on the square, so a modulus up to 1e-150 counts as zero.
    if (AbsSqr(z) <= kTiny)
        return AbsSqr(power) <= kTiny ? One() : Zero();
    return Exp(Ln(z) * power);
}

TComplex TComplex::Sin(TComplex z) {
    return From(std::sin(z.Re) * std::cosh(z.Im), std::cos(z.Re) * std::sinh(z.Im));
}

TComplex TComplex::Tan(TComplex z) {
    // The comparison has the tolerance of ==, so values within about 1e-12 of pi/2 count as the
    // pole. Elsewhere a vanishing divisor throws.
    if (z == HalfPi())
        return ComplexInfinity();
    const double d = std::cos(2.0 * z.Re) + std::cosh(2.0 * z.Im);
    if (std::fabs(d) <= kTiny)
        throw EZeroDivide();
    // cosh overflows once the imaginary part passes about 355 in size, and the quotient below
    // would be infinity by infinity. The tangent has by then reached its limit of i or -i.
    if (std::isinf(d)) {
        const double s = z.Im > 0.0 ? 1.0 : (z.Im < 0.0 ? -1.0 : 0.0);
        return {0.0, s};
    }
    return From(std::sin(2.0 * z.Re) / d, std::sinh(2.0 * z.Im) / d);
}

TComplex TComplex::Parse(std::string_view text, const ComplexFormat& fmt) {
    std::string_view rest = text;
    // rest only ever shrinks from the front, so the difference in length is the place of the
    // failure. For "3*4" the message ends in [3<?>*4] and the position is 1. This always throws,
    // so the code after a call relies on the step having succeeded.
    auto fail = [&](const std::string& what) {
        const size_t consumed = text.size() - rest.size();
        throw EConvertError(what + " [" + std::string(text.substr(0, consumed)) + "<?>" + std::string(rest) + "]",
                            consumed);
    };
    const std::string symbolMessage = "Could not parse required '" + fmt.ImaginarySymbol + "' symbol";
    auto takeSymbol = [&]() {
        if (!startsWithNoCase(rest, fmt.ImaginarySymbol))
            fail(symbolMessage);
        rest.remove_prefix(fmt.ImaginarySymbol.size());
    };

    double re = 0.0;
    if (!readReal(rest, re))
        fail("Could not parse real portion");
    dropBlanks(rest);
    // A real number alone is complete; the imaginary part is then 0.
    if (rest.empty())
        return From(re);

    // The joining sign is read apart from the number so that blanks may stand between them. The
    // number may still have a sign of its own, and the two multiply.
    double sign = 1.0;
    if (rest.front() == '-')
        sign = -1.0;
    else if (rest.front() != '+')
        fail("Could not parse required '+' (or '-') symbol");
    rest.remove_prefix(1);
    dropBlanks(rest);

    // The symbol is required on just one side of the number, the one the format names; its case
    // does not matter.
    if (fmt.ImaginarySymbolFirst) {
        takeSymbol();
        dropBlanks(rest);
    }
    double im = 0.0;
    if (!readReal(rest, im))
        fail("Could not parse imaginary portion");
    im *= sign;
    if (!fmt.ImaginarySymbolFirst) {
        dropBlanks(rest);
        takeSymbol();
    }
    dropBlanks(rest);
    if (!rest.empty())
        fail("Unexpected characters");
    return From(re, im);
}

// The sign is written apart from the magnitude so that the symbol can stand between them, in the
// layout Parse expects for the same format.
std::string TComplex::ToString(const ComplexFormat& fmt) const {
    const std::string re = numtext::General15(Re);
    const std::string sign = Im < 0.0 ? "-" : "+";
    const std::string im = numtext::General15(std::fabs(Im));
    if (fmt.ImaginarySymbolFirst)
        return re + sign + fmt.ImaginarySymbol + im;
    return re + sign + im + fmt.ImaginarySymbol;
}

bool operator==(TComplex a, TComplex b) { return partsAgree(a.Re, b.Re) && partsAgree(a.Im, b.Im); }

TComplex operator+(TComplex a, TComplex b) { return {a.Re + b.Re, a.Im + b.Im}; }
TComplex operator-(TComplex a, TComplex b) { return {a.Re - b.Re, a.Im - b.Im}; }
TComplex operator-(TComplex z) { return {-z.Re, -z.Im}; }

// Unlike CMul, this passes through From and so follows the switch for tiny parts.
TComplex operator*(TComplex a, TComplex b) {
    return TComplex::From(a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re);
}

// An exactly zero divisor gives the marker kComplexDivByZero as the real part, whatever the
// numerator, and does not throw.
TComplex GuardedDivide(TComplex a, TComplex b) {
    if (exactlyZero(b))
        return {kComplexDivByZero, 0.0};
    return smith(a, b);
}

// Does not throw on zero, in contrast to the two mixed forms below.
TComplex operator/(TComplex a, TComplex b) { return GuardedDivide(a, b); }

TComplex operator/(TComplex a, double b) {
    // A divisor this small would overflow both parts as surely as a zero.
    if (std::fabs(b) <= 1e-300)
        throw EZeroDivide();
    return TComplex::From(a.Re / b, a.Im / b);
}

TComplex operator/(double a, TComplex b) {
    if (exactlyZero(b))
        throw EZeroDivide();
    const TComplex q = smith(TComplex(a, 0.0), b);
    return TComplex::From(q.Re, q.Im);
}

TComplex CFromParts(double re, double im) { return {re, im}; }
double CAbs(TComplex z) { return TComplex::Abs(z); }
double CArg(TComplex z) { return std::atan2(z.Im, z.Re); }
TComplex CAdd(TComplex a, TComplex b) { return {a.Re + b.Re, a.Im + b.Im}; }
TComplex CSub(TComplex a, TComplex b) { return {a.Re - b.Re, a.Im - b.Im}; }
TComplex CMul(TComplex a, TComplex b) { return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re}; }
TComplex CNeg(TComplex z) { return {-z.Re, -z.Im}; }
TComplex CScale(TComplex z, double x) { return {z.Re * x, z.Im * x}; }
TComplex CDiv(TComplex a, TComplex b) { return GuardedDivide(a, b); }

// The inverse of zero is zero here, neither the marker of CDiv nor an exception.
TComplex CInv(TComplex z) {
    if (exactlyZero(z))
        return {0.0, 0.0};
    return smith(TComplex(1.0, 0.0), z);
}

// A tolerance of exactly 0 asks for the default of 1e-16; a negative one is met by no number.
bool CIsSmall(TComplex z, double tol) { return CAbs(z) <= (tol == 0.0 ? 1e-16 : tol); }

TComplex CSqr(TComplex z) { return TComplex::Sqr(z); }
TComplex CSqrt(TComplex z) { return TComplex::Sqrt(z); }
TComplex CExp(TComplex z) { return TComplex::Exp(z); }
TComplex CLn(TComplex z) { return TComplex::Ln(z); }
TComplex CPower(TComplex z, TComplex power) { return TComplex::Power(z, power); }
TComplex CSign(TComplex z) { return TComplex::Sign(z); }
TComplex CSin(TComplex z) { return TComplex::Sin(z); }
TComplex CTan(TComplex z) { return TComplex::Tan(z); }

std::string FormatComplex(int width, TComplex z, bool polar) {
    double first = 0.0;
    double second = 0.0;
    std::string separator;
    if (polar) {
        first = std::sqrt(z.Re * z.Re + z.Im * z.Im);
        second = std::atan2(z.Im, z.Re) * (180.0 / kPi);
        // Three bytes in UTF-8 for one character, so the byte length of the result is not its
        // width on screen.
        separator = "\xE2\x88\xA0"; // angle sign
    } else if (z.Im >= 0.0) {
        first = z.Re;
        second = z.Im;
        separator = "+j";
    } else {
        first = z.Re;
        second = -z.Im;
        separator = "-j";
    }
    return cardfield::CardReal(width, false, false, first) + separator + cardfield::CardReal(width, false, false, second);
}

} // namespace rz
