// Driving-point impedance of a designed filter network (all branches in
// parallel) over a frequency range: magnitude and phase (kind 1) or
// resistance and reactance (kind 2), drawn on the enabled devices and
// written on a fixed 10 Hz grid as an ASCII data file the ADF command reads.
#pragma once

#include "postproc/analysis/FilterCards.h"
#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <complex>
#include <string>
#include <vector>

namespace pp {

class Console;

struct ImpedancePlot {
    double FMIN = 1, FMAX = 1000; // Hz
    int NP = 100;                 // plot points
    std::string title;            // network title, 20 characters
    int NFILTER = 0;              // numbers the files (three digits)
    int kind = 1;                 // 1 magnitude-phase, 2 resistance-reactance
    int ILOGX = 1, ILOGY = 1;     // -1 logarithmic
    std::string* XAXTIT = nullptr; // the command loop's label texts, overwritten
    std::string* YLABEL = nullptr;
};

// Impedance of the branches in parallel at f Hz. A capacitor branch at 0 Hz
// is open, a branch without resistance or reactance a short (the whole
// network then 0). `factor` is the mH-to-H factor; `singleSums` rounds each
// branch's admittance to single precision before the sum, as the data files
// do. Without any conducting branch the result is not finite.
std::complex<double> networkImpedance(const std::vector<FilterBranch>& branches, double f, double factor,
                                      bool singleSums);

// Both pictures' data file name ("filtp" or "filtr", three digits, ".adf").
std::string impedanceFileBase(int kind, int nfilter);

// Draws (nothing, with a message, for NP below 1) and writes the data file.
void PLOTZZ(Console& con, const PlotSwitches& set, const std::vector<FilterBranch>& branches, const ImpedancePlot& p,
            const PlotOutput& out = {});

} // namespace pp
