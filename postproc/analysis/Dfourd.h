// Fourier series of one period of a sampled curve at the fundamental
// frequency: the table of harmonics, 23 distortion indices, and the amplitude
// and phase of every harmonic left in HARMAMP / HARMPHS for the plots and
// card files that follow.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace pp {

class Console;
struct AnalysisResults;
struct PlotArrays;

// Content below this fraction of the period's peak is rounding, not signal.
inline constexpr double kRoundingLevel = 1e-12;

// What a ratio is worth when its divisor is zero: 0 (never inf or NaN).
inline double ratioOrZero(double num, double den) { return den == 0.0 ? 0.0 : num / den; }

// Why rows p..p+n-1 of the first curve of the plot arrays at f1 Hz cannot
// be analysed (fewer than 2 samples, a first row below 1, an end beyond the
// curve, a fundamental that is not positive, a sample that is not a
// number); empty when it can. `analysis` names the window ("Fourier",
// "Hartley").
std::string fourierWindowProblem(const PlotArrays& plot, int p, int n, double f1, const char* analysis = "Fourier");

// The 23 indices, in the order they are listed.
struct FourierIndices {
    double fund = 0, dist = 0, total = 0;
    double thd = 0, thdEven = 0, thdOdd = 0, thdBal = 0, thdRes = 0;
    double K = 0;
    double tif = 0, tifBal = 0, tifRes = 0;
    double cmsg = 0, cmsgBal = 0, cmsgRes = 0;
    double it = 0, itBal = 0, itRes = 0;
    double din = 0, vmean = 0, vpeakPos = 0, vpeakNeg = 0, crest = 0, capacitor = 0, form = 0, zeroFreq = 0;
};

// One row of the harmonics table.
struct HarmonicRow {
    double B = 0, A = 0, M = 0, phase = 0, fraction = 0, stored = 0;
};

struct FourierSeries {
    std::vector<double> A, B;       // sine and cosine coefficients, k = 0..NH (B(0) the mean)
    std::vector<HarmonicRow> rows;  // k = 0..NH-1
    double M1 = 0;                  // fundamental amplitude
    FourierIndices ix;
    std::vector<std::string> zeroBases; // one line per index base that was zero
};

// The series and indices of one period (y(1) = y[0]) with NH harmonics.
FourierSeries fourierSeries(std::span<const double> y, int NH, double f1);

enum class FourierStatus { Done, Refused, AllZero };

// The analysis of rows p..p+n-1 of column 1 of YPLOT. NH is lowered to 3000
// and to n/2 (written back). mode: 0 screen and log, 1 screen, -1 silent.
// ithd 1 marks the distortion plot's calls (an all-zero period then passes
// without a message). A refused window changes nothing and draws nothing.
FourierStatus DFOURD(Console& con, const PlotArrays& plot, AnalysisResults& res, int p, int n, int& NH, double f1,
                     int mode, double& K, double& THD, int ithd);

} // namespace pp
