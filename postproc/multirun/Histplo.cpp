/*
 * Draws the frequency column of a statistics table as bars, either through the plot kit or as a
 * gnuplot script with its data inline. HISTPLO first settles both axes and the points of the
 * normal curve, then hands a drawing routine to runDevicePass, which supplies the pass to draw on.
 * GHISTPLO takes the same table and axis names but leaves the scaling of the axes to gnuplot. Both
 * return without output for a table of no rows.
 */
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/multirun/StatPlotParts.h"
#include "postproc/multirun/StatPlots.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/GnuScript.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pp {

using namespace statplot;

std::string statAxisName(int NSTATI, int kind)
{
    static const char* const kinds[5] = {"Bus voltage", "Branch voltage", "Branch current", "Branch power",
                                         "Branch energy"};
    if (intervalAxis(NSTATI))
        return "Interval";
    if (perUnitAxis(NSTATI))
        return "P.U.";
    // An unknown kind takes the nearest name instead of reading past the array: 0 gives "Bus
    // voltage", 9 gives "Branch energy".
    return kinds[std::clamp(kind, 1, 5) - 1];
}

namespace {

struct YAxis {
    double max = 1, step = 1;
};

YAxis frequencyAxis(const StatisticsTable& tab)
{
    double fmax = -1;
    for (int i = 0; i < tab.n; ++i)
        fmax = std::max(fmax, tab.TABFRQ[static_cast<std::size_t>(i)]);
    // The unit the top of the axis is rounded with grows with the largest frequency. The limits
    // are strict, so 10 still takes 1, while 60 takes 10.
    double s1 = 1;
    if (fmax > 10)
        s1 = 2;
    if (fmax > 50)
        s1 = 10;
    if (fmax > 100)
        s1 = 20;
    if (fmax > 500)
        s1 = 100;
    YAxis y;
    y.max = ROUNDE(fmax, s1);
    // No shot in any row: one step of height, so the axes still stand.
    if (y.max <= 0)
        y.max = s1;
    // The tick step follows the rounded top, not fmax, so it has to be chosen after y.max is
    // final.
    y.step = 1;
    if (y.max > 20)
        y.step = 5;
    if (y.max > 50)
        y.step = 10;
    if (y.max > 100)
        y.step = 20;
    if (y.max > 200)
        y.step = 50;
    return y;
}

} // namespace

void HISTPLO(Console& con, const PlotSwitches& set, const StatisticsTable& tab, const StatPlot& p, double mean,
             double deviation, const PlotOutput& out)
{
    const int n = tab.n;
    if (n < 1)
        return;
    // The bars stand on zero: each one runs from its entry here to its frequency.
    const std::vector<double> lower(static_cast<std::size_t>(n), 0.0);
    const YAxis y = frequencyAxis(tab);
    // The first and last rows are taken as the ends of the range without a search, so the rows
    // have to be in ascending order of TABX.
    const XAxis x = xAxis(p.NSTATI, n, tab.TABX.front(), tab.TABX[static_cast<std::size_t>(n - 1)],
                          intervalAxis(p.NSTATI));
    const Geometry g = geometry(set.PROP, 0.7);

    // The bell over the rounded x range, peaking at the top of the axis; an
    // undefined deviation draws no bell.
    std::vector<double> cx, cy;
    if (p.NSTATI > 0 && deviation > 0) {
        for (int i = 1; i <= 100; ++i) {
            // Dividing by 101 stops the curve short of the right end: over 0 to 101 the points are
            // 0, 1, ... 99. One deviation from the mean the height is 0.61 of y.max.
            const double xi = x.min + (i - 1) * (x.max - x.min) / 101;
            const double z = (xi - mean) / deviation;
            cx.push_back(xi);
            cy.push_back(y.max * std::exp(-z * z / 2));
        }
    }

    const FrameTexts texts{p.titles, {}, {}};
    // Captures the axes, the curve and the table by reference, so it must not be kept beyond this
    // call. Names, digits, position and ticks are set before graf; bars, curve and grid come after
    // it, on the scaled axes.
    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.labdig(0, "Y");
        kit.labdig(x.digits, "X");
        kit.labels(x.max <= 1000000 ? "FLOAT" : "EXP", "X");
        kit.hname(pass.height(55));
        kit.name(statAxisName(p.NSTATI, p.kind), "X");
        kit.name("Frequency", "Y");
        kit.height(pass.height(50));
        kit.axspos(300, g.y0);
        kit.axslen(2000, g.ylen);
        kit.ticks(x.ticks, "X");
        kit.ticks(1, "Y");
        kit.setgrf("NAME", "NAME", "LINE", "LINE");
        kit.graf(x.min, x.max, x.min, x.step, 0, y.max, 0, y.step);
        kit.shdpat(p.NSHADS);
        kit.barwth(1.0);
        kit.bars(tab.TABX.data(), tab.TABFRQ.data(), lower.data(), n);
        if (!cx.empty())
            kit.curve(cx.data(), cy.data(), static_cast<int>(cx.size()));
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid(1, 1);
        }
        tableLegend(pass, p, g.top());
        pass.titleBlock();
    };
    runDevicePass(con, set, frames::HISTPLO, p.KPLOT, texts, draw, out);
}

void GHISTPLO(Console& con, const StatisticsTable& tab, const StatPlot& p, int NOGRID)
{
    const int n = tab.n;
    if (n < 1)
        return;
    const std::string file = plotBaseName("murvai", "murva", p.KPLOT) + ".gnu";
    // ESCALA is given these local copies, so the table's own abscissas stay as they are.
    double lo = tab.TABX.front(), hi = tab.TABX[static_cast<std::size_t>(n - 1)];
    int ticks;
    const double width = ESCALA(lo, hi, ticks) / 15;

    GnuScript g;
    g.line("set style data boxes");
    g.line("set boxwidth " + fmtE(width, 12, 4));
    if (const std::string title = gnuTitle({p.titles[0], p.titles[1], p.titles[2], p.titles[3]}); !title.empty())
        g.line(title);
    if (NOGRID == 0)
        g.line("set grid");
    if (p.NSTATI == 0 || p.NSTATI == 1 || p.NSTATI == 2)
        g.line("set xlabel " + gnuQuote(statAxisName(p.NSTATI, p.kind)));
    g.line("set ylabel " + gnuQuote("Frequency"));
    g.line("plot '-' title " + gnuQuote(fixedText(p.name, 15)));
    for (int i = 0; i < n; ++i)
        g.line(gnuE16(tab.TABX[static_cast<std::size_t>(i)]) + gnuE16(tab.TABFRQ[static_cast<std::size_t>(i)]));
    // Closes the inline data of plot '-'; without it gnuplot would read the pause line as another
    // data row.
    g.line("e");
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    g.write(con, "Writing gnuplot statistic plot to ", file);
}

} // namespace pp
