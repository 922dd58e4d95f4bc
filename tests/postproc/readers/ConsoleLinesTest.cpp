// Progress lines overwrite one console line; ONESPACE squeezes blanks.
#include "postproc/readers/ConsoleLines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace console_lines_test {

namespace {

// Pins the exact text of the console line writers, the blank squeezer and the number formatters,
// comparing whole strings so that a shift of one column fails. The layout tests capture a stream
// through small helpers, where the layout number picks which items appear and in what order.
std::string texfix(std::string_view a, std::string_view b, float r, int n, int layout)
{
    std::ostringstream out;
    pp::TEXFIX(out, a, b, r, n, layout);
    return out.str();
}

TEST(ConsoleLines, TexfixLayouts)
{
    EXPECT_EQ(texfix("Reading ", " points", 0.0f, 1000, 1), "\rReading         1000  points");
    EXPECT_EQ(texfix("Reading", "points", 0.0f, 1000, 1), "\rReading         1000 points");
    // Trailing blanks of a label are cut, so "A  " prints as "A"; leading ones, as in " points"
    // above, stay.
    EXPECT_EQ(texfix("A  ", "B", 123.45f, 7, 0), "\rA B ");
    EXPECT_EQ(texfix("A", "B", 123.45f, 7, 2), "\rA  0.12345E+03 B");
    EXPECT_EQ(texfix("A", "B", -123.45f, 7, 3), "\rA            7 B -0.12345E+03");
    EXPECT_EQ(texfix("A", "B", 0.0f, 7, 4), "\rA  0.00000E+00 B            7");
    EXPECT_EQ(texfix("", "", 0.0f, 7, 1), "\r            7 ");
    // A layout outside 0 to 4 writes nothing, not even the carriage return.
    EXPECT_EQ(texfix("A", "B", 0.0f, 7, 5), "");
    EXPECT_EQ(texfix("A", "B", 0.0f, 7, -1), "");
}

TEST(ConsoleLines, TexfixiLayouts)
{
    auto run = [](int layout) {
        std::ostringstream out;
        pp::TEXFIXI(out, "Processed ", " periods of ", 3, 40, layout);
        return out.str();
    };
    EXPECT_EQ(run(0), "\rProcessed  periods of");
    EXPECT_EQ(run(1), "\rProcessed            3  periods of");
    EXPECT_EQ(run(2), "\rProcessed           40  periods of");
    EXPECT_EQ(run(3), "\rProcessed           40  periods of            3");
    EXPECT_EQ(run(4), "\rProcessed            3  periods of           40");
    EXPECT_EQ(run(9), "");
}

TEST(ConsoleLines, Onespace)
{
    std::string t = "  ONE  TWO   THREE      ";
    std::string u = t;
    pp::ONESPACE(t, ',');
    // The length stays 24: leading blanks go, each inner run becomes one separator, and 11 blanks
    // fill the tail.
    EXPECT_EQ(t, "ONE,TWO,THREE           ");
    pp::ONESPACE(u, ' ');
    EXPECT_EQ(u, "ONE TWO THREE           ");
    std::string blank(8, ' ');
    pp::ONESPACE(blank, ',');
    EXPECT_EQ(blank, std::string(8, ' '));
}

TEST(ConsoleLines, NumberItems)
{
    EXPECT_EQ(pp::fmtI(-42, 4), " -42");
    EXPECT_EQ(pp::fmtI(123456, 4), "****");
    EXPECT_EQ(pp::fmt1PE(1.0e-4, 16, 6), "    1.000000E-04");
    EXPECT_EQ(pp::fmt1PE(-2.5e30, 16, 6), "   -2.500000E+30");
    // A three-digit exponent pushes out the E, so the item still fits its columns.
    EXPECT_EQ(pp::fmt1PE(1.0e200, 16, 6), "    1.000000+200");
    // 999.9996 rounds up at five digits, so 0.9999996E+03 carries over into 0.10000E+04.
    EXPECT_EQ(pp::fmtE(9.999996e2, 12, 5), " 0.10000E+04");
}

} // namespace

}  // namespace console_lines_test
