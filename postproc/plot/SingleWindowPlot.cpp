/*
 * Draws up to twenty curves, or the harmonic bars of a short scan, in one axis system. COMPLOT
 * clips the request, converts the plot arrays in place (percent values, harmonic orders, scaled
 * time), builds the axes and the page layout, and hands a Painter to runDevicePass to issue the
 * plot commands. Painter reads those same arrays and holds references to COMPLOT's locals, so
 * conversions must be finished before drawing, and values are put back only after the log table
 * has been written from them.
 */
#include "postproc/plot/SingleWindowPlot.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/CurveTables.h"
#include "postproc/plot/HarmonicBars.h"
#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pp {

namespace {

const FrameLayout kSingleFrame{.opening = false};

// k counts from 1. An index of 0 wraps to a huge unsigned value and so yields the fallback, as
// does one past the end.
double entry(std::span<const double> v, int k, double fallback)
{
    return static_cast<std::size_t>(k - 1) < v.size() ? v[static_cast<std::size_t>(k - 1)] : fallback;
}

// Page geometry, fixed once per plot.
struct Layout {
    double s = 1;
    int legendH = 40, symbolH = 25, factorH = 38, h55 = 55, h50 = 50, xNameH = 55, yNameH = 55;
    int left = 550, ypos = 1890, width = 1750, ylen = 1470, legendX = 2290, legendY = 400;
};

Layout layout(const PlotSwitches& set, const SinglePlotArgs& a)
{
    Layout g;
    const bool channels = a.labelLength == 32;
    g.s = channels ? 0.8 * set.CSIZE : set.CSIZE;
    g.legendH = itrunc(40 * g.s);
    g.symbolH = itrunc(25 * set.SSIZE);
    g.factorH = itrunc(38 * g.s);
    g.h55 = itrunc(55 * g.s);
    g.h50 = itrunc(50 * g.s);
    g.xNameH = itrunc(55 * set.CSIZE);
    g.yNameH = g.xNameH;
    const std::string yt = rtrim(a.YTITLE);
    // Up to 33 characters keep the full height; longer titles shrink in proportion, so 66
    // characters get about half the height of the x name.
    if (!yt.empty())
        g.yNameH = std::min(g.xNameH, itrunc(33.0 / static_cast<double>(yt.size()) * g.xNameH));
    g.left = channels ? 400 : 550;
    // PROP scales the height: 1 gives ypos 1890 and ylen 1470, 0.5 gives 1365 and 735. The legend
    // then starts at 400 and 610.
    g.ypos = itrunc(1890 - (1 - set.PROP) * 0.5 * 2100);
    g.ylen = itrunc(0.7 * itrunc(2100 * set.PROP));
    if (set.NOFRAME == -1) {
        g.width = 2200;
        g.legendX = itrunc(g.left + 2200 - 665 * g.s);
    } else {
        g.width = 1750;
        g.legendX = g.left + 1740;
    }
    g.legendY = g.ypos - g.ylen - 20;
    return g;
}

// One axis: its ends, step and tick count as graf and ticks get them.
struct Axis {
    double lo = 0, hi = 1, step = 1;
    int ticks = 5;
    bool log = false;
};

// NaN and infinite samples are passed over. If no finite one is left, or n is 0, both results are
// 0 instead of the crossed infinities they start from.
void finiteExtremes(const double* v, int n, double& mn, double& mx)
{
    mn = std::numeric_limits<double>::infinity();
    mx = -mn;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(v[i])) {
            mn = std::min(mn, v[i]);
            mx = std::max(mx, v[i]);
        }
    if (mn > mx)
        mn = mx = 0;
}

