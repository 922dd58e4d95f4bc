/*
 * Runs the harmonic, Bode and sliding analyses on behalf of a plot session. The functions copy
 * session settings into a request, call the numeric or plotting routine, and store back the
 * counters and settings that have to outlive the call. Harmonic results travel through s.analysis,
 * so an analysis has to succeed before the plots or source cards that read it.
 * wireAnalysisRoutines puts some of these paths into the slots of a PlotRoutines table.
 */
#include "postproc/analysis/AnalysisWiring.h"

#include "postproc/analysis/Bode.h"
#include "postproc/analysis/Ccplot.h"
#include "postproc/analysis/Derate.h"
#include "postproc/analysis/Dfourd.h"
#include "postproc/analysis/Ffplot.h"
#include "postproc/analysis/Hartley.h"
#include "postproc/analysis/Hsource.h"
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/session.h"
#include "postproc/plot/PlotSwitches.h"

#include <algorithm>
#include <memory>

namespace pp {

namespace {

// Type code of requested curve j (1-based); 0 when it names no variable.
int curveType(const Session& s, int j)
{
    // Variable numbers are 1-based, so variable 3 reads vt[2]; 0 or a number past the end of VTYPE
    // yields 0. j itself is not checked and must lie within KPLOT.
    const int var = s.next.KPLOT[j - 1];
    const auto& vt = s.shared.curves.VTYPE;
    return var >= 1 && static_cast<std::size_t>(var) <= vt.size() ? vt[static_cast<std::size_t>(var - 1)] : 0;
}

// The VTYPE code that permits derating in fourierPeriod and selects kind -1 for the source cards.
constexpr int kBranchCurrent = 9;
BodePlot bodePlot(const DrawSettings& d)
{
    return {d.IFIRST, d.ILAST, {d.SUPTIT, d.TITLE2, d.TITLE3, d.TITLE4}, d.LEGEND[0], d.FILENAME, d.TIME19};
}

// A one-frame plot request as the script of the analysis curves takes it.
AnalysisPlot scriptRequest(const DrawSettings& d)
{
    AnalysisPlot a;
    a.IFIRST = d.IFIRST;
    a.ILAST = d.ILAST;
    a.NCURV = d.NCURVE;
    a.KPLOT = d.NPLOT;
    a.titles = {d.SUPTIT, d.TITLE2, d.TITLE3, d.TITLE4};
    a.legends.assign(d.LEGEND.begin(), d.LEGEND.end());
    a.xtitle = d.XAXTIT;
    a.ytitle = d.YLABEL;
    a.IXY = d.IXY;
    a.ILOGF = d.ILOGF;
    a.IFREQ = d.IFREQ;
    a.LOGX = d.ILOGX;
    a.LOGY = d.ILOGY;
    a.XLIM1 = d.PTMIN;
    a.XLIM2 = d.PTMAX;
    a.YLIM1 = d.YMIN;
    a.YLIM2 = d.YMAX;
    return a;
}

// The bar plot of the harmonics just analysed: the general plot counter, the
// request's titles, its first legend (a COMTRADE channel's long one) and y title.
SpectrumPlot spectrumRequest(const Session& s)
{
    SpectrumPlot sp;
    sp.NH = s.set.NFORSP;
    // KPLOT here receives the plot counter; in s.next the same name is the list of requested
    // variable numbers.
    sp.KPLOT = s.next.NPLOT;
    sp.titles = {s.next.SUPTIT, s.next.TITLE2, s.next.TITLE3, s.next.TITLE4};
    const bool comtrade = s.run.KFAMILY == 2;
    sp.legend = comtrade ? s.next.LEGCOM[0] : s.next.LEGEND[0];
    sp.legendWidth = comtrade ? 32 : 15;
    sp.ylabel = s.next.YLABEL;
    sp.KFILE = s.run.KFILE;
    sp.FILENAME = s.shared.FILENAME;
    sp.PLOTDATE = s.shared.hdr.TIME19;
    return sp;
}

constexpr int kOrdinaryAnalysis = -1; // the THD switch outside the distortion plot

} // namespace

void fourierPeriod(Session& s, Console& con, const FourierWindow& w, const PlotOutput& out)
{
    const PlotArrays& period = w.samples;
    double K = 0, THD = 0;
    const FourierStatus st = DFOURD(con, period, s.analysis, 1, w.IPOINTS, s.set.NFORSP, s.set.FREQFR,
                                    s.hdr().NOLOG, K, THD, kOrdinaryAnalysis);
    // A refusal leaves before anything is plotted and before NSHADF is touched.
    if (st == FourierStatus::Refused)
        return;

    // A working copy of the switches for the plot calls; of its fields only NSHADF is carried back
    // to the session. The spectrum request is built after DFOURD so that NH takes NFORSP as the
    // analysis left it.
    PlotSwitches set = plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, s.hdr().NOLOG);
    const SpectrumPlot sp = spectrumRequest(s);
    FFPLOT(con, set, s.analysis.HARMAMP, sp, out);
    s.set.NSHADF = set.NSHADF;
    if (s.set.NOGNU != 1)
        GFFPLOT(con, s.analysis.HARMAMP, sp, s.set.NOGRID);

