/*
 * Turns the text of a formula into a tree of nodes and computes its value, with operators,
 * mathematical functions and random draws from statistical laws built in. SetExpression only
 * stores the text; Parse normalises and checks it, lets TreeBuilder split it recursively and may
 * fold constant parts. Evaluate parses again only when something marked the tree stale, then walks
 * it from the leaves up. Variable nodes point straight at cells the parser owns, so a value can
 * change without a new parse, but a cell must not go before the tree does. Unreadable text raises
 * EbcParserError, while a calculation that yields NaN or infinity raises EbcMathError.
 */
#include "model/Parser.h"
#include "common/ErrorFunction.h"
#include "common/MathConstants.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace rz {

namespace {

const QString kInvalidOp = QStringLiteral("Invalid floating point operation");
const QString kZeroDivide = QStringLiteral("Floating point division by zero");
const QString kOverflow = QStringLiteral("Floating point overflow");
// Used where both operands are cut to integers first ('%' and MOD); a real division by zero
// reports kZeroDivide instead.
const QString kIntZeroDivide = QStringLiteral("Division by zero");

constexpr long double kPi = 3.14159265358979323846264338327950288L;
using rz::math::kSqrt2;

// A seed from the clock, mixed with the process id: two programs started at
// once still draw apart.
uint64_t clockSeed()
{
    // The shifts place the three sources in different bit ranges, so that the xor does not let
    // their low bits cancel one another.
    uint64_t z = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                 (static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) << 7) ^
                 (static_cast<uint64_t>(QCoreApplication::applicationPid()) << 40);
    // splitmix64's finaliser: nearby clock readings give unrelated seeds.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::mt19937_64& generator()
{
    // The one program-wide generator every random function of every parser
    // draws from, seeded from the clock when the program first draws: a
    // statistical study draws new samples at every start.
    static std::mt19937_64 gen(clockSeed());
    return gen;
}

bool isLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isIdentChar(QChar c) { return isLetter(c) || isDigit(c) || c == u'_'; }

// Upper-case identifier: A-Z or '_' first, then A-Z, 0-9 or '_'.
bool isIdentifier(const QString& s)
{
    if (s.isEmpty())
        return false;
    const QChar f = s[0];
    if (!((f >= u'A' && f <= u'Z') || f == u'_'))
        return false;
    for (QChar c : s)
        if (!((c >= u'A' && c <= u'Z') || isDigit(c) || c == u'_'))
            return false;
    return true;
}

[[noreturn]] void mathError(const QString& msg) { throw EbcMathError(msg); }

// The gate that results of operators and functions pass in ParseNode::value: NaN is reported as an
// invalid operation, infinity as an overflow. A function that wants another message, such as a
// division by zero, has to throw before it returns.
ParserValue checked(ParserValue r)
{
    if (std::isnan(r))
        mathError(kInvalidOp);
    if (std::isinf(r))
        mathError(kOverflow);
    return r;
}

// ---- operators -------------------------------------------------------------
ParserValue opOr(ParserValue a, ParserValue b) { return (a != 0 || b != 0) ? 1 : 0; }
ParserValue opAnd(ParserValue a, ParserValue b) { return (a != 0 && b != 0) ? 1 : 0; }
ParserValue opEq(ParserValue a, ParserValue b) { return a == b ? 1 : 0; }
ParserValue opLt(ParserValue a, ParserValue b) { return a < b ? 1 : 0; }
ParserValue opGt(ParserValue a, ParserValue b) { return a > b ? 1 : 0; }
ParserValue opLe(ParserValue a, ParserValue b) { return a <= b ? 1 : 0; }
ParserValue opGe(ParserValue a, ParserValue b) { return a >= b ? 1 : 0; }
ParserValue opNe(ParserValue a, ParserValue b) { return a != b ? 1 : 0; }
ParserValue opAdd(ParserValue a, ParserValue b) { return a + b; }
ParserValue opSub(ParserValue a, ParserValue b) { return a - b; }
ParserValue opMul(ParserValue a, ParserValue b) { return a * b; }
// The zero test comes before the division because checked would report the infinity of 1/0 as an
// overflow. 0/0 counts as an invalid operation, 1/0 as a division by zero.
ParserValue opDiv(ParserValue a, ParserValue b)
{
    if (b == 0)
        mathError(a == 0 ? kInvalidOp : kZeroDivide);
    return a / b;
}
// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. The result stays a ParserValue; the range
// test keeps it within what a 64-bit integer can hold.
ParserValue truncToInt(ParserValue x)
{
    // Beyond 64-bit integers the platform's truncation faults.
    if (std::fabs(x) >= 9.2233720368547758e18L)
        mathError(kInvalidOp);
    return std::trunc(x);
}
// '%' is the integer quotient, not the remainder (that is MOD).
ParserValue opIntDiv(ParserValue a, ParserValue b)
{
    // Both operands are cut before the division and the quotient after it: 7.9 % 2.9 becomes 7 / 2
    // = 3.5 and gives 3. A divisor such as 0.5 is cut to 0 and therefore raises the integer
    // zero-divide error.
    const ParserValue ia = truncToInt(a), ib = truncToInt(b);
    if (ib == 0)
        mathError(kIntZeroDivide);
    return std::trunc(ia / ib);
}
// Serves both the '^' operator and the POW function. A negative base with a fractional exponent
// gives NaN and zero to a negative power gives infinity; checked turns both into errors.
ParserValue opPow(ParserValue a, ParserValue b) { return std::pow(a, b); }
ParserValue opNeg(ParserValue a) { return -a; }
ParserValue opPlus(ParserValue a) { return a; }
ParserValue opNot(ParserValue a) { return a == 0 ? 1 : 0; }

// ---- one-argument functions -----------------------------------------------
ParserValue fSqr(ParserValue x) { return x * x; }
ParserValue fSin(ParserValue x) { return std::sin(x); }
ParserValue fCos(ParserValue x) { return std::cos(x); }
ParserValue fTan(ParserValue x) { return std::tan(x); }
// Written as cos/sin so that a zero sine can be reported as a division by zero rather than as an
// overflow.
ParserValue fCotan(ParserValue x)
{
    const ParserValue s = std::sin(x);
    if (s == 0)
        mathError(kZeroDivide);
    return std::cos(x) / s;
}
ParserValue fSinh(ParserValue x) { return std::sinh(x); }
ParserValue fCosh(ParserValue x) { return std::cosh(x); }
ParserValue fTanh(ParserValue x) { return std::tanh(x); }
ParserValue fAsin(ParserValue x) { return std::asin(x); }
ParserValue fAcos(ParserValue x) { return std::acos(x); }
ParserValue fAtan(ParserValue x) { return std::atan(x); }
ParserValue fAsinh(ParserValue x) { return std::asinh(x); }
ParserValue fAcosh(ParserValue x) { return std::acosh(x); }
ParserValue fAtanh(ParserValue x) { return std::atanh(x); }
ParserValue fExp(ParserValue x) { return std::exp(x); }
// Zero is caught here because log(0) is minus infinity, which checked would call an overflow. A
// negative argument gives NaN and ends as an invalid operation.
ParserValue fLn(ParserValue x)
{
    if (x == 0)
        mathError(kZeroDivide);
    return std::log(x);
}
ParserValue fLog10(ParserValue x)
{
    if (x == 0)
        mathError(kZeroDivide);
    return std::log10(x);
}
ParserValue fSqrt(ParserValue x) { return std::sqrt(x); }
ParserValue fAbs(ParserValue x) { return std::fabs(x); }
// The Variables' DEG and RAD both scale by pi/180; stored projects rely on it.
ParserValue fDeg(ParserValue x) { return x * kPi / 180; }
ParserValue fRad(ParserValue x) { return x * kPi / 180; }
// Maps a number to 1..6 in a repeating cycle: 7 gives 1, while 6 and 0 both give 6. The range test
// must precede the cast, since converting a value beyond long long is undefined.
ParserValue fSeqs(ParserValue x)
{
    const ParserValue r = std::nearbyint(x);  // halves to the even neighbour
    if (std::fabs(r) >= 9.2e18L)
        mathError(kInvalidOp);
    // Raising by steps of 6 until positive and taking n mod 6 (0 as 6) is the
    // positive residue; computed directly so a large negative x costs nothing.
    long long m = static_cast<long long>(r) % 6;
    // The remainder in C++ takes the sign of the dividend: -1 % 6 is -1 and becomes 5, while 0
    // becomes 6.
    if (m <= 0)
        m += 6;
    return static_cast<ParserValue>(m);
}
// Zero gives a huge finite value instead of an error; being finite, it passes checked.
ParserValue fInvrs(ParserValue x) { return x == 0 ? 1.7976931348623157E308L : 1 / x; }
ParserValue fSign(ParserValue x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
ParserValue fTrunc(ParserValue x) { return truncToInt(x); }
ParserValue fCeil(ParserValue x)
{
    const ParserValue t = truncToInt(x);
    return (x - t > 0) ? truncToInt(x + 1) : t;
}
// The mirror of fCeil: only a negative fraction needs a step, so -2.3 gives trunc(-3.3) = -3 and
// 2.3 stays at 2.
ParserValue fFloor(ParserValue x)
{
    const ParserValue t = truncToInt(x);
    return (x - t < 0) ? truncToInt(x - 1) : t;
}
// One uniform draw strictly between 0 and 1. The random functions below call it once per result,
// so adding a call to one of them shifts the sequence that a fixed seed gives to those that
// follow.
ParserValue U() { return TbcParser::Uniform(); }
// The standard normal value below which a share u lies, from the identity sqrt(2) * erfinv(2u -
// 1). u = 0.5 gives 0; u must stay strictly between 0 and 1 for a finite result.
ParserValue normalQuantile(ParserValue u) { return kSqrt2 * ParserErfInv(static_cast<double>(2 * u - 1)); }
// The argument is cut first, so RND(6) and RND(6.9) both give a whole number from 0 to 5; 6 is not
// reached because the draw stays below 1.
ParserValue fRnd(ParserValue x) { return std::trunc(truncToInt(x) * U()); }
ParserValue fRan(ParserValue x) { return x + U(); }
ParserValue fRandom(ParserValue x) { return x * U(); }
// A normal draw with mean x and deviation 1.
ParserValue fGauss(ParserValue x) { return x + normalQuantile(U()); }

// ---- two-argument functions ------------------------------------------------
ParserValue fUniform(ParserValue a, ParserValue b) { return a + U() * (b - a); }
// Draws a whole number from a up to, but not including, b: for 1 and 4, n is 3, k is 0, 1 or 2 and
// the result is 1, 2 or 3. When b does not exceed a after rounding, no draw is made and the
// rounded a comes back.
ParserValue fUniformI(ParserValue a, ParserValue b)
{
    const ParserValue n = std::nearbyint(b - a);
    const ParserValue k = n > 0 ? std::trunc(n * U()) : 0;
    return std::nearbyint(a) + k;
}
ParserValue fIntPow(ParserValue a, ParserValue b) { return std::pow(a, truncToInt(b)); }
// The base comes first: LOGN(2, 8) is ln 8 / ln 2 = 3. A base of 1 has logarithm 0 and is reported
// by opDiv as a division by zero.
ParserValue fLogN(ParserValue a, ParserValue b) { return opDiv(fLn(b), fLn(a)); }
ParserValue fMin(ParserValue a, ParserValue b) { return a < b ? a : b; }
ParserValue fMax(ParserValue a, ParserValue b) { return a > b ? a : b; }
// The remainder of the operands cut to integers; fmod gives it the sign of the first, so MOD(-7,
// 3) is -1.
ParserValue fMod(ParserValue a, ParserValue b)
{
    const ParserValue ia = truncToInt(a), ib = truncToInt(b);
    if (ib == 0)
        mathError(kIntZeroDivide);
    return std::fmod(ia, ib);
}
ParserValue fAtan2(ParserValue a, ParserValue b) { return std::atan2(a, b); }
ParserValue fHypot(ParserValue a, ParserValue b) { return std::hypot(a, b); }
// Inverts the Weibull distribution function 1 - exp(-(x/a)^b), with scale a and shape b. 1 - U()
// stays above zero, so the logarithm is finite.
ParserValue fWeibull(ParserValue a, ParserValue b) { return a * std::pow(-std::log(1 - U()), 1 / b); }
// Mean a and deviation b.
ParserValue fNormal(ParserValue a, ParserValue b) { return a + b * normalQuantile(U()); }
// Median a and logarithmic deviation b: a quantile of 0 gives exp(0) = 1 and so returns a itself.
ParserValue fLogNormal(ParserValue a, ParserValue b) { return a * std::exp(b * normalQuantile(U())); }

// The standard normal distribution function by way of erf: 0 gives 0.5, and the results lie
// between 0 and 1.
ParserValue phi(ParserValue x) { return (1 + ParserErf(static_cast<double>(x / kSqrt2))) / 2; }
// Log-normal distribution function of median c and logarithmic deviation d;
// no current is at or below zero.
ParserValue logNormalF(ParserValue x, ParserValue c, ParserValue d) { return x <= 0 ? 0 : phi(std::log(x / c) / d); }
ParserValue logNormalInv(ParserValue u, ParserValue c, ParserValue d) { return c * std::exp(d * normalQuantile(u)); }

// Draws between the bounds a and b from a law made of two log-normal pieces that meet at c: median
// d1 and deviation e1 below, d2 and e2 above. The lower bound is weighed with the first piece and
// the upper bound with the second.
ParserValue twoPartLogNormal(ParserValue a, ParserValue b, ParserValue c, ParserValue d1, ParserValue e1,
                             ParserValue d2, ParserValue e2)
{
    const ParserValue fa = logNormalF(a, d1, e1);
    // Drawing u evenly between the distribution values of the two bounds confines the result to
    // the interval without rejecting samples. The same step recurs in the other bounded draws
    // below.
    const ParserValue u = fa + U() * (logNormalF(b, d2, e2) - fa);
    // The probability at the joint decides which piece is inverted, so the choice is made on u and
    // not on the resulting value.
    return u < logNormalF(c, d1, e1) ? logNormalInv(u, d1, e1) : logNormalInv(u, d2, e2);
}
// The bounds are given in thousands of the result's unit, hence the factor 1000. At the joint, 20,
// both pieces have a distribution value of about 0.20, so the change of law leaves almost no jump.
ParserValue fLaCigre(ParserValue a, ParserValue b)
{
    return 1000 * twoPartLogNormal(a, b, 20, 61, 1.33L, 33.3L, 0.605L);
}
// The one-piece form: the same median and deviation hold over the whole range. The bounds are in
// thousands, and 31100 is the median 31.1 already multiplied by 1000.
ParserValue fLaCigre1(ParserValue a, ParserValue b)
{
    const ParserValue fa = logNormalF(a, 31.1L, 0.484L);
    const ParserValue u = fa + U() * (logNormalF(b, 31.1L, 0.484L) - fa);
    return 31100 * std::exp(0.484L * normalQuantile(u));
}
// Distribution function with its middle at 31: there the power term is 1 and the result 0.5.
// Values at or below zero return 0 before the division by i.
ParserValue ieeeF(ParserValue i) { return i <= 0 ? 0 : 1 / (1 + std::pow(31 / i, 2.6L)); }
ParserValue fLaIeee(ParserValue a, ParserValue b)
{
    const ParserValue fa = ieeeF(a);
    const ParserValue u = fa + U() * (ieeeF(b) - fa);
    // Solves u = ieeeF(i) for i: u / (1 - u) equals (i / 31)^2.6, so the exponent is 1 / 2.6. u =
    // 0.5 gives 31000, the bounds again being in thousands. A change to 31 or 2.6 in ieeeF must be
    // repeated here.
    return 31000 * std::pow(u / (1 - u), 0.3846153846153846154L);
}

// ---- n-argument functions --------------------------------------------------
ParserValue fIf(const ParserValue* v, int) { return v[0] != 0 ? v[1] : v[2]; }
// A normal draw held between v[0] and v[1], with mean v[2] and deviation v[3]. For bounds -1 and 1
// under mean 0 and deviation 1, u falls between about 0.159 and 0.841, whose quantiles are the
// bounds themselves.
ParserValue fNormalB(const ParserValue* v, int)
{
    const ParserValue c = v[2], d = v[3];
    const ParserValue fa = phi((v[0] - c) / d);
    const ParserValue u = fa + U() * (phi((v[1] - c) / d) - fa);
    return c + d * normalQuantile(u);
}
// Bounds in v[0] and v[1], median in v[2], logarithmic deviation in v[3]. A lower bound at or
// below zero has distribution value 0 and so does not restrict the draw.
ParserValue fLogNormalB(const ParserValue* v, int)
{
    const ParserValue fa = logNormalF(v[0], v[2], v[3]);
    const ParserValue u = fa + U() * (logNormalF(v[1], v[2], v[3]) - fa);
    return logNormalInv(u, v[2], v[3]);
}
// Negative x counts as 0, which gives probability 0; without that, pow of a negative base with a
// fractional shape d would be NaN.
ParserValue weibullF(ParserValue x, ParserValue c, ParserValue d)
{
    return 1 - std::exp(-std::pow(std::max(x, ParserValue(0)) / c, d));
}
// Bounds in v[0] and v[1], scale in v[2], shape in v[3]. The last line inverts weibullF, so the
// two must be changed together.
ParserValue fWeibullB(const ParserValue* v, int)
{
    const ParserValue c = v[2], d = v[3];
    const ParserValue fa = weibullF(v[0], c, d);
    const ParserValue u = fa + U() * (weibullF(v[1], c, d) - fa);
    return c * std::pow(-std::log(1 - u), 1 / d);
}
ParserValue fLogNormal2(const ParserValue* v, int)
{
    return twoPartLogNormal(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

} // namespace

// ---- errors -----------------------------------------------------------------
EbcParserError::EbcParserError(const QString& message, const QString& subExpression, const QString& invalidPortion,
                               int position)
    : std::runtime_error(message.toStdString()), message_(message), subExpression_(subExpression),
      invalidPortion_(invalidPortion), position_(position)
{
}

EbcMathError::EbcMathError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

// ---- error functions ---------------------------------------------------------
double ParserErfc(double x) { return math::Erfc(x); }

// Built on the complement, so the two add up to 1 by construction.
double ParserErf(double x) { return 1.0 - ParserErfc(x); }

// Finds x with erf(x) = y: a rational approximation chosen by the range of y gives a start, and
// Newton steps then sharpen it. Arguments outside -1..1 and NaN throw; the ends themselves return
// infinities, since the logarithm in the tail formulas has no finite value there.
double ParserErfInv(double y)
{
    if (y < -1.0 || y > 1.0 || std::isnan(y))
        throw EbcMathError(QStringLiteral("erfinv(y) argument out of range"));
    if (y == 1.0)
        return HUGE_VAL;
    if (y == -1.0)
        return -HUGE_VAL;
    constexpr double a0 = 0.886226899, a1 = -1.645349621, a2 = 0.914624893, a3 = -0.140543331;
    constexpr double b0 = -2.118377725, b1 = 1.442710462, b2 = -0.329097515, b3 = 0.012229801;
    constexpr double c0 = -1.970840454, c1 = -1.624906493, c2 = 3.429567803, c3 = 1.641345311;
    constexpr double d0 = 3.5438892, d1 = 1.6370678;
    double x;
    // The middle range uses a ratio of polynomials in y squared times y, which makes the result
    // odd in y and exactly 0 at 0.
    if (y >= -0.7 && y < 0.7) {
        const double z = y * y;
        x = y * (((a3 * z + a2) * z + a1) * z + a0) / ((((b3 * z + b2) * z + b1) * z + b0) * z + 1.0);
    } else if (y >= 0.7) {
        // Near 1 the inverse grows without bound, so the fit runs on the root of a logarithm
        // instead: y = 0.7 gives z of about 1.377 and a start of about 0.733. The branch below
        // mirrors this one for negative y.
        const double z = std::sqrt(-std::log((1.0 - y) / 2.0));
        x = (((c3 * z + c2) * z + c1) * z + c0) / ((d1 * z + d0) * z + 1.0);
    } else {
        const double z = std::sqrt(-std::log((1.0 + y) / 2.0));
        x = -(((c3 * z + c2) * z + c1) * z + c0) / ((d1 * z + d0) * z + 1.0);
    }
    // The factor 2 / sqrt(pi) belongs to the derivative of erf, which is k * exp(-x * x).
    const double k = 2.0 / std::sqrt(static_cast<double>(kPi));
    // Each Newton step divides the remaining error in erf by the slope at x. The start is already
    // close, so a fixed count is used and no convergence test is needed.
    for (int i = 0; i < 2; ++i)
        x = x - (ParserErf(x) - y) / (k * std::exp(-x * x));
    return x;
}

// ---- parse tree ----------------------------------------------------------------
struct ParseNode {
    // Chain: operands joined left to right by operators of one priority, the
    // tree of nested two-operand nodes they stand for kept flat so that its
    // length costs no recursion.
    enum Kind { Basic, Var, UnknownVar, One, Two, N, Chain };
    explicit ParseNode(Kind k) : kind(k) {}
    Kind kind;
    ParserValue constant = 0;
    // Borrowed from the parser's variable table, not owned. It stays valid while the variable
    // exists, which is why deleting variables drops the tree first.
    ParserValue* cell = nullptr;  // Var
    QString name;                 // UnknownVar
    // Whose handler is asked for the value at evaluation; not owned.
    TbcParser* parser = nullptr;  // UnknownVar
    OneParamFunc f1 = nullptr;
    TwoParamFunc f2 = nullptr;
    NParamFunc fn = nullptr;
    // Holds one entry fewer than children.
    std::vector<TwoParamFunc> chainOps;  // Chain: between children k and k + 1
    // Owned operands or arguments in the order they were written.
    std::vector<std::unique_ptr<ParseNode>> children;

    // Computes the node by evaluating its children first. Results of operators and functions go
    // through checked; constants, variable cells and handler values are handed up as they are.
    ParserValue value()
    {
        switch (kind) {
        case Basic: return constant;
        case Var: return *cell;
        case UnknownVar: {
            ParserValue v = 0;
            parser->callVariableFound(name, v);
            return v;
        }
        case One: return checked(f1(children[0]->value()));
        case Two: {
            const ParserValue a = children[0]->value();
            const ParserValue b = children[1]->value();
            return checked(f2(a, b));
        }
        case N: {
            // Every argument is evaluated first, so IF evaluates both branches.
            std::vector<ParserValue> args;
            args.reserve(children.size());
            for (auto& c : children)
                args.push_back(c->value());
            return checked(fn(args.data(), static_cast<int>(args.size())));
        }
        case Chain: {
            ParserValue a = children[0]->value();
            for (size_t k = 0; k < chainOps.size(); ++k) {
                const ParserValue b = children[k + 1]->value();
                // Each partial result is checked, as nested nodes would do, so an overflow in the
                // middle stops the chain there.
                a = checked(chainOps[k](a, b));
            }
            return a;
        }
        }
        return 0;
    }

    // Replaces a subtree made only of constants by its value, working from the leaves up. Since it
    // evaluates, a mathematical error in a constant part such as 1/0 is thrown while parsing. A
    // chain folds as a whole or not at all: 2+3+X stays as it is, whereas (2+3)+X folds its
    // bracket.
    static void fold(std::unique_ptr<ParseNode>& n)
    {
        // Variables are left alone even when their value is known, because their cells may be
        // written after the parse.
        if (n->kind == Basic || n->kind == Var || n->kind == UnknownVar)
            return;
        bool allConst = true;
        for (auto& c : n->children) {
            fold(c);
            allConst = allConst && c->kind == Basic;
        }
        if (allConst) {
            auto b = std::make_unique<ParseNode>(Basic);
            // The value is taken before the assignment to n destroys the old subtree.
            b->constant = n->value();
            n = std::move(b);
        }
    }

    // Compares cell addresses, not names; a variable has one cell, so the address identifies it.
    bool usesCell(const ParserValue* c) const
    {
        if (kind == Var)
            return cell == c;
        for (auto& ch : children)
            if (ch->usesCell(c))
                return true;
        return false;
    }

    // Pass a one-argument or a two-argument function and null for the other. Chains have to be
    // searched too, because POW and '^' share opPow, and A^B^C holds it in chainOps. The match is
    // by function pointer, so names registered for the same function are not told apart.
    bool usesFunc(OneParamFunc a, TwoParamFunc b) const
    {
        if ((a && kind == One && f1 == a) || (b && kind == Two && f2 == b))
            return true;
        if (b && kind == Chain && std::find(chainOps.begin(), chainOps.end(), b) != chainOps.end())
            return true;
        for (auto& ch : children)
            if (ch->usesFunc(a, b))
                return true;
        return false;
    }

    // Appends a name once for each place it occurs, so duplicates remain. Arguments of an N node
    // are visited last to first, other children first to last; the order of the resulting list
    // depends on this.
    void collectUnknown(QStringList& out) const
    {
        if (kind == UnknownVar) {
            out << name;
        } else if (kind == N) {
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                (*it)->collectUnknown(out);
        } else {
            for (auto& ch : children)
                ch->collectUnknown(out);
        }
    }
};

bool IsDecimalNumberText(const QString& t)
{
    // sign? (digits [. digits] | . digits) (E sign? digits)?
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" are accepted but "." is
    // not. An exponent mark needs digits of its own: "1E" fails.
    int digits = 0;
    while (i < n && isDigit(t[i]))
        ++i, ++digits;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && isDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'E' || t[i] == u'e')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        int ed = 0;
        while (i < n && isDigit(t[i]))
            ++i, ++ed;
        if (ed == 0)
            return false;
    }
    return i == n;
}

// ---- tree building -----------------------------------------------------------------
namespace {

// A lower number binds more loosely and is split first; 0 means the character is no operator. A
// sign ranks below '^', so -2^2 is read as -(2^2) = -4, and '!' ranks below '=', so !A=B negates
// the comparison.
int priorityOf(QChar c)
{
    switch (c.unicode()) {
    case u'|': return 1;
    case u'&': return 2;
    case u'!': return 3;
    case u'=': return 4;
    case u'<':
    case u'>': return 5;
    case u'+':
    case u'-': return 7;
    case u'*':
    case u'/':
    case u'%': return 9;
    case u'^': return 12;
    default: return 0;
    }
}

// A sign directly after an "E" that follows a plain number (not the digits at
// the end of a name) belongs to that number's exponent.
bool isExponentSign(const QString& t, int i)
{
    // Example: in "2E-3" the digit before the E is found and the sign belongs to the number. In
    // "A1E-3" the scan back over 1 stops at the letter A, so the sign is a subtraction from the
    // name A1E.
    if (i < 2 || t[i - 1] != u'E')
        return false;
    int j = i - 2;
    while (j >= 0 && (isDigit(t[j]) || t[j] == u'.'))
        --j;
    if (j == i - 2)
        return false;
    return j < 0 || !isIdentChar(t[j]);
}

// Order counts as well as number: "A)+(B" has one bracket of each kind but fails, because the
// depth drops below zero at the first.
bool bracketsBalance(const QString& t)
{
    int depth = 0;
    for (QChar c : t) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Returns false for text that is not a number, leaving v untouched so that build can try other
// forms. It throws only for a nonzero number too small to hold.
bool readNumber(const QString& t, ParserValue& v)
{
    if (t.isEmpty())
        return false;
    // A number may start with 0 only when a point follows or nothing does: "0" and "0.5" pass,
    // "05" does not.
    if (t.size() >= 2 && t[0] == u'0' && t[1] != u'.')
        return false;
    if (t[0] >= u'A' && t[0] <= u'Z')
        return false;
    if (!IsDecimalNumberText(t))
        return false;
    // The sign is taken off and applied afterwards because from_chars does not accept a leading
    // plus.
    const bool neg = t[0] == u'-';
    const std::string s = t.mid((t[0] == u'+' || t[0] == u'-') ? 1 : 0).toStdString();
    long double r = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), r, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(r))
        return false;
    // A number typed other than 0 that a value cannot hold would run as 0
    // without a word.
    if (r != 0 && std::fabs(static_cast<double>(r)) < std::numeric_limits<double>::min())
        throw EbcParserError(QStringLiteral("The number %1 lies below 2.2E-308, the smallest a value holds, so "
                                            "it would be taken as 0.")
                                 .arg(t),
                             t, t);
    v = neg ? -r : r;
    return true;
}

} // namespace

