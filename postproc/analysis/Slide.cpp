#include "postproc/analysis/Slide.h"

#include "postproc/analysis/Dfourd.h"
#include "postproc/analysis/FourierSums.h"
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

const char* const kWindowHeader = "   IZERO IPERIOD IPOINTS           TIME0    TIME0+PERIOD\n";

// One window: first row and row count of the analysis, last row of the search.
struct Window {
    int IZERO = 1, IPERIOD = 0, IPOINTS = 0;
    double t0 = 0;
};

// Finds the windows of successive start times. Times ascend, so both ends
// only move forward and each search takes up where the last one stopped.
class WindowSearch {
public:
    WindowSearch(const std::vector<double>& x, int n) : x_(x), n_(n) {}

    // False when no point reaches t1: the window runs past the plot.
    bool find(double t0, double t1, Window& w)
    {
        while (below_ < n_ && x_[std::size_t(below_)] <= t0)
            ++below_;
        if (stop_ < below_ + 1)
            stop_ = below_ + 1;
        while (stop_ <= n_ && x_[std::size_t(stop_ - 1)] < t1)
            ++stop_;
        // A point at or before t0 may lie past the stop only when t1 <= t0.
        if (stop_ > n_)
            return false;
        w.IZERO = below_ + 1;
        w.IPERIOD = (stop_ - 1) % 2 == 0 ? stop_ : stop_ - 1;
        w.IPOINTS = w.IPERIOD - w.IZERO + 1;
        w.t0 = t0;
        return true;
    }

private:
    const std::vector<double>& x_;
    int n_;
    int below_ = 0;  // points not later than t0
    int stop_ = 1;   // first point not earlier than t1
};

void both(Console& con, const std::string& text, int nolog)
{
    con.message(text, nolog);
}

void onlyAPeriod(Console& con, int nolog) { both(con, "*** There is only a period. Plot aborted\n", nolog); }

std::string windowRow(const Window& w, double T)
{
    return fformat("(3I8,2(1P,E16.6),0P)", {w.IZERO, w.IPERIOD, w.IPOINTS, w.t0, w.t0 + T});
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

struct Geometry {
    double T = 0, DT = 0;
    int NPP = 0;
};

// Plot-file times are single precision, so a period of whole steps gives a
// T/DT a hair below the whole count; truncating it would drop a point of
// every window and distort each spectrum. Within rounding the count is meant.
int pointsPerPeriod(double T, double DT)
{
    const double x = std::min(T / DT, 2e9);
    const double whole = std::round(x);
    return static_cast<int>(std::fabs(x - whole) <= 1e-6 * whole ? whole : std::floor(x));
}

// Windows k = 1.. from t0 = 0, t0 advancing by DT * ISTEP, as long as `fits`
// accepts them and at most `wanted`.
template <class Fits>
std::vector<Window> windows(const PlotArrays& plot, int nplot, const Geometry& g, int ISTEP, int wanted, Fits fits)
{
    std::vector<Window> out;
    out.reserve(std::size_t(std::max(wanted, 0)));
    WindowSearch search(plot.XPLOT, nplot);
    double t0 = 0;
    for (int k = 1; k <= wanted; ++k) {
        Window w;
        if (!search.find(t0, t0 + g.T, w) || !fits(w))
            break;
        out.push_back(w);
        t0 += g.DT * ISTEP;
    }
    return out;
}

SlideOutcome component(Console& con, const PlotSwitches& set, SlideCall& c, PlotArrays& plot, const Geometry& g,
                       int wanted, const PlotOutput& out)
{
    const int nolog = set.NOLOG;
    const int NORDER = static_cast<int>(c.FREQ0 / c.FREQFR);
    // Every window keeps the first one's length and moves on by the step.
    Window first;
    std::vector<Window> ws;
    {
        WindowSearch search(plot.XPLOT, c.NPLOT);
        if (wanted >= 1 && search.find(0.0, g.T, first)) {
            double t0 = 0;
            for (int k = 1; k <= wanted; ++k) {
                Window w = first;
                w.IZERO = first.IZERO + (k - 1) * c.ISTEP;
                w.IPERIOD = w.IZERO + first.IPOINTS - 1;
                w.t0 = t0;
                if (w.IPERIOD > c.NPLOT)
                    break;
                ws.push_back(w);
                t0 += g.DT * c.ISTEP;
            }
        }
    }
    const int W = static_cast<int>(ws.size());
    if (W < 2) {
        onlyAPeriod(con, nolog);
        return {};
    }
    con.log(kWindowHeader, 0);
    std::vector<double> time(static_cast<std::size_t>(W)), result(static_cast<std::size_t>(W));
    for (int k = 1; k <= W; ++k) {
        const Window& w = ws[std::size_t(k - 1)];
        if (c.ITHD == -1)
            con.log(windowRow(w, g.T), 0);
        double mag = 0;
        DFOUR1(plot, w.IZERO, w.IPOINTS, NORDER, mag);
        time[std::size_t(k - 1)] = w.t0;
        result[std::size_t(k - 1)] = 2 * mag;
    }
    con.log(fformat("(/,A,F13.4,A)", {" FOURIER COMPONENT AT ", c.FREQ0, " HZ"}), nolog);
    con.log(" POINT           TIME0           TIME1       AMPLITUDE\n", nolog);
    for (int k = 1; k <= W; ++k) {
        plot.XPLOT[std::size_t(k - 1)] = time[std::size_t(k - 1)];
        plot.y(k, 1) = result[std::size_t(k - 1)];
        con.log(fformat("(I6,1P,3E16.6)", {k, plot.XPLOT[std::size_t(k - 1)], plot.XPLOT[std::size_t(k - 1)] + g.T,
                                           plot.y(k, 1)}),
                nolog);
    }
    // The component keeps the caller's vertical limits and value axis.
    curveInputs(c.plot, W, c.KPLOT, false);
    drawCurve(con, set, c, plot, out);
    return {W, true};
}

} // namespace

