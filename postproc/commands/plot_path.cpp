/*
 * Turns a plot request into filled plot arrays and then into a drawing, table or export.
 * plotRequest and xyRequest let a parser choose the curves and store the choice in s.next; GO and
 * autoScale then run pass, which fills s.shared.plot from the curve store, applies the transforms
 * and calls one of the routines in PlotRoutines with a DrawSettings. A request must come before
 * GO, and GO before AUTO SCALE, which IGO keeps track of. Curve, sample and column numbers count
 * from 1, so direct array accesses subtract one.
 */
#include "postproc/commands/plot_path.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pp {

namespace {


// An invalid curve number gives six blanks rather than an out-of-range access, so legends and
// tables keep their column widths.
std::string bus1(const Session& s, int k) { return validVar(s, k) ? pad(s.shared.curves.BUS1[k - 1], 6) : pad("", 6); }
std::string bus2(const Session& s, int k) { return validVar(s, k) ? pad(s.shared.curves.BUS2[k - 1], 6) : pad("", 6); }
int vtype(const Session& s, int k) { return validVar(s, k) ? s.shared.curves.VTYPE[k - 1] : 0; }

// BUS1 "-" BUS2, the names exchanged for a reversed curve. A column of an
// ASCII data file is named by its own column name, a minus before it when
// reversed.
std::string branchLegend(const Session& s, int k, double sign)
{
    const std::vector<std::string>& cols = s.next.COLNAME;
    if (s.next.IADF == 1 && k >= 1 && k <= static_cast<int>(cols.size()))
        return pad((sign > 0 ? "" : "-") + cols[static_cast<std::size_t>(k - 1)], 15);
    return pad(sign > 0 ? bus1(s, k) + "-" + bus2(s, k) : bus2(s, k) + "-" + bus1(s, k), 15);
}

// Runs on the request line before it reaches the parsers, which therefore meet '#' where the user
// typed '$' or '/'.
void toHash(std::string& line)
{
    for (char& c : line)
        if (c == '$' || c == '/')
            c = '#';
}

// A factor of 1 and an offset of 0 leave samples unchanged in the y * factor + offset of
// fillCurves and fillXY.
void resetScaling(NextPlotState& n)
{
    for (int k = 0; k < NextPlotState::MAXCURVE; ++k) {
        n.FACT[k] = 1.0;
        n.OFFS[k] = 0.0;
    }
}

void allocateArrays(Session& s)
{
    const NextPlotState& n = s.next;
    // The two spare columns give a Bode or polar plot of a single curve room for its partner: with
    // MODHFS positive, one curve gets three columns, and pass writes the partner into column 2.
    // Without them pass refuses such a plot.
    const int extra = s.shared.hdr.MODHFS > 0 ? 2 : 0;
    s.shared.plot.allocate(s.shared.hdr.NPOINT, n.NCURVE + extra);
}

// The legends of A7 and C7 (plot-file input), and the sequence names.
void buildLegends(Session& s)
{
    NextPlotState& n = s.next;
    // Forty entries are ten curves times four; blanking them first keeps names of an earlier,
    // longer request from showing through.
    for (int k = 0; k < 40; ++k)
        n.SEQNAM1[k] = n.SEQNAM2[k] = pad("", 6);
    for (int k = 0; k < NextPlotState::MAXCURVE; ++k)
        n.CURNAM1[k] = n.CURNAM2[k] = std::string();
    for (int i = 1; i <= n.NCURVE; ++i) {
        const int k = n.KPLOT[i - 1];
        // Function code 7 adds several variables, so no single pair of names describes it.
        n.LEGEND[i - 1] = n.KFUNC[i - 1] == 7 ? pad("SUM", 15) : branchLegend(s, k, n.SIGNC[i - 1]);
        if (i <= 10)
            for (int q = 4 * i - 3; q <= 4 * i; ++q) {
                // Curve i owns the four entries 4i-3 to 4i: curve 1 fills 1 to 4 and curve 10
                // fills 37 to 40, the end of the array, hence the limit of ten above.
                n.SEQNAM1[q - 1] = bus1(s, k);
                n.SEQNAM2[q - 1] = bus2(s, k);
            }
    }
}

void comtradeLegends(Session& s)
{
    NextPlotState& n = s.next;
    const ComtradeData& c = s.shared.comtrade;
    auto name = [&](int k) { return k >= 1 && k <= static_cast<int>(c.CHNAME.size()) ? rtrim(c.CHNAME[k - 1]) : std::string(); };
    auto unit = [&](int k) { return k >= 1 && k <= static_cast<int>(c.CHUNIT.size()) ? c.CHUNIT[k - 1] : std::string(); };
    std::size_t L = 0;
    // A first round finds the longest channel name so that the second can line up the units. With
    // the names IA and VBUS1, L is 5 and both units start in column 8, after two blanks.
    for (int i = 1; i <= n.NCURVE; ++i)
        L = std::max(L, name(n.KPLOT[i - 1]).size());
    for (int i = 1; i <= n.NCURVE; ++i)
        n.LEGCOM[i - 1] = pad(pad(name(n.KPLOT[i - 1]), L) + "  " + unit(n.KPLOT[i - 1]), 32);
}

} // namespace

// Gathers what a drawing routine needs from the session. Range, curve count and plot number are
// arguments because the callers differ: Bode and polar plots have counters of their own, and the
// impedance plot covers the whole file with two curves.
DrawSettings drawSettings(const Session& s, int ifirst, int ilast, int ncurve, int nplot)
{
    const NextPlotState& n = s.next;
    DrawSettings d;
    d.IFIRST = ifirst;
    d.ILAST = ilast;
    d.NCURVE = ncurve;
    d.NPLOT = nplot;
    d.SUPTIT = n.SUPTIT;
    d.TITLE2 = n.TITLE2;
    d.TITLE3 = n.TITLE3;
    d.TITLE4 = n.TITLE4;
    // KFAMILY 2 takes the legends written by comtradeLegends, other families those of buildLegends
    // or fillXY; pass must have built the matching set before this call.
    const bool comtrade = s.run.KFAMILY == 2;
    for (int k = 0; k < NextPlotState::MAXCURVE; ++k) {
        d.LEGEND[static_cast<std::size_t>(k)] = comtrade ? n.LEGCOM[k] : n.LEGEND[k];
        d.FACT[static_cast<std::size_t>(k)] = n.FACT[k];
        d.OFFS[static_cast<std::size_t>(k)] = n.OFFS[k];
        d.YLIM1[static_cast<std::size_t>(k)] = n.YLIM1[k];
        d.YLIM2[static_cast<std::size_t>(k)] = n.YLIM2[k];
    }
    for (std::size_t k = 0; k < 9; ++k)
        d.VARLAB[k] = n.VARLAB[k];
    d.XAXTIT = n.XAXTIT;
    d.YLABEL = n.YLABEL;
    d.IXY = n.IXY;
    d.ILOGF = n.ILOGF;
    d.IFREQ = n.IFREQ;
    d.ILOGX = n.ILOGX;
    d.ILOGY = n.ILOGY;
    d.IHSPL4 = s.shared.hdr.IHSPL4;
    d.JGABOR = s.shared.hdr.JGABOR;
    d.PTMIN = n.PTMIN;
    d.PTMAX = n.PTMAX;
    d.YMIN = n.YMIN;
    d.YMAX = n.YMAX;
    d.set = s.set;
    d.FONTNAME = s.run.FONTNAME;
    d.FONTFILE = s.run.FONTFILE;
    d.FILENAME = s.shared.FILENAME;
    d.TIME19 = s.shared.hdr.TIME19;
    d.NOLOG = s.shared.hdr.NOLOG;
    return d;
}

