#include "postproc/analysis/Slide.h"

#include "postproc/analysis/Dfourd.h"
#include "postproc/analysis/FourierSums.h"
#include "postproc/analysis/PeriodWindows.h"
#include "postproc/analysis/Wplot.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/readers/ConsoleLines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace pp {

namespace {

constexpr int kHarmonicEntries = 3001;
constexpr int kMaxHarmonicWindows = 20480;
constexpr int kSlideMaxHarmonics = 3000;
constexpr int kProgressEvery = 1000;
// Both harmonics tables together stay below 1 GiB.
constexpr std::int64_t kMaxTableValues = std::int64_t(1) << 26;
// A window count far beyond any plot still fits an int.
constexpr double kMaxWindowCount = 1e9;
// Window steps closer than this to a whole count are that count.
constexpr double kStepRounding = 1e-3;

const char* const kWindowHeader = "   IZERO IPERIOD IPOINTS           TIME0    TIME0+PERIOD\n";

void both(Console& con, const std::string& text, int nolog)
{
    con.message(text, nolog);
}

void onlyAPeriod(Console& con, int nolog) { both(con, "*** There is only a period. Plot aborted\n", nolog); }

std::string windowRow(const PeriodWindow& w, int points, double T)
{
    return fformat("(3I8,2(1P,E16.6),0P)", {w.IZERO, w.IPERIOD, points, w.t0, w.t0 + T});
}

// The plot inputs the curve plots of SLIDE leave in the caller's request.
void curveInputs(AnalysisPlot& a, int W, int KPLOT, bool clearsUpperLimit)
{
    a.KPLOT = KPLOT;
    a.IXY = 0;
    a.ILOGF = 0;
    a.IFREQ = 0;
    if (clearsUpperLimit)
        a.YLIM2 = 0.0;
    if (a.FACT.empty())
        a.FACT.resize(1);
    if (a.OFFS.empty())
        a.OFFS.resize(1);
    a.FACT[0] = 1.0;
    a.OFFS[0] = 0.0;
    a.IFIRST = 1;
    a.ILAST = W;
    a.NCURV = 1;
    a.LOGX = -1;
}

void drawCurve(Console& con, const PlotSwitches& set, SlideCall& c, const PlotArrays& plot, const PlotOutput& out)
{
    CCPLOT(con, set, c.plot, plot, out);
    if (c.NOGNU == 0)
        GGPLOT(con, set, c.plot, plot);
}

// Windows k = 1.. from `from` seconds as long as they fit in the points, at
// most `wanted`.
std::vector<PeriodWindow> slidingWindows(const PeriodWindows& pw, int ISTEP, int wanted, double from)
{
    std::vector<PeriodWindow> out;
    out.reserve(std::size_t(std::max(wanted, 0)));
    PeriodWindow w;
    for (int k = 1; k <= wanted && pw.window(k, ISTEP, w, from); ++k)
        out.push_back(w);
    return out;
}

SlideOutcome component(Console& con, const PlotSwitches& set, SlideCall& c, PlotArrays& plot,
                       const PeriodWindows& pw, const std::vector<PeriodWindow>& ws, const PlotOutput& out)
{
    const int nolog = set.NOLOG;
    const int NORDER = static_cast<int>(c.FREQ0 / c.FREQFR);
    const int W = static_cast<int>(ws.size());
    if (W < 2) {
        onlyAPeriod(con, nolog);
        return {};
    }
    const double T = pw.period();
    con.log(kWindowHeader, 0);
    std::vector<double> time(static_cast<std::size_t>(W)), result(static_cast<std::size_t>(W));
    PlotArrays period;
    for (int k = 1; k <= W; ++k) {
        const PeriodWindow& w = ws[std::size_t(k - 1)];
        if (c.ITHD == -1)
            con.log(windowRow(w, pw.points(), T), 0);
        pw.fill(w, period);
        double mag = 0;
        DFOUR1(period, 1, pw.points(), NORDER, mag);
        time[std::size_t(k - 1)] = w.t0;
        result[std::size_t(k - 1)] = 2 * mag;
    }
    con.log(fformat("(/,A,F13.4,A)", {" FOURIER COMPONENT AT ", c.FREQ0, " HZ"}), nolog);
    con.log(" POINT           TIME0           TIME1       AMPLITUDE\n", nolog);
    for (int k = 1; k <= W; ++k) {
        plot.XPLOT[std::size_t(k - 1)] = time[std::size_t(k - 1)];
        plot.y(k, 1) = result[std::size_t(k - 1)];
        con.log(fformat("(I6,1P,3E16.6)", {k, plot.XPLOT[std::size_t(k - 1)], plot.XPLOT[std::size_t(k - 1)] + T,
                                           plot.y(k, 1)}),
                nolog);
    }
    // The component keeps the caller's vertical limits and value axis.
    curveInputs(c.plot, W, c.KPLOT, false);
    drawCurve(con, set, c, plot, out);
    return {W, true};
}

} // namespace