// The value axis over all curves, with the data extremes it was built on.
Axis valueAxis(const PlotArrays& p, const SinglePlotArgs& a, int nosymm, double& dmin, double& dmax)
{
    const int npts = a.last - a.first + 1;
    dmin = std::numeric_limits<double>::infinity();
    dmax = -dmin;
    // Columns lie one after another, rows values apart: with 100 rows, curve 2 and first 5 start
    // at offset 104. A curve without finite values reports 0 and 0, so it pulls 0 into the common
    // range: beside a curve of 5 to 8 the extremes become 0 and 8.
    for (int k = 1; k <= a.ncurve; ++k) {
        double mn, mx;
        finiteExtremes(p.YPLOT.data() + static_cast<std::size_t>(k - 1) * p.rows + (a.first - 1), npts, mn, mx);
        dmin = std::min(dmin, mn);
        dmax = std::max(dmax, mx);
    }
    const ValueAxis v = curveValueAxis(dmin, dmax, a.ywin1, a.ywin2, nosymm);
    Axis y;
    y.lo = v.lo;
    y.hi = v.hi;
    y.step = v.step;
    y.ticks = v.ticks;
    return y;
}

// Bar-mode state of one plot.
struct Bars {
    bool mode = false;   // percent and THD of a frequency scan
    bool drawn = false;  // bars in place of lines
    // Counts from 1; 0 means none was found.
    int f = 0;           // fundamental point within the window
    bool converted = false;
    std::vector<double> thd;
    double gap = 0, width = 0, d = 0;
};

// x_ and y_ refer to COMPLOT's linear axes, so a change made there after construction, such as
// setting x.log, is seen here. gx_ and gy_ are copies that the caller must fill before draw; for a
// logarithmic axis they hold exponents while x_ and y_ keep plain values.
class Painter {
public:
    Painter(Console& con, const PlotSwitches& set, const SinglePlotArgs& a, PlotArrays& p, const Layout& g,
            const Axis& x, const Axis& y, const Bars& bars, bool factorLegend, double m, int nosymbolCurves)
        : con_(con), set_(set), a_(a), p_(p), g_(g), x_(x), y_(y), bars_(bars), factorLegend_(factorLegend), m_(m),
          symbols_(nosymbolCurves)
    {
    }