namespace {

// The tables of the auto-scaling pass go to the console only.
void autoScaleTables(Session& s, Console& con, const PlotRoutines& r)
{
    callSlot(r.AUTFACT, s, s.next.NCURVE);
    // This is a reference into the session header, so the value kept below must be put back, or
    // later messages would run with the setting meant for these two tables.
    int& nolog = s.shared.hdr.NOLOG;
    const int keep = nolog;
    nolog = 1;
    callSlot(r.EXTREMA, s, con);
    callSlot(r.AUTLIST, s, con, 1);
    nolog = keep;
}

// C8: the display unit and its factor.
void displayUnit(Session& s)
{
    NextPlotState& n = s.next;
    int& ntime = s.set.NTIME;
    const PlotHeader& h = s.shared.hdr;
    // A negative code left by SET acts as automatic units, for this and
    // every later plot until SET or TIME UNITS choose a unit.
    if (ntime < 0)
        s.run.IAUTOT = 1;
    // Automatic units apply to time data alone and follow the end of the window: a TMAX of 0.005 s
    // gives code 4 and shows 5 ms, a TMAX of 0.00005 s gives code 5 and shows 50 us, and longer
    // windows stay in seconds.
    if (s.run.IAUTOT == 1 && h.IHSPL4 == 0) {
        ntime = 3;
        if (h.TMAX < static_cast<double>(0.01f))
            ntime = 4;
        if (h.TMAX < static_cast<double>(0.0001f))
            ntime = 5;
    }
    // Catches an unset code, and a negative one that the automatic choice skipped because the data
    // is not in time.
    if (ntime <= 0)
        ntime = 3;
    // TSCALE turns seconds into the display unit. With FPOWER at 60, a time of 0.5 s becomes 30
    // cycles under code 2 and 10800 degrees under code 1.
    switch (ntime) {
    case 4: n.TSCALE = 1000.0; break;
    case 5: n.TSCALE = 1.0e6; break;
    case 1: n.TSCALE = 360.0 * s.set.FPOWER; break;
    case 2: n.TSCALE = s.set.FPOWER; break;
    default: n.TSCALE = 1.0; break;
    }
    // Codes 6 and 7 are set after the scale is chosen. pass reads them later: both give a
    // frequency title, and 7 also makes it raise ten to the power of the x values.
    if (h.IHSPL4 == 2)
        ntime = 6;
    else if (h.IHSPL4 == 3)
        ntime = 7;
}

// The start values lie far outside ordinary data, so the first sample compared replaces both the
// minimum and the maximum. A curve without samples in the window keeps them.
void resetExtrema(NextPlotState& n)
{
    for (int k = 0; k < NextPlotState::MAXCURVE; ++k) {
        n.CMAX[k] = -1.0e38;
        n.CMIN[k] = 1.0e38;
        n.TCMIN[k] = n.TCMAX[k] = 0.0;
    }
}

// The extrema of the curves in the plot arrays within the window.
void windowExtrema(NextPlotState& n, const PlotArrays& p)
{
    resetExtrema(n);
    for (int j = 1; j <= n.NCURVE && j <= p.cols; ++j)
        for (int i = n.IFIRST; i <= n.ILAST; ++i) {
            const double v = p.y(i, j), x = p.XPLOT[static_cast<std::size_t>(i - 1)];
            // Equal values count as new extrema, so the time kept is that of the last occurrence:
            // for samples 3, 5, 5 it is the time of the second 5. A NaN fails both comparisons and
            // is passed over.
            if (v >= n.CMAX[j - 1]) {
                n.CMAX[j - 1] = v;
                n.TCMAX[j - 1] = x;
            }
            if (v <= n.CMIN[j - 1]) {
                n.CMIN[j - 1] = v;
                n.TCMIN[j - 1] = x;
            }
        }
}

// C11 to C13: the plot arrays of a curve plot and the extrema in the window.
void fillCurves(Session& s)
{
    NextPlotState& n = s.next;
    const CurveStore& c = s.shared.curves;
    const int np = s.shared.hdr.NPOINT;
    n.IFIRST = 1;
    n.ILAST = np;
    allocateArrays(s);
    PlotArrays& p = s.shared.plot;
    // Stays zero for a file of one point; otherwise it becomes the first step, in display units.
    n.DELTAT = 0.0f;
    for (int i = 1; i <= np; ++i) {
        const double x = c.TPOINT[static_cast<std::size_t>(i - 1)] * n.TSCALE;
        p.XPLOT[static_cast<std::size_t>(i - 1)] = x;
        if (i == 2)
            n.DELTAT = static_cast<float>(x - p.XPLOT[0]);
        // With rising times, each index ends at the last sample at or before its limit. For times
        // 0, 1, 2, 3 and a window of 0.5 to 2.5, IFIRST is 1 and ILAST is 3, so the curve starts
        // from the sample just left of the window.
        if (x <= n.PTMIN)
            n.IFIRST = i;
        if (x <= n.PTMAX)
            n.ILAST = i;
    }
    // ENERGY steps in seconds like the other running functions, so a plot in
    // ms gives the same joules; single precision as the step has always been.
    const double egyStep = np >= 2 ? static_cast<double>(static_cast<float>(c.TPOINT[1] - c.TPOINT[0])) : 0.0;
    for (int j = 1; j <= n.NCURVE; ++j) {
        const int k = n.KPLOT[j - 1];
        const int k2 = n.KPLOT2[j - 1];
        const double f = n.FACT[j - 1], o = n.OFFS[j - 1], sg = n.SIGNC[j - 1];
        const int code = n.KFUNC[j - 1];
        double e = 0.0;
        for (int i = 1; i <= np; ++i) {
            const double y = validVar(s, k) ? c.y(i, k) : 0.0;
            // A power or energy curve without a valid second variable is 0.
            const double y2 = validVar(s, k2) ? c.y(i, k2) : 0.0;
            double v;
            // The product takes the factor and offset but not the sign of the request.
            if (code == 5) {
                v = y * y2 * f + o;
            } else if (code == 6) {
                // The sum starts with the second sample, so the first point has zero energy. With
                // a product of 10 and a step of 0.1 s, the running sum is 0, 1, 2. Factor and
                // offset are applied to the total, so the offset is not accumulated.
                if (i > 1)
                    e += y * y2 * egyStep;
                v = e * f + o;
            } else if (code == 7) {
                double sum = 0.0;
                // SUMLIST holds signed variable numbers: the list 3, -5 gives variable 3 minus
                // variable 5. Invalid numbers are skipped and add nothing.
                for (int m : n.SUMLIST[j - 1])
                    if (validVar(s, std::abs(m)))
                        sum += (m < 0 ? -1.0 : 1.0) * c.y(i, std::abs(m));
                v = sum * f + o;
            } else {
                // Plain curves and function codes 1 to 4 both end here; transforms later works on
                // this already scaled value. The sign does not touch the offset: y = 2, factor 10,
                // sign -1 and offset 1 give -19.
                v = y * f * sg + o;
            }
            p.y(i, j) = v;
        }
    }
    windowExtrema(n, p);
    // Tells oneShot that the arrays now belong to the current request, so ZEROES and PEAKS need
    // not fill them again.
    n.IDRAWN = 1;
}

void xyTable(Session& s, Console& con)
{
    const NextPlotState& n = s.next;
    con.message("\n          XMIN          XMAX          YMIN          YMAX\n", s.shared.hdr.NOLOG);
    con.message(fformat("(1P,4E14.5)", {n.XMIN, n.XMAX, n.YMIN, n.YMAX}), s.shared.hdr.NOLOG);
}

// D1 to D4, and D5 when `ask`: the arrays of an X-Y plot.
void fillXY(Session& s, Console& con, bool ask)
{
    NextPlotState& n = s.next;
    const CurveStore& c = s.shared.curves;
    const int np = s.shared.hdr.NPOINT;
    // KPLOT[0] is the x variable and the others are drawn against it, so column j holds KPLOT[j].
    // Three requested variables give two columns, and the legends written below are shifted by one
    // against those of buildLegends.
    const int m = n.NCURM1;
    for (int i = 1; i <= m; ++i)
        n.LEGEND[i - 1] = branchLegend(s, n.KPLOT[i], n.SIGNC[i]);
    // The limits start reversed so that the first sample compared sets both ends.
    n.XMIN = 1.0e38;
    n.XMAX = -1.0e38;
    n.YMIN = 1.0e38;
    n.YMAX = -1.0e38;
    n.IFIRST = 1;
    n.ILAST = np;
    PlotArrays& p = s.shared.plot;
    p.allocate(np, m);
    n.DELTAT = 0.0f;
    double t1 = 0.0;
    for (int i = 1; i <= np; ++i) {
        const double t = c.TPOINT[static_cast<std::size_t>(i - 1)] * n.TSCALE;
        if (i == 1)
            t1 = t;
        if (i == 2)
            n.DELTAT = static_cast<float>(t - t1);
        if (t <= n.PTMIN)
            n.IFIRST = i;
        if (t <= n.PTMAX)
            n.ILAST = i;
        // The x variable goes to XPLOT in place of time; time is used here just to find the window
        // and DELTAT.
        const double x = (validVar(s, n.KPLOT[0]) ? c.y(i, n.KPLOT[0]) : 0.0) * n.FACT[0] + n.OFFS[0];
        p.XPLOT[static_cast<std::size_t>(i - 1)] = x;
        n.XMIN = std::min(n.XMIN, x);
        n.XMAX = std::max(n.XMAX, x);
        for (int j = 1; j <= m; ++j) {
            const int k = n.KPLOT[j];
            p.y(i, j) = (validVar(s, k) ? c.y(i, k) : 0.0) * n.FACT[j] * n.SIGNC[j] + n.OFFS[j];
        }
    }
    // The y range needs a loop of its own because IFIRST and ILAST are not final until the loop
    // above has seen the last time.
    for (int i = n.IFIRST; i <= n.ILAST; ++i)
        for (int j = 1; j <= m; ++j) {
            n.YMIN = std::min(n.YMIN, p.y(i, j));
            n.YMAX = std::max(n.YMAX, p.y(i, j));
        }
    n.IDRAWN = 1;
    // oneShot calls with ask false: it needs the arrays, and must not stop to question the user
    // about axes.
    if (!ask)
        return;
    xyTable(s, con);
    con.print("  SEND AXIS LIMITS [<CR> to use just-displayed extrema ] :");
    const std::optional<std::string> a = con.answer(s.run.KFILE);
    // No answer, or a blank one, keeps the extrema just shown.
    if (a && !rtrim(*a).empty()) {
        std::array<double, 4> v{};
        IW33(con, *a, v);
        // Each axis runs from its first limit up to its second: a pair that
        // does not rise would draw the axis backwards or on nothing.
        if (v[0] < v[1] && v[2] < v[3]) {
            n.XMIN = v[0];
            n.XMAX = v[1];
            n.YMIN = v[2];
            n.YMAX = v[3];
        } else {
            con.message("  The limits must rise, XMIN below XMAX and YMIN below YMAX: the extrema shown are used.\n",
                        s.shared.hdr.NOLOG);
        }
    }
    // Shows the limits now in force, whether typed or measured.
    xyTable(s, con);
}

// C20 and C24: the transforms of the curves in place. The running
// functions step in seconds whatever the display unit.
void transforms(Session& s)
{
    NextPlotState& n = s.next;
    PlotArrays& p = s.shared.plot;
    const int np = s.shared.hdr.NPOINT;
    const Samples& tp = s.shared.curves.TPOINT;
    // The first step stands for the whole file, so the functions below take the samples as evenly
    // spaced.
    const double d = np >= 2 ? tp[1] - tp[0] : 0.0;
    const double fp = s.set.FPOWER;
    // Without a positive step there is no slope, integral or period: the
    // curve is left as it is rather than divided by zero.
    const bool stepped = np >= 2 && d > 0.0;
    auto slope = [&](int j) {
        if (!stepped)
            return;
        // Forward differences can overwrite the curve because sample i + 1 is still untouched when
        // i is written. The last point has no successor and repeats the slope before it: 1, 3, 6
        // with a step of 1 gives 2, 3, 3.
        for (int i = 1; i <= np - 1; ++i)
            p.y(i, j) = (p.y(i + 1, j) - p.y(i, j)) / d;
        p.y(np, j) = p.y(np - 1, j);
    };
    auto i2t = [&](int j) {
        if (!stepped)
            return;
        // From here on, sample i - 1 is already the running total while sample i is still the raw
        // value, so the loop must run upwards. Samples 1, 2, 3 with a step of 0.5 give 0, 2, 6.5;
        // the first sample itself does not contribute.
        p.y(1, j) = 0.0;
        for (int i = 2; i <= np; ++i)
            p.y(i, j) = p.y(i - 1, j) + p.y(i, j) * p.y(i, j) * d;
    };
    auto integ = [&](int j) {
        if (!stepped)
            return;
        // Works in place like i2t but without the square: 1, 2, 3 with a step of 0.5 gives 0, 1,
        // 2.5.
        p.y(1, j) = 0.0;
        for (int i = 2; i <= np; ++i)
            p.y(i, j) = p.y(i - 1, j) + p.y(i, j) * d;
    };
    auto rms = [&](int j) {
        if (!stepped || !(fp > 0.0))
            return;
        // The samples in one period, rounded to the nearest whole number: at 60 Hz and a step of
        // 0.001 s, 16.67 becomes 17. The cap on the next line keeps a tiny frequency or step from
        // overflowing the conversion to an integer.
        const double per = 1.0 / fp / d + 0.5;
        const long long P = per < 1.0e9 ? static_cast<long long>(per) : 1000000000LL;
        // The sum of squares times step over period is the mean square, so its root factors into
        // sqrt(S) times this constant.
        const double scale = std::sqrt(fp * d);
        // Keeps the original samples, since the loop overwrites the curve while it still needs
        // values from one period back.
        std::vector<float> w(static_cast<std::size_t>(np));
        for (int i = 1; i <= np; ++i)
            w[static_cast<std::size_t>(i - 1)] = static_cast<float>(p.y(i, j));
        double S = 0.0;
        for (int i = 2; i <= np; ++i) {
            S += p.y(i, j) * p.y(i, j);
            // Once the window is full, the sample P places back leaves the sum. With P = 17 this
            // starts at i = 19 and removes sample 2, the first one that was added; sample 1 is
            // neither added nor removed.
            if (i - P >= 2) {
                const float q = w[static_cast<std::size_t>(i - P - 1)];
                S -= static_cast<double>(q * q);
            }
            // Adding in double and removing in single precision can leave S slightly below zero,
            // which would make the root a NaN.
            p.y(i, j) = S < 0.0 ? 0.0 : std::sqrt(S) * scale;
        }
    };
    const int nc = n.NCURVE;
    // The switches act on the curves in this fixed order, and each works on the result of the one
    // before: with ISLOPE and IINTEG both on, the slope is integrated. The function code of the
    // single curve comes last.
    for (int j = 1; j <= nc; ++j) {
        if (n.ISLOPE == 1)
            slope(j);
        if (n.II2T == 1)
            i2t(j);
        if (n.IRMS == 1)
            rms(j);
        if (n.IINTEG == 1)
            integ(j);
        if (n.IFUNC == 1) {
            // Codes 5 to 7 have nothing left to do, as fillCurves has already computed them.
            switch (n.KFUNC[j - 1]) {
            case 1: rms(j); break;
            case 2: integ(j); break;
            case 3: slope(j); break;
            case 4: i2t(j); break;
            default: break;
            }
        }
    }
}

// A curve drawn with samples that are not numbers has gaps; a running
// function (RMS, integral, I2T, energy) has no value after the first one.
// The user is told where, rather than left with a curve that stops.
void noteGaps(Session& s, Console& con)
{
    const NextPlotState& n = s.next;
    const PlotArrays& p = s.shared.plot;
    // Looks within the window drawn and stops at the first gap, so a curve gets at most one
    // message.
    for (int j = 1; j <= n.NCURVE && j <= p.cols; ++j)
        for (int i = n.IFIRST; i <= n.ILAST && i <= p.rows; ++i)
            if (!std::isfinite(p.y(i, j))) {
                con.message(" *** Curve " + std::to_string(j) + " (" + rtrim(n.LEGEND[j - 1]) +
                                ") has no value from" + fmtE(p.XPLOT[static_cast<std::size_t>(i - 1)], 14, 6, 1) +
                                " on where it meets a sample that is not a finite number: a running RMS, integral,"
                                " I2T or energy has none after it.\n",
                            s.shared.hdr.NOLOG);
                break;
            }
}

void average(Session& s)
{
    PlotArrays& p = s.shared.plot;
    const int np = s.shared.hdr.NPOINT;
    if (np < 2)
        return;
    for (int j = 1; j <= s.next.NCURVE; ++j) {
        // Averages each sample with its successor in place, which works because the successor is
        // not yet changed. The last point has none and is averaged with its already averaged
        // neighbour: 2, 4, 8 becomes 3, 6, 7.
        for (int i = 1; i <= np - 1; ++i)
            p.y(i, j) = (p.y(i, j) + p.y(i + 1, j)) / 2.0;
        p.y(np, j) = (p.y(np, j) + p.y(np - 1, j)) / 2.0;
    }
}

// The outputs that replace a drawing; true when one ran.
bool oneShot(Session& s, Console& con, const PlotRoutines& r)
{
    NextPlotState& n = s.next;
    auto firstCurveList = [&](const auto& f) {
        // ZEROES and PEAKS read the arrays of this request's drawing.
        if (n.IDRAWN == 0) {
            if (s.run.KFAMILY == 2)
                comtradeLegends(s);
            else
                buildLegends(s);
            // Repeats the preparation pass makes for a drawing, in the same order: the unit sets
            // TSCALE, the window limits use it, and the fill routines read both.
            displayUnit(s);
            n.PTMIN = s.shared.hdr.TMIN * n.TSCALE;
            n.PTMAX = s.shared.hdr.TMAX * n.TSCALE;
            resetExtrema(n);
            if (n.IXY == 1)
                fillXY(s, con, false);
            else
                fillCurves(s);
        }
        callSlot(f, s, con, bus1(s, n.KPLOT[0]), bus2(s, n.KPLOT[0]));
    };
    struct Row {
        // A reference to the switch in the session, so clearing it through the row clears the
        // request itself.
        int& sw;
        // True for the outputs that NEXPORT counts.
        bool counts;
        int which;
    };
    // The order of the rows is their priority. One output runs per call, so if two switches are
    // on, the second stays on and is served by the next GO.
    const Row rows[] = {{n.IZEROS, false, 0}, {n.IPEAKS, false, 1}, {n.IRELAY, false, 2}, {n.ICSV, false, 3},
                        {n.IMATLB, true, 4},  {n.ISAVE, true, 5},   {n.ITYPE1, true, 6}, {n.IMCAD, true, 7},
                        {n.IMATKA, true, 8},  {n.IPSS, true, 9}};
    for (const Row& row : rows) {
        if (row.sw != 1)
            continue;
        row.sw = -1;
        if (row.counts)
            ++n.NEXPORT;
        switch (row.which) {
        case 0: firstCurveList(r.ZEROES); break;
        case 1: firstCurveList(r.PEAKS); break;
        case 2: callSlot(r.RELAY, s, con); break;
        case 3: callSlot(r.CSV, s, con); break;
        case 4: callSlot(r.MATLAB, s, con); break;
        case 5: callSlot(r.SAVE, s, con); break;
        case 6: callSlot(r.TYPE1, s, con); break;
        case 7: callSlot(r.MATHCAD, s, con); break;
        case 8: callSlot(r.MATKA, s, con); break;
        default: callSlot(r.WRITEPSS, s, con); break;
        }
        return true;
    }
    return false;
}

void afterDrawing(Session& s, Console& con, const PlotRoutines& r, const DrawSettings& d, bool oneFrame, bool wasReplot)
{
    NextPlotState& n = s.next;
    const Settings& st = s.set;
    const int nolog = s.shared.hdr.NOLOG;
    if (st.NCSV > 6 && st.NOCSV == 0)
        callSlot(r.WRITECSV, s, con, d);
    if (s.run.KFILE == 1 && st.NOSCREEN == 0 && st.TAFTER > 0.0)
        WAIT(con, st.TAFTER);
    // Several frames go to MGGPLOT for two to five curves; with six to nine separate curves
    // neither routine is called.
    if (st.NOGNU == 0) {
        if (oneFrame)
            callSlot(r.GGPLOT, s, con, d);
        else if (d.NCURVE >= 2 && d.NCURVE <= 5)
            callSlot(r.MGGPLOT, s, con, d);
    }
    const bool xy = n.IXY == 1;
    // pass lowered NCURVE to the number of columns drawn; this counts the x variable again so that
    // the next GO finds the request as it was sent. The drawing settings in d keep the lower
    // count.
    if (xy)
        n.NCURVE = n.NCURM1 + 1;
    // Second round of an auto-scaled plot: the tables are shown for the rescaled curves, and
    // setting IAUTO to -1 ends the cycle.
    if (wasReplot) {
        con.message("===  The EXTREMA  switch is being toggled to off. Curve sizes now are known.\n", nolog);
        callSlot(r.EXTREMA, s, con);
        callSlot(r.AUTLIST, s, con, 0);
        n.IAUTO = -1;
    }
    if (n.IEXTR == 1 && !xy)
        callSlot(r.EXTREMA, s, con);
    if (n.ILEVEL == 1 && !xy)
        levelTable(s, con);
}

// A window that holds no point of the file would draw empty axes; the
// user is told why there is nothing to show.
bool windowHoldsPoints(const Session& s, Console& con)
{
    const PlotHeader& h = s.shared.hdr;
    const Samples& t = s.shared.curves.TPOINT;
    // Bounds the search by the times really stored, should the header announce more points.
    const int np = std::min<int>(h.NPOINT, static_cast<int>(t.size()));
    // Compares in the units of the file, not the display unit, so it can run before displayUnit
    // has set TSCALE. Both ends of the window count as inside.
    for (int i = 0; i < np; ++i)
        if (t[static_cast<std::size_t>(i)] >= h.TMIN && t[static_cast<std::size_t>(i)] <= h.TMAX)
            return true;
    const char* unit = h.IHSPL4 == 0 ? " s" : " Hz";
    con.message("The window " + fmtE(h.TMIN, 13, 5, 1) + " to" + fmtE(h.TMAX, 13, 5, 1) + unit +
                    " holds no point of the file, which runs from" + fmtE(s.next.FTMIN, 13, 5, 1) + " to" +
                    fmtE(s.next.FTMAX, 13, 5, 1) + unit + ": nothing to plot. ALL TIME or TIME sets another window.\n",
                h.NOLOG);
    return false;
}

// Go makes the checks, serves the one-shot outputs and sets up legends, unit and window; Auto
// skips that and relies on what the last GO left behind.
enum class Entry { Go, Auto };

// Carries a request through to its output. The loop goes round again just for auto-scaling of
// several untransformed curves: the first round measures and tabulates, then switches entry to Go,
// and the second draws. Other paths leave by a return.
void pass(Session& s, Console& con, const PlotRoutines& r, Entry entry)
{
    NextPlotState& n = s.next;
    const PlotHeader& h = s.shared.hdr;
    for (;;) {
        if (entry == Entry::Go) {
            if (s.run.IOPEN <= 0) {
                con.message("There are not file to plot!\n", h.NOLOG);
                return;
            }
            if (n.NCURVE <= 0 || h.NPOINT <= 0) {
                con.message("There are not curves to plot!\n", h.NOLOG);
                return;
            }
            if (n.IHSRC == 1) {
                callSlot(r.harmonicSources, s, con);
                return;
            }
            // Set before the one-shot outputs, so a GO that ends in an export also satisfies the
            // check AUTO SCALE makes below.
            n.IGO = 1;
            if (oneShot(s, con, r))
                return;
            // The exports of the whole file that a request can end in do not
            // look at the window; a drawing does.
            const bool exportPending = n.ICOMTR == 1 || n.IJOIN == 1 || n.IKIZIL == 1;
            if (!exportPending && !windowHoldsPoints(s, con))
                return;
            ++n.NPLOT;
            // Every curve is labelled by what it is, an ASCII data file's
            // columns too: the names its reader left are in column order.
            if (s.run.KFAMILY == 2)
                comtradeLegends(s);
            else
                buildLegends(s);
            displayUnit(s);
            // Must follow displayUnit, which sets TSCALE: a window end of 0.005 s becomes 5 when
            // the unit is ms.
            n.PTMIN = h.TMIN * n.TSCALE;
            n.PTMAX = h.TMAX * n.TSCALE;
            resetExtrema(n);
        } else {
            // AUTO SCALE keeps the window of the last plot.
            resetExtrema(n);
            // plotRequest clears IGO for most requests, so AUTO SCALE on newly chosen curves is
            // refused until a GO has shown them.
            if (n.IGO == 0 || n.NCURVE <= 0 || h.NPOINT <= 0 || s.run.IOPEN <= 0) {
                con.print("You must send \"GO\" command before \"AUTO SCALE\"\n");
                // A refused AUTO SCALE leaves nothing pending for the next GO.
                n.IAUTO = -1;
                return;
            }
        }
        // Taken now because IAUTO may change further down, while afterDrawing still has to know
        // that this is the second round.
        const bool wasReplot = n.IAUTO == -2;
        if (n.IXY == 1) {
            fillXY(s, con, true);
            // From here NCURVE counts the columns in the plot arrays, without the x variable, so
            // the loops of transforms and average match them; afterDrawing restores it.
            n.NCURVE = n.NCURM1;
        } else {
            fillCurves(s);
            // Curves can be measured at once if no transform is pending. Otherwise their
            // magnitudes are not final yet, and the scaling waits until transforms has run.
            if (n.IAUTO == 1 && n.IRMS != 1 && n.II2T != 1 && n.ISLOPE != 1 && n.IINTEG != 1 && n.IFUNC != 1) {
                autoScaleTables(s, con, r);
                n.IAUTO = -2;
                // Several curves are drawn again through the Go entry, where IAUTO at -2 marks the
                // second round. A single curve gets its tables and no new drawing.
                if (n.NCURVE > 1) {
                    entry = Entry::Go;
                    continue;
                }
                n.IAUTO = -1;
                return;
            }
        }
        // C15, C16: axis title and the frequency flags.
        const int ntime = s.set.NTIME;
        if (n.IXY == 1)
            n.XAXTIT = !rtrim(n.XYLABEL).empty() ? n.XYLABEL : rtrim(branchLegend(s, n.KPLOT[0], 1.0));
        else
            n.XAXTIT = timeAxisTitle(n, ntime);
        n.ILOGF = 0;
        n.IFREQ = 0;
        PlotArrays& p = s.shared.plot;
        if (ntime == 6)
            n.IFREQ = 1;
        if (ntime == 7) {
            n.ILOGF = -1;
            // The x values of code 7 are powers of ten, so 2 becomes 100 Hz and the axis can be
            // labelled in Hz.
            for (double& x : p.XPLOT)
                x = std::pow(10.0, x);
        }
        // C17: Bode and polar plots.
        if ((n.IBODE == 1 || n.IPOLAR == 1) && n.IKIZIL == -1) {
            // In files with MODHFS set, a pair starts at an odd number, so an even first choice
            // would join the second half of one pair to the next.
            if (h.MODHFS != 0 && n.KPLOT[0] % 2 == 0) {
                con.print("\nYour first choice must be odd\n\n");
                return;
            }
            // One requested curve stands for its pair: the second column is
            // the variable after it (the angle or the imaginary part).
            if (n.NCURVE == 1) {
                const int partner = n.KPLOT[0] + 1;
                // The partner goes into column 2, which exists for a single curve when
                // allocateArrays added its spare columns.
                if (h.MODHFS == 0 || p.cols < 2 || !validVar(s, partner)) {
                    con.print("\nA Bode or polar plot draws a pair of curves: request both, or the first of a pair "
                              "of a scan of pairs.\n\n");
                    return;
                }
                const CurveStore& c = s.shared.curves;
                for (int i = 1; i <= p.rows && i <= h.NPOINT; ++i)
                    p.y(i, 2) = c.y(i, partner);
            }
            // These columns hold real and imaginary parts and are turned into magnitude and angle
            // in degrees: 3 and 4 become 5 and about 53.13. With MODHFS at 3, that applies to
            // pairs starting at 3, 7, 11 and so on.
            if ((h.MODHFS == 2 || (h.MODHFS == 3 && n.KPLOT[0] % 4 == 3)) && p.cols >= 2) {
                for (int i = 1; i <= p.rows; ++i) {
                    // Both parts are read first, because column 1 is overwritten before the angle
                    // is computed.
                    const double re = p.y(i, 1), im = p.y(i, 2);
                    p.y(i, 1) = std::sqrt(re * re + im * im);
                    p.y(i, 2) = im == 0.0 ? 0.0 : std::atan2(im, re) * 57.29577951308232;
                }
            }
            if (n.IBODE == 1) {
                ++n.NBODE;
                const DrawSettings d = drawSettings(s, n.IFIRST, n.ILAST, n.NCURVE, n.NBODE);
                callSlot(r.BODE, s, con, d);
                if (s.set.NOGNU == 0)
                    callSlot(r.GBODE, s, con, d);
            } else {
                ++n.NPOLAR;
                callSlot(r.POLAR, s, con, drawSettings(s, n.IFIRST, n.ILAST, n.NCURVE, n.NPOLAR));
            }
            return;
        }
        // C18: join, fitter input, COMTRADE export.
        if (n.IJOIN == 1) {
            ++n.KJOIN;
            callSlot(r.JOIN, s, con);
            // The join switch survives the first GO and is dropped when KJOIN reaches 2, so the
            // user can choose a second set of curves in between.
            if (n.KJOIN == 2)
                n.IJOIN = -1;
            return;
        }
        if (n.IKIZIL == 1) {
            ++n.NKIZ;
            callSlot(r.KIZIL, s, con);
            return;
        }
        if (n.ICOMTR == 1) {
            callSlot(r.comtradeExport, s, con);
            return;
        }
        // C19.
        if (n.IFREQ == 1) {
            // A leftover Percent label is replaced when percent is switched off, while a label of
            // the user's own is kept. With NOPERC at 0 the label becomes Percent in either case.
            if (rtrim(n.YLABEL) == "Percent" && s.set.NOPERC == 1)
                n.YLABEL = "Value";
            if (s.set.NOPERC == 0)
                n.YLABEL = "Percent";
        }
        if (s.run.KFILE == 1 && s.set.NOSCREEN == 0 && s.set.TBEFOR > 0.0)
            WAIT(con, s.set.TBEFOR);
        n.IGO = 1;
        if (n.IXY == 1) {
            // From here the limits describe the x axis rather than time. This has to wait until
            // fillXY has used them to find the time window.
            n.PTMIN = n.XMIN;
            n.PTMAX = n.XMAX;
        }
        transforms(s);
        // C21: the auto-scaling pass that waited for the transforms.
        if (n.IAUTO == 1) {
            // Measures the transformed curves, as the earlier extrema belong to the curves before
            // their transform.
            for (int j = 1; j <= NextPlotState::MAXCURVE; ++j) {
                n.CMAX[j - 1] = -1.0e38;
                n.CMIN[j - 1] = 1.0e38;
            }
            for (int j = 1; j <= n.NCURVE; ++j)
                for (int i = n.IFIRST; i <= n.ILAST; ++i) {
                    n.CMAX[j - 1] = std::max(n.CMAX[j - 1], p.y(i, j));
                    n.CMIN[j - 1] = std::min(n.CMIN[j - 1], p.y(i, j));
                }
            std::string vmin = " VMIN";
            for (int j = 0; j < NextPlotState::MAXCURVE; ++j)
                vmin += "  " + fmtE(n.CMIN[j], 23, 16, 1, 3);
            con.print(vmin + "\n");
            autoScaleTables(s, con, r);
            n.IAUTO = -1;
            // The factors are applied to the arrays directly, because fillCurves, which normally
            // applies them, has already run and this path does not go round the loop again.
            for (int j = 1; j <= n.NCURVE && j <= p.cols; ++j)
                for (int i = 1; i <= p.rows; ++i)
                    p.y(i, j) *= n.FACT[j - 1];
        }
        // C22 to C24.
        if (n.ISEQ == 1 && r.sequence && !r.sequence(s, con))
            return;
        if (n.IIMPED == 1) {
            callSlot(r.IMPED, s, con);
            // The default axis names fill blanks and leave labels the user has set.
            if (rtrim(n.VARLAB[0]).empty())
                n.VARLAB[0] = "Resistance";
            if (rtrim(n.VARLAB[1]).empty())
                n.VARLAB[1] = "Reactance ";
            // The two curves are the resistance and reactance of the first
            // curve over the second, not those curves: their legends say so.
            const auto bare = [](std::string l) {
                l = rtrim(l);
                // Drops the dash left by a blank second name, and the loop after it removes the
                // padding: "BUS1  -BUS2" becomes "BUS1-BUS2", and "GEN   -" becomes "GEN".
                while (!l.empty() && (l.back() == '-' || l.back() == ' '))
                    l.pop_back();
                std::string out;
                for (char c : l)
                    if (c != ' ')
                        out += c;
                return out;
            };
            const std::string pair = bare(n.LEGEND[0]) + "/" + bare(n.LEGEND[1]);
            n.LEGEND[0] = pad(("R " + pair).substr(0, 15), 15);
            n.LEGEND[1] = pad(("X " + pair).substr(0, 15), 15);
            // Covers the whole file rather than the window, with exactly two curves.
            const DrawSettings d = drawSettings(s, 1, h.NPOINT, 2, n.NPLOT);
            callSlot(r.MCCPLOT, s, con, d);
            if (s.set.NOGNU == 0)
                callSlot(r.MGGPLOT, s, con, d);
            return;
        }
        if (n.IAVER == 1)
            average(s);
        // The extrema table tells of the curves drawn: a derived or averaged
        // curve has other extrema than the variable it comes from.
        if (n.IXY != 1) {
            windowExtrema(n, p);
            noteGaps(s, con);
        }
        // C25: the drawing.
        const bool oneFrame = s.set.NOWINDO == 1 || n.NCURVE == 1 || n.NCURVE >= 10;
        // Built after transforms, averaging and the final extrema, and handed on to afterDrawing
        // so that the further outputs use the same settings as the drawing.
        const DrawSettings d = drawSettings(s, n.IFIRST, n.ILAST, n.NCURVE, n.NPLOT);
        // One frame serves a single curve, ten or more curves, or NOWINDO at 1; two to nine curves
        // otherwise get separate frames.
        if (oneFrame)
            callSlot(r.COMPLOT, s, con, d);
        else if (s.run.KFAMILY == 2)
            callSlot(r.COMMCCPLOT, s, con, d);
        else
            callSlot(r.MCCPLOT, s, con, d);
        afterDrawing(s, con, r, d, oneFrame, wasReplot);
        return;
    }
}

} // namespace

