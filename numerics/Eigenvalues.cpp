// Eigenvalue routines: the classic balance / Hessenberg / shifted QR road,
// 0-based, with the deviations the callers rely on (normalisation, the
// complex-pair vector whose last component is real, the treatment of equal
// eigenvalues).
#include "numerics/Eigenvalues.h"

#include <algorithm>
#include <cmath>

namespace rz::eigen {
namespace {

constexpr double kEps = 2.22e-16;

// Magnitude of a with the sign of b; a zero b counts as positive, so a result is never zeroed by
// it.
double sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// ---------------------------------------------------------------- balancing

// Exchanges rows and columns j and m (j != m) the way the permutation search
// needs it: columns over rows 0..high, rows over columns low..n-1.
template <typename Swap>
void exchange(int32_t n, int32_t j, int32_t m, int32_t low, int32_t high, Swap&& swapElems) {
    // Elements outside these ranges are zeros already established by the search, so they need no
    // exchange.
    for (int32_t i = 0; i <= high; ++i)
        swapElems(i, j, i, m);
    for (int32_t i = low; i < n; ++i)
        swapElems(j, i, m, i);
}

// Shared permutation and scaling search; `absAt` gives the magnitude used by
// the zero tests and sums, `swapElems` exchanges two elements, `scaleRowCol`
// applies an accepted factor. `skipZeroSums` is the complex variant's skip of
// a row or column with nothing off the diagonal (also a guard against an
// endless loop on underflow, so the real variant uses it too).
template <typename AbsAt, typename SwapElems, typename ScaleRowCol>
void balanceCore(int32_t n, Real_Vector& scale, int32_t& low, int32_t& high, AbsAt&& absAt, SwapElems&& swapElems,
                 ScaleRowCol&& scaleRowCol) {
    scale.assign(static_cast<size_t>(n), 0.0);
    int32_t k = 0;
    int32_t l = n - 1;
    // Rows isolated at the bottom.
    bool found = true;
    // Row j is isolated when its elements in columns 0..l are zero except on the diagonal, which
    // is then an eigenvalue. It is moved to position l and the active block shrinks. The exchange
    // puts another row at j, and a smaller l can isolate rows that failed before, so passes repeat
    // until one finds nothing.
    while (found && l >= 0) {
        found = false;
        for (int32_t j = l; j >= 0 && l >= 0; --j) {
            bool isolated = true;
            for (int32_t i = 0; i <= l && isolated; ++i)
                if (i != j && absAt(j, i) != 0.0)
                    isolated = false;
            if (!isolated)
                continue;
            // The exchange partner is stored as a double in the slot of the position just fixed;
            // balBack rounds it back to an index.
            scale[l] = j;
            if (j != l)
                exchange(n, j, l, k, l, swapElems);
            --l;
            found = true;
        }
    }
    // Columns isolated at the top.
    found = l >= 0;
    while (found) {
        found = false;
        for (int32_t j = k; j <= l; ++j) {
            bool isolated = true;
            for (int32_t i = k; i <= l && isolated; ++i)
                if (i != j && absAt(i, j) != 0.0)
                    isolated = false;
            if (!isolated)
                continue;
            scale[k] = j;
            if (j != k)
                exchange(n, j, k, k, l, swapElems);
            ++k;
            found = true;
        }
    }
    // From here on scale has two meanings: exchange partners outside low..high and scaling
    // factors, starting at 1, inside it.
    low = k;
    high = l;
    for (int32_t i = k; i <= l; ++i)
        scale[i] = 1.0;
    constexpr double radix = 2.0;
    constexpr double b2 = radix * radix;
    bool noconv = true;
    while (noconv) {
        noconv = false;
        for (int32_t i = k; i <= l; ++i) {
            double c = 0.0;
            double r = 0.0;
            for (int32_t j = k; j <= l; ++j) {
                if (j == i)
                    continue;
                c += absAt(j, i);
                r += absAt(i, j);
            }
            if (c == 0.0 || r == 0.0)
                continue;
            // Looks for a power of two f that brings column sum c and row sum r together. Scaling
            // the column by f and the row by 1/f changes c/r by f squared, hence the factor 4.
            // With c = 1 and r = 16, f grows to 4 while c reaches 16; applied, both real sums
            // become 4.
            double g = r / radix;
            double f = 1.0;
            const double s = c + r;
            while (c < g) {
                f *= radix;
                c *= b2;
            }
            g = r * radix;
            while (c >= g) {
                f /= radix;
                c /= b2;
            }
            // A factor is accepted only if it cuts the sum by more than 5 percent. In the example
            // (16 + 16)/4 = 8 is well below 0.95 * 17. Without this margin the passes could go on
            // for negligible gains.
            if ((c + r) / f < 0.95 * s) {
                scale[i] *= f;
                noconv = true;
                scaleRowCol(i, 1.0 / f, f, k, l);
            }
        }
    }
}

// Row i is multiplied by g = 1/f and column i by f, which is a similarity transformation, so the
// eigenvalues stay the same and only the vectors need balBack. Powers of two leave the mantissas
// unrounded.
void balance(int32_t n, Square_Matrix& a, Real_Vector& scale, int32_t& low, int32_t& high) {
    balanceCore(
        n, scale, low, high, [&](int32_t r, int32_t c) { return std::fabs(a[r][c]); },
        [&](int32_t r1, int32_t c1, int32_t r2, int32_t c2) { std::swap(a[r1][c1], a[r2][c2]); },
        [&](int32_t i, double g, double f, int32_t k, int32_t l) {
            for (int32_t j = k; j < n; ++j)
                a[i][j] *= g;
            for (int32_t j = 0; j <= l; ++j)
                a[j][i] *= f;
        });
}

void complexBalance(int32_t n, Square_Matrix& ar, Square_Matrix& ai, Real_Vector& scale, int32_t& low,
                    int32_t& high) {
    // The sum of the absolute parts stands in for the true magnitude. It is zero exactly when both
    // parts are zero, which is all that the isolation test needs, and it saves a square root.
    balanceCore(
        n, scale, low, high, [&](int32_t r, int32_t c) { return std::fabs(ar[r][c]) + std::fabs(ai[r][c]); },
        [&](int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
            std::swap(ar[r1][c1], ar[r2][c2]);
            std::swap(ai[r1][c1], ai[r2][c2]);
        },
        [&](int32_t i, double g, double f, int32_t k, int32_t l) {
            for (int32_t j = k; j < n; ++j) {
                ar[i][j] *= g;
                ai[i][j] *= g;
            }
            for (int32_t j = 0; j <= l; ++j) {
                ar[j][i] *= f;
                ai[j][i] *= f;
            }
        });
}

// Undoes balancing on eigenvector rows: scaling inside low..high, then the
// recorded exchanges outside it.
void balBack(int32_t n, int32_t low, int32_t high, const Real_Vector& scale, Square_Matrix& zr, Square_Matrix* zi) {
    // A block of one element has the factor 1, so there is nothing to scale.
    if (high > low) {
        for (int32_t i = low; i <= high; ++i) {
            const double s = scale[i];
            for (int32_t j = 0; j < n; ++j) {
                zr[i][j] *= s;
                if (zi)
                    (*zi)[i][j] *= s;
            }
        }
    }
    auto swapRows = [&](int32_t i) {
        const auto k = static_cast<int32_t>(std::lround(scale[i]));
        if (k == i || k < 0 || k >= n)
            return;
        std::swap(zr[i], zr[k]);
        if (zi)
            std::swap((*zi)[i], (*zi)[k]);
    };
    // The exchanges are undone in reverse order of their making. The search fixed rows from n - 1
    // down to high + 1 and then columns from 0 up to low - 1, so the columns come first here, from
    // low - 1 downwards, and the rows last, from high + 1 upwards.
    for (int32_t i = low - 1; i >= 0; --i)
        swapRows(i);
    for (int32_t i = high + 1; i < n; ++i)
        swapRows(i);
}

// ------------------------------------------------------- Hessenberg forms

void elmhes(int32_t n, int32_t low, int32_t high, Square_Matrix& a, Integer_Vector& perm) {
    // Reduces the block by elimination with row exchanges. perm[m] records the row exchanged with
    // m, and the multipliers stay where they produced zeros, below the subdiagonal, for elmtrans.
    perm.assign(static_cast<size_t>(n), 0);
    for (int32_t m = low + 1; m < high; ++m) {
        double x = 0.0;
        int32_t i = m;
        // Choosing the largest element as pivot keeps every multiplier y at magnitude 1 or less.
        for (int32_t j = m; j <= high; ++j)
            if (std::fabs(a[j][m - 1]) > std::fabs(x)) {
                x = a[j][m - 1];
                i = j;
            }
        perm[m] = i;
        if (i != m) {
            for (int32_t j = m - 1; j < n; ++j)
                std::swap(a[i][j], a[m][j]);
            // The row exchange must be matched by the same column exchange, otherwise the
            // eigenvalues would change.
            for (int32_t j = 0; j <= high; ++j)
                std::swap(a[j][i], a[j][m]);
        }
        if (x == 0.0)
            continue;
        for (i = m + 1; i <= high; ++i) {
            double y = a[i][m - 1];
            if (y == 0.0)
                continue;
            y /= x;
            a[i][m - 1] = y;
            // Subtracts y times row m from row i, then adds y times column i to column m. The
            // second step is the inverse operation from the right and completes the similarity
            // transformation.
            for (int32_t j = m; j < n; ++j)
                a[i][j] -= y * a[m][j];
            for (int32_t j = 0; j <= high; ++j)
                a[j][m] += y * a[j][i];
        }
    }
}

// Builds the matrix of all elmhes steps in z, starting from the identity and taking the last
// elimination first. It has to run before hqr2, which clears the stored multipliers.
void elmtrans(int32_t n, int32_t low, int32_t high, const Square_Matrix& a, const Integer_Vector& perm,
              Square_Matrix& z) {
    for (int32_t i = 0; i < n; ++i) {
        std::fill(z[i].begin(), z[i].begin() + n, 0.0);
        z[i][i] = 1.0;
    }
    for (int32_t mp = high - 1; mp > low; --mp) {
        for (int32_t i = mp + 1; i <= high; ++i)
            z[i][mp] = a[i][mp - 1];
        const int32_t i = perm[mp];
        if (i == mp)
            continue;
        // Undoes the exchange recorded for this step: row i's part moves to row mp, and row i
        // becomes a unit row with its 1 in column mp.
        for (int32_t j = mp; j <= high; ++j) {
            z[mp][j] = z[i][j];
            z[i][j] = 0.0;
        }
        z[i][mp] = 1.0;
    }
}

// Householder reduction. The skip test is relative to the block's largest
// element: an absolute threshold would leave every column of a matrix with
// small entries (per-metre line parameters) untransformed and so return its
// diagonal as eigenvalues.
void orthes(int32_t n, int32_t low, int32_t high, Square_Matrix& a, Real_Vector& d) {
    d.assign(static_cast<size_t>(n), 0.0);
    double amax = 0.0;
    for (int32_t i = low; i <= high; ++i)
        for (int32_t j = low; j <= high; ++j)
            amax = std::max(amax, std::fabs(a[i][j]));
    // Compared with s, a sum of squares, so it limits the column's length to roughly 1.5e-8 of the
    // largest element. The test below uses <=, so an all-zero block is skipped too and h is never
    // formed as zero.
    const double tiny = kEps * amax * amax;
    for (int32_t m = low + 1; m < high; ++m) {
        double s = 0.0;
        for (int32_t j = high; j >= m; --j) {
            d[j] = a[j][m - 1];
            s += d[j] * d[j];
        }
        if (s <= tiny) {
            // The zero subdiagonal element doubles as a mark: orttrans takes it to mean that this
            // column has no reflector.
            d[m] = 0.0;
            a[m][m - 1] = 0.0;
            continue;
        }
        // g gets the sign opposite to d[m], so the subtraction below adds magnitudes and loses no
        // digits. For the column (3, 4): s = 25, g = -5, h = 25 + 15 = 40, and the reflector is
        // (8, 4), with h half its squared length.
        const double g = d[m] >= 0.0 ? -std::sqrt(s) : std::sqrt(s);
        const double h = s - d[m] * g;
        d[m] -= g;
        // The reflection is applied from the left here and from the right below, which together
        // keep the eigenvalues. Column m - 1 is left out, so its elements below row m still hold
        // the reflector's tail for orttrans; the first component survives only in d[m].
        for (int32_t j = m; j < n; ++j) {
            double f = 0.0;
            for (int32_t i = high; i >= m; --i)
                f += d[i] * a[i][j];
            f /= h;
            for (int32_t i = m; i <= high; ++i)
                a[i][j] -= f * d[i];
        }
        for (int32_t i = 0; i <= high; ++i) {
            double f = 0.0;
            for (int32_t j = high; j >= m; --j)
                f += d[j] * a[i][j];
            f /= h;
            for (int32_t j = m; j <= high; ++j)
                a[i][j] -= f * d[j];
        }
        a[m][m - 1] = g;
    }
}

// Multiplies the reflectors of orthes into z, last one first, so that each step touches only the
// block mp..high. Needs a and d exactly as orthes left them, hence before hqr2.
void orttrans(int32_t n, int32_t low, int32_t high, const Square_Matrix& a, Real_Vector& d, Square_Matrix& z) {
    for (int32_t i = 0; i < n; ++i) {
        std::fill(z[i].begin(), z[i].begin() + n, 0.0);
        z[i][i] = 1.0;
    }
    for (int32_t mp = high - 1; mp > low; --mp) {
        if (a[mp][mp - 1] == 0.0)
            continue;
        // The tail of the reflector is fetched into d. This overwrites d entries above mp, whose
        // own steps are already done, while d[mp] still holds the saved first component.
        for (int32_t i = mp + 1; i <= high; ++i)
            d[i] = a[i][mp - 1];
        // This product equals minus the h of orthes, which is why the update below adds instead of
        // subtracting. For the column (3, 4) it is -5 * 8 = -40.
        const double scalar = a[mp][mp - 1] * d[mp];
        for (int32_t j = mp; j <= high; ++j) {
            double g = 0.0;
            for (int32_t i = mp; i <= high; ++i)
                g += d[i] * z[i][j];
            g /= scalar;
            for (int32_t i = mp; i <= high; ++i)
                z[i][j] += g * d[i];
        }
    }
}

// ---------------------------------------------------------- real QR

int32_t hqr2(bool vec, int32_t n, int32_t low, int32_t high, Square_Matrix& h, Real_Vector& wr, Real_Vector& wi,
             Integer_Vector& cnt, Square_Matrix& z) {
    // Shifted QR on the Hessenberg block, taking eigenvalues off its lower end one or two at a
    // time. Returns 0, or the row at which it gave up; that is never 0, since a block that still
    // iterates has at least three rows. Outside the block the diagonal already holds the
    // eigenvalues.
    for (int32_t i = 0; i < n; ++i)
        if (i < low || i > high) {
            wr[i] = h[i][i];
            wi[i] = 0.0;
            cnt[i] = 0;
        }
    int32_t en = high;
    // Sum of the exceptional shifts taken off the diagonal so far. It has to be added back to
    // every eigenvalue found afterwards.
    double t = 0.0;
    double p = 0.0, q = 0.0, r = 0.0, s = 0.0, w = 0.0, x = 0.0, y = 0.0, zz = 0.0;
    while (en >= low) {
        int32_t its = 0;
        const int32_t na = en - 1;
        const int32_t enm2 = na - 1;
        for (;;) {
            // Searches upwards for a subdiagonal element that is negligible beside its two
            // diagonal neighbours. The active block is l..en; l == en means one root is isolated,
            // l == na means two.
            int32_t l = en;
            for (; l > low; --l)
                if (std::fabs(h[l][l - 1]) <= kEps * (std::fabs(h[l - 1][l - 1]) + std::fabs(h[l][l])))
                    break;
            x = h[en][en];
            if (l == en) {
                h[en][en] = x + t;
                wr[en] = x + t;
                wi[en] = 0.0;
                cnt[en] = its;
                en = na;
                break;
            }
            y = h[na][na];
            w = h[en][na] * h[na][en];
            if (l == na) {
                // Roots of the trailing 2x2 block. For rows (4, 2) and (1, 3): x = 3, y = 4, w =
                // 2, so p = 0.5, q = 2.25 and zz = 1.5. A negative q means a complex pair.
                p = (y - x) * 0.5;
                q = p * p + w;
                zz = std::sqrt(std::fabs(q));
                // The diagonal gets the accumulated shift back, because hqrVec later reads it as
                // part of the final triangular form.
                h[en][en] = x + t;
                x = h[en][en];
                h[na][na] = y + t;
                // A root pair found together is marked by a negative count on its second member.
                cnt[en] = -its;
                cnt[na] = its;
                if (q >= 0.0) {
                    // p and the root are added with equal signs to avoid cancellation, and the
                    // other eigenvalue comes from the product w. In the example zz = 0.5 + 1.5 =
                    // 2, which gives 3 + 2 = 5 and 3 - 2/2 = 2.
                    zz = p + sign(zz, p);
                    wr[na] = x + zz;
                    wr[en] = zz != 0.0 ? x - w / zz : wr[na];
                    wi[na] = 0.0;
                    wi[en] = 0.0;
                    if (vec) {
                        // For real roots a plane rotation makes the 2x2 block triangular, as the
                        // back substitution expects. The rows, the columns and z all take the same
                        // rotation.
                        x = h[en][na];
                        r = std::sqrt(x * x + zz * zz);
                        p = x / r;
                        q = zz / r;
                        for (int32_t j = na; j < n; ++j) {
                            zz = h[na][j];
                            h[na][j] = q * zz + p * h[en][j];
                            h[en][j] = q * h[en][j] - p * zz;
                        }
                        for (int32_t i = 0; i <= en; ++i) {
                            zz = h[i][na];
                            h[i][na] = q * zz + p * h[i][en];
                            h[i][en] = q * h[i][en] - p * zz;
                        }
                        for (int32_t i = low; i <= high; ++i) {
                            zz = z[i][na];
                            z[i][na] = q * zz + p * z[i][en];
                            z[i][en] = q * z[i][en] - p * zz;
                        }
                    }
                } else {
                    // The member with the positive imaginary part always comes first; hqrVec and
                    // normalizeEigenvectors depend on this order.
                    wr[na] = x + p;
                    wr[en] = x + p;
                    wi[na] = zz;
                    wi[en] = -zz;
                }
                en = enm2;
                break;
            }
            // Gives up on this eigenvalue after 50 sweeps. The ones already taken off below en
            // remain in wr and wi.
            if (its == 50) {
                cnt[en] = 51;
                return en;
            }
            // Every tenth sweep replaces the normal shift, to break a cycle that does not
            // converge. The diagonal is moved by x, and t remembers the amount.
            if (its > 0 && its % 10 == 0) {
                t += x;
                for (int32_t i = low; i <= en; ++i)
                    h[i][i] -= x;
                s = std::fabs(h[en][na]) + std::fabs(h[na][enm2]);
                x = y = 0.75 * s;
                w = -0.4375 * s * s;
            }
            ++its;
            // Looks upwards for a row m where the sweep can start because two successive
            // subdiagonal elements are small together. p, q and r are the first column of the
            // double-shift product, so a complex pair of shifts can be used in real arithmetic;
            // dividing by s only guards their range.
            int32_t m = enm2;
            for (; m >= l; --m) {
                zz = h[m][m];
                r = x - zz;
                s = y - zz;
                p = (r * s - w) / h[m + 1][m] + h[m][m + 1];
                q = h[m + 1][m + 1] - zz - r - s;
                r = h[m + 2][m + 1];
                s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p /= s;
                q /= s;
                r /= s;
                if (m == l)
                    break;
                if (std::fabs(h[m][m - 1]) * (std::fabs(q) + std::fabs(r))
                    <= kEps * std::fabs(p) * (std::fabs(h[m - 1][m - 1]) + std::fabs(zz) + std::fabs(h[m + 1][m + 1])))
                    break;
            }
            const int32_t mp2 = m + 2;
            // Clears what lies below the subdiagonal of the active part: leftovers of the
            // Hessenberg reduction and of earlier sweeps. The reduction data must have been
            // accumulated into z before this.
            for (int32_t i = mp2; i <= en; ++i) {
                h[i][i - 2] = 0.0;
                if (i != mp2)
                    h[i][i - 3] = 0.0;
            }
            // Pushes the bulge down the block with reflections over three rows, or two in the last
            // step, where notlas is false and row k + 2 does not belong to the block.
            for (int32_t k = m; k <= na; ++k) {
                const bool notlas = k != na;
                if (k != m) {
                    p = h[k][k - 1];
                    q = h[k + 1][k - 1];
                    r = notlas ? h[k + 2][k - 1] : 0.0;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    if (x == 0.0)
                        continue;
                    p /= x;
                    q /= x;
                    r /= x;
                }
                s = sign(std::sqrt(p * p + q * q + r * r), p);
                // After the first step the reflection is built from column k - 1, whose leading
                // element becomes -s*x. At the first step only the sign changes, and only if the
                // sweep starts inside the block.
                if (k != m)
                    h[k][k - 1] = -s * x;
                else if (l != m)
                    h[k][k - 1] = -h[k][k - 1];
                p += s;
                x = p / s;
                y = q / s;
                zz = r / s;
                q /= p;
                r /= p;
                // Rows are updated out to column n - 1 and columns from row 0, not just within the
                // active block, because the vectors need the complete triangular form.
                for (int32_t j = k; j < n; ++j) {
                    p = h[k][j] + q * h[k + 1][j];
                    if (notlas) {
                        p += r * h[k + 2][j];
                        h[k + 2][j] -= p * zz;
                    }
                    h[k + 1][j] -= p * y;
                    h[k][j] -= p * x;
                }
                // Below row k + 3 these columns hold only zeros.
                const int32_t jmax = std::min(en, k + 3);
                for (int32_t i = 0; i <= jmax; ++i) {
                    p = x * h[i][k] + y * h[i][k + 1];
                    if (notlas) {
                        p += zz * h[i][k + 2];
                        h[i][k + 2] -= p * r;
                    }
                    h[i][k + 1] -= p * q;
                    h[i][k] -= p;
                }
                if (vec)
                    for (int32_t i = low; i <= high; ++i) {
                        p = x * z[i][k] + y * z[i][k + 1];
                        if (notlas) {
                            p += zz * z[i][k + 2];
                            z[i][k + 2] -= p * r;
                        }
                        z[i][k + 1] -= p * q;
                        z[i][k] -= p;
                    }
            }
        }
    }
    return 0;
}

int32_t hqrVec(int32_t n, int32_t low, int32_t high, Square_Matrix& h, const Real_Vector& wr, const Real_Vector& wi,
               Square_Matrix& z) {
    // Solves for the vectors of the quasi-triangular form left by hqr2, storing them over the
    // columns of h, and then multiplies them by z. The norm gives the scale of the replacements
    // used for vanishing divisors.
    double norm = 0.0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i; j < n; ++j)
            norm += std::fabs(h[i][j]);
    if (norm == 0.0)
        return 1;
    int32_t rc = 0;
    double r = 0.0, s = 0.0, zz = 0.0, t = 0.0, w = 0.0, x = 0.0, y = 0.0;
    for (int32_t en = n - 1; en >= 0; --en) {
        const double p = wr[en];
        const double q = wi[en];
        const int32_t na = en - 1;
        // A real eigenvalue: the component at en is set to 1 and the others follow upwards, one
        // row at a time or two together where a complex pair occupies a 2x2 block.
        if (q == 0.0) {
            int32_t m = en;
            h[en][en] = 1.0;
            for (int32_t i = en - 1; i >= 0; --i) {
                w = h[i][i] - p;
                r = 0.0;
                for (int32_t j = m; j <= en; ++j)
                    r += h[i][j] * h[j][en];
                // This is the lower row of a 2x2 block and cannot be solved alone. Its diagonal
                // difference and right-hand side wait in zz and s until the row above is reached.
                if (wi[i] < 0.0) {
                    zz = w;
                    s = r;
                    continue;
                }
                m = i;
                if (wi[i] == 0.0) {
                    // Equal eigenvalues would divide by zero here, so the difference is replaced
                    // by a value tiny against the matrix.
                    t = w != 0.0 ? w : kEps * norm;
                    h[i][en] = -r / t;
                } else {
                    x = h[i][i + 1];
                    y = h[i + 1][i];
                    // Determinant of the 2x2 block with p taken off its diagonal, written through
                    // the pair's eigenvalue. The second component is then found from whichever row
                    // has the larger coefficient.
                    const double qq = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i];
                    t = (x * s - zz * r) / qq;
                    h[i][en] = t;
                    h[i + 1][en] = std::fabs(x) > std::fabs(zz) ? (-r - w * t) / x : (-s - y * t) / zz;
                }
            }
        } else if (q < 0.0) {
            int32_t m = na;
            // The last component is chosen real.
            if (std::fabs(h[na][en]) >= std::fabs(h[en][na])) {
                ComDiv(-h[na][en], 0.0, h[na][na] - p, q, h[na][na], h[na][en], rc);
            } else {
                const double hnana = -(h[en][en] - p) / h[en][na];
                h[na][en] = -q / h[en][na];
                h[na][na] = hnana;
            }
            h[en][na] = 1.0;
            h[en][en] = 0.0;
            for (int32_t i = na - 1; i >= 0; --i) {
                w = h[i][i] - p;
                double ra = 0.0;
                double sa = 0.0;
                for (int32_t j = m; j <= en; ++j) {
                    ra += h[i][j] * h[j][na];
                    sa += h[i][j] * h[j][en];
                }
                // As in the real case, the lower row of a 2x2 block is put aside until its partner
                // is reached.
                if (wi[i] < 0.0) {
                    zz = w;
                    r = ra;
                    s = sa;
                    continue;
                }
                m = i;
                if (wi[i] == 0.0) {
                    ComDiv(-ra, -sa, w, q, h[i][na], h[i][en], rc);
                } else {
                    x = h[i][i + 1];
                    y = h[i + 1][i];
                    double vr = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i] - q * q;
                    const double vi = (wr[i] - p) * 2.0 * q;
                    // Another pair with the same eigenvalue makes this complex divisor vanish; a
                    // tiny real value takes its place so that ComDiv has something to divide by.
                    if (vr == 0.0 && vi == 0.0)
                        vr = kEps * norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(zz));
                    ComDiv(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra, vr, vi, h[i][na], h[i][en], rc);
                    // Uses the row with the larger coefficient for the second component, to keep
                    // rounding errors small.
                    if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
                        h[i + 1][na] = (-ra - w * h[i][na] + q * h[i][en]) / x;
                        h[i + 1][en] = (-sa - w * h[i][en] - q * h[i][na]) / x;
                    } else {
                        ComDiv(-r - y * h[i][na], -s - y * h[i][en], zz, q, h[i + 1][na], h[i + 1][en], rc);
                    }
                }
            }
        }
    }
    // Isolated rows of z are still unit rows, so there the product with z is just the triangular
    // vector itself.
    for (int32_t i = 0; i < n; ++i)
        if (i < low || i > high)
            for (int32_t j = i + 1; j < n; ++j)
                z[i][j] = h[i][j];
    // Overwrites z with z times the triangular vectors. Columns must go from right to left: column
    // j needs only the old columns up to j, and these are still intact. Both columns of a pair are
    // summed before either is stored, and the first member is skipped because the second covers
    // it.
    for (int32_t j = n - 1; j >= low; --j) {
        if (wi[j] > 0.0)
            continue;
        const int32_t m = std::min(j, high);
        const bool pair = wi[j] < 0.0 && j > 0;
        for (int32_t i = low; i <= high; ++i) {
            double sj = 0.0;
            double sp = 0.0;
            for (int32_t k = low; k <= m; ++k) {
                sj += z[i][k] * h[k][j];
                if (pair)
                    sp += z[i][k] * h[k][j - 1];
            }
            z[i][j] = sj;
            if (pair)
                z[i][j - 1] = sp;
        }
    }
    return 0;
}

