/*
 * Runs EnergyFault over small square matrices given as flat row-major arrays, then reads the
 * eigenvalue range of a negative one.
 */
#include "numerics/EnergyCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using rz::EnergyFault;
using rz::TEnergyFault;

// The first fault of each kind, where it lies, and the eigenvalues a
// negative matrix is judged by: [[1, 2], [2, 1]] has -1 and 3.
TEST(EnergyCheck, NamesTheFirstFaultAndWhere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> a;
        // A negative tolerance skips the symmetry test: the same 1e-6 gap between mirrored
        // elements is a fault at 1e-9 and none at -1.
        double symmetry;
        TEnergyFault::Kind what;
        // Places count from 1, so 0, 0 means no place: the NaN at flat index 5 of the 3 × 3 case
        // is row 2, column 3, met before the infinity at index 7.
        int row, column;
    } cases[] = {
        {"semi-definite", {1, 1, 1, 1}, 1e-9, TEnergyFault::Kind::None, 0, 0},
        {"rounding below zero", {1, 1, 1, 1 - 1e-12}, 1e-9, TEnergyFault::Kind::None, 0, 0},
        {"not finite, row by row", {1, 0, 0, 0, 1, nan, 0, INFINITY, 1}, 1e-9, TEnergyFault::Kind::NotFinite, 2, 3},
        {"not symmetric", {4, 1, 0, 1 + 1e-6, 4, 0, 0, 0, 4}, 1e-9, TEnergyFault::Kind::NotSymmetric, 1, 2},
        {"asymmetry left to the caller", {4, 1, 1 + 1e-6, 4}, -1, TEnergyFault::Kind::None, 0, 0},
        {"negative", {1, 2, 2, 1}, 1e-9, TEnergyFault::Kind::Negative, 0, 0},
    };
    for (const Case& c : cases) {
        // The order is the root of the element count, rounded before the cast: 9 values give 3.
        const TEnergyFault f = EnergyFault(c.a, int(std::lround(std::sqrt(double(c.a.size())))), c.symmetry);
        EXPECT_EQ(f.What, c.what) << c.name;
        EXPECT_EQ(f.Row, c.row) << c.name;
        EXPECT_EQ(f.Column, c.column) << c.name;
        EXPECT_EQ(bool(f), c.what != TEnergyFault::Kind::None) << c.name;
    }
    const TEnergyFault f = EnergyFault({1, 2, 2, 1}, 2, 1e-9);
    EXPECT_NEAR(f.Smallest, -1, 1e-12);
    EXPECT_NEAR(f.Largest, 3, 1e-12);
}
