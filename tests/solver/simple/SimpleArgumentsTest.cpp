// Every function of the control-statement interpreter called with too few,
// the most and too many arguments: a count it does not take is a compile
// message naming the function, the count and the place; a result that is
// no number is an error naming the function, never a value.
#include "SimpleFixture.h"

#include <gtest/gtest.h>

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

TEST(Arguments, EveryFunctionTakesItsCountsAndRefusesTheOthersByName) {
    TFunctions table;
    RegisterStandardFunctions(table);
    ASSERT_GE(table.Count(), 54);
    int walked = 0;
    for (int i = 0; i < table.Count(); ++i) {
        const TFunction& f = table.Items(i);
        // A later entry of a name taken already is never reached.
        if (table.Find(f.Name) != i)
            continue;
        ++walked;
        SCOPED_TRACE(f.Name);
        ASSERT_GE(f.MinArgs, 0);
        const int most = f.MaxArgs >= 0 ? f.MaxArgs : f.MinArgs + 9;
        ASSERT_GE(most, f.MinArgs);
        std::vector<int> counts = {f.MinArgs, most};
        if (f.MinArgs > 1)
            counts.push_back(f.MinArgs - 1);
        if (f.MaxArgs >= 0)
            counts.push_back(f.MaxArgs + 1);
        for (const int n : counts) {
            const std::string text = "1 + " + CallOf(f.Name, n);
            SCOPED_TRACE(text);
            TCompiled e(text);
            const bool takes = n >= f.MinArgs && (f.MaxArgs < 0 || n <= f.MaxArgs);
            if (takes) {
                EXPECT_EQ(e.Messages(), "");
                continue;
            }
            EXPECT_EQ(e.Messages(), "Function " + f.Name + " takes " + ArgumentsText(f.MinArgs, f.MaxArgs) + ", " +
                                        std::to_string(n) + " given at pos 5!\n");
        }
    }
    EXPECT_EQ(walked, 53);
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
