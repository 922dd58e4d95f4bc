/*
 * Draws a statistics table as a curve on a probability scale, with a fitted normal line for some
 * kinds of plot. PROBPLO first trims the rows at 100 % and 0 %, replaces the remaining per cents
 * by ordinates and works out axis and line; the draw callback then turns these fixed values into
 * plot calls. Frame, legend and device handling come from the shared statplot parts, and
 * runDevicePass is what sets the callback going.
 */
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/multirun/Ginver.h"
#include "postproc/multirun/StatPlotParts.h"
#include "postproc/multirun/StatPlots.h"

#include <algorithm>

namespace pp {

using namespace statplot;

namespace {

bool staircase(int NSTATI)
{
    return NSTATI == 10 || NSTATI == 11 || NSTATI == 12 || NSTATI == -10 || NSTATI == -11 || NSTATI == -12;
}

bool normalLine(int NSTATI) { return NSTATI == 1 || NSTATI == 2 || NSTATI == 11 || NSTATI == 12; }

// Ordinate of a row's per cent; 0 % and 100 % themselves have none, so
// per cents at or beyond them take the limits of the plotted range.
double ordinateOfPercent(double percent)
{
    // The limits are returned directly, so probabilityOrdinate is called just for probabilities
    // strictly between 0 and 1.
    if (percent >= 100)
        return 99.99;
    if (percent <= 0)
        return 0.0001;
    return std::clamp(probabilityOrdinate(percent / 100), 0.0001, 99.99);
}

} // namespace

void PROBPLO(Console& con, const PlotSwitches& set, StatisticsTable& tab, const StatPlot& p,
             const TableStatistics& st, const PlotOutput& out)
{
    const int n = tab.n;
    if (n < 1)
        return;
    const auto at = [](std::vector<double>& v, int row) -> double& { return v[static_cast<std::size_t>(row - 1)]; };

    // Counting is enough because the rows are taken to fall from 100 % to 0 %: for 100, 100, 60,
    // 10, 0 the first row drawn is lo = 3 and the last hi = 4.
    int lo = 1 + static_cast<int>(std::count(tab.TABPCT.begin(), tab.TABPCT.begin() + n, 100.0));
    int hi = n;
    for (int i = lo; i <= n; ++i)
        if (at(tab.TABPCT, i) == 0.0)
            --hi;
    // The ordinates overwrite the per cents in the caller's table, so code that needs the per
    // cents of these rows must run before this.
    for (int i = lo; i <= hi; ++i)
        at(tab.TABPCT, i) = ordinateOfPercent(at(tab.TABPCT, i));
    const bool points = hi >= lo;

    // Nothing left to draw still gives the frame over the whole table.
    const double first = points ? at(tab.TABX, lo) : at(tab.TABX, 1);
    const double last = points ? at(tab.TABX, hi) : at(tab.TABX, n);
    // The axis is made to reach at least the ungrouped 2 % value, even where the table's last
    // drawn row lies below it.
    const XAxis x = xAxis(p.NSTATI, n, first, std::max(last, st.twoPercent[1]), p.NSTATI == 10 || p.NSTATI == -10);

    const double mean = st.mean[1], sd = st.deviation[1];
    // A deviation of 0 would make x1 equal x2 and the slope below a division by zero.
    const bool line = normalLine(p.NSTATI) && sd > 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, ym = 0, slope = 0, offset = 0;
    if (line) {
        // A normal distribution is a straight line on this scale, so two points fix it: 98 % at
        // kTwoPercent deviations below the mean and 2 % as far above it.
        x1 = mean - kTwoPercent * sd;
        x2 = mean + kTwoPercent * sd;
        y1 = probabilityOrdinate(0.98);
        y2 = probabilityOrdinate(0.02);
        ym = probabilityOrdinate(0.5);
        slope = (y2 - y1) / (x2 - x1);
        offset = y1 - slope * x1;
    }
    // The float literal is widened on purpose of its exact value, about 0.69999999, which differs
    // slightly from the double 0.7.
    const Geometry g = geometry(set.PROP, double(0.7f));
    const ProbabilityAxis& axis = probabilityAxis();

    const FrameTexts texts{p.titles, {}, {}};
    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.labdig(0, "Y");
        kit.labdig(x.digits, "X");
        kit.hname(pass.height(55));
        kit.name(statAxisName(p.NSTATI, p.kind), "X");
        if (!intervalAxis(p.NSTATI) && !perUnitAxis(p.NSTATI))
            kit.labels(x.max > 1000000 ? "EXP" : "FLOAT", "X");
        kit.height(pass.height(50));
        kit.hsymbl(25);
        kit.angle(90);
        kit.messag("Probability [%]", itrunc(200 - 150 * set.CSIZE), itrunc(g.y0 - g.ylen / 2 + 265 * set.CSIZE));
        kit.angle(0);
        kit.axspos(400, g.y0);
        kit.axslen(1900, g.ylen);
        // The library's own labels are switched off because its y scale is linear in the ordinate;
        // ticks, grid lines and labels at round per cents are placed by hand further down.
        kit.labels("NONE", "Y");
        if (staircase(p.NSTATI))
            kit.polcrv("STAIRS");
        if (set.NOSYMBOL == 0)
            kit.incmrk(-1);
        kit.ticks(x.ticks, "X");
        kit.setgrf("NAME", "NONE", "NONE", "NONE");
        kit.graf(x.min, x.max, x.min, x.step, 0.01, 99.99, 0.01, 99.99);
        if (points)
            kit.curve(&at(tab.TABX, lo), &at(tab.TABPCT, lo), hi - lo + 1);
        if (set.NOSYMBOL == 0)
            kit.marker(0);
        // Ends the marker setting made for the table's curve before the line and ticks are drawn.
        kit.incmrk(0);
        if (line) {
            kit.rline(x.min, slope * x.min + offset, x.max, slope * x.max + offset);
            kit.rlsymb(16, x2, y2);
            kit.rlsymb(21, mean, ym);
        }
        // Tick lengths follow the x range: for a span of 10 the long ticks reach 0.1 to the left
        // of the axis and the short ones about 0.067.
        const double span = x.max - x.min;
        for (float y : axis.longTicks) {
            kit.rlstrt(x.min, y);
            kit.rlconn(x.min - span / 100, y);
        }
        for (float y : axis.shortTicks) {
            kit.rlstrt(x.min, y);
            kit.rlconn(x.min - span / 150, y);
        }
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid(1, 1);
            for (float y : axis.labels) {
                kit.rlstrt(x.min, y);
                kit.rlconn(x.max, y);
            }
        }
        for (std::size_t k = 0; k < axis.labels.size(); ++k)
            kit.addlab(axis.labelTexts[k], axis.labels[k], 1, "Y");
        tableLegend(pass, p, g.top());
        pass.titleBlock();
        kit.messag("Grouped     Ungrouped", itrunc(2300 - 700 * set.CSIZE), g.top() + 20);
        const char* const labels[4] = {"Mean               =", "Variance           =", "Standard deviation =",
                                       "2% overvoltage     ="};
        const std::array<double, 2>* values[4] = {&st.mean, &st.variance, &st.deviation, &st.twoPercent};
        // Index 0 is the grouped value and index 1 the ungrouped one, matching the heading above;
        // the rows start 70 below the top and follow 50 apart.
        for (int k = 0; k < 4; ++k)
            kit.messag(std::string(labels[k]) + fmtE((*values[k])[0], 14, 6, 1) + fmtE((*values[k])[1], 14, 6, 1),
                       itrunc(2300 - 1500 * set.CSIZE), g.top() + 20 + 50 * (k + 1));
    };
    runDevicePass(con, set, frames::PROBPLO, p.KPLOT, texts, draw, out);
}

} // namespace pp
