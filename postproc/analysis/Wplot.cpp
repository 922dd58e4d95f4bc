/*
 * Turns a table of values into a 3-D surface, either on the plot device or as a gnuplot script.
 * Both routes first hold the requested size against the tables and, on a misfit, print one line
 * and return false before anything is drawn or written. WPLOT then works out three axes, copies
 * the table into the kit's order and hands a drawing lambda to runDevicePass. GWPLOT chooses
 * between two tables by kind and writes the points into the script itself. Rows and columns count
 * from 1, the vectors behind them from 0.
 */
#include "postproc/analysis/Wplot.h"

#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plot/GnuScript.h"
#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pp {

namespace {

struct Axis3 {
    double start = 0, end = 0, step = 1;
};

// From 0 to `end` in twice the round step. A zero-width axis (an all-zero
// table, one harmonic, a last window at time 0) or one running below 0 has
// no step of its own: it ends at one step of the unit range.
Axis3 axisFromZero(double end, bool roundEnd)
{
    // Written as !(end > 0) so that a NaN end counts as empty too, which a test for end <= 0 would
    // let through.
    const bool empty = !(end > 0) || !std::isfinite(end);
    double a = 0, b = empty ? 1.0 : end;
    int ticks;
    // Braced values are evaluated left to right, so ax.end takes b before ESCALA is handed it.
    // With end 0, b is 1 and the axis later ends at its own step.
    Axis3 ax{0, b, 2 * ESCALA(a, b, ticks)};
    if (empty)
        ax.end = ax.step;
    else if (roundEnd)
        ax.end = ROUNDE(ax.end, ax.step);
    return ax;
}

// The time axis of the windows: from the first window's start to the last
// one's in twice the round step; a single instant gets one step after it.
Axis3 axisBetween(double first, double last)
{
    // One window gives first == last and comes here: a start of 0.3 s yields an axis from 0.3 to
    // 0.3 plus the unit-range step. A NaN at either end fails the comparison and lands here as
    // well.
    if (!(last > first) || !std::isfinite(first) || !std::isfinite(last)) {
        Axis3 ax = axisFromZero(0, false);
        ax.start = std::isfinite(first) ? first : 0.0;
        ax.end = ax.start + ax.step;
        return ax;
    }
    double a = first, b = last;
    int ticks;
    return {first, last, 2 * ESCALA(a, b, ticks)};
}

// An empty string means that the request fits. The order of the tests matters: once rows and cols
// are at least 1 and within the table, surfRows and surfCols are positive and can be cast to
// size_t.
std::string sizeProblem(const AnalysisResults& res, const PlotArrays& plot, int rows, int cols, int xRows)
{
    if (rows < 1 || cols < 1 || rows > res.surfRows || cols > res.surfCols ||
        static_cast<std::size_t>(res.surfRows) * static_cast<std::size_t>(res.surfCols) > res.SURFTAB.size() ||
        static_cast<int>(plot.XPLOT.size()) < xRows)
        return "The surface table holds " + std::to_string(res.surfRows) + " rows and " + std::to_string(res.surfCols) +
               " columns: a surface of " + std::to_string(rows) + " by " + std::to_string(cols) + " is refused.\n";
    return {};
}

// The table lies column by column with surfRows as the stride, even when fewer rows are plotted.
// With surfRows 50, row 3 of column 2 is element 1 * 50 + 2 = 52. Nothing is checked here, so
// sizeProblem has to pass first.
double surf(const AnalysisResults& res, int i, int j)
{
    return res.SURFTAB[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(res.surfRows) +
                       static_cast<std::size_t>(i - 1)];
}

// Callers join three of these without a separator, so the space between columns has to come from
// the field itself.
std::string gnuE20(double v) { return gnuE(v, 20, 10); }

} // namespace

