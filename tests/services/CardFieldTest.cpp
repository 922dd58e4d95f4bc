/*
 * Checks how numbers become text of a fixed column width, and the smaller conversions and numeric
 * helpers next to it. Most tests walk a table of inputs with the exact text expected; for the
 * width-bound text, field() and card() turn the two sides into plain strings that can be compared.
 * Sweeps over many widths then check properties instead of exact texts: no decimal point in the
 * narrowest fields, full width and a close read-back in the others. The tests share no state and
 * can run in any order.
 */
#include "services/CardFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace card_field_test {

using namespace rz;

namespace {

struct CardCase {
    int width;
    double x;
    // True turns 0 into blanks and also drops the zero before the point: -0.5 at width 6 gives
    // "-.5".
    bool blankZero;
    // Drops only the zero before the point; 0 itself still prints. The column gained can change
    // the form: 0.000123 at width 10 goes from 1.23E-4 to .000123.
    bool dropZero;
    const char* text; // '_' stands for one blank
};

// Visible padding lets a wrong number of blanks show up in the table. The literal is copied first,
// since the loop changes the characters in place.
std::string field(const char* pattern)
{
    std::string s(pattern);
    for (char& c : s)
        if (c == '_')
            c = ' ';
    return s;
}

// The flags come before x here but after it in CardCase. A double passed in a flag's place would
// convert to bool without an error, so keep the order in mind when adding calls.
std::string card(int width, bool blankZero, bool dropZero, double x)
{
    return FormatCardReal(static_cast<std::uint8_t>(width), blankZero, dropZero, x).toStdString();
}

} // namespace