    void draw(FramePass& pass)
    {
        plotkit::PlotKit& kit = pass.kit;
        const int r = a_.ncurve;
        const int npts = a_.last - a_.first + 1;
        kit.winkey("RETURN");
        kit.labdis(5, "Y");
        kit.chawth(0.72);
        if (set_.FONTNAME.substr(0, 6) != "DISALF")
            kit.fixspc(a_.labelLength == 32 ? 0.78 : 0.85);
        kit.setvlt("SMALL");
        kit.setclr(pass.foreground());
        if (set_.NOFRAME == 0)
            kit.pagera();
        kit.nochek();
        FUENTES(kit, set_.FONTNAME, set_.FONTFILE);

        std::string legend;
        kit.legini(legend, r, a_.labelLength);
        for (int k = 1; k <= r; ++k)
            kit.leglin(legend, rtrim(textAt(a_.labels, k)), k);
        kit.height(g_.h50);
        kit.axspos(g_.left, g_.ypos);
        kit.axslen(g_.width, g_.ylen);
        kit.hsymbl(g_.symbolH);
        kit.marker(0);
        if (r > 1 && symbols_)
            kit.incmrk(npts < 10 ? 0 : npts / 10);

        const double ybig = std::max(std::fabs(y_.lo), std::fabs(y_.hi));
        kit.labels(ybig <= 1e-6 || ybig > 1e6 ? "EXP" : "FLOAT", "Y");
        kit.labels("FLOAT", "X");
        if (a_.LOGHZ < 0 && x_.log) {
            kit.axsscl("LOG", "X");
            kit.axsscl("LIN", "Y");
            kit.labels("EXP", "X");
            kit.labdig(-1, "X");
        }
        if (bars_.drawn) {
            kit.bargrp(r, bars_.gap);
            kit.barwth(bars_.width);
            kit.labdig(-1, "X");
            if (set_.NOPERC == 0 && bars_.f == 1)
                kit.messag("THD", itrunc(g_.left + bars_.d * (1 - 0.4 / (r + 1))), g_.ypos - g_.ylen + 50);
        }
        if (set_.NOZERO == 0) {
            // Crossed axes need 0 inside both linear ranges; an x window of 0.02 to 0.1 fails. The
            // notice and the wait belong to draw, so they repeat whenever draw is called.
            if (y_.lo <= 0 && 0 <= y_.hi && x_.lo <= 0 && 0 <= x_.hi) {
                kit.axstyp("CROSS");
            } else {
                con_.print("No origin found for crossed axis system. Changed to normal axis.\n");
                con_.print(fformat("('Extrema follow: ',4E16.6)", {x_.lo, x_.hi, y_.lo, y_.hi}));
                WAIT(con_, 3.0);
            }
            if (set_.NOBOX == 0)
                kit.box2d();
        } else if (set_.NOBOX == 0) {
            kit.box2d();
        }

        int ndx;
        DIGIX(x_.lo, x_.step, ndx);
        if (bars_.mode)
            ndx = -1;
        kit.labdig(ndx, "X");
        int ndy;
        DIGIX(y_.lo, y_.step, ndy);
        std::string lx, ly, lz;
        kit.getlab(lx, ly, lz);
        if (ly == "EXP  " && (ybig > 1e6 || ybig < 1e-6))
            ndy = expLabelDigits(ybig, y_.step, 2);
        kit.labdig(ndy, "Y");
        // A step that is small against the upper end needs long labels, so the characters are
        // narrowed: step 0.005 at an end of 10 gives 0.0005 and width 0.7. An end of 0 would
        // divide by zero and counts as ratio 1. The normal 0.72 returns after the axes are drawn.
        const double q = x_.hi == 0 ? 1 : x_.step / x_.hi;
        const int nch = q < 1e-4 ? 2 : q < 1e-3 ? 1 : 0;
        kit.height(g_.h50);
        if (nch == 1)
            kit.chawth(0.7);
        else if (nch == 2)
            kit.chawth(0.68);
        kit.ticks(bars_.mode ? (x_.hi > 15 ? 5 : 1) : x_.ticks, "X");
        kit.ticks(y_.ticks, "Y");

        if (gy_.log) {
            kit.axsscl("LOG", "Y");
            kit.labdig(-1, "Y");
            if (gy_.lo < 1 || gy_.hi > 6)
                kit.labels("LOG", "Y");
        }
        if (gx_.log && a_.LOGX == 1) {
            kit.axsscl("LOG", "X");
            kit.labels("LOG", "X");
            kit.labdig(-1, "X");
        }

        // The axes are drawn twice with the same ranges, first naming x and then y, because each
        // name has its own height. endgrf closes the first system so that graf can be called
        // again.
        kit.setgrf("NAME", "NONE", "LINE", "LINE");
        kit.hname(g_.xNameH);
        {
            // A time-unit title names the unit of scaled numbers.
            const std::string scaled = m_ != 1 ? scaledTimeTitle(a_.XTITLE, m_) : std::string();
            kit.name(rtrim(scaled.empty() ? a_.XTITLE : scaled), "X");
        }
        kit.graf(gx_.lo, gx_.hi, gx_.lo, gx_.step, gy_.lo, gy_.hi, gy_.lo, gy_.step);
        kit.endgrf();
        kit.setgrf("NONE", "NAME", "LINE", "LINE");
        kit.hname(g_.yNameH);
        kit.name(rtrim(a_.YTITLE), "Y");
        kit.graf(gx_.lo, gx_.hi, gx_.lo, gx_.step, gy_.lo, gy_.hi, gy_.lo, gy_.step);
        if (set_.NOZERO == 0)
            kit.ticpos("CENTER", "X");
        if (nch != 0)
            kit.chawth(0.72);
        if (set_.NOCROSS == 0)
            kit.cross();
        if (set_.NOBOX == 0)
            kit.box2d();

        if (set_.NOGRID == 0) {
            kit.dot();
            if (a_.LOGHZ < 0 && x_.log) {
                const double decades = gx_.hi - gx_.lo;
                if (decades == 1)
                    kit.grid(1, 10);
                else if (decades > 1)
                    kit.grid(1, 1);
            } else {
                kit.grid(1, 1);
            }
            kit.solid();
            if (set_.NOZERO == 0)
                kit.box2d();
        }

        const std::vector<double> zero(static_cast<std::size_t>(npts), 0.0);
        for (int k = 1; k <= r; ++k) {
            if (set_.NOCOLOR != 1)
                kit.setclr(curveColour(pass.device, k, set_.NOREV != 0));
            const double* xs = &p_.XPLOT[static_cast<std::size_t>(a_.first - 1)];
            if (bars_.drawn) {
                // With NSHADF 3 the curves 1, 2 and 3 take patterns 3, 4 and 5. Values below -2
                // leave the pattern as it is.
                if (set_.NSHADF >= 0)
                    kit.shdpat(k + set_.NSHADF - 1);
                else if (set_.NSHADF == -1)
                    kit.shdpat(16);
                else if (set_.NSHADF == -2)
                    kit.shdpat(0);
                kit.bars(xs, &p_.y(a_.first, k), zero.data(), npts);
            } else {
                if (set_.NODASH != 1)
                    kit.lintyp(curveLineType(k));
                kit.curve(xs, &p_.y(a_.first, k), npts);
            }
        }
        if (bars_.drawn)
            kit.reset("BARGRP");
        kit.setclr(pass.foreground());

        legends(kit, legend);

        kit.htitle(g_.h55);
        // Each blank title shifts the block by one more title height: two blank ones at a height
        // of 55 give -165. The others keep their own line number.
        int blanks = 0;
        for (int t = 0; t < 4; ++t) {
            if (blank(a_.titles[static_cast<std::size_t>(t)]))
                ++blanks;
            else
                kit.titlin(rtrim(a_.titles[static_cast<std::size_t>(t)]), t + 1);
        }
        kit.vkytit(-g_.h55 * (1 + blanks));
        kit.title();

        if (set_.NODATE == 0) {
            kit.height(30);
            kit.messag(a_.TIME19, 2450, g_.ypos + 150);
        }
        if (set_.NOFILE == 0) {
            kit.height(30);
            kit.messag(rtrim(a_.FILENAME), 5, g_.ypos + 150);
        }
        // If the title could not name the scaled unit, the power of ten is printed instead. It
        // undoes m: 5000 drawn as 5 with m 0.001 gets the exponent 3. The coordinates 999, 999
        // make the number follow the asterisk.
        if (m_ != 1 && a_.LOGX == -1 && a_.LOGHZ >= 0 && scaledTimeTitle(a_.XTITLE, m_).empty()) {
            kit.height(g_.h50);
            kit.numfmt("LOG");
            kit.messag("*", 2450, itrunc(g_.ypos + g_.h50 / g_.s));
            const int e = m_ == 0.001 ? 3 : m_ == 1000 ? -3 : m_ == 1e6 ? -6 : -9;
            kit.number(e, 0, 999, 999);
        }
    }

