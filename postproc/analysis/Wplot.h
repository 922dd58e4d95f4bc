// Harmonic amplitudes by window as a 3-D surface over harmonic order and
// time (WPLOT), and a surface as a gnuplot script (GWPLOT): the harmonics
// over time of the sliding-window analysis, or a quantity over points and
// runs of a plot-file series.
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <string>

namespace pp {

class Console;
struct AnalysisResults;
struct PlotArrays;

struct SurfacePlot {
    int NROW = 0;        // harmonics (WPLOT, GWPLOT kind 1) or points (kinds 0, 2, 3)
    int NCOL = 0;        // windows or runs
    int KPLOT = 0;       // the general plot counter
    std::string ztitle;  // 15: the first legend name
    std::string FILENAME;
};

// SURFTAB(harmonic order + 1, window) over the windows' start times
// SURFAXIS(1..NCOL). The z axis takes the largest value of the whole table.
// An axis whose end would not be above its start ends one step after it. A
// size beyond the tables is refused with one line (false).
bool WPLOT(Console& con, const PlotSwitches& set, const AnalysisResults& res, const PlotArrays& plot,
           const SurfacePlot& p, const PlotOutput& out = {});

// murvaiNN.gnu. Kind 0 (a time-domain series): SURFTAB(point, run) over
// SURFAXIS (the points' times as the series read them) and the run numbers;
// kinds 2 and 3 (a frequency-scan series) alike over frequency. Kind 1 (harmonics over
// time): SLIDETAB, the transpose of SURFTAB (window rows, harmonic columns),
// as one block per window over the harmonic orders at the window's start
// time SURFAXIS(window). Every value of the table is written once. A size
// beyond the tables is refused with one line and no file (false).
bool GWPLOT(Console& con, AnalysisResults& res, const PlotArrays& plot, int kind, const SurfacePlot& p);

} // namespace pp
