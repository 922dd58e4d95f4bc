#pragma once
// The hybrid transformer's model matrices, worked out from its record alone:
// the leakage model (inverse inductances `A`), the capacitance matrix `C`,
// the pair reactances they start from and the empirical formulas that give
// typical values. Plain C++20; the dialog and `rz-xfmr build` drive it.
// Indexes of windings, positions and pairs are 1-based in the signatures,
// as the user sees them.
#include "common/DataFault.h"
#include "transformers/TransformerRecords.h"
#include "transformers/hybrid/XfmrResistance.h"

#include <array>
#include <string>
#include <stdexcept>
#include <vector>

namespace rz::transformers {

// A fault that the model build does not turn into a value; what() says
// what the data lack.
class EXfmrModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The names of the winding pairs in pair order.
inline constexpr const char* kXfmrPairNames[6] = {"P-S", "P-T", "S-T", "P-Q", "S-Q", "T-Q"};
// The names of the windings in winding order.
inline constexpr const char* kXfmrWindingNames[4] = {"P", "S", "T", "Q"};

// Phase voltages in kV of windings 1..NumWindings (element w - 1): Ur, or
// Ur / sqrt(3) unless the winding is delta-connected.
std::vector<double> Uph(const tXFMR& rec);

// The winding whose position from the core is p (the highest such winding),
// 0 when none is.
int WindingAtPosition(const tXFMR& rec, int p);

// Capacitances in µF for lengths in metres; 0 where the logarithm or the
// square root is undefined or zero.
double CylinderCapacitance(double r1, double r2, double l, double er);
double ParallelCylinderCapacitance(double r1, double r2, double l, double er);
double AnnulusCapacitance(double r1, double r2, double g, double er);

// Empirical typical values: U in kV, S in MVA, results in % unless noted.
double TypicalReactance(int cooling, double u);
double TypicalResistance(double u, double s);
double TypicalExcitationCurrent(bool bilAvailable, double s, double v);
double EmpiricalFrequency(double u, double q);
// µF, for the pair reactance x in per unit and the frequency f in Hz.
double TypicalWindingCapacitance(double u, double s, double x, double f);

// The typical values the dialog derives from the ratings for what the user
// did not edit, one rule for every door that builds a model (the dialog,
// the XML reader, a component placed new): the pair reactances (unless
// LUSP), the per-winding resistances (unless RUSP), the winding
// capacitances from the pair reactances (unless CUSP; a coupling factor
// given when CCoupAvail, else 0.3) and one open-circuit point at rated
// voltage whose losses follow from the core steel (unless CoreUSP); a
// typical core takes the typical steel. A value that cannot be formed is
// stored as 0. Pair reactances the typical capacitances need and cannot
// have are left to the model build to name.
void DeriveTypicalValues(tXFMR& rec, const TErrorSink& message = {});
void DeriveTypicalReactances(tXFMR& rec);
void DeriveTypicalResistances(tXFMR& rec);
// From the pair reactances x (per unit, pair order) and the coupling factor k.
void DeriveTypicalCapacitances(tXFMR& rec, const std::array<double, 6>& x, double k);
void DeriveTypicalCorePoint(tXFMR& rec);

// Leakage per turn squared (H) of the position pairs in pair order
// (1-2, 1-3, 2-3, 1-4, 2-4, 3-4), of the pairs that exist for n windings.
std::array<double, 6> DesignPairInductances(const tXFMR& rec);

// Leakage reactances of the winding pairs in per unit on Sr[1], in pair
// order, by LBasedOn. A test-report pair whose losses exceed its impedance
// gets 0.001 and reports "Inconsistent data.\nResistance larger than
// impedance: ..." (the pair and its numbers) to `message`.
std::array<double, 6> PairReactances(const tXFMR& rec, const TErrorSink& message = {});

// Fills `A` and returns the matrix order NumPhases·(S+1). Throws
// EXfmrModelError (or std::out_of_range) for a fault; a singular matrix is
// first reported by the inversion.
int BuildLeakage(tXFMR& rec, const TErrorSink& message = {});

// The design capacitances in µF: W between positions 1..3 (negative off the
// diagonal), P between phases; element [i-1][j-1].
void DesignCapacitances(const tXFMR& rec, std::array<std::array<double, 3>, 3>& w,
                        std::array<std::array<double, 3>, 3>& p);

// Fills `C` by CBasedOn.
void BuildCapacitance(tXFMR& rec);

// What a model build leaves besides the record.
struct TModelBuild {
    int order = 0;           // of the matrix A: NumPhases·(S+1)
    TRfFitReport resistance; // the residuals of the cell fits
    // Why a failed build failed, naming the items as the dialog labels
    // them (the text after "Error building the matrices"); empty otherwise.
    std::string fault;
};

// Takes the model out of a record whose data make none: the matrices, the
// winding resistances and, unless the limbs are entered one by one, the
// core's curves. The record's data stay as they are, the curves' point
// setting among them.
void ClearModel(tXFMR& rec);

// Rebuilds the model parts of the record: leakage, winding resistances
// with their cells, capacitance and the core (BuildCore, storing the final
// slope). False after "Error building the matrices" (with a second line
// saying what the data lack, kept in result.fault) went to hooks.message;
// the record then keeps its earlier model whole: the build runs on a copy
// and the copy passes CheckXfmrModel before it replaces the record. Data
// CheckXfmrRecord refuses build nothing: its message goes to hooks.message.
// A core that cannot be fitted to its open-circuit test fails the build:
// the earlier core would not be this transformer's.
bool BuildModel(tXFMR& rec, TModelBuild& result, const TFitHooks& hooks = {});
// The gate of a built model of matrix order `order`, before the engine or
// the built-in solver takes it: what they check themselves
// (XfmrModelFault: both matrices numbers, symmetric and of no negative
// energy whatever the windings connect to, the winding resistances with
// their ladder, the core's curves). What fails, or nothing.
TDataFault CheckXfmrModel(const tXFMR& rec, int order);
// The same, giving the matrix order alone.
bool BuildModel(tXFMR& rec, int& order, const TErrorSink& message = {});

} // namespace rz::transformers
