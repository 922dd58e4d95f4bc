// Transformer derating after a one-period analysis of a current: the
// waveform (one period shown twice) above the largest permissible per-unit
// current against the per-unit eddy-current loss for the analysis' K factor
// (DERATE), and the same two graphs as a gnuplot script (GDERATE). Each keeps
// its own file counter.
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <string>
#include <vector>

namespace pp {

class Console;
struct PlotArrays;

inline constexpr int kDeratePoints = 201;

// Largest current in percent at 0 .. 20 % eddy-current loss, in steps of
// 0.1 %; the loss is kept as the single-precision per-unit value times 100.
struct DeratingCurve {
    std::vector<double> pec, imax;
};
DeratingCurve deratingCurve(double K);

// The period p..p+n-1 of column 1 of YPLOT shown twice, in cycles.
struct Waveform {
    std::vector<double> x, y;
};
Waveform twoCycles(const PlotArrays& plot, int p, int n);

// "Transformer derating (ANSI 57.110) K= " and K in six places.
std::string deratingTitle(double K);

struct DeratePlot {
    int p = 1, n = 0;  // the analysed period
    double K = 1;      // K factor of the analysis
    int F = 1;         // fundamental row of the caller: 1 names the x axis after the fundamental
    std::string FILENAME, PLOTDATE;
};

// Raises `counter` and draws, unless the period is all zero (message, no
// drawing, counter unchanged).
void DERATE(Console& con, const PlotSwitches& set, const PlotArrays& plot, int& counter, const DeratePlot& d,
            const PlotOutput& out = {});

// Raises `counter` and writes derateNN.gnu.
void GDERATE(Console& con, const PlotArrays& plot, int& counter, int p, int n, int F, double K);

} // namespace pp