// Gives callers outside this unit the legend rule of branchLegend, which is local to it.
std::string curveLegend(const Session& s, int k, double sign) { return branchLegend(s, k, sign); }

std::string unitLabel(int ntime)
{
    // Indexed by the NTIME code less one. Codes 6 and 7 share a title because pass has turned the
    // exponents of code 7 back into Hz by the time of drawing.
    static const char* labels[7] = {"ALFA (DEGREES)", "CYCLES",         "Time (s)",      "Time (ms)",
                                    "Time (us)",      "Frequency (Hz)", "Frequency (Hz)"};
    return ntime >= 1 && ntime <= 7 ? pad(labels[ntime - 1], 14) : pad("", 14);
}

std::string timeAxisTitle(const NextPlotState& n, int ntime)
{
    const std::string l = rtrim(n.XLABEL);
    // The user's label wins, unless it is blank or is the plain "Time(s)" while another unit is in
    // force: with code 4 that gives "Time (ms)".
    return l.empty() || (l == "Time(s)" && ntime != 3) ? unitLabel(ntime) : n.XLABEL;
}

std::string functionName(int code)
{
    // Indexed by the KFUNC code that fillCurves and transforms act on; an entry added here needs
    // its case there. Unknown codes give ten blanks.
    static const char* names[8] = {"", "RMS", "INTEGRAL", "DERIVATIVE", "I2T", "POWER", "ENERGY", "SUM"};
    return pad(code >= 0 && code <= 7 ? names[code] : "", 10);
}