int slideWindowCount(double NPP, double T, double TEND, int ISTEP)
{
    if (ISTEP < 1 || !(T > 0))
        return 0;
    // An end time held in single precision falls a hair short of the step it
    // was written at; the count is that of whole steps.
    const double w = NPP * (TEND - T) / T / double(ISTEP) + kStepRounding;
    if (!(w > 0))
        return 0;
    // The first window starts at 0: the last whole step still holds one.
    return static_cast<int>(std::min(w, kMaxWindowCount)) + 1;
}

SlideOutcome SLIDE(Console& con, const PlotSwitches& set, SlideCall& c, PlotArrays& plot, AnalysisResults& res,
                   const Bin2Txt& bin2txt, const PlotOutput& out)
{
    const int nolog = set.NOLOG;
    res.HARMAMP.assign(kHarmonicEntries, 0.0);
    res.HARMPHS.assign(kHarmonicEntries, 0.0);
    if (c.NPLOT < 2 || c.NPLOT > plot.rows || plot.cols < 1 || !(c.FREQFR > 0)) {
        both(con, "The sliding-window analysis needs at least two plot points and a fundamental frequency above 0 Hz.\n",
             nolog);
        return {};
    }
    if (const std::string why = PeriodWindows::problem(plot, c.NPLOT, 1.0 / c.FREQFR); !why.empty()) {
        both(con, why + "\n", nolog);
        return {};
    }
    const std::string savedTitle = c.plot.ytitle;

    // Every window holds exactly one period in equal steps, whatever the
    // analysis: the sums of one period then give a steady curve's harmonics
    // exactly, and the windows start where the time axis says they do.
    const PeriodWindows pw(plot, c.NPLOT, 1.0 / c.FREQFR);
    const double T = pw.period();
    if (c.FREQ0 == 0)
        c.FREQ0 = c.FREQFR;
    const bool single = c.FREQ0 < 0;
    c.FREQ0 = std::fabs(c.FREQ0);
    if (c.ISTEP == 0) {
        const double step = 1.0 / (8.0 * pw.step() * c.FREQ0);
        c.ISTEP = step < 2e9 ? static_cast<int>(step) : 2000000000;
    }
    const int N = pw.points();
    con.print("\nWait a moment, please. I am working...\n");

    // Each window writes one row of the plot arrays. The windows run over the
    // plot's time window, as its drawing does, ISTEP mean steps apart.
    const double from = std::max(c.TBEG, plot.XPLOT[0]);
    const int wanted = std::min(slideWindowCount(T / pw.step(), T, c.TEND - from, c.ISTEP), c.NPLOT);
    const std::vector<PeriodWindow> ws = slidingWindows(pw, c.ISTEP, wanted, from);
    if (single)
        return component(con, set, c, plot, pw, ws, out);

    const bool harmonics = c.ITHD != 1;
    const int W = static_cast<int>(ws.size());
    if (W < 2) {
        onlyAPeriod(con, nolog);
        return {};
    }
    if (harmonics && W > kMaxHarmonicWindows) {
        both(con, "*** The harmonics against time would take " + std::to_string(W) + " windows of one period, more than " +
                      std::to_string(kMaxHarmonicWindows) +
                      ". Give a larger step (the third number of the FOURIER answer) or a shorter TIME window."
                      " Plot aborted\n",
             nolog);
        return {};
    }

    std::vector<double> time, result;
    int NH = 0;
    if (harmonics) {
        // The analysis of a window lowers the count to half its points: the
        // tables take the count that is actually stored.
        NH = std::max(0, std::min({c.NFORSP, kSlideMaxHarmonics, N / 2}));
        const std::int64_t values = std::int64_t(NH) * W;
        bool fits = values <= kMaxTableValues;
        if (fits) {
            try {
                res.SURFTAB.assign(std::size_t(values), 0.0);
                res.SLIDETAB.assign(std::size_t(values), 0.0);
                res.SURFAXIS.assign(std::size_t(W), 0.0);
            } catch (const std::bad_alloc&) {
                fits = false;
            }
        }
        if (!fits) {
            res.SURFTAB.clear();
            res.SLIDETAB.clear();
            res.SURFAXIS.clear();
            res.surfRows = res.surfCols = 0;
            both(con, fformat("(A,I6,A,I6,A)", {"*** The harmonics table of", NH, " harmonics by", W,
                                                  " windows does not fit in memory. Plot aborted"}),
                 nolog);
            return {};
        }
        res.surfRows = NH;
        res.surfCols = W;
        con.log(kWindowHeader, 0);
    } else {
        time.resize(std::size_t(W));
        result.resize(std::size_t(W));
    }

    PlotArrays period;
    for (int k = 1; k <= W; ++k) {
        const PeriodWindow& w = ws[std::size_t(k - 1)];
        if (k % kProgressEvery == 0 && nolog == 0)
            TEXFIXI(con.out(), "Processed ", " windows of ", k, W, 4);
        double K = 0, THD = 0;
        pw.fill(w, period);
        if (harmonics) {
            con.log(windowRow(w, N, T), 0);
            const FourierStatus st = DFOURD(con, period, res, 1, N, c.NFORSP, c.FREQFR, -1, K, THD, c.ITHD);
            const std::size_t stored = st == FourierStatus::Refused ? 0 : res.HARMAMP.size();
            for (int l = 1; l <= NH; ++l) {
                const double a = std::size_t(l) <= stored ? res.HARMAMP[std::size_t(l - 1)] : 0.0;
                res.SURFTAB[std::size_t(k - 1) * std::size_t(NH) + std::size_t(l - 1)] = a;
                res.SLIDETAB[std::size_t(l - 1) * std::size_t(W) + std::size_t(k - 1)] = a;
            }
            // The surface's time axis: where each window starts.
            res.SURFAXIS[std::size_t(k - 1)] = w.t0;
        } else {
            DFOURD(con, period, res, 1, N, c.NFORSP, c.FREQFR, -1, K, THD, c.ITHD);
            time[std::size_t(k - 1)] = w.t0;
            result[std::size_t(k - 1)] = THD;
        }
    }

    if (harmonics) {
        if (c.NOSAVE == 0 && bin2txt)
            bin2txt(NH, W, 0, c.KPLOT);
        const SurfacePlot sp{NH, W, c.KPLOT, c.plot.legends.empty() ? std::string() : c.plot.legends.front(),
                             c.plot.FILENAME};
        const bool drew = WPLOT(con, set, res, plot, sp, out);
        if (c.NOGNU == 0)
            GWPLOT(con, res, plot, 1, sp);
        return {W, drew};
    }

    double tmax = 0.0, tmin = 1.0e38;
    for (int k = 1; k <= W; ++k) {
        plot.XPLOT[std::size_t(k - 1)] = time[std::size_t(k - 1)];
        plot.y(k, 1) = result[std::size_t(k - 1)];
        tmax = std::max(tmax, result[std::size_t(k - 1)]);
        tmin = std::min(tmin, result[std::size_t(k - 1)]);
    }
    both(con, fformat("(A,F12.8,A,F12.8,A)", {"Minimum THD ", tmin, " %   Maximum THD ", tmax, " %"}), nolog);
    SlideOutcome r{W, false};
    if (tmax >= double(1.0e-4f) && tmax != tmin) {
        c.plot.ytitle = "THD (%)";
        c.plot.YLIM1 = 0.0;
        // The THD is drawn on a linear axis; the user's LOGY switch stays.
        const int logy = c.plot.LOGY;
        c.plot.LOGY = -1;
        curveInputs(c.plot, W, c.KPLOT, true);
        drawCurve(con, set, c, plot, out);
        c.plot.LOGY = logy;
        r.drew = true;
    } else {
        con.print(fformat("(A,F12.8,A)", {"Maximum THD ", tmax, " %. in all time range"}));
        con.print("No plot will be not generated\n");
    }
    c.plot.ytitle = savedTitle;
    return r;
}

} // namespace pp