    // Derating needs both NODERATE at 0 and a first curve of type 9, and uses the K that DFOURD
    // returned. GDERATE runs only for NOGNU 0, while GFFPLOT above is skipped only for 1.
    if (s.set.NODERATE == 0 && curveType(s, 1) == kBranchCurrent) {
        DERATE(con, set, period, s.next.NDERAT, {1, w.IPOINTS, K, 1, s.shared.FILENAME, s.hdr().TIME19}, out);
        if (s.set.NOGNU == 0)
            GDERATE(con, period, s.next.NGDERAT, 1, w.IPOINTS, 1, K);
    }
}

void hartleyPeriod(Session& s, Console& con, const FourierWindow& w, const PlotOutput& out)
{
    // Stricter than fourierPeriod: any status other than Done ends the call, not just Refused.
    if (HARTLEY(con, w.samples, s.analysis, 1, w.IPOINTS, s.set.NFORSP, s.set.FREQFR, s.hdr().NOLOG) !=
        FourierStatus::Done)
        return;
    PlotSwitches set = plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, s.hdr().NOLOG);
    HHPLOT(con, set, s.analysis.HARMAMP, spectrumRequest(s), out);
    s.set.NSHADF = set.NSHADF;
}

void fourierSources(Session& s, Console& con, const FourierWindow& w)
{
    PlotArrays plot = w.samples;
    for (int j = 1; j <= s.next.NCURVE && j <= plot.cols; ++j) {
        // Brings curve j into column 1 for DFOURD. The source is w.samples rather than plot, whose
        // first column is overwritten on each pass.
        for (int i = 1; i <= plot.rows; ++i)
            plot.y(i, 1) = w.samples.y(i, j);
        // Advanced before the analysis, so a refused curve still uses up a number: from 4, a
        // refusal leaves 5. The refusal also ends the loop, and later curves get no cards.
        ++s.next.KHSRC;
        // A fresh copy for each curve: whatever DFOURD makes of it reaches the cards through c.NH,
        // while the session's NFORSP stays as it was.
        int nh = s.set.NFORSP;
        double K = 0, THD = 0;
        if (DFOURD(con, plot, s.analysis, 1, w.IPOINTS, nh, s.set.FREQFR, -1, K, THD, kOrdinaryAnalysis) ==
            FourierStatus::Refused)
            return;
        SourceCards c;
        c.NH = nh;
        c.THRES = s.set.THRES;
        c.FREQFR = s.set.FREQFR;
        c.t0 = w.origin;
        c.t1 = w.TEND;
        c.legend = s.next.LEGEND[j - 1];
        c.kind = curveType(s, j) == kBranchCurrent ? -1 : 1;
        c.counter = s.next.KHSRC;
        c.NOLOG = s.hdr().NOLOG;
        c.FILENAME = s.shared.FILENAME;
        HSOURCE(con, s.analysis.HARMAMP, s.analysis.HARMPHS, c);
    }
}

ScanOutcome scanSession(Session& s, Console& con, int rows, int noderate, const PlotOutput& out)
{
    NextPlotState& n = s.next;
    ScanRequest r;
    r.first = 1;
    r.last = rows;
    r.KPLOT = n.NPLOT;
    r.titles = {n.SUPTIT, n.TITLE2, n.TITLE3, n.TITLE4};
    r.legend = n.LEGEND[0];
    r.NODERATE = noderate;
    r.NOGNU = s.set.NOGNU;
    r.IFOUR = s.set.IFOUR;
    r.FREQFR = s.set.FREQFR;
    r.ylabel = n.YLABEL;
    // validVar is tested first because the variable number is used as an index right after, less
    // one: variable 4 reads VTYPE[3].
    r.current = validVar(s, n.KPLOT[0]) && s.shared.curves.VTYPE[static_cast<std::size_t>(n.KPLOT[0] - 1)] == 9;
    r.FILENAME = s.shared.FILENAME;
    r.PLOTDATE = s.hdr().TIME19;
    r.NDERAT = n.NDERAT;
    r.NGDERAT = n.NGDERAT;
    const PlotSwitches set = plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, s.hdr().NOLOG);
    ScanOutcome o = IDFOURD(con, set, r, s.shared.plot, out);
    // The derating counters go in with the request and come back from it, so that numbering
    // continues in the next call.
    n.NDERAT = r.NDERAT;
    n.NGDERAT = r.NGDERAT;
    return o;
}

