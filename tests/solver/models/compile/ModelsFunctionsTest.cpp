// The built-in functions: their order, and their values against Python's
// math module (the expected values below were printed by it).
#include "solver/models/ModelsFunctions.h"
#include "solver/models/ModelsParser.h"
#include "solver/simple/SimpleNodes.h"
#include "tests/solver/models/compile/ModelTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <string>
#include <vector>

namespace models_functions_test {

using namespace rz::models;

struct TCall {
    const char* Name;
    std::vector<double> Args;
    double Want;
};

double CallBuiltin(const std::string& name, const std::vector<double>& args)
{
    TFunctions f;
    RegisterFunctions(f);
    // The name SUM finds the statement form; its callback sits at 54.
    const int32_t i = name == "SUM" ? 54 : f.Find(name);
    if (i < 0 || !f.Items(i).Callback) {
        ADD_FAILURE() << name << " has no callback";
        return 0;
    }
    TPlainModelOwner owner;
    return f.Items(i).Callback(args.data(), static_cast<int32_t>(args.size()) - 1, owner);
}

TEST(Functions, SixtyThreeEntriesInOrder)
{
    TFunctions f;
    RegisterFunctions(f);
    ASSERT_EQ(f.Count(), 63);
    const std::pair<int, const char*> fixed[] = {
        {0, "RANDOM"}, {1, "HISTDEF"}, {2, "LAPLACE"}, {5, "CZFUN"}, {6, "DELAY"}, {14, "HISTVAL"},
        {15, "WRITE"}, {18, "FOREIGN"}, {19, "SUM"}, {23, "INTEGRAL"}, {24, "ABS"}, {31, "FACTORIAL"},
        {38, "SIN"}, {49, "ATANH"}, {50, "ATAN2"}, {51, "BINOM"}, {53, "NORM"}, {54, "SUM"}, {56, "MAX"},
        {62, "XOR"}};
    for (const auto& [i, name] : fixed)
        EXPECT_EQ(f.Items(i).Name, name) << i;
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(f.Items(i).Callback != nullptr, i == 0 || i >= 24) << i;
    EXPECT_EQ(f.Find("SUM"), 19);
    EXPECT_EQ(f.Items(53).ArgCount, 10);
    EXPECT_EQ(f.Items(50).ArgCount, 2);
}

TEST(Functions, ValuesAgainstPythonMath)
{
    const TCall calls[] = {
        {"ABS", {-2.5}, 2.5},
        {"SQRT", {2.0}, 1.4142135623730951},
        {"EXP", {1.5}, 4.4816890703380645},
        {"LN", {10.0}, 2.302585092994046},
        {"LOG10", {2.0}, 0.3010299956639812},
        {"LOG2", {10.0}, 3.321928094887362},
        {"RECIP", {4.0}, 0.25},
        {"RECIP", {0.0}, 1.7976931348623157e+308},
        {"FACTORIAL", {5.0}, 120.0},
        {"FACTORIAL", {0.0}, 1.0},
        {"FACTORIAL", {20.0}, 2.43290200817664e+18},
        {"TRUNC", {-2.7}, -2.0},
        {"FRACT", {-2.75}, -0.75},
        {"ROUND", {2.5}, 2.0},
        {"ROUND", {3.5}, 4.0},
        {"ROUND", {-2.5}, -2.0},
        {"ROUND", {2.6}, 3.0},
        {"SIGN", {-3.0}, -1.0},
        {"SIGN", {0.0}, 0.0},
        {"SIGN", {7.0}, 1.0},
        {"RAD", {90.0}, 1.5707963267948966},
        {"DEG", {1.0}, 57.29577951308232},
        {"SIN", {0.7}, 0.644217687237691},
        {"COS", {0.7}, 0.7648421872844885},
        {"TAN", {0.7}, 0.8422883804630794},
        {"ASIN", {0.3}, 0.3046926540153975},
        {"ACOS", {0.3}, 1.2661036727794992},
        {"ATAN", {2.0}, 1.1071487177940904},
        {"SINH", {0.8}, 0.888105982187623},
        {"SINH", {0.0}, 0.0},
        {"COSH", {0.8}, 1.3374349463048447},
        {"COSH", {0.0}, 1.0},
        {"TANH", {0.8}, 0.6640367702678491},
        {"ASINH", {1.5}, 1.1947632172871094},
        {"ACOSH", {2.5}, 1.566799236972411},
        {"ATANH", {0.5}, 0.5493061443340548},
        {"ATAN2", {1.0, 0.0}, 1.5707963267948966},
        {"ATAN2", {0.0, -1.0}, 3.141592653589793},
        {"ATAN2", {-1.0, -1.0}, -2.356194490192345},
        {"BINOM", {5.0, 2.0}, 10.0},
        {"BINOM", {2.0, 5.0}, 0.0},
        {"BINOM", {10.0, 3.0}, 120.0},
        {"BINOM", {30.0, 15.0}, 155117520.0},
        {"BINOM", {5.5, 4.5}, 5.5},
        {"PERMUT", {5.0, 2.0}, 20.0},
        {"PERMUT", {10.0, 4.0}, 5040.0},
        {"NORM", {3.0, 4.0}, 5.0},
        {"SUM", {1.0, 2.0, 3.5}, 6.5},
        {"MIN", {3.0, -1.0, 2.0}, -1.0},
        {"MAX", {3.0, -1.0, 2.0}, 3.0},
        {"BOOL", {0.1}, 1.0},
        {"BOOL", {0.0}, 0.0},
        {"OR", {-1.0, 0.0, 0.5}, 1.0},
        {"OR", {-1.0, 0.0}, 0.0},
        {"AND", {1.0, 2.0, -3.0}, 0.0},
        {"AND", {1.0, 2.0}, 1.0},
        {"AND", {}, 1.0},
        {"NOR", {-1.0, 0.0}, 1.0},
        {"NAND", {}, 0.0},
        {"NAND", {1.0, 0.0}, 1.0},
        {"XOR", {1.0, 1.0}, 0.0},
        {"XOR", {0.0, 2.0, -1.0}, 1.0},
    };
    for (const auto& c : calls) {
        const double got = CallBuiltin(c.Name, c.Args);
        // The formulas of the hyperbolic inverses may differ from the
        // library's in the last bits.
        EXPECT_NEAR(got, c.Want, std::fabs(c.Want) * 4e-16 + 1e-300) << c.Name << "(" << c.Args.size() << " args)";
    }
    EXPECT_EQ(CallBuiltin("ATANH", {1.0}), std::numeric_limits<double>::infinity());
    EXPECT_EQ(CallBuiltin("ATANH", {-1.0}), -std::numeric_limits<double>::infinity());
    // Values of the recursion as written, whatever the size of the argument.
    EXPECT_EQ(CallBuiltin("FACTORIAL", {200.0}), std::numeric_limits<double>::infinity());
    EXPECT_EQ(CallBuiltin("BINOM", {1e6, 3.0}), 1e6 * (1e6 - 1) * (1e6 - 2) / 6);
}

TEST(Functions, RunTimeErrors)
{
    const std::pair<TCall, const char*> cases[] = {
        {{"FACTORIAL", {2.5}, 0}, "Factorial of negative number"},
        {{"FACTORIAL", {-1}, 0}, "Factorial of negative number"},
        {{"FACTORIAL", {std::nan("")}, 0}, "Factorial of negative number"},
        {{"SQRT", {-1}, 0}, "Root of negative number"},
        {{"BINOM", {5.5, 2.5}, 0}, "Invalid argument of BINOM"},
        {{"BINOM", {5, -2}, 0}, "Invalid argument of BINOM"},
        {{"BINOM", {1e300, 1e299}, 0}, "Invalid argument of BINOM"},
        {{"BINOM", {0x1p54 + 4, 0x1p54}, 0}, "Invalid argument of BINOM"},
    };
    for (const auto& [c, message] : cases) {
        try {
            CallBuiltin(c.Name, c.Args);
            ADD_FAILURE() << c.Name << " raised nothing";
        } catch (const EParserError& e) {
            EXPECT_STREQ(e.what(), message) << c.Name;
        }
    }
}

// Large binomials: infinite at once where the value passes the largest
// Double, and the finite ones with a huge k counted the short way.
TEST(Functions, BinomOfLargeArgumentsIsQuick)
{
    const double inf = std::numeric_limits<double>::infinity();
    const TCall calls[] = {
        {"BINOM", {1e9, 5e8}, inf},
        {"BINOM", {1e12, 5e11}, inf},
        {"BINOM", {1e15, 5e14}, inf},
        {"BINOM", {0x1p53, 0x1p52}, inf},
        {"BINOM", {2000.0, 1000.0}, inf},
        {"BINOM", {1e15, 1e15 - 2}, 1e15 * (1e15 - 1) / 2},
        {"BINOM", {1e6, 1e6 - 3}, 1e6 * (1e6 - 1) * (1e6 - 2) / 6},
        // Python: math.comb(300000, 299995)
        {"BINOM", {300000.0, 299995.0}, 20249325007874962500060000.0},
        // The generalised binomial n (n - 1) ... (n - k + 1) / k! of a
        // fractional n, from mpmath.binomial at 40 digits.
        {"BINOM", {1e7 + 0.5, 1e7}, 3568.248366114849},
    };
    for (const auto& c : calls) {
        const auto start = std::chrono::steady_clock::now();
        const double got = CallBuiltin(c.Name, c.Args);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 0.1) << c.Args[0] << ", " << c.Args[1];
        if (std::isinf(c.Want))
            EXPECT_EQ(got, c.Want) << c.Args[0] << ", " << c.Args[1];
        else
            EXPECT_NEAR(got, c.Want, c.Want * 1e-12) << c.Args[0] << ", " << c.Args[1];
    }
}

