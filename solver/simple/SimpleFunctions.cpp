// The function table of the control-statement interpreter, with the error
// function pair and the random laws.
#include "SimpleParser.h"

#include "common/ErrorFunction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace rz::simple {

// Supplies the interpreter's numeric functions and registers them under the names that statements
// call. A callback gets its evaluated arguments as an array, the index of the last one, and the
// owner that supplies uniform draws. The bounded random laws work by inversion: the limits go
// through the distribution function, a uniform draw is placed between the two results, and the
// inverse function maps it back into the limits. Domain errors are either thrown here or left as
// NaN or infinity for TParserNode::Call to refuse.
double Erfc(double x) { return math::Erfc(x); }

// Odd by construction, so that ErfInv(-y) is exactly -ErfInv(y).
double Erf(double x) { return x < 0 ? -(1 - Erfc(-x)) : 1 - Erfc(x); }

// Starts from a rational approximation, one for the middle range and one mirrored for the two
// tails, then refines it against Erf.
double ErfInv(double y) {
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(y >= -1 && y <= 1))
        throw EMathError("erfinv(y) argument out of range");
    // The ends must return here: in the tail formula the logarithm of 0 makes z infinite, and the
    // quotient becomes NaN.
    if (std::fabs(y) == 1)
        return y * std::numeric_limits<double>::infinity();
    constexpr double a1 = 0.886226899, a2 = -1.645349621, a3 = 0.914624893, a4 = -0.140543331;
    constexpr double b1 = -2.118377725, b2 = 1.442710462, b3 = -0.329097515, b4 = 0.012229801;
    constexpr double c1 = -1.970840454, c2 = -1.624906493, c3 = 3.429567803, c4 = 1.641345311;
    constexpr double d1 = 3.5438892, d2 = 1.6370678;
    double x = 0;
    if (y < -0.7) {
        const double z = std::sqrt(-std::log((1 + y) / 2));
        x = -(((c4 * z + c3) * z + c2) * z + c1) / ((d2 * z + d1) * z + 1);
    } else if (y < 0.7) {
        const double z = y * y;
        x = y * (((a4 * z + a3) * z + a2) * z + a1) / ((((b4 * z + b3) * z + b2) * z + b1) * z + 1);
    } else {
        const double z = std::sqrt(-std::log((1 - y) / 2));
        x = (((c4 * z + c3) * z + c2) * z + c1) / ((d2 * z + d1) * z + 1);
    }
    const double k = 2 / std::sqrt(std::numbers::pi);
    // Two Newton steps on Erf(x) - y; the divisor is the derivative of erf, 2/sqrt(pi) *
    // exp(-x*x).
    for (int i = 0; i < 2; ++i)
        x -= (Erf(x) - y) / (k * std::exp(-x * x));
    return x;
}

// Whole exponents up to 2^31 - 1 in size are handled by repeated squaring, which keeps the sign of
// a negative base: Power(-2, 3) is -8. For Power(2, 5) the bits 101 multiply r by 2 and then by
// 16, giving 32. An exponent of 0 skips the loop and gives 1, even for base 0.
double Power(double base, double exponent) {
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 2147483647.0) {
        auto n = static_cast<long long>(std::fabs(exponent));
        double r = 1, b = base;
        while (n > 0) {
            if (n & 1)
                r *= b;
            b *= b;
            n >>= 1;
        }
        // The power is built from the exponent's magnitude, and a negative exponent inverts it at
        // the end: Power(2, -2) is 1/4.
        return exponent < 0 ? 1 / r : r;
    }
    if (base == 0)
        return 0;
    // A negative base has no real logarithm, so the result here is NaN, which the ** operator and
    // Call turn into an error.
    return std::exp(exponent * std::log(base));
}

