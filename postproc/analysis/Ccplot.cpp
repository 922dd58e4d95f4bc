/*
 * Draws a window of up to twenty curves over one abscissa, on the devices through a shared frame
 * pass or as a gnuplot script with its data inside. Both routines take their window from the same
 * helper and work on a copy of the abscissa, so that changes of scale stay out of the plot arrays.
 * CCPLOT settles ranges, units, warnings and layout first; its drawing step then uses those
 * results for each device. GGPLOT also copies the curves, because its percent mode rewrites them.
 * The two share no results, except that CCPLOT may swap the horizontal limits in the request,
 * which a later GGPLOT then sees.
 */
#include "postproc/analysis/Ccplot.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/CurveTables.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/GnuScript.h"
#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <cmath>

namespace pp {

namespace {

constexpr int kMaxCurves = 20;

// k counts from 1. A list shorter than the curves is allowed: the missing entries read as the
// fallback, 1 for a factor and 0 for an offset.
double entry(const std::vector<double>& v, int k, double fallback)
{
    return static_cast<std::size_t>(k - 1) < v.size() ? v[static_cast<std::size_t>(k - 1)] : fallback;
}

std::string legendOf(const AnalysisPlot& a, int k)
{
    const std::string s = static_cast<std::size_t>(k - 1) < a.legends.size() ? a.legends[static_cast<std::size_t>(k - 1)] : "";
    return fixedText(s, 15);
}

// Points first.. of curve k.
const double* column(const PlotArrays& p, int first, int k)
{
    // Curves lie one after another, each p.rows long. With 100 rows, point 5 of curve 2 is at 100
    // + 4 = 104. This lets a curve go to the plot kit as a plain pointer, without a copy.
    return p.YPLOT.data() + static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(p.rows) +
           static_cast<std::size_t>(first - 1);
}

// The window of the plot arrays the request can draw; empty when none.
bool window(const AnalysisPlot& a, const PlotArrays& p, int& first, int& last, int& ncurv)
{
    first = std::max(a.IFIRST, 1);
    last = std::min({a.ILAST, p.rows, static_cast<int>(p.XPLOT.size())});
    // Asking for more than 20 curves is cut to 20, but asking for more than the arrays have
    // columns is refused: 3 curves over 2 columns draw nothing.
    ncurv = std::min(a.NCURV, kMaxCurves);
    return ncurv >= 1 && ncurv <= p.cols && first <= last;
}

// Scale of the time labels: shown as "* 10^e" beside the axis.
double unitFactor(double xmax)
{
    // The tests run from large to small and the last one that holds wins, so their order matters.
    // An end of 5e-6 first gets 1000 and then 1e6, and the axis ends at 5.
    double m = 1;
    if (xmax > 1000)
        m = 0.001;
    if (xmax <= 0.01)
        m = 1000;
    if (xmax <= 1e-5)
        m = 1e6;
    if (xmax <= 1e-8)
        m = 1e9;
    return m;
}

// One formatted field, without the line end.
std::string field(std::string_view editList, std::initializer_list<FArg> items)
{
    std::string s = fformat(editList, items);
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// The power that undoes the factor: values multiplied by 1000 are read as "* 10^-3". Comparing
// doubles for equality works because m holds one of unitFactor's own constants. A factor of 1 must
// not come here, as it would fall through to -9.
int exponentOf(double m) { return m == 0.001 ? 3 : m == 1000 ? -3 : m == 1e6 ? -6 : -9; }

} // namespace

void CCPLOT(Console& con, const PlotSwitches& given, AnalysisPlot& a, const PlotArrays& p, const PlotOutput& out)
{
    int first, last, r;
    if (!window(a, p, first, last, r)) {
        con.message("There are not curves to plot!\n", given.NOLOG);
        return;
    }
    // Neither bars nor a harmonic spectrum are drawn here.
    PlotSwitches set = given;
    set.NOBARS = 1;
    const int n = last - first + 1;
    const std::string xtitle = blank(a.xtitle) ? "Time (s)" : rtrim(a.xtitle);
    const std::string ytitle = rtrim(a.ytitle);
    bool factors = false;
    // With IXY 1 the first entry belongs to the abscissa, so two curves use entries 2 and 3 and
    // the check runs one further.
    for (int k = 1; k <= (a.IXY == 1 ? r + 1 : r); ++k)
        if (entry(a.FACT, k, 1.0) != 1 || entry(a.OFFS, k, 0.0) != 0)
            factors = true;

    // The abscissa: given limits, or the data with a rounded end.
    std::vector<double> xs(p.XPLOT.begin() + first - 1, p.XPLOT.begin() + last);
    double xlo, xhi, xstep;
    int xticks;
    // Given limits are kept as the ends of the axis, without the rounding that the automatic upper
    // end gets.
    if (a.XLIM1 != a.XLIM2) {
        if (a.XLIM1 > a.XLIM2)
            std::swap(a.XLIM1, a.XLIM2);
        xlo = a.XLIM1;
        xhi = a.XLIM2;
        xstep = ESCALA(xlo, xhi, xticks);
    } else {
        const auto [mn, mx] = std::minmax_element(xs.begin(), xs.end());
        xlo = *mn;
        xhi = *mx;
        xstep = ESCALA(xlo, xhi, xticks);
        xhi = ROUNDE(xhi, xstep);
    }
    // A single point or a constant abscissa gives no width; one step is added so that the axis has
    // a range.
    if (xlo == xhi)
        xhi = xlo + xstep;

    double dmin = p.y(first, 1), dmax = dmin;
    for (int k = 1; k <= r; ++k)
        for (int i = first; i <= last; ++i) {
            dmin = std::min(dmin, p.y(i, k));
            dmax = std::max(dmax, p.y(i, k));
        }
    const ValueAxis y = curveValueAxis(dmin, dmax, a.YLIM1, a.YLIM2, set.NOSYMM);

    // Multiplying log10 values would not be a change of unit, so a logarithmic abscissa keeps a
    // factor of 1. Otherwise the limits, the step and the copied points must all change together,
    // or the curves would leave their axis.
    double m = 1;
    if (a.LOGX != 1 && a.ILOGF >= 0)
        m = unitFactor(xhi);
    if (m != 1) {
        xlo *= m;
        xhi *= m;
        xstep *= m;
        for (double& v : xs)
            v *= m;
    }

    // Warnings that hold for every device are given once.
    bool crossed = false;
    if (set.NOZERO == 0) {
        // Crossed axes need 0 inside both ranges: -1 to 5 against 0 to 10 will do, 2 to 5 on
        // either side will not.
        crossed = xlo <= 0 && 0 <= xhi && y.lo <= 0 && 0 <= y.hi;
        if (!crossed) {
            con.print("No origin found for crossed axis system. Changed to normal axis.\n");
            con.print(fformat("('Extrema follow: ',4E16.6)", {xlo, xhi, y.lo, y.hi}));
            WAIT(con, 3.0);
        }
    }
    double ylo = y.lo, yhi = y.hi, ystep = y.step;
    // A log axis refused for this plot leaves the user's switch as it is:
    // the next LOGY still means what the user thinks it means.
    const bool logy = a.LOGY == 1 && dmin > 0;
    if (a.LOGY == 1 && !logy) {
        con.print("Negative value, cannot do logarithmic y-axis\n");
        WAIT(con, 3.0);
    }
    if (logy) {
        // From here the ends are exponents. trunc goes toward zero, so each end starts a decade
        // wide and is pulled in if the data allow it. A least value of 50 gives 0, then 1, as 10
        // is below 50; 0.05 gives -2 and stays, as 0.1 is not below it.
        ylo = std::trunc(std::log10(dmin)) - 1;
        if (std::pow(10.0, ylo + 1) < dmin)
            ylo += 1;
        yhi = std::trunc(std::log10(dmax)) + 1;
        if (std::pow(10.0, yhi - 1) > dmax)
            yhi -= 1;
        if (yhi <= ylo)
            yhi = ylo + 1;
        ystep = 1;
    }

    const double c = set.CSIZE;
    const int h50 = itrunc(50 * c), h55 = itrunc(55 * c), legendH = itrunc(40 * c), factorH = itrunc(38 * c);
    // Names of up to 33 characters keep the full height, and longer ones shrink in proportion: 44
    // characters at CSIZE 1 give 33 / 44 * 55 = 41.25, cut to 41.
    const int yNameH = ytitle.empty() ? h55 : std::min(h55, itrunc(33.0 / static_cast<double>(ytitle.size()) * 55 * c));
    const int y0 = itrunc(1890 - (1 - set.PROP) * 0.5 * 2100);
    // 0.7f widened to double lies just under 0.7, so PROP 1 gives 1469 and not 1470. Replacing the
    // constant would move the upper edge and the legend.
    const int ylen = itrunc(double(0.7f) * itrunc(2100 * set.PROP));
    const int xlen = set.NOFRAME == -1 ? 2200 : 1750;
    // With NOFRAME -1 the axis runs from 550 to 2750 and the legend goes inside it, at 2085 for
    // CSIZE 1. Otherwise the axis ends at 2300 and the legend stands at its right edge.
    const int legendX = set.NOFRAME == -1 ? itrunc(550 + 2200 - 665 * c) : 2290;
    const int legendY = y0 - ylen - 20;
    const double ybig = std::max(std::fabs(y.lo), std::fabs(y.hi));
    const bool expLabels = ybig <= 1e-6 || ybig > 1e6;
    // A step that is tiny beside the upper end needs labels with many digits, so their characters
    // are made narrower: a step of 0.05 at 1000 gives 5e-5 and a width of 0.68. An end of 0 skips
    // the division and the narrowing.
    const double q = xhi == 0 ? 1 : xstep / xhi;
    const double narrow = q < 1e-4 ? 0.68 : q < 1e-3 ? 0.7 : 0;
    static constexpr double kCrowded[8] = {0.95, 0.86, 0.825, 0.775, 0.74, 0.68, 0.66, 0.63};
    // The table covers 13 to 20 curves; the limit in window() keeps the index at 7 or less.
    // Raising kMaxCurves means extending the table.
    double f = factors && r >= 13 ? kCrowded[r - 13] : 1.0;
    if (legendOf(a, 1).front() == '0')
        f = 0.95;

    const FrameTexts texts{a.titles, a.FILENAME, a.PLOTDATE};
    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.labdis(5, "Y");
        std::string legend;
        kit.legini(legend, r, 15);
        for (int k = 1; k <= r; ++k)
            kit.leglin(legend, rtrim(legendOf(a, k)), k);
        kit.height(h50);
        kit.axspos(550, y0);
        kit.axslen(xlen, ylen);
        kit.hsymbl(itrunc(25 * set.SSIZE));
        kit.marker(0);
        // The marker interval is a tenth of the points, 25 for 250. A single curve leaves it
        // unset.
        if (r > 1 && set.NOSYMBOL == 0)
            kit.incmrk(n < 10 ? 0 : n / 10);
        kit.labels(expLabels ? "EXP" : "FLOAT", "Y");
        kit.labels("FLOAT", "X");
        if (crossed)
            kit.axstyp("CROSS");
        if (set.NOZERO == 0 && set.NOBOX == 0)
            kit.box2d();
        int digits;
        DIGIX(xlo, xstep, digits);
        kit.labdig(digits, "X");
        kit.labdig(expLabels && (ybig > 1e6 || ybig < 1e-6) ? 2 : -2, "Y");
        if (narrow != 0)
            kit.chawth(narrow);
        kit.ticks(xticks, "X");
        kit.ticks(y.ticks, "Y");
        // This has to follow the general label settings, since it replaces the digits set above.
        // Exponents from 1 to 6 keep the label style already chosen; beyond them the labels become
        // powers of ten.
        if (logy) {
            kit.axsscl("LOG", "Y");
            kit.labdig(-1, "Y");
            if (ylo < 1 || yhi > 6)
                kit.labels("LOG", "Y");
        }
        // The axis system is opened twice in the same place, first with only the horizontal name
        // and then with only the vertical one, because the two names can differ in height. The
        // second stays open for the curves.
        kit.setgrf("NAME", "NONE", "LINE", "LINE");
        kit.hname(h55);
        kit.name(xtitle, "X");
        kit.graf(xlo, xhi, xlo, xstep, ylo, yhi, ylo, ystep);
        kit.endgrf();
        kit.setgrf("NONE", "NAME", "LINE", "LINE");
        kit.hname(yNameH);
        kit.name(ytitle, "Y");
        kit.graf(xlo, xhi, xlo, xstep, ylo, yhi, ylo, ystep);
        if (narrow != 0)
            kit.chawth(0.72);
        if (set.NOZERO == 0)
            kit.ticpos("CENTER", "X");
        if (set.NOCROSS == 0)
            kit.cross();
        if (set.NOBOX == 0)
            kit.box2d();
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid(1, 1);
            kit.solid();
            if (set.NOZERO == 0)
                kit.box2d();
        }
        for (int k = 1; k <= r; ++k) {
            if (set.NOCOLOR != 1)
                kit.setclr(curveColour(pass.device, k, set.NOREV != 0));
            if (set.NODASH != 1)
                kit.lintyp(curveLineType(k));
            // The abscissa is the scaled copy, while the values come straight from the plot
            // arrays, even for a logarithmic axis whose limits are exponents.
            kit.curve(xs.data(), column(p, first, k), n);
        }
        // Without this the legend and titles would take the last curve's colour.
        kit.setclr(pass.foreground());

