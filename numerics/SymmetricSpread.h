#pragma once
// The extreme eigenvalues of a small real symmetric matrix, for the checks
// that a made model stores and dissipates energy and never makes any.
#include <vector>

namespace rz {

// The smallest eigenvalue of the symmetric part of a real n×n matrix given
// row by row, and the largest modulus of its eigenvalues.
struct TSymmetricSpread {
    double Smallest = 0.0;
    double Largest = 0.0;
};
TSymmetricSpread SymmetricSpread(const std::vector<double>& a, int n);

} // namespace rz
