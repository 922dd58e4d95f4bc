// The control-statement interpreter: operators and their levels, names and
// constants, folding, WRITE, the statements and the compile messages.
#include "SimpleFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cfloat>
#include <string>

namespace simple_interpreter_test {

using namespace simpletest;

// A text with compile messages is still evaluated, so its case can expect ok to be true and a
// message as well; ok is false just for an error met while evaluating.
struct TCase {
    const char* text;
    double value;
    bool ok;
    const char* message; // in the compile messages or the run-time error; "" none
};

std::ostream& operator<<(std::ostream& o, const TCase& c) { return o << c.text; }

// The case's number and its text in letters and digits.
std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
    // The index keeps names apart when different texts turn into the same letters. As case 0,
    // "2**3**2" becomes "0_2__3__2"; an empty text leaves the index and an underscore.
    std::string name = std::to_string(info.index) + "_";
    // The cast is needed because isalnum is undefined for negative char values.
    for (const char* p = info.param.text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class Expressions : public ::testing::TestWithParam<TCase> {};

TEST_P(Expressions, GiveTheValueOkAndMessageOfTheRules) {
    const TCase& c = GetParam();
    TCompiled e(c.text);
    bool ok = true;
    const double v = e.Run(ok);
    // Values are compared exactly, which also lets DBL_MAX and HUGE_VAL stand as expected results.
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(ok, c.ok) << e.parser->LastError();
    // Compile messages and the run-time error are joined, so a case need not say which of the two
    // it expects.
    const std::string all = e.Messages() + e.parser->LastError();
    // An empty message is a demand too: nothing at all may have been reported.
    if (*c.message)
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
    else
        EXPECT_EQ(all, "");
}

// Powers group from the left and the sign binds tighter: 2**3**2 is 8**2 = 64 and -2**2 is 4. A
// single = gives 3 for 3 = 3, while == gives 1. MOD keeps the sign of the dividend, so 7 MOD 3 +
// -7 MOD 3 is 1 - 1 = 0. ROUND(2.5) goes to the even 2 and cancels TRUNC(-2.7) = -2. INTPOW(-2,
// 3.4) uses the exponent 3, so its sum is -8 + 2 + 5 = -1. Commas between arguments may be left
// out.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Expressions,
    ::testing::Values(
        TCase{"2**3**2", 64, true, ""}, TCase{"2^3^2", 64, true, ""}, TCase{"-2**2", 4, true, ""},
        TCase{"1 < 2 < 3", 1, true, ""}, TCase{"3 = 3", 3, true, ""}, TCase{"X/0", 0, false, "Division by zero 0"},
        TCase{"SQRT(-1)", 0, false, "Root of negative number"}, TCase{"INVRS(0)", DBL_MAX, true, ""},
        TCase{"SEQ6(7)", 1, true, ""}, TCase{"SEQ6(0)", 0, true, ""}, TCase{"SEQ6(-4)", -4, true, ""},
        TCase{"NOT 0", 1, true, ""}, TCase{"NOT(0)", 1, true, ""}, TCase{"NOT -2", 1, true, ""},
        TCase{"-1 AND -1", 1, true, ""}, TCase{"2 OR -3", 0, true, ""}, TCase{"1 AND 0 OR 1", 1, true, ""},
        TCase{"IF(0, 1, 2)", 2, true, ""}, TCase{"IF 1 THEN 2", 0, true, "Unexpected token \"IF\" at pos 1!"},
        TCase{"MAX(1 5 3)", 5, true, ""}, TCase{"MIN(4, -1 3)", -1, true, ""},
        TCase{"FOO(2)", 0, true, "Unknown function FOO at position 1"},
        TCase{"FOO + 1", 0, true, "Unknown identifier FOO at position 1"},
        TCase{"1 + 2 * 3 - 4 / 2", 5, true, ""}, TCase{"7 MOD 3 + -7 MOD 3", 0, true, ""},
        TCase{"(-2)**3", -8, true, ""}, TCase{"X**0", 1, true, ""}, TCase{"0**0.5", 0, true, ""},
        TCase{"1 == 1 + 1e-13", 1, true, ""}, TCase{"1 <> 1.1", 1, true, ""}, TCase{"2 >= 2", 1, true, ""},
        TCase{"x * pi / Pi", 2, true, ""}, TCase{"A + A[2] + A[3]", 6, true, ""},
        TCase{"A[X + 1]", 3, true, ""}, TCase{"A[4]", 0, false, "Index 4 out of range for A"},
        TCase{"X[2]", 0, false, "Index 2 out of range for X"}, TCase{"A[0.5]", 0, false, "Index 0 out of range for A"},
        TCase{"1.5E+", 1.5, true, "Invalid number format \"1.5E+\" at pos 6!"},
        TCase{"1 $", 1, true, "Invalid character $ at pos.3"}, TCase{"TRUNC(-2.7) + ROUND(2.5)", 0, true, ""},
        TCase{"INTPOW(-2, 3.4) + POW(4, 0.5) + HYPOT(3, 4)", -1, true, ""},
        TCase{"UNIFORMI(3.2, 3.4)", 3, true, ""}, TCase{"ATANH(1)", HUGE_VAL, true, ""},
        TCase{"'text' + 1", 1, true, ""}, TCase{"", 0, true, "Unexpected token \"\" at pos 0!"}),
    CaseName);

TEST(Expressions, ConstantsFoldOnTheFirstEvaluationVariablesAndRandomCallsNever) {
    TCompiled k("2 * PI");
    EXPECT_DOUBLE_EQ(k.Run(), 2 * 3.141592653589793);
    // Checked after Run, since folding happens during the first evaluation and not while
    // compiling.
    EXPECT_TRUE(k.parser->Statements.Items(0)->IsConstant);
    TCompiled v("2 * X");
    EXPECT_EQ(v.Run(), 4);
    EXPECT_FALSE(v.parser->Statements.Items(0)->IsConstant);
    // The cell is changed behind the parser's back: 10 instead of 4 proves that the product was
    // not kept from the first run.
    v.cells.Cells[0] = 5;
    EXPECT_EQ(v.Run(), 10);
    // Adding the constant 0 makes the draw part of a larger expression, which must not be folded
    // either.
    TCompiled r("GAUSS(0) + 0");
    const double first = r.Run();
    EXPECT_NE(r.Run(), first) << "a random call draws anew every time";
    TCompiled name("X");
    EXPECT_EQ(name.Run(), 2);
    name.cells.Cells[0] = 3;
    EXPECT_EQ(name.Run(), 3) << "a name alone keeps reading its cell";
}

TEST(Expressions, TheTwelfthMessageStopsCompilation) {
    // Each of the twelve characters is invalid. The first eleven are stored as messages and the
    // twelfth raises the exception, which the fixture keeps in stop.
    TCompiled e("$$$$$$$$$$$$");
    EXPECT_EQ(e.stop, "Too many error messages! Compilation of Model now stops.");
    EXPECT_EQ(e.parser->Errors.Count(), 11);
    // Index 10 is the eleventh message; positions count from 1, so it stands at 11.
    EXPECT_EQ(e.parser->Errors.Objects(10).Pos, 11);
}

TEST(Expressions, WriteShowsTextsAsTheyStandAndNumbersInTenDigits) {
    // A number gets a space before it and a text does not, hence "2end". WRITE itself counts as 0
    // in the sum, which leaves 1.
    TCompiled e("WRITE('t=', 1/3, X, 'end') + 1");
    EXPECT_EQ(e.Run(), 1);
    EXPECT_EQ(e.owner.Written, "t= 0.3333333333 2end\r\n");
    // 1e-6 is shown with an exponent, while -0.00001 is still written out in full.
    TCompiled tiny("WRITE(1e-6, 12345678901, -0.00001)");
    tiny.Run();
    EXPECT_EQ(tiny.owner.Written, " 1E-6 1.23456789E10 -0.00001\r\n");
}

TEST(Expressions, MessagesCarryPositionAndLength) {
    TCompiled e("1 +\r\n  FOO");
    ASSERT_EQ(e.parser->Errors.Count(), 1);
    // The line break counts as two characters: "1 +" takes 1 to 3, CR and LF 4 and 5, the spaces 6
    // and 7, so FOO starts at 8.
    EXPECT_EQ(e.parser->Errors.Objects(0).Pos, 8);
    EXPECT_EQ(e.parser->Errors.Objects(0).Len, 3);
    const TLineCol lc = PosToLineCol(e.parser->Text, 8);
    EXPECT_EQ(lc.Line, 2);
    EXPECT_EQ(lc.Col, 3);
}

TEST(Expressions, PlatformFailuresReachTheCaller) {
    // These failures leave Run as exceptions, unlike X/0 or SQRT(-1), which return with ok false
    // and a text in LastError.
    for (const char* text : {"LOG(0)", "7 MOD 0", "EXP(1000)", "ASIN(2)", "10**400", "LAIEEE(0, 10)"}) {
        TCompiled e(text);
        bool ok = true;
        EXPECT_THROW(e.Run(ok), EMathError) << text;
    }
}

TEST(Statements, IndexedAssignmentReachesTheCellsOfTheName) {
    // Statements need no separator, and each sees the cells written before it: I = 2 makes A[I]
    // the second cell, 30 / 3 = 10, and X becomes 1 + 10 = 11.
    TCompiled s("A[3] = 30; I = 2 A[I] = A[3] / 3 X = A[1] + A[I]", true);
    EXPECT_EQ(s.Messages(), "");
    s.Run();
    EXPECT_EQ(s.Cell("A", 3), 30);
    EXPECT_EQ(s.Cell("A", 2), 10);
    EXPECT_EQ(s.Cell("X"), 11);
}

TEST(Statements, TheFirstTrueBranchRunsAndElseOnlyWhenNoneDid) {
    // Two conditions are true here. B starts at 0 and ends at 10, so the branch adding 100 was
    // skipped although its condition holds.
    TCompiled both("IF 0 THEN B = 1 ELSIF 1 THEN B = B + 10 ELSIF 2 THEN B = B + 100 ELSE B = -1 ENDIF", true);
    EXPECT_EQ(both.Messages(), "");
    both.Run();
    EXPECT_EQ(both.Cell("B"), 10);
    // A negative condition counts as false, so -1 leads on to ELSE.
    TCompiled none("IF 0 THEN B = 1 ELSIF -1 THEN B = 2 ELSE B = 3 ENDIF", true);
    none.Run();
    EXPECT_EQ(none.Cell("B"), 3);
    TCompiled first("IF 1 THEN B = 1 ELSIF 1 THEN B = 2 ENDIF", true);
    first.Run();
    EXPECT_EQ(first.Cell("B"), 1);
}

TEST(Statements, ForByAndWhile) {
    // K is not among the names the fixture binds, yet the loop compiles without a message.
    TCompiled down("FOR K = 10 TO 1 BY -3 DO S = S + K ENDFOR", true);
    EXPECT_EQ(down.Messages(), "");
    down.Run();
    EXPECT_EQ(down.Cell("S"), 22); // 10 + 7 + 4 + 1
    TCompiled cells("FOR I = 1 TO 3 DO A[I] = I * I ENDFOR WRITE('done')", true);
    cells.Run();
    EXPECT_EQ(cells.Cell("A", 3), 9);
    // The loop variable ends one step past the limit.
    EXPECT_EQ(cells.Cell("I"), 4);
    EXPECT_EQ(cells.owner.Written, "done\r\n");
    TCompiled loop("S = 3 WHILE S < 100 DO S = S * 2 ENDWHILE", true);
    loop.Run();
    // The condition is tested before each pass: 96 is still below 100, so it is doubled once more
    // to 192.
    EXPECT_EQ(loop.Cell("S"), 192);
}

TEST(Statements, StrayTokensAreReportedAndPassedOver) {
    // ENDIF, the bracket and the assignment to the unknown FOO are passed over, and the valid
    // statements around them must still take effect.
    TCompiled s("ENDIF S = 1 ) FOO = 2 B = 3", true);
    s.Run();
    EXPECT_EQ(s.Cell("S"), 1);
    EXPECT_EQ(s.Cell("B"), 3);
    EXPECT_NE(s.Messages().find("Unexpected token \"ENDIF\""), std::string::npos) << s.Messages();
    EXPECT_NE(s.Messages().find("Unknown identifier FOO"), std::string::npos) << s.Messages();
}

} // namespace simple_interpreter_test