        kit.height(itrunc(legendH * f));
        kit.legtit(" ");
        kit.frame(0);
        kit.legpos(legendX, legendY);
        kit.legend(legend, 3);
        if (factors) {
            const int h = itrunc(factorH * f);
            kit.height(h);
            const int shift = a.IXY == 1 ? 1 : 0;
            std::string buf;
            // Each line holds fields of 8 and 9 characters, 17 in all, within the 20 reserved
            // here.
            kit.legini(buf, r, 20);
            for (int k = 1; k <= r; ++k)
                kit.leglin(buf, field("(1P,E8.2,1P,E9.2)", {entry(a.FACT, k + shift, 1.0), entry(a.OFFS, k + shift, 0.0)}),
                           k);
            // The abscissa's own factor and offset have no line in the legend, so they are written
            // apart, and only when they change something.
            if (a.IXY == 1 && (entry(a.FACT, 1, 1.0) != 1 || entry(a.OFFS, 1, 0.0) != 0)) {
                kit.messag("FACTOR & OFFSET", 2400, y0 - 200);
                kit.messag(field("(1P,E9.3,2X,1P,E9.3)", {entry(a.FACT, 1, 1.0), entry(a.OFFS, 1, 0.0)}), 2400,
                           y0 - 100);
            }
            // Placed below the curve legend by that legend's height plus a gap.
            kit.legpos(legendX, kit.nylegn(legend) + legendY + itrunc(50 * f));
            kit.legtit("FACTOR & OFFSET");
            kit.height(itrunc(0.89 * h));
            kit.legend(buf, 2);
        }
        pass.titleBlock();
        if (m != 1) {
            kit.height(h50);
            kit.numfmt("LOG");
            kit.messag("*", 2450, itrunc(y0 + h50 / c));
            kit.number(exponentOf(m), 0, 999, 999);
        }
        pass.footerY = y0 + 150;
    };
    runDevicePass(con, set, frames::CCPLOT, a.KPLOT, texts, draw, out);
}

