/*
 * Draws the curves of one request as windows stacked on a page, one axis system each. stackedPlot
 * clamps the point range and then settles what all devices share, in a fixed order: time scaling
 * of XPLOT, the 10^6 rescale of YPLOT, the value ranges, the shift of a zero abscissa.
 * WindowPainter works from those results; the device pass calls it for the windows from top to
 * bottom and then for the foot. The caller's arrays are changed in place. MCCPLOT and COMMCCPLOT
 * differ only in the StackStyle they pass.
 */
#include "postproc/plot/CurvePlot.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pp {

namespace {

// k counts from 1. A k beyond the span, or 0, which wraps to a huge index, yields the fallback, so
// empty or short spans are allowed.
double at(std::span<const double> v, int k, double fallback)
{
    return static_cast<std::size_t>(k - 1) < v.size() ? v[static_cast<std::size_t>(k - 1)] : fallback;
}

// The value axis of one window, fixed before the device loop so that every
// device draws the same picture.
struct WindowRange {
    double lo = 0, hi = 0, step = 1;
    int ticks = 5;
};

// Non-finite values are passed over so that one NaN or infinity cannot spoil the axis. The
// infinite starting values let the first finite value set both extremes.
void columnExtremes(const PlotArrays& p, int k, int first, int last, double& mn, double& mx)
{
    mn = std::numeric_limits<double>::infinity();
    mx = -mn;
    for (int i = first; i <= last; ++i) {
        const double v = p.y(i, k);
        if (!std::isfinite(v))
            continue;
        mn = std::min(mn, v);
        mx = std::max(mx, v);
    }
    if (mn > mx)
        mn = mx = 0;  // no finite value: drawn as a zero curve
}

// Goes from automatic ends through symmetry to given limits, each later stage replacing the
// earlier one. Data from 0 to 10 gets step 2 and ends -2 and 12; with NOSYMM 0 these become -15
// and 15 with step 5.
WindowRange valueRange(const PlotArrays& p, int k, const CurvePlotArgs& a, const PlotSwitches& set)
{
    double dmin, dmax;
    columnExtremes(p, k, a.first, a.last, dmin, dmax);
    double ymin = dmin, ymax = dmax;
    if (ymin == 0 && ymax == 0) {
        ymin = -1;
        ymax = 1;
    } else if (ymin == ymax) {
        ymin = 0;
    }
    if (ymin > ymax)
        std::swap(ymin, ymax);
    WindowRange r;
    r.step = ESCALA(ymin, ymax, r.ticks);
    r.lo = ROUNDD(ymin, r.step);
    r.hi = ROUNDE(ymax, r.step);
    // Data that touches an end gets a free step beyond it, so that the curve does not run along
    // the frame.
    if (r.lo == dmin)
        r.lo -= r.step;
    if (r.hi == dmax)
        r.hi += r.step;
    if (set.NOSYMM == 0) {
        double lo = -std::max(std::fabs(r.lo), std::fabs(r.hi));
        double hi = -lo;
        r.step = ESCALA(lo, hi, r.ticks);
        r.lo = ROUNDD(lo, r.step);
        r.hi = ROUNDE(hi, r.step);
    }
    // Limits are used unrounded and their span is cut in four: -10 and 10 give step 5. Their order
    // is kept, so a first limit above the second gives a negative step.
    const double l1 = at(a.ylim1, k, 0), l2 = at(a.ylim2, k, 0);
    if (l1 != l2) {
        r.lo = l1;
        r.hi = l2;
        r.step = (r.hi - r.lo) / 4;
    }
    return r;
}

// The abscissa: range, step and the time factor of its labels.
struct Abscissa {
    // xmin, xmax and step are held after multiplication by factor, matching the scaled XPLOT.
    double xmin = 0, xmax = 0, step = 1, factor = 1;
    int ticks = 5;
};

Abscissa abscissa(PlotArrays& p, const CurvePlotArgs& a)
{
    Abscissa x;
    if (a.TBEG != a.TEND) {
        x.xmin = a.TBEG;
        x.xmax = a.TEND;
    } else {
        x.xmin = std::numeric_limits<double>::infinity();
        x.xmax = -x.xmin;
        for (int i = a.first; i <= a.last; ++i) {
            const double v = p.XPLOT[static_cast<std::size_t>(i - 1)];
            if (std::isfinite(v)) {
                x.xmin = std::min(x.xmin, v);
                x.xmax = std::max(x.xmax, v);
            }
        }
        if (x.xmin > x.xmax)
            x.xmin = x.xmax = 0;
    }
    x.step = ESCALA(x.xmin, x.xmax, x.ticks);
    // A single abscissa (one point, or a constant one) gets one step of width.
    if (x.xmin == x.xmax)
        x.xmax = x.xmin + x.step;
    if (a.LOGX != 1 && a.LOGHZ >= 0) {
        // The last test that holds wins: an end of 5e-6 passes 1000 and settles at 1e6, drawn as
        // 5. An end of 2e-5 stops at 1000, which timeAxisFactor raises to 1e6, drawn as 20.
        const double top = x.xmax;
        if (top > 1000)
            x.factor = 0.001;
        if (top < 0.01)
            x.factor = 1000;
        if (top < 1e-5)
            x.factor = 1e6;
        if (top < 1e-8)
            x.factor = 1e9;
        x.factor = timeAxisFactor(top, x.factor);
        if (x.factor != 1) {
            x.xmin *= x.factor;
            x.xmax *= x.factor;
            x.step *= x.factor;
            // Only the plotted points are scaled; points outside first..last keep their old unit.
            for (int i = a.first; i <= a.last; ++i)
                p.XPLOT[static_cast<std::size_t>(i - 1)] *= x.factor;
        }
    }
    return x;
}

} // namespace

