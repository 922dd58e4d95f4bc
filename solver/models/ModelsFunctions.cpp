#include "solver/models/ModelsFunctions.h"

#include "solver/models/ModelsTokens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace rz::models {

namespace {

using R = TRandomSource;

bool True(double x) { return !(x <= 0); }
double X(const double* a, int32_t last) { return last >= 0 ? a[0] : 0.0; }

double Factorial(double x)
{
    if (!(x >= 0))
        throw EParserError("Factorial of negative number");
    // x, x - 1, ... down to 0; a non-integral x passes below 0.
    double r = 1;
    while (x > 0) {
        r *= x;
        x -= 1;
        if (!(x >= 0) && x != 0)
            throw EParserError("Factorial of negative number");
        if (std::isinf(r))
            return r;
    }
    return r;
}

// ln BINOM(n, k) for n >= k and a large k, from Stirling's series of
// ln Gamma: ln Gamma(n + 1) - ln Gamma(m + 1), m the larger of k and n - k,
// is taken as one difference, so that it stays exact to a few units in the
// last place when n and m are huge and close to each other.
double LogBinomLarge(double n, double k)
{
    const double x = std::max(k, n - k) + 1, e = std::min(k, n - k);
    const double lnGammaRatio = (x - 0.5) * std::log1p(e / x) + e * std::log(x + e) - e +
                                1 / (12 * (x + e)) - 1 / (12 * x);
    return lnGammaRatio - std::lgamma(e + 1);
}

double Binom(double n, double k)
{
    // BINOM(n, k) = BINOM(n - 1, k - 1) * n / k until n < k, k = 0, k = n,
    // k = 1 or k = n - 1; walked down first, then multiplied from the
    // innermost call outwards, as the recursion would.
    if (n < k)
        return 0;
    if (k == 0 || k == n)
        return 1;
    if (k == 1 || k == n - 1)
        return n;
    // Not whole, negative or too large to count down: it never ends.
    if (k < 0 || k != std::trunc(k) || k - 1 == k)
        throw EParserError("Invalid argument of BINOM");
    // The walk takes k - 1 steps, and every factor n/k of it is at least 1.
    // Beyond a bound of steps the value comes from its logarithm instead:
    // infinite once that passes the largest Double (the caller's check then
    // reports it), else small enough that n - k is the short way down.
    constexpr double kMaxSteps = 1 << 16;
    if (k - 1 > kMaxSteps) {
        const double lg = LogBinomLarge(n, k);
        if (!(lg <= std::log(std::numeric_limits<double>::max())))
            return std::numeric_limits<double>::infinity();
        const double d = n - k;
        // A finite value with k this large leaves n - k small: whole, it is
        // the same binomial counted from the other side.
        if (d == std::trunc(d) && d - 1 <= kMaxSteps)
            return Binom(n, d);
        return std::exp(lg);
    }
    double nn = n, kk = k;
    int64_t steps = 0;
    double base = 0;
    for (;;) {
        if (nn < kk) {
            base = 0;
            break;
        }
        if (kk == 0 || kk == nn) {
            base = 1;
            break;
        }
        if (kk == 1 || kk == nn - 1) {
            base = nn;
            break;
        }
        nn -= 1;
        kk -= 1;
        ++steps;
    }
    double r = base;
    for (int64_t i = steps - 1; i >= 0; --i) {
        r = r * (n - static_cast<double>(i)) / (k - static_cast<double>(i));
        if (std::isinf(r) || r == 0)
            break;
    }
    return r;
}

double Random(const double*, int32_t, R& r) { return r.NextUniform(); }
double Abs(const double* a, int32_t l, R&) { return std::fabs(X(a, l)); }
double Sqrt(const double* a, int32_t l, R&)
{
    const double x = X(a, l);
    if (!(x >= 0))
        throw EParserError("Root of negative number");
    return std::sqrt(x);
}
double Exp(const double* a, int32_t l, R&) { return std::exp(X(a, l)); }
double Ln(const double* a, int32_t l, R&) { return std::log(X(a, l)); }
double Log10(const double* a, int32_t l, R&) { return std::log10(X(a, l)); }
double Log2(const double* a, int32_t l, R&) { return std::log2(X(a, l)); }
double Recip(const double* a, int32_t l, R&)
{
    const double x = X(a, l);
    return x == 0 ? std::numeric_limits<double>::max() : 1 / x;
}
double Fact(const double* a, int32_t l, R&) { return Factorial(X(a, l)); }
double Trunc(const double* a, int32_t l, R&) { return std::trunc(X(a, l)); }
double Fract(const double* a, int32_t l, R&) { return X(a, l) - std::trunc(X(a, l)); }
double Round(const double* a, int32_t l, R&) { return std::nearbyint(X(a, l)); }
double Sign(const double* a, int32_t l, R&)
{
    const double x = X(a, l);
    return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}
double Rad(const double* a, int32_t l, R&) { return X(a, l) * std::numbers::pi / 180; }
double Deg(const double* a, int32_t l, R&) { return X(a, l) * 180 / std::numbers::pi; }
double Sin(const double* a, int32_t l, R&) { return std::sin(X(a, l)); }
double Cos(const double* a, int32_t l, R&) { return std::cos(X(a, l)); }
double Tan(const double* a, int32_t l, R&) { return std::tan(X(a, l)); }
double Asin(const double* a, int32_t l, R&) { return std::asin(X(a, l)); }
double Acos(const double* a, int32_t l, R&) { return std::acos(X(a, l)); }
double Atan(const double* a, int32_t l, R&) { return std::atan(X(a, l)); }
double Sinh(const double* a, int32_t l, R&)
{
    const double x = X(a, l);
    return x == 0 ? 0.0 : (std::exp(x) - std::exp(-x)) / 2;
}
double Cosh(const double* a, int32_t l, R&)
{
    const double x = X(a, l);
    return x == 0 ? 1.0 : (std::exp(x) + std::exp(-x)) / 2;
}
double Tanh(const double* a, int32_t l, R&) { return std::tanh(X(a, l)); }
double Asinh(const double* a, int32_t l, R&)
{
    const double x = X(a, l);
    return std::log(x + std::sqrt(x * x + 1));
}
double Acosh(const double* a, int32_t l, R&)
{
    const double x = X(a, l);
    return std::log(x + (x + 1) * std::sqrt((x - 1) / (x + 1)));
}
double Atanh(const double* a, int32_t l, R&)
{
    const double x = X(a, l);
    if (Equal(x, 1))
        return std::numeric_limits<double>::infinity();
    if (Equal(x, -1))
        return -std::numeric_limits<double>::infinity();
    return 0.5 * std::log((1 + x) / (1 - x));
}
double Atan2(const double* a, int32_t l, R&)
{
    const double y = X(a, l);
    const double x = l >= 1 ? a[1] : 0.0;
    return std::atan2(y, x);
}
double BinomF(const double* a, int32_t l, R&) { return Binom(X(a, l), l >= 1 ? a[1] : 0.0); }
double Permut(const double* a, int32_t l, R&)
{
    const double n = X(a, l);
    const double k = l >= 1 ? a[1] : 0.0;
    return std::nearbyint(Factorial(n) / Factorial(n - k));
}
double Norm(const double* a, int32_t l, R&)
{
    double s = 0;
    for (int32_t i = 0; i <= l; ++i)
        s += a[i] * a[i];
    return std::sqrt(s);
}
double Sum(const double* a, int32_t l, R&)
{
    double s = 0;
    for (int32_t i = 0; i <= l; ++i)
        s += a[i];
    return s;
}
// A value that is no number makes no smallest or largest, wherever it
// stands among the arguments.
double Min(const double* a, int32_t l, R&)
{
    double m = X(a, l);
    for (int32_t i = 1; i <= l; ++i)
        if (a[i] < m || std::isnan(a[i]))
            m = a[i];
    return m;
}
double Max(const double* a, int32_t l, R&)
{
    double m = X(a, l);
    for (int32_t i = 1; i <= l; ++i)
        if (a[i] > m || std::isnan(a[i]))
            m = a[i];
    return m;
}
int32_t CountTrue(const double* a, int32_t l)
{
    int32_t n = 0;
    for (int32_t i = 0; i <= l; ++i)
        n += True(a[i]) ? 1 : 0;
    return n;
}
double Bool(const double* a, int32_t l, R&) { return l >= 0 && True(a[0]) ? 1.0 : 0.0; }
double Or(const double* a, int32_t l, R&) { return CountTrue(a, l) > 0 ? 1.0 : 0.0; }
double And(const double* a, int32_t l, R&) { return CountTrue(a, l) == l + 1 ? 1.0 : 0.0; }
double Nor(const double* a, int32_t l, R& r) { return 1 - Or(a, l, r); }
double Nand(const double* a, int32_t l, R& r) { return l < 0 ? 0.0 : 1 - And(a, l, r); }
double Xor(const double* a, int32_t l, R&) { return CountTrue(a, l) == 1 ? 1.0 : 0.0; }

} // namespace

