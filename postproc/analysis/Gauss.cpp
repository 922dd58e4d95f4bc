/*
 * Solves a small linear system on a private copy of the matrix. GAUSS scales the rows, eliminates
 * below pivots chosen through the row order, then substitutes forwards and backwards with the
 * stored multipliers. Trouble is reported through SING and flagged in the returned codes, but does
 * not stop the solve, so a caller must look at the codes before using x.
 */
#include "postproc/analysis/Gauss.h"

#include "postproc/commands/console.h"

#include <algorithm>
#include <cmath>

namespace pp {

void SING(Console& con, int code)
{
    switch (code) {
    case 2:
        con.print("   SINGULAR MATRIX. DIVIDE BY ZERO\n");
        break;
    case 3:
        con.print("   NO CONVERGENCE. NEAR SINGULAR MATRIX\n");
        break;
    default:
        con.print("   ZERO ROW MATRIX      \n");
        break;
    }
}

GaussCodes GAUSS(Console& con, int n, const GaussMatrix& a, const GaussVector& b, GaussVector& x)
{
    GaussCodes codes;
    // An order above 22 is cut to the array size; with order 0, x is left untouched.
    n = std::clamp(n, 0, kGaussMax);
    if (n == 0)
        return codes;
    // Work storage of this call only: two solves can never share it.
    GaussMatrix w;
    std::array<int, kGaussMax>& order = codes.order;
    GaussVector scale{};
    const auto report = [&](int code) {
        SING(con, code);
        (code == 1 ? codes.zeroRow : codes.singular) = true;
    };

    for (int i = 0; i < n; ++i) {
        order[i] = i;
        double s = 0;
        for (int j = 0; j < n; ++j) {
            w[i][j] = a[i][j];
            s = std::max(s, std::fabs(a[i][j]));
        }
        if (s != 0) {
            // Scaling judges a pivot against its own row: for rows (1, 1000) and (1, 1) the
            // products are 0.001 and 1, so the second row is taken.
            scale[i] = 1 / s;
        } else {
            report(1);
            // Scale 0 makes the products of a zero row 0, so it never beats a usable pivot.
            scale[i] = 0;
        }
    }

    for (int k = 0; k < n - 1; ++k) {
        int best = k;
        double big = std::fabs(w[order[k]][k]) * scale[order[k]];
        for (int j = k + 1; j < n; ++j) {
            const double v = std::fabs(w[order[j]][k]) * scale[order[j]];
            // Only a strictly larger candidate replaces the current one, so the
            // first of equal ones stays; an undefined product always does.
            if (v > big || std::isnan(v)) {
                big = v;
                best = j;
            }
        }
        if (big == 0) {
            report(2);
            // The column is left as it is, and its zeros act as multipliers that change nothing.
            // The back substitution later divides by this zero pivot.
            continue;
        }
        std::swap(order[k], order[best]);
        const int p = order[k];
        for (int j = k + 1; j < n; ++j) {
            const int r = order[j];
            const double f = w[r][k] / w[p][k];
            // The multiplier takes the eliminated element's place, where the forward substitution
            // reads it.
            w[r][k] = f;
            for (int m = k + 1; m < n; ++m)
                w[r][m] -= f * w[p][m];
        }
    }
    // The elimination loop ends one column early, so the last pivot is tested here.
    if (w[order[n - 1]][n - 1] == 0)
        report(2);

    // b is still read through the row order after x is first written, so the two must be different
    // objects. Columns are not exchanged, so x[i] belongs to unknown i.
    x[0] = b[order[0]];
    for (int i = 1; i < n; ++i) {
        double sum = b[order[i]];
        for (int j = 0; j < i; ++j)
            sum -= w[order[i]][j] * x[j];
        x[i] = sum;
    }
    x[n - 1] /= w[order[n - 1]][n - 1];
    for (int i = n - 2; i >= 0; --i) {
        double sum = x[i];
        for (int j = i + 1; j < n; ++j)
            sum -= w[order[i]][j] * x[j];
        x[i] = sum / w[order[i]][i];
    }
    return codes;
}

} // namespace pp
