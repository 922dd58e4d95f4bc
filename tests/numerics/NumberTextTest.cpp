#include "numerics/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace number_text_test {

using rz::numtext::General15;

namespace {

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

} // namespace

}  // namespace number_text_test
