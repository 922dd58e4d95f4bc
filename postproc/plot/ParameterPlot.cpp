/*
 * Draws a set of curves against one shared frequency vector, either through the plot kit or as a
 * gnuplot script with the data inside it. CPPLOT works out the axis ranges once and hands a
 * drawing function to runDevicePass, so each device gets the same picture. GPPLOT takes no part in
 * that scaling and does not look at xScale or yScale. Both raise the caller's counter before a
 * file name is formed from it.
 */
#include "postproc/plot/ParameterPlot.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/CurveTables.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/GnuScript.h"
#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pp {

namespace {

// The shorter prefix keeps the names at eight characters when the number gains a digit: parame99
// is followed by param100.
const FrameLayout kParameterFrame{.prefix = "parame", .shortPrefix = "param", .page = PageSetup::Page, .opening = false};

// The scaling, the drawing and the script all take their count from here, so a curve beyond the
// limit cannot stretch the axes either.
std::size_t curveCount(const ParameterPlot& p) { return std::min(p.curves.size(), kParameterCurves); }

// Points of curve j: as many as there are frequencies and values.
std::size_t pointCount(const ParameterPlot& p, std::size_t j) { return std::min(p.freq.size(), p.curves[j].size()); }

// On a logarithmic axis the limits and the step are exponents of ten; otherwise they are plain
// values. The initial X values remain when there are no frequencies.
struct Ranges {
    double xa = 0, xe = 1, xstep = 1, yb = 0, ye = 1, ystep = 1;
    bool logX = false, logY = false;
};

// Linear ranges are worked out first for both axes, then replaced where a logarithmic axis is
// wanted and possible. The routine may change p.yScale, which is why it takes the plot by a
// non-const reference.
Ranges scale(ParameterPlot& p)
{
    Ranges r;
    const std::size_t n = p.freq.size();
    // Y extremes over every drawn value.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::size_t j = 0; j < curveCount(p); ++j)
        for (std::size_t i = 0; i < pointCount(p, j); ++i) {
            const double v = p.curves[j][i];
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    // The limits are still crossed only when no finite value was found; the range then collapses
    // to 0.
    if (lo > hi)
        lo = hi = 0;
    // A logarithm needs values above zero, so one zero or negative value makes the whole Y axis
    // linear. An empty plot ends up here too.
    if (lo <= 0)
        p.yScale = 1;

    int ticks;
    if (n > 0) {
        // ESCALA works on copies, so the X axis runs exactly from the first to the last frequency,
        // whereas the Y limits are rounded out to whole steps.
        double a = p.freq.front(), b = p.freq.back();
        r.xstep = ESCALA(a, b, ticks);
        r.xa = p.freq.front();
        r.xe = p.freq.back();
    }
    // A single frequency still gets an axis of one step.
    if (r.xe == r.xa)
        r.xe = r.xa + r.xstep;
    {
        double a = lo, b = hi;
        r.ystep = ESCALA(a, b, ticks);
        r.yb = ROUNDD(a, r.ystep);
        r.ye = ROUNDE(b, r.ystep);
        // A flat curve on a rounded limit would leave an axis of no length, so it gets one step.
        if (r.ye == r.yb)
            r.ye = r.yb + r.ystep;
    }
    if (p.xScale < 0) {
        // The axis starts at the decade of the first positive frequency; the
        // points below it cannot be placed on it.
        double first = 0, last = 0;
        // The first and last positive frequencies are taken by position, not by size, so the
        // frequencies must be in rising order.
        for (double f : p.freq)
            if (f > 0 && std::isfinite(f)) {
                if (first == 0)
                    first = f;
                last = f;
            }
        if (first > 0) {
            r.logX = true;
            // The limits move outward to whole decades: 20 to 5000 Hz has logarithms 1.30 and
            // 3.70, so the axis runs from exponent 1 to 4.
            r.xa = std::trunc(std::floor(std::log10(first)));
            r.xe = std::trunc(std::ceil(std::log10(last)));
            // A single frequency of 100 Hz gives 2 at both ends and is widened to one decade.
            if (r.xe <= r.xa)
                r.xe = r.xa + 1;
            // Beyond five decades only every second one is labelled, to keep the labels apart.
            r.xstep = r.xe - r.xa > 5 ? 2 : 1;
        }
    }
    if (p.yScale < 0) {
        // The test on lo above has already ruled out values of zero or less, so both logarithms
        // exist.
        r.logY = true;
        r.yb = std::trunc(std::floor(std::log10(lo)));
        r.ye = std::trunc(std::ceil(std::log10(hi)));
        r.ystep = r.ye - r.yb > 5 ? 2 : 1;
        r.yb = ROUNDD(r.yb, r.ystep);
        r.ye = ROUNDE(r.ye, r.ystep);
    }
    return r;
}

// In Fortran style an exponent of three digits can push the letter E out of the number, which
// gnuplot would not read as intended. Such a value is formatted again with three exponent digits
// asked for; a field of asterisks is left as it is.
std::string gnuE14(double v)
{
    std::string s = fmtE(v, 14, 4);
    if (s.find('E') == std::string::npos && s.find('*') == std::string::npos)
        s = fmtE(v, 14, 4, 0, 3);
    return s;
}

} // namespace

std::string CPPLOT(Console& con, const PlotSwitches& set, int& counter, ParameterPlot& p, const PlotOutput& out)
{
    ++counter;
    if (p.curves.size() > kParameterCurves)
        con.print("Only the first " + std::to_string(kParameterCurves) + " of " + std::to_string(p.curves.size()) +
                  " curves are drawn.\n");
    // This comes before the drawing function is built, because that function captures the ranges
    // and is used for each device.
    const Ranges r = scale(p);
    const int curves = static_cast<int>(curveCount(p));
    // PROP shrinks the axis height and moves its origin up. With PROP 1 the height is 1512 and the
    // position 1848; with PROP 0.5 they are 756 and 1323.
    const int N = itrunc(2100 * set.PROP);
    const int ylen = itrunc(static_cast<float>(0.72f * static_cast<float>(N)));
    const int ypos = itrunc(1848 - (1 - set.PROP) * 0.5 * 2100);

    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.winkey("RETURN");
        if (r.logX)
            kit.axsscl("LOG", "X");
        if (r.logY)
            kit.axsscl("LOG", "Y");
        kit.setvlt("SMALL");
        kit.setclr(pass.foreground());
        if (set.NOFRAME == 0)
            kit.pagera();
        kit.nochek();
        FUENTES(kit, set.FONTNAME, set.FONTFILE);
        kit.hname(itrunc(60 * set.CSIZE));
        kit.name(rtrim(p.xName), "X");
        kit.name(rtrim(p.yName), "Y");
        kit.height(itrunc(50 * set.CSIZE));
        kit.axspos(445, ypos);
        kit.axslen(2376, ylen);
        if (set.NOSYMBOL == 0) {
            kit.hsymbl(itrunc(25 * set.SSIZE));
            kit.marker(0);
            if (curves > 1) {
                const int n = static_cast<int>(p.freq.size());
                // The increment is a tenth of the number of frequencies, so 250 of them give 25;
                // below ten the value passed is 0.
                kit.incmrk(n < 10 ? 0 : n / 10);
            }
        }
        kit.labels("LOG", "XY");
        kit.labdig(r.logX ? -1 : -2, "X");
        kit.labdig(r.logY ? -1 : -2, "Y");
        // On a logarithmic axis the limits go in as exponents, but the curves below are passed as
        // plain values. The axis settings above have to be made before this call.
        kit.graf(r.xa, r.xe, r.xa, r.xstep, r.yb, r.ye, r.yb, r.ystep);
        std::vector<double> xs, ys;
        for (int j = 1; j <= curves; ++j) {
            const auto& c = p.curves[static_cast<std::size_t>(j - 1)];
            xs.clear();
            ys.clear();
            // A frequency of zero or less has no place on a logarithmic axis, so its point is
            // dropped from both vectors together and the pairs stay matched.
            for (std::size_t i = 0; i < pointCount(p, static_cast<std::size_t>(j - 1)); ++i)
                if (!r.logX || p.freq[i] > 0) {
                    xs.push_back(p.freq[i]);
                    ys.push_back(c[i]);
                }
            if (set.NOCOLOR != 1 && (set.NOREV == 0 || set.NOREV == 1))
                kit.setclr(curveColour(pass.device, j, set.NOREV == 1));
            if (set.NODASH != 1)
                kit.lintyp(curveLineType(j));
            kit.curve(xs.data(), ys.data(), static_cast<int>(xs.size()));
        }
        kit.setclr(pass.foreground());
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid(1, 1);
        }
        kit.height(itrunc(40 * set.CSIZE));
        std::string legend;
        // The legend text is one buffer shared by these calls: legini prepares it, leglin fills
        // one entry per curve and legend draws it, so it must live until then.
        kit.legini(legend, curves, 20);
        for (int j = 1; j <= curves; ++j) {
            const std::string name = static_cast<std::size_t>(j - 1) < p.names.size() ? p.names[j - 1] : "";
            kit.leglin(legend, rtrim(fixedText(name, 20)), j);
        }
        kit.legtit("");
        kit.frame(0);
        kit.legend(legend, p.legendPos);
        kit.htitle(itrunc(70 * set.CSIZE));
        if (!blank(p.title1))
            kit.titlin(rtrim(p.title1), 1);
        if (!blank(p.title2))
            kit.titlin(rtrim(p.title2), 2);
        // The title shift grows by 120 for each blank title line: with CSIZE 1 it is -240 for two
        // titles, -360 for one and -480 for none.
        int v = itrunc(-240 * set.CSIZE);
        if (blank(p.title2))
            v = itrunc(v - 120 * set.CSIZE);
        if (blank(p.title1))
            v = itrunc(v - 120 * set.CSIZE);
        kit.vkytit(v);
        kit.title();
    };
    return runDevicePass(con, set, kParameterFrame, counter, FrameTexts{}, draw, out);
}