SlideOutcome slideSession(Session& s, Console& con, double& FREQ0, int& ISTEP, int ITHD, const Bin2Txt& bin2txt,
                          const PlotOutput& out)
{
    NextPlotState& n = s.next;
    // Converts the plot's time limits to seconds: with TSCALE 1000, a PTMIN of 20 becomes 0.02. A
    // TSCALE of 0 leaves the limits unscaled.
    const double toSeconds = n.TSCALE != 0 ? 1.0 / n.TSCALE : 1.0;
    SlideCall c;
    c.NPLOT = s.shared.plot.rows;
    c.TBEG = n.PTMIN * toSeconds;
    c.TEND = n.PTMAX * toSeconds;
    c.FREQ0 = FREQ0;
    c.FREQFR = s.set.FREQFR;
    c.NFORSP = s.set.NFORSP;
    c.KPLOT = n.NPLOT;
    c.ITHD = ITHD;
    c.ISTEP = ISTEP;
    c.NOGNU = s.set.NOGNU;
    c.NOSAVE = s.set.NOSAVE;
    // A reference into c, so the values read back through it below are those SLIDE left in the
    // request.
    AnalysisPlot& a = c.plot;
    a.titles = {n.SUPTIT, n.TITLE2, n.TITLE3, n.TITLE4};
    const bool comtrade = s.run.KFAMILY == 2;
    // At least one entry is pushed even when NCURVE is 0, because FACT[0] and OFFS[0] are read
    // back after the call.
    for (int j = 0; j < std::max(n.NCURVE, 1) && j < NextPlotState::MAXCURVE; ++j) {
        a.legends.push_back(comtrade ? n.LEGCOM[j] : n.LEGEND[j]);
        a.FACT.push_back(n.FACT[j]);
        a.OFFS.push_back(n.OFFS[j]);
    }
    a.xtitle = n.XAXTIT;
    a.ytitle = n.YLABEL;
    a.IXY = n.IXY;
    a.ILOGF = n.ILOGF;
    a.IFREQ = n.IFREQ;
    a.LOGY = n.ILOGY;
    a.XLIM1 = n.PTMIN * toSeconds;
    a.XLIM2 = n.PTMAX * toSeconds;
    a.YLIM1 = n.YMIN;
    a.YLIM2 = n.YMAX;
    a.FILENAME = s.shared.FILENAME;
    a.PLOTDATE = s.hdr().TIME19;

    const PlotSwitches set = plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, s.hdr().NOLOG);
    const SlideOutcome o = SLIDE(con, set, c, s.shared.plot, s.analysis, bin2txt, out);
    // Takes back what SLIDE may have altered. The time limits are left out: the request holds them
    // in seconds, PTMIN and PTMAX in the plot's own unit. Only the first curve's factor and offset
    // return.
    FREQ0 = c.FREQ0;
    ISTEP = c.ISTEP;
    s.set.NFORSP = c.NFORSP;
    n.IXY = a.IXY;
    n.ILOGF = a.ILOGF;
    n.IFREQ = a.IFREQ;
    n.ILOGY = a.LOGY;
    n.YMIN = a.YLIM1;
    n.YMAX = a.YLIM2;
    n.FACT[0] = a.FACT[0];
    n.OFFS[0] = a.OFFS[0];
    n.YLABEL = a.ytitle;
    return o;
}

void wireAnalysisRoutines(PlotRoutines& r)
{
    // The slot carries no PlotOutput, so the lambda calls fourierPeriod without one.
    r.fourierPeriod = [](Session& s, Console& con, const FourierWindow& w) { fourierPeriod(s, con, w); };
    r.fourierSources = fourierSources;
    // A refused Bode plot leaves magnitudes that its script cannot take:
    // the script slot skips that request.
    auto refused = std::make_shared<bool>(false);
    // Both lambdas hold the same flag, which lives as long as either does. Each BODE call rewrites
    // it, so GBODE has to run after the BODE of the same request; before any BODE call it is false
    // and GBODE goes ahead.
    r.BODE = [refused](Session& s, Console& con, const DrawSettings& d) {
        const PlotSwitches set = plotSwitches(d.set, d.FONTNAME, d.FONTFILE, d.NOLOG);
        *refused = BODE(con, set, s.shared.plot, d.NPLOT, bodePlot(d)) == BodeStatus::Refused;
    };
    r.GGPLOT = [](Session& s, Console& con, const DrawSettings& d) {
        GGPLOT(con, plotSwitches(d.set, d.FONTNAME, d.FONTFILE, d.NOLOG), scriptRequest(d), s.shared.plot);
    };
    r.GBODE = [refused](Session& s, Console& con, const DrawSettings& d) {
        if (!*refused)
            GBODE(con, s.shared.plot, d.NPLOT, bodePlot(d), d.set.NOGRID);
    };
}

} // namespace pp
