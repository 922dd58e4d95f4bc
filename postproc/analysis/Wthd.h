// Distortion statistics of a series of frequency scans: every run's spectrum
// (a column of the surface table) split into fundamental, sub-harmonics,
// harmonics and inter-harmonics; amplitude, distortion and RMS tables with
// their statistics over the runs in the log; and a histogram of the total
// distortion with the normal curve of its mean and deviation.
#pragma once

#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <string>
#include <vector>

namespace pp {

class Console;
struct AnalysisResults;

struct SeriesRequest {
    int NPOINT0 = 0;      // rows of the surface table: the scanned frequencies in SURFAXIS
    int NFILES = 0;       // columns: the runs
    int KPLOT = 0;
    std::string legend;   // 15: the first requested curve
    double FREQFR = 50;
};

// Per run, in the order of the tables: even, odd, balanced, residual,
// sub-harmonic, harmonic, inter-harmonic and total percentages, then the
// fundamental, sub-harmonic, harmonic, inter-harmonic, distortion and total
// RMS values; kept in single precision.
inline constexpr int kSeriesQuantities = 14;
struct SeriesStatistics {
    int R = 0;                                           // fundamental row (1-based); 0 none
    std::vector<std::array<float, kSeriesQuantities>> runs;
    std::array<double, kSeriesQuantities> min{}, max{}, mean{}, stddev{};
    int NB = 0;                                          // histogram bins; 0 no histogram
    std::vector<int> counts;
};

// Writes the three tables (to the log whatever NOLOG is) and, when the total
// distortion varies, draws the histogram. Refuses with a message a table
// smaller than the request, no run, and a fundamental below 1 Hz.
SeriesStatistics WTHD(Console& con, const PlotSwitches& set, const AnalysisResults& res, const SeriesRequest& r,
                      const PlotOutput& out = {});

} // namespace pp
