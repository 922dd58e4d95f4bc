#pragma once
// Surge waveforms described by a front time and a time to half value: the
// time at which a normalised waveform reaches a level of its peak, and the
// fit of the waveform's two parameters to the requested times. The source
// component fits and stores the parameters the engine needs; the built-in
// solver fits the same way when the component leaves the fit to the run.
#include "numerics/Lbfgsb.h"

#include <cstdint>

namespace rz {

// The fitted waveforms; None for every other source.
enum SurgeWaveform : int { swNone = 0, swHeidler = 1, swTwoExp = 2, swStandler = 3 };

// The objective a fit must reach to count as accurate.
inline constexpr double kSurgeGoodFit = 0.001;

// The time in microseconds at which the normalised waveform reaches `level`
// of its peak: level 1 the peak, 0.5 on the tail, any other level on the
// front. x1 and x2 are the fit parameters (microseconds; x1 of the Standler
// waveform is a pure number), `n` the Heidler factor (Heidler only). An
// arithmetic failure gives level × 9999 (× x2 for the Standler waveform).
double SurgeTimeAtLevel(int waveform, double level, double x1, double x2, double n);

// The squared relative errors of the front time and the time to half value
// of the waveform (x1, x2) against tf and th (seconds), the front time by
// `definition`: 0 the time to peak, 10, 30 the front through 10 % or 30 %
// and 90 % of the peak, 50 the 10-90 % rise; any other definition gives 2.
double SurgeShapeError(int waveform, int definition, double tf, double th, double n, double x1, double x2);

// What a fit ended with, and the waveform parameters as the sources store
// them (items 8 to 10; Heidler stores 9 and 10 only).
struct TSurgeFit {
    int32_t Code = -1;      // the minimiser's result code; -1 when it did not run
    double Objective = 0;   // the final objective
    double X1 = 0, X2 = 0;  // the fit parameters
    bool HasItem8 = false;
    double Item8 = 0, Item9 = 0, Item10 = 0;
    bool Finite = false;    // the three items are numbers
    // The minimiser ran, was not stopped short of its tolerances and met
    // the requested times.
    bool Accurate() const { return Code >= 0 && Code != 5 && Objective <= kSurgeGoodFit && Finite; }
};

// Fits the waveform to the front time tf and the time to half value th
// (seconds) from the start values of each waveform. `stop` is asked between
// the minimiser's steps.
TSurgeFit FitSurge(int waveform, int definition, double tf, double th, double n, const TLBFGSBStopHook& stop = {});

} // namespace rz
