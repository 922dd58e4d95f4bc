// The one-period analysis and what follows it, over the session's plot
// arrays, settings and request texts, in the order the FOURIER command runs
// them; and the slots of the command loop they fill.
#pragma once

#include "postproc/plot/DevicePass.h"

namespace pp {

struct PlotRoutines;
struct Session;
struct FourierWindow;
class Console;

// Analysis of column 1, spectrum plot, its script (NOGNU not 1), and for a
// branch current with NODERATE 0 the derating plot and its script (NOGNU 0).
// NFORSP may be lowered and NSHADF cleared for good. Nothing is drawn after a
// refused window.
void fourierPeriod(Session& s, Console& con, const FourierWindow& w, const PlotOutput& out = {});

// HARTLEY on column 1 over the window, then its bar plot with the general
// plot counter (NPLOT) and the request's titles, first legend and y title.
// NFORSP may be lowered and NSHADF cleared for good. Nothing is drawn after
// a refused window.
void hartleyPeriod(Session& s, Console& con, const FourierWindow& w, const PlotOutput& out = {});

// Harmonic-source mode: each requested curve copied into column 1, analysed
// silently with copies of NFORSP and FREQFR, and written to the card file
// that KHSRC numbers.
void fourierSources(Session& s, Console& con, const FourierWindow& w);

// Fills fourierPeriod, fourierSources, BODE, GBODE and GGPLOT.
void wireAnalysisRoutines(PlotRoutines& routines);

} // namespace pp