// What sets the plot-file curves' stacked windows apart from the COMTRADE
// channels' ones: the same drawing with other sizes, widths and texts.
struct StackStyle {
    const char* banner;       // screen line before drawing, or none
    double sizeFactor;        // character sizes: factor times CSIZE
    double spacing;           // fixspc unless the font is "DISALF"
    int legendChars;          // name legend width
    bool channelFactors;      // factor text " 0.10E+01   0.00E+00" instead of "1.00E+00  0.00E+00"
    bool titleHeightEachWindow;
    bool bottomNameTitleHeight; // bottom window's hname: title height, else label height
    bool upperLogLabelsExp;   // upper windows of a log abscissa: "EXP" labels, one decade a step
};

namespace {

// The stacked plot draws without a word on the screen: a trace line there
// only broke into the question a drawing follows (IMPEDANCE asks one).
constexpr StackStyle kCurveStack{nullptr, 1.0, 0.85, 15, false, true, true, true};
constexpr StackStyle kChannelStack{nullptr, 0.9, 0.72, 32, true, false, false, false};

// Draws one window per call from settings fixed beforehand, so the same object serves each device.
// Call window() for k = 1 to ncurve, then foot(). ncurve must be at least 1, as the constructor
// divides by it; stackedPlot checks that first.
class WindowPainter {
public:
    WindowPainter(Console& con, const PlotSwitches& set, const StackStyle& style, const CurvePlotArgs& a,
                  PlotArrays& p, const Abscissa& x, const std::vector<WindowRange>& ranges, bool factorLegend)
        : con_(con), set_(set), st_(style), a_(a), p_(p), x_(x), ranges_(ranges), factorLegend_(factorLegend)
    {
        const int n = a.ncurve;
        s_ = set.CSIZE * style.sizeFactor;
        h_ = static_cast<int>(std::trunc(55 * s_));
        for (const auto& t : a.titles)
            if (!blank(t))
                ++titleLines_;
        // The height left after the title lines and 50 per window is shared equally. With h_ 55,
        // one title and two curves, ph_ is (1900 - 110 - 100) / 2 = 845.
        ph_ = (1900 - (titleLines_ + 1) * h_ - 50 * n) / n;
    }

    // Positions grow downward. With h_ 55, ph_ 845 and one title, two windows end at 1012 and
    // 1907.
    int lowerEdge(int k) const { return (titleLines_ + 1) * h_ + k * ph_ + (k - 1) * 50 + 57; }

