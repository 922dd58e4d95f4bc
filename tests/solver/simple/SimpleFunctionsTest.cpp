// The error function pair against scipy, and the random laws: seeded runs
// tested by Kolmogorov-Smirnov against scipy.stats, and their bounds.
#include "SimpleFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace simple_functions_test {

using namespace simpletest;

// One number a line of the reference script's answer.
std::vector<double> Reference(const std::string& what, const std::string& input) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in.txt", input);
    std::string out;
    // A failed script is reported with its output but does not end the test here; callers that
    // compare point by point assert the length first.
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/simple_ref.py").string(), what,
                                       (dir / "in.txt").string()},
                                      &out, false),
              0)
        << out;
    std::vector<double> v;
    std::istringstream in(out);
    // Reading ends at the first token that is not a number, so a stray word in the output shortens
    // the answer.
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

std::string Lines(const std::vector<double>& v) {
    std::ostringstream s;
    // 17 significant digits bring a double back exactly, so the script works on the same arguments
    // as the code under test.
    s.precision(17);
    for (double x : v)
        s << x << "\n";
    return s.str();
}

TEST(ErrorFunction, ErfcWithinItsBoundOfScipy) {
    std::vector<double> x;
    // A step of 0.125 is exact in binary, so v lands on 6 itself and the grid has 73 points.
    for (double v = -3; v <= 6; v += 0.125)
        x.push_back(v);
    const std::vector<double> ref = Reference("erfc", Lines(x));
    ASSERT_EQ(ref.size(), x.size());
    // The bound is relative, since erfc falls towards 0 for large x and an absolute bound would
    // pass almost any small result there.
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_LE(std::fabs(Erfc(x[i]) - ref[i]), 1.2e-7 * ref[i]) << x[i];
}

TEST(ErrorFunction, ErfInvWithinOneMillionthOfScipy) {
    // The points crowd around 0.7 and towards both ends of the range, and include 0 and values
    // close to it.
    std::vector<double> y = {-0.999999, -0.9999, -0.99, -0.9, -0.7, -0.69999, -0.3, -1e-9, 0, 1e-6,
                             0.2,       0.5,     0.69, 0.7,  0.8,  0.95,     0.999, 0.999999};
    const std::vector<double> ref = Reference("erfinv", Lines(y));
    ASSERT_EQ(ref.size(), y.size());
    // The bound is absolute while the reference is below 1 in size and relative above it: a
    // reference of 3 allows 3e-6.
    for (std::size_t i = 0; i < y.size(); ++i)
        EXPECT_LE(std::fabs(ErfInv(y[i]) - ref[i]), 1e-6 * std::max(std::fabs(ref[i]), 1.0)) << y[i];
}

TEST(ErrorFunction, ErfInvIsOddExactlyAndRefusesOutOfRange) {
    // Exact equality is meant: both signs must give the same digits, not merely close ones.
    EXPECT_EQ(ErfInv(0.9), -ErfInv(-0.9));
    EXPECT_EQ(ErfInv(0.3), -ErfInv(-0.3));
    EXPECT_EQ(ErfInv(1), HUGE_VAL);
    EXPECT_EQ(ErfInv(-1), -HUGE_VAL);
    try {
        ErfInv(1.5);
        // Reached only if ErfInv returns, so a missing exception fails the test.
        ADD_FAILURE() << "no error";
    } catch (const EMathError& e) {
        EXPECT_STREQ(e.what(), "erfinv(y) argument out of range");
    }
}

// Draws of one expression, seeded.
std::vector<double> Draws(const std::string& text, int n, uint64_t seed = 7) {
    TCompiled e(text, false, seed);
    EXPECT_EQ(e.Messages(), "") << text;
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        bool ok = true;
        // The same compiled item is evaluated each time while the owner's generator moves on, so
        // the draws differ yet repeat for a given seed.
        v.push_back(e.parser->Evaluate(0, ok));
        EXPECT_TRUE(ok);
    }
    return v;
}

