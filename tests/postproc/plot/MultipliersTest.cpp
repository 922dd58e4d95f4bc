// Multipliers, offsets, limits and the automatic multipliers with scripted
// answers: the values each answer leaves and the lines written.
#include "postproc/plot/Multipliers.h"
#include "tests/postproc/commands/Harness.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace multipliers_test {

namespace {

using Vec = std::array<double, 20>;

// Values in head go to the first slots and rest fills what remains: filled({5.0, -0.25}, 0.0)
// gives 5, -0.25 and eighteen zeros. The copy has no bound check, so head must hold at most 20
// values.
Vec filled(std::initializer_list<double> head, double rest)
{
    Vec v;
    v.fill(rest);
    std::copy(head.begin(), head.end(), v.begin());
    return v;
}

} // namespace

TEST(Multipliers, AnswersToFactorAndOffset)
{
    struct Case {
        const char* what;
        bool offsets;
        int ncurve;
        std::optional<std::string> answer; // nothing: end of input
        std::vector<double> expect;
        // FACTORS must leave 1 for a request and -1 for none. The offset rows carry -1 only to
        // fill the field, since the check skips them.
        int autoreq;
        int asked; // times the question was shown
    };
    // Once an answer is given, slots without a number fall back to 1 for multipliers and 0 for
    // offsets. Only the capitals AUTO count as a request, anywhere in the line; "Auto" is read as
    // an answer without numbers. In "4 1.2.3 5" reading stops at the bad number, so the 5 is lost
    // too.
    const std::vector<Case> cases = {
        {"2", false, 3, "2", {2, 1, 1}, -1, 1},
        {"0 3", false, 3, "0 3", {1, 3, 1}, -1, 1},
        {"Auto", false, 3, "Auto", {1, 1, 1}, -1, 1},
        {"AUTO", false, 3, "please AUTO", {1, 1, 1}, 1, 1},
        {"blank", false, 3, "   ", {7, 7, 7}, -1, 1},
        {"end of input", false, 3, std::nullopt, {7, 7, 7}, -1, 1},
        {"bad number", false, 3, "4 1.2.3 5", {4, 1, 1}, -1, 1},
        {"offset 5", true, 3, "5", {5, 0, 0}, -1, 1},
        {"offset blank", true, 3, "", {7, 7, 7}, -1, 1},
    };
    for (const Case& c : cases) {
        pptest::Harness h;
        if (c.answer)
            h.keys.push(*c.answer);
        // 7 is neither a default nor an answer in the table, so a slot still at 7 was not written.
        Vec v = filled({}, 7.0);
        // Starts at 0, a value no case expects, so both -1 and 1 prove that FACTORS set it.
        int autoreq = 0;
        if (c.offsets)
            pp::OFFSETS(h.con, v, c.ncurve, 0, 1);
        else
            pp::FACTORS(h.con, v, c.ncurve, autoreq, 0, 1);
        for (std::size_t k = 0; k < c.expect.size(); ++k)
            EXPECT_EQ(v[k], c.expect[k]) << c.what << " curve " << k + 1;
        // Index 3 is the first slot past the three curves of each case.
        EXPECT_EQ(v[3], 7.0) << c.what << ": only the request's curves change";
        if (!c.offsets) {
            EXPECT_EQ(autoreq, c.autoreq) << c.what;
        }
        EXPECT_EQ(h.count(c.offsets ? "NEW OFFSET " : "NEW MULTIPLIERS"), c.asked) << c.what;
    }
}

TEST(Multipliers, ListingLinesByCurveCount)
{
    struct Case {
        int ncurve;
        std::string listing;
    };
    const std::string one = "     1.0000E+00";
    const std::string five = one + one + one + one + one + "\n";
    // Five values fill a line. Six curves leave a short second line, ten end exactly on a full one
    // with no blank line after it, and zero curves still write one empty line.
    const std::vector<Case> cases = {
        {0, "FACTORS FOLLOWS\n\n"},
        {6, "FACTORS FOLLOWS\n" + five + one + "\n"},
        {10, "FACTORS FOLLOWS\n" + five + five},
    };
    for (const Case& c : cases) {
        pptest::Harness h;
        Vec v = filled({}, 1.0);
        int autoreq = 0;
        pp::FACTORS(h.con, v, c.ncurve, autoreq, 0, 1);
        EXPECT_EQ(h.out.str(), c.listing + "    NEW MULTIPLIERS [ <CR> to abort;  AUTO ] : ") << c.ncurve;
    }
    // Offsets are listed 16 columns wide, one more than the 15 of the multipliers, so the two
    // listings can't share an expected string.
    pptest::Harness h;
    Vec v = filled({5.0, -0.25}, 0.0);
    pp::OFFSETS(h.con, v, 2, 0, 1);
    EXPECT_EQ(h.out.str(), "VECTOR OF OFFSET FOLLOWS\n      5.0000E+00     -2.5000E-01\nNEW OFFSET ");
}