TEST(CardField, WorkedExamples)
{
    // The shorter form wins once it fits. 123456.789 at width 8 has room for one decimal,
    // 123456.8; at width 6 the whole part and its point need seven columns, so it becomes 1.23E5.
    // When neither form fits, the result is six X, after a minus for negative values, whatever the
    // width: at width 5, -1E10 gives seven characters.
    const CardCase cases[] = {
        {8, 1.0, false, false, "______1."},
        {8, -1.0, false, false, "_____-1."},
        {8, 50.0, false, false, "_____50."},
        {10, 0.5, false, false, "_______0.5"},
        {10, 0.5, false, true, "________.5"},
        {6, -0.5, true, false, "___-.5"},
        {8, 0.0025, true, false, "___.0025"},
        {10, 0.000123, false, false, "___1.23E-4"},
        {10, 0.000123, false, true, "___.000123"},
        {8, 1E-6, false, false, "___1.E-6"},
        {8, 1000000.0, false, false, "____1.E6"},
        {8, 123456.789, false, false, "123456.8"},
        {6, 123456.789, false, false, "1.23E5"},
        {8, 1234567.89, false, false, "1234568."},
        {8, 12345678.9, false, false, "1.2346E7"},
        {8, 1.23456789E10, false, false, "1.235E10"},
        {10, 3.14159265358979, false, false, "3.14159265"},
        {6, 3.14159265358979, false, false, "3.1416"},
        {16, 3.14159265358979, false, false, "____3.1415926536"},
        {6, 0.001234, false, false, "0.0012"},
        {8, 9999.99999, false, false, "__10000."},
        {8, -1234.5678, false, false, "-1234.57"},
        {6, -1E10, false, false, "-1.E10"},
        {5, -1E10, false, false, "-XXXXXX"},
        {4, 1E-6, false, false, "XXXXXX"},
        {10, 0.0, false, false, "_______0.0"},
        {10, 0.0, true, false, "__________"},
        {3, 2.5, false, false, "__2"},
        {3, 0.0, true, false, "___"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(card(c.width, c.blankZero, c.dropZero, c.x), field(c.text))
            << "N=" << c.width << " X=" << c.x;
}

TEST(CardField, EdgeCases)
{
    // For 1.23456789E10 the exponent E10 takes three columns: width 6 leaves 1.2, width 5 leaves
    // 1. and width 4 leaves too little, hence the X. 98760 rounds to 9.9E4 at width 5; width 4
    // cuts that to 9.E4 and does not round again to 10. A narrow field can be overrun, as 12345 at
    // width 2 shows.
    const CardCase cases[] = {
        // Equal lengths take the fixed text; the 1E-5 limit keeps tiny values in exponent form.
        {10, 1E-20, false, false, "____1.E-20"},
        {10, 1E-20, false, true, "____1.E-20"},
        // The sign costs a column.
        {4, -0.5, false, true, "_-.5"},
        {4, -0.5, false, false, "-0.5"},
        // Narrow fields: whole numbers, halves to even, the number's own sign.
        {3, 3.5, false, false, "__4"},
        {3, -2.5, false, false, "_-2"},
        {2, -0.4, false, false, "_0"},
        {1, 0.0, false, false, "0"},
        {1, 0.0, true, false, "_"},
        {2, 12345.0, false, false, "12345"},
        {3, 1E300, false, false, "XXXXXX"},
        {3, -1E300, false, false, "-XXXXXX"},
        // Rounding up past the precision of the refit falls back to the exponent form.
        {8, 9999999.5, false, false, "____1.E7"},
        // One mantissa digit left: the digit and its point.
        {6, 1.23456789E10, false, false, "1.2E10"},
        {5, 1.23456789E10, false, false, "1.E10"},
        {4, 1.23456789E10, false, false, "XXXXXX"},
        {5, 98760.0, false, false, "9.9E4"},
        {4, 98760.0, false, false, "9.E4"},
        {12, 1E300, false, false, "______1.E300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(card(c.width, c.blankZero, c.dropZero, c.x), field(c.text))
            << "N=" << c.width << " X=" << c.x;
    }

    // Fields below width 4 hold whole numbers only, even for 0.4 or 1E-9. Length is not checked
    // because such a text may be wider than its field.
    for (int w = 1; w <= 3; ++w)
        for (double x : {0.0, 0.4, 1.5, -7.25, 99.9, 1E-9})
            for (bool blank : {false, true})
                EXPECT_FALSE(FormatCardReal(static_cast<std::uint8_t>(w), blank, false, x).contains('.'))
                    << w << " " << x;

    // Every value that fits fills the field exactly and reads back close to itself.
    for (int w = 4; w <= 16; ++w)
        for (double x : {7.0, -7.0, 0.3333333333333, 123.456, -98765.4321, 6.02E23, 1.6E-19, -2.2E-8, 1E-5}) {
            const QString t = FormatCardReal(static_cast<std::uint8_t>(w), false, true, x);
            // The X text has a fixed length and no number to read back, so it would fail both
            // checks below.
            if (t.contains('X'))
                continue;
            ASSERT_EQ(t.size(), w) << t.toStdString();
            bool ok = false;
            const double back = t.trimmed().toDouble(&ok);
            ASSERT_TRUE(ok) << t.toStdString();
            // A lone mantissa digit is the first of two rounded ones, not the value rounded to one.
            const double tol = t.contains(".E") ? std::pow(10.0, std::floor(std::log10(std::fabs(x)))) : std::fabs(x) * 0.06;
            // Two rounded digits are off by at most 0.05 on a mantissa of 1, or 5 percent, which
            // the 6 percent covers. A lone digit may be off by almost one unit: 98760 written as
            // 9.E4 reads back 8760 too low, within the 10000 allowed.
            EXPECT_NEAR(back, x, tol) << t.toStdString();
        }
}

TEST(CardField, NonFiniteValueIsRefused)
{
    EXPECT_THROW(FormatCardReal(8, false, false, std::numeric_limits<double>::quiet_NaN()), ECardFieldError);
    EXPECT_THROW(FormatCardReal(8, false, false, std::numeric_limits<double>::infinity()), ECardFieldError);
    // Width 3 takes the whole-number rule, so the refusal has to hold there as well as in the
    // wider fields.
    EXPECT_THROW(FormatCardReal(3, true, false, -std::numeric_limits<double>::infinity()), ECardFieldError);
}

TEST(CardField, ConversionPrimitives)
{
    struct Conv {
        QString got;
        const char* want;
    };
    // The calls run while the table is built, so an exception in one ends the test before any
    // comparison. In the fixed form significant digits are rounded first and decimals filled up
    // after: 123.456 with 4 digits and 3 decimals becomes 123.5, then 123.500. 99999.5 with 5
    // digits rounds up to six integer digits, one too many, and so turns into 1E5. A negative
    // value that rounds to zero loses its sign.
    const Conv cases[] = {
        {FormatFloatExponent(123.45, 11, 2), "1.2345000000E+02"},
        {FormatFloatExponent(-0.00123, 3, 1), "-1.23E-3"},
        {FormatFloatExponent(0.0, 4, 2), "0.000E+00"},
        {FormatFloatExponent(1.5, 4, 7), "1.500E+0"},        // exponent digits above 4 count as 0
        {FormatFloatExponent(9.96, 1, 2), "1.0E+01"},        // precision 1 acts as 2, carry into the exponent
        {FormatFloatFixed(0.125, 11, 2), "0.13"},            // halves away from zero
        {FormatFloatFixed(-0.125, 11, 2), "-0.13"},
        {FormatFloatFixed(2.675, 11, 2), "2.67"},            // the double lies below the half
        {FormatFloatFixed(2.5, 1, 0), "3"},
        {FormatFloatFixed(123.456, 4, 3), "123.500"},        // significant digits bound the decimals
        {FormatFloatFixed(0.5, 11, 25), "0.500000000000000000"},
        {FormatFloatFixed(0.5, 11, -1), "0.500000000000000000"},
        {FormatFloatFixed(0.004, 11, 2), "0.00"},
        {FormatFloatFixed(-0.004, 11, 2), "0.00"},
        {FormatFloatFixed(0.006, 11, 2), "0.01"},
        {FormatFloatFixed(1E12, 11, 2), "1E12"},             // too many integer digits: general text
        {FormatFloatFixed(99999.5, 5, 0), "1E5"},
        {FormatFloatGeneral(0.0001, 11, 1), "0.0001"},
        {FormatFloatGeneral(0.00001, 11, 1), "1E-5"},
        {FormatFloatGeneral(12345678901.0, 11, 1), "12345678901"},
        {FormatFloatGeneral(123456789012.0, 11, 1), "1.2345678901E11"},
        {FormatFloatGeneral(-2.5E-7, 11, 3), "-2.5E-007"},
        {FormatGeneral(0.0), "0"},
        {FormatGeneral(100.0), "100"},
        {FormatGeneral(1.0 / 3.0), "0.33333333333"},
        {FormatGeneral(-1E20), "-1E20"},
        {FormatGeneral(50e-3), "0.05"},
        {FormatExponent1(123.4), "1.2E+2"},
        {FormatExponent1(-0.0456), "-4.6E-2"},
        {FormatExponent1(1E100), "1.0E+100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got.toStdString(), c.want);
}

TEST(CardField, IntToZeroPadded)
{
    // The sign is dropped and the width is exact: short numbers get zeros in front, long ones keep
    // their last digits, and a width of 0 or less gives an empty text.
    EXPECT_EQ(IntToZeroPadded(-42, 5), "00042");
    EXPECT_EQ(IntToZeroPadded(123456, 4), "3456");
    EXPECT_EQ(IntToZeroPadded(0, 3), "000");
    EXPECT_EQ(IntToZeroPadded(7, 0), "");
    EXPECT_EQ(IntToZeroPadded(7, -2), "");
    // The smallest 64-bit value, -9223372036854775808, has no positive counterpart in its type, so
    // a plain negation would overflow. Its last four digits are expected all the same.
    EXPECT_EQ(IntToZeroPadded(std::numeric_limits<std::int64_t>::min(), 4), "5808");
}

TEST(CardField, SIPrefix)
{
    struct Case { double factor; QString prefix; };
    // The factor is what a value is multiplied by for display, so 1E-3 belongs to k and 1E3 to m.
    // It need not be an exact power: 1500 still gives m. Zero, negative, non-finite and 1E15
    // factors give no prefix.
    const Case cases[] = {
        {1E-12, "T"}, {1E-9, "G"}, {1E-6, "M"}, {1E-3, "k"}, {1E3, "m"}, {1E6, QString(QChar(0xB5))},
        {1E9, "n"}, {1E12, "p"}, {1500.0, "m"}, {1.0, ""}, {100.0, ""}, {1E15, ""}, {0.0, ""}, {-1000.0, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""}, {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SIPrefix(c.factor), c.prefix) << c.factor;
}

TEST(CardField, FitLineWeighted)
{
    // Starting values that no fit below yields, so a result that was never written would be
    // noticed.
    double a = -1, b = -1;
    const std::vector<double> x{0, 1, 2, 3, 100};
    const std::vector<double> line{2, 5, 8, 11, -50};
    const std::vector<double> ones{1, 1, 1, 1, 1};
    ASSERT_TRUE(FitLineWeighted(x, line, ones, 4, a, b)); // the fifth point lies off the line and is not used
    EXPECT_NEAR(a, 2, 1e-12);
    EXPECT_NEAR(b, 3, 1e-12);

    // Weighting by 1/sig^2 pulls the line to the middle point: 1.5 + 0.5x unweighted.
    const std::vector<double> y{1, 3, 2};
    ASSERT_TRUE(FitLineWeighted(x, y, ones, 3, a, b));
    EXPECT_NEAR(a, 1.5, 1e-12);
    EXPECT_NEAR(b, 0.5, 1e-12);
    // The weights are 1, 4 and 1, so the mean of y is (1 + 12 + 2) / 6 = 2.5 at x = 1. The slope
    // is (1.5 - 0.5) / 2 = 0.5 and the intercept 2.5 - 0.5 = 2.
    ASSERT_TRUE(FitLineWeighted(x, y, std::vector<double>{1, 0.5, 1}, 3, a, b));
    EXPECT_NEAR(a, 2.0, 1e-12);
    EXPECT_NEAR(b, 0.5, 1e-12);

    // No line: one distinct x, a zero sigma, or too few points.
    const std::vector<double> same{4, 4, 4};
    EXPECT_FALSE(FitLineWeighted(same, y, ones, 3, a, b));
    // The fit before left 2 and 0.5 here, so the zeros show that a failed fit overwrites both
    // results.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(FitLineWeighted(x, y, std::vector<double>{1, 0, 1}, 3, a, b));
    EXPECT_FALSE(FitLineWeighted(x, y, ones, 1, a, b));
    // A count beyond the three values of y is a caller's error and throws, unlike data that merely
    // gives no line, which returns false.
    EXPECT_THROW(FitLineWeighted(x, y, ones, 4, a, b), std::invalid_argument);
}

}  // namespace card_field_test