void plotRequest(Session& s, Console& con, const PlotRoutines& r, std::string line)
{
    NextPlotState& n = s.next;
    const PlotHeader& h = s.shared.hdr;
    toHash(line);
    if (s.run.IOPEN != 1) {
        con.message("There are not file to plot!\n", h.NOLOG);
        return;
    }
    // Marks the plot arrays as belonging to an older request, so ZEROES or PEAKS will fill them
    // anew.
    n.IDRAWN = 0;
    // An opening parenthesis tells a function request such as RMS(3) from a plain list of curves.
    if (line.find('(') != std::string::npos) {
        // Cleared before the checks, so a refused function request leaves no function active.
        n.IFUNC = 0;
        if (h.IHSPL4 != 0) {
            con.message("PLOT works only for time functions!\n", h.NOLOG);
            WAIT(con, 3.0);
            return;
        }
        FuncRequest req;
        const int count = r.GETFUNC ? r.GETFUNC(s, con, line, req) : 0;
        // Keeps the count within the fixed arrays; a failed parse or an absent parser leaves no
        // curves, which GO then reports.
        n.NCURVE = std::clamp(count, 0, NextPlotState::MAXCURVE);
        for (int i = 0; i < NextPlotState::MAXCURVE; ++i) {
            n.KFUNC[i] = req.KFUNC[static_cast<std::size_t>(i)];
            n.KPLOT[i] = req.KPLOT[static_cast<std::size_t>(i)];
            n.KPLOT2[i] = req.KPLOT2[static_cast<std::size_t>(i)];
            n.SUMLIST[i] = req.SUMLIST[static_cast<std::size_t>(i)];
        }
        n.IFUNC = 1;
        std::string table = "\n   Request   Function   Curve Type   Name-1 Name-2  Curve Type   Name-3 Name-4\n";
        for (int i = 1; i <= n.NCURVE; ++i) {
            // A reference, so the sign is split off in the session itself: a request for -7
            // becomes variable 7 with SIGNC -1.
            int& k = n.KPLOT[i - 1];
            n.SIGNC[i - 1] = k < 0 ? -1.0 : 1.0;
            k = std::abs(k);
            const int code = n.KFUNC[i - 1];
            table += "      " + fmtI(i, 4) + "   " + functionName(code) + fmtI(k, 6) + fmtI(vtype(s, k), 5) + "   " +
                     bus1(s, k) + " " + bus2(s, k);
            if (code == 5 || code == 6) {
                const int k2 = n.KPLOT2[i - 1];
                table += " " + fmtI(k2, 6) + fmtI(vtype(s, k2), 5) + "   " + bus1(s, k2) + " " + bus2(s, k2);
            }
            table += "\n";
        }
        con.message(table, h.NOLOG);
    } else {
        // Codes and sums of an earlier function request would otherwise still steer fillCurves.
        for (int i = 0; i < NextPlotState::MAXCURVE; ++i) {
            n.KFUNC[i] = 0;
            n.SUMLIST[i].clear();
        }
        CurveList kplot{};
        SignList signc{};
        signc.fill(1.0);
        // The parser receives the previous selection and changes it in place; entries it does not
        // touch come back as they were.
        for (int i = 0; i < NextPlotState::MAXCURVE; ++i) {
            kplot[static_cast<std::size_t>(i)] = n.KPLOT[i];
            signc[static_cast<std::size_t>(i)] = n.SIGNC[i];
        }
        const bool comtrade = s.run.KFAMILY == 2;
        const auto& parser = comtrade ? r.GETCOM : r.GETVAR;
        const int count = parser ? parser(s, con, line, kplot, signc) : 0;
        n.NCURVE = std::clamp(count, 0, NextPlotState::MAXCURVE);
        for (int i = 0; i < NextPlotState::MAXCURVE; ++i) {
            n.KPLOT[i] = kplot[static_cast<std::size_t>(i)];
            n.SIGNC[i] = signc[static_cast<std::size_t>(i)];
        }
        // This family gets its legends in pass, and returns here with its scaling and IGO as they
        // were.
        if (comtrade)
            return;
        n.IFUNC = 0;
        allocateArrays(s);
    }
    // A new selection must not inherit the factors and offsets of the curves that stood in the
    // same places before.
    resetScaling(n);
    n.NCURM1 = n.NCURVE - 1;
    buildLegends(s);
    // Requires a GO for these curves before AUTO SCALE will act on them.
    n.IGO = 0;
}