namespace {

using R = TSimpleOwner;

double Round(double x) { return std::nearbyint(x); }
const double kSqrt2 = std::numbers::sqrt2;

// The natural logarithm, failing as the platform does for x <= 0.
double Ln(double x) {
    // The negated test sends NaN down the failing path as well.
    if (!(x > 0))
        throw EMathError(x == 0 ? "Floating-point division by zero (logarithm of 0)"
                                : "Invalid floating-point operation (logarithm of " + FormatGeneral(x, 15) + ")");
    return std::log(x);
}

// Standard normal draw by inversion; a uniform value of 0.5 gives ErfInv(0), which is 0.
double Z(R& r) { return kSqrt2 * ErfInv(2 * r.Uniform() - 1); }

// U' between F(a) and F(b).
double Between(double fa, double fb, R& r) { return fa + r.Uniform() * (fb - fa); }

double LogNormalF(double x, double m, double s) { return (1 + Erf(Ln(x / m) / (s * kSqrt2))) / 2; }
double LogNormalInv(double u, double m, double s) { return m * std::exp(s * kSqrt2 * ErfInv(2 * u - 1)); }

// Keeps WRITE's place in the table; TParserNode::Call handles index 0 itself and composes the line
// from the argument nodes.
double Write(const double*, int32_t, R&) { return 0; }
double Random(const double*, int32_t, R& r) { return r.Uniform(); }
double Rnd(const double* a, int32_t, R& r) { return r.Uniform() * a[0]; }
double Abs(const double* a, int32_t, R&) { return std::fabs(a[0]); }
double Sqr(const double* a, int32_t, R&) { return a[0] * a[0]; }
double Sqrt(const double* a, int32_t, R&) {
    if (a[0] < 0)
        throw EParserError("Root of negative number");
    return std::sqrt(a[0]);
}
double Exp(const double* a, int32_t, R&) { return std::exp(a[0]); }
double Log(const double* a, int32_t, R&) { return Ln(a[0]); }
double Log10(const double* a, int32_t, R&) { return Ln(a[0]) / std::numbers::ln10; }
double Log2(const double* a, int32_t, R&) { return Ln(a[0]) / std::numbers::ln2; }
// The base comes first: LOGN(2, 8) is 3. A base of 1 divides by 0, and Call refuses the resulting
// infinity or NaN.
double LogN(const double* a, int32_t, R&) { return Ln(a[1]) / Ln(a[0]); }
// Zero gives the largest finite double instead of infinity, which Call would refuse.
double Invrs(const double* a, int32_t, R&) { return a[0] == 0 ? std::numeric_limits<double>::max() : 1 / a[0]; }
double Trunc(const double* a, int32_t, R&) { return std::trunc(a[0]); }
double RoundF(const double* a, int32_t, R&) { return Round(a[0]); }
double Sign(const double* a, int32_t, R&) { return a[0] > 0 ? 1.0 : a[0] < 0 ? -1.0 : 0.0; }
double IntPow(const double* a, int32_t, R&) {
    const double n = Round(a[1]);
    // Beyond the squaring range Power would take a logarithm and lose negative bases, so std::pow
    // takes over. INTPOW(2, 2.6) rounds the exponent to 3 and gives 8.
    return std::fabs(n) <= 2147483647.0 ? Power(a[0], n) : std::pow(a[0], n);
}
double Pow(const double* a, int32_t, R&) { return Power(a[0], a[1]); }
double Hypot(const double* a, int32_t, R&) { return std::hypot(a[0], a[1]); }
double Rad(const double* a, int32_t, R&) { return a[0] * std::numbers::pi / 180; }
double Deg(const double* a, int32_t, R&) { return a[0] * 180 / std::numbers::pi; }
double Sin(const double* a, int32_t, R&) { return std::sin(a[0]); }
double Cos(const double* a, int32_t, R&) { return std::cos(a[0]); }
double Tan(const double* a, int32_t, R&) { return std::tan(a[0]); }
double Cotan(const double* a, int32_t, R&) { return 1 / std::tan(a[0]); }
double Asin(const double* a, int32_t, R&) { return std::asin(a[0]); }
double Acos(const double* a, int32_t, R&) { return std::acos(a[0]); }
double Atan(const double* a, int32_t, R&) { return std::atan(a[0]); }
double Sinh(const double* a, int32_t, R&) { return std::sinh(a[0]); }
double Cosh(const double* a, int32_t, R&) { return std::cosh(a[0]); }
double Tanh(const double* a, int32_t, R&) { return std::tanh(a[0]); }
double Asinh(const double* a, int32_t, R&) { return std::asinh(a[0]); }
double Acosh(const double* a, int32_t, R&) { return std::acosh(a[0]); }
double Atanh(const double* a, int32_t, R&) {
    if (std::fabs(a[0]) == 1)
        return a[0] * std::numeric_limits<double>::infinity();
    return std::atanh(a[0]);
}
double Atan2(const double* a, int32_t, R&) { return std::atan2(a[0], a[1]); }
// Wraps whole numbers from 1 upwards into 1 to 6: 6 stays 6, 7 becomes 1 and 8 becomes 2. fmod
// keeps the sign of its dividend, so 0 gives 0.
double Seq6(const double* a, int32_t, R&) { return std::fmod(Round(a[0] - 1), 6.0) + 1; }
// A value that is no number makes no smallest or largest, wherever it
// stands among the arguments: the result is no number, which the call
// refuses.
double Min(const double* a, int32_t last, R&) {
    double v = a[0];
    // v must stay the first argument of std::min: the comparison with NaN is false, which returns
    // the first one and so keeps a NaN found earlier.
    for (int32_t i = 1; i <= last; ++i)
        v = std::isnan(a[i]) ? a[i] : std::min(v, a[i]);
    return v;
}
double Max(const double* a, int32_t last, R&) {
    double v = a[0];
    // The same argument order as in Min carries a NaN through to the end.
    for (int32_t i = 1; i <= last; ++i)
        v = std::isnan(a[i]) ? a[i] : std::max(v, a[i]);
    return v;
}
// Truth means greater than zero, as in the IF and WHILE statements, so NOT of a negative number is
// 1.
double Not(const double* a, int32_t, R&) { return a[0] <= 0 ? 1.0 : 0.0; }
double Minus(const double* a, int32_t, R&) { return -a[0]; }
double Gauss(const double* a, int32_t, R& r) { return a[0] + Z(r); }
double Uniform(const double* a, int32_t, R& r) { return a[0] + r.Uniform() * (a[1] - a[0]); }
double UniformI(const double* a, int32_t, R& r) {
    // n is the number of possible results, starting at the rounded lower limit: UNIFORMI(1, 6) has
    // n = 5 and gives 1 to 5.
    const double n = Round(a[1] - a[0]);
    if (!(n > 0))
        return Round(a[0]);
    // The cap at n - 1 holds even if the product rounds up to n.
    return Round(a[0]) + std::min(std::floor(r.Uniform() * n), n - 1);
}
// Solves u = 1 - exp(-(x/s)^k) for x, with s the scale and k the shape. u = 0 gives 0, while u = 1
// fails in Ln.
double WeibullInv(double u, double s, double k) { return s * std::pow(-Ln(1 - u), 1 / k); }
double Weibull(const double* a, int32_t, R& r) { return WeibullInv(r.Uniform(), a[0], a[1]); }
double WeibullB(const double* a, int32_t, R& r) {
    const double s = a[2], k = a[3];
    const auto f = [&](double x) { return 1 - std::exp(-std::pow(x / s, k)); };
    // The law has no mass below zero, and a negative base under a fractional k would give NaN, so
    // the limits are raised to 0 first.
    return WeibullInv(Between(f(std::max(a[0], 0.0)), f(std::max(a[1], 0.0)), r), s, k);
}
double Normal(const double* a, int32_t, R& r) { return a[0] + a[1] * Z(r); }
// Arguments are lower limit, upper limit, mean and deviation. NORMALB(8, 12, 10, 2) has limits at
// about 0.159 and 0.841; a draw of 0.5 lands at 0.5 and gives 10.
double NormalB(const double* a, int32_t, R& r) {
    const double m = a[2], s = a[3];
    const auto f = [&](double x) { return (1 + Erf((x - m) / (s * kSqrt2))) / 2; };
    return m + s * kSqrt2 * ErfInv(2 * Between(f(a[0]), f(a[1]), r) - 1);
}
// a[0] is the median, since a normal draw of 0 leaves the factor at 1.
double LogNormal(const double* a, int32_t, R& r) { return a[0] * std::exp(a[1] * Z(r)); }
double LogNormalB(const double* a, int32_t, R& r) {
    const double m = a[2], s = a[3];
    return LogNormalInv(Between(LogNormalF(a[0], m, s), LogNormalF(a[1], m, s), r), m, s);
}
// Two log-normal laws joined at c: the first below it, the second above.
double TwoPart(double a, double b, double c, double m1, double s1, double m2, double s2, double scale, R& r) {
    // The lower limit is measured on the first law and the upper on the second, so a belongs below
    // c and b above it.
    const double u = Between(LogNormalF(a, m1, s1), LogNormalF(b, m2, s2), r);
    return scale * (u < LogNormalF(c, m1, s1) ? LogNormalInv(u, m1, s1) : LogNormalInv(u, m2, s2));
}
double LogNormal2(const double* a, int32_t, R& r) { return TwoPart(a[0], a[1], a[2], a[3], a[4], a[5], a[6], 1, r); }
// The limits are in thousandths of the result's unit: LACIGRE(5, 200) gives values from 5000 to
// 200000. At 20 both laws have a share of about 0.20, so they meet there almost without a step.
double LaCigre(const double* a, int32_t, R& r) { return TwoPart(a[0], a[1], 20, 61, 1.33, 33.3, 0.605, 1000, r); }
double LaCigre1(const double* a, int32_t, R& r) {
    return 1000 * LogNormalInv(Between(LogNormalF(a[0], 31.1, 0.484), LogNormalF(a[1], 31.1, 0.484), r), 31.1, 0.484);
}
double LaIeee(const double* a, int32_t, R& r) {
    const auto f = [](double x) {
        if (x == 0)
            throw EMathError("Floating-point division by zero");
        return 1 / (1 + std::pow(31 / x, 2.6));
    };
    // For a negative limit the fractional power is NaN, which carries through to the result and is
    // refused by Call.
    const double u = Between(f(a[0]), f(a[1]), r);
    // Inverts f and scales by 1000; u = 0.5 gives the median, 31000.
    return 31000 * std::pow(u / (1 - u), 1 / 2.6);
}
// Tests for non-zero rather than positive, so IF(-1, 5, 6) gives 5. Call has already evaluated
// both branches, so an error in the unused one still fails the call.
double If(const double* a, int32_t, R&) { return a[0] != 0 ? a[1] : a[2]; }

} // namespace

