#pragma once
// The hybrid transformer's winding resistances: the series resistance of
// each winding by its basis, and, for a resistance that rises with
// frequency, two parallel R-L cells and a compensating series inductance
// fitted to a resistance law. Also the objective callback the model's
// bounded fits share.
#include "transformers/TransformerRecords.h"

#include "numerics/Lbfgsb.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace rz::transformers {

// Hooks of a fit: messages, the user's stop and the evaluation count.
struct TFitHooks {
    TErrorSink message;
    std::function<bool()> stop;
    std::function<void(int)> progress;
};

// Which objective a fit evaluates.
enum class TOptType { None, Foster, Frolich };

// The work state of one bounded fit.
struct TOpt {
    TOptType oType = TOptType::None;
    // The objective of oType at X[1..N].
    std::function<double(const rz::TReal1DArray&)> objective;
    int Count = 0; // evaluations so far
};

// The callback handed to the minimiser: the objective at X and its gradient
// by central differences (X[i] ± 5e-7); nothing for TOptType::None. Each
// evaluation counts once in opt.Count, which then goes to `progress`.
rz::TLBFGSBFunction OptFunction(TOpt& opt, int n, const std::function<void(int)>& progress = {});

// Ratio of AC to DC resistance of a winding of rectangular conductors
// (width in mm, conductivity in S/m); 1 where the formula fails.
double WindingACFactor(int layers, double width, double conductivity, double f);

// The frequency grid of the resistance laws: F[i] = 10^(i/10 - 3) Hz,
// i = 0..kRfGridLast (1 mHz to 1 MHz).
constexpr int kRfGridLast = 90;
std::vector<double> ResistanceFitFrequencies();

// The tabulated resistance ratio at |F[i]|, i = 0..high, into R (sized by
// the routine): a measured curve from 50 Hz to 6.3 kHz, c below it and
// a·sqrt(2πf) + b above it, interpolated shape-preservingly.
void TabulatedResistanceRatio(const std::vector<double>& f, int high, std::vector<double>& r, double a, double b,
                              double c);

// The reactance-like curve L[0..high] that belongs to the resistance curve
// R by the Hilbert transform over the grid F, with the tails a·sqrt(2πf),
// b and c beyond the grid's ends.
void ReactanceFromResistance(const std::vector<double>& f, int high, std::vector<double>& l,
                             const std::vector<double>& r, double a, double b, double c);

// Samples of the winding under fit: angular frequency (krad/s), resistance
// rise and inductance change, both relative to the winding's resistance.
// With a rated angular frequency the rise is taken from the rated
// frequency's resistance (and is negative below it), else from the lowest.
constexpr int kRfSamples = 11;
struct TFosterSamples {
    std::array<double, kRfSamples> x{}, y{}, z{};
    double rated = 0; // krad/s; 0: the rise counts from the lowest frequency
};

// The resistance of the cells x = (Ra, La, Rb, Lb) at w (krad/s), relative
// to the winding's resistance.
double FosterResistance(const std::array<double, 4>& x, double w);

// Squared error of the cells x = (Ra, La, Rb, Lb) (relative to the
// winding's resistance, La and Lb in mH/Ω) at the samples; 100000 where
// the arithmetic fails. With a rated frequency the cells' rise from it is
// compared, and cells that alone carry more than the winding's resistance
// there pay for the excess.
double FosterError(const TFosterSamples& s, const std::array<double, 4>& x);

// Fits the cells within [0.001, upper]: the resistances up to 1000 times
// the last rise, the inductances up to `upperL`, from several starts. x
// gets the best point reached (also after a stop); the result is the
// objective there.
double FitFosterCells(const TFosterSamples& s, double upperL, std::array<double, 4>& x, const TFitHooks& hooks = {});

// Upper bound (mH/Ω) of the cell inductances of winding w (1-based) of
// resistance r (Ω): the inductance 1/A of the winding's leakage branch,
// read in the first phase block of A (behind a zigzag winding one branch
// up, the zigzag winding at its first half), over r and over twice the
// number of windings. The ladder's compensating inductance -(La + Lb) lies
// in series with that branch, which is all of the winding's leakage once
// the core saturates; with every winding's cells within their share the
// whole network stores no negative energy (Σ (La + Lb)·A ≤ 1 over the
// windings). Throws EXfmrModelError when the branch has no positive
// inductance.
double CellInductanceBound(const tXFMR& rec, int w, double r);

// One curve of the resistance or inductance view: "W1 fitted" as a line,
// "W1 sampled" as dots; x in kHz, y in Ω or H.
struct TXfmrCurve {
    std::string name;
    int winding = 0; // its colour
    bool line = true;
    std::vector<double> x, y;
};

// How far a fitted ladder's resistance lies from its law at one frequency:
// (ladder - law) / law.
struct TRfFitError {
    double f = 0; // Hz
    double error = 0;
};
// The frequencies of the errors: a tenth of, ten and a hundred times the
// rated frequency.
constexpr int kRfErrorPoints = 3;

// What the resistance fit leaves besides the record.
struct TRfFitReport {
    std::vector<TXfmrCurve> curves; // View 1 or 2
    std::array<double, 6> residual{}; // the objective reached, per winding
    // Per winding with cells: its errors; windings without cells have none.
    std::array<std::vector<TRfFitError>, 6> errors;
};

// Fills `R` by RBasedOn: the series resistance (Ω) of every winding, and
// with RFReqDep the cells (Ω, mH). The ladder of series resistance and
// cells has the winding's resistance at the rated frequency exactly and
// follows the law's rise from there as the two cells can. The cells'
// bounds read `A`, so the leakage model must be current. view: 0 none, 1
// resistance, 2 inductance curves into report->curves. Throws
// EXfmrModelError for a fault the fit does not turn into a value.
void FitWindingResistance(tXFMR& rec, int view = 0, TRfFitReport* report = nullptr, const TFitHooks& hooks = {});

// The errors of a fit as the dialog shows them, one line per winding with
// cells: "W1: 5 Hz +216 %, 500 Hz -67 %, 5000 Hz -56 %"; empty without.
std::string RfFitErrorText(const TRfFitReport& report);

} // namespace rz::transformers
