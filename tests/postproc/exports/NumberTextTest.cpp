// Number-to-text fields against the worked tables, and their properties over
// many values: exact width, read back, no farther than the other candidate.
#include "postproc/exports/D2cu.h"
#include "postproc/exports/D2cw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace number_text_test {

namespace {

// Applied to the produced and the expected text alike, so a failed comparison prints the padding
// as visible characters.
std::string dots(std::string s)
{
    for (char& c : s)
        if (c == ' ')
            c = '.';
    return s;
}

// One row of a worked table. The text is as long as the width, padding included: "_____1.5" is
// five blanks and three characters for width 8.
struct Case {
    double value;
    int width;
    const char* text; // '.' stands for nothing here: blanks are written as '_'
};

std::string blanks(const char* t)
{
    std::string s = t;
    for (char& c : s)
        if (c == '_')
            c = ' ';
    return s;
}

TEST(D2cu, WorkedTable)
{
    // The sign takes one of the columns: 12345678.9 fits ten characters as it is, while
    // -12345678.9 has to round to "-12345679.". A three-digit exponent drops the E, so 1e100 in
    // eight characters is ".100+101", which is .100 times ten to the 101.
    const Case cases[] = {
        {1.5, 8, "_____1.5"},         {1.5, 10, "_______1.5"},       {1.5, 12, "_________1.5"},
        {1.0, 8, "______1."},         {1.0, 12, "__________1."},     {-0.5, 8, "_____-.5"},
        {3.14159265, 8, "3.141593"},  {3.14159265, 10, "3.14159265"}, {3.14159265, 12, "__3.14159265"},
        {-3.14159265, 8, "-3.14159"}, {-3.14159265, 10, "-3.1415927"}, {-3.14159265, 12, "_-3.14159265"},
        {12345678.9, 8, ".12346E8"},  {12345678.9, 10, "12345678.9"}, {-12345678.9, 8, "-.1235E8"},
        {-12345678.9, 10, "-12345679."}, {0.000123456, 8, ".0001235"}, {0.000123456, 10, ".000123456"},
        {2.5e-7, 8, "__.25E-6"},      {2.5e-7, 10, "_.00000025"},    {2.5e-7, 12, "___.00000025"},
        {1e-12, 8, "__.1E-11"},       {1e-12, 10, "____.1E-11"},     {1e-12, 12, "______.1E-11"},
        {9.9999999, 8, "_____10."},   {9.9999999, 10, "_9.9999999"}, {9.9999999, 12, "___9.9999999"},
        {1e100, 8, ".100+101"},       {1e100, 10, ".10000+101"},     {1e100, 12, ".1000000+101"},
        {-1e-200, 16, "-.1000000000-199"}, {3.14159265, 16, "______3.14159265"},
        // wide fields
        {3.14159265, 17, ".314159265000E+01"}, {-3.14159265, 17, "-.31415926500E+01"},
        {1e100, 17, ".100000000000+101"}, {0.0, 17, "______________0.0"}, {-0.0, 8, "_____0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dots(pp::D2CU(c.value, c.width)), dots(blanks(c.text))) << c.value << " w=" << c.width;
}

TEST(D2cw, WorkedTable)
{
    const Case cases[] = {
        {0.0, 10, "_______0.0"},   {0.5, 10, "________.5"},  {123.456, 10, "___123.456"},
        {1.0 / 3.0, 10, "_.33333333"}, {12345678.0, 10, "_12345678."}, {1e10, 10, "_____.1E11"},
        {0.00001234567, 10, "_.12346E-4"}, {1e-20, 10, "____.1E-19"}, {-2.75, 8, "___-2.75"},
        {-1.5e-13, 7, "-.1E-12"},
    };
    for (const Case& c : cases) {
        // D2CW writes through its argument, so it gets a copy and c.value stays as given for the
        // failure message.
        double v = c.value;
        EXPECT_EQ(dots(pp::D2CW(v, c.width)), dots(blanks(c.text))) << c.value << " w=" << c.width;
    }
    // The variable comes back as the number its text shows: ten characters hold ".33333333", so a
    // third loses its later digits.
    double third = 1.0 / 3.0;
    pp::D2CW(third, 10);
    EXPECT_EQ(third, 0.33333333);
    // Seven characters leave one digit, "-.1E-12", and the variable becomes -1.0e-13 with it.
    double tiny = -1.5e-13;
    pp::D2CW(tiny, 7);
    EXPECT_DOUBLE_EQ(tiny, -1.0e-13);
    double zero = 0.0;
    pp::D2CW(zero, 9);
    EXPECT_EQ(zero, 0.0);
}

// Over values of every magnitude and sign: the field has its width, the text
// reads back near the value, and the chosen text is no farther from it than
// the other candidate.
TEST(D2cu, PropertiesOverManyValues)
{
    // The fixed seed gives the same sequence from the generator on each run.
    std::mt19937_64 rng(20240305);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> expo(-120, 120);
    for (int k = 0; k < 20000; ++k) {
        const double v = mant(rng) * std::pow(10.0, expo(rng));
        // The bounds below are relative to the value, and zero would make them zero.
        if (v == 0.0)
            continue;
        for (int w : {7, 8, 10, 12, 16, 17, 21}) {
            const std::string s = pp::D2CU(v, w);
            ASSERT_EQ(static_cast<int>(s.size()), w) << v;
            // The padding is cut for reading and also so that t can be compared with the candidate
            // texts.
            const std::string t = s.substr(s.find_first_not_of(' '));
            const double back = pp::readNumberText(t);
            ASSERT_TRUE(std::isfinite(back)) << s;
            // A text that reads back as zero passes with either sign.
            ASSERT_EQ(std::signbit(back) || back == 0.0, std::signbit(v) || back == 0.0) << s;
            // The wide fields are held to a relative 1e-10 and skip the comparison of candidates.
            if (w >= 17) {
                ASSERT_NEAR(back, v, std::fabs(v) * 1e-10) << s;
                continue;
            }
            // Seven characters keep one significant digit at least.
            ASSERT_NEAR(back, v, std::fabs(v) * (w == 7 ? 0.35 : 0.06)) << v << " w=" << w << " " << s;
            const pp::NumberCandidates c = pp::numberCandidates(v, w);
            // Takes the candidate that was not chosen. An empty fixed text means there is no
            // second one, and the chosen text is then measured against itself.
            const double other = pp::readNumberText(t == c.fixed ? c.exponent : (c.fixed.empty() ? t : c.fixed));
            ASSERT_LE(std::fabs(back - v), std::fabs(other - v)) << v << " w=" << w << " " << s;
        }
        double wv = v;
        // The equality is exact: the number left in wv is the one a reader of the field gets.
        const std::string s = pp::D2CW(wv, 10);
        ASSERT_EQ(s.size(), 10u);
        ASSERT_EQ(wv, pp::readNumberText(s.substr(s.find_first_not_of(' '))));
    }
}

} // namespace

}  // namespace number_text_test
