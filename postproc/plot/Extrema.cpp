/*
 * Prints three listings about the plotted curves: their extremes, the zero crossings of the first
 * curve, and its peaks. EXTREMA merely formats values already stored in the session. ZEROES and
 * PEAKS search the plot arrays themselves, within the window that windowOf finds from TBEG and
 * TEND. Both count samples from 1, stop after the heading if the window start has no following
 * sample, and pause for the keyboard between pages when NRM is positive.
 */
#include "postproc/plot/Extrema.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/plot/FixedText.h"

#include <cmath>

namespace pp {

namespace {

const char* const kZeroUnits[7] = {"Degrees", "Cycles", "Seconds", "Milliseconds", "Microseconds", "Hz", "Hz"};
const char* const kPeakUnits[7] = {"Degrees", "Cycles", "Seconds", "Miliseconds", "Microseconds", "Hz", "Hz"};

std::string unitName(const char* const (&table)[7], int ntime)
{
    return fixedText(ntime >= 1 && ntime <= 7 ? table[ntime - 1] : "", 12);
}

// The window of the first curve: i0 the last point at or before TBEG (1 when
// none), iend after the points that lie within TBEG..TEND.
struct Window {
    int i0 = 1, iend = 0;
    double DT = 0;
    bool usable = false; // a next sample exists for the step
};

// Expects ascending x. For x = 0, 1, 2, 3, 4 with TBEG 1 and TEND 3, i0 is 2, three points lie
// inside and iend is 4. With no point inside, iend is i0 - 1.
Window windowOf(const PlotArrays& p, const FirstCurveScan& a)
{
    Window w;
    const int n = std::min(a.npoint, p.rows);
    int c = 0;
    for (int i = 1; i <= n; ++i) {
        const double x = p.XPLOT[static_cast<std::size_t>(i - 1)];
        if (x <= a.TBEG)
            w.i0 = i;
        if (x >= a.TBEG && x <= a.TEND)
            ++c;
    }
    w.iend = w.i0 + c - 1;
    w.usable = p.cols >= 1 && w.i0 + 1 <= n;
    // This one step, taken at the start of the window, serves the whole scan, so slopes and
    // interpolated times assume evenly spaced samples.
    if (w.usable)
        w.DT = p.XPLOT[static_cast<std::size_t>(w.i0)] - p.XPLOT[static_cast<std::size_t>(w.i0 - 1)];
    return w;
}

// The page pause of both listings: read from the keyboard even while a
// command file runs, whatever is typed.
void pageBreak(Console& con)
{
    con.print("<CR> To continue ");
    con.keyboardLine();
}

} // namespace

void EXTREMA(Session& s, Console& con)
{
    const NextPlotState& n = s.next;
    const int nolog = s.shared.hdr.NOLOG;
    const CurveStore& c = s.shared.curves;
    const bool comtrade = s.run.KFAMILY == 2;
    con.message(comtrade ? "\n MPLOT              Name                       Minimum       Maximum  T of minimum  T of maximum\n"
                         : "\n MPLOT  Name-1  Name-2       Minimum       Maximum  T of minimum  T of maximum\n",
                nolog);
    for (int i = 1; i <= n.NCURVE && i <= NextPlotState::MAXCURVE; ++i) {
        // KPLOT holds variable numbers from 1. A number with no stored name still gets its row,
        // with blanks for the name.
        const int k = n.KPLOT[i - 1];
        const auto at = static_cast<std::size_t>(k - 1);
        std::string line;
        if (comtrade) {
            const auto& names = s.shared.comtrade.CHNAME;
            const std::string name = k >= 1 && at < names.size() ? fixedText(names[at], 20) : fixedText("", 20);
            line = fformat("(I6,2X,A32,4(1P,E14.5))", {k, name, n.CMIN[i - 1], n.CMAX[i - 1], n.TCMIN[i - 1], n.TCMAX[i - 1]});
        } else {
            std::string b1 = k >= 1 && at < c.BUS1.size() ? fixedText(c.BUS1[at], 6) : fixedText("", 6);
            std::string b2 = k >= 1 && at < c.BUS2.size() ? fixedText(c.BUS2[at], 6) : fixedText("", 6);
            // The row names the curve drawn, as its legend does: reversed, or
            // a curve that is no stored variable.
            if (n.SIGNC[i - 1] < 0)
                std::swap(b1, b2);
            // These names replace the pair after the swap, so a negative SIGNC does not exchange
            // them.
            if (!n.CURNAM1[i - 1].empty()) {
                b1 = fixedText(n.CURNAM1[i - 1], 6);
                b2 = fixedText(n.CURNAM2[i - 1], 6);
            }
            line = fformat("(I6,2X,A6,2X,A6,4(1P,E14.5))",
                           {k, b1, b2, n.CMIN[i - 1], n.CMAX[i - 1], n.TCMIN[i - 1], n.TCMAX[i - 1]});
        }
        con.message(line, nolog);
    }
}

void ZEROES(Console& con, const PlotArrays& p, const FirstCurveScan& a)
{
    con.message(fformat("(/,/,'Zero crossing of ',A6,'-',A6,/)", {fixedText(a.name1, 6), fixedText(a.name2, 6)}),
                a.NOLOG);
    const Window w = windowOf(p, a);
    if (!w.usable)
        return;
    const std::string unit = unitName(kZeroUnits, a.NTIME);
    const auto X = [&](int i) { return p.XPLOT[static_cast<std::size_t>(i - 1)]; };
    const auto Y = [&](int i) { return p.y(i, 1); };
    const int n = std::min(a.npoint, p.rows);
    const double DT = w.DT;
    double slope = 0;
    int count = 0;
    const auto exact = [&](double t, double sl) {
        slope = sl;
        con.message(fformat("('Zero at t= ',1P,E14.5,1X,A12,'                   slope= ',1P,E14.5)", {t, unit, sl}),
                    a.NOLOG);
        ++count;
    };
    const auto stretch = [&] { con.message("This variable is zero up to \n", a.NOLOG); };

    if (Y(w.i0) == 0)
        exact(X(w.i0), (Y(w.i0 + 1) - Y(w.i0)) / DT);
    if (a.NRM > 0 && count == a.NRM) {
        pageBreak(con);
        count = 0;
    }
    for (int i = w.i0 + 1; i <= w.iend - 1; ++i) {
        if ((Y(i - 1) == 0) != (Y(i) == 0)) {
            if (i + 2 <= n && Y(i + 2) == 0)
                stretch();
            // Central difference over two steps: neighbours 2 and -2 with DT 0.5 give a slope of
            // -4.
            exact(X(i), (Y(i + 1) - Y(i - 1)) * 0.5 / DT);
        }
        // A strict sign change; a sample of exactly 0 makes the product 0 and is left to the other
        // tests. From y = 1 at x = 2 to y = -3 with DT 0.5, the line crosses zero at 2.125 with
        // slope -8.
        if (Y(i) * Y(i + 1) < 0) {
            const double t = X(i) - Y(i) * DT / (Y(i + 1) - Y(i));
            slope = (Y(i + 1) - Y(i)) / DT;
            con.message(
                fformat("('Zero at t= ',1P,E14.5,1X,A12,' (interpolated)    slope= ',1P,E14.5)", {t, unit, slope}),
                a.NOLOG);
            ++count;
        }
        if (a.NRM > 0 && count == a.NRM) {
            pageBreak(con);
            count = 0;
        }
    }
    // The loop reads the sample after i and stops one short of iend, so the end point is handled
    // here. An iend below i0 means an empty window.
    if (w.iend >= w.i0 && Y(w.iend) == 0) {
        if (w.iend - 2 >= 1 && Y(w.iend - 2) == 0)
            stretch();
        // The slope that ends the curve looks back one step; a curve of one
        // point before the end looks ahead instead.
        const double sl = w.iend >= 2 ? (Y(w.iend) - Y(w.iend - 1)) / DT : (Y(w.iend + 1) - Y(w.iend)) / DT;
        exact(X(w.iend), sl);
    }
}

void PEAKS(Console& con, const PlotArrays& p, const FirstCurveScan& a)
{
    con.message(fformat("(/,/,'PEAKS OF ',A6,'-',A6,/)", {fixedText(a.name1, 6), fixedText(a.name2, 6)}), a.NOLOG);
    const Window w = windowOf(p, a);
    if (!w.usable)
        return;
    const std::string unit = unitName(kPeakUnits, a.NTIME);
    const int n = std::min(a.npoint, p.rows);
    // Peaks are sought in the magnitude but printed with their sign, so a dip to -5 between -1 and
    // -2 counts as a peak.
    const auto M = [&](int i) { return std::fabs(p.y(i, 1)); };
    const auto peak = [&](int i) {
        con.message(fformat("('Peak at ',1P,E14.6,1X,A12,'= ',1P,E14.6)",
                            {p.XPLOT[static_cast<std::size_t>(i - 1)], unit, p.y(i, 1)}),
                    a.NOLOG);
    };
    // The window's first point is compared with its right neighbour alone, and it does not count
    // towards the page length.
    if (M(w.i0) > M(w.i0 + 1))
        peak(w.i0);
    int count = 0;
    // i is the left one of three samples and i + 1 the candidate. Both comparisons are strict, so
    // a flat top such as 1, 3, 3, 1 is not reported.
    for (int i = w.i0; i <= w.iend - 2 && i + 2 <= n; ++i) {
        if (M(i) < M(i + 1) && M(i + 1) > M(i + 2)) {
            peak(i + 1);
            ++count;
        }
        if (a.NRM > 0 && count == a.NRM) {
            pageBreak(con);
            count = 0;
        }
    }
    // The end point needs just a smaller left neighbour; iend >= 2 keeps that read inside the
    // curve.
    if (w.iend >= w.i0 && w.iend >= 2 && M(w.iend - 1) < M(w.iend))
        peak(w.iend);
}

} // namespace pp
