/*
 * Tests a square matrix stored row by row in three stages and returns at the first fault: finite
 * entries, then differences between mirrored entries, then the smallest eigenvalue from
 * SymmetricSpread. The finite scan has to come first, since a NaN makes the later comparisons
 * false and would slip through them. It also collects the largest modulus, which enters both later
 * tolerances.
 */
#include "numerics/EnergyCheck.h"

#include "numerics/SymmetricSpread.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rz {

TEnergyFault EnergyFault(const std::vector<double>& a, int n, double symmetry)
{
    TEnergyFault f;
    const auto un = static_cast<std::size_t>(std::max(n, 0));
    double largest = 0.0;
    for (std::size_t i = 0; i < un; ++i)
        for (std::size_t j = 0; j < un; ++j) {
            const double v = a[i * un + j];
            if (!std::isfinite(v)) {
                f.What = TEnergyFault::Kind::NotFinite;
                f.Row = int(i) + 1;
                f.Column = int(j) + 1;
                return f;
            }
            largest = std::max(largest, std::fabs(v));
        }
    if (symmetry >= 0)
        for (std::size_t i = 0; i < un; ++i)
            for (std::size_t j = i + 1; j < un; ++j)
                if (std::fabs(a[i * un + j] - a[j * un + i]) > symmetry * largest) {
                    f.What = TEnergyFault::Kind::NotSymmetric;
                    f.Row = int(i) + 1;
                    f.Column = int(j) + 1;
                    return f;
                }
    const TSymmetricSpread spread = SymmetricSpread(a, n);
    f.Smallest = spread.Smallest;
    f.Largest = std::max(spread.Largest, largest);
    // With Largest at 100 the limit is -1e-7, so a smallest eigenvalue of -1e-8 still counts as
    // rounding.
    if (f.Smallest < -kEnergySlack * f.Largest)
        f.What = TEnergyFault::Kind::Negative;
    return f;
}

} // namespace rz