bool WPLOT(Console& con, const PlotSwitches& set, const AnalysisResults& res, const PlotArrays& plot,
           const SurfacePlot& p, const PlotOutput& out)
{
    std::string problem = sizeProblem(res, plot, p.NROW, p.NCOL, 0);
    if (problem.empty() && res.SURFAXIS.size() < static_cast<std::size_t>(p.NCOL))
        problem = "The surface's time axis holds " + std::to_string(res.SURFAXIS.size()) + " of the " +
                  std::to_string(p.NCOL) + " windows: the surface is refused.\n";
    if (!problem.empty()) {
        con.print(problem);
        return false;
    }
    // std::max keeps the old zmax when it meets a NaN. A table without a positive value ends up on
    // the unit axis.
    double zmax = -std::numeric_limits<double>::max();
    for (std::size_t k = 0; k < static_cast<std::size_t>(res.surfRows) * static_cast<std::size_t>(res.surfCols); ++k)
        zmax = std::max(zmax, res.SURFTAB[k]);
    // Row 1 is order 0, so NROW rows end at order NROW - 1.
    const Axis3 x = axisFromZero(p.NROW - 1, false);
    // The windows stand at their start times.
    const Axis3 y = axisBetween(res.SURFAXIS.front(), res.SURFAXIS[static_cast<std::size_t>(p.NCOL - 1)]);
    const Axis3 z = axisFromZero(zmax, true);

    // The kit takes the matrix by harmonic rows.
    std::vector<double> zmat(static_cast<std::size_t>(p.NROW) * static_cast<std::size_t>(p.NCOL));
    // With NCOL 4, harmonic row 2 at window 3 goes to element 1 * 4 + 2 = 6.
    for (int i = 1; i <= p.NROW; ++i)
        for (int j = 1; j <= p.NCOL; ++j)
            zmat[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(p.NCOL) + static_cast<std::size_t>(j - 1)] =
                surf(res, i, j);
    const std::string ztitle = rtrim(fixedText(p.ztitle, 15));

    const FrameTexts texts{{}, p.FILENAME, {}};
    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.proj3d("ORTHO");
        kit.axspos(200, 2000);
        kit.axslen(2200, 2000);
        kit.labels("EXP", "YZ");
        kit.labdig(0, "X");
        kit.labels("FLOAT", "X");
        const int h60 = pass.height(60);
        kit.height(h60);
        kit.hname(h60);
        if (set.NOCOLOR == 0)
            kit.surclr(2, 3);
        kit.setclr(pass.foreground());
        kit.vkytit(-600);
        kit.titlin(ztitle, 1);
        kit.view3d(6.0, -5.0, 4.0, "ABS");
        kit.name("Time", "Y");
        kit.name("Harmonic order", "X");
        kit.graf3d(0, x.end, 0, x.step, y.start, y.end, y.start, y.step, 0, z.end, 0, z.step);
        kit.height(pass.height(50));
        kit.title();
        kit.surmat(zmat.data(), p.NROW, p.NCOL, 0, 1);
        kit.surmat(zmat.data(), p.NROW, p.NCOL, 1, 1);
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid3d(2, 2, "ALL");
        }
    };
    runDevicePass(con, set, frames::WPLOT, p.KPLOT, texts, draw, out);
    return true;
}

bool GWPLOT(Console& con, AnalysisResults& res, const PlotArrays& plot, int kind, const SurfacePlot& p)
{
    const bool harmonics = kind == 1;
    std::string problem = sizeProblem(res, plot, p.NROW, p.NCOL, 0);
    // A series' points stand at the abscissae the series read; the plot
    // arrays may hold another request's, or none when no plot came first.
    if (problem.empty() && !harmonics && res.SURFAXIS.size() < static_cast<std::size_t>(p.NROW))
        problem = "The abscissae of the series' points are not there: the script is not written.\n";
    // The index below uses surfCols as its stride, so the full table is asked for, not just the
    // requested part.
    if (problem.empty() && harmonics &&
        (res.SLIDETAB.size() < static_cast<std::size_t>(res.surfRows) * static_cast<std::size_t>(res.surfCols) ||
         res.SURFAXIS.size() < static_cast<std::size_t>(p.NCOL)))
        problem = "The harmonics-over-time table is not there: the script is not written.\n";
    if (!problem.empty()) {
        con.print(problem);
        return false;
    }
    GnuScript g;
    g.line("set style data lines");
    g.line("set hidden3d");
    if (harmonics) {
        g.line("set xlabel " + gnuQuote("Harmonic"));
        g.line("set ylabel " + gnuQuote("Time(s)"));
    } else {
        g.line("set xlabel " + gnuQuote(kind == 0 ? "Time (s)" : "Frequency (Hz)"));
        g.line("set ylabel " + gnuQuote("Run number"));
    }
    g.line("set zlabel " + gnuQuote(fixedText(p.ztitle, 15)));
    // With '-' gnuplot reads the points from the script itself, up to a line holding only e.
    g.line("splot '-'");
    if (harmonics) {
        const auto windows = static_cast<std::size_t>(res.surfCols);
        for (int w = 1; w <= p.NCOL; ++w) {
            // Here the windows of one harmonic lie side by side: with surfCols 10, h = 3 (order 2)
            // at window 2 is element 2 * 10 + 1 = 21.
            for (int h = 1; h <= p.NROW; ++h)
                g.line(gnuE20(h - 1) + gnuE20(res.SURFAXIS[static_cast<std::size_t>(w - 1)]) +
                       gnuE20(res.SLIDETAB[static_cast<std::size_t>(h - 1) * windows + static_cast<std::size_t>(w - 1)]));
            // A blank line closes each block; gnuplot needs it to see the points as a grid and
            // join neighbouring blocks into a surface.
            g.line(" ");
        }
    } else {
        for (int j = 1; j <= p.NCOL; ++j) {
            for (int i = 1; i <= p.NROW; ++i)
                g.line(gnuE20(res.SURFAXIS[static_cast<std::size_t>(i - 1)]) + gnuE20(j - 1) + gnuE20(surf(res, i, j)));
            g.line(" ");
        }
    }
    g.line("e");
    // Waits for a key press, so that the plot window does not close as soon as the script ends.
    g.line("pause -1 " + gnuQuote("Send  <CR>  to end plot"));
    return g.write(con, "Writing gnuplot plot to ", plotBaseName("murvai", "murva", p.KPLOT) + ".gnu");
}

} // namespace pp