// Builds the node tree for one expression by splitting the text at its loosest operator and
// calling itself on the parts. It lives only for the duration of a Parse call and keeps references
// to the parser and to the upper-cased text, which must both outlive it.
class TreeBuilder {
public:
    TreeBuilder(TbcParser& p, const QString& upper) : p_(p), upper_(upper) {}

    using NodePtr = std::unique_ptr<ParseNode>;

    // Null when T matches no form; throws for a part that fails inside it.
    // Depth counts the brackets and function calls T lies in: those are what
    // nest; a chain of operators of one priority is built in a loop.
    NodePtr build(QString t, int offset, int depth)
    {
        checkDepth(t, offset, depth);
        trimInPlace(t, offset);
        if (t.isEmpty())
            return nullptr;
        // Outer brackets go only when they belong together: "(A+B)" becomes "A+B", but "(A)+(B)"
        // would leave "A)+(B", which does not balance, and is kept. The offset moves along so that
        // error positions still refer to the full text.
        while (t.size() > 2 && t.startsWith(u'(') && t.endsWith(u')')) {
            QString inner = t.mid(1, t.size() - 2);
            int innerOffset = offset + 1;
            trimInPlace(inner, innerOffset);
            if (!bracketsBalance(inner))
                break;
            t = inner;
            offset = innerOffset;
            checkDepth(t, offset, ++depth);
        }
        if (t.isEmpty())
            return nullptr;

        ParserValue num;
        // Numbers are tried before operators, so "-5" becomes one constant and not a negation of
        // 5.
        if (readNumber(t, num)) {
            auto n = std::make_unique<ParseNode>(ParseNode::Basic);
            n->constant = num;
            return n;
        }
        // Known variables come before the handler, which therefore is asked only for names missing
        // from the table.
        if (auto it = p_.variables_.find(t); it != p_.variables_.end()) {
            auto n = std::make_unique<ParseNode>(ParseNode::Var);
            n->cell = it->second.cell.get();
            return n;
        }
        // With a handler set, an unknown name is accepted here and resolved at each evaluation.
        // Without one it matches no later form and ends as an error.
        if (p_.onVariableFound_ && isIdentifier(t)) {
            auto n = std::make_unique<ParseNode>(ParseNode::UnknownVar);
            n->name = t;
            n->parser = &p_;
            return n;
        }

        std::vector<OpAt> ops;
        const int op = findOperator(t, ops);
        if (op == 0) {
            const QChar c = t.at(0);
            // A split at position 0 means nothing in the text binds more loosely than this leading
            // sign or '!', so it applies to all the rest.
            if (OneParamFunc f = c == u'-' ? opNeg : c == u'+' ? opPlus : c == u'!' ? opNot : nullptr)
                return oneNode(f, part(t, 1, t.size() - 1, offset, depth));
            // Not a prefix: a two-operand operator whose left operand is empty.
            const OpAt& o = ops.front();
            auto n = std::make_unique<ParseNode>(ParseNode::Two);
            n->f2 = operatorFunc(t, 0, o.len);
            // The left text is empty, so this call throws and names the empty operand in its
            // message; "*A" ends here.
            n->children.push_back(part(t, 0, 0, offset, depth));
            n->children.push_back(part(t, o.len, t.size() - o.len, offset, depth));
            return n;
        }
        if (op > 0) {
            // '!' takes one operand, so "A!B" is no valid form.
            if (t.at(op) == u'!')
                return nullptr;
            return chain(t, offset, depth, ops, priorityOf(t.at(op)));
        }
        // The arguments lie inside one more pair of brackets, hence the extra level.
        return functionCall(t, offset, depth + 1);
    }

private:
    // An operator that may split the text: its 0-based place, its length (2 for "<=", ">=" and
    // "<>") and its priority.
    struct OpAt {
        int pos;
        int len;
        int prio;
    };

