#pragma once
// Complex numbers of the computing side: a plain pair of doubles with
// arithmetic, the text form used to import and list values, and the
// fixed-width form of listings.
//
// Nothing here keeps mutable text settings of its own: the imaginary-unit
// symbol and its position travel in a ComplexFormat that the caller passes, so
// a reader on the solver thread never sees a setting change half-way.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace rz {

// A division by zero that the numeric code detects itself (the hardware does
// not trap).
class EZeroDivide : public std::runtime_error {
public:
    EZeroDivide() : std::runtime_error("Division by zero") {}
};

// A text that is not a complex number. `position` is the count of characters
// already consumed when the reader gave up.
class EConvertError : public std::runtime_error {
public:
    EConvertError(const std::string& message, std::size_t position)
        : std::runtime_error(message), position_(position) {}
    std::size_t position() const { return position_; }

private:
    std::size_t position_;
};

// How the imaginary part is marked in text: 1+2i (symbol last) or 1+i2.
struct ComplexFormat {
    std::string ImaginarySymbol = "i";
    bool ImaginarySymbolFirst = false;

    // The start-up form: "i" behind the number. Read-only.
    static const ComplexFormat& Default();
};

// Whether TComplex::From sets parts of magnitude at most 1e-300 to zero. Off
// unless a caller turns it on; reads are lock-free and safe from any thread.
bool DefuzzAtZero();
void SetDefuzzAtZero(bool on);

struct TComplex {
    double Re = 0.0;
    double Im = 0.0;

    constexpr TComplex() = default;
    // Implicit from a real number: (x, 0), without the defuzz step.
    constexpr TComplex(double re) : Re(re), Im(0.0) {}
    constexpr TComplex(double re, double im) : Re(re), Im(im) {}

    static TComplex From(double re);
    static TComplex From(double re, double im);

    double Modulus() const;
    double Phase() const;
    bool IsZero() const;

    static constexpr TComplex One() { return {1.0, 0.0}; }
    static constexpr TComplex OneI() { return {0.0, 1.0}; }
    static constexpr TComplex HalfPi() { return {1.5707963267948966, 0.0}; }
    static constexpr TComplex Zero() { return {0.0, 0.0}; }
    static TComplex ComplexInfinity();
    static TComplex NegativeInfinity();

    static double Abs(TComplex z);
    static double AbsSqr(TComplex z);
    static TComplex Sign(TComplex z);
    static TComplex Exp(TComplex z);
    static TComplex Ln(TComplex z);
    static TComplex Sqr(TComplex z);
    static TComplex Sqrt(TComplex z);
    static TComplex Power(TComplex z, TComplex power);
    static TComplex Sin(TComplex z);
    static TComplex Tan(TComplex z);

    // Reads "re", "re+imi" or, with the symbol first, "re+iim"; blanks may
    // stand between the pieces. Throws EConvertError.
    static TComplex Parse(std::string_view text, const ComplexFormat& fmt = ComplexFormat::Default());
    // Rectangular text with 15 significant digits, e.g. 1.5-2i.
    std::string ToString(const ComplexFormat& fmt = ComplexFormat::Default()) const;
};

// Stored directly in arrays and streams: keep it a plain pair of doubles.
static_assert(sizeof(TComplex) == 16 && std::is_trivially_copyable_v<TComplex>
              && std::is_standard_layout_v<TComplex>);

bool operator==(TComplex a, TComplex b);
inline bool operator!=(TComplex a, TComplex b) { return !(a == b); }

TComplex operator+(TComplex a, TComplex b);
TComplex operator-(TComplex a, TComplex b);
TComplex operator-(TComplex z);
TComplex operator*(TComplex a, TComplex b);
// Smith's scaled division; an exactly zero divisor gives (1e24, 0), no error.
TComplex operator/(TComplex a, TComplex b);
// Throws EZeroDivide for a divisor of magnitude 1e-300 or less.
TComplex operator/(TComplex a, double b);
TComplex operator/(double a, TComplex b);

// The result of a complex division by zero.
inline constexpr double kComplexDivByZero = 1e24;

// Scaled quotient a/b for b != 0; (1e24, 0) for an exactly zero b. Shared by
// every complex division of the numeric code so they all agree.
TComplex GuardedDivide(TComplex a, TComplex b);

TComplex CFromParts(double re, double im);
double CAbs(TComplex z);
double CArg(TComplex z);
TComplex CAdd(TComplex a, TComplex b);
TComplex CSub(TComplex a, TComplex b);
TComplex CMul(TComplex a, TComplex b);
TComplex CNeg(TComplex z);
inline TComplex CConj(TComplex z) { return TComplex{z.Re, -z.Im}; }
TComplex CScale(TComplex z, double x);
TComplex CDiv(TComplex a, TComplex b);
TComplex CInv(TComplex z);
bool CIsSmall(TComplex z, double tol = 0.0);
TComplex CSqr(TComplex z);
TComplex CSqrt(TComplex z);
TComplex CExp(TComplex z);
TComplex CLn(TComplex z);
TComplex CPower(TComplex z, TComplex power);
TComplex CSign(TComplex z);
TComplex CSin(TComplex z);
TComplex CTan(TComplex z);

// Listing form: "re+jim" / "re-jim", or "mod∠deg" (UTF-8 angle sign) when
// polar; each number in a card field of the given width.
std::string FormatComplex(int width, TComplex z, bool polar);

} // namespace rz