TEST(RandomLaws, SeededDrawsFollowTheirLaws) {
    struct TLaw {
        const char* text;
        const char* law; // for simple_ref.py
    };
    // Each text is paired with the law its draws must follow. RND(4) - 1 must match the uniform
    // law from -1 to 3, and a WEIBULLB with lower bound -2 is held to the law that starts at 0.
    // The results divided by 1000 are compared in the unit of their arguments.
    const TLaw laws[] = {
        {"NORMAL(2, 0.5)", "norm 2 0.5"},
        {"GAUSS(1)", "norm 1 1"},
        {"LOGNORMAL(31.1, 0.484)", "lognorm 31.1 0.484"},
        {"WEIBULL(2, 1.5)", "weibull 2 1.5"},
        {"UNIFORM(-1, 3)", "uniform -1 3"},
        {"RND(4) - 1", "uniform -1 3"},
        {"NORMALB(-1, 0.5, 0, 1)", "normb -1 0.5 0 1"},
        {"LOGNORMALB(10, 50, 31.1, 0.484)", "lognormb 10 50 31.1 0.484"},
        {"WEIBULLB(0.5, 3, 2, 1.5)", "weibullb 0.5 3 2 1.5"},
        {"WEIBULLB(-2, 3, 2, 1.5)", "weibullb 0 3 2 1.5"},
        {"LACIGRE(3, 200) / 1000", "lacigre 3 200"},
        {"LACIGRE1(3, 200) / 1000", "lacigre1 3 200"},
        {"LAIEEE(3, 200) / 1000", "laieee 3 200"},
        {"LOGNORMAL2(2, 150, 20, 61, 1.33, 33.3, 0.605)", "lognormal2 2 150 20 61 1.33 33.3 0.605"},
    };
    std::string input;
    for (const TLaw& l : laws) {
        // One line for each law: its name and parameters, a bar, then the 2000 draws. The answers
        // come back in the same order, which lets p[i] be matched with laws[i].
        input += std::string(l.law) + " |";
        for (double x : Draws(l.text, 2000)) {
            std::ostringstream s;
            s.precision(17);
            s << " " << x;
            input += s.str();
        }
        input += "\n";
    }
    const std::vector<double> p = Reference("ks", input);
    ASSERT_EQ(p.size(), std::size(laws));
    // The seed is fixed, so a law that passes here does so on every run with the same code and
    // library.
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_GT(p[i], 1e-3) << laws[i].text;
    // A law that is not the one drawn is told apart.
    EXPECT_LT(Reference("ks", "norm 2 0.6 |" + [] {
                  // The same draws are held against a deviation of 0.6 instead of 0.5, which shows
                  // that 2000 draws are enough to reject a wrong law.
                  std::string s;
                  for (double x : Draws("NORMAL(2, 0.5)", 2000))
                      s += " " + std::to_string(x);
                  return s;
              }() + "\n")
                  .at(0),
              1e-3);
}

TEST(RandomLaws, BoundsAndFixedPoints) {
    // With both limits equal the result is that limit times 1000.
    EXPECT_EQ(Draws("LAIEEE(31, 31)", 1).at(0), 31000);
    for (double x : Draws("LACIGRE(3, 200)", 1000)) {
        EXPECT_GE(x, 3000);
        EXPECT_LE(x, 200000);
    }
    // Starts above the upper bound of 2, so the first draw within bounds replaces it.
    double low = 10;
    for (double x : Draws("WEIBULLB(-1, 2, 1, 1.5)", 1000)) {
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 2);
        low = std::min(low, x);
    }
    EXPECT_LT(low, 0.05) << "from 0 up";
    std::set<double> seen;
    for (double x : Draws("UNIFORMI(1, 4)", 300))
        seen.insert(x);
    // The upper limit is left out: 1 to 4 gives 1, 2 and 3. With 300 draws, missing one of them is
    // next to impossible.
    EXPECT_EQ(seen, (std::set<double>{1, 2, 3}));
    // Limits in reverse order give the first one every time.
    EXPECT_EQ(Draws("UNIFORMI(5, 2)", 3), (std::vector<double>{5, 5, 5}));
}

TEST(RandomLaws, OneSeedGivesEqualRuns) {
    // Both calls build a new parser and owner, so equality shows that the draws depend on the seed
    // and on no state outside them.
    EXPECT_EQ(Draws("RANDOM + GAUSS(0) + LACIGRE(3, 200)", 50, 99), Draws("RANDOM + GAUSS(0) + LACIGRE(3, 200)", 50, 99));
    EXPECT_NE(Draws("RANDOM", 5, 1), Draws("RANDOM", 5, 2));
}

} // namespace simple_functions_test
