/*
 * Turns the magnitudes of a frequency window into decibels and shows them with the angles, as two
 * graphs on each device pass or as a gnuplot script with the data inside it. The two routines
 * share the caller's plot arrays: BODE overwrites column 1 with decibels and GBODE prints that
 * column as it finds it. BODE therefore comes first, and once for each set of data, because a
 * second run would take decibels for magnitudes. Both clamp the window in the same way and leave
 * out points at or below 0 Hz.
 */
#include "postproc/analysis/Bode.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/GnuScript.h"
#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pp {

namespace {

struct Axis {
    double lower = 0, upper = 0, step = 5;
};

// Flat values get ten on each side in steps of 5; an end of exactly -10 or
// 10 stays as it is.
Axis verticalAxis(const std::vector<double>& v, int& ticks)
{
    // The vector must not be empty, since both iterators are read at once; BODE returns before
    // this when no frequency is left.
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    Axis a{*lo, *hi, 5};
    if (a.lower == a.upper) {
        // A flat 0 becomes -10 to 10, two ends that skip the rounding below. ESCALA is not called
        // here, so ticks keeps the value the caller gave it.
        a.lower -= 10;
        a.upper += 10;
    } else {
        a.step = ESCALA(a.lower, a.upper, ticks);
    }
    if (a.lower != -10)
        a.lower = ROUNDD(a.lower, a.step);
    if (a.upper != 10)
        a.upper = ROUNDE(a.upper, a.step);
    return a;
}

std::string gnuE14(double v) { return gnuE(v, 14, 4); }

// Picture and script both take the label from here, so they show the same text.
std::string labelOf(const BodePlot& b) { return rtrim(fixedText(b.label, 15)); }

} // namespace

BodeStatus BODE(Console& con, const PlotSwitches& set, PlotArrays& plot, int counter, const BodePlot& b,
                const PlotOutput& out)
{
    // Rows count from 1. The default last of 0 gives an empty window, which is refused.
    const int first = std::max(1, b.first), last = std::min(b.last, plot.rows);
    if (plot.cols < 2 || last < first) {
        con.print("There are no points to draw. The Bode plot is aborted\n");
        return BodeStatus::Refused;
    }
    // Written as "not above 0" so that a NaN is refused too; a test for "at or below 0" would let
    // it through.
    for (int i = first; i <= last; ++i)
        if (!(plot.y(i, 1) > 0)) {
            con.print("Negative or zero value of module. The process is aborted\n");
            return BodeStatus::Refused;
        }
    // A magnitude of 10 gives 20 dB, 1 gives 0 dB and 0.1 gives -20 dB.
    for (int i = first; i <= last; ++i)
        plot.y(i, 1) = 20 * std::log10(plot.y(i, 1));

    std::vector<double> f, db, deg;
    for (int i = first; i <= last; ++i) {
        const double x = plot.XPLOT[static_cast<std::size_t>(i - 1)];
        if (x > 0) {
            f.push_back(x);
            db.push_back(plot.y(i, 1));
            deg.push_back(plot.y(i, 2));
        }
    }
    // Column 1 already holds decibels when this refusal is returned, unlike the two refusals
    // above.
    if (f.empty()) {
        con.print("No frequency of the window is above 0 Hz. The Bode plot is aborted\n");
        return BodeStatus::Refused;
    }
    const auto [fmin, fmax] = std::minmax_element(f.begin(), f.end());
    // The axis ends are whole powers of ten: 50 to 2000 Hz gives exponents 1 and 4, an axis from
    // 10 to 10000 Hz. A single 100 Hz gives 2 and 2, and the upper end is raised to 3.
    const double xa = std::floor(std::log10(*fmin));
    // One frequency, or all on one decade, still gets a decade of axis.
    const double xe = std::max(std::ceil(std::log10(*fmax)), xa + 1);
    int ticks = 1;
    const Axis mag = verticalAxis(db, ticks);
    const Axis ang = verticalAxis(deg, ticks);
    const std::string label = labelOf(b);
    const int n = static_cast<int>(f.size());

    const FrameTexts texts{b.titles, b.FILENAME, b.PLOTDATE};
    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.axsscl("LOG", "X");
        kit.axsscl("LIN", "Y");

        kit.height(pass.height(40));
        kit.axspos(400, 1000);
        kit.axslen(2300, 600);
        kit.labdig(-2, "Y");
        kit.labels("FLOAT", "Y");
        kit.labels("LOG", "X");
        kit.labdig(-1, "X");
        kit.ticks(ticks, "Y");
        kit.hname(pass.height(55));
        kit.name("Magnitude (dB)", "Y");
        kit.setgrf("NAME", "NAME", "LINE", "LINE");
        // The horizontal limits are exponents with a step of one decade, while the curve below is
        // given its frequencies in hertz.
        kit.graf(xa, xe, xa, 1, mag.lower, mag.upper, mag.lower, mag.step);
        const auto curve = [&](const std::vector<double>& y) {
            if (set.NOCOLOR != 1)
                kit.setclr(2);
            kit.curve(f.data(), y.data(), n);
            // Back to the foreground colour, or the grid and the texts that follow would take the
            // curve's colour.
            kit.setclr(pass.foreground());
            if (set.NOGRID == 0) {
                kit.dot();
                kit.grid(1, 1);
                kit.solid();
            }
        };
        curve(db);
        pass.titleBlock();
        kit.height(pass.height(55));
        kit.messag(label, 2000, 1150);
        // The upper axis system is closed before the lower one is placed and opened. The title
        // block and label are written before that, once for both graphs.
        kit.endgrf();

        kit.setclr(pass.foreground());
        kit.nochek();
        FUENTES(kit, set.FONTNAME, set.FONTFILE);
        kit.height(pass.height(40));
        kit.axspos(400, 1850);
        kit.axslen(2300, 600);
        kit.labdig(-2, "Y");
        kit.labdig(-1, "X");
        kit.hname(pass.height(55));
        kit.name("Frequency (Hz)", "X");
        kit.name("Phase (Degrees)", "Y");
        kit.setgrf("NAME", "NAME", "LINE", "LINE");
        kit.graf(xa, xe, xa, 1, ang.lower, ang.upper, ang.lower, ang.step);
        curve(deg);
    };
    // The return value says only that the data passed the checks; it carries nothing about the
    // devices.
    runDevicePass(con, set, frames::BODE, counter, texts, draw, out);
    return BodeStatus::Drawn;
}

