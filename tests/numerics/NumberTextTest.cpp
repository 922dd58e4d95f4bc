/*
 * Compares the number formatters with fixed texts, with printf and with cardfield::General. A
 * table first pins the 15-digit text itself. ExpectOldForms then puts one value through every
 * comparison, fed by a table of edge values and by 20000 pseudo-random draws. The last test shows
 * what each option of Number changes.
 */
#include "numerics/NumberText.h"

#include "common/CardField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace number_text_test {

using rz::numtext::General15;

namespace {

// The table sits on both switching points: 0.0001 and 1e14 are written out, 0.00001 and 1e15 take
// an exponent. Negative zero loses its sign.
TEST(General15, ShortestTextWithExponentOutsideTheFixedRange) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {2.5, "2.5"},
        {-3.0, "-3"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-2.5e300, "-2.5E300"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& [x, text] : cases)
        EXPECT_EQ(General15(x), text) << x;
}

// The refusals' numbers were written by four expressions of their own; the
// one formatter must give each the very same text.
std::string Printf(const char* format, double x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// With both flags set, Number must agree with General15 and the card text at 15 digits; with
// capitals alone it must agree with printf, as Significant must in lower case.
void ExpectOldForms(double x) {
    using rz::numtext::Number;
    EXPECT_EQ(Number(x, {15, true, true}), rz::cardfield::General(x, 15, 0)) << x;
    EXPECT_EQ(General15(x), rz::cardfield::General(x, 15, 0)) << x;
    EXPECT_EQ(Number(x, {7, true}), Printf("%.7G", x)) << x;
    EXPECT_EQ(rz::numtext::Significant(x, 6), Printf("%.6g", x)) << x;
    EXPECT_EQ(rz::numtext::Significant(x, 10), Printf("%.10g", x)) << x;
}

TEST(NumberForm, GivesTheOldExpressionsTextsByteForByte) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 1e-300, -1e-300, 5e-324, 1e21, 1e-21, 123456.7, -123456.7,
                            1234567.0, 12345678.0, 9999999.5, 99999995.0, 0.0001, 0.00001, 0.000099999995,
                            1e14, 1e15, 999999999999999.9, 1.5e-7, 2.5e300, 1.7976931348623157e308,
                            std::numeric_limits<double>::denorm_min(), 1.0 / 3.0, -2.0 / 3.0, 0.5, 2.5, 1e100,
                            inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                            // Where the cards' rounding and printf's part.
                            4.757855623383225e220, -6.348706208772375e-267};
    for (const double x : cases)
        ExpectOldForms(x);
    // And wherever a value may fall: every decade, both signs, digits that
    // round up into the next decade.
    std::mt19937_64 random(171);
    // The largest product stays just under 1e308, so it is finite, while exponents near -320 reach
    // the subnormal numbers. The fixed seed repeats the same values on each run.
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-320, 307);
    for (int k = 0; k < 20000; ++k) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random)) * (k % 2 ? -1 : 1);
        ExpectOldForms(x);
        // Rounds to six decimals and steps one double towards zero, which gives values just short
        // of a round decimal, where digits carry over.
        ExpectOldForms(std::nextafter(std::round(x * 1e6) / 1e6, 0.0));
    }
}

TEST(NumberForm, CaseAndExponentAreTheCallersChoice) {
    using rz::numtext::Number;
    // The options are the digit count, a capital E, and an exponent without plus sign or padding
    // zero.
    EXPECT_EQ(Number(1.5e20, {7}), "1.5e+20");
    EXPECT_EQ(Number(1.5e20, {7, true}), "1.5E+20");
    EXPECT_EQ(Number(1.5e20, {7, true, true}), "1.5E20");
    EXPECT_EQ(Number(-1e-5, {3, false, true}), "-1e-5");
    EXPECT_EQ(Number(-0.0, {7, true}), "-0");
    EXPECT_EQ(Number(4.757855623383225e220, {15, true}), "4.75785562338322E+220");
    // The third option also changes the rounding, not just the exponent: the same value ends in
    // 323 here and in 322 above. It also drops the sign of negative zero.
    EXPECT_EQ(Number(4.757855623383225e220, {15, true, true}), "4.75785562338323E220");
    EXPECT_EQ(Number(-0.0, {7, true, true}), "0");
    // The decimal exponent 5 is not below the 4 digits asked for, so the exponent form is used.
    EXPECT_EQ(Number(123456.7, {4}), "1.235e+05");
}

} // namespace

}  // namespace number_text_test
