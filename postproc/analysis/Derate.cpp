/*
 * Turns one analysed period of a current and its K factor into two graphs, the waveform over two
 * cycles and the permissible current against eddy-current loss. twoCycles and deratingCurve
 * compute the points, which DERATE draws in a device pass and GDERATE writes as inline data of a
 * gnuplot script. DERATE works out its vertical ranges itself, while GDERATE does so just for flat
 * data and otherwise leaves the scaling to gnuplot. Both raise the caller's counter before using
 * it, so the number they use is the raised one.
 */
#include "postproc/analysis/Derate.h"

#include "postproc/analysis/FourierSums.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/GnuScript.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <cmath>

namespace pp {

namespace {

const char* cyclesName(int F) { return F == 1 ? "Cycles at fundamental frequency" : "Cycles at lowest frequency"; }

std::string gnuE24(double v) { return fmtE(v, 24, 12); }

// All of the first `count` values equal as the script writes them.
bool flat(const std::vector<double>& v, std::size_t count)
{
    // Compares as float because the script holds single-precision values: two doubles that differ
    // in the tenth digit come out the same there. A count of 0 gives true without reading v[0], so
    // the caller tests for points first.
    return std::all_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(count),
                       [&](double a) { return static_cast<float>(a) == static_cast<float>(v[0]); });
}

} // namespace

DeratingCurve deratingCurve(double K)
{
    DeratingCurve c;
    c.pec.resize(kDeratePoints);
    c.imax.resize(kDeratePoints);
    for (int i = 0; i < kDeratePoints; ++i) {
        // The per-unit loss is rounded to float first and then widened, so i = 200 gives the float
        // nearest 0.2.
        const double x = static_cast<float>(static_cast<float>(i) * 0.001f);
        // At zero loss the result is 100 for any K, and with K above 1 it falls as the loss grows.
        // For K = 10 at 0.2 per unit it is 100 * sqrt(1.2 / 3), about 63.2 %.
        c.imax[static_cast<std::size_t>(i)] = 100 * std::sqrt((x + 1) / (K * x + 1));
        c.pec[static_cast<std::size_t>(i)] = 100 * x;
    }
    return c;
}

Waveform twoCycles(const PlotArrays& plot, int p, int n)
{
    Waveform w;
    const auto y = periodOf(plot, p, n);
    w.x.resize(2 * y.size());
    w.y.resize(2 * y.size());
    for (std::size_t i = 0; i < w.x.size(); ++i) {
        w.x[i] = static_cast<float>(i) / static_cast<float>(n);
        // The index wraps at the end of the period, so the second cycle repeats the first. With n
        // = 4, sample 5 lies at x = 1.25 and takes y[1].
        w.y[i] = y[i % y.size()];
    }
    return w;
}

std::string deratingTitle(double K) { return "Transformer derating (ANSI 57.110) K= " + fmtF(K, 6, 2); }

void DERATE(Console& con, const PlotSwitches& set, const PlotArrays& plot, int& counter, const DeratePlot& d,
            const PlotOutput& out)
{
    // Absolute values are summed because the plain sum of an alternating current can cancel to 0.
    // A window outside the rows leaves the sum at 0 and ends in the same message, which also keeps
    // periodOf from being called with it.
    double sa = 0;
    if (d.n >= 1 && d.p >= 1 && d.p + d.n - 1 <= plot.rows)
        for (double v : periodOf(plot, d.p, d.n))
            sa += std::fabs(v);
    if (sa == 0) {
        con.print("All the components are null. Plot and derate aborted\n");
        return;
    }
    // Raised after the zero test, so an aborted plot uses up no number.
    ++counter;
    const DeratingCurve curve = deratingCurve(d.K);
    const Waveform wave = twoCycles(plot, d.p, d.n);

    // A flat curve (K = 1) has no range of its own: the step comes from the
    // value, and a lower end rounded to 100 opens the graph down to 0.
    double lower = curve.imax.back(), upper = 100;
    int dTicks;
    const double dStep = ESCALA(lower, upper, dTicks);
    // The lower end is rounded with the step so that the axis starts on a label; the upper end
    // stays at 100, the curve's value at zero loss.
    lower = ROUNDD(lower, dStep);
    if (lower == 100)
        lower = 0;
    int dDigits;
    DIGIX(lower, dStep, dDigits);

    // The sum above was not 0, so the wave holds samples and both iterators can be dereferenced.
    double ymin = *std::min_element(wave.y.begin(), wave.y.end());
    double ymax = *std::max_element(wave.y.begin(), wave.y.end());
    int yTicks;
    const double yStep = ESCALA(ymin, ymax, yTicks);
    const double ylo = ROUNDD(ymin, yStep), yhi = ROUNDE(ymax, yStep);
    double x0 = 0, x2 = 2;
    int xTicks;
    const double xStep = ESCALA(x0, x2, xTicks);
    int xDigits, yDigits;
    DIGIX(0, xStep, xDigits);
    DIGIX(ylo, yStep, yDigits);

    const FrameTexts texts{{}, d.FILENAME, d.PLOTDATE};
    // The lambda captures the curves, ranges and digits by reference; they are locals of this
    // function and live until runDevicePass returns. Sizes go through the pass, so one description
    // serves passes of different scale.
    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.height(pass.height(50));
        kit.axspos(550, 1890);
        kit.axslen(2220, 630);
        kit.labels("FLOAT", "XY");
        kit.axsscl("LIN", "XY");
        kit.labdig(-1, "X");
        kit.labdig(dDigits, "Y");
        kit.ticks(dTicks, "Y");
        kit.hname(pass.height(60));
        kit.name("Pec-r (%)", "X");
        kit.name("Imax (%)", "Y");
        kit.setgrf("NAME", "NAME", "LINE", "LINE");
        // The x axis covers 0 to 20 %, the same span as the points of deratingCurve, so a change
        // of kDeratePoints or of the loss step needs a change here too.
        kit.graf(0, 20, 0, 1, lower, 100, lower, dStep);
        if (set.NOCOLOR != 1)
            kit.setclr(2);
        kit.curve(curve.pec.data(), curve.imax.data(), kDeratePoints);
        kit.setclr(pass.foreground());
        // Any NOGRID other than 0 drops the grid, whereas NOCOLOR and NOCROSS act at the value 1
        // alone.
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid(1, 1);
            kit.solid();
        }
        kit.endgrf();

        kit.setvlt("SMALL");
        kit.setclr(pass.foreground());
        kit.axslen(2220, 630);
        // Same horizontal place and length as the first graph but a smaller vertical position,
        // which puts the waveform above the derating curve.
        kit.axspos(550, 890);
        kit.name(cyclesName(d.F), "X");
        kit.name("Current (A)", "Y");
        kit.labels("FLOAT", "X");
        kit.labels("FLOAT", "Y");
        kit.labdig(xDigits, "X");
        kit.labdig(yDigits, "Y");
        kit.ticks(xTicks, "X");
        kit.ticks(yTicks, "Y");
        kit.height(pass.height(50));
        kit.setgrf("NAME", "NAME", "LINE", "LINE");
        kit.graf(0, 2, 0, xStep, ylo, yhi, ylo, yStep);
        if (set.NOCOLOR != 1)
            kit.setclr(2);
        kit.curve(wave.x.data(), wave.y.data(), static_cast<int>(wave.x.size()));
        kit.setclr(pass.foreground());
        if (set.NOCROSS != 1)
            kit.cross();
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid(1, 1);
            kit.solid();
        }

        kit.htitle(pass.height(70));
        kit.vkytit(itrunc(-350 * pass.s));
        kit.titlin(deratingTitle(d.K), 1);
        kit.title();
    };
    runDevicePass(con, set, frames::DERATE, counter, texts, draw, out);
}