void normalizeEigenvectors(int32_t n, uint8_t normParts, Square_Matrix& z, const Real_Vector& wi) {
    // Length and scaling both cover just the first m rows: with n = 6 and normParts = 2 these are
    // rows 0 to 2. normParts must not be 0, which EigenReal ensures before calling.
    const int32_t m = n / normParts;
    int32_t rc = 0;
    for (int32_t i = 0; i < n;) {
        if (wi[i] == 0.0) {
            double s = 0.0;
            for (int32_t k = 0; k < m; ++k)
                s += z[k][i] * z[k][i];
            s = std::sqrt(s);
            if (s != 0.0)
                for (int32_t k = 0; k < m; ++k)
                    z[k][i] /= s;
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break;
        int32_t big = 0;
        double bigAbs = -1.0;
        double sum = 0.0;
        for (int32_t k = 0; k < m; ++k) {
            const double a = Pythag(z[k][i], z[k][i + 1]);
            sum += a * a;
            if (a > bigAbs) {
                bigAbs = a;
                big = k;
            }
        }
        // Divides by the largest component times length over its magnitude, giving length 1 and
        // making that component real and positive. For (i, 1) the length is 1.414 and the result
        // (0.707, -0.707i). The divisor is computed beforehand because the loop overwrites the
        // largest component too.
        if (m > 0 && bigAbs > 0.0) {
            const double s = std::sqrt(sum) / bigAbs;
            const double dr = z[big][i] * s;
            const double di = z[big][i + 1] * s;
            for (int32_t k = 0; k < m; ++k)
                ComDiv(z[k][i], z[k][i + 1], dr, di, z[k][i], z[k][i + 1], rc);
        }
        i += 2;
    }
}

// ---------------------------------------------------------- complex problem

void csroot(double xr, double xi, double& yr, double& yi) {
    // Complex square root with a real part that is never negative. The part free of cancellation
    // comes from s and the other from ti. For -3+4i: s = sqrt(0.5*(5 + 3)) = 2 is the imaginary
    // part, and 0.5*4/2 = 1 the real part. A zero input passes no division.
    const double tr = xr;
    const double ti = xi;
    double s = std::sqrt(0.5 * (Pythag(tr, ti) + std::fabs(tr)));
    yr = 0.0;
    yi = 0.0;
    if (tr >= 0.0)
        yr = s;
    if (ti < 0.0)
        s = -s;
    if (tr <= 0.0)
        yi = s;
    if (tr < 0.0)
        yr = 0.5 * (ti / yi);
    if (tr > 0.0)
        yi = 0.5 * (ti / yr);
}

// Complex counterpart of orthes. The reflector's first component is kept in ortr and orti, the
// rest stays in ar and ai below the subdiagonal for complexAccumulate.
void complexOrthes(int32_t n, int32_t low, int32_t high, Square_Matrix& ar, Square_Matrix& ai, Real_Vector& ortr,
                   Real_Vector& orti) {
    ortr.assign(static_cast<size_t>(n), 0.0);
    orti.assign(static_cast<size_t>(n), 0.0);
    for (int32_t m = low + 1; m <= high - 1; ++m) {
        double h = 0.0;
        double scale = 0.0;
        // Dividing the column by the sum of its parts keeps the squares below from overflowing or
        // underflowing. A column that is already zero needs no reflector, and ortr and orti stay
        // zero as the sign of that.
        for (int32_t i = m; i <= high; ++i)
            scale += std::fabs(ar[i][m - 1]) + std::fabs(ai[i][m - 1]);
        if (scale == 0.0)
            continue;
        for (int32_t i = high; i >= m; --i) {
            ortr[i] = ar[i][m - 1] / scale;
            orti[i] = ai[i][m - 1] / scale;
            h += ortr[i] * ortr[i] + orti[i] * orti[i];
        }
        double g = std::sqrt(h);
        const double f = Pythag(ortr[m], orti[m]);
        // The leading element keeps its complex direction and is only lengthened, so nothing
        // cancels. If it is zero there is no direction to keep and a real one is chosen; the
        // stored scale then makes the last step yield the right subdiagonal element.
        if (f != 0.0) {
            h += f * g;
            g /= f;
            ortr[m] *= 1.0 + g;
            orti[m] *= 1.0 + g;
        } else {
            ortr[m] = g;
            ar[m][m - 1] = scale;
        }
        // The reflector is applied from the left to the rows, then from the right to the columns.
        // Column m - 1 is not updated, since its tail is the stored reflector.
        for (int32_t j = m; j < n; ++j) {
            double fr = 0.0;
            double fi = 0.0;
            for (int32_t i = high; i >= m; --i) {
                fr += ortr[i] * ar[i][j] + orti[i] * ai[i][j];
                fi += ortr[i] * ai[i][j] - orti[i] * ar[i][j];
            }
            fr /= h;
            fi /= h;
            for (int32_t i = m; i <= high; ++i) {
                ar[i][j] += -fr * ortr[i] + fi * orti[i];
                ai[i][j] += -fr * orti[i] - fi * ortr[i];
            }
        }
        for (int32_t i = 0; i <= high; ++i) {
            double fr = 0.0;
            double fi = 0.0;
            for (int32_t j = high; j >= m; --j) {
                fr += ortr[j] * ar[i][j] - orti[j] * ai[i][j];
                fi += ortr[j] * ai[i][j] + orti[j] * ar[i][j];
            }
            fr /= h;
            fi /= h;
            for (int32_t j = m; j <= high; ++j) {
                ar[i][j] += -fr * ortr[j] - fi * orti[j];
                ai[i][j] += fr * orti[j] - fi * ortr[j];
            }
        }
        // The tail in ar and ai was never divided by scale, so the first component is brought back
        // to the same units.
        ortr[m] *= scale;
        orti[m] *= scale;
        ar[m][m - 1] *= -g;
        ai[m][m - 1] *= -g;
    }
}

// Z := the unitary matrix of complexOrthes, then every complex subdiagonal
// element is turned real (rows, columns and Z alike).
// Turns the subdiagonal of the complex Hessenberg matrix real by a diagonal
// unitary rotation, applied to Z too when it is given.
void makeSubdiagonalReal(int32_t n, int32_t low, int32_t high, Square_Matrix& hr, Square_Matrix& hi,
                         Square_Matrix* zr, Square_Matrix* zi) {
    // Must go upwards in i: turning column i also changes the subdiagonal element of row i + 1,
    // which is then made real in its own step.
    for (int32_t i = low + 1; i <= high; ++i) {
        const int32_t ll = std::min(i + 1, high);
        if (hi[i][i - 1] == 0.0)
            continue;
        // Row i is multiplied by the conjugate of the element's direction and column i by the
        // direction itself. An element 3+4i has the direction 0.6+0.8i and becomes 5. QR relies on
        // real subdiagonal elements, as it reads only their real array.
        const double norm = Pythag(hr[i][i - 1], hi[i][i - 1]);
        const double yr = hr[i][i - 1] / norm;
        const double yi = hi[i][i - 1] / norm;
        hr[i][i - 1] = norm;
        hi[i][i - 1] = 0.0;
        for (int32_t j = i; j < n; ++j) {
            const double si = yr * hi[i][j] - yi * hr[i][j];
            hr[i][j] = yr * hr[i][j] + yi * hi[i][j];
            hi[i][j] = si;
        }
        for (int32_t j = 0; j <= ll; ++j) {
            const double si = yr * hi[j][i] + yi * hr[j][i];
            hr[j][i] = yr * hr[j][i] - yi * hi[j][i];
            hi[j][i] = si;
        }
        if (!zr)
            continue;
        for (int32_t j = low; j <= high; ++j) {
            const double si = yr * (*zi)[j][i] + yi * (*zr)[j][i];
            (*zr)[j][i] = yr * (*zr)[j][i] - yi * (*zi)[j][i];
            (*zi)[j][i] = si;
        }
    }
}

// Multiplies the stored reflectors into the identity, last one first, and then makes the
// subdiagonal real. ar, ai, ortr and orti must come straight from complexOrthes, and ortr and orti
// are partly overwritten here.
void complexAccumulate(int32_t n, int32_t low, int32_t high, Square_Matrix& hr, Square_Matrix& hi,
                       Real_Vector& ortr, Real_Vector& orti, Square_Matrix& zr, Square_Matrix& zi) {
    for (int32_t j = 0; j < n; ++j) {
        std::fill(zr[j].begin(), zr[j].begin() + n, 0.0);
        std::fill(zi[j].begin(), zi[j].begin() + n, 0.0);
        zr[j][j] = 1.0;
    }
    for (int32_t i = high - 1; i >= low + 1; --i) {
        if (ortr[i] == 0.0 && orti[i] == 0.0)
            continue;
        if (hr[i][i - 1] == 0.0 && hi[i][i - 1] == 0.0)
            continue;
        // This is negative, minus the squared-length term of complexOrthes in unscaled units, so
        // the update below adds its correction.
        const double norm = hr[i][i - 1] * ortr[i] + hi[i][i - 1] * orti[i];
        for (int32_t k = i + 1; k <= high; ++k) {
            ortr[k] = hr[k][i - 1];
            orti[k] = hi[k][i - 1];
        }
        for (int32_t j = i; j <= high; ++j) {
            double sr = 0.0;
            double si = 0.0;
            for (int32_t k = i; k <= high; ++k) {
                sr += ortr[k] * zr[k][j] + orti[k] * zi[k][j];
                si += ortr[k] * zi[k][j] - orti[k] * zr[k][j];
            }
            sr /= norm;
            si /= norm;
            for (int32_t k = i; k <= high; ++k) {
                zr[k][j] += sr * ortr[k] - si * orti[k];
                zi[k][j] += sr * orti[k] + si * ortr[k];
            }
        }
    }
    makeSubdiagonalReal(n, low, high, hr, hi, &zr, &zi);
}

// Shifted QR on the complex Hessenberg block, followed by the vectors if vec is set. Returns 0 or
// the row at which the iterations ran out; that row is at least 1, since a block of one row is
// accepted at once.
int32_t complexQR2(bool vec, int32_t n, int32_t low, int32_t high, Real_Vector& ortr, Real_Vector& orti,
                   Square_Matrix& hr, Square_Matrix& hi, Real_Vector& wr, Real_Vector& wi, Integer_Vector& cnt,
                   Square_Matrix& zr, Square_Matrix& zi) {
    int32_t rc = 0;
    if (vec)
        complexAccumulate(n, low, high, hr, hi, ortr, orti, zr, zi);
    else
        makeSubdiagonalReal(n, low, high, hr, hi, nullptr, nullptr);  // H alone, Z untouched
    for (int32_t i = 0; i < n; ++i)
        if (i < low || i > high) {
            wr[i] = hr[i][i];
            wi[i] = hi[i][i];
        }
    int32_t en = high;
    double tr = 0.0;
    double ti = 0.0;
    // One allowance of 30*n sweeps shared by all eigenvalues, so a slow one can use what quick
    // ones left over.
    int32_t itn = 30 * n;
    while (en >= low) {
        int32_t its = 0;
        const int32_t enm1 = en - 1;
        for (;;) {
            int32_t l = en;
            for (; l > low; --l) {
                // A subdiagonal element counts as zero when adding it to the neighbouring diagonal
                // magnitudes changes nothing in double precision.
                const double tst1 = std::fabs(hr[l - 1][l - 1]) + std::fabs(hi[l - 1][l - 1]) + std::fabs(hr[l][l])
                                    + std::fabs(hi[l][l]);
                const double tst2 = tst1 + std::fabs(hr[l][l - 1]);
                if (tst2 == tst1)
                    break;
            }
            if (l == en) {
                // The shifts were subtracted from the diagonal in every sweep, so their sum is
                // added back once the eigenvalue stands alone.
                hr[en][en] += tr;
                wr[en] = hr[en][en];
                hi[en][en] += ti;
                wi[en] = hi[en][en];
                cnt[en] = its;
                en = enm1;
                break;
            }
            if (itn == 0)
                return en;
            double sr, si;
            if (its == 10 || its == 20) {
                sr = std::fabs(hr[en][enm1]) + std::fabs(hr[enm1][en - 2 >= 0 ? en - 2 : 0]);
                si = 0.0;
            } else {
                // The shift is the eigenvalue of the trailing 2x2 block nearer to its last
                // element. For rows (4, 2) and (1, 3): the product is 2, the half difference 0.5
                // and the root 1.5, so the shift is 3 - 2/(0.5 + 1.5) = 2 and not 5.
                sr = hr[en][en];
                si = hi[en][en];
                double xr = hr[enm1][en] * hr[en][enm1];
                double xi = hi[enm1][en] * hr[en][enm1];
                if (xr != 0.0 || xi != 0.0) {
                    const double yr = (hr[enm1][enm1] - sr) / 2.0;
                    const double yi = (hi[enm1][enm1] - si) / 2.0;
                    double zzr, zzi;
                    csroot(yr * yr - yi * yi + xr, 2.0 * yr * yi + xi, zzr, zzi);
                    // The root's sign is chosen to agree with the half difference. This makes the
                    // divisor large and the correction small, and so picks the nearer eigenvalue.
                    if (yr * zzr + yi * zzi < 0.0) {
                        zzr = -zzr;
                        zzi = -zzi;
                    }
                    ComDiv(xr, xi, yr + zzr, yi + zzi, xr, xi, rc);
                    sr -= xr;
                    si -= xi;
                }
            }
            for (int32_t i = low; i <= en; ++i) {
                hr[i][i] -= sr;
                hi[i][i] -= si;
            }
            tr += sr;
            ti += si;
            ++its;
            --itn;
            const int32_t lp1 = l + 1;
            // Reduces the block to triangular form by rotations. Each complex cosine is parked in
            // wr and wi at i - 1, and each real sine in hi[i][i - 1], which is free because the
            // subdiagonal is real. The unfinished entries of wr and wi are therefore scratch until
            // their eigenvalue is accepted.
            for (int32_t i = lp1; i <= en; ++i) {
                sr = hr[i][i - 1];
                hr[i][i - 1] = 0.0;
                const double norm = Pythag(Pythag(hr[i - 1][i - 1], hi[i - 1][i - 1]), sr);
                const double xr = hr[i - 1][i - 1] / norm;
                wr[i - 1] = xr;
                const double xi = hi[i - 1][i - 1] / norm;
                wi[i - 1] = xi;
                hr[i - 1][i - 1] = norm;
                hi[i - 1][i - 1] = 0.0;
                hi[i][i - 1] = sr / norm;
                for (int32_t j = i; j < n; ++j) {
                    const double yr = hr[i - 1][j];
                    const double yi = hi[i - 1][j];
                    const double zzr = hr[i][j];
                    const double zzi = hi[i][j];
                    hr[i - 1][j] = xr * yr + xi * yi + hi[i][i - 1] * zzr;
                    hi[i - 1][j] = xr * yi - xi * yr + hi[i][i - 1] * zzi;
                    hr[i][j] = xr * zzr - xi * zzi - hi[i][i - 1] * yr;
                    hi[i][j] = xr * zzi + xi * zzr - hi[i][i - 1] * yi;
                }
            }
            si = hi[en][en];
            // The last diagonal element is made real too; otherwise the column rotations below
            // would leave a complex subdiagonal element at en. The same factor is applied to
            // column en afterwards.
            if (si != 0.0) {
                const double norm = Pythag(hr[en][en], si);
                sr = hr[en][en] / norm;
                si /= norm;
                hr[en][en] = norm;
                hi[en][en] = 0.0;
                for (int32_t j = en + 1; j < n; ++j) {
                    const double yr = hr[en][j];
                    const double yi = hi[en][j];
                    hr[en][j] = sr * yr + si * yi;
                    hi[en][j] = sr * yi - si * yr;
                }
            }
            // Multiplies the rotations back from the right, which completes the similarity step
            // and restores Hessenberg form.
            for (int32_t j = lp1; j <= en; ++j) {
                const double xr = wr[j - 1];
                const double xi = wi[j - 1];
                for (int32_t i = 0; i <= j; ++i) {
                    const double yr = hr[i][j - 1];
                    double yi = 0.0;
                    const double zzr = hr[i][j];
                    const double zzi = hi[i][j];
                    // At i == j the imaginary slot still holds the sine needed on the next lines,
                    // so it must not be overwritten.
                    if (i != j) {
                        yi = hi[i][j - 1];
                        hi[i][j - 1] = xr * yi + xi * yr + hi[j][j - 1] * zzi;
                    }
                    hr[i][j - 1] = xr * yr - xi * yi + hi[j][j - 1] * zzr;
                    hr[i][j] = xr * zzr + xi * zzi - hi[j][j - 1] * yr;
                    hi[i][j] = xr * zzi - xi * zzr - hi[j][j - 1] * yi;
                }
                if (vec)
                    for (int32_t i = low; i <= high; ++i) {
                        const double yr = zr[i][j - 1];
                        const double yi = zi[i][j - 1];
                        const double zzr = zr[i][j];
                        const double zzi = zi[i][j];
                        zr[i][j - 1] = xr * yr - xi * yi + hi[j][j - 1] * zzr;
                        zi[i][j - 1] = xr * yi + xi * yr + hi[j][j - 1] * zzi;
                        zr[i][j] = xr * zzr + xi * zzi - hi[j][j - 1] * yr;
                        zi[i][j] = xr * zzi - xi * zzr - hi[j][j - 1] * yi;
                    }
            }
            if (si != 0.0) {
                for (int32_t i = 0; i <= en; ++i) {
                    const double yr = hr[i][en];
                    const double yi = hi[i][en];
                    hr[i][en] = sr * yr - si * yi;
                    hi[i][en] = sr * yi + si * yr;
                }
                if (vec)
                    for (int32_t i = low; i <= high; ++i) {
                        const double yr = zr[i][en];
                        const double yi = zi[i][en];
                        zr[i][en] = sr * yr - si * yi;
                        zi[i][en] = sr * yi + si * yr;
                    }
            }
        }
    }
    if (!vec)
        return 0;
    double norm = 0.0;
    // The largest element of the triangular form serves as the yardstick for perturbing equal
    // eigenvalues.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i; j < n; ++j)
            norm = std::max(norm, std::fabs(hr[i][j]) + std::fabs(hi[i][j]));
    if (n == 1 || norm == 0.0)
        return 0;
    for (int32_t en2 = n - 1; en2 >= 1; --en2) {
        const double xr = wr[en2];
        const double xi = wi[en2];
        hr[en2][en2] = 1.0;
        hi[en2][en2] = 0.0;
        for (int32_t i = en2 - 1; i >= 0; --i) {
            double zzr = 0.0;
            double zzi = 0.0;
            for (int32_t j = i + 1; j <= en2; ++j) {
                zzr += hr[i][j] * hr[j][en2] - hi[i][j] * hi[j][en2];
                zzi += hr[i][j] * hi[j][en2] + hi[i][j] * hr[j][en2];
            }
            double yr = xr - wr[i];
            const double yi = xi - wi[i];
            if (yr == 0.0 && yi == 0.0) {
                // Coinciding eigenvalues: the smallest perturbation that
                // the norm no longer absorbs.
                yr = norm;
                // With norm = 1 this goes 0.01, 0.0001 and so on, and ends near 1e-16, the first
                // value that is lost when added to 1. The divisor is thus tiny but not zero.
                do {
                    yr *= 0.01;
                } while (norm + yr > norm);
            }
            ComDiv(zzr, zzi, yr, yi, hr[i][en2], hi[i][en2], rc);
            const double t = std::fabs(hr[i][en2]) + std::fabs(hi[i][en2]);
            if (t == 0.0)
                continue;
            // Rescales only when 1/t vanishes beside t, which starts at about 1e8. Dividing the
            // components found so far by t keeps them from overflowing and does not change the
            // vector's direction.
            if (t + 1.0 / t > t)
                continue;
            for (int32_t j = i; j <= en2; ++j) {
                hr[j][en2] /= t;
                hi[j][en2] /= t;
            }
        }
    }
    // As in the real case, isolated rows take the triangular vectors unchanged.
    for (int32_t i = 0; i < n - 1; ++i)
        if (i < low || i > high)
            for (int32_t j = i + 1; j < n; ++j) {
                zr[i][j] = hr[i][j];
                zi[i][j] = hi[i][j];
            }
    // Right to left again, so that the columns of z still needed have not been replaced yet.
    for (int32_t j = n - 1; j >= low; --j) {
        const int32_t m = std::min(j, high);
        for (int32_t i = low; i <= high; ++i) {
            double zzr = 0.0;
            double zzi = 0.0;
            for (int32_t k = low; k <= m; ++k) {
                zzr += zr[i][k] * hr[k][j] - zi[i][k] * hi[k][j];
                zzi += zr[i][k] * hi[k][j] + zi[i][k] * hr[k][j];
            }
            zr[i][j] = zzr;
            zi[i][j] = zzi;
        }
    }
    return 0;
}

void normalizeComplexColumn(int32_t n, int32_t c, Square_Matrix& zr, Square_Matrix& zi) {
    int32_t big = -1;
    double bigAbs = -1.0;
    double sum = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        const double a = Pythag(zr[k][c], zi[k][c]);
        sum += a * a;
        if (a > bigAbs) {
            bigAbs = a;
            big = k;
        }
    }
    // A zero column has no direction to normalise and is left as it is; this also covers n = 0.
    if (big < 0 || (zr[big][c] == 0.0 && zi[big][c] == 0.0))
        return;
    const double s = std::sqrt(sum) / bigAbs;
    if (!(s > 0.0))
        return;
    // Copied before the loop, which overwrites the largest component as well. The column ends with
    // length 1 and that component real and positive.
    const double dr = zr[big][c] * s;
    const double di = zi[big][c] * s;
    int32_t rc = 0;
    for (int32_t k = 0; k < n; ++k)
        ComDiv(zr[k][c], zi[k][c], dr, di, zr[k][c], zi[k][c], rc);
}