    void window(FramePass& pass, int k)
    {
        plotkit::PlotKit& kit = pass.kit;
        const int n = a_.ncurve;
        const bool bottom = k == n;
        const int h50 = static_cast<int>(std::trunc(50 * s_));
        const int h35 = static_cast<int>(std::trunc(35 * s_));
        const WindowRange& r = ranges_[static_cast<std::size_t>(k - 1)];
        double xmin = x_.xmin, xmax = x_.xmax, xstep = x_.step;

        // Everything below, the font included, is set again for each window because the reset
        // drops the settings of the one before.
        kit.reset("ALL");
        kit.winkey("RETURN");
        kit.chawth(0.72);
        if (set_.FONTNAME.substr(0, 6) != "DISALF")
            kit.fixspc(st_.spacing);
        kit.setvlt("SMALL");
        kit.setclr(pass.foreground());
        if (set_.NOFRAME == 0)
            kit.pagera();
        kit.nochek();
        FUENTES(kit, set_.FONTNAME, set_.FONTFILE);

        std::string nameLegend;
        kit.legini(nameLegend, 1, st_.legendChars);
        kit.legpat(-1, 1, -1, -1, -1, 1);
        kit.leglin(nameLegend, rtrim(textAt(a_.names, k)), 1);

        kit.height(h_);
        kit.axspos(550, lowerEdge(k));
        kit.axslen(1800, ph_);
        kit.height(h50);
        if (bottom) {
            kit.hname(h50);
            kit.height(h50);
            if (set_.NOBOX == 0 && set_.NOZERO == 0)
                kit.namdis(ph_ / 2, "X");
            kit.name(rtrim(xTitle()), "X");
        }
        kit.hname(40);
        kit.name(rtrim(textAt(a_.labels, k)), "Y");

        const double ybig = std::max(std::fabs(r.lo), std::fabs(r.hi));
        if (a_.HZAXIS != 1)
            kit.labels(ybig <= 1e-6 || ybig > 1e6 ? "EXP" : "FLOAT", "Y");
        kit.labels("FLOAT", "X");
        // A logarithmic frequency abscissa is drawn over its decades.
        bool logAxis = false;
        if (a_.LOGHZ < 0) {
            kit.axsscl("LOG", "X");
            kit.axsscl("LIN", "Y");
            kit.labels("EXP", "X");
            kit.labdig(0, "X");
            // Drawn over its decades, as the logarithmic time axis is.
            logAxis = logDecades(p_.XPLOT, a_.first, a_.last, xmin, xmax);
            // xmin and xmax now hold decade exponents instead of data values: 50 to 2000 becomes 1
            // to 4. Above five decades only every second one is labelled. x_ keeps the linear
            // range for the fallback ahead of graf.
            xstep = xmax - xmin > 5 ? 2 : 1;
        }
        // Crossed axes meet at the origin, so both ranges must contain 0. Otherwise the axes stay
        // normal, with a message and a pause for each window concerned.
        if (set_.NOZERO == 0) {
            if (r.lo <= 0 && 0 <= r.hi && x_.xmin <= 0 && 0 <= x_.xmax) {
                kit.axstyp("CROSS");
            } else {
                con_.message("No origin found for crossed axis system. Changed to normal axis.\n", set_.NOLOG);
                con_.message(fformat("('Extrema follow: ',4E16.6)", {x_.xmin, x_.xmax, r.lo, r.hi}), set_.NOLOG);
                WAIT(con_, 1.0);
            }
        }
        kit.height(h50);
        kit.axends("ENDS", "Y");
        int digits;
        DIGIX(x_.xmin, xstep, digits);
        kit.labdig(digits, "X");
        int ndy;
        DIGIX(r.lo, r.step, ndy);
        // The steps ESCALA picks between 0.1 and 1 are 0.2, 0.4 and 0.5, which one decimal shows
        // in full.
        if (0.1 < r.step && r.step < 1)
            ndy = 1;
        const bool expY = a_.HZAXIS != 1 && (ybig <= 1e-6 || ybig > 1e6);
        if (expY)
            ndy = expLabelDigits(ybig, r.step, 1);
        kit.labdig(ndy, "Y");
        // A step tiny beside the axis end needs long labels to tell ticks apart, so the characters
        // are narrowed: step 0.05 at an end of 1000 gives 0.00005 and width 0.68.
        const double q = x_.xmax == 0 ? 1 : xstep / x_.xmax;
        const int nch = q < 0.0001 ? 2 : q < 0.001 ? 1 : 0;
        kit.ticks(x_.ticks, "X");
        kit.ticks(r.ticks, "Y");
        const bool logX = a_.LOGX == 1 && a_.HZAXIS != 1;
        if (bottom) {
            kit.axends("NONE", "X");
            kit.setgrf("NAME", "NAME", "LINE", "LINE");
            kit.hname(st_.bottomNameTitleHeight ? h_ : h50);
            narrow(kit, nch);
            if (set_.NOBOX == 0)
                kit.box2d();
            if (logX) {
                kit.axsscl("LOG", "X");
                kit.labels("LOG", "X");
                kit.labdig(-1, "X");
                kit.labdis(8, "X");
                logAxis = logDecades(p_.XPLOT, a_.first, a_.last, xmin, xmax);
                xstep = xmax - xmin > 5 ? 2 : 1;
            }
        } else {
            kit.axends("ENDS", "X");
            kit.setgrf("TICKS", "NAME", "LINE", "LINE");
            kit.labdig(digits, "X");
            // Upper windows work out ndy afresh, the later tests taking precedence: ends such as
            // -0.4 and 0.4 get one decimal, and exponent labels finally take their digits from
            // expLabelDigits.
            DIGIX(r.lo, r.step, ndy);
            std::string lx, ly, lz;
            kit.getlab(lx, ly, lz);
            if (a_.HZAXIS != 1 && ybig > 1e6 && ly == "EXP  ")
                ndy = 1;
            if (0.1 < r.hi && r.hi <= 1 && -1 <= r.lo && r.lo < -0.1)
                ndy = 1;
            if (expY)
                ndy = expLabelDigits(ybig, r.step, 1);
            kit.labdig(ndy, "Y");
            kit.labels("NONE", "X");
            kit.hname(h50);
            narrow(kit, nch);
            if (set_.NOBOX == 0)
                kit.box2d();
            if (logX && st_.upperLogLabelsExp) {
                kit.setgrf("TICKS", "NAME", "LINE", "LINE");
                kit.axsscl("LOG", "X");
                kit.labels("EXP", "X");
                kit.labdig(1, "X");
                logAxis = logDecades(p_.XPLOT, a_.first, a_.last, xmin, xmax);
                xstep = 1;
            } else if (logX) {
                kit.axsscl("LOG", "X");
                kit.labels("LOG", "X");
                kit.labdig(-1, "X");
                logAxis = logDecades(p_.XPLOT, a_.first, a_.last, xmin, xmax);
                xstep = xmax - xmin > 5 ? 2 : 1;
            }
        }
        if ((a_.LOGHZ < 0 || logX) && !logAxis) {
            // No positive abscissa: the axis stays linear over the data.
            kit.axsscl("LIN", "X");
            xmin = x_.xmin;
            xmax = x_.xmax;
            xstep = x_.step;
        }
        kit.graf(xmin, xmax, xmin, xstep, r.lo, r.hi, r.lo, r.step);
        // The narrowing was for the axis labels only; legends and titles return to the usual
        // width.
        if (nch != 0)
            kit.chawth(0.72);

        if (set_.NOGRID == 0) {
            kit.dot();
            kit.grid(1, 1);
            kit.solid();
            if (set_.NOZERO == 0)
                kit.box2d();
        }
        if (set_.NOBOX == 0)
            kit.box2d();
        if (set_.NOCROSS == 0)
            kit.cross();
        if (set_.NOBOX == 0)
            kit.box2d();

        if (set_.NOCOLOR != 1)
            kit.setclr(2);
        const int npts = a_.last - a_.first + 1;
        // The kit gets the address of the first point and a count, so the rows of one YPLOT column
        // must lie next to each other in memory.
        kit.curve(&p_.XPLOT[static_cast<std::size_t>(a_.first - 1)], &p_.y(a_.first, k), npts);
        kit.setclr(pass.foreground());

        const int yk = lowerEdge(k);
        kit.height(h35);
        kit.legtit(" ");
        kit.frame(0);
        // yk - ph_ is the window's upper edge: the name legend is placed a little above it, the
        // factor legend 150 below.
        kit.legpos(2250, yk - ph_ - 150 / (n + 1));
        kit.height(h35);
        kit.legend(nameLegend, 3);

        if (factorLegend_) {
            kit.height(h35);
            const std::string text =
                st_.channelFactors
                    ? " " + fmtE(at(a_.fact, k, 1.0), 8, 2) + "  " + fmtE(at(a_.offs, k, 0.0), 9, 2)
                    : fformat("(1PE8.2,1X,1PE9.2)", {at(a_.fact, k, 1.0), at(a_.offs, k, 0.0)}).substr(0, 18);
            std::string factors;
            kit.legini(factors, 1, 20);
            kit.legpat(-1, 1, -1, -1, -1, 1);
            kit.leglin(factors, text, 1);
            kit.legpos(2250, yk - ph_ + 150);
            kit.height(h35);
            kit.legtit(" ");
            kit.legend(factors, 2);
        }

        if (st_.titleHeightEachWindow || k == 1)
            kit.htitle(h_);
        if (k == 1) {
            int blanks = 0;
            for (int t = 0; t < 4; ++t) {
                if (blank(a_.titles[static_cast<std::size_t>(t)]))
                    ++blanks;
                else
                    kit.titlin(rtrim(a_.titles[static_cast<std::size_t>(t)]), t + 1);
            }
            // The shift allows for all four title lines: with h_ 55 and one title given, it is -82
            // - 3 * 55 = -247.
            kit.vkytit(-static_cast<int>(std::trunc(1.5 * h_)) - h_ * blanks);
            kit.title();
        }
        // Closes this axis system so that the next window can open its own.
        kit.endgrf();
    }

