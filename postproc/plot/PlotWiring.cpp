/*
 * Connects the command side to the drawing routines by filling a table of callbacks and
 * translating the session's state into each routine's own arguments. A drawing callback builds its
 * argument struct from DrawSettings, takes the switches through plotSwitches and draws from the
 * shared plot arrays. Results that must last beyond one drawing, such as changed multipliers, are
 * written to s.next, because the DrawSettings are read-only here.
 */
#include "postproc/plot/PlotWiring.h"

#include "postproc/commands/PlotRoutines.h"
#include "postproc/plot/CurvePlot.h"
#include "postproc/plot/Etique.h"
#include "postproc/plot/Getvar.h"
#include "postproc/plot/Multipliers.h"
#include "postproc/plot/SingleWindowPlot.h"

#include <algorithm>

namespace pp {

namespace {

// One drawing's arguments from what GO hands over. `names` and `fact` must
// outlive the arguments.
CurvePlotArgs curveArgs(const DrawSettings& d, std::span<double> fact)
{
    // The multipliers come in as a separate writable span because d is const and the drawing may
    // change them.
    CurvePlotArgs a;
    a.first = d.IFIRST;
    a.last = d.ILAST;
    a.ncurve = d.NCURVE;
    a.nplot = d.NPLOT;
    a.titles = {d.SUPTIT, d.TITLE2, d.TITLE3, d.TITLE4};
    a.names = d.LEGEND;
    a.labels = d.VARLAB;
    a.xlabel = d.XAXTIT;
    a.LOGHZ = d.ILOGF;
    a.HZAXIS = d.IFREQ;
    a.LOGX = d.ILOGX;
    a.LOGY = d.ILOGY;
    a.fact = fact;
    a.offs = d.OFFS;
    a.TBEG = d.PTMIN;
    a.TEND = d.PTMAX;
    a.ylim1 = d.YLIM1;
    a.ylim2 = d.YLIM2;
    a.FILENAME = d.FILENAME;
    a.TIME19 = d.TIME19;
    return a;
}

// Differs from curveArgs in that the legend texts serve as the labels, the value window is a
// single pair, and the multipliers come straight from d, with nothing written back.
SinglePlotArgs singleArgs(const Session& s, const DrawSettings& d)
{
    SinglePlotArgs a;
    a.first = d.IFIRST;
    a.last = d.ILAST;
    a.ncurve = d.NCURVE;
    a.nplot = d.NPLOT;
    a.titles = {d.SUPTIT, d.TITLE2, d.TITLE3, d.TITLE4};
    a.labels = d.LEGEND;
    // Family 2 has longer curve names, so 32 characters are allowed instead of 15.
    a.labelLength = s.run.KFAMILY == 2 ? 32 : 15;
    a.XYMODE = d.IXY;
    a.XTITLE = d.XAXTIT;
    a.YTITLE = d.YLABEL;
    a.LOGHZ = d.ILOGF;
    a.HZAXIS = d.IFREQ;
    a.IHSPL4 = d.IHSPL4;
    a.LOGX = d.ILOGX;
    a.LOGY = d.ILOGY;
    a.NFORSP = d.set.NFORSP;
    a.FREQFR = d.set.FREQFR;
    a.JGABOR = d.JGABOR;
    a.fact = d.FACT;
    a.offs = d.OFFS;
    a.xwin1 = d.PTMIN;
    a.xwin2 = d.PTMAX;
    a.ywin1 = d.YMIN;
    a.ywin2 = d.YMAX;
    a.FILENAME = d.FILENAME;
    a.TIME19 = d.TIME19;
    return a;
}

} // namespace

void wirePlotRoutines(PlotRoutines& r)
{
    // The callbacks capture nothing and get the session with each call, so one table can serve any
    // session.
    r.GETVAR = [](Session& s, Console& con, const std::string& line, CurveList& kplot, SignList& signc) {
        // GETVAR reports the number of curves through a reference; the callback turns it into the
        // return value.
        int ncurve = 0;
        GETVAR(con, s.shared, line, kplot, ncurve, signc, s.run.IOPEN);
        return ncurve;
    };
    r.MCCPLOT = [](Session& s, Console& con, const DrawSettings& d) {
        // The multipliers are in and out: a rescale to 10^6 stays with the request.
        SignList fact = d.FACT;
        CurvePlotArgs a = curveArgs(d, fact);
        MCCPLOT(con, plotSwitches(d.set, d.FONTNAME, d.FONTFILE, d.NOLOG), a, s.shared.plot);
        // The copy back comes after the drawing, when fact holds what the routine left in it.
        // Without it the next request would start from the old multipliers.
        std::copy(fact.begin(), fact.end(), s.next.FACT);
    };
    r.COMMCCPLOT = [](Session& s, Console& con, const DrawSettings& d) {
        SignList fact = d.FACT;
        CurvePlotArgs a = curveArgs(d, fact);
        COMMCCPLOT(con, plotSwitches(d.set, d.FONTNAME, d.FONTFILE, d.NOLOG), a, s.shared.plot);
        std::copy(fact.begin(), fact.end(), s.next.FACT);
    };
    r.COMPLOT = [](Session& s, Console& con, const DrawSettings& d) {
        SinglePlotArgs a = singleArgs(s, d);
        // A logarithmic value axis refused for this plot leaves the LOGY
        // switch as the user set it: the next LOGY still turns it off.
        COMPLOT(con, plotSwitches(d.set, d.FONTNAME, d.FONTFILE, d.NOLOG), a, s.shared.plot);
    };
    // The extremes are read from s.next, so a drawing must have stored them there before this is
    // called.
    r.AUTFACT = [](Session& s, int ncurve) { AUTFACT(ncurve, s.next.CMIN, s.next.CMAX, s.next.FACT); };
    // The drawing path passes 1 while it keeps the log out, else 0: then
    // the NOLOG setting decides.
    r.AUTLIST = [](Session& s, Console& con, int quiet) {
        // With quiet 0 and NOLOG 1 the value passed is 1, so the user's setting still keeps the
        // list out of the log.
        AUTLIST(con, s.next.NCURVE, s.next.FACT, quiet != 0 ? 1 : s.shared.hdr.NOLOG);
    };
    r.MGGPLOT = [](Session& s, Console& con, const DrawSettings& d) {
        // The copy only provides the writable span that curveArgs asks for; it is dropped
        // afterwards, so this drawing leaves the request's multipliers unchanged.
        SignList fact = d.FACT;
        const CurvePlotArgs a = curveArgs(d, fact);
        MGGPLOT(con, plotSwitches(d.set, d.FONTNAME, d.FONTFILE, d.NOLOG), a, s.shared.plot);
    };
}

// Passes the stored titles, axis labels and curve labels to ETIQUE, working on the state of the
// next plot and not on a finished DrawSettings.
void labelCommand(Session& s, Console& con, int ncurves)
{
    NextPlotState& n = s.next;
    const bool comtrade = s.run.KFAMILY == 2;
    // Family 2 keeps its curve names in a list of its own. Both branches are made spans first,
    // which gives them a common type and avoids copying the strings.
    std::span<const std::string> names = comtrade ? std::span<const std::string>(n.LEGCOM) : std::span<const std::string>(n.LEGEND);
    ETIQUE(con, {n.SUPTIT, n.TITLE2, n.TITLE3, n.TITLE4, n.XLABEL, n.YLABEL}, s.shared.OSNAME, s.set.NOWINDO, ncurves,
           n.VARLAB, names, comtrade, s.run.KFILE);
}

} // namespace pp
