/*
 * Turns the columns of the fitting arrays into finished pages, either drawn on the output devices
 * or written as gnuplot scripts. The drawing routines work out the axes once from the data, then
 * hand runDevicePass a function that draws the page from those fixed values. The script writers
 * scan no ranges: they copy the raw rows behind the plot command and leave the scaling to gnuplot.
 * Column 1 and, with two curves, column 2 belong to the upper or single diagram, columns 3 and 4
 * to the lower one. AGFP2 may turn a value mode in the page to linear, so a script written
 * afterwards from the same page follows the drawing.
 */
#include "postproc/studies/FittedPlots.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/GnuScript.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace pp {
namespace {

// Shared by both drawing routines; the axis positions and lengths below are laid out for this page
// size. The two prefixes are repeated in scriptName and have to stay the same there, so that
// script and drawing share a base name.
const FrameLayout kFittedFrame{.prefix = "agfplo", .shortPrefix = "agfpl", .page = PageSetup::Page, .pageWidth = 5000,
                         .pageHeight = 3333};

bool isDisalf(const std::string& font) { return font.substr(0, 6) == "DISALF"; }

// The size factor of the texts: the "DISALF" font draws a little larger.
double sizeFactor(const PlotSwitches& set) { return isDisalf(set.FONTNAME) ? 0.95 : 1.0; }

// On a logarithmic axis a, e and step are powers of ten, not data values: 100 to 10000 is held as
// a = 2, e = 4. The ticks are passed on for linear axes only.
struct Axis {
    double a = 0, e = 1, step = 1;
    int ticks = 5;
    bool log = false;
};

// The abscissa of a two-diagram page. A logarithmic axis whose first
// abscissa is not positive starts at the decade of the first positive one;
// the points before it stay off the diagram.
Axis abscissa(const FittingArrays& agf, const FittedPage& page, int& firstDrawn)
{
    const int n = agf.rows;
    Axis x;
    // Counts from 1, like the row number of agf.y.
    firstDrawn = 1;
    double a = agf.AGFX.front(), e = agf.AGFX.back();
    x.step = ESCALA(a, e, x.ticks);
    x.a = a;
    x.e = e;
    // Holds for a linear axis only; the logarithmic branch below sets its own step.
    if (!blank(page.subtitle))
        x.step = 1;
    if (page.xMode == -1) {
        int k = 1;
        while (k <= n && !(agf.AGFX[static_cast<std::size_t>(k - 1)] > 0))
            ++k;
        // Without a positive abscissa, or with a last one that is not positive, the axis stays
        // linear and all rows are drawn, although the page asks for a logarithmic one.
        if (k <= n && agf.AGFX.back() > 0) {
            x.log = true;
            firstDrawn = k;
            const double first = agf.AGFX[static_cast<std::size_t>(k - 1)];
            // With abscissae 0, 20 ... 2000 the first positive one is row 2, so the axis starts at
            // floor(1.30) = 1 and ends at 3.30. Had 20 been row 1, it would start at 1.30 itself.
            // The end is taken from the last row, so the rows must ascend.
            x.a = k == 1 ? std::log10(first) : std::floor(std::log10(first));
            x.e = std::log10(agf.AGFX.back());
            // Nine or more whole decades are labelled at every second one; a span of 8.9 truncates
            // to 8 and keeps step 1.
            x.step = std::trunc(x.e - x.a) > 8 ? 2 : 1;
        }
    }
    return x;
}

// The value axis of columns c0..c1; `mode` turns linear when a value is not positive.
Axis ordinate(const FittingArrays& agf, int c0, int c1, int firstDrawn, bool lower, int& mode)
{
    // Only rows from firstDrawn on count, so points left off the diagram neither widen the axis
    // nor force it to be linear.
    double lo = 1.0e38, hi = -1.0e38;
    for (int c = c0; c <= c1; ++c)
        for (int k = firstDrawn; k <= agf.rows; ++k) {
            const double v = agf.y(k, c);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            if (v <= 0)
                mode = 1;
        }
    // A lower diagram holding nothing but zeros gets the range 0 to 1 instead of one without
    // height.
    if (lower && lo == 0 && hi == 0)
        hi = 1;
    Axis y;
    double a = lo, b = hi;
    y.step = ESCALA(a, b, y.ticks);
    y.a = ROUNDD(a, y.step);
    y.e = ROUNDE(b, y.step);
    // The mode is still -1 only if no value was 0 or below, so both logarithms exist. These limits
    // replace the linear ones set just above.
    if (mode == -1) {
        y.log = true;
        y.a = ROUNDD(std::log10(lo), 1);
        y.e = ROUNDE(std::log10(hi), 1);
        y.step = std::trunc(y.e - y.a) > 8 ? 2 : 1;
    }
    return y;
}

// The columns lie one after the other, each agf.rows long. With 5 rows and firstDrawn = 2, column
// 3 starts at index 2 * 5 + 1 = 11 and gives 4 points. The values go in as they are, even when the
// axis limits are exponents.
void drawCurves(plotkit::PlotKit& kit, const FittingArrays& agf, int c0, int c1, int firstDrawn)
{
    const std::size_t from = static_cast<std::size_t>(firstDrawn - 1);
    const int n = agf.rows - firstDrawn + 1;
    for (int c = c0; c <= c1; ++c)
        kit.curve(agf.AGFX.data() + from, &agf.AGFY[static_cast<std::size_t>(c - 1) * agf.rows + from], n);
}

void gridLines(plotkit::PlotKit& kit, const PlotSwitches& set)
{
    if (set.NOGRID != 0)
        return;
    kit.dot();
    kit.grid(1, 1);
    // Back to solid, or whatever is drawn next would be dotted too.
    kit.solid();
}

// Draws one diagram of a two-diagram page.
void diagram(FramePass& pass, const FittingArrays& agf, const FittedPage& page, const Axis& x, const Axis& y,
             int c0, int firstDrawn, bool upper)
{
    plotkit::PlotKit& kit = pass.kit;
    const double f = sizeFactor(pass.set);
    if (x.log)
        kit.axsscl("LOG", "X");
    // Set both ways because the two diagrams of a page may differ in y; the x axis is the same for
    // both, so LOG never has to be taken back between them.
    kit.axsscl(y.log ? "LOG" : "LIN", "Y");
    if (!x.log)
        kit.ticks(x.ticks, "X");
    if (!y.log)
        kit.ticks(y.ticks, "Y");
    if (upper) {
        kit.hname(itrunc(90 * f));
        kit.name(rtrim(page.xLabel), "X");
    }
    kit.name(rtrim(upper ? page.yUpper : page.yLower), "Y");
    kit.height(itrunc(90 * f));
    // The position is the lower left corner, counted downwards: with a length of 1000 the diagrams
    // cover 500 to 1500 and 1975 to 2975, which leaves 475 between them for the x labels and name.
    kit.axspos(720, upper ? 1500 : 2975);
    kit.axslen(3250, 1000);
    kit.hsymbl(itrunc(50 * f));
    kit.marker(0);
    const int n = agf.rows;
    // About ten marks a curve: every point below 20 rows, every 2nd at 20, every 9th at 95.
    if (page.curves > 1 || !blank(page.subtitle))
        kit.incmrk(n < 20 ? 1 : n / 10);
    kit.labdig(x.log ? -1 : -2, "X");
    kit.labdig(y.log ? -1 : -2, "Y");
    kit.labels(y.log ? "LOG" : "FLOAT", "Y");
    // A linear abscissa (the model orders) is labelled by its own numbers.
    kit.labels(x.log ? "LOG" : "FLOAT", "X");
    if (upper)
        kit.setgrf("NAME", "NAME", "LINE", "LINE");
    kit.graf(x.a, x.e, x.a, x.step, y.a, y.e, y.a, y.step);
    drawCurves(kit, agf, c0, c0 + page.curves - 1, firstDrawn);
    gridLines(kit, pass.set);
    // The legend and titles belong to the page and are drawn with the upper diagram only.
    if (!upper) {
        kit.htitle(itrunc(100 * f));
        return;
    }
    kit.height(itrunc(90 * f));
    if (!blank(page.legend1)) {
        std::string legend;
        kit.legini(legend, page.curves, 20);
        kit.leglin(legend, page.legend1, 1);
        if (page.curves > 1)
            kit.leglin(legend, page.legend2, 2);
        kit.legtit(" ");
        kit.frame(0);
        kit.legpos(3975, 600);
        kit.legend(legend, 3);
    }
    kit.htitle(itrunc(100 * f));
    if (!blank(page.title))
        kit.titlin(rtrim(page.title), 1);
    if (!blank(page.subtitle))
        kit.titlin(rtrim(page.subtitle), 2);
    kit.vkytit(blank(page.subtitle) ? -300 : -400);
    kit.title();
    // Closes the upper axis system so that the next call can open the lower one.
    kit.endgrf();
}

// The unit a step response's times are drawn in, chosen from the last time.
struct TimeUnit {
    double factor = 1;
    int power = 0; // the note's power of ten
};

// The limits fall from test to test and the last one that holds wins: 5e-6 passes both 0.01 and
// 1e-5 and ends with factor 1e6, drawn as 5. Times ending above 0.01 and up to 1000 stay in
// seconds. A drawn value times ten to `power` gives seconds again.
TimeUnit timeUnit(double xe)
{
    TimeUnit u;
    if (xe > 1000)
        u = {0.001, 3};
    if (xe <= 0.01)
        u = {1000, -3};
    if (xe <= 1e-5)
        u = {1e6, -6};
    if (xe <= 1e-8)
        u = {1e9, -9};
    if (xe <= 1e-11)
        u = {1e12, -12};
    return u;
}

// The scale lines of a script for one x and one y mode.
void scaleLines(GnuScript& g, int xMode, int yMode, bool stepOrder)
{
    // Both branches write the same commands and differ only in their order. A mode other than 1 or
    // -1 writes nothing for its axis.
    if (stepOrder) {
        if (xMode == 1)
            g.line("unset logscale x");
        if (xMode == -1)
            g.line("set logscale x");
        if (yMode == 1)
            g.line("unset logscale y");
        if (yMode == -1)
            g.line("set logscale y");
        return;
    }
    if (xMode == -1)
        g.line("set logscale x");
    if (yMode == -1)
        g.line("set logscale y");
    if (xMode == 1)
        g.line("unset logscale x");
    if (yMode == 1)
        g.line("unset logscale y");
}

// A legend keeps one character at least, so the key has an entry to show.
std::string legendText(const std::string& t)
{
    const std::string r = rtrim(t);
    return r.empty() ? " " : r;
}

// Each '-' makes gnuplot read one block of data lines up to an "e", so the caller must write as
// many blocks as there are curves, in this order.
std::string plotLine(const FittedPage& page)
{
    std::string l = "plot '-' title " + gnuQuote(legendText(page.legend1));
    if (page.curves == 2)
        l += ", '-' title " + gnuQuote(legendText(page.legend2));
    return l;
}

std::string scriptName(int counter) { return plotBaseName("agfplo", "agfpl", counter) + ".gnu"; }

} // namespace

