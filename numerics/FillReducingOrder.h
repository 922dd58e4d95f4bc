#pragma once
// A node numbering that keeps the fill of a sparse LU factorisation small
// while nodes stay in the order of their groups (the solver's node kinds).
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace rz {

// `links` are the off-diagonal entries of a structurally symmetric matrix of
// dimension n as pairs of node indices (either direction, repeats and self
// links allowed; pairs with an index outside 0 .. n − 1 are ignored).
// `groups` gives each node's group (empty: one group for all). The result
// lists the nodes by position: every node of a lower group comes before any
// node of a higher one, and inside a group the order is chosen by
// constrained minimum degree. Throws std::invalid_argument when `groups` is
// not empty and not n long.
std::vector<int32_t> FillReducingOrder(int32_t n, std::span<const std::pair<int32_t, int32_t>> links,
                                       std::span<const int32_t> groups = {});

} // namespace rz
