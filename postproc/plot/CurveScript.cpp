/*
 * Turns the curves of a plot into a gnuplot script with one window per curve, stacked from top to
 * bottom. The row range is checked first, then the settings common to the windows are collected,
 * and a loop adds limits, position, labels and inline data curve by curve. gnuplot carries
 * settings over from one window to the next, so the loop has to replace what the previous curve
 * left. The script is written out once, at the end.
 */
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/plot/CurvePlot.h"
#include "postproc/plot/GnuScript.h"
#include "postproc/plot/FixedText.h"
#include "postproc/commands/utilities.h"

#include <cmath>

namespace pp {

namespace {

// k counts from 1. A limit that was not supplied reads as 0, so two missing limits compare equal
// and the window scales itself.
double at(std::span<const double> v, int k)
{
    return static_cast<std::size_t>(k - 1) < v.size() ? v[static_cast<std::size_t>(k - 1)] : 0.0;
}

} // namespace

void MGGPLOT(Console& con, const PlotSwitches& set, const CurvePlotArgs& a, PlotArrays& p)
{
    const int n = a.ncurve;
    const int first = std::max(a.first, 1);
    const int last = std::min(a.last, p.rows);
    if (n < 1 || n > p.cols || first > last || static_cast<int>(p.XPLOT.size()) < last)
        return;
    // A logarithmic axis cannot show x = 0, so the first point moves to half the second: 0, 0.02
    // becomes 0.01, 0.02. The change stays in the caller's arrays.
    if (a.LOGX == 1 && p.XPLOT[static_cast<std::size_t>(first - 1)] == 0 && first < last)
        p.XPLOT[static_cast<std::size_t>(first - 1)] = p.XPLOT[static_cast<std::size_t>(first)] / 2;

    const std::string file = plotBaseName("murvai", "murva", a.nplot) + ".gnu";
    const float h = 1.0f / static_cast<float>(n);

    GnuScript g;
    g.line("set style data lines");
    // One key entry per window either way; laid out in a row it also fits the
    // short windows of a text terminal, where a column makes gnuplot warn.
    g.line("set key horizontal");
    if (const std::string title = gnuTitle({a.titles[0], a.titles[1], a.titles[2], a.titles[3]}); !title.empty())
        g.line(title);
    if (a.LOGHZ == -1 || a.LOGX == 1)
        g.line("set logscale x");
    if (set.NOGRID == 0)
        g.line("set grid");
    g.line("set xlabel " + gnuQuote(fixedText(a.xlabel, 60)));
    if (a.TBEG != a.TEND && a.LOGX != 1)
        g.line("set xrange [" + gnuE16(a.TBEG) + ":" + gnuE16(a.TEND) + "]");
    g.line("set multiplot");
    g.line("set format " + gnuQuote("%6.2e"));
    bool limited = false;
    for (int k = 1; k <= n; ++k) {
        const double lo = at(a.ylim1, k), hi = at(a.ylim2, k);
        if (lo != hi) {
            g.line("set yrange [" + gnuE16(lo) + ":" + gnuE16(hi) + "]");
            limited = true;
        } else if (limited) {
            // gnuplot keeps a range until it is told otherwise.
            g.line("set autoscale y");
            limited = false;
        }
        // The title set above would otherwise appear again over the lower windows.
        if (k >= 2)
            g.line("set title " + gnuQuote(" "));
        g.line("set size " + fmtF(1.0, 6, 2) + "," + fmtF(h, 6, 2));
        // Origins count from the bottom: with four curves h is 0.25, so curve 1 sits at 0.75 and
        // curve 4 at 0.
        g.line("set origin " + fmtF(0.0, 6, 2) + "," + fmtF(static_cast<float>(n - k) * h, 6, 2));
        const std::string label = rtrim(textAt(a.labels, k));
        g.line("set ylabel " + gnuQuote(label.empty() ? " " : label));
        g.line("plot '-' title " + gnuQuote(fixedText(textAt(a.names, k), 15)));
        for (int i = first; i <= last; ++i) {
            const double x = p.XPLOT[static_cast<std::size_t>(i - 1)], y = p.y(i, k);
            // A value that is not a number has no place in the data block.
            if (std::isfinite(x) && std::isfinite(y))
                g.line(gnuE16(x) + gnuE16(y));
        }
        // Ends the inline data of plot '-'; without it gnuplot would read the next commands as
        // data.
        g.line("e");
    }
    g.line("unset multiplot");
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    g.write(con, "Writing gnuplot plot to ", file);
}

} // namespace pp