bool nearlyEqual(double a, double b) {
    // The tolerance is 1e-12 relative to the smaller magnitude, but at least 1e-12 absolute: about
    // 1e-6 for values near a million, 1e-12 for values near 0.5.
    return std::fabs(a - b) <= std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
}

// Eigenvectors of coinciding eigenvalues come out nearly parallel; the later
// one loses its (unconjugated) projection on the earlier one.
void separateEqualEigenvectors(int32_t n, const Real_Vector& wr, const Real_Vector& wi, Square_Matrix& zr,
                               Square_Matrix& zi) {
    for (int32_t i = 0; i + 1 < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            if (!nearlyEqual(wr[j], wr[i]) || !nearlyEqual(wi[j], wi[i]))
                continue;
            double sr = 0.0;
            double si = 0.0;
            for (int32_t k = 0; k < n; ++k) {
                sr += zr[k][i] * zr[k][j] - zi[k][i] * zi[k][j];
                si += zr[k][i] * zi[k][j] + zi[k][i] * zr[k][j];
            }
            // The products are already negligible, so this pair stays untouched and the search
            // moves on to the next j.
            if (std::fabs(sr) <= 1e-12 && std::fabs(si) <= 1e-12)
                continue;
            for (int32_t k = 0; k < n; ++k) {
                const double pr = sr * zr[k][i] - si * zi[k][i];
                const double pi = sr * zi[k][i] + si * zr[k][i];
                zr[k][j] -= pr;
                zi[k][j] -= pi;
            }
            normalizeComplexColumn(n, j, zr, zi);
            // At most one later column is corrected for each i; column j gets its own turn as the
            // earlier one when i reaches it.
            break;
        }
    }
}

} // namespace

