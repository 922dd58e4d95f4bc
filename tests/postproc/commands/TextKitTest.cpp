// The edit-list formatter and the free-format reader against reference
// programs built with gfortran, plus the fixed-column fields.
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/list_input.h"
#include "tests/postproc/commands/FortranRef.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace text_kit_test {

using pp::fformat;

namespace {

// The same cases, in the same order, as fmt_ref.f90.
std::string formatterCases()
{
    std::string o;
    // Writes a marker line such as "#7" ahead of a case, so that a difference in the output can be
    // traced to its format.
    auto c = [&](int n) { o += fformat("(A)", {"#" + std::to_string(n)}); };
    // 12 does not fit I1 and becomes an asterisk: "   42 -7*".
    c(1);  o += fformat("(I5,I3,I1)", {42, -7, 12});
    c(2);  o += fformat("(I6.4,I4.2,I3.3)", {7, -3, 0});
    c(3);  o += fformat("(F8.3,F6.1,F5.2,F4.2)", {3.14159, -2.25, 0.5, 0.125});
    c(4);  o += fformat("(F5.2,F6.0,F3.1)", {-0.001, 123.4, 99.9});
    c(5);  o += fformat("(E12.4,E10.3,E9.2)", {1234.5, -0.000123, 0.0});
    c(6);  o += fformat("(1P,2E14.5)", {1.0e-3, -98765.4321});
    // 1P stays in force until 0P, so it scales the second number too. Exponents of three digits
    // push out the letter: 1.5000+150. Without the scale 7.0e99 turns into 0.7000+100.
    c(7);  o += fformat("(1PE12.4,E12.4,0PE12.4)", {1.5e150, -2.5e-200, 7.0e99});
    // 0.100E+11 is one character too long for E8.3 and loses its leading zero; 5.0E+05 has none to
    // lose in six columns and turns into asterisks.
    c(8);  o += fformat("(E8.3,1PE6.1)", {1.0e10, 5.0e5});
    c(9);  o += fformat("(A5,A3,A,A1)", {"ab", "hello", " free", "xyz"});
    // T2 moves back and overwrites: "zz" replaces the 1 in column 3, giving " zz     2   9".
    c(10); o += fformat("(I3,3X,I3,T2,A2,T12,I2)", {1, 2, "zz", 9});
    c(11); o += fformat("(2(I3,':'),F6.2/A,2X,I2)", {1, 2, 3.5, "next", 5});
    // Values left over at the end of the list start a new line from the last group, not from I3:
    // 3.0 and 4.0 share the second line and 5.0 stands on the third.
    c(12); o += fformat("(I3,2(1X,F5.1))", {1, 1.0, 2.0, 3.0, 4.0, 5.0});
    c(13); o += fformat("('Value: ',I4,' units')", {77});
    c(14); o += fformat("(I10,' Timepoints,  T-min, T-max(sec)',1P,2E14.5)", {1001, 0.0, 1.0e-3});
    // The $ holds back the line end, so the next call continues the line as "prompt: after".
    c(15); o += fformat("('prompt: ',$)", {}); o += fformat("(A)", {"after"});
    c(16); o += fformat("(3I4)", {1, 2, 3, 4, 5, 6, 7});
    // The scale moves the point and the exponent follows: 12.5 is 0.0125E+03 under -1P and
    // 12.500E+00 under 2P.
    c(17); o += fformat("(F10.4,F12.4,-1PE12.4,2PE12.4)", {1.0e-5, 50.0, 12.5, 12.5});
    c(18); o += fformat("(1PE10.2E3,E12.3)", {1.0e-5, 2.5e300});
    c(19); o += fformat("(F8.3,E10.3)", {0.0005, 0.99996});
    c(20); o += fformat("(2('[',I3,']:',A4))", {1000, "abcdef", 12, "x"});
    return o;
}

void compareLines(const std::string& want, const std::string& got)
{
    std::stringstream a(want), b(got);
    std::string la, lb;
    int n = 0;
    while (std::getline(a, la)) {
        ++n;
        // A missing line ends the comparison, whereas a differing one is reported and the rest
        // still compared. The check after the loop catches surplus output.
        ASSERT_TRUE(static_cast<bool>(std::getline(b, lb))) << "missing line " << n << ": [" << la << "]";
        EXPECT_EQ(la, lb) << "line " << n;
    }
    EXPECT_FALSE(static_cast<bool>(std::getline(b, lb))) << "extra line: [" << lb << "]";
}

} // namespace

TEST(EditList, MatchesGfortranReference)
{
    if (pptest::gfortranPath().empty())
        GTEST_SKIP() << "gfortran is not installed";
    std::string out, err;
    testsupport::TempDir tmp;
    ASSERT_TRUE(pptest::runFortranRef("fmt_ref.f90", tmp.path().string(), out, err)) << err;
    compareLines(out, formatterCases());
}

