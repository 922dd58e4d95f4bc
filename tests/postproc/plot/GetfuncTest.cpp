// The derived-curve request parser: order by column, blanking of adjacent
// calls, name variants, pairs, sums, limits and refusals.
#include "postproc/commands/PlotRoutines.h"
#include "postproc/plot/Getfunc.h"
#include "tests/postproc/commands/Harness.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace getfunc_test {

namespace {

using Curve = std::tuple<int, int, int>; // code, variable, second variable

// One row of the table: the request, the number of variables it may name and the outcome. The
// curves are listed in the order in which the calls stand in the line, and says is the complete
// console output, so an empty string also demands silence.
struct Case {
    const char* what;
    const char* line;
    int numvar;
    std::vector<Curve> curves;
    std::string says; // console text
    // Defaults to empty, so that only the sum row has to name its addends.
    std::vector<int> addends = {};
};

} // namespace

TEST(Getfunc, TableOfRequests)
{
    const std::string moreThan20 = " --- No more than 20 curves can be requested: 5 left out.\n";
    // Ten var and ten rms curves use up the 20 places, so the five int numbers of the 25-number
    // row are the ones left out.
    std::vector<Curve> first20;
    for (int k = 1; k <= 10; ++k)
        first20.emplace_back(0, k, 0);
    for (int k = 1; k <= 10; ++k)
        first20.emplace_back(1, k, 0);
    // A number above numvar is dropped silently, as 12 is with 10 variables, whereas a pair
    // without a valid second curve is refused with a message and later calls still count. A first
    // curve may be negative, a second may not. A sum is one curve that carries its first addend,
    // with the full list in SUMLIST.
    const Case cases[] = {
        {"rms before var", "#rms(1) var(1 2)", 10, {{1, 1, 0}, {0, 1, 0}, {0, 2, 0}}, ""},
        {"adjacent call loses its first letter", "#var(1)rms(2) int(3)", 10, {{0, 1, 0}, {2, 3, 0}}, ""},
        {"integral, integ, int", "#integral(3) integ(4) int(5)", 10, {{2, 3, 0}, {2, 4, 0}, {2, 5, 0}}, ""},
        {"der and i2t", "#i2t(2) der(1)", 10, {{4, 2, 0}, {3, 1, 0}}, ""},
        {"pow and power", "#pow(1 2) power(3 4)", 10, {{5, 1, 2}, {5, 3, 4}}, ""},
        {"egy and energy", "#egy(1 2) energy(3 4)", 10, {{6, 1, 2}, {6, 3, 4}}, ""},
        {"negative in pow", "#pow(-1 2)", 10, {{5, -1, 2}}, ""},
        {"der 3 12 with 10 variables", "#der(3 12)", 10, {{3, 3, 0}}, ""},
        {"numbers after the first 0 are not read", "#var(1 0 2)", 10, {{0, 1, 0}}, ""},
        {"no closing bracket", "#var(2) rms(1", 10, {{0, 2, 0}}, ""},
        {"no opening bracket", "#var 1 2)", 10, {{0, 1, 0}, {0, 2, 0}}, ""},
        {"sum", "#sum(1 2 -3)", 10, {{7, 1, 0}}, "", {1, 2, -3}},
        {"pow without a second variable", "#pow(3) var(1)", 10, {{0, 1, 0}},
         " --- POWER of curve 3 needs a second curve between 1 and 10: it is left out.\n"},
        {"egy with a negative second", "#egy(3 -4)", 10, {},
         " --- ENERGY of curve 3 needs a second curve between 1 and 10: it is left out.\n"},
        {"25 numbers", "#var(1 2 3 4 5 6 7 8 9 10) rms(1 2 3 4 5 6 7 8 9 10) int(1 2 3 4 5)", 10, first20,
         moreThan20},
        {"a bad number keeps the numbers before it", "#var(1 2e 4)", 10, {{0, 1, 0}},
         "Bad number, resend line\n>1 2e 4)\n"},
        {"nothing named", "#(1 2)", 10, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pptest::Harness h;
        pp::FuncRequest req;
        req.KPLOT[5] = 99; // left over from an earlier request
        const int n = pp::GETFUNC(h.con, c.line, req, c.numvar, 1);
        std::vector<Curve> got;
        // Just the first n entries belong to the result.
        for (int k = 0; k < n; ++k)
            got.emplace_back(req.KFUNC[static_cast<std::size_t>(k)], req.KPLOT[static_cast<std::size_t>(k)],
                             req.KPLOT2[static_cast<std::size_t>(k)]);
        EXPECT_EQ(got, c.curves);
        EXPECT_EQ(h.out.str(), c.says);
        EXPECT_EQ(req.SUMLIST[0], c.addends);
        // With five curves or fewer index 5 is not filled by the request, so a zero there shows
        // that the 99 was wiped.
        if (n <= 5) {
            EXPECT_EQ(req.KPLOT[5], 0); // cleared first
        }
    }
}

}  // namespace getfunc_test