// Length of (a, b) without squaring large values: for 3 and 4, p = 4 and s = 0.75, so the result
// is 4 * 1.25 = 5. Two zeros are handled first, as s would be 0/0.
double Pythag(double a, double b) {
    const double p = std::max(std::fabs(a), std::fabs(b));
    if (p == 0.0)
        return 0.0;
    const double s = std::min(std::fabs(a), std::fabs(b)) / p;
    return p * std::sqrt(1.0 + s * s);
}

// Divides by the larger part of the divisor first, so no squares of it are formed. For
// (1+2i)/(3+4i): r = 0.75 and d = 6.25, which gives 0.44 + 0.08i. Operands are passed by value, so
// the results may go back to the same elements.
void ComDiv(double ar, double ai, double br, double bi, double& cr, double& ci, int32_t& rc) {
    // On a zero divisor cr and ci keep their old contents and only rc tells. Each later successful
    // call resets rc to 0.
    if (br == 0.0 && bi == 0.0) {
        rc = 1;
        return;
    }
    rc = 0;
    if (std::fabs(br) > std::fabs(bi)) {
        const double r = bi / br;
        const double d = br + r * bi;
        const double re = (ar + ai * r) / d;
        ci = (ai - ar * r) / d;
        cr = re;
    } else {
        const double r = br / bi;
        const double d = bi + r * br;
        const double re = (ar * r + ai) / d;
        ci = (ai * r - ar) / d;
        cr = re;
    }
}

