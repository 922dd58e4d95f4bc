// Distortion in a window of one fundamental period sliding along the first
// curve of the plot: the THD of every window drawn against time, the
// amplitude of every harmonic in every window as text tables and a surface,
// or one Fourier component against time.
#pragma once

#include "postproc/analysis/Ccplot.h"
#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <functional>

namespace pp {

class Console;
struct AnalysisResults;
struct PlotArrays;

// The text export of the surface table: values per row (harmonics), rows
// (windows), the axis-row switch and the plot counter that numbers the files.
using Bin2Txt = std::function<void(int N, int M, int axisRow, int NN)>;

struct SlideCall {
    int NPLOT = 0;        // points of XPLOT / column 1 of YPLOT
    double TBEG = -1e300; // start of the plot's time window, seconds: the first window starts there
    double TEND = 0;      // end time of the plot, seconds
    double FREQ0 = 0;     // in/out: negative selects one component and comes back positive; 0 is FREQFR
    double FREQFR = 0;    // the window is one period of it
    int NFORSP = 0;       // in/out: harmonics, lowered as the analysis of a window lowers it
    int KPLOT = 0;        // names the output files
    int ITHD = 1;         // 1 THD against time, -1 harmonics against time
    int ISTEP = 0;        // in/out: window step in points; 0 asks for the default, which is stored here
    int NOGNU = 1, NOSAVE = 1;
    // In/out: the curve plot's request. XLIM1/XLIM2 are in seconds. SLIDE sets
    // IXY, ILOGF, IFREQ, YLIM2, FACT(1), OFFS(1) (and for the THD YLIM1)
    // for good; its first 20 characters of ytitle come back unchanged.
    AnalysisPlot plot;
};

// Counts of what the analysis did, for the caller's and the tests' use.
struct SlideOutcome {
    int W = 0;            // windows analysed; 0 when refused
    bool drew = false;    // a curve plot or the surface was drawn
};

// Windows of one period T that start ISTEP steps apart from 0 and end by
// TEND (counted from the first window's start): int(NPP (TEND - T) / T /
// ISTEP) + 1 with NPP the steps a period (whole or not), a count within
// rounding of the next whole one taken as it; 0 for a step below 1 or a span
// shorter than T, and clamped far below the int range.
int slideWindowCount(double NPP, double T, double TEND, int ISTEP);

SlideOutcome SLIDE(Console& con, const PlotSwitches& set, SlideCall& c, PlotArrays& plot, AnalysisResults& res,
                   const Bin2Txt& bin2txt, const PlotOutput& out = {});

} // namespace pp
