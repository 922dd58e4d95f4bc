/*
 * Computes the eigenvalues of a small real matrix's symmetric part by rotating its off-diagonal
 * elements away in repeated sweeps. Both public functions share that one routine: one reduces the
 * eigenvalues to their smallest value and largest modulus, the other also has the rotations
 * accumulated into eigenvectors. Values come out in diagonal order, unsorted.
 */
#include "numerics/SymmetricSpread.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rz {

namespace {

// Cyclic Jacobi rotations on the symmetric part: exact enough for the few
// rows a branch, a machine axis or a line section has, and free of any
// ordering assumption the matrix might break. The rotations are gathered
// into `v` when it is given.
std::vector<double> Jacobi(const std::vector<double>& in, int n, std::vector<double>* v) {
    const auto un = static_cast<std::size_t>(std::max(n, 0));
    std::vector<double> a(un * un);
    auto at = [&](std::size_t i, std::size_t j) -> double& { return a[i * un + j]; };
    // Averaging with the transpose gives the symmetric part: rows (1, 4) and (0, 1) become (1, 2)
    // and (2, 1), with eigenvalues -1 and 3. `in` must hold n·n values.
    for (std::size_t i = 0; i < un; ++i)
        for (std::size_t j = 0; j < un; ++j)
            at(i, j) = 0.5 * (in[i * un + j] + in[j * un + i]);
    if (v) {
        v->assign(un * un, 0.0);
        for (std::size_t i = 0; i < un; ++i)
            (*v)[i * un + i] = 1.0;
    }
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0, diag = 0.0;
        for (std::size_t i = 0; i < un; ++i) {
            diag += at(i, i) * at(i, i);
            for (std::size_t j = i + 1; j < un; ++j)
                off += at(i, j) * at(i, j);
        }
        // Both sums are of squares, so 1e-30 means off-diagonal elements about 1e-15 of the
        // diagonal.
        if (off <= 1e-30 * diag || off == 0.0)
            break;
        for (std::size_t p = 0; p < un; ++p)
            for (std::size_t q = p + 1; q < un; ++q) {
                if (at(p, q) == 0.0)
                    continue;
                const double theta = (at(q, q) - at(p, p)) / (2.0 * at(p, q));
                // The smaller root keeps the rotation within 45 degrees. Equal diagonal elements
                // give theta = 0, which must count as positive so that t is 1: rows (2, 1) and (1,
                // 2) then turn into the values 1 and 3.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (std::size_t k = 0; k < un; ++k) {
                    const double akp = at(k, p), akq = at(k, q);
                    at(k, p) = c * akp - s * akq;
                    at(k, q) = s * akp + c * akq;
                }
                // The rows must start from the columns just rotated; together the two passes keep
                // the matrix symmetric and its eigenvalues unchanged.
                for (std::size_t k = 0; k < un; ++k) {
                    const double apk = at(p, k), aqk = at(q, k);
                    at(p, k) = c * apk - s * aqk;
                    at(q, k) = s * apk + c * aqk;
                }
                if (v)
                    for (std::size_t k = 0; k < un; ++k) {
                        double& vp = (*v)[k * un + p];
                        double& vq = (*v)[k * un + q];
                        const double x = vp, y = vq;
                        vp = c * x - s * y;
                        vq = s * x + c * y;
                    }
            }
    }
    std::vector<double> values(un);
    for (std::size_t i = 0; i < un; ++i)
        values[i] = at(i, i);
    return values;
}

} // namespace

TSymmetricSpread SymmetricSpread(const std::vector<double>& in, int n) {
    const std::vector<double> values = Jacobi(in, n, nullptr);
    TSymmetricSpread r;
    // Seeded from an actual eigenvalue, since a start of 0 would hide that all of them are
    // positive.
    r.Smallest = values.empty() ? 0.0 : values[0];
    for (double x : values) {
        r.Smallest = std::min(r.Smallest, x);
        r.Largest = std::max(r.Largest, std::fabs(x));
    }
    return r;
}

TSymmetricEigen SymmetricEigen(const std::vector<double>& a, int n) {
    TSymmetricEigen r;
    r.Values = Jacobi(a, n, &r.Vectors);
    return r;
}

} // namespace rz