    void foot(FramePass& pass)
    {
        plotkit::PlotKit& kit = pass.kit;
        if (set_.NODATE == 0) {
            kit.height(30);
            kit.messag(a_.TIME19, 2450, 2050);
        }
        if (set_.NOFILE == 0) {
            kit.height(30);
            kit.messag(rtrim(a_.FILENAME), 5, 2050);
        }
        // The multiplier is needed only where the title does not already name the unit of the
        // scaled numbers.
        if (x_.factor != 1 && a_.LOGX == -1 && a_.LOGHZ >= 0 && scaledTitle().empty()) {
            const int h50 = static_cast<int>(std::trunc(50 * s_));
            kit.height(h50);
            kit.numfmt("LOG");
            kit.messag("*", 2450, static_cast<int>(std::trunc(lowerEdge(a_.ncurve) + h50 / set_.CSIZE)));
            // The exponent leads back from the drawn numbers to the abscissa, so it is opposite in
            // sign to the factor: 1000 gives -3. The last branch stands for 1e9, the one other
            // factor abscissa() can yield here.
            const int e = x_.factor == 0.001 ? 3 : x_.factor == 1000 ? -3 : x_.factor == 1e6 ? -6 : -9;
            kit.number(e, 0, 999, 999);
        }
    }

private:
    // A time-unit title names the unit of scaled numbers; another title
    // keeps the multiplier.
    std::string scaledTitle() const { return x_.factor != 1 ? scaledTimeTitle(a_.xlabel, x_.factor) : std::string(); }
    std::string xTitle() const
    {
        const std::string t = scaledTitle();
        return t.empty() ? a_.xlabel : t;
    }