void GPPLOT(Console& con, int& counter, const ParameterPlot& p)
{
    ++counter;
    const std::string file = plotBaseName("parame", "param", counter) + ".gnu";
    GnuScript g;
    // A position other than 6, 7 or 8 leaves key null, and the whole header block is then omitted,
    // including the logarithmic axes and the labels.
    const char* key = p.legendPos == 7 ? "top right" : p.legendPos == 6 ? "bottom right" : p.legendPos == 8 ? "top left" : nullptr;
    if (key) {
        g.line("set style data linespoints");
        g.line("set title " + gnuQuote(rtrim(p.title1) + " " + rtrim(p.title2)));
        g.line("set grid");
        g.line("set logscale");
        g.line(std::string("set key ") + key);
        g.line("set xlabel " + gnuQuote(rtrim(p.xName)));
        g.line("set ylabel " + gnuQuote(rtrim(p.yName)));
    }
    const int curves = static_cast<int>(curveCount(p));
    // All curves belong to one plot command spread over several lines. Each line but the last ends
    // in a comma and a backslash, since gnuplot expects the data directly after the finished
    // command.
    for (int i = 1; i <= curves; ++i) {
        const std::string name = static_cast<std::size_t>(i - 1) < p.names.size() ? p.names[i - 1] : "";
        const std::string L = fixedText(name, 16);
        if (curves == 1)
            g.line("plot '-' title " + gnuQuote(L));
        else if (i == 1)
            g.line("plot '-' title " + gnuQuote(L) + ", \\");
        else if (i < curves)
            g.line("'-' title " + gnuQuote(L) + " , \\");
        else
            g.line("'-' title " + gnuQuote(" " + L));
    }
    // Gnuplot matches inline data to the '-' entries by order, so the blocks follow the same
    // sequence as above. Each block is closed by its own "e", even when no point was written.
    for (int i = 1; i <= curves; ++i) {
        const auto& c = p.curves[static_cast<std::size_t>(i - 1)];
        // Zeros are dropped along with values that are not finite, as a logarithmic axis cannot
        // show them.
        for (std::size_t j = 0; j < pointCount(p, static_cast<std::size_t>(i - 1)); ++j)
            // A value that is not a number has no place in the data block.
            if (c[j] != 0 && std::isfinite(c[j]) && std::isfinite(p.freq[j]))
                g.line(gnuE14(p.freq[j]) + gnuE14(c[j]));
        g.line("e");
    }
    g.line("pause -1 " + gnuQuote("Send <CR> to end plot"));
    g.write(con, "Writing gnuplot plot to ", file);
}

} // namespace pp
