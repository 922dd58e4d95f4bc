#pragma once
// The one check that a built model's matrix stores or dissipates energy and
// never makes any: every entry finite, the matrix symmetric (the model
// reciprocal), no eigenvalue below zero beyond what rounding leaves. Each
// model's gate says what the matrix is and which data make it; this says
// what is wrong and where.
#include <vector>

namespace rz {

// Rounding leaves a semi-definite matrix's zero eigenvalues a few ulps
// either side, relative to its largest eigenvalue.
inline constexpr double kEnergySlack = 1e-9;

struct TEnergyFault {
    enum class Kind { None, NotFinite, NotSymmetric, Negative };
    Kind What = Kind::None;
    // The entry (from 1) not finite, or the upper-triangle one that differs
    // from its mirror: the first row by row.
    int Row = 0;
    int Column = 0;
    // The smallest eigenvalue of the symmetric part and the largest modulus
    // of its eigenvalues and entries, once every entry is finite and the
    // matrix symmetric.
    double Smallest = 0.0;
    double Largest = 0.0;
    explicit operator bool() const { return What != Kind::None; }
};

// The first fault of the n×n matrix `a` (row by row): symmetry is judged
// against `symmetry` times the largest entry, or not at all when `symmetry`
// is below 0 (the symmetric part is what stores the energy); an eigenvalue
// below -kEnergySlack times the largest is negative.
TEnergyFault EnergyFault(const std::vector<double>& a, int n, double symmetry);

} // namespace rz
