// Every function of the control-statement interpreter called with too few,
// the most and too many arguments: a count it does not take is a compile
// message naming the function, the count and the place; a result that is
// no number is an error naming the function, never a value.
#include "SimpleFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace simple_arguments_test {

using namespace simpletest;

// NAME(0.5, 0.5, ...) with n arguments; RANDOM without any is written bare.
std::string CallOf(const std::string& name, int n) {
    if (n == 0)
        return name == "RANDOM" ? name : name + "()";
    std::string text = name + "(";
    for (int k = 0; k < n; ++k)
        text += k ? ", 0.5" : "0.5";
    return text + ")";
}

// The counts of arguments each function of the control statements takes,
// as its definition gives them (its arguments and their meaning), not as the
// interpreter's table registers them: WRITE takes any number, RANDOM is
// written bare, MIN and MAX take up to seven values.
struct TTakes {
    const char* name;
    int least, most; // most -1: no limit
};
constexpr TTakes kDefined[] = {
    {"WRITE", 1, -1},     {"RANDOM", 0, 0},     {"RND", 1, 1},        {"ABS", 1, 1},        {"SQR", 1, 1},
    {"SQRT", 1, 1},       {"EXP", 1, 1},        {"LOG", 1, 1},        {"LOG10", 1, 1},      {"LOG2", 1, 1},
    {"LOGN", 2, 2},       {"INVRS", 1, 1},      {"TRUNC", 1, 1},      {"ROUND", 1, 1},      {"SIGN", 1, 1},
    {"INTPOW", 2, 2},     {"POW", 2, 2},        {"HYPOT", 2, 2},      {"RAD", 1, 1},        {"DEG", 1, 1},
    {"SIN", 1, 1},        {"COS", 1, 1},        {"TAN", 1, 1},        {"COTAN", 1, 1},      {"ASIN", 1, 1},
    {"ACOS", 1, 1},       {"ATAN", 1, 1},       {"SINH", 1, 1},       {"COSH", 1, 1},       {"TANH", 1, 1},
    {"ASINH", 1, 1},      {"ACOSH", 1, 1},      {"ATANH", 1, 1},      {"ATAN2", 2, 2},      {"SEQ6", 1, 1},
    {"MIN", 1, 7},        {"MAX", 1, 7},        {"NOT", 1, 1},        {"MINUS", 1, 1},      {"GAUSS", 1, 1},
    {"UNIFORM", 2, 2},    {"UNIFORMI", 2, 2},   {"WEIBULL", 2, 2},    {"WEIBULLB", 4, 4},   {"NORMAL", 2, 2},
    {"NORMALB", 4, 4},    {"LOGNORMAL", 2, 2},  {"LOGNORMALB", 4, 4}, {"LOGNORMAL2", 7, 7}, {"LACIGRE", 2, 2},
    {"LACIGRE1", 2, 2},   {"LAIEEE", 2, 2},     {"IF", 3, 3},
};

TEST(Arguments, EveryFunctionTakesItsCountsAndRefusesTheOthersByName) {
    TFunctions table;
    RegisterStandardFunctions(table);
    // Every function the interpreter knows is defined above, and every one
    // defined there is known: a new one joins the walk or the test fails.
    std::vector<std::string> known;
    for (int i = 0; i < table.Count(); ++i)
        if (table.Find(table.Items(i).Name) == i)
            known.push_back(table.Items(i).Name);
    std::vector<std::string> defined;
    for (const TTakes& d : kDefined)
        defined.push_back(d.name);
    std::sort(known.begin(), known.end());
    std::sort(defined.begin(), defined.end());
    EXPECT_EQ(known, defined);
    for (const TTakes& d : kDefined) {
        SCOPED_TRACE(d.name);
        const int most = d.most >= 0 ? d.most : d.least + 9;
        std::vector<int> counts = {d.least, most};
        if (d.least > 1)
            counts.push_back(d.least - 1);
        if (d.most >= 0)
            counts.push_back(d.most + 1);
        for (const int n : counts) {
            const std::string text = "1 + " + CallOf(d.name, n);
            SCOPED_TRACE(text);
            TCompiled e(text);
            const bool takes = n >= d.least && (d.most < 0 || n <= d.most);
            if (takes) {
                EXPECT_EQ(e.Messages(), "");
                continue;
            }
            EXPECT_EQ(e.Messages(), "Function " + std::string(d.name) + " takes " + ArgumentsText(d.least, d.most) +
                                        ", " + std::to_string(n) + " given at pos 5!\n");
        }
    }
    // What the counts read as.
    EXPECT_EQ(ArgumentsText(0, 0), "no arguments");
    EXPECT_EQ(ArgumentsText(1, 1), "1 argument");
    EXPECT_EQ(ArgumentsText(1, 7), "1 to 7 arguments");
    EXPECT_EQ(ArgumentsText(2, 3), "2 or 3 arguments");
    EXPECT_EQ(ArgumentsText(1, -1), "at least 1 argument");
}

