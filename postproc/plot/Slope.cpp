/*
 * Lists slopes of stored curves straight from the time and value store, in one of two tables. A
 * positive T0 finds the step that holds that time and prints a line for each match; a negative T0
 * scans the steps of the window for the extreme slopes of each curve. Both work on a window
 * clipped to the stored points and pass over steps of zero length.
 */
#include "postproc/plot/Slope.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"

#include <algorithm>
#include <cmath>

namespace pp {

namespace {

// Below this step the times need ten decimals to tell the samples apart.
constexpr double kFineStep = static_cast<double>(1.0e-8f);

} // namespace

void SLOPE(Console& con, const SharedData& data, double T0, int i1, int i2, std::span<const int> kcurve, int nolog)
{
    if (T0 == 0)
        return;
    const CurveStore& c = data.curves;
    const int np = std::min<int>(data.hdr.NPOINT, static_cast<int>(c.TPOINT.size()));
    i1 = std::max(i1, 1);
    i2 = std::min(i2, np);
    const auto X = [&](int i) { return c.TPOINT[static_cast<std::size_t>(i - 1)]; };
    // A number outside 1 to NUMVAR becomes 0, and its values then read as 0, so such a curve is
    // listed with slope 0.
    const auto var = [&](int k) { return k >= 1 && k <= data.hdr.NUMVAR ? k : 0; };

    if (T0 > 0) {
        con.message("\nSlope is calculated as (V(2)-V(1))/(T(2)-T(1)\n\n"
                    "VAR.        TSLOPE          T(1)          T(2)          V(1)          V(2)         SLOPE\n",
                    nolog);
        for (std::size_t j = 1; j <= kcurve.size(); ++j) {
            const int v = var(kcurve[j - 1]);
            for (int k = i1; k <= i2; ++k) {
                // A time strictly between two samples belongs to the earlier one and an exact hit
                // to its own sample, so with distinct times a hit is not reported twice: with
                // times 0, 0.1 and 0.2, T0 0.1 uses the step from 0.1 to 0.2. The step may reach
                // one stored point past i2.
                if (!(X(k) == T0 || (k < np && X(k) < T0 && T0 < X(k + 1))))
                    continue;
                // On the curve's last point the step before it is the only one.
                const int a = k < np ? k : k - 1;
                // A store of one point has no step.
                if (a < 1)
                    continue;
                const double dt = X(a + 1) - X(a);
                if (dt == 0)
                    continue;
                const double ya = v ? c.y(a, v) : 0.0, yb = v ? c.y(a + 1, v) : 0.0;
                const char* layout = dt >= kFineStep ? "(I4,F14.8,F14.8,F14.8,E14.5,E14.5,E14.6)"
                                                     : "(I4,F14.10,F14.10,F14.10,E14.5,E14.5,E14.6)";
                con.message(fformat(layout, {static_cast<int>(j), T0, X(a), X(a + 1), ya, yb, (yb - ya) / dt}), nolog);
            }
        }
        return;
    }

    con.message("\nVAR.   T MIN SLOPE     MIN SLOPE   T MAX SLOPE     MAX SLOPE\n", nolog);
    // The layout follows the last step of the window.
    const double lastStep = i2 >= 2 ? X(i2) - X(i2 - 1) : 0.0;
    const char* layout = lastStep >= kFineStep ? "(I4,F14.8,1P,E14.6,0P,F14.8,1P,E14.6)"
                                               : "(I4,F14.10,1P,E14.6,0P,F14.10,1P,E14.6)";
    for (std::size_t j = 1; j <= kcurve.size(); ++j) {
        const int v = var(kcurve[j - 1]);
        double smax = static_cast<double>(-1.0e30f), smin = static_cast<double>(1.0e30f), tmax = 0, tmin = 0;
        bool found = false;
        for (int k = i1; k <= i2 - 1; ++k) {
            const double dt = X(k + 1) - X(k);
            if (dt == 0)
                continue;
            const double sl = v ? (c.y(k + 1, v) - c.y(k, v)) / dt : 0.0;
            if (!std::isfinite(sl))
                continue;
            found = true;
            // Ties go to the later step: equal slopes at 0 and 0.1 report 0.1, the time at which
            // the step starts.
            if (sl >= smax) {
                smax = sl;
                tmax = X(k);
            }
            if (sl <= smin) {
                smin = sl;
                tmin = X(k);
            }
        }
        // The bounds of the search are no slopes: a window without two
        // distinct times (or without finite samples) has none to show.
        if (!found) {
            con.message(fformat("(I4,A)", {static_cast<int>(j), "   no slope: the window holds no two points at "
                                                                 "distinct times with finite values"}),
                        nolog);
            continue;
        }
        con.message(fformat(layout, {static_cast<int>(j), tmin, smin, tmax, smax}), nolog);
    }
}

} // namespace pp
