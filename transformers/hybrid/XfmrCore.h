#pragma once
// The hybrid transformer's core: Frolich curves of its limbs, the flux of the
// outer path of stacked cores, and the saturation and loss curves the record
// keeps per limb, from the core design or typical values.
#include "transformers/TransformerRecords.h"
#include "transformers/hybrid/XfmrResistance.h"

#include <array>
#include <vector>

namespace rz::transformers {

using tWaves = std::vector<std::vector<double>>; // [point][time step]

// Frolich parameters and the slopes the curves share.
struct TFrolich {
    double a = 0, b = 0, c = 0;
    double La = 0; // final-slope inductance, H
    double Lz = 0; // zero-sequence inductance, H
};

// The current of a limb of length ratio l and area ratio A at flux linkage
// phi: l·h·sign(phi), h >= 0 solving |phi|/A = h/(a + b·h + c·sqrt(h)) + La·h.
double FrolichCurrent(double l, double A, double phi, double La, double c, double b, double a);

// Outer-path flux linkage of a three- (TypeOfCore 1) or five-leg (2) core for
// n points and nt time steps of the phase A and C waves; [point][step].
tWaves SolveOuterFlux(const tXFMR& rec, const tWaves& fla, const tWaves& flc, int n, int nt, bool halfWave,
                      const TFrolich& f);

// Fills Core.Saturation for every limb curve of the core type; u is the
// phase voltage in kV the rated flux linkage refers to. A curve also takes
// a point at each flux linkage of `tested` (Wb, the open-circuit points the
// curve was fitted to), so that between its points, where the model runs
// along straight chords, it passes through the fitted curve where the tests
// were made; it then holds at least three points more than the tests, at
// most ten. With `testedCurrents` (a triplex core, whose legs each carry
// their phase's test alone) the curve runs through the tests' own points
// and no point lies below the last of them; beyond it the fitted curve,
// scaled to meet it, gives the saturation.
void BuildSaturationCurves(tCore& core, const tXFMR& rec, const TFrolich& f, double u,
                           const std::vector<double>& tested = {}, const std::vector<double>& testedCurrents = {});
// Fills Core.Losses from the rated-voltage core loss p (kW) at the phase
// voltage u (kV).
void BuildLossCurves(tCore& core, const tXFMR& rec, double p, double u, const TFrolich& f);

// What a core fit compares: the flux-linkage waves of every test point
// (phases A, B, C; [point][step]) and the measured magnetising currents
// (A, [phase][point], one phase when the currents are averaged).
struct TCoreFitData {
    tWaves fla, flb, flc;
    std::vector<std::vector<double>> irms;
    int phases = 1;
    int steps = 30;
    double La = 0, Lz = 0;
};

// Model RMS line currents [point][phase] of the test points for the core
// type of `rec` and the parameters a, b, c.
std::vector<std::array<double, 3>> CoreModelCurrents(const tXFMR& rec, const TCoreFitData& d, double a, double b,
                                                     double c);
// The fit's objective: the squared relative errors of the model currents.
double FrolichError(const tXFMR& rec, const TCoreFitData& d, double a, double b, double c);

// Fits a, b, c (as many as FrolichOrder + 2, one for a single point) to the
// open-circuit points of the test report; Lz from the zero-sequence points
// or the record. False after a message for inconsistent data or a failed
// curve conversion. The fit's report goes to hooks.message.
// `tested` (when given) takes the peak flux linkage of every point, and
// `testedCurrents` the peak current of each that a curve running on
// straight chords from the origin through them draws at the point's RMS
// current under a sinusoidal flux.
bool FitCoreFromTestReport(const tXFMR& rec, double& a, double& b, double La, double& Lz, double& c,
                           const TFitHooks& hooks = {}, std::vector<double>* tested = nullptr,
                           std::vector<double>* testedCurrents = nullptr);
// Core loss (kW) at 100 % voltage and the excited winding's phase voltage (kV).
void TestReportCoreLosses(const tXFMR& rec, double& u, double& p);

void DesignFrolichParameters(const tXFMR& rec, double& a, double& b, double& c);
void DesignCoreLosses(const tXFMR& rec, double& u, double& p);
void TypicalFrolichParameters(const tXFMR& rec, double& a, double& b, double& c);
void TypicalCoreLosses(const tXFMR& rec, double& u, double& p);

// Rebuilds the core curves; with `store` the final-slope inductance is kept
// in mH. False, with nothing changed, when the core is entered per limb or
// omitted, or when a fit fails (after its message). Throws EXfmrModelError
// for a fault; the record is then unchanged.
bool BuildCore(tXFMR& rec, bool store, double& a, double& b, double& c, const TFitHooks& hooks = {});

} // namespace rz::transformers
