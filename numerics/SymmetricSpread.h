#pragma once
// Eigenvalues (and vectors) of a small real symmetric matrix: the checks
// that a made model stores and dissipates energy and never makes any, and
// the real modal transformations of lossless line parameters.
#include <vector>

namespace rz {

// The smallest eigenvalue of the symmetric part of a real n×n matrix given
// row by row, and the largest modulus of its eigenvalues.
struct TSymmetricSpread {
    double Smallest = 0.0;
    double Largest = 0.0;
};
TSymmetricSpread SymmetricSpread(const std::vector<double>& a, int n);

// The eigenvalues of the symmetric part of a real n×n matrix (row by row)
// and an orthonormal set of eigenvectors: Vectors[i·n + k] is component i
// of the vector of Values[k].
struct TSymmetricEigen {
    std::vector<double> Values;
    std::vector<double> Vectors;
};
TSymmetricEigen SymmetricEigen(const std::vector<double>& a, int n);

} // namespace rz
