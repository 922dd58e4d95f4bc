// First stage of the FILTER command: the scan pair of the plot arrays turned
// into magnitude, angle, resistance and reactance, its series and parallel
// resonances and its reactance at the fundamental written as the branch list
// filterNN.dat, which the network synthesis then designs from.
#pragma once

#include "postproc/analysis/Dsinzet.h"

#include <vector>

namespace pp {

class Console;
struct PlotArrays;
struct Session;

// The resonances one design found; FZERO 0 stands for a branch without
// capacitor, RZERO is the scan's resistance at each series resonance.
struct Resonances {
    std::vector<double> FPOLE, FZERO, RZERO;
    double REAC = 0;
};

struct FilterRun {
    Resonances found;
    std::string branchList; // the text of filterNN.dat
    FilterDesign design;
};

// Columns 1 and 2 of the plot arrays hold the scan pair (magnitude and angle
// for MODHFS 1 and 3, real and imaginary part for 2); afterwards columns 1 to
// 4 hold magnitude, angle, resistance and reactance (the arrays widen to
// four columns when narrower). A code other than 1 or 3 becomes 1.
FilterRun XFILTER(Console& con, PlotArrays& plot, int NPOINT, double FREQFR, int MODHFS, int& NFILTER, int& code,
                  const FilterContext& ctx);

// FILTER once the command has checked the scan and counted the run: the
// session's plot arrays, settings, label texts and plot file, with the run
// counter (advanced by a finished design) and the network code.
FilterRun filterFromSession(Session& s, Console& con, int& KFILT, int& NFILT, const PlotOutput& out = {});

} // namespace pp
