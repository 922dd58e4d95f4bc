/*
 * Draws a set of harmonic amplitudes as a bar chart on the plot devices and writes the same set as
 * a gnuplot script. FFPLOT only picks its frame row; harmonicBarPlot works out the data maximum
 * and the axis geometry once, then repeats for each peak that askPeak yields. Each round derives
 * the y scale and the clipped bar tops from that peak and hands a drawing callback to
 * runDevicePass. GFFPLOT is independent of this loop and writes the unclipped amplitudes.
 */
#include "postproc/analysis/Ffplot.h"

#include "postproc/analysis/PeakPrompt.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/GnuScript.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <cmath>

namespace pp {

namespace {

// The limits are exclusive: 50 bars still give a step of 5, 51 give 10, and 1000 give 100.
int xStepOf(int nh)
{
    if (nh > 1000)
        return 500;
    if (nh > 500)
        return 100;
    if (nh > 100)
        return 50;
    if (nh > 50)
        return 10;
    return 5;
}

// Tick intervals of a y step m·10^e: 5, 2, 4 and 5 for m = 1, 2, 4 and 5.
int yTicksOf(double step)
{
    // The factor 1e38 adds 38 whole decades to the logarithm, so the fraction q depends on the
    // mantissa alone. A step of 0.02 gives 36.301 and q = 0.301.
    const double l = std::log10(step * 1e38);
    const double q = l - std::floor(l);
    int t = 5;
    // The limits lie just below log10 of 2, 4 and 5 (0.301, 0.602, 0.699), so rounding in the
    // logarithm cannot drop a step into the class below. The tests run upwards and a later one
    // overrides an earlier one; their order matters.
    if (q > 0.3)
        t = 2;
    if (q > 0.6)
        t = 4;
    if (q > 0.69)
        t = 5;
    return t;
}

} // namespace

void FFPLOT(Console& con, PlotSwitches& set, const std::vector<double>& HARMAMP, const SpectrumPlot& sp,
            const PlotOutput& out)
{
    harmonicBarPlot(con, set, HARMAMP, sp, frames::FFPLOT, out);
}

void harmonicBarPlot(Console& con, PlotSwitches& set, const std::vector<double>& HARMAMP, const SpectrumPlot& sp,
                     const FrameLayout& layout, const PlotOutput& out)
{
    // The count is held to the amplitudes actually present, and a negative NH becomes 0, so the
    // loops below stay inside HARMAMP.
    const int nh = std::max(0, std::min(sp.NH, static_cast<int>(HARMAMP.size())));
    std::vector<double> xs(static_cast<std::size_t>(nh)), tops(static_cast<std::size_t>(nh)),
        bottoms(static_cast<std::size_t>(nh), 0.0);
    const bool wide = sp.legendWidth == 32;
    // y0 is the lower end of the y axis and yl its length, both following PROP. PROP = 1 gives
    // 1890 and 1470; PROP = 0.5 gives 1890 - 525 = 1365 and 0.7 * 1050 = 735.
    const int y0 = itrunc(1890 - (1 - set.PROP) * 0.5 * 2100);
    const int yl = itrunc(0.7 * itrunc(2100 * set.PROP));
    if (set.NSHADF > 20)
        set.NSHADF = 0;

    double amax = -1, sum = 0;
    for (int k = 0; k < nh; ++k) {
        const double a = HARMAMP[static_cast<std::size_t>(k)];
        if (a >= amax)
            amax = a;
        sum += a;
        xs[static_cast<std::size_t>(k)] = k;
    }
    // Amplitudes are not negative, so a zero sum means that all are zero. An empty spectrum also
    // ends here, before an axis of no length could be scaled.
    if (sum == 0) {
        con.print("All components are null. Plot aborted\n");
        return;
    }

    const int xstep = xStepOf(nh);
    // A label step of 50 or more is passed on as 5 ticks, smaller steps as one tick per harmonic:
    // 60 bars give step 10 and 10 ticks, 200 bars give step 50 and 5 ticks.
    const int xticks = nh < 15 ? 0 : (xstep <= 35 ? xstep : 5);
    const std::string yname = rtrim(fixedText(sp.ylabel, 20));
    const int width = wide ? 32 : 15;
    const std::string legendText = rtrim(fixedText(sp.legend, static_cast<std::size_t>(width)));
    FrameTexts texts{sp.titles, sp.FILENAME, sp.PLOTDATE};

    // vmax lives outside the loop, so the next question starts from the peak of the last picture,
    // while amax keeps the data maximum.
    double vmax = amax;
    while (askPeak(con, sp.KFILE, amax, vmax)) {
        double a = 0, b = vmax;
        int escTicks;
        // Only the step is taken from ESCALA. The axis itself runs from 0 to vmax, so the frame
        // ends exactly at the chosen peak.
        const double ystep = ESCALA(a, b, escTicks);
        int digits;
        DIGIX(0, ystep, digits);
        const int yticks = yTicksOf(ystep);
        // With a peak below the data maximum, taller bars are cut at the frame top. HARMAMP stays
        // unchanged, so a larger peak in a later round shows them in full again.
        for (int k = 0; k < nh; ++k)
            tops[static_cast<std::size_t>(k)] = std::min(HARMAMP[static_cast<std::size_t>(k)], vmax);

        // The callback captures this round's step, digits and bar tops by reference, so it must
        // not be kept beyond the round.
        const auto draw = [&](FramePass& pass) {
            plotkit::PlotKit& kit = pass.kit;
            // A COMTRADE channel's long legend shrinks every text of the picture.
            if (wide)
                pass.s = double(0.82f) * set.CSIZE;
            kit.labdig(digits, "Y");
            // Both limits are exclusive: a peak of exactly 1e6 or 1e-6 is labelled with exponents.
            kit.labels(vmax > 1e-6 && vmax < 1e6 ? "FLOAT" : "EXP", "Y");
            kit.labdig(-1, "X");
            kit.hname(pass.height(55));
            kit.name("Harmonic order", "X");
            kit.name(yname, "Y");
            kit.height(pass.height(50));
            kit.axspos(520, y0);
            kit.axslen(1750, yl);
            kit.ticks(xticks, "X");
            kit.ticks(yticks, "Y");
            kit.setgrf("NAME", "NAME", "LINE", "LINE");
            // The bars stand at 0..nh-1 and the axis ends at nh, which leaves room to the right of
            // the last bar.
            kit.graf(0, nh, 0, xstep, 0, vmax, 0, ystep);
            // From 0 up the switch is the pattern number itself; -1 and -2 stand for patterns 16
            // and 0, and values below -2 set no pattern.
            if (set.NSHADF >= 0)
                kit.shdpat(set.NSHADF);
            else if (set.NSHADF == -1)
                kit.shdpat(16);
            else if (set.NSHADF == -2)
                kit.shdpat(0);
            if (set.NOCOLOR != 1)
                kit.setclr(2);
            kit.bars(xs.data(), tops.data(), bottoms.data(), nh);
            // The colour goes back to the foreground before the grid, titles and legend, which
            // would otherwise take the bars' colour.
            if (set.NOCOLOR != 1)
                kit.setclr(pass.foreground());
            if (set.NOGRID == 0) {
                kit.dot();
                kit.grid(1, 1);
            }
            pass.titleBlock();
            kit.height(pass.height(35));
            std::string buf;
            kit.legini(buf, 1, width);
            kit.leglin(buf, legendText, 1);
            kit.legtit(" ");
            kit.frame(0);
            // 2270 is 520 + 1750, the right end of the x axis, and y0 - yl is the top of the
            // frame; y counts downwards, so the legend sits 20 units above it.
            kit.legpos(2270, y0 - yl - 20);
            kit.legend(buf, 3);
            pass.footerY = y0 + 150;
        };
        runDevicePass(con, set, layout, sp.KPLOT, texts, draw, out);
    }
}

void GFFPLOT(Console& con, const std::vector<double>& HARMAMP, const SpectrumPlot& sp, int NOGRID)
{
    const std::string file = plotBaseName("murvai", "murva", sp.KPLOT) + ".gnu";
    GnuScript g;
    g.line("set style data boxes");
    g.line("set boxwidth 0.75");
    g.line(fformat("(A,E10.4,A,E10.4,A)", {"set xrange [ ", 0.0, " : ", static_cast<float>(sp.NH), " ]"}));
    if (const std::string title = gnuTitle({sp.titles[0], sp.titles[1], sp.titles[2], sp.titles[3]}); !title.empty())
        g.line(title);
    g.line("unset logscale x");
    if (NOGRID == 0)
        g.line("set grid");
    g.line("set xlabel " + gnuQuote("Harmonic order"));
    g.line("set ylabel " + gnuQuote(rtrim(fixedText(sp.ylabel, 20))));
    g.line("plot '-' title " + gnuQuote(rtrim(fixedText(sp.legend, 15))));
    const int nh = std::max(0, std::min(sp.NH, static_cast<int>(HARMAMP.size())));
    for (int k = 0; k < nh; ++k)
        g.line(gnuE16(k) + gnuE16(HARMAMP[static_cast<std::size_t>(k)]));
    // Ends the inline data that "plot '-'" reads; without it gnuplot would take the pause line for
    // another data point.
    g.line("e");
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    g.write(con, "Writing gnuplot Fourier plot to ", file);
}

} // namespace pp
