// Harmonic indices of a frequency-scan spectrum: the fundamental found among
// the scanned rows, the spectrum split into fundamental, subharmonics,
// harmonics and interharmonics, the waveform synthesised over two cycles of
// the lowest frequency, and then the derating plot or the waveform's curve.
#pragma once

#include "postproc/analysis/Ccplot.h"
#include "postproc/plot/DevicePass.h"
#include "postproc/plot/PlotSwitches.h"

#include <array>
#include <span>
#include <string>

namespace pp {

class Console;
struct PlotArrays;

inline constexpr int kScanRows = 2001;  // rows of the scan and points of the synthesis

struct ScanRequest {
    int first = 1, last = 0;            // rows of YPLOT: frequency, amplitude, phase (degrees)
    int KPLOT = 0;
    std::array<std::string, 4> titles;  // 60 each
    std::string legend;                 // 15
    int NODERATE = 1;                   // 0 draws the derating plot instead of the waveform
    int NOGNU = 1;
    int IFOUR = 0;                      // 0 cosine, 1 sine synthesis; any other gives no waveform
    double FREQFR = 50;
    std::string ylabel;                 // 50: the plot's y-axis label
    bool current = false;               // the scan is of a branch current
    std::string FILENAME, PLOTDATE;
    int NDERAT = 0, NGDERAT = 0;        // in/out: the derating plot's and script's counters
};

struct ScanIndices {
    double fund = 0, sub = 0, harm = 0, inter = 0, dist = 0, total = 0;  // RMS
    double thdEven = 0, thdOdd = 0, thdBal = 0, thdRes = 0, thdSub = 0, thdHarm = 0, thdInter = 0, thd = 0;
    double K = 0;
    double tif = 0, tifBal = 0, tifRes = 0, cmsg = 0, cmsgBal = 0, cmsgRes = 0, it = 0, itBal = 0, itRes = 0;
    double din = 0, vmean = 0, vpeakPos = 0, vpeakNeg = 0, crest = 0, capacitor = 0, form = 0;
};

enum class ScanStatus { Done, Refused, NoFundamental, AllZero };

struct ScanOutcome {
    ScanStatus status = ScanStatus::Refused;
    int F = 0;                 // fundamental row, counted from `first`
    ScanIndices ix;
    // What the curve plot got: its axis titles, multiplier 1 and offset 0.
    AnalysisPlot plot;
};

// Row (1-based) of the fundamental among scanned frequencies: the last one at
// exactly FREQFR, else at 50 Hz, else at 60 Hz; 0 when there is none.
int fundamentalRow(std::span<const double> f, double FREQFR);

// The 18 indices as the report lists them (every line ends with '\n').
std::string scanReport(const ScanIndices& ix);

// Overwrites XPLOT, YPLOT column 4 (the waveform) and column 1 (the curve
// drawn). Refuses, with a message and nothing written, a scan of more than
// 2001 rows or arrays smaller than that, a first row not above 0 Hz, and a
// fundamental below 1 Hz.
ScanOutcome IDFOURD(Console& con, const PlotSwitches& set, ScanRequest& r, PlotArrays& plot,
                    const PlotOutput& out = {});

} // namespace pp
