/*
 * Tests the expression parser from its grammar up to its random functions. Text set with
 * SetExpression is parsed and evaluated by Evaluate, which reports faults as EbcParserError or
 * EbcMathError, while the helpers from ExprHelpers turn such faults into a flag or a default.
 * Error functions are compared with slower reference formulas written here, and random laws with
 * their distribution functions. The random generator is shared by all parsers through static
 * calls, so the statistical tests set its seed first.
 */
#include "model/ExprHelpers.h"
#include "model/Parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace parser_test {

using namespace rz;

namespace {

long double eval(const QString& text)
{
    TbcParser p;
    p.SetExpression(text);
    return p.Evaluate();
}

// A and B exist so that a text such as A!B fails for its form and not for an unknown name. If
// nothing is thrown, the failure is recorded and an empty error returned, so the caller's
// comparisons can still run.
EbcParserError parseError(const QString& text)
{
    TbcParser p;
    p.CreateVar(QStringLiteral("A"), 1);
    p.CreateVar(QStringLiteral("B"), 2);
    p.SetExpression(text);
    try {
        p.Evaluate();
    } catch (const EbcParserError& e) {
        return e;
    }
    ADD_FAILURE() << "no parser error for " << text.toStdString();
    return EbcParserError(QString());
}

constexpr double kPi = 3.14159265358979323846;

} // namespace

// The table pins rules that differ from other languages. % is the integer quotient, so 7%2 is 3,
// and MOD is the remainder with the sign of the dividend. Powers group from the left, 2^3^2 = 8^2
// = 64, and a leading minus binds more loosely than ^, so -2^2 is -4.
TEST(Parser, OperatorsPrecedenceAndFunctions)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"2*-3", -6},           {"7%2", 3},           {"MOD(7,2)", 1},       {"-7%2", -3},
        {"MOD(-7,2)", -1},      {"2^3^2", 64},        {"-2^2", -4},          {"-2+3", 1},
        {"1-2-3", -4},          {"8/2/2", 2},         {"1E-5*2", 2e-5},      {"2*1E+2", 200},
        {"[1+2]*{3}", 9},       {"((4))", 4},         {"(1)+(2)", 3},        {"0.5", 0.5},
        {"0", 0},               {"-05+5", 0},         {"DEG(180)", kPi},     {"rad(180)", kPi},
        {"2<3", 1},             {"2<=2", 1},          {"2>=3", 0},           {"2<>2", 0},
        {"3>2", 1},             {"1=1", 1},           {"1|0", 1},            {"0|0", 0},
        {"1&0", 0},             {"!0", 1},            {"!1=1", 0},           {"1&!0", 1},
        {"2 * - 3", -6},        {"SEQS(0)", 6},       {"SEQS(7)", 1},        {"SEQS(-1)", 5},
        {"SEQS(2.5)", 2},       {"SEQS(-1E15)", 2},   {"INVRS(0)", 1.7976931348623157E308},
        {"RECIP(4)", 0.25},     {"CEIL(-1.5)", -1},   {"CEIL(2.1)", 3},      {"FLOOR(-1.5)", -2},
        {"FLOOR(2.5)", 2},      {"TRUNC(-2.7)", -2},  {"SIGN(-3)", -1},      {"IF(0,1,2)", 2},
        {"IF(3,1,2)", 1},       {"ATAN2(1,0)", kPi / 2}, {"LOGN(2,8)", 3},   {"INTPOW(2,3.9)", 8},
        {"POW(4,0.5)", 2},      {"HYPOT(3,4)", 5},    {"MIN(2,-1)", -1},     {"MAX(2,-1)", 2},
        {"SQR(3)", 9},          {"LOG(EXP(2))", 2},   {"LOG10(1000)", 3},    {"ABS(-2)", 2},
        {"PI", 3.14159265358979}, {"MAX(1,MIN(5,3))", 3}, {"2*(3+4)-1", 13},  {"SIN (0)", 0},
    };
    // DEG and RAD both turn degrees into radians, and LOGN takes the base first. SEQS wraps whole
    // numbers into 1 to 6: 0 gives 6, 7 gives 1 and -1 gives 5. INVRS(0) gives the largest double
    // instead of raising an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(static_cast<double>(eval(QString::fromLatin1(c.text))), c.value);
    }
    // PI keeps fifteen digits, not the full constant.
    EXPECT_NE(eval(QStringLiteral("PI")), 3.14159265358979323846L);
}

