// The fill-reducing node order: a permutation that keeps groups in order and
// reduces the fill of the sparse factorisation.
#include "numerics/FillReducingOrder.h"
#include "numerics/SparseMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace fill_reducing_order_test {

using namespace rz;

namespace {

using Links = std::vector<std::pair<int32_t, int32_t>>;

// Takes the order by value because it sorts it. A missing, repeated or out-of-range id, or a wrong
// length, makes the sorted list differ from 0 to n - 1.
bool isPermutation(std::vector<int32_t> order, int32_t n) {
    std::sort(order.begin(), order.end());
    std::vector<int32_t> ids(static_cast<size_t>(n));
    std::iota(ids.begin(), ids.end(), 0);
    return order == ids;
}

// Factor entries of the nodal matrix of `links` numbered by `order`.
int64_t factorEntries(int32_t n, const Links& links, const std::vector<int32_t>& order) {
    // Inverts the order: order[p] is the node at position p, pos[node] is its position. The order
    // {2, 0, 1} gives pos {1, 2, 0}.
    std::vector<int32_t> pos(static_cast<size_t>(n));
    for (int32_t p = 0; p < n; ++p)
        pos[order[p]] = p;
    TSparseMatrix m(n, n, 20 * n, nullptr);
    for (auto [a, b] : links) {
        m.Add(pos[a], pos[a], 1.0);
        m.Add(pos[b], pos[b], 1.0);
        m.Add(pos[a], pos[b], -1.0);
        m.Add(pos[b], pos[a], -1.0);
    }
    // Without this term every row of link stamps sums to zero and the matrix is singular.
    for (int32_t i = 0; i < n; ++i)
        m.Add(i, i, 0.01);
    // The right-hand side stays zero and x is not read; Solve is called for the factors it leaves
    // behind.
    TVector b(n, false), x;
    m.Solve(b, x, 0);
    return m.FactorEntries();
}

} // namespace

TEST(FillReducingOrder, HubGoesLastUnlessItsGroupComesFirst) {
    // A star: numbering the hub first fills the whole matrix.
    Links star;
    for (int32_t i = 1; i < 8; ++i)
        star.emplace_back(0, i);
    // Neither of these two links may change the outcome: the result still holds just the ids 0 to
    // 7.
    star.emplace_back(3, 3);   // self link
    star.emplace_back(2, 99);  // outside the matrix
    const std::vector<int32_t> free = FillReducingOrder(8, star);
    ASSERT_TRUE(isPermutation(free, 8));
    // A leaf touches only the hub, so taking leaves first adds no entries, while taking the hub
    // first would couple all seven leaves.
    EXPECT_EQ(free.back(), 0);

    // Group 5 sorts before group 9, so the hub must come first here although that costs the most
    // fill.
    const std::vector<int32_t> groups{5, 9, 9, 9, 9, 9, 9, 9};
    const std::vector<int32_t> grouped = FillReducingOrder(8, star, groups);
    ASSERT_TRUE(isPermutation(grouped, 8));
    EXPECT_EQ(grouped.front(), 0);

    // Two group numbers for eight nodes are refused; no nodes at all give an empty order.
    EXPECT_THROW(FillReducingOrder(8, star, std::vector<int32_t>{1, 2}), std::invalid_argument);
    EXPECT_TRUE(FillReducingOrder(0, {}).empty());
}

TEST(FillReducingOrder, GroupsStayInOrderAndFillDrops) {
    // A 30 × 30 grid whose nodes fall in three groups by a stripe pattern.
    const int32_t side = 30, n = side * side;
    Links grid;
    std::vector<int32_t> groups(static_cast<size_t>(n));
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) {
            const int32_t i = r * side + c;
            // Columns 0 to 2 get group 0, 3 to 5 get 10, 6 to 8 get 20, and column 9 starts again
            // at 0, so each group is scattered over the grid.
            groups[i] = (c / 3) % 3 * 10;
            if (c + 1 < side)
                grid.emplace_back(i, i + 1);
            if (r + 1 < side)
                grid.emplace_back(i + side, i);
        }
    const std::vector<int32_t> order = FillReducingOrder(n, grid, groups);
    ASSERT_TRUE(isPermutation(order, n));
    for (int32_t p = 1; p < n; ++p)
        ASSERT_LE(groups[order[p - 1]], groups[order[p]]) << "position " << p;

    std::vector<int32_t> natural(static_cast<size_t>(n)), byGroup;
    std::iota(natural.begin(), natural.end(), 0);
    byGroup = natural;
    // The stable sort keeps the natural order inside each group, which gives a baseline under the
    // same group rule but with no attempt to save fill.
    std::stable_sort(byGroup.begin(), byGroup.end(), [&](int32_t a, int32_t b) { return groups[a] < groups[b]; });
    const int64_t plain = factorEntries(n, grid, natural);
    EXPECT_LT(factorEntries(n, grid, order), factorEntries(n, grid, byGroup));
    // With no groups to respect, the order must need less than half the factor entries of the
    // natural numbering.
    EXPECT_LT(factorEntries(n, grid, FillReducingOrder(n, grid)), plain / 2);
}

}  // namespace fill_reducing_order_test