    // Limits recursion so that deeply nested text ends in an error and not in an exhausted stack.
    // The reported index counts from 1.
    void checkDepth(const QString& t, int offset, int depth) const
    {
        if (depth > TbcParser::MaxNesting)
            throw EbcParserError(QStringLiteral("Expression %1 is nested deeper than %2 levels at index %3.")
                                     .arg(upper_)
                                     .arg(TbcParser::MaxNesting)
                                     .arg(offset + 1),
                                 upper_, t, offset + 1);
    }

    // The split points of one priority, left to right, give the same tree
    // as splitting at the rightmost one and the left part again (equal
    // priorities associate to the left), and the same messages: a failing
    // operand is named within the text up to the operator after it.
    NodePtr chain(const QString& t, int offset, int depth, const std::vector<OpAt>& ops, int prio)
    {
        std::vector<const OpAt*> at;
        // An operator at position 0 is a sign that belongs to the first operand: in "-A+B" only
        // the '+' splits, and "-A" becomes the left part.
        for (const OpAt& o : ops)
            if (o.pos > 0 && o.prio == prio)
                at.push_back(&o);
        const size_t n = at.size();
        // The length of the text split at operator k (0-based), trimmed as a
        // part is.
        auto splitLength = [&](size_t k) {
            if (k + 1 >= n)
                return static_cast<int>(t.size());
            int e = at[k + 1]->pos;
            while (e > 0 && t[e - 1].isSpace())
                --e;
            return e;
        };
        // A single operator makes a plain Two node, several make a Chain. "2^3^2" yields the
        // children 2, 3, 2 with opPow twice and evaluates as (2^3)^2 = 64.
        auto node = std::make_unique<ParseNode>(n == 1 ? ParseNode::Two : ParseNode::Chain);
        node->children.reserve(n + 1);
        node->children.push_back(part(t, 0, at[0]->pos, offset, depth, splitLength(0)));
        for (size_t k = 0; k < n; ++k) {
            const int from = at[k]->pos + at[k]->len;
            const int end = splitLength(k);
            if (n == 1)
                node->f2 = operatorFunc(t, at[k]->pos, at[k]->len);
            else
                node->chainOps.push_back(operatorFunc(t, at[k]->pos, at[k]->len));
            // The operand ends at the next operator of this priority; operators that bind more
            // tightly stay inside it and are split when it is built.
            node->children.push_back(part(t, from, end - from, offset, depth, end));
        }
        return node;
    }