TEST(Parser, ExponentAfterNameIsSubtraction)
{
    TbcParser p;
    // The name ends like the start of a number in exponent form. X1E-5 must still read as 10 - 5,
    // although 1E-5 on its own is a number.
    p.CreateVar(QStringLiteral("X1E"), 10);
    p.SetExpression(QStringLiteral("X1E-5"));
    EXPECT_EQ(p.Evaluate(), 5);
}

// Positions count from 1: in 1+*2 the operand is missing before the * at 3, and in 3*(1+) before
// the bracket at 6. Messages about brackets quote the text in upper case.
TEST(Parser, SyntaxAndBracketErrors)
{
    struct Case {
        const char* text;
        const char* message;
        int position;
        const char* invalid;
    } cases[] = {
        {"---3", "Syntax error in expression ---3", 1, nullptr},
        {"05", "Syntax error in expression 05", 1, nullptr},
        {"2 3", "Syntax error in expression 2 3", 1, nullptr},
        {"sin(x", "Missing bracket \")\" in expression SIN(X.", 5, nullptr},
        {"SIN(A))", "Bracket mismatch in expression SIN(A)) at index 7.", 7, "SIN(A))"},
        {"1+*2", "Sub expression <> in <*2> is not valid.", 3, ""},
        {"*3", "Sub expression <> in <*3> is not valid.", 1, ""},
        {"<=3", "Sub expression <> in <<=3> is not valid.", 1, ""},
        {"1 + SIN + 2 + 3", "Sub expression < SIN> in <1 + SIN> is not valid.", 4, " SIN"},
        {"1+2+SIN", "Sub expression <SIN> in <1+2+SIN> is not valid.", 5, "SIN"},
        {"A!B", "Syntax error in expression A!B", 1, nullptr},
        {"3*(1+)", "Sub expression <> in <1+> is not valid.", 6, ""},
        {"NOSUCH(1)", "Syntax error in expression NOSUCH(1)", 1, nullptr},
        {"IF(1,2)", "Syntax error in expression IF(1,2)", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const EbcParserError e = parseError(QString::fromLatin1(c.text));
        EXPECT_EQ(e.message().toStdString(), c.message);
        EXPECT_EQ(e.position(), c.position);
        // A null entry means the invalid portion is not compared; an empty string is a real
        // expectation.
        if (c.invalid) {
            EXPECT_EQ(e.GetInvalidPortionOfExpression().toStdString(), c.invalid);
        }
    }
    EXPECT_EQ(parseError(QString()).message().toStdString(), "Expression is empty.");
}

TEST(Parser, DeepNestingIsRefusedNotRecursed)
{
    // The parser has to refuse this depth with an error of its own, since recursing once per level
    // could exhaust the stack.
    const int n = 200000;
    const QString brackets = QString(n, u'(') + QStringLiteral("1") + QString(n, u')');
    const QString negations = QStringLiteral("-(").repeated(n) + QStringLiteral("1") + QString(n, u')');
    for (const QString& text : {brackets, negations}) {
        TbcParser p;
        p.SetExpression(text);
        EXPECT_THROW(p.Evaluate(), EbcParserError);
    }
    // Well inside the limit everything still parses.
    const QString fine = QString(100, u'(') + QStringLiteral("-2") + QString(100, u')') + QStringLiteral("+1").repeated(100);
    EXPECT_EQ(eval(fine), 98);
}

TEST(Parser, NestingCountsBracketsAndCallsNotOperators)
{
    // Operators of one priority, however many, nest nothing.
    EXPECT_EQ(eval(QStringLiteral("1") + QStringLiteral("+1").repeated(501)), 502);
    EXPECT_EQ(eval(QStringLiteral("1000000") + QStringLiteral("-1").repeated(50000)), 950000);
    EXPECT_EQ(eval(QStringLiteral("10-2-3*2*2/4+1")), 6);  // left to right within each priority
    EXPECT_EQ(eval(QStringLiteral("2^3^2")), 64);
    // Every level of these has an operator chain as well as its bracket or call.
    auto nested = [](int n, const char* open) {
        // The prefix may open several brackets, so the closing ones are counted from it: 250 times
        // "1+ABS(1+(" needs 500.
        const QString o = QString::fromLatin1(open);
        return o.repeated(n) + QStringLiteral("1") + QString(n * o.count(u'('), u')');
    };
    // These sit exactly on the limit of 500 levels. In the third, 250 calls and 250 brackets count
    // together, and each of the 500 adds 1 to the inner 1.
    EXPECT_EQ(eval(nested(500, "1+(")), 501);
    EXPECT_EQ(eval(nested(100, "1|2&3=3<4+5*6^-(")), 1);
    EXPECT_EQ(eval(nested(250, "1+ABS(1+(")), 501);
    TbcParser p;
    p.SetExpression(nested(501, "1+("));
    try {
        p.Evaluate();
        ADD_FAILURE() << "501 levels parsed";
    } catch (const EbcParserError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("nested deeper than 500 levels"))) << e.message().toStdString();
    }
}