void xyRequest(Session& s, Console& con, const PlotRoutines& r, std::string line)
{
    NextPlotState& n = s.next;
    toHash(line);
    CurveList kplot{};
    SignList signc{};
    for (int i = 0; i < NextPlotState::MAXCURVE; ++i) {
        kplot[static_cast<std::size_t>(i)] = n.KPLOT[i];
        signc[static_cast<std::size_t>(i)] = n.SIGNC[i];
    }
    const auto& parser = s.run.KFAMILY == 2 ? r.GETCOM : r.GETVAR;
    const int count = parser ? parser(s, con, line, kplot, signc) : 0;
    n.NCURVE = std::clamp(count, 0, NextPlotState::MAXCURVE);
    for (int i = 0; i < NextPlotState::MAXCURVE; ++i) {
        n.KPLOT[i] = kplot[static_cast<std::size_t>(i)];
        n.SIGNC[i] = signc[static_cast<std::size_t>(i)];
    }
    n.IDRAWN = 0;
    if (n.NCURVE == 0)
        return;
    if (n.NCURVE == 1) {
        con.message("X-Y PLOT REQUIRES TWO OR MORE VARIABLES\n", s.shared.hdr.NOLOG);
        return;
    }
    // The first variable becomes the x axis and gives it its label, without regard to a sign.
    n.XLABEL = pad(rtrim(branchLegend(s, n.KPLOT[0], 1.0)), 60);
    n.NCURM1 = n.NCURVE - 1;
    resetScaling(n);
    // One column fewer than the variables requested, since the x variable is kept in XPLOT.
    s.shared.plot.allocate(s.shared.hdr.NPOINT, n.NCURM1);
}