    // Moves the offset by the blanks removed in front, so it still gives the place of the first
    // character of t in the whole expression.
    static void trimInPlace(QString& t, int& offset)
    {
        int b = 0, e = t.size();
        // Reads go through at(): the text is usually shared with the caller's
        // and a writable access would copy it.
        while (b < e && t.at(b).isSpace())
            ++b;
        while (e > b && t.at(e - 1).isSpace())
            --e;
        if (b > 0 || e < t.size())
            t = t.mid(b, e - b);
        offset += b;
    }

    // A part of T; a failure names it within the first wholeLength characters
    // of T (all of T when negative).
    NodePtr part(const QString& t, int from, int len, int offset, int depth, int wholeLength = -1)
    {
        // Turns the null that build returns for unreadable text into an exception, so callers can
        // store the result without a test.
        const QString s = t.mid(from, len);
        NodePtr n = build(s, offset + from, depth);
        if (!n) {
            const QString whole = wholeLength < 0 ? t : t.left(wholeLength);
            throw EbcParserError(QStringLiteral("Sub expression <%1> in <%2> is not valid.").arg(s, whole), whole, s,
                                 offset + from + 1);
        }
        return n;
    }

    static NodePtr oneNode(OneParamFunc f, NodePtr child)
    {
        auto n = std::make_unique<ParseNode>(ParseNode::One);
        n->f1 = f;
        n->children.push_back(std::move(child));
        return n;
    }