TEST(Parser, ArithmeticFaultsRaiseAndNeverYieldInfinity)
{
    // IF(1,1,LN(0)) raises although the condition picks the first value, because both branches are
    // evaluated. 10^5000 raises by overflow.
    for (const char* text : {"1/0", "0/0", "LN(0)", "LOG(-1)", "SQRT(-1)", "IF(1,1,LN(0))", "10^5000", "7%0",
                             "MOD(1,0)", "COTAN(0)"}) {
        SCOPED_TRACE(text);
        TbcParser p;
        p.SetExpression(QString::fromLatin1(text));
        EXPECT_THROW(p.Evaluate(), EbcMathError);
    }
}

TEST(Parser, VariableAndFunctionTables)
{
    TbcParser p;
    p.SetX(2);
    p.AssignVar(QStringLiteral("y"), 3);
    // Names match without regard to case, so x finds X and Y finds the variable entered as y: 2 *
    // 3 = 6. GetVariablesUsed returns them as they were registered.
    p.SetExpression(QStringLiteral("x*Y"));
    EXPECT_EQ(p.Evaluate(), 6);
    p.SetX(5);  // a new value takes effect without parsing again
    EXPECT_EQ(p.Evaluate(), 15);
    EXPECT_EQ(p.GetVariablesUsed(), (QStringList{QStringLiteral("X"), QStringLiteral("y")}));
    EXPECT_TRUE(p.IsVariableUsed(QStringLiteral("X")));
    EXPECT_FALSE(p.IsVariableUsed(QStringLiteral("PI")));

    auto message = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const EbcParserError& e) {
            return e.message().toStdString();
        }
        // Returned when nothing was thrown, so the comparison fails with readable text. It is a
        // std::string because both returns of the lambda must have the same type.
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { p.CreateVar(QStringLiteral("1A"), 0); }), "1A is not a valid variable name.");
    EXPECT_EQ(message([&] { p.CreateVar(QString(256, u'A'), 0); }),
              QString(256, u'A').toStdString() + " is too long. Maximum variable or function name length is 255.");
    EXPECT_EQ(message([&] { p.GetVar(QStringLiteral("Q")); }), "Variable Q is not found.");
    EXPECT_EQ(message([&] { p.CreateTwoParamFunc(QStringLiteral("sin"), nullptr); }), "Function sin already exists.");
    EXPECT_EQ(message([&] { p.CreateOneParamFunc(QStringLiteral("a-b"), nullptr); }), "a-b is not a valid function name.");

    p.SetExpression(QStringLiteral("LN(X)"));
    EXPECT_TRUE(p.IsFunctionUsed(QStringLiteral("LN")));
    EXPECT_FALSE(p.IsFunctionUsed(QStringLiteral("SIN")));
    // The expression was set and queried before LN is deleted, yet Evaluate must notice that the
    // function is gone.
    p.DeleteFunc(QStringLiteral("LN"));
    EXPECT_THROW(p.Evaluate(), EbcParserError);
    p.DeleteVar(QStringLiteral("X"));
    p.SetExpression(QStringLiteral("X"));
    EXPECT_THROW(p.Evaluate(), EbcParserError);
}