    static void narrow(plotkit::PlotKit& kit, int nch)
    {
        if (nch == 1)
            kit.chawth(0.7);
        else if (nch == 2)
            kit.chawth(0.68);
    }

    // The painter owns none of these objects, and they must outlive it. p_ is not constant because
    // logDecades may move a first abscissa of 0.
    Console& con_;
    const PlotSwitches& set_;
    const StackStyle& st_;
    const CurvePlotArgs& a_;
    PlotArrays& p_;
    const Abscissa& x_;
    const std::vector<WindowRange>& ranges_;
    bool factorLegend_;
    // Set once by the constructor and only read while drawing, so that each device gets the same
    // layout.
    double s_ = 1;
    int h_ = 55, ph_ = 0, titleLines_ = 0;
};

std::string stackedPlot(Console& con, const PlotSwitches& set, const StackStyle& style, CurvePlotArgs& a,
                        PlotArrays& p, const PlotOutput& out)
{
    if (style.banner)
        con.print(style.banner);
    const int n = a.ncurve;
    // The clamped range is written back to the caller's arguments.
    a.first = std::max(a.first, 1);
    a.last = std::min(a.last, p.rows);
    if (n < 1 || n > p.cols || a.first > a.last || static_cast<int>(p.XPLOT.size()) < a.last) {
        con.message("There are not curves to plot!\n", set.NOLOG);
        return {};
    }

    // One curve with a factor other than 1 or an offset other than 0 turns the factor legend on in
    // every window.
    bool factorLegend = false;
    for (int k = 1; k <= n; ++k)
        if (at(a.fact, k, 1.0) != 1 || at(a.offs, k, 0.0) != 0)
            factorLegend = true;

    // Called once, ahead of the device pass, because it multiplies XPLOT in place.
    const Abscissa x = abscissa(p, a);

    // The 10^6 rescale is settled before any device draws, so that every
    // device shows the same values and the legend keeps the user's factor.
    for (int k = 1; k <= n; ++k) {
        double mn, mx;
        columnExtremes(p, k, a.first, a.last, mn, mx);
        // One curve with a span above 0 but below 1e-6 rescales all curves, which keeps their
        // proportions: a span of 4e-7 becomes 0.4, a factor of 1 becomes 1e6. The curves after it
        // are tested on the rescaled values.
        const double d = mx - mn;
        if (d != 0 && d < 1e-6) {
            for (int j = 1; j <= n; ++j)
                for (int i = a.first; i <= a.last; ++i)
                    p.y(i, j) *= 1e6;
            for (int j = 1; j <= n; ++j)
                if (static_cast<std::size_t>(j - 1) < a.fact.size())
                    a.fact[static_cast<std::size_t>(j - 1)] *= 1e6;
            factorLegend = true;
        }
    }
    // Has to follow the rescale, since the ranges must fit the values as drawn.
    std::vector<WindowRange> ranges;
    for (int k = 1; k <= n; ++k)
        ranges.push_back(valueRange(p, k, a, set));
    // A first abscissa of 0 on a logarithmic axis is moved before any device
    // draws, so that every device and the script see the same points.
    if (a.LOGX == 1 || a.LOGHZ < 0) {
        // The ends are discarded; only the change in XPLOT counts, where 0, 10 at the start
        // becomes 5, 10.
        double lo, hi;
        logDecades(p.XPLOT, a.first, a.last, lo, hi);
    }

    // The painter refers to the local x and ranges, which stay alive until the device pass has
    // returned.
    WindowPainter painter(con, set, style, a, p, x, ranges, factorLegend);
    FrameTexts texts{a.titles, a.FILENAME, a.TIME19};
    return runDevicePass(
        con, set, frames::MCCPLOT, a.nplot, texts,
        [&](FramePass& pass) {
            for (int k = 1; k <= n; ++k)
                painter.window(pass, k);
            painter.foot(pass);
        },
        out);
}

} // namespace

// Both entry points run through stackedPlot, so a change there affects curve and channel plots
// alike; a difference between them belongs in StackStyle.
std::string MCCPLOT(Console& con, const PlotSwitches& set, CurvePlotArgs& a, PlotArrays& p, const PlotOutput& out)
{
    return stackedPlot(con, set, kCurveStack, a, p, out);
}

std::string COMMCCPLOT(Console& con, const PlotSwitches& set, CurvePlotArgs& a, PlotArrays& p, const PlotOutput& out)
{
    return stackedPlot(con, set, kChannelStack, a, p, out);
}

} // namespace pp