    // Maps the operator found at op to its function. The default covers '^' alone, since build
    // never passes '!' here.
    static TwoParamFunc operatorFunc(const QString& t, int op, int len)
    {
        const QChar c = t[op];
        if (len == 2) {
            const QChar d = t[op + 1];
            if (c == u'<')
                return d == u'=' ? opLe : opNe;
            return opGe;
        }
        switch (c.unicode()) {
        case u'|': return opOr;
        case u'&': return opAnd;
        case u'=': return opEq;
        case u'<': return opLt;
        case u'>': return opGt;
        case u'+': return opAdd;
        case u'-': return opSub;
        case u'*': return opMul;
        case u'/': return opDiv;
        case u'%': return opIntDiv;
        default: return opPow;
        }
    }

    // The 0-based split point: the rightmost operator of the lowest priority at
    // bracket depth 0, -1 when there is none. Ops gets every operator that may
    // split, left to right.
    static int findOperator(const QString& t, std::vector<OpAt>& ops)
    {
        // run counts operators that follow one another with nothing but spaces between them.
        int depth = 0, run = 0, best = -1, bestPrio = 0;
        const int n = t.size();
        for (int i = 0; i < n; ++i) {
            const QChar c = t[i];
            if (c == u'(') {
                ++depth;
                run = 0;
                continue;
            }
            if (c == u')') {
                --depth;
                run = 0;
                continue;
            }
            if (depth != 0 || c == u' ')
                continue;
            const int prio = priorityOf(c);
            if (prio == 0 || ((c == u'+' || c == u'-') && isExponentSign(t, i))) {
                run = 0;
                continue;
            }
            int len = 1;
            if (i + 1 < n && ((c == u'<' && (t[i + 1] == u'=' || t[i + 1] == u'>')) || (c == u'>' && t[i + 1] == u'=')))
                len = 2;
            // Two in a row are allowed, the second being a sign or '!' before the operand, as in
            // "2*-3". A third makes the text invalid.
            if (++run >= 3)
                return -1;
            // Only the first of a run can split; the one after it stays at the head of the right
            // operand.
            if (run == 1) {
                ops.push_back({i, len, prio});
                // Equal priority moves the split to the right, which makes operators associate to
                // the left: A-B-C is (A-B)-C.
                if (best < 0 || prio <= bestPrio) {
                    best = i;
                    bestPrio = prio;
                }
            }
            // Skips the second character of a two-character operator, which would otherwise count
            // as an operator itself.
            i += len - 1;
        }
        return best;
    }