int slideWindowCount(int NPP, double T, double TEND, int ISTEP)
{
    if (ISTEP < 1 || !(T > 0))
        return 0;
    const double w = double(NPP) * (TEND - T) / T / double(ISTEP);
    if (!(w > 0))
        return 0;
    return static_cast<int>(std::min(w, kMaxWindowCount));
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
    const std::string savedTitle = c.plot.ytitle;

    Geometry g;
    g.T = 1.0 / c.FREQFR;
    g.DT = (plot.XPLOT[std::size_t(c.NPLOT - 1)] - plot.XPLOT[0]) / (c.NPLOT - 1);
    if (!(g.DT > 0)) {
        both(con, "The plot times do not ascend: no window can slide over them.\n", nolog);
        return {};
    }
    if (c.FREQ0 == 0)
        c.FREQ0 = c.FREQFR;
    const bool single = c.FREQ0 < 0;
    c.FREQ0 = std::fabs(c.FREQ0);
    if (c.ISTEP == 0) {
        const double step = 1.0 / (8.0 * g.DT * c.FREQ0);
        c.ISTEP = step < 2e9 ? static_cast<int>(step) : 2000000000;
    }
    g.NPP = pointsPerPeriod(g.T, g.DT);
    con.print("\nWait a moment, please. I am working...\n");

    // Each window writes one row of the plot arrays.
    const int wanted = std::min(slideWindowCount(g.NPP, g.T, c.TEND, c.ISTEP), c.NPLOT);
    if (single)
        return component(con, set, c, plot, g, wanted, out);

    const bool harmonics = c.ITHD != 1;
    const auto ws = windows(plot, c.NPLOT, g, c.ISTEP, wanted, [&](const Window& w) {
        return harmonics ? w.IPERIOD <= c.NPLOT : w.IZERO + g.NPP - 1 <= c.NPLOT;
    });
    const int W = static_cast<int>(ws.size());
    if (W < 2) {
        onlyAPeriod(con, nolog);
        return {};
    }
    if (harmonics && W > kMaxHarmonicWindows) {
        both(con, fformat("(A,I4,A,I4,A)", {"*** There are ", W / std::max(g.NPP, 1), " periods, more than ", 160,
                                              ". Plot aborted"}),
             nolog);
        return {};
    }

    std::vector<double> time, result;
    int NH = 0;
    if (harmonics) {
        // The analysis of a window lowers the count to half its points: the
        // tables take the count that is actually stored.
        int fewest = ws.front().IPOINTS;
        for (const Window& w : ws)
            fewest = std::min(fewest, w.IPOINTS);
        NH = std::max(0, std::min({c.NFORSP, kSlideMaxHarmonics, fewest / 2}));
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

    for (int k = 1; k <= W; ++k) {
        const Window& w = ws[std::size_t(k - 1)];
        if (k % kProgressEvery == 0 && nolog == 0)
            TEXFIXI(con.out(), "Processed ", " periods of ", k, W, 4);
        double K = 0, THD = 0;
        if (harmonics) {
            con.log(windowRow(w, g.T), 0);
            const FourierStatus st = DFOURD(con, plot, res, w.IZERO, w.IPOINTS, c.NFORSP, c.FREQFR, -1, K, THD, c.ITHD);
            const std::size_t stored = st == FourierStatus::Refused ? 0 : res.HARMAMP.size();
            for (int l = 1; l <= NH; ++l) {
                const double a = std::size_t(l) <= stored ? res.HARMAMP[std::size_t(l - 1)] : 0.0;
                res.SURFTAB[std::size_t(k - 1) * std::size_t(NH) + std::size_t(l - 1)] = a;
                res.SLIDETAB[std::size_t(l - 1) * std::size_t(W) + std::size_t(k - 1)] = a;
            }
            res.SURFAXIS[std::size_t(k - 1)] = k;
        } else {
            DFOURD(con, plot, res, w.IZERO, g.NPP, c.NFORSP, c.FREQFR, -1, K, THD, c.ITHD);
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
        c.plot.LOGY = -1;
        curveInputs(c.plot, W, c.KPLOT, true);
        drawCurve(con, set, c, plot, out);
        r.drew = true;
    } else {
        con.print(fformat("(A,F12.8,A)", {"Maximum THD ", tmax, " %. in all time range"}));
        con.print("No plot will be not generated\n");
    }
    c.plot.ytitle = savedTitle;
    return r;
}

} // namespace pp