void GGPLOT(Console& con, const PlotSwitches& set, const AnalysisPlot& a, const PlotArrays& p)
{
    int first, last, r;
    // An impossible window ends this without a message or a script.
    if (!window(a, p, first, last, r))
        return;
    const int n = last - first + 1;
    std::vector<double> xs(p.XPLOT.begin() + first - 1, p.XPLOT.begin() + last);
    std::vector<std::vector<double>> ys(static_cast<std::size_t>(r));
    for (int k = 1; k <= r; ++k)
        ys[static_cast<std::size_t>(k - 1)].assign(column(p, first, k), column(p, first, k) + n);
    const bool logx = a.ILOGF == -1 || a.LOGX == 1;
    // A log axis has no place for 0: the first point moves to half the second.
    if (logx && n >= 2 && xs[0] == 0)
        xs[0] = xs[1] / 2;
    const bool boxes = set.NOBARS == 0 && a.IFREQ == 1 && n < 34;

    GnuScript g;
    // Each later style line replaces the one before in gnuplot. Two curves with IXY 1 and NOSYMBOL
    // 0 write both of the first two, and linespoints holds.
    if (((set.NOSYMBOL == 1 || a.IXY == 1) && a.IFREQ != 1) || n > 34)
        g.line("set style data lines");
    if (set.NOSYMBOL == 0 && r != 1 && a.IFREQ != 1)
        g.line("set style data linespoints");
    if (boxes) {
        g.line("set style data boxes");
        g.line("set boxwidth " + fmtF(1.0f / static_cast<float>(r), 10, 3));
    }
    if (const std::string title = gnuTitle({a.titles[0], a.titles[1], a.titles[2], a.titles[3]}); !title.empty())
        g.line(title);
    // Comes before the logscale line below, so a request with LOGX 1 still ends with a logarithmic
    // axis.
    if (a.ILOGF == 1)
        g.line("unset logscale x");
    // The script takes the log axis only where the picture could.
    bool positive = true;
    for (const std::vector<double>& y : ys)
        for (double v : y)
            positive = positive && v > 0;
    if (a.LOGY == 1 && positive)
        g.line("set logscale y");
    if (logx)
        g.line("set logscale x");
    if (set.NOGRID == 0)
        g.line("set grid");
    g.line("set xlabel " + gnuQuote(blank(a.xtitle) ? "Time (s)" : rtrim(a.xtitle)));
    std::string ytitle = rtrim(a.ytitle);
    if (set.NOPERC == 0 && a.IFREQ != 0) {
        ytitle = "Percent";
        for (int k = 1; k <= r; ++k) {
            std::vector<double>& v = ys[static_cast<std::size_t>(k - 1)];
            const double ref = v[0];
            if (ref == 0) {
                con.print("Curve " + std::to_string(k) + " starts at 0: it is written as it is, not in percent.\n");
                continue;
            }
            double sum = 0;
            // Cleared so that the reference stays out of its own sum. A curve of 200, 20, 10
            // becomes 0, 10, 5 percent, the squares add up to 125 and the first point is then set
            // to 11.18.
            v[0] = 0;
            for (double& e : v) {
                e = 100 * e / ref;
                sum += e * e;
            }
            // The first point carries the curve's distortion.
            v[0] = std::sqrt(sum);
        }
    }
    g.line("set ylabel " + gnuQuote(ytitle));
    // Bars and a logarithmic abscissa ignore the given limits and leave the range to gnuplot.
    if (a.XLIM1 != a.XLIM2 && !boxes && !logx)
        g.line("set xrange [" + gnuE16(a.XLIM1) + ":" + gnuE16(a.XLIM2) + "]");
    if (a.YLIM1 != a.YLIM2)
        g.line("set yrange [" + gnuE16(a.YLIM1) + ":" + gnuE16(a.YLIM2) + "]");
    // The plot command runs over several lines, joined by a backslash at the end of each. It names
    // one '-' per curve, and gnuplot fills these from the data blocks below in the same order, so
    // both loops must go through the curves alike.
    g.line("plot '-' \\");
    for (int k = 1; k <= r; ++k)
        g.line("title " + gnuQuote(legendOf(a, k)) + (k < r ? ", '-' \\" : ""));
    for (const auto& v : ys) {
        for (int i = 0; i < n; ++i)
            g.line(gnuE16(xs[static_cast<std::size_t>(i)]) + gnuE16(v[static_cast<std::size_t>(i)]));
        g.line("e");
    }
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    g.write(con, "Writing gnuplot plot to ", plotBaseName("murvai", "murva", a.KPLOT) + ".gnu");
}

} // namespace pp