TEST(Multipliers, AutomaticMultipliers)
{
    struct Case {
        std::vector<double> cmin, cmax, expect;
    };
    // Each multiplier is the largest peak of all curves over the curve's own peak, taken by
    // absolute value. In the first case the peaks are 10 and 2, giving 1 and 5; in the second 6, 0
    // and 2, giving 1, 1 and 3.
    const std::vector<Case> cases = {
        {{-10, 0}, {5, 2}, {1, 5}},
        {{-3, 0, -1}, {6, 0, 2}, {1, 1, 3}}, // the zero curve keeps 1
        {{0, 0}, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        Vec cmin{}, cmax{}, fact = filled({}, 9.0);
        std::copy(c.cmin.begin(), c.cmin.end(), cmin.begin());
        std::copy(c.cmax.begin(), c.cmax.end(), cmax.begin());
        pp::AUTFACT(static_cast<int>(c.cmin.size()), cmin, cmax, fact);
        for (std::size_t k = 0; k < c.expect.size(); ++k)
            EXPECT_DOUBLE_EQ(fact[k], c.expect[k]);
        EXPECT_EQ(fact[c.expect.size()], 9.0);
    }
    // With a single curve the RESCALE reminder comes before the refusal; with two it follows the
    // list of multipliers.
    pptest::Harness h;
    pp::AUTLIST(h.con, 1, filled({1.0}, 1.0), 1);
    EXPECT_EQ(h.out.str(), "===  Remember that  \"RESCALE\"  will cancel the distorted scaling now in effect.\n"
                           " --- Reject request for automatic scaling of all curves for better visibility.\n"
                           "     The required minimum of two curves does not exist.\n");
    pptest::Harness two;
    pp::AUTLIST(two.con, 2, filled({1.0, 5.0}, 1.0), 1);
    EXPECT_EQ(two.out.str(), "   Vector of new (modified) multipliers follows :\n     1.0000E+00     5.0000E+00\n"
                             "===  Remember that  \"RESCALE\"  will cancel the distorted scaling now in effect.\n");
}

TEST(Multipliers, LimitsPerCurveWithABadPairAndTheEndOfInput)
{
    pptest::Harness h;
    h.keys.push("1 x");   // bad: asked again
    h.keys.push("-1, 2"); // curve 1
    // end of input: curve 2 keeps its pair
    Vec lo = filled({}, 0.0), hi = filled({0.0, 3.0}, 0.0);
    pp::LIMITS(h.con, lo, hi, 2, "linux", 0, 1);
    EXPECT_EQ(lo[0], -1.0);
    EXPECT_EQ(hi[0], 2.0);
    EXPECT_EQ(hi[1], 3.0);
    EXPECT_EQ(h.count("  --- Error in data. Resend line "), 1);
    // Three prompts: the bad pair, its repeat for curve 1, and curve 2, where the input ends.
    EXPECT_EQ(h.count("NEW LOWER, UPPER LIMITS"), 3);
    // The screen is cleared before the first listing and after each curve.
    EXPECT_EQ(h.programs.size(), 3u);
    EXPECT_NE(h.out.str().find("CURVE   1 LIMITS    -1.000000E+00    2.000000E+00\n"
                               "CURVE   2 LIMITS     0.000000E+00    3.000000E+00\n"),
              std::string::npos);
    // Without curves the screen is still cleared once, but no listing or question appears.
    pptest::Harness none;
    pp::LIMITS(none.con, lo, hi, 0, "linux", 0, 1);
    EXPECT_EQ(none.out.str(), "");
    EXPECT_EQ(none.programs.size(), 1u);
}

}  // namespace multipliers_test