    // The graf ranges, which logarithmic axes turn into decades.
    Axis gx_, gy_;

private:
    void legends(plotkit::PlotKit& kit, const std::string& legend)
    {
        const int r = a_.ncurve;
        double f = 1;
        static constexpr double many[8] = {0.95, 0.86, 0.825, 0.775, 0.74, 0.68, 0.66, 0.63};
        // The table covers 13 to 20 curves, and the range test keeps the index within its eight
        // entries: 13 gives 0.95, 20 gives 0.63.
        if (factorLegend_ && r >= 13 && r <= 20)
            f = many[r - 13];
        if (textAt(a_.labels, 1).substr(0, 1) == "0")
            f = 0.95;
        kit.height(itrunc(g_.legendH * f));
        kit.legtit(" ");
        kit.frame(0);
        kit.legpos(g_.legendX, g_.legendY);
        kit.legend(legend, 3);
        const int y2 = kit.nylegn(legend) + g_.legendY + itrunc(50 * f);

        if (factorLegend_) {
            const int h = itrunc(g_.factorH * f);
            kit.height(h);
            const int shift = a_.XYMODE == 1 ? 1 : 0;
            std::string buf;
            kit.legini(buf, r, 20);
            for (int k = 1; k <= r; ++k)
                kit.leglin(buf,
                           " " + fmtE(entry(a_.fact, k + shift, 1.0), 8, 2) + " " +
                               fmtE(entry(a_.offs, k + shift, 0.0), 9, 2),
                           k);
            if (a_.XYMODE == 1 && (entry(a_.fact, 1, 1.0) != 1 || entry(a_.offs, 1, 0.0) != 0)) {
                kit.messag("FACTOR & OFFSET", 2400, g_.ypos - 200);
                kit.messag(" " + fmtE(entry(a_.fact, 1, 1.0), 9, 3) + "   " + fmtE(entry(a_.offs, 1, 0.0), 9, 3),
                           2400, g_.ypos - 100);
            }
            kit.legpos(g_.legendX, y2);
            kit.legtit("FACTOR & OFFSET");
            kit.height(itrunc(0.89 * h));
            kit.legend(buf, 2);
        }
        if (bars_.mode && bars_.converted && set_.NOPERC == 0 && a_.XYMODE != 1) {
            std::string buf;
            kit.legini(buf, r, 20);
            for (int k = 1; k <= r; ++k)
                kit.leglin(buf, fmtF(bars_.thd[static_cast<std::size_t>(k - 1)], 8, 2), k);
            kit.legpos(g_.legendX, y2);
            kit.legtit("THD Percent");
            kit.legend(buf, 2);
        }
    }