// Every callback of the table, whatever joins it, at the largest arguments
// a model can count to and beyond: each returns within a bound of work or
// ends with its message. A call that never returns ends the test program.
TEST(Functions, EveryCallbackReturnsSoonAtHugeArguments)
{
    TFunctions f;
    RegisterFunctions(f);
    const double huge[] = {1e15, 5e14, 0x1p53, 0x1p52, 0x1p53 - 1, -1e15, -0x1p53, 1e300, 0.5};
    auto walk = std::async(std::launch::async, [&] {
        std::vector<std::string> slow;
        TPlainModelOwner owner;
        for (int i = 0; i < f.Count(); ++i) {
            if (!f.Items(i).Callback)
                continue;
            for (const double a : huge)
                for (const double b : huge) {
                    const double args[6] = {a, b, a, b, a, b};
                    for (const int32_t last : {0, 1, 5}) {
                        const auto start = std::chrono::steady_clock::now();
                        try {
                            f.Items(i).Callback(args, last, owner);
                        } catch (const EParserError&) {
                        }
                        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(250))
                            slow.push_back(f.Items(i).Name + "(" + std::to_string(a) + ", " + std::to_string(b) + ")");
                    }
                }
        }
        return slow;
    });
    if (walk.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "A built-in function did not return within a minute\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::vector<std::string> slow = walk.get();
    EXPECT_TRUE(slow.empty()) << slow.front();
}