TEST(EditList, RejectsMalformedListsWithPosition)
{
    struct Case { const char* list; std::size_t pos; };
    // Positions count from 0. An unclosed list is reported one past its end, an unknown letter at
    // the letter, F without decimals at the bracket, and an open text at its opening quote.
    for (const Case& c : {Case{"(I5", 3}, Case{"(Q5)", 1}, Case{"(F8)", 3}, Case{"('abc)", 1}}) {
        try {
            fformat(c.list, {1});
            ADD_FAILURE() << c.list << " was accepted";
        } catch (const pp::FormatError& e) {
            EXPECT_EQ(e.position(), c.pos) << c.list;
        }
    }
    // The kind of the value must match the edit letter; a real is not rounded to suit I, nor a
    // number turned into text for A.
    EXPECT_THROW(fformat("(I5)", {1.5}), pp::FormatError);
    EXPECT_THROW(fformat("(A5)", {3}), pp::FormatError);
}

// Reads each line of list_cases.txt into three reals starting at -7, as
// list_ref.f90 does, and prints the outcome in its layout.
TEST(FreeFormat, MatchesGfortranReference)
{
    if (pptest::gfortranPath().empty())
        GTEST_SKIP() << "gfortran is not installed";
    const std::string dir = (testsupport::sourceDir() / "tests/postproc/commands").string();
    std::string out, err;
    ASSERT_TRUE(pptest::runFortranRef("list_ref.f90", dir, out, err)) << err;

    std::stringstream cases(testsupport::readFile(testsupport::sourceDir() / "tests/postproc/commands/list_cases.txt"));
    std::string line, mine;
    while (std::getline(cases, line)) {
        // Set anew for each line, so a value the line does not supply shows up as -7 in both
        // programs.
        double v[3] = {-7.0, -7.0, -7.0};
        int status = 0;
        try {
            pp::ListInput in(line);
            for (double& x : v) {
                // A slash ends the list properly and leaves status 0; running out of text without
                // one gives -1. Either way the remaining values stay at -7.
                if (in.read(x) == pp::ListInput::Got::End) {
                    status = in.slashSeen() ? 0 : -1;
                    break;
                }
            }
            mine += fformat("(I2,1P,3E25.16)", {status, v[0], v[1], v[2]});
        } catch (const pp::ListInputError&) {
            mine += "ERR\n";
        }
    }
    compareLines(out, mine);
}

TEST(FreeFormat, TextsQuotesAndRepeats)
{
    // One line holds a doubled quote, both quote marks, and repeats for a text and a number. The
    // slash ends the reading, so l keeps its -1.
    pp::ListInput in("'it''s', \"two words\" 2*abc , 3*7 /");
    std::string a, b, c, d;
    int i = 0, j = 0, k = 0, l = -1;
    EXPECT_EQ(in.read(a), pp::ListInput::Got::Value);
    in.read(b);
    in.read(c);
    in.read(d);
    in.read(i);
    in.read(j);
    in.read(k);
    EXPECT_EQ(in.read(l), pp::ListInput::Got::End);
    EXPECT_EQ(a, "it's");
    EXPECT_EQ(b, "two words");
    EXPECT_EQ(c, "abc");
    EXPECT_EQ(d, "abc");
    EXPECT_EQ(i + j + k, 21);
    EXPECT_EQ(l, -1);
    try {
        pp::ListInput bad("12 3.5");
        int x = 0, y = 0;
        bad.read(x);
        bad.read(y);
        ADD_FAILURE() << "3.5 read as an integer";
    } catch (const pp::ListInputError& e) {
        // Counted from 0, position 3 is the start of "3.5", not the point inside it.
        EXPECT_EQ(e.position(), 3u);
    }
}

TEST(FixedFields, BlanksIgnoredAndWholeNumbers)
{
    EXPECT_DOUBLE_EQ(pp::readFixedReal("      50.0"), 50.0);
    // Blanks inside a field drop out instead of ending the number, so "1 5" is 15, and a field of
    // blanks alone is 0.
    EXPECT_DOUBLE_EQ(pp::readFixedReal("  1 5     "), 15.0);
    EXPECT_DOUBLE_EQ(pp::readFixedReal("          "), 0.0);
    EXPECT_DOUBLE_EQ(pp::readFixedReal("   1.0E-05"), 1.0e-5);
    EXPECT_EQ(pp::readFixedInt("     -1   "), -1);
    EXPECT_EQ(pp::readFixedInt(""), 0);
    EXPECT_THROW(pp::readFixedInt("      1.5 "), pp::ListInputError);
    EXPECT_THROW(pp::readFixedInt("       1a "), pp::ListInputError);
    EXPECT_THROW(pp::readFixedReal("   1.2.3  "), pp::ListInputError);
}

}  // namespace text_kit_test