void RegisterStandardFunctions(TFunctions& f) {
    // Every function takes exactly its nominal count of arguments, but MIN
    // and MAX (one to seven) and WRITE (one or more); RANDOM is written without
    // parentheses.
    const auto add = [&](const char* name, TFunctionCallback cb, int16_t args, bool random = false) {
        // The count serves as nominal count, minimum and maximum; the false before the bounds
        // keeps infinite results refused.
        f.Add({name, args, cb, random, false, args, args});
    };
    // Must stay the first entry, because TParserNode::Call recognises WRITE by index 0.
    f.Add({"WRITE", 0, Write, false, false, 1, -1});
    add("RANDOM", Random, 0, true);
    add("RND", Rnd, 1, true);
    add("ABS", Abs, 1);
    add("SQR", Sqr, 1);
    add("SQRT", Sqrt, 1);
    add("EXP", Exp, 1);
    add("LOG", Log, 1);
    add("LOG10", Log10, 1);
    add("LOG2", Log2, 1);
    add("LOGN", LogN, 2);
    add("INVRS", Invrs, 1);
    add("TRUNC", Trunc, 1);
    add("ROUND", RoundF, 1);
    add("SIGN", Sign, 1);
    add("INTPOW", IntPow, 2);
    add("POW", Pow, 2);
    add("HYPOT", Hypot, 2);
    add("RAD", Rad, 1);
    add("DEG", Deg, 1);
    add("SIN", Sin, 1);
    add("COS", Cos, 1);
    add("TAN", Tan, 1);
    add("COTAN", Cotan, 1);
    add("ASIN", Asin, 1);
    add("ACOS", Acos, 1);
    add("ATAN", Atan, 1);
    add("SINH", Sinh, 1);
    add("COSH", Cosh, 1);
    add("TANH", Tanh, 1);
    add("ASINH", Asinh, 1);
    add("ACOSH", Acosh, 1);
    // Registered without the helper to allow infinite results: ATANH(1) is infinity by definition,
    // not an overflow.
    f.Add({"ATANH", 1, Atanh, false, true, 1, 1});
    add("ATAN2", Atan2, 2);
    add("SEQ6", Seq6, 1);
    // Seven is also the size of the argument array in TParserNode::Call; a higher limit needs a
    // larger array there.
    f.Add({"MIN", 7, Min, false, false, 1, 7});
    f.Add({"MAX", 7, Max, false, false, 1, 7});
    add("NOT", Not, 1);
    add("MINUS", Minus, 1);
    add("GAUSS", Gauss, 1, true);
    add("RANDOM", Random, 1, true); // never found: the first RANDOM wins
    add("UNIFORM", Uniform, 2, true);
    add("UNIFORMI", UniformI, 2, true);
    add("WEIBULL", Weibull, 2, true);
    add("WEIBULLB", WeibullB, 4, true);
    add("NORMAL", Normal, 2, true);
    add("NORMALB", NormalB, 4, true);
    add("LOGNORMAL", LogNormal, 2, true);
    add("LOGNORMALB", LogNormalB, 4, true);
    add("LOGNORMAL2", LogNormal2, 7, true);
    add("LACIGRE", LaCigre, 2, true);
    add("LACIGRE1", LaCigre1, 2, true);
    add("LAIEEE", LaIeee, 2, true);
    add("IF", If, 3);
}

// A negative maximum means no upper bound. Examples: (1, -1) gives "at least 1 argument", (1, 2)
// gives "1 or 2 arguments", (1, 7) gives "1 to 7 arguments".
std::string ArgumentsText(int minArgs, int maxArgs) {
    const auto n = [](int k) { return std::to_string(k) + (k == 1 ? " argument" : " arguments"); };
    if (maxArgs < 0)
        return "at least " + n(minArgs);
    if (minArgs == maxArgs)
        return minArgs == 0 ? std::string("no arguments") : n(minArgs);
    if (maxArgs == minArgs + 1)
        return std::to_string(minArgs) + " or " + n(maxArgs);
    return std::to_string(minArgs) + " to " + n(maxArgs);
}

} // namespace rz::simple