TEST(Functions, RandomDrawsFromTheOwnersGenerator)
{
    TPlainModelOwner a, b;
    TFunctions f;
    RegisterFunctions(f);
    const double x = f.Items(0).Callback(nullptr, -1, a);
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
    EXPECT_EQ(x, f.Items(0).Callback(nullptr, -1, b));  // same seed, same draw
}

TEST(Functions, CalledFromAModel)
{
    modeltests::TCompiled m("MODEL m CONST a {VAL: factorial(5)} b {VAL: max(1, binom(5, 2), -3)}\n"
                         "c {VAL: random} EXEC ENDEXEC");
    EXPECT_EQ(m.Messages(), "");
    EXPECT_EQ(m.Const("A"), 120);
    EXPECT_EQ(m.Const("B"), 10);
    EXPECT_GE(m.Const("C"), 0);
    modeltests::TCompiled bad("MODEL m CONST a {VAL: sqrt(-4)} EXEC ENDEXEC");
    EXPECT_EQ(bad.Messages(), "1:15 Root of negative number\n");
    // Refused at once, with the message of every infinite result.
    const auto start = std::chrono::steady_clock::now();
    modeltests::TCompiled huge("MODEL m CONST a {VAL: binom(1e15, 5e14)} EXEC ENDEXEC");
    EXPECT_NE(huge.Messages().find("Invalid result (inf)"), std::string::npos) << huge.Messages();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A call of NAME with n arguments: a history function reads the variable u
// first; RANDOM without any is written bare.
std::string CallOf(const std::string& name, int32_t f, int n)
{
    if (n == 0)
        return name == "RANDOM" ? name : name + "()";
    const bool history = f >= fnDELAY && f <= fnHISTVAL;
    std::string text = name + "(";
    for (int k = 0; k < n; ++k)
        text += (k ? ", " : "") + std::string(history && k == 0 ? "u" : "0.001");
    return text + ")";
}

// The counts of arguments of the functions an expression calls, as the
// language defines them (each one's arguments and their meaning), not as
// the interpreter's table registers them: the history functions' optional
// mode and time, WRITE of any number, the functions of a list up to the six
// values a call passes, the logical ones also of none. BOOL reads its first
// argument alone: a second would be dropped unseen, so it is refused.
struct TTakes {
    const char* name;
    int least, most; // most -1: no limit
};
constexpr TTakes kDefined[] = {
    {"RANDOM", 0, 0},    {"DELAY", 2, 3},   {"DERIV", 1, 1},   {"DERIV2", 1, 1}, {"PREVVAL", 1, 1},
    {"PREDVAL", 2, 3},   {"PREDTIME", 2, 3}, {"BACKVAL", 2, 2}, {"BACKTIME", 2, 2}, {"HISTVAL", 1, 2},
    {"WRITE", 0, -1},    {"WRITE1", 0, -1}, {"WRITE2", 0, -1}, {"ABS", 1, 1},    {"SQRT", 1, 1},
    {"EXP", 1, 1},       {"LN", 1, 1},      {"LOG10", 1, 1},   {"LOG2", 1, 1},   {"RECIP", 1, 1},
    {"FACTORIAL", 1, 1}, {"TRUNC", 1, 1},   {"FRACT", 1, 1},   {"ROUND", 1, 1},  {"SIGN", 1, 1},
    {"RAD", 1, 1},       {"DEG", 1, 1},     {"SIN", 1, 1},     {"COS", 1, 1},    {"TAN", 1, 1},
    {"ASIN", 1, 1},      {"ACOS", 1, 1},    {"ATAN", 1, 1},    {"SINH", 1, 1},   {"COSH", 1, 1},
    {"TANH", 1, 1},      {"ASINH", 1, 1},   {"ACOSH", 1, 1},   {"ATANH", 1, 1},  {"ATAN2", 2, 2},
    {"BINOM", 2, 2},     {"PERMUT", 2, 2},  {"NORM", 1, 6},    {"MIN", 1, 6},    {"MAX", 1, 6},
    {"BOOL", 1, 1},      {"OR", 0, 6},      {"AND", 0, 6},     {"NOR", 0, 6},    {"NAND", 0, 6},
    {"XOR", 0, 6},
};

TEST(Functions, EveryFunctionTakesItsCountsAndRefusesTheOthersByName)
{
    TFunctions table;
    RegisterFunctions(table);
    // Every function an expression can call is defined above, and every
    // one defined there is known: a new one joins the walk or the test
    // fails. The statement forms, the operands SUM to INTEGRAL and FOREIGN
    // have grammars of their own; the second SUM is never found.
    std::vector<std::string> known;
    for (int32_t f = 0; f < table.Count(); ++f) {
        const TFunction& fn = table.Items(f);
        const bool own = fn.Name == "HISTDEF" || (f >= fnLAPLACE && f <= fnCZFUN) || (f >= fnFOREIGN && f <= fnINTEGRAL);
        if (!own && table.Find(fn.Name) == f)
            known.push_back(fn.Name);
    }
    std::vector<std::string> defined;
    for (const TTakes& d : kDefined)
        defined.push_back(d.name);
    std::sort(known.begin(), known.end());
    std::sort(defined.begin(), defined.end());
    EXPECT_EQ(known, defined);
    for (const TTakes& d : kDefined) {
        SCOPED_TRACE(d.name);
        const int32_t f = table.Find(d.name);
        const int most = d.most >= 0 ? d.most : d.least + 9;
        std::vector<int> counts = {d.least, most};
        if (d.least > 0)
            counts.push_back(d.least - 1);
        if (d.most >= 0)
            counts.push_back(d.most + 1);
        for (const int n : counts) {
            const bool write = f >= fnWRITE && f <= fnWRITE2;
            const std::string call = CallOf(d.name, f, n);
            const std::string text = "MODEL m\nINPUT u {dflt: 0.5}\nVAR y\nHISTORY u {dflt: 0.5}\nEXEC\n  " +
                                     (write ? call : "y := 1 + " + call) + "\nENDEXEC\nENDMODEL\n";
            SCOPED_TRACE(call);
            modeltests::TCompiled m(text);
            if (n >= d.least && (d.most < 0 || n <= d.most)) {
                EXPECT_EQ(m.Messages(), "");
                continue;
            }
            const int col = write ? 3 : 12;
            const int pos = static_cast<int>(text.find(call)) + 1;
            EXPECT_EQ(m.Messages(), "6:" + std::to_string(col) + " Function " + d.name + " takes " +
                                        rz::simple::ArgumentsText(d.least, d.most) + ", " + std::to_string(n) +
                                        " given at pos " + std::to_string(pos) + "!\n");
        }
    }
    // Local functions take their parameters, a point list one argument.
    modeltests::TCompiled local("MODEL m\nVAR y\nFUNCTION f(p, q) := p + q\nFUNCTION g POINTLIST (0, 1) (1, 3)\n"
                                "EXEC\n  y := f(1) + f(1, 2) + f(1, 2, 3)\n  y := g() + g(0.5) + g(1, 2)\nENDEXEC\n");
    EXPECT_EQ(local.Messages(), "6:8 Function F takes 2 arguments, 1 given at pos 88!\n"
                                "6:25 Function F takes 2 arguments, 3 given at pos 105!\n"
                                "7:8 Function G takes 1 argument, 0 given at pos 123!\n"
                                "7:23 Function G takes 1 argument, 2 given at pos 138!\n");
}

TEST(Functions, TheMostArgumentsAllCount)
{
    modeltests::TCompiled m("MODEL m CONST a {VAL: max(1, 2, 3, 4, 5, 30)} b {VAL: min(5, 4, 3, 2, 1, -7)}\n"
                            "c {VAL: norm(1, 1, 1, 1, 1, 3)} d {VAL: xor(0, 0, 0, 0, 0, 1)} e {VAL: and(1, 1, 1, 1, 1, 0)}\n"
                            "g {VAL: atan2(1, 0)} h {VAL: nand()} EXEC ENDEXEC");
    EXPECT_EQ(m.Messages(), "");
    EXPECT_EQ(m.Const("A"), 30);
    EXPECT_EQ(m.Const("B"), -7);
    EXPECT_DOUBLE_EQ(m.Const("C"), std::sqrt(14.0));
    EXPECT_EQ(m.Const("D"), 1);
    EXPECT_EQ(m.Const("E"), 0);
    EXPECT_DOUBLE_EQ(m.Const("G"), std::acos(0.0));
    EXPECT_EQ(m.Const("H"), 0);
}

} // namespace models_functions_test
