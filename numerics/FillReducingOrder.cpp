// Constrained minimum degree through CAMD; only the order comes from there.
#include "numerics/FillReducingOrder.h"

#include <suitesparse/camd.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace rz {

std::vector<int32_t> FillReducingOrder(int32_t n, std::span<const std::pair<int32_t, int32_t>> links,
                                       std::span<const int32_t> groups) {
    n = std::max(n, 0);
    if (!groups.empty() && groups.size() != static_cast<size_t>(n))
        throw std::invalid_argument("FillReducingOrder: one group per node is needed");

    // Group values become ranks 0 .. g − 1, as the constraint sets must be.
    std::vector<int> rank(static_cast<size_t>(n), 0);
    if (!groups.empty()) {
        std::vector<int32_t> values(groups.begin(), groups.end());
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (int32_t i = 0; i < n; ++i)
            rank[i] = static_cast<int>(std::lower_bound(values.begin(), values.end(), groups[i]) - values.begin());
    }

    // Both directions of every link, in sorted columns without repeats.
    std::vector<int> count(static_cast<size_t>(n) + 1, 0);
    auto valid = [n](std::pair<int32_t, int32_t> l) {
        return l.first != l.second && l.first >= 0 && l.second >= 0 && l.first < n && l.second < n;
    };
    for (const auto& l : links)
        if (valid(l)) {
            ++count[l.first + 1];
            ++count[l.second + 1];
        }
    std::partial_sum(count.begin(), count.end(), count.begin());
    std::vector<int> rows(static_cast<size_t>(count[n]));
    std::vector<int> fillAt(count.begin(), count.end() - 1);
    for (const auto& l : links)
        if (valid(l)) {
            rows[fillAt[l.first]++] = l.second;
            rows[fillAt[l.second]++] = l.first;
        }
    std::vector<int> colStart(static_cast<size_t>(n) + 1, 0);
    int used = 0;
    for (int32_t c = 0; c < n; ++c) {
        auto first = rows.begin() + count[c];
        auto last = rows.begin() + count[c + 1];
        std::sort(first, last);
        last = std::unique(first, last);
        colStart[c] = used;
        for (auto it = first; it != last; ++it)
            rows[used++] = *it;
    }
    colStart[n] = used;

    std::vector<int> perm(static_cast<size_t>(n));
    const int status = camd_order(n, colStart.data(), rows.data(), perm.data(), nullptr, nullptr, rank.data());
    if (status != CAMD_OK && status != CAMD_OK_BUT_JUMBLED)
        std::iota(perm.begin(), perm.end(), 0); // no memory: the plain order, still sorted by group below

    // Rows the ordering sets aside as dense must not leave their group either.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return rank[a] < rank[b]; });
    return {perm.begin(), perm.end()};
}

} // namespace rz