void RegisterFunctions(TFunctions& f)
{
    // The counts of arguments a call may give: the statement forms (HISTDEF
    // to CZFUN, SUM to INTEGRAL) and FOREIGN have grammars of their own; a
    // callback receives at most kMostArguments.
    const auto one = [&](const char* name, TFunctionCallback cb) { f.AddFunction(name, cb, 1, 1, 1); };
    const auto two = [&](const char* name, TFunctionCallback cb) { f.AddFunction(name, cb, 2, 2, 2); };
    const auto many = [&](const char* name, TFunctionCallback cb, int16_t least) {
        f.AddFunction(name, cb, 10, least, kMostArguments);
    };
    f.AddFunction("RANDOM", Random, 0, 0, 0);
    f.AddFunction("HISTDEF", nullptr, 1);
    f.AddFunction("LAPLACE", nullptr, 2);
    f.AddFunction("CLAPLACE", nullptr, 2);
    f.AddFunction("ZFUN", nullptr, 2);
    f.AddFunction("CZFUN", nullptr, 2);
    f.AddFunction("DELAY", nullptr, 3, 2, 3);
    f.AddFunction("DERIV", nullptr, 1, 1, 1);
    f.AddFunction("DERIV2", nullptr, 1, 1, 1);
    f.AddFunction("PREVVAL", nullptr, 1, 1, 1);
    f.AddFunction("PREDVAL", nullptr, 3, 2, 3);
    f.AddFunction("PREDTIME", nullptr, 3, 2, 3);
    f.AddFunction("BACKVAL", nullptr, 3, 2, 2);
    f.AddFunction("BACKTIME", nullptr, 3, 2, 2);
    f.AddFunction("HISTVAL", nullptr, 2, 1, 2);
    f.AddFunction("WRITE", nullptr, 10);
    f.AddFunction("WRITE1", nullptr, 10);
    f.AddFunction("WRITE2", nullptr, 10);
    f.AddFunction("FOREIGN", nullptr, 4);
    f.AddFunction("SUM", nullptr, 10);
    f.AddFunction("DERIVPOL", nullptr, 10);
    f.AddFunction("DIFFEQ", nullptr, 10);
    f.AddFunction("CDIFFEQ", nullptr, 10);
    f.AddFunction("INTEGRAL", nullptr, 10);
    one("ABS", Abs);
    one("SQRT", Sqrt);
    one("EXP", Exp);
    one("LN", Ln);
    one("LOG10", Log10);
    one("LOG2", Log2);
    one("RECIP", Recip);
    one("FACTORIAL", Fact);
    one("TRUNC", Trunc);
    one("FRACT", Fract);
    one("ROUND", Round);
    one("SIGN", Sign);
    one("RAD", Rad);
    one("DEG", Deg);
    one("SIN", Sin);
    one("COS", Cos);
    one("TAN", Tan);
    one("ASIN", Asin);
    one("ACOS", Acos);
    one("ATAN", Atan);
    one("SINH", Sinh);
    one("COSH", Cosh);
    one("TANH", Tanh);
    one("ASINH", Asinh);
    one("ACOSH", Acosh);
    one("ATANH", Atanh);
    two("ATAN2", Atan2);
    two("BINOM", BinomF);
    two("PERMUT", Permut);
    many("NORM", Norm, 1);
    many("SUM", Sum, 1);
    many("MIN", Min, 1);
    many("MAX", Max, 1);
    // BOOL reads its first argument only: another would be dropped unseen.
    f.AddFunction("BOOL", Bool, 10, 1, 1);
    many("OR", Or, 0);
    many("AND", And, 0);
    many("NOR", Nor, 0);
    many("NAND", Nand, 0);
    many("XOR", Xor, 0);
}

} // namespace rz::models