std::string AGFP2(Console& con, const PlotSwitches& set, const FittingArrays& agf, FittedPage& page, int counter,
                  const PlotOutput& out)
{
    // Must come before the axes are worked out, which read the first and last abscissa.
    if (agf.rows < 1)
        return {};
    int firstDrawn = 1;
    // Has to run before the two ordinates, which need firstDrawn.
    const Axis x = abscissa(agf, page, firstDrawn);
    const Axis yu = ordinate(agf, 1, page.curves, firstDrawn, false, page.yUpperMode);
    const Axis yl = ordinate(agf, 3, 2 + page.curves, firstDrawn, true, page.yLowerMode);
    const auto draw = [&](FramePass& pass) {
        diagram(pass, agf, page, x, yu, 1, firstDrawn, true);
        diagram(pass, agf, page, x, yl, 3, firstDrawn, false);
    };
    return runDevicePass(con, set, kFittedFrame, counter, FrameTexts{}, draw, out);
}

std::string AGFP1(Console& con, const PlotSwitches& set, const FittingArrays& agf, const FittedPage& page,
                  int counter, const PlotOutput& out)
{
    const int n = agf.rows;
    if (n < 1)
        return {};
    const TimeUnit unit = timeUnit(agf.AGFX.back());
    Axis x;
    double a = agf.AGFX.front(), e = agf.AGFX.back();
    // The limits and step are found in seconds and scaled afterwards, together with the copy of
    // the times. The fitting arrays keep their seconds, which GAGFP1 writes.
    x.step = ESCALA(a, e, x.ticks) * unit.factor;
    x.a = a * unit.factor;
    x.e = e * unit.factor;
    std::vector<double> scaled(agf.AGFX);
    for (double& t : scaled)
        t *= unit.factor;
    double lo = 1.0e38, hi = -1.0e38;
    for (int c = 1; c <= page.curves; ++c)
        for (int k = 1; k <= n; ++k) {
            lo = std::min(lo, agf.y(k, c));
            hi = std::max(hi, agf.y(k, c));
        }
    Axis y;
    y.step = ESCALA(lo, hi, y.ticks);
    y.a = ROUNDD(lo, y.step);
    y.e = ROUNDE(hi, y.step);
    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        const double f = sizeFactor(set);
        kit.hname(itrunc(90 * f));
        kit.name(rtrim(page.xLabel), "X");
        kit.name(rtrim(page.yUpper), "Y");
        kit.height(itrunc(90 * f));
        kit.axspos(720, 2900);
        kit.axslen(3600, 2400);
        kit.hsymbl(itrunc(50 * f));
        kit.marker(0);
        kit.labdig(-2, "X");
        kit.labdig(-2, "Y");
        kit.labels("FLOAT", "Y");
        // Even the largest factor can leave tiny times: an end of 5e-19 s becomes 5e-7, which is
        // labelled with exponents.
        kit.labels(x.e >= 1e-6 ? "FLOAT" : "EXP", "X");
        kit.ticks(x.ticks, "X");
        kit.ticks(y.ticks, "Y");
        kit.setgrf("NAME", "NAME", "LINE", "LINE");
        kit.graf(x.a, x.e, x.a, x.step, y.a, y.e, y.a, y.step);
        for (int c = 1; c <= page.curves; ++c)
            kit.curve(scaled.data(), &agf.AGFY[static_cast<std::size_t>(c - 1) * n], n);
        gridLines(kit, set);
        kit.htitle(itrunc(100 * f));
        if (!blank(page.title))
            kit.titlin(rtrim(page.title), 1);
        kit.vkytit(-400);
        kit.title();
        // Notes the power of ten beside the axis end when the times were scaled. At size factor 1
        // the star stands at 2950, at 0.95 at 2900 + 47 / 0.95, cut to 2949.
        if (unit.factor != 1) {
            kit.numfmt("LOG");
            kit.messag("*", 4400, itrunc(2900 + itrunc(50 * f) / f));
            kit.number(unit.power, 0, 999, 999);
        }
    };
    return runDevicePass(con, set, kFittedFrame, counter, FrameTexts{}, draw, out);
}

