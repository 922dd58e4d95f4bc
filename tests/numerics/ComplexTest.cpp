/*
 * Pins down the behaviour of TComplex and its helper functions with fixed inputs and known
 * results. Text is parsed under a ComplexFormat and written back, with failures checked for both
 * message and position. Division is tested at zero, tiny and huge divisors against a separately
 * computed quotient, and the elementary functions at branch cuts, poles and overflow limits. Most
 * results pass through one helper that compares the real and imaginary parts separately. The
 * defuzz test changes a setting that outlives the call, so it has to switch it back.
 */
#include "numerics/Complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace complex_test {

using rz::ComplexFormat;
using rz::EConvertError;
using rz::EZeroDivide;
using rz::TComplex;

namespace {

// Starts from the default format, so only the symbol and its place before the number differ from
// the "i" cases.
ComplexFormat jFirst() {
    ComplexFormat f;
    f.ImaginarySymbol = "j";
    f.ImaginarySymbolFirst = true;
    return f;
}

// Each part is compared on its own to within four units in the last place, which also lets -0
// match 0. The operator == of TComplex has a wider tolerance and would hide small errors here.
void expectParts(TComplex z, double re, double im) {
    EXPECT_DOUBLE_EQ(z.Re, re);
    EXPECT_DOUBLE_EQ(z.Im, im);
}

TEST(ComplexParse, AcceptedTexts) {
    struct Case {
        const char* text;
        ComplexFormat fmt;
        double re, im;
    };
    // Blanks may surround the number and the sign, and the symbol's case is ignored. In
    // "1.5e3-2.5E-1i" the minus after 3 separates the parts while the one after E belongs to the
    // exponent, giving 1500 and -0.25.
    const Case cases[] = {
        {"5", {}, 5, 0},
        {"  -2.5  ", {}, -2.5, 0},
        {"1+2i", {}, 1, 2},
        {"1 - 2 I", {}, 1, -2},
        {"1.5e3-2.5E-1i", {}, 1500, -0.25},
        {".5+1.i", {}, 0.5, 1},
        {"3+j4", jFirst(), 3, 4},
        {"3 - J 4.5", jFirst(), 3, -4.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expectParts(TComplex::Parse(c.text, c.fmt), c.re, c.im);
    }
}

TEST(ComplexParse, RejectedTextsNameWhatFailedAndWhere) {
    struct Case {
        const char* text;
        ComplexFormat fmt;
        const char* message;
        size_t position;
    };
    // The position is a zero-based offset into the text, and the message shows the same spot with
    // <?>. For "2i" the 2 is taken as the real portion, so the failure is the missing sign at 1;
    // for "1+2" it is the end of the text, 3.
    const Case cases[] = {
        {"2i", {}, "Could not parse required '+' (or '-') symbol [2<?>i]", 1},
        {"1+2", {}, "Could not parse required 'i' symbol [1+2<?>]", 3},
        {"1+2i x", {}, "Unexpected characters [1+2i <?>x]", 5},
        {"", {}, "Could not parse real portion [<?>]", 0},
        {"abc", {}, "Could not parse real portion [<?>abc]", 0},
        {"1+i", {}, "Could not parse imaginary portion [1+<?>i]", 2},
        {"1+2j", {}, "Could not parse required 'i' symbol [1+2<?>j]", 3},
        {"3+4j", jFirst(), "Could not parse required 'j' symbol [3+<?>4j]", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            TComplex::Parse(c.text, c.fmt);
            // Without this line a text that is wrongly accepted would pass unnoticed, because the
            // checks sit in the catch block.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.position(), c.position);
        }
    }
}

TEST(ComplexToString, RectangularTextWith15Digits) {
    EXPECT_EQ(TComplex(1.5, -2).ToString(), "1.5-2i");
    // A zero imaginary part is still written, so the text keeps the sign and symbol that Parse
    // requires.
    EXPECT_EQ(TComplex(0.1, 0).ToString(), "0.1+0i");
    EXPECT_EQ(TComplex(1.5, -2).ToString({"i", true}), "1.5-i2");
    EXPECT_EQ(TComplex(3, -4).ToString(jFirst()), "3-j4");
    EXPECT_EQ(TComplex(1.0 / 3.0, 1e20).ToString(), "0.333333333333333+1E20i");
    // Negative zero is written with a plus sign, and the exponent has neither padding nor a
    // leading plus.
    EXPECT_EQ(TComplex(-1e-5, -0.0).ToString(), "-1E-5+0i");
    // What is written reads back.
    const TComplex z(-12.75, 3.125e-7);
    EXPECT_EQ(TComplex::Parse(z.ToString()), z);
}

TEST(ComplexDivision, ZeroDivisorsTakeTheDivisionByZeroPath) {
    // A complex divisor of zero returns the large finite value 1e24, while a real zero divisor or
    // a real numerator over complex zero throws.
    expectParts(TComplex(2, 0) / TComplex(0, 0), 1e24, 0);
    expectParts(rz::CDiv({2, 0}, {0, 0}), 1e24, 0);
    try {
        (void)(TComplex(2, 0) / 0.0);
        ADD_FAILURE() << "no error";
    } catch (const EZeroDivide& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
    }
    EXPECT_THROW((void)(1.0 / TComplex(0, 0)), EZeroDivide);
    // Real divisors up to 1e-300 in magnitude count as zero, whatever their sign. The next check
    // uses 2e-300, which must divide normally: 2 / 2e-300 = 1e300.
    for (double tiny : {1e-300, -1e-300, 5e-324})
        EXPECT_THROW((void)(TComplex(2, 0) / tiny), EZeroDivide) << tiny;
    expectParts(TComplex(2, 4) / 2e-300, 1e300, 2e300);
    // Inverting zero yields zero, unlike both division outcomes above.
    expectParts(rz::CInv({0, 0}), 0, 0);
}

// Per-metre admittances of lines and cables are far below 1e-8: every
// division by a non-zero divisor must give the true quotient.
TEST(ComplexDivision, TinyAndHugeDivisorsDivideCorrectly) {
    struct Case {
        TComplex a, b;
    };
    const Case cases[] = {
        {{2, 0}, {1e-9, 0}},
        {{1, 0}, {3e-12, 4e-12}},
        {{0.5, -0.25}, {-2e-11, 7e-10}},
        {{1e-3, 2e-3}, {1e-160, -3e-160}},
        {{1e300, 1e300}, {1e300, 1e300}},
        {{3, 4}, {1e-200, 0}},
    };
    for (const auto& c : cases) {
        // Dividing by the larger part of b keeps br and bi within ±1 and d between 1 and 2, so
        // squaring 1e-160 or 1e300 can neither vanish nor overflow.
        SCOPED_TRACE(testing::Message() << c.b.Re << "," << c.b.Im);
        // Independent quotient in extended precision with scaled parts.
        const long double s = std::max(std::fabs((long double)c.b.Re), std::fabs((long double)c.b.Im));
        const long double br = c.b.Re / s, bi = c.b.Im / s;
        const long double d = br * br + bi * bi;
        // This is a times the conjugate of b over |b|², with s divided out once. For 1 / (3e-12 +
        // 4e-12i), s is 4e-12, br 0.75, bi 1 and d 1.5625, so qr = 0.48 / 4e-12 = 1.2e11.
        const long double qr = ((long double)c.a.Re * br + (long double)c.a.Im * bi) / d / s;
        const long double qi = ((long double)c.a.Im * br - (long double)c.a.Re * bi) / d / s;
        for (TComplex q : {c.a / c.b, rz::CDiv(c.a, c.b)}) {
            // The added 1e-300 keeps the bound above zero when the expected part is exactly 0, as
            // for equal operands.
            EXPECT_NEAR(q.Re, (double)qr, 1e-13 * std::fabs((double)qr) + 1e-300);
            EXPECT_NEAR(q.Im, (double)qi, 1e-13 * std::fabs((double)qi) + 1e-300);
        }
        const TComplex inv = rz::CInv(c.b);
        const TComplex viaDiv = TComplex(1, 0) / c.b;
        EXPECT_NEAR(inv.Re, viaDiv.Re, 1e-14 * std::fabs(viaDiv.Re) + 1e-300);
        EXPECT_NEAR(inv.Im, viaDiv.Im, 1e-14 * std::fabs(viaDiv.Im) + 1e-300);
    }
    expectParts(rz::CDiv({2, 0}, {1e-9, 0}), 2e9, 0);
    const TComplex r = 1.0 / TComplex(0, 1e-200);
    EXPECT_DOUBLE_EQ(r.Im, -1e200);
}

TEST(ComplexFunctions, EdgeValues) {
    expectParts(TComplex::Sqrt({-4, 0}), 0, 2);
    // The principal root has a non-negative real part: (1 - i)² = -2i.
    expectParts(TComplex::Sqrt({0, -2}), 1, -1);
    expectParts(TComplex::Sqrt({0, 0}), 0, 0);
    const TComplex s = TComplex::Sqrt({-3, 4});
    EXPECT_NEAR(s.Re, 1, 1e-15);
    EXPECT_NEAR(s.Im, 2, 1e-15);
    const TComplex s2 = TComplex::Sqrt({-3, -4});
    EXPECT_NEAR(s2.Re, 1, 1e-15);
    EXPECT_NEAR(s2.Im, -2, 1e-15);

    expectParts(TComplex::Power(TComplex::Zero(), TComplex::Zero()), 1, 0);
    expectParts(TComplex::Power(TComplex::Zero(), TComplex::One()), 0, 0);
    const TComplex p = TComplex::Power({0, 1}, {2, 0});
    EXPECT_NEAR(p.Re, -1, 1e-15);
    EXPECT_NEAR(p.Im, 0, 1e-15);

    // The magnitude here is 5e-17, so a tolerance of 0 still leaves a small floor. The next two
    // lines show that the limit itself counts as small.
    EXPECT_TRUE(rz::CIsSmall({3e-17, 4e-17}, 0));
    EXPECT_TRUE(rz::CIsSmall({3, 4}, 5));
    EXPECT_FALSE(rz::CIsSmall({3, 4}, 4.99));

    EXPECT_TRUE(TComplex(1, 1e-13) == TComplex(1, 0));
    // The parts differ by about 1e-7, yet they compare equal because the tolerance grows with the
    // operands.
    EXPECT_TRUE(TComplex(1e6, 0) == TComplex(1e6 * (1 + 1e-13), 0));
    EXPECT_FALSE(TComplex(1, 2e-12) == TComplex(1, 0));

    const TComplex ln0 = TComplex::Ln(TComplex::Zero());
    EXPECT_TRUE(std::isinf(ln0.Re) && ln0.Re < 0);
    // Squaring 1e-200 would underflow to zero and give minus infinity instead of about -460.5.
    EXPECT_NEAR(TComplex::Ln({0, 1e-200}).Re, -200 * std::log(10.0), 1e-9);

    const TComplex ti = TComplex::Tan(TComplex::HalfPi());
    // The sign bit is tested separately because isnan accepts a NaN of either sign.
    EXPECT_TRUE(std::isnan(ti.Re) && std::isnan(ti.Im) && std::signbit(ti.Re));
    EXPECT_THROW(TComplex::Tan({3 * 1.5707963267948966, 0}), EZeroDivide);
    // For a large imaginary part the tangent tends to i, although the hyperbolic terms of the
    // double angle, 800, overflow.
    expectParts(TComplex::Tan({0.3, 400}), 0, 1);
    const TComplex t = TComplex::Tan({0.5, 0.25});
    // Uses cos z = sin(z + π/2) to get the cosine without another library function.
    const TComplex viaSin = TComplex::Sin({0.5, 0.25}) / TComplex::Sin({0.5 + 1.5707963267948966, 0.25});
    EXPECT_NEAR(t.Re, viaSin.Re, 1e-14);
    EXPECT_NEAR(t.Im, viaSin.Im, 1e-14);

    EXPECT_DOUBLE_EQ(TComplex::Abs({3e200, 4e200}), 5e200);
    const TComplex sg = TComplex::Sign({3e-200, -4e-200});
    EXPECT_NEAR(sg.Re, 0.6, 1e-15);
    EXPECT_NEAR(sg.Im, -0.8, 1e-15);
}

TEST(ComplexDefuzz, OnlyWhenSwitchedOn) {
    expectParts(TComplex::From(1e-301, 2), 1e-301, 2);
    rz::SetDefuzzAtZero(true);
    // The result is kept and the switch turned off before checking, so later tests see the default
    // again. Both parts are cleared, including the one at exactly 1e-300 in magnitude.
    const TComplex z = TComplex::From(1e-301, -1e-300);
    rz::SetDefuzzAtZero(false);
    expectParts(z, 0, 0);
}

TEST(FormatComplex, RectangularAndPolarFields) {
    // Each number fills 8 characters, and the sign of the imaginary part moves in front of the j.
    // The polar form gives the angle in degrees, so 2i becomes 2 at 90.
    EXPECT_EQ(rz::FormatComplex(8, {0, -1}, false), "     0.0-j      1.");
    EXPECT_EQ(rz::FormatComplex(8, {1.5, 0.25}, false), "     1.5+j    0.25");
    EXPECT_EQ(rz::FormatComplex(8, {0, 2}, true), "      2.\xE2\x88\xA0     90.");
}

} // namespace

}  // namespace complex_test