void GO(Session& s, Console& con, const PlotRoutines& r) { pass(s, con, r, Entry::Go); }

void autoScale(Session& s, Console& con, const PlotRoutines& r)
{
    NextPlotState& n = s.next;
    // Removes the factors of an earlier scaling, so that the curves are measured at their own
    // size.
    for (int k = 0; k < n.NCURVE && k < NextPlotState::MAXCURVE; ++k)
        n.FACT[k] = 1.0;
    // Marks the scaling as pending; pass takes it to -2 for a redraw or back to -1 when done or
    // refused.
    n.IAUTO = 1;
    con.message("===  The EXTREMA  switch is being toggled \"on\" temporarily to reveal magnitudes.\n",
                s.shared.hdr.NOLOG);
    pass(s, con, r, Entry::Auto);
}

void levelTable(Session& s, Console& con)
{
    const NextPlotState& n = s.next;
    const PlotArrays& p = s.shared.plot;
    std::string t = "\n MPLOT Variable  Name-1 Name-2  Levels sougth   1st hit time\n";
    for (int i = 1; i <= n.NCURVE && i <= p.cols; ++i) {
        const double level = n.LEVELS[i - 1];
        // The first hit within the window drawn: a time the plot does not
        // show is no answer to a question asked of it.
        double hit = -9999.0;
        // Guards the row range should the window reach beyond the arrays.
        const int first = std::max(n.IFIRST, 1), last = std::min(n.ILAST, p.rows);
        for (int j = first; j <= last; ++j) {
            const double v = p.y(j, i);
            // A positive level is met from below and a negative one from above: for level -5, the
            // samples -2, -6 hit at the second. Level 0 is met by the first sample in the window,
            // and a level not reached leaves -9999 in the table.
            if (level == 0.0 || (level > 0.0 ? v >= level : v <= level)) {
                hit = p.XPLOT[static_cast<std::size_t>(j - 1)];
                break;
            }
        }
        const int k = n.KPLOT[i - 1];
        t += fmtI(i, 6) + fmtI(k, 9) + "  " + bus1(s, k) + " " + bus2(s, k) + fmtE(level, 15, 6, 1) +
             fmtE(hit, 15, 6, 1) + "\n";
    }
    con.message(t, s.shared.hdr.NOLOG);
}

} // namespace pp