void GAGFP2(Console& con, const FittingArrays& agf, const FittedPage& page, int nogrid, int counter)
{
    GnuScript g;
    // One diagram: its opening lines, then the plot of columns c0 .. c0+NC-1.
    const auto half = [&](std::initializer_list<const char*> opening, const char* ylabel, int yMode, bool format,
                          const std::string& title, int c0) {
        for (const char* l : opening)
            g.line(l);
        g.line("set key top left");
        g.line(std::string("set ylabel '") + ylabel + "'");
        if (nogrid == 0)
            g.line("set grid");
        scaleLines(g, page.xMode, yMode, false);
        // Written for the upper diagram only; gnuplot keeps the format, so it holds for the lower
        // one as well.
        if (format)
            g.line("set format '%5.2E'");
        g.line("set title " + gnuQuote(rtrim(title)));
        g.line("set xlabel " + gnuQuote(rtrim(page.xLabel)));
        g.line(plotLine(page));
        for (int c = c0; c < c0 + page.curves; ++c) {
            for (int k = 1; k <= agf.rows; ++k)
                g.line(gnuE(agf.AGFX[static_cast<std::size_t>(k - 1)], 14, 4) + gnuE(agf.y(k, c), 14, 4));
            g.line("e");
        }
    };
    // The half-height size also stays in force, so the second call only moves the origin down.
    half({"set style data linespoints", "set multiplot", "set size 1.0, 0.5", "set origin 0.0, 0.5"}, "Module",
         page.yUpperMode, true, page.title, 1);
    half({"set style data linespoints", "set origin 0.0, 0.0"}, "Phase", page.yLowerMode, false, page.subtitle, 3);
    g.line("unset multiplot");
    // Keeps the plot on the screen until Enter is pressed.
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    g.write(con, "Writing gnuplot plot to ", scriptName(counter));
}

void GAGFP1(Console& con, const FittingArrays& agf, const FittedPage& page, int nogrid, int counter)
{
    GnuScript g;
    g.line("set style data lines");
    g.line("set key top left");
    // This and the full size below undo what a two-diagram script may have left behind in the same
    // gnuplot session.
    g.line("unset multiplot");
    g.line("set ylabel 'Step Response'");
    g.line("set size 1,1");
    if (nogrid == 0)
        g.line("set grid");
    scaleLines(g, page.xMode, page.yUpperMode, true);
    g.line("set format '%5.2E'");
    g.line("set title " + gnuQuote("Step Response " + rtrim(page.blockName)));
    g.line("set xlabel 'Time (s)'");
    // The empty title keeps the curve out of the key. Only column 1 is written, whatever the
    // page's curve count.
    g.line("plot '-' title ''");
    for (int k = 1; k <= agf.rows; ++k)
        g.line(gnuE16(agf.AGFX[static_cast<std::size_t>(k - 1)]) + gnuE16(agf.y(k, 1)));
    g.line("e");
    g.line("unset multiplot");
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    g.write(con, "Writing gnuplot plot to ", scriptName(counter));
}

} // namespace pp
