// Gaussian elimination with scaled partial pivoting for the filter synthesis:
// the rows are never moved, a row order stands in for the exchanges, and the
// multipliers stay in place of the eliminated elements.
#pragma once

#include <array>

namespace pp {

class Console;

constexpr int kGaussMax = 22;

// A(i, j) at a[i-1][j-1], rows of the synthesis' 22 x 22 array.
using GaussMatrix = std::array<std::array<double, kGaussMax>, kGaussMax>;
using GaussVector = std::array<double, kGaussMax>;

// The warnings one solve gave: code 1, a row of zeros; code 2, a column
// without a usable pivot or a zero last pivot.
struct GaussCodes {
    bool zeroRow = false;
    bool singular = false;
    std::array<int, kGaussMax> order{}; // final row order, 0-based rows
    bool any() const { return zeroRow || singular; }
};

// Solves the system of order n (1..22) into x; warnings go to the screen by
// SING and the solve goes on, so x may hold infinite or undefined values.
GaussCodes GAUSS(Console& con, int n, const GaussMatrix& a, const GaussVector& b, GaussVector& x);

// The solver's screen line for a code.
void SING(Console& con, int code);

} // namespace pp
