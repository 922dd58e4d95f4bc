#pragma once
// The universal line model fitted inside the program: rational
// approximations of the characteristic admittance Yc(s) and of the
// propagation function H(s), the latter as modal groups with their own
// delays, from the per-unit-length matrices of a section over frequency.
#include "linecable/fitting/FitData.h"
#include "linecable/fitting/FitServices.h"
#include "linecable/params/SectionData.h"
#include "numerics/MatrixObjects.h"
#include "numerics/VectorMatrix.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rz {

// The fitting parameters of the section, or the built-in ones with
// DefFitting (Yc poles then up to 16, not the dialog's 12).
struct TULMSettings {
    int32_t HMin = 6;
    int32_t HMax = 16;
    int32_t YMin = 6;
    int32_t YMax = 16;
    double EpsH = 0.1;   // percent
    double EpsY = 0.01;  // percent
    double EpsDeg = 10.0; // degrees at the highest frequency
    int32_t Nitr = 4;
    double DischargeTime = 1.0; // s
};
TULMSettings ULMSettings(const TSectionData& section);

// What the summary and the model texts need beside the model itself.
struct TULMFitSummary {
    double AccuracyY = 0.0; // RmsErr of the Yc element fit
    double AccuracyH = 0.0; // RmsErr of the phase-domain H fit
    // The model's error in the measures of the gate, at the fitting
    // frequencies, and the frequency (Hz) where it is largest: H's largest
    // element error (H has no unit; a lossless wave's is 1), and Yc's
    // largest error relative to Yc's own size there. An average over the
    // band hides where the fit misses: H is near 1 over most of it.
    double ErrorH = 0.0, ErrorHAt = 0.0;
    double ErrorY = 0.0, ErrorYAt = 0.0;
    double TraceErrorY = 0.0;          // RmsErr of the last Yc trace fit
    std::vector<double> GroupErrorsH;  // RmsErr of each group's last fit
    std::vector<int32_t> CountsY;              // Yc pole counts, in the order tried
    std::vector<std::vector<int32_t>> CountsH; // per group
    Vector Frequencies;                        // the fitting frequencies (Hz)
    double FreqMatrix = 0.0;
    double FreqSS = 0.0;
    double LengthKm = 0.0;
    // H had to be fitted again (its delay groups merged wider than epsDeg
    // asks, or its starting poles held within the band) to pass the gate
    // between its fitting frequencies.
    bool MergedGroups = false;
};

// Fits the model of `section` (its imported matrices in `imported` for a
// "Matrix Import" section). On success `ulm` is replaced and true returned;
// otherwise `failure` says why and `ulm` is untouched. With `show` the
// matrices, the fits and a summary go to the services.
bool FitULM(TSectionData& section, const TMatrixData& imported, bool show, FitServices& services, TULMData& ulm,
            TULMFitSummary& summary, std::string& failure);

// The summary text of a finished fit.
std::string ULMSummaryText(const TULMData& ulm, const TULMFitSummary& summary);

// How far a model may miss its data at its fitting frequencies before the
// user is warned: H by a twentieth of a lossless wave, Yc by a twentieth of
// its size, or ten times the tolerance asked of the fit where that is more.
// A fit held to few poles misses by a few hundredths where the section's
// functions bend most; beyond a twentieth the run's waves are no longer the
// section's.
double ULMErrorBoundH(const TULMSettings& cfg);
double ULMErrorBoundY(const TULMSettings& cfg);
// The warning of a fit that misses its data beyond those bounds, naming the
// error, where it is and what to raise; empty when it stays within them.
std::string ULMErrorWarning(const TULMSettings& cfg, const TULMFitSummary& summary);

// The per-unit-length matrices (ohm/km, S/km) a fit starts from: those of
// GetImportedZY for a "Matrix Import" section when `imported` is given, else
// those of the parameter calculation, whose notices go to the services as
// information even when it fails. A section that yields none (or none with a
// phase) is refused with "Parameters not calculated.".
void FitMatrices(TSectionData& section, const TMatrixData* imported, bool show, Vector& f, double& fmtx, double& fss,
                 double& trLength, TMatrixList& z3, TMatrixList& y3, int32_t& ng, bool& systemBalanced,
                 FitServices& services);

// The section's per-unit-length matrices (ohm/km, S/km) at the frequencies
// f (and at FreqMatrix and FreqSS after them), for the checks of a fit
// between its fitting frequencies; false for a "Matrix Import" section,
// whose matrices exist only where they were imported.
bool SectionMatricesAt(TSectionData& section, const Vector& f, TMatrixList& z3, TMatrixList& y3);

// Per-unit-length matrices (ohm/km, S/km) of a "Matrix Import" section on the
// section's fitting frequencies, copied when the imported frequencies are
// those, else resampled by vector fitting. Throws EFitRefused for data that
// cannot give them.
void GetImportedZY(const TSectionData& section, const TMatrixData& imported, Vector& f, double& fmtx, double& fss,
                   double& trLength, TMatrixList& z3, TMatrixList& y3, int32_t& ng, bool show, bool& systemBalanced,
                   FitServices& services);

// SteadyYc, SteadyY and SteadyInv of the model at freq (Hz). Throws
// EZeroDivide for a Yc pole at j·2π·freq.
void ULMSteadyState(TULMData& ulm, double freq);

} // namespace rz
