/*
 * Draws SURFTAB as a surface over time and run number. WSURF first settles the three axis ranges
 * and their steps, then copies the requested part of the table into row order, and last hands a
 * drawing lambda with the switches and the output to runDevicePass. wireSurface connects this to
 * the session's routine table.
 */
#include "postproc/plot/Wsurf.h"

#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/PlotSwitches.h"
#include "postproc/plotkit/PlotKit.h"

#include <algorithm>
#include <limits>

namespace pp {

namespace {

double axisStep(double lo, double hi)
{
    int ticks = 0;
    return 2.0 * ESCALA(lo, hi, ticks);
}

} // namespace

void WSURF(Console& con, const PlotSwitches& set, const AnalysisResults& tables, const SurfaceArgs& a,
           const PlotOutput& out)
{
    double zmin = std::numeric_limits<double>::max();
    double zmax = -zmin;
    for (double v : tables.SURFTAB) {
        zmin = std::min(zmin, v);
        zmax = std::max(zmax, v);
    }
    // A constant table gets a range of two around its value, so all 5.0 gives an axis from 4 to 6.
    if (zmax == zmin) {
        zmax += 1.0;
        zmin -= 1.0;
    }
    // A zero-width axis (no time span, no run) is widened by one step.
    double tmax = a.last;
    // The step is taken before the widening because it is also the length that a zero axis
    // receives.
    const double tstep = axisStep(0.0, tmax);
    if (tmax == 0.0)
        tmax = tstep;
    double runs = a.runs;
    const double rstep = axisStep(0.0, runs);
    if (runs == 0.0)
        runs = rstep;
    const double zstep = axisStep(zmin, zmax);
    zmax = ROUNDE(zmax, zstep);
    zmin = ROUNDD(zmin, zstep);

    // The kit takes the matrix row by row (time point, then run); the
    // table keeps each run's points together.
    const int rows = std::clamp(a.points, 0, tables.surfRows);
    // The copy is held to the table's size and a negative count gives none, while the axis keeps
    // a.runs: 12 runs with 10 columns draws 10 on an axis to 12.
    const int cols = std::clamp(a.runs, 0, tables.surfCols);
    std::vector<double> zmat(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    // The source stride is surfRows, not rows, so a shorter time span still finds each run's
    // start. With surfRows 100 and cols 3, point 2 of run 1 moves from index 102 to 7.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            zmat[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(j)] =
                tables.SURFTAB[static_cast<std::size_t>(j) * static_cast<std::size_t>(tables.surfRows) +
                               static_cast<std::size_t>(i)];

    const bool disalf = set.FONTNAME.substr(0, 6) == "DISALF";
    const auto draw = [&](FramePass& p) {
        plotkit::PlotKit& kit = p.kit;
        kit.proj3d("ORTHO");
        kit.axspos(200, 2000);
        kit.axslen(2200, 2000);
        kit.winkey("RETURN");
        kit.chawth(0.7);
        if (!disalf)
            kit.fixspc(0.8);
        kit.labels("EXP", "XZ");
        kit.labdig(0, "X");
        kit.labels("FLOAT", "Y");
        kit.height(p.height(60));
        kit.hname(p.height(60));
        kit.vkytit(-600);
        kit.titlin(rtrim(a.legend), 1);
        kit.setvlt("SMALL");
        if (set.NOCOLOR == 0)
            kit.surclr(2, 3);
        kit.setclr(p.foreground());
        kit.nochek();
        FUENTES(kit, set.FONTNAME, set.FONTFILE);
        // The sign of a.variable picks between two opposite viewpoints at the same height.
        if (a.variable < 0)
            kit.view3d(-6, 5, 4, "ABS");
        else
            kit.view3d(6, -5, 4, "ABS");
        kit.name("Time", "X");
        kit.name("Run number", "Y");
        kit.graf3d(0.0, tmax, 0.0, tstep, 0.0, runs, 0.0, rstep, zmin, zmax, zmin, zstep);
        kit.height(p.height(50));
        kit.title();
        // With no rows or columns the axes and titles still appear, without a surface.
        if (rows > 0 && cols > 0)
            kit.surmat(zmat.data(), rows, cols, 0, 1);
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid3d(2, 2, "BOTTOM");
        }
    };
    runDevicePass(con, set, frames::WSURF, a.NPLOT, {}, draw, out);
}

void wireSurface(StudyRoutines& r)
{
    r.WSURF = [](Session& s, Console& con, const SurfaceArgs& a) {
        WSURF(con, plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, s.hdr().NOLOG), s.analysis, a);
    };
}

} // namespace pp