TEST(Parser, OnDemandNamesAskTheOwnerAtEveryEvaluation)
{
    TbcParser p;
    int asked = 0;
    // The handler receives names in upper case and a value preset to 0. AA gets 10 and the others
    // 1, so the result is 10 + 1 * 1 = 11.
    p.SetOnVariableFound([&](TbcParser&, const QString& name, ParserValue& v) {
        ++asked;
        EXPECT_EQ(v, 0);
        v = name == QStringLiteral("AA") ? 10 : 1;
    });
    p.SetExpression(QStringLiteral("aa+bb*IF(1,cc,dd)"));
    EXPECT_EQ(p.Evaluate(), 11);
    EXPECT_EQ(asked, 4);  // both branches of IF are evaluated
    p.Evaluate();
    EXPECT_EQ(asked, 8);
    // The last argument of IF is listed before the second, and IsVariableUsed, unlike the
    // expression itself, distinguishes case.
    EXPECT_EQ(p.GetVariablesUsed(), (QStringList{"AA", "BB", "DD", "CC"}));
    EXPECT_TRUE(p.IsVariableUsed(QStringLiteral("CC")));
    EXPECT_FALSE(p.IsVariableUsed(QStringLiteral("cc")));
}

TEST(Parser, ConstantRandomDrawsAreFoldedOncePerParse)
{
    TbcParser::SetRandSeed(7);
    TbcParser p;
    // The argument is constant, so the call is folded into one number that lasts until
    // SetExpression is called again, even with the same text. With optimization off, each
    // evaluation draws anew.
    p.SetExpression(QStringLiteral("RAN(0)"));
    const auto first = p.Evaluate();
    EXPECT_EQ(p.Evaluate(), first);
    p.SetExpression(QStringLiteral("RAN(0)"));
    EXPECT_NE(p.Evaluate(), first);
    p.SetOptimizationOn(false);
    p.SetExpression(QStringLiteral("RAN(0)"));
    const auto a = p.Evaluate();
    EXPECT_NE(p.Evaluate(), a);
    // RND(5) gives whole numbers from 0 to 4, and UNIFORMI(2,5) leaves out its upper limit.
    // NORMALB stays within its first two arguments.
    for (int i = 0; i < 2000; ++i) {
        p.SetExpression(QStringLiteral("RND(5)"));
        const auto r = p.Evaluate();
        EXPECT_TRUE(r >= 0 && r <= 4 && r == std::trunc(r));
        p.SetExpression(QStringLiteral("UNIFORMI(2,5)"));
        const auto u = p.Evaluate();
        EXPECT_TRUE(u == 2 || u == 3 || u == 4);
        p.SetExpression(QStringLiteral("NORMALB(-1,1,0,1)"));
        const auto b = p.Evaluate();
        EXPECT_TRUE(b >= -1 && b <= 1);
    }
}