    // Reads name(arguments) and returns null when the text does not have that shape, the name is
    // unknown or there are too few commas. The tables are searched by argument count, one first,
    // then two, then more.
    NodePtr functionCall(const QString& t, int offset, int depth)
    {
        if (t.back() != u')')
            return nullptr;
        int i = 0;
        while (i < t.size() && isIdentChar(t[i]))
            ++i;
        if (i > 255)
            throw EbcParserError(QStringLiteral("Function name in %1 is too long. Maximum possible name length is 255.")
                                     .arg(t),
                                 t, t.left(i), offset + 1);
        const QString name = t.left(i);
        if (name.isEmpty())
            return nullptr;
        while (i < t.size() && t[i] == u' ')
            ++i;
        if (i >= t.size() || t[i] != u'(')
            return nullptr;
        // Commas count only directly inside the call's own brackets: in MIN(MAX(A,B),C) the one
        // between A and B lies a level deeper and is passed over.
        const int open = i, close = t.size() - 1;
        std::vector<int> commas;  // at depth 1, in order
        int d = 0;
        for (int k = open; k < close; ++k) {
            if (t[k] == u'(')
                ++d;
            else if (t[k] == u')')
                --d;
            else if (t[k] == u',' && d == 1)
                commas.push_back(k);
        }
        auto argPart = [&](int from, int to) { return part(t, from, to - from, offset, depth); };

        if (auto it = p_.oneParam_.find(name); it != p_.oneParam_.end())
            return oneNode(it->second, argPart(open + 1, close));
        // The split is at the last comma, so a surplus one stays in the left argument: MIN(A,B,C)
        // leaves "A,B", which matches no form and throws.
        if (auto it = p_.twoParam_.find(name); it != p_.twoParam_.end() && !commas.empty()) {
            auto n = std::make_unique<ParseNode>(ParseNode::Two);
            n->f2 = it->second;
            n->children.push_back(argPart(open + 1, commas.back()));
            n->children.push_back(argPart(commas.back() + 1, close));
            return n;
        }
        if (auto it = p_.nParam_.find(name); it != p_.nParam_.end()) {
            const int np = it->second.nParam;
            // A function of np arguments needs np - 1 commas; IF needs two. Surplus commas stay in
            // the last argument, where they cause an error.
            if (np < 1 || static_cast<int>(commas.size()) < np - 1)
                return nullptr;
            auto n = std::make_unique<ParseNode>(ParseNode::N);
            n->fn = it->second.proc;
            int from = open + 1;
            for (int a = 0; a < np - 1; ++a) {
                n->children.push_back(argPart(from, commas[a]));
                from = commas[a] + 1;
            }
            n->children.push_back(argPart(from, close));
            return n;
        }
        return nullptr;
    }