TEST(Arguments, TheMostArgumentsAllCount) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"MAX(9*X, 2, 3, 4, 5, 6, 7)", 18},  {"MAX(1, 2, 3, 4, 5, 6, 30)", 30}, {"MIN(5, 4, 3, 2, 1, 6, -7)", -7},
        {"IF(X, 5, 6)", 5},                  {"IF(X - 2, 5, 6)", 6},           {"ATAN2(X, 0)", std::acos(0.0)},
        {"ATAN2(0, -1)", std::acos(-1.0)},   {"LOGN(2, 8)", 3},                {"INTPOW(X, 3)", 8},
        {"HYPOT(3, 4)", 5},                  {"POW(-2, 3)", -8},
    };
    for (const auto& c : cases) {
        TCompiled e(c.text);
        bool ok = false;
        EXPECT_DOUBLE_EQ(e.Run(ok), c.value) << c.text;
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(e.Messages(), "") << c.text;
    }
}

TEST(Arguments, AResultThatIsNoNumberIsAnErrorNamingTheFunction) {
    const struct {
        const char* text;
        const char* message;
        int pos;
    } cases[] = {
        {"ATANH(X)", "Invalid floating-point operation in ATANH", 1},
        {"1 + ACOS(X)", "Invalid floating-point operation in ACOS", 5},
        {"ASIN(-X)", "Invalid floating-point operation in ASIN", 1},
        {"ACOSH(0.5)", "Invalid floating-point operation in ACOSH", 1},
        {"LOG(-X)", "Invalid floating-point operation (logarithm of -2) in LOG", 1},
        {"LOG10(0)", "Floating-point division by zero (logarithm of 0) in LOG10", 1},
        {"LOGN(1, 1)", "Invalid floating-point operation in LOGN", 1},
        {"EXP(1000)", "Floating-point overflow in EXP", 1},
        {"SQR(1E200)", "Floating-point overflow in SQR", 1},
        {"COTAN(0)", "Floating-point overflow in COTAN", 1},
        {"INTPOW(10, 400)", "Floating-point overflow in INTPOW", 1},
        {"X * 1E308", "Floating-point overflow in *", 3},
        {"X ** 5000", "Floating-point overflow in **", 4},
        {"(-X) ** 0.5", "Invalid floating-point operation in **", 7},
        {"X MOD 0", "Floating-point division by zero in MOD", 3},
        {"LOGNORMALB(0, 1, 1, 1)", "Floating-point division by zero (logarithm of 0) in LOGNORMALB", 1},
        // An infinite argument does not make a number of SIN.
        {"SIN(ATANH(1))", "Invalid floating-point operation in SIN", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCompiled e(c.text);
        ASSERT_EQ(e.Messages(), "");
        bool ok = true;
        try {
            e.Run(ok);
            ADD_FAILURE() << "no error";
        } catch (const EMathError& err) {
            EXPECT_EQ(std::string(err.what()), c.message);
            EXPECT_EQ(err.Pos, c.pos);
        }
    }
    // ATANH of 1 and of -1 are infinite by definition, and so is what is
    // built on them without a failure of its own.
    for (const auto& [text, value] : {std::pair{"ATANH(1)", HUGE_VAL}, std::pair{"-ATANH(-1) + 1", HUGE_VAL}}) {
        TCompiled e(text);
        bool ok = false;
        EXPECT_EQ(e.Run(ok), value) << text;
        EXPECT_TRUE(ok) << text;
    }
}

} // namespace simple_arguments_test