void GDERATE(Console& con, const PlotArrays& plot, int& counter, int p, int n, int F, double K)
{
    // Raised without a test of the period: a window outside the rows still yields a script, with
    // an empty waveform block and the full derating curve.
    ++counter;
    const std::string file = plotBaseName("derate", "derat", counter) + ".gnu";
    GnuScript g;
    const auto pair = [&g](double a, double b) {
        // Narrowed before the test, so that 1e39, beyond the largest float of about 3.4e38,
        // becomes infinite and its point is dropped.
        const double fa = static_cast<float>(a), fb = static_cast<float>(b);
        // A value beyond single precision has no place in the data block.
        if (std::isfinite(fa) && std::isfinite(fb))
            g.line(gnuE24(fa) + gnuE24(fb));
    };
    const bool inside = n >= 1 && p >= 1 && p + n - 1 <= plot.rows;
    const Waveform wave = inside ? twoCycles(plot, p, n) : Waveform{};
    const DeratingCurve curve = deratingCurve(K);
    // The last sample of the second cycle is left out, so n = 100 writes 199 points. The empty
    // case is split off because 0 - 1 would wrap to a huge unsigned count.
    const std::size_t points = wave.x.empty() ? 0 : wave.x.size() - 1;
    // gnuplot widens a flat range itself, with a warning; the graph gets the
    // range the plot gives it instead.
    const bool flatWave = points > 0 && flat(wave.y, points);
    const bool flatCurve = flat(curve.imax, curve.imax.size());

    g.line("set style data lines");
    g.line("set multiplot");
    g.line("set size 1.0, 0.5");
    g.line("set origin 0.0, 0.5");
    g.line("set xlabel " + gnuQuote(cyclesName(F)));
    g.line("set ylabel " + gnuQuote("Current (A)"));
    g.line("set title " + gnuQuote(deratingTitle(K)));
    g.line("set xrange [ 0 : 2 ]");
    // ESCALA works on the copies a and b, and the rounding below starts again from the sample
    // itself.
    if (flatWave) {
        double a = wave.y[0], b = wave.y[0];
        int t;
        const double step = ESCALA(a, b, t);
        g.line("set yrange [ " + gnuE16(ROUNDD(wave.y[0], step)) + " : " + gnuE16(ROUNDE(wave.y[0], step)) + " ]");
    }
    // The file name '-' makes gnuplot read the points from the script itself, up to the line
    // holding just "e".
    g.line("plot '-' title ''");
    for (std::size_t i = 0; i < points; ++i)
        pair(wave.x[i], wave.y[i]);
    g.line("e");
    g.line("set style data lines");
    g.line("set size 1.0, 0.5");
    g.line("set origin 0.0, 0.0");
    g.line("set title ''");
    g.line("set xlabel " + gnuQuote("Pec-r (%)"));
    g.line("set ylabel " + gnuQuote("Imax (%)"));
    g.line("set xrange [ 0 : 20 ]");
    // A yrange set for the first graph stays in force in gnuplot, so a flat wave's range has to be
    // cleared before the second graph, unless a new range replaces it.
    if (flatCurve)
        g.line("set yrange [ 0 : 100 ]");
    else if (flatWave)
        g.line("set autoscale y");
    g.line("plot '-' title ''");
    for (int i = 0; i < kDeratePoints; ++i)
        pair(curve.pec[static_cast<std::size_t>(i)], curve.imax[static_cast<std::size_t>(i)]);
    g.line("e");
    g.line("unset multiplot");
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    g.write(con, "Writing gnuplot derate plot to ", file);
}

} // namespace pp