    TbcParser& p_;
    const QString& upper_;
};

// ---- TbcParser ------------------------------------------------------------------
TbcParser::TbcParser()
{
    CreateDefaultFuncs();
    CreateDefaultVars();
}

// Defined here, where ParseNode is a complete type, as destroying the tree requires.
TbcParser::~TbcParser() = default;

// Only marks the tree stale; errors in the text appear at the next Parse or Evaluate.
void TbcParser::SetExpression(const QString& text)
{
    expression_ = text;
    dirty_ = true;
}

// The tree has to be built again because the presence of a handler decides whether an unknown name
// is accepted.
void TbcParser::SetOnVariableFound(VariableFoundHandler handler)
{
    onVariableFound_ = std::move(handler);
    dirty_ = true;
}

void TbcParser::callVariableFound(const QString& name, ParserValue& value)
{
    // Cleared first, so a name the handler leaves alone counts as 0.
    value = 0;
    if (onVariableFound_)
        onVariableFound_(*this, name, value);
}

// Builds the tree from the stored text in upper case, which makes names independent of case.
// Positions in errors refer to this text and count from 1.
void TbcParser::Parse()
{
    if (expression_.isEmpty()) {
        node_.reset();
        throw EbcParserError(QStringLiteral("Expression is empty."));
    }
    // The old tree goes before anything can throw, so after a failed parse Evaluate finds none and
    // parses again.
    node_.reset();
    QString s = expression_.toUpper();
    // All three kinds of bracket become round ones, so the builder knows a single kind.
    for (QChar& c : s) {
        if (c == u'[' || c == u'{')
            c = u'(';
        else if (c == u']' || c == u'}')
            c = u')';
    }
    // Checked in one pass before the recursive build, which can then rely on balanced brackets and
    // limited nesting.
    int depth = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == u'(') {
            if (++depth > MaxNesting)
                throw EbcParserError(QStringLiteral("Expression %1 is nested deeper than %2 levels at index %3.")
                                         .arg(s)
                                         .arg(MaxNesting)
                                         .arg(i + 1),
                                     s, s.left(i + 1), i + 1);
        } else if (s[i] == u')' && --depth < 0) {
            throw EbcParserError(QStringLiteral("Bracket mismatch in expression %1 at index %2.").arg(s).arg(i + 1), s,
                                 s.left(i + 1), i + 1);
        }
    }
    if (depth > 0)
        throw EbcParserError(QStringLiteral("Missing bracket \")\" in expression %1.").arg(s), s, s, s.size());

    TreeBuilder builder(*this, s);
    std::unique_ptr<ParseNode> root = builder.build(s, 0, 0);
    if (!root)
        throw EbcParserError(QStringLiteral("Syntax error in expression ") + expression_, s, s, 1);
    if (optimizationOn_)
        ParseNode::fold(root);
    // Stored last, so node_ never holds a tree whose build or folding failed.
    node_ = std::move(root);
    dirty_ = false;
}

ParserValue TbcParser::Evaluate()
{
    // Repeated calls reuse the tree; writing to an existing variable does not force a new parse.
    if (dirty_ || !node_)
        Parse();
    return node_->value();
}

// Applies the rules by which the builder reads names, 255 characters at most included, so what is
// registered can also be found in an expression. The word in what only completes the message.
void TbcParser::checkName(const QString& name, const char* what) const
{
    if (name.size() >= 256)
        throw EbcParserError(name + QStringLiteral(" is too long. Maximum variable or function name length is 255."));
    if (!isIdentifier(name.toUpper()))
        throw EbcParserError(name + QStringLiteral(" is not a valid ") + QLatin1String(what) + QStringLiteral(" name."));
}

void TbcParser::CreateVar(const QString& name, ParserValue value)
{
    checkName(name, "variable");
    const QString key = name.toUpper();
    // An existing variable is written in place: the tree reads the cell through its pointer, so it
    // stays valid and sees the new value.
    if (auto it = variables_.find(key); it != variables_.end()) {
        *it->second.cell = value;
        return;
    }
    // The key is upper case for lookup, while the spelling given is kept for listing. The cell is
    // allocated on its own, so its address stays the same when the table changes.
    variables_.emplace(key, VarCell{name, std::make_unique<ParserValue>(value)});
    // A new name may have been left to the handler in the present tree, so the text must be parsed
    // again.
    dirty_ = true;
}

void TbcParser::AssignVar(const QString& name, ParserValue value)
{
    if (auto it = variables_.find(name.toUpper()); it != variables_.end())
        *it->second.cell = value;
    else
        CreateVar(name, value);
}

ParserValue TbcParser::GetVar(const QString& name) const
{
    auto it = variables_.find(name.toUpper());
    if (it == variables_.end())
        throw EbcParserError(QStringLiteral("Variable ") + name + QStringLiteral(" is not found."));
    return *it->second.cell;
}

// An unknown name raises no error; the tree is marked stale either way.
void TbcParser::DeleteVar(const QString& name)
{
    if (auto it = variables_.find(name.toUpper()); it != variables_.end()) {
        node_.reset();  // the tree may point at the cell
        variables_.erase(it);
    }
    dirty_ = true;
}

// Names are compared in upper case. A new function only marks the tree stale, since an expression
// that failed before may now parse.
void TbcParser::CreateOneParamFunc(const QString& name, OneParamFunc proc)
{
    checkName(name, "function");
    const QString key = name.toUpper();
    if (oneParam_.count(key) || twoParam_.count(key))
        throw EbcParserError(QStringLiteral("Function ") + name + QStringLiteral(" already exists."));
    oneParam_[key] = proc;
    dirty_ = true;
}

void TbcParser::CreateTwoParamFunc(const QString& name, TwoParamFunc proc)
{
    checkName(name, "function");
    const QString key = name.toUpper();
    if (oneParam_.count(key) || twoParam_.count(key))
        throw EbcParserError(QStringLiteral("Function ") + name + QStringLiteral(" already exists."));
    twoParam_[key] = proc;
    dirty_ = true;
}

