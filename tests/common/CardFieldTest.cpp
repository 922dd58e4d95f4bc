// Card-field numbers: the texts every deck and model writer puts in its
// fixed columns.
#include "common/CardField.h"

#include <gtest/gtest.h>

#include <limits>

namespace card_field_test {

using rz::cardfield::CardReal;

namespace {

struct CardCase {
    int width;
    double x;
    bool blankZero;
    bool dropZero;
    const char* text;
};

// The card-field forms that engine decks and listings rely on, one character
// at a time.
TEST(CardReal, WorkedExamples) {
    const CardCase cases[] = {
        {8, 1.0, false, false, "      1."},
        {8, -1.0, false, false, "     -1."},
        {8, 50.0, false, false, "     50."},
        {10, 0.5, false, false, "       0.5"},
        {10, 0.5, false, true, "        .5"},
        {6, -0.5, true, false, "   -.5"},
        {8, 0.0025, true, false, "   .0025"},
        {10, 0.000123, false, false, "   1.23E-4"},
        {10, 0.000123, false, true, "   .000123"},
        {8, 1e-6, false, false, "   1.E-6"},
        {8, 1000000.0, false, false, "    1.E6"},
        {8, 123456.789, false, false, "123456.8"},
        {6, 123456.789, false, false, "1.23E5"},
        {8, 1234567.89, false, false, "1234568."},
        {8, 12345678.9, false, false, "1.2346E7"},
        {8, 1.23456789E10, false, false, "1.235E10"},
        {10, 3.14159265358979, false, false, "3.14159265"},
        {6, 3.14159265358979, false, false, "3.1416"},
        {16, 3.14159265358979, false, false, "    3.1415926536"},
        {6, 0.001234, false, false, "0.0012"},
        {8, 9999.99999, false, false, "  10000."},
        {8, -1234.5678, false, false, "-1234.57"},
        {6, -1E10, false, false, "-1.E10"},
        {5, -1E10, false, false, "-XXXXXX"},
        {4, 1E-6, false, false, "XXXXXX"},
        {10, 0.0, false, false, "       0.0"},
        {10, 0.0, true, false, "          "},
        {3, 2.5, false, false, "  2"},
        {3, 3.5, false, false, "  4"},
        {3, 0.0, true, false, "   "},
        {10, 1e-20, false, false, "    1.E-20"},
        {4, -0.5, false, true, " -.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " value " << c.x);
        EXPECT_EQ(CardReal(c.width, c.blankZero, c.dropZero, c.x), c.text);
    }
}

// No field can carry these; the writers get the overflow mark that the card
// writers of the program show, never a text of the C library.
TEST(CardReal, NonFiniteAndHugeValuesGiveTheOverflowMark) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(CardReal(8, false, false, nan), "  XXXXXX");
    EXPECT_EQ(CardReal(8, false, false, -inf), " -XXXXXX");  // the sign, as for a finite overflow
    EXPECT_EQ(CardReal(8, false, false, inf), "  XXXXXX");
    EXPECT_EQ(CardReal(3, false, false, nan), "XXXXXX");
    EXPECT_EQ(CardReal(3, false, false, -1E300), "-XXXXXX");
}

} // namespace

} // namespace card_field_test