// Driver for real matrices: a is destroyed, and wr, wi, cnt and z must already be large enough. rc
// is 0 on success, 1 for n < 1, and 2 if the QR or vector stage reports failure. Balancing and
// reduction hand low, high, scale and d or perm on to the later stages, so the order of calls is
// fixed. A complex pair's vector occupies two columns of z, real part first.
void EigenReal(bool vec, bool ortho, uint8_t normParts, int32_t n, Square_Matrix& a, Square_Matrix& z,
               Real_Vector& wr, Real_Vector& wi, Integer_Vector& cnt, int32_t& rc) {
    if (n < 1) {
        rc = 1;
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        cnt[i] = 0;
    if (n == 1) {
        z[0][0] = 1.0;
        wr[0] = a[0][0];
        wi[0] = 0.0;
        rc = 0;
        return;
    }
    Real_Vector scale;
    int32_t low = 0;
    int32_t high = 0;
    balance(n, a, scale, low, high);
    Real_Vector d;
    Integer_Vector perm;
    if (ortho)
        orthes(n, low, high, a, d);
    else
        elmhes(n, low, high, a, perm);
    if (vec) {
        if (ortho)
            orttrans(n, low, high, a, d, z);
        else
            elmtrans(n, low, high, a, perm, z);
    }
    if (hqr2(vec, n, low, high, a, wr, wi, cnt, z) != 0) {
        rc = 2;
        return;
    }
    if (vec) {
        if (hqrVec(n, low, high, a, wr, wi, z) != 0) {
            rc = 2;
            return;
        }
        // The vectors so far belong to the balanced matrix. They are turned back first and
        // normalised afterwards, as the scaling changes their lengths.
        balBack(n, low, high, scale, z, nullptr);
        if (normParts > 0)
            normalizeEigenvectors(n, normParts, z, wi);
    }
    rc = 0;
}

// Driver for complex matrices, which overwrites ar and ai. A size below 1 returns with ierr 0,
// unlike EigenReal; otherwise ierr carries the result of complexQR2. Without vec, zr and zi are
// not touched.
void EigenComplex(bool vec, bool norm, int32_t n, Square_Matrix& ar, Square_Matrix& ai, Square_Matrix& zr,
                  Square_Matrix& zi, Real_Vector& wr, Real_Vector& wi, Integer_Vector& cnt, int32_t& ierr) {
    ierr = 0;
    if (n < 1)
        return;
    Real_Vector scale;
    int32_t low = 0;
    int32_t high = 0;
    complexBalance(n, ar, ai, scale, low, high);
    Real_Vector ortr;
    Real_Vector orti;
    complexOrthes(n, low, high, ar, ai, ortr, orti);
    ierr = complexQR2(vec, n, low, high, ortr, orti, ar, ai, wr, wi, cnt, zr, zi);
    if (!vec)
        return;
    balBack(n, low, high, scale, zr, &zi);
    if (norm)
        for (int32_t c = 0; c < n; ++c)
            normalizeComplexColumn(n, c, zr, zi);
    // Works on the final vectors, after back transformation and optional normalisation, since
    // undoing the balancing would alter their products again.
    separateEqualEigenvectors(n, wr, wi, zr, zi);
}

// Reduces the whole matrix without balancing, so no permutation or scaling has to be undone: Q in
// zr and zi and H in ar and ai satisfy A = Q H Q*, where Q* is the conjugate transpose, and H has
// a real subdiagonal.
void ComplexHessenbergQ(int32_t n, Square_Matrix& ar, Square_Matrix& ai, Square_Matrix& zr, Square_Matrix& zi) {
    if (n < 1)
        return;
    Real_Vector ortr;
    Real_Vector orti;
    complexOrthes(n, 0, n - 1, ar, ai, ortr, orti);
    complexAccumulate(n, 0, n - 1, ar, ai, ortr, orti, zr, zi);
    // The reduction leaves its reflectors below the subdiagonal; Q holds
    // them now, and H is Hessenberg only once they are cleared.
    for (int32_t i = 2; i < n; ++i)
        for (int32_t j = 0; j < i - 1; ++j) {
            ar[i][j] = 0.0;
            ai[i][j] = 0.0;
        }
}

} // namespace rz::eigen