// nParam tells functionCall how many arguments to split off and must match what proc reads from
// its array.
void TbcParser::CreateNParamFunc(const QString& name, NParamFunc proc, int nParam)
{
    checkName(name, "function");
    const QString key = name.toUpper();
    if (oneParam_.count(key) || twoParam_.count(key) || nParam_.count(key))
        throw EbcParserError(QStringLiteral("Function ") + name + QStringLiteral(" already exists."));
    nParam_[key] = NFunc{proc, nParam};
    dirty_ = true;
}

// The tree holds function pointers and not table entries, so it may stay until the next parse
// replaces it.
void TbcParser::DeleteFunc(const QString& name)
{
    const QString key = name.toUpper();
    if (!oneParam_.erase(key) && !twoParam_.erase(key))
        nParam_.erase(key);
    dirty_ = true;
}

void TbcParser::DeleteAllVars()
{
    // Dropped before the cells its variable nodes point at are freed.
    node_.reset();
    variables_.clear();
    dirty_ = true;
}

void TbcParser::DeleteAllFuncs()
{
    oneParam_.clear();
    twoParam_.clear();
    nParam_.clear();
    dirty_ = true;
}

QStringList TbcParser::GetFunctions() const
{
    QStringList out;
    for (auto& [k, v] : oneParam_)
        out << k;
    for (auto& [k, v] : twoParam_)
        out << k;
    for (auto& [k, v] : nParam_)
        out << k;
    return out;
}

QStringList TbcParser::GetVariables() const
{
    QStringList out;
    for (auto& [k, v] : variables_)
        out << v.name;
    return out;
}

// Parses afresh on each call, so it throws for an expression that cannot be read. A name in the
// table is matched by its cell, others against the names left to the handler.
bool TbcParser::IsVariableUsed(const QString& varName)
{
    Parse();
    if (auto it = variables_.find(varName.toUpper()); it != variables_.end())
        return node_->usesCell(it->second.cell.get());
    if (!onVariableFound_)
        return false;
    QStringList names;
    node_->collectUnknown(names);
    return names.contains(varName);
}

bool TbcParser::IsFunctionUsed(const QString& funcName)
{
    Parse();
    const QString key = funcName.toUpper();
    if (auto it = oneParam_.find(key); it != oneParam_.end())
        return node_->usesFunc(it->second, nullptr);
    if (auto it = twoParam_.find(key); it != twoParam_.end())
        return node_->usesFunc(nullptr, it->second);
    return false;
}

// Lists table variables once each, in table order, and then the names left to the handler, which
// can repeat.
QStringList TbcParser::GetVariablesUsed()
{
    // An empty expression is not parsed here, because Parse would throw.
    if (dirty_ && !expression_.isEmpty())
        Parse();
    QStringList out;
    if (!node_)
        return out;
    for (auto& [k, v] : variables_)
        if (node_->usesCell(v.cell.get()))
            out << v.name;
    node_->collectUnknown(out);
    return out;
}

// Releases the tree only; the text and the tables stay, and the next Evaluate builds it again.
void TbcParser::FreeParseTree()
{
    node_.reset();
    dirty_ = true;
}

void TbcParser::Randomize() { generator().seed(clockSeed()); }

// The same seed followed by the same calls gives the same draws. The seed acts on the shared
// generator and so on all parsers.
void TbcParser::SetRandSeed(uint64_t seed) { generator().seed(seed); }

double TbcParser::Uniform() { return UniformFromBits(generator()()); }

// For bits of zero the result is 0.5 * 2^-52 = 2^-53; for all bits set it is 1 - 2^-53.
double TbcParser::UniformFromBits(uint64_t bits)
{
    // 52 random bits centred in their cell: never 0 and never 1, so no law
    // built on it meets log(0) or an infinite quantile. With 53 bits the top
    // cell's centre is not a double and rounds up to exactly 1.
    return (static_cast<double>(bits >> 12) + 0.5) * 0x1.0p-52;
}

// PI is an ordinary variable: it can be overwritten, and DeleteAllVars removes it as well.
void TbcParser::CreateDefaultVars() { CreateVar(QStringLiteral("PI"), 3.14159265358979L); }

// Registers through the same methods that callers use, so a name entered twice in these tables
// would throw in the constructor. LOG is the natural logarithm, the same function as LN; base 10
// is LOG10.
void TbcParser::CreateDefaultFuncs()
{
    const struct {
        const char* name;
        OneParamFunc f;
    } one[] = {{"SQR", fSqr},     {"SIN", fSin},     {"COS", fCos},       {"TAN", fTan},     {"COTAN", fCotan},
               {"SINH", fSinh},   {"COSH", fCosh},   {"TANH", fTanh},     {"ASIN", fAsin},   {"ACOS", fAcos},
               {"ATAN", fAtan},   {"ASINH", fAsinh}, {"ACOSH", fAcosh},   {"ATANH", fAtanh}, {"EXP", fExp},
               {"LOG", fLn},      {"LN", fLn},       {"LOG10", fLog10},   {"SQRT", fSqrt},   {"ABS", fAbs},
               {"DEG", fDeg},     {"RAD", fRad},     {"SEQS", fSeqs},     {"INVRS", fInvrs}, {"RECIP", fInvrs},
               {"SIGN", fSign},   {"TRUNC", fTrunc}, {"CEIL", fCeil},     {"FLOOR", fFloor}, {"RND", fRnd},
               {"RAN", fRan},     {"RANDOM", fRandom}, {"GAUSS", fGauss}};
    for (auto& e : one)
        CreateOneParamFunc(QLatin1String(e.name), e.f);
    const struct {
        const char* name;
        TwoParamFunc f;
    } two[] = {{"UNIFORM", fUniform}, {"UNIFORMI", fUniformI},   {"INTPOW", fIntPow},   {"POW", opPow},
               {"LOGN", fLogN},       {"MIN", fMin},             {"MAX", fMax},         {"MOD", fMod},
               {"ATAN2", fAtan2},     {"HYPOT", fHypot},         {"WEIBULL", fWeibull}, {"NORMAL", fNormal},
               {"LOGNORMAL", fLogNormal}, {"LACIGRE", fLaCigre}, {"LACIGRE1", fLaCigre1}, {"LAIEEE", fLaIeee}};
    for (auto& e : two)
        CreateTwoParamFunc(QLatin1String(e.name), e.f);
    // The counts must agree with the highest index each function reads: fLogNormal2 reads up to
    // v[6] and needs 7.
    CreateNParamFunc(QStringLiteral("IF"), fIf, 3);
    CreateNParamFunc(QStringLiteral("NORMALB"), fNormalB, 4);
    CreateNParamFunc(QStringLiteral("LOGNORMALB"), fLogNormalB, 4);
    CreateNParamFunc(QStringLiteral("WEIBULLB"), fWeibullB, 4);
    CreateNParamFunc(QStringLiteral("LOGNORMAL2"), fLogNormal2, 7);
}

} // namespace rz