// ---- error functions against independent references ---------------------
namespace {

long double refErf(long double x)  // Maclaurin series, |x| <= 3
{
    long double term = x, sum = x;
    for (int n = 1; n < 200; ++n) {
        // After step n, term is (-1)^n x^(2n+1) / n!, and the division by 2n + 1 follows in the
        // sum. Step 1 thus adds -x^3 / 3.
        term *= -x * x / n;
        sum += term / (2 * n + 1);
    }
    return sum * 2 / std::sqrt(3.14159265358979323846264L);
}

long double refErfc(long double x)  // continued fraction for x >= 2, else 1 - series
{
    // Below 2 the series is accurate and the fraction converges slowly; for larger x the series
    // would lose digits to cancellation. The loop works the fraction from its innermost level
    // outwards.
    if (x < 2)
        return 1 - refErf(x);
    long double t = x;
    for (int k = 400; k >= 1; --k)
        t = x + (k / 2.0L) / t;
    return std::exp(-x * x) / (std::sqrt(3.14159265358979323846264L) * t);
}

long double refErfInv(long double y)
{
    // Bisection works because erf only rises. A negative midpoint is evaluated by symmetry, which
    // keeps the series away from large negative arguments. 200 halvings of the range of 12 go
    // beyond the precision of long double.
    long double lo = -6, hi = 6;
    for (int i = 0; i < 200; ++i) {
        const long double mid = (lo + hi) / 2;
        const long double v = mid < 0 ? -(1 - refErfc(-mid)) : 1 - refErfc(mid);
        (v < y ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

} // namespace

TEST(Parser, ErrorFunctionsMatchReferenceValues)
{
    for (double x : {0.0, 0.1, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0}) {
        SCOPED_TRACE(x);
        const double ref = static_cast<double>(refErfc(x));
        // The ratio checks the relative error. At x = 6 the value is about 2e-17, so an absolute
        // tolerance would accept even 0.
        EXPECT_NEAR(ParserErfc(x) / ref, 1.0, 1.2e-7);
        EXPECT_NEAR(ParserErfc(-x), 2 - ref, 1.2e-7);
        EXPECT_NEAR(ParserErf(x), static_cast<double>(1 - refErfc(x)), 1.2e-7);
    }
    for (double y : {-0.999, -0.9, -0.7, -0.5, 0.0, 0.3, 0.6999, 0.7, 0.9, 0.99, 0.999999}) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(ParserErfInv(y), static_cast<double>(refErfInv(y)), 2e-7);
    }
    // The slope near 0.7 is about 1.5, so the true step over 0.0001 is about 1.5e-4. A jump at
    // this point would exceed the tolerance.
    EXPECT_NEAR(ParserErfInv(0.7), ParserErfInv(0.6999), 3e-4);
    EXPECT_EQ(ParserErfInv(1.0), HUGE_VAL);
    EXPECT_EQ(ParserErfInv(-1.0), -HUGE_VAL);
    try {
        ParserErfInv(1.5);
        ADD_FAILURE();
    } catch (const EbcMathError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("erfinv(y) argument out of range"));
    }
}

// ---- random laws against their distribution functions ---------------------
namespace {

double phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double logNormalF(double x, double m, double s) { return x <= 0 ? 0 : phi(std::log(x / m) / s); }
// The distribution of a law cut off to a range, from its values at x and at the two limits.
// Clamping covers an x outside the range.
double truncated(double f, double fa, double fb) { return std::clamp((f - fa) / (fb - fa), 0.0, 1.0); }

double ksStatistic(const QString& expression, int n, const std::function<double(double)>& cdf)
{
    TbcParser p;
    // With optimization on, a constant expression would be folded and return the same number for
    // every sample.
    p.SetOptimizationOn(false);
    p.SetExpression(expression);
    std::vector<double> xs(static_cast<size_t>(n));
    for (double& x : xs) {
        x = static_cast<double>(p.Evaluate());
        EXPECT_TRUE(std::isfinite(x));
    }
    std::sort(xs.begin(), xs.end());
    double d = 0;
    for (int i = 0; i < n; ++i) {
        const double f = cdf(xs[static_cast<size_t>(i)]);
        // The sample distribution steps from i / n to (i + 1) / n at each sorted value, so both
        // sides are compared. With n = 4, i = 1 and f = 0.3, the gaps are 0.05 and 0.2.
        d = std::max({d, f - double(i) / n, double(i + 1) / n - f});
    }
    return d;
}

} // namespace

TEST(Parser, RandomLawsFollowTheirDistributions)
{
    TbcParser::SetRandSeed(20240611);
    const int n = 4000;
    // For 4000 samples the limit is about 0.031. The fixed seed gives the same draws on each run,
    // so the outcome does not vary.
    const double critical = 1.95 / std::sqrt(double(n));  // 0.1 % level
    // Limits are in kA, while the functions return A; the laws below therefore divide each draw by
    // 1000.
    const double cig1a = logNormalF(5, 31.1, 0.484), cig1b = logNormalF(200, 31.1, 0.484);
    auto ieee = [](double i) { return i <= 0 ? 0 : 1 / (1 + std::pow(31 / i, 2.6)); };
    auto cigre = [&](double kA) {
        const double fa = logNormalF(3, 61, 1.33), fb = logNormalF(200, 33.3, 0.605), fc = logNormalF(20, 61, 1.33);
        // The law changes at 20 kA, where the lower branch reaches about 0.201 and the upper one
        // only about 0.200. Taking the larger keeps the distribution from falling there.
        const double h = kA < 20 ? logNormalF(kA, 61, 1.33) : std::max(fc, logNormalF(kA, 33.3, 0.605));
        return truncated(h, fa, fb);
    };
    struct Law {
        const char* expression;
        std::function<double(double)> cdf;
    } laws[] = {
        {"GAUSS(2)", [](double x) { return phi(x - 2); }},
        {"NORMAL(1,3)", [](double x) { return phi((x - 1) / 3); }},
        {"LOGNORMAL(5,0.5)", [](double x) { return logNormalF(x, 5, 0.5); }},
        {"WEIBULL(2,1.5)", [](double x) { return 1 - std::exp(-std::pow(std::max(x, 0.0) / 2, 1.5)); }},
        {"UNIFORM(-1,3)", [](double x) { return std::clamp((x + 1) / 4, 0.0, 1.0); }},
        {"RANDOM(2)", [](double x) { return std::clamp(x / 2, 0.0, 1.0); }},
        {"NORMALB(-1,2,0,1)", [](double x) { return truncated(phi(x), phi(-1), phi(2)); }},
        {"LOGNORMALB(1,10,3,0.8)",
         [](double x) { return truncated(logNormalF(x, 3, 0.8), logNormalF(1, 3, 0.8), logNormalF(10, 3, 0.8)); }},
        {"WEIBULLB(0.5,3,2,1.5)",
         [](double x) {
             auto f = [](double v) { return 1 - std::exp(-std::pow(std::max(v, 0.0) / 2, 1.5)); };
             return truncated(f(x), f(0.5), f(3));
         }},
        {"LACIGRE1(5,200)", [&](double a) { return truncated(logNormalF(a / 1000, 31.1, 0.484), cig1a, cig1b); }},
        {"LAIEEE(0,200)", [&](double a) { return truncated(ieee(a / 1000), ieee(0), ieee(200)); }},
        {"LACIGRE(3,200)", [&](double a) { return cigre(a / 1000); }},
    };
    for (const Law& law : laws) {
        SCOPED_TRACE(law.expression);
        EXPECT_LT(ksStatistic(QString::fromLatin1(law.expression), n, law.cdf), critical);
    }
}

TEST(Parser, UniformDrawsStayInsideTheOpenInterval)
{
    TbcParser::SetRandSeed(1);
    for (int i = 0; i < 100000; ++i) {
        const double u = TbcParser::Uniform();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    // The generator's extreme outputs stay inside too.
    for (uint64_t bits : {uint64_t(0), uint64_t(1), ~uint64_t(0), ~uint64_t(0) << 11}) {
        // All zeros must come out above 0 and all ones below 1, although ~0 converted to a double
        // rounds up to 2^64.
        const double u = TbcParser::UniformFromBits(bits);
        EXPECT_GT(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

TEST(ExprHelpers, NeverRaise)
{
    bool ok = true;
    EXPECT_EQ(EvaluateExpression(QStringLiteral("   "), ok), 0);
    EXPECT_FALSE(ok);
    // PI has fifteen digits here too, so the result is twice 3.14159265358979.
    EXPECT_DOUBLE_EQ(EvaluateExpression(QStringLiteral("2*PI"), ok), 6.28318530717958);
    EXPECT_TRUE(ok);
    EXPECT_EQ(EvaluateExpression(QStringLiteral("2*FOO"), ok), 0);
    EXPECT_FALSE(ok);
    // Starting from -1 shows that a failed call writes 0 to the result.
    double v = -1;
    EXPECT_FALSE(TryEvaluate(QStringLiteral("1/0"), v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(TryEvaluate(QStringLiteral(" 3 % 2 "), v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(EvaluateDefault(QStringLiteral("SIN("), 7.5), 7.5);
    EXPECT_EQ(EvaluateDefault(QStringLiteral("SQRT(16)"), 7.5), 4);
}

// The number syntax that expressions and value lists share.
TEST(Parser, DecimalNumberText)
{
    // A digit on one side of the point is enough, and the mantissa and exponent may each have a
    // sign.
    for (const char* t : {"1", "1.", ".5", "+1.5", "-0.25", "1E5", "1.5e-3", "+.5E+02"})
        EXPECT_TRUE(IsDecimalNumberText(QString::fromUtf8(t))) << t;
    // Spaces are refused, so callers must trim first. The last entry is a digit of another script,
    // which a general Unicode digit test would accept.
    for (const char* t : {"", ".", "+", "E5", "1E", "1E+", "1.5.2", " 1", "1 ", "1,5", "0x10", "1E5.0", "\u0663"})
        EXPECT_FALSE(IsDecimalNumberText(QString::fromUtf8(t))) << t;
}

}  // namespace parser_test