    Console& con_;
    const PlotSwitches& set_;
    const SinglePlotArgs& a_;
    PlotArrays& p_;
    const Layout& g_;
    const Axis& x_;
    const Axis& y_;
    const Bars& bars_;
    bool factorLegend_;
    double m_;
    bool symbols_;
};

} // namespace

// The window and curve count are clipped in the caller's args, which also get the default time
// title or the harmonic one and may have LOGY reset. XPLOT and YPLOT are worked on in place, so a
// new return after the percent conversion has to call restoreY first.
std::string COMPLOT(Console& con, const PlotSwitches& given, SinglePlotArgs& a, PlotArrays& p, const PlotOutput& out)
{
    // NOBARS and NOPERC may change for this plot only: the caller's switches
    // are not touched.
    PlotSwitches set = given;
    const int r = std::min(a.ncurve, 20);
    a.first = std::max(a.first, 1);
    a.last = std::min(a.last, p.rows);
    if (r < 1 || r > p.cols || a.first > a.last || static_cast<int>(p.XPLOT.size()) < a.last) {
        con.message("There are not curves to plot!\n", set.NOLOG);
        return {};
    }
    a.ncurve = r;
    const int npts = a.last - a.first + 1;
    if (blank(a.XTITLE))
        a.XTITLE = "Time (s)";
    bool factorLegend = false;
    for (int k = 1; k <= (a.XYMODE == 1 ? r + 1 : r); ++k)
        if (entry(a.fact, k, 1.0) != 1 || entry(a.offs, k, 0.0) != 0)
            factorLegend = true;
    if (a.JGABOR < 1)
        set.NOBARS = 1;

    double* xs = &p.XPLOT[static_cast<std::size_t>(a.first - 1)];
    // The plot arrays as they came: the percent values are not left behind.
    std::vector<double> savedY;
    // Curves are saved back to back: with 100 points, curve 2 starts at index 100. The copy has to
    // precede percentAndThd, which works on the plot arrays.
    savedY.reserve(static_cast<std::size_t>(npts * r));
    for (int k = 1; k <= r; ++k)
        savedY.insert(savedY.end(), &p.y(a.first, k), &p.y(a.first, k) + npts);
    auto restoreY = [&] {
        for (int k = 1; k <= r; ++k)
            std::copy_n(savedY.begin() + static_cast<std::ptrdiff_t>((k - 1) * npts), npts, &p.y(a.first, k));
    };

    Bars bars;
    bars.mode = a.IHSPL4 != 0 && npts < a.NFORSP;
    if (bars.mode) {
        if (r > 3) {
            con.print("Warning: too much bars! you will have a ugly plot with " + fmtI(r, 2) + " bars!\n");
            WAIT(con, 3.0);
        }
        bars.f = fundamentalPoint(std::span<const double>(xs, static_cast<std::size_t>(npts)), a.FREQFR);
        // Nothing has been converted yet, so this return needs no restoring. With JGABOR 0 a
        // missing fundamental is accepted and the plot goes on without percent values or bars.
        if (bars.f == 0 && a.JGABOR != 0) {
            con.print("\n\nWARNING!, No fundamental found\nReview freqfr in murvain.ini, or in your SET command "
                      "line\n\n\n");
            return {};
        }
        if (bars.f != 0) {
            // The percent values are relative to the fundamental, so a single curve whose
            // fundamental is near zero switches percent off for the whole plot.
            for (int k = 1; k <= r; ++k)
                if (std::fabs(p.y(a.first + bars.f - 1, k)) < 1e-10) {
                    set.NOPERC = 1;
                    con.message("The fundamental value is zero, the plot in percent is not possible\n", set.NOLOG);
                }
            if (set.NOPERC != 1) {
                bars.thd = percentAndThd(p, a.first, a.last, r, bars.f);
                bars.converted = true;
            }
        }
        bars.drawn = a.HZAXIS == 1 && set.NOBARS == 0 && bars.f != 0;
    }

    // The abscissa.
    Axis x;
    const bool xwin = a.xwin1 != a.xwin2;
    if (xwin && !bars.mode) {
        x.lo = std::min(a.xwin1, a.xwin2);
        x.hi = std::max(a.xwin1, a.xwin2);
    } else {
        finiteExtremes(xs, npts, x.lo, x.hi);
    }
    x.step = ESCALA(x.lo, x.hi, x.ticks);
    if (!bars.mode && a.XYMODE == 1 && !xwin)
        x.hi = ROUNDE(x.hi, x.step);
    // A single abscissa (one point, or a constant one) gets one step of width.
    if (x.lo == x.hi)
        x.hi = x.lo + x.step;

    double dmin, dmax;
    // Built after the percent conversion, so the range fits the values drawn. dmin and dmax are
    // kept for the logarithmic y axis.
    Axis y = valueAxis(p, a, set.NOSYMM, dmin, dmax);

    if (bars.drawn) {
        y.lo = 0;
        // The divisor is copied because the loop overwrites its source: read in place it would
        // become 1 after point f. Frequencies 50, 100 and 150 with f 1 become orders 1, 2 and 3,
        // and the axis ends at 4.
        const double xf = xs[bars.f - 1];
        for (int i = 0; i < npts; ++i)
            xs[i] /= xf;
        x.lo = 0;
        x.hi = xs[npts - 1] + 1;
        x.step = x.hi > 200 ? 50 : x.hi > 50 ? 10 : x.hi > 15 ? 5 : 1;
        a.XTITLE = "Harmonic order";
    }

    // The time factor of the labels.
    double m = 1;
    // Taken after the division by the fundamental, so the later restore returns harmonic orders
    // for a bar plot.
    const std::vector<double> unscaledX(xs, xs + npts);
    if (a.LOGX != 1 && a.LOGHZ >= 0) {
        // Later tests overrule earlier ones: an upper end of 0.005 gives 1000, while 0.000005
        // passes on to 1000000. timeAxisFactor has the last word. Data and axis are then scaled
        // together.
        if (x.hi > 1000)
            m = 0.001;
        if (x.hi <= 0.01)
            m = 1000;
        if (x.hi <= 1e-5)
            m = 1e6;
        if (x.hi <= 1e-8)
            m = 1e9;
        m = timeAxisFactor(x.hi, m);
        if (m != 1) {
            x.lo *= m;
            x.hi *= m;
            x.step *= m;
            for (int i = 0; i < npts; ++i)
                xs[i] *= m;
        }
    }

    const Layout g = layout(set, a);
    if (bars.drawn) {
        // x.lo is 0 here, so x.hi orders share the width: 1750 over 25 orders gives d 70, gap -3.5
        // and width -52.5. When the fundamental is not the first point, the bars take a quarter of
        // that.
        bars.d = g.width / x.hi;
        bars.gap = -bars.d / 20;
        bars.width = -bars.d * 0.75;
        if (bars.f > 1) {
            bars.gap *= 0.25;
            bars.width *= 0.25;
        }
        // Head room for the tallest THD bar, decided once for every device.
        if (bars.converted) {
            const double top = *std::max_element(bars.thd.begin(), bars.thd.end());
            // A bar above 94 percent of the axis gets half a step more: 95 on an axis of 100 with
            // step 20 raises the end to 110.
            if (y.hi != 0 && top / y.hi > 0.94)
                y.hi += y.step / 2;
        }
    }

    Painter painter(con, set, a, p, g, x, y, bars, factorLegend, m, set.NOSYMBOL == 0);
    painter.gx_ = x;
    painter.gy_ = y;
    if (a.LOGHZ < 0) {
        double lo, hi;
        // No time factor was applied with LOGHZ below 0, so the decades come from unscaled values.
        // The ends are widened to whole exponents: 1 and 3.3 become 1 and 4.
        if (logDecades(p.XPLOT, a.first, a.last, lo, hi)) {
            painter.gx_ = {std::floor(lo), std::ceil(hi), hi - lo > 5 ? 2.0 : 1.0, x.ticks, true};
            x.log = true;
        }
    }
    if (a.LOGY == 1) {
        if (dmin <= 0) {
            con.print("Negative value, cannot do logarithmic y-axis\n");
            a.LOGY = -1;
            WAIT(con, 3.0);
        } else {
            // The first guess may lie a decade too low and is raised if the next power is still
            // below the data: for 50 it is 0, and as 10 is less than 50, lo becomes 1. For 0.05 it
            // is -2 and stays.
            double lo = std::trunc(std::log10(dmin) - 1);
            if (std::pow(10.0, lo + 1) < dmin)
                lo += 1;
            double hi = std::trunc(std::log10(std::fabs(dmax)) + 1);
            // The upper decade is trimmed as the lower one is.
            if (std::pow(10.0, hi - 1) >= std::fabs(dmax))
                hi -= 1;
            if (hi <= lo)
                hi = lo + 1;
            painter.gy_ = {lo, hi, 1.0, y.ticks, true};
        }
    }
    if (a.LOGX == 1 && a.HZAXIS != 1) {
        double lo, hi;
        // Unlike the LOGHZ case the exponents stay unrounded, and x.log is not set here; draw has
        // a separate branch for LOGX.
        if (logDecades(p.XPLOT, a.first, a.last, lo, hi))
            painter.gx_ = {lo, hi, hi - lo > 5 ? 2.0 : 1.0, x.ticks, true};
    }

    FrameTexts texts{a.titles, a.FILENAME, a.TIME19};
    const std::string base = runDevicePass(con, set, kSingleFrame, a.nplot, texts, [&](FramePass& pass) { painter.draw(pass); },
                                           out);

    // The table is read from the converted arrays, so it has to be written before restoreY. given
    // is tested because set may have been changed above.
    if (bars.mode && bars.converted && given.NOPERC == 0 && set.NOLOG == 0)
        con.log(harmonicTable(p, a.first, a.last, r, bars.f, a.labels, bars.thd), set.NOLOG);
    restoreY();
    // The abscissae as they were before the time factor, bit for bit.
    if (m != 1)
        std::copy(unscaledX.begin(), unscaledX.end(), xs);
    return base;
}

} // namespace pp