void GBODE(Console& con, const PlotArrays& plot, int counter, const BodePlot& b, int NOGRID)
{
    const std::string file = plotBaseName(frames::BODE.prefix, frames::BODE.shortPrefix, counter) + ".gnu";
    const int first = std::max(1, b.first), last = std::min(b.last, plot.rows);
    const std::string label = labelOf(b);
    GnuScript g;
    const auto block = [&](int col) {
        // With fewer than two columns no row is written, but the closing line below still is.
        for (int i = first; i <= last && plot.cols >= 2; ++i) {
            const double x = plot.XPLOT[static_cast<std::size_t>(i - 1)];
            // The log axis has no place for 0 Hz or below.
            if (x > 0)
                g.line(gnuE14(x) + gnuE14(plot.y(i, col)));
        }
        // gnuplot reads the rows after plot '-' as data up to a lone "e"; without it the next
        // commands would be read as data.
        g.line("e");
    };
    // Both graphs open alike: style, origin, key, their y name, grid and scales.
    const auto opening = [&](const char* origin, const char* ylabel) {
        g.line(std::string("set origin ") + origin);
        g.line("set key top left");
        g.line("set ylabel " + gnuQuote(ylabel));
        if (NOGRID == 0)
            g.line("set grid");
        g.line("set logscale x");
        g.line("unset logscale y");
        g.line("set format '%5.2E'");
    };
    g.line("set style data lines");
    g.line("set multiplot");
    g.line("set size 1.0, 0.5");
    opening("0.0, 0.5", "Magnitude(dB)");
    if (const std::string title = gnuTitle({b.titles[0], b.titles[1], b.titles[2], b.titles[3]}); !title.empty())
        g.line(title);
    g.line("plot '-' title " + gnuQuote("Bode plot (Magnitude (" + label + ")"));
    block(1);
    g.line("set style data lines");
    opening("0.0, 0.0", "Phase (Degrees)");
    g.line("set xlabel " + gnuQuote("Frequency(Hz)"));
    // gnuplot keeps a title until it is set again, so the upper graph's title is blanked here
    // before the lower graph is plotted.
    g.line("set title ' '");
    g.line("plot '-' title " + gnuQuote("Bode plot(Phase(" + label + ")"));
    block(2);
    g.line("unset multiplot");
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    g.write(con, "Writing gnuplot Bode plot to ", file);
}

} // namespace pp
