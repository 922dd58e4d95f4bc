// The one-period analysis and what follows it, over the session's plot
// arrays, settings and request texts, in the order the FOURIER command runs
// them; and the slots of the command loop they fill.
#pragma once

#include "postproc/analysis/Idfourd.h"
#include "postproc/analysis/Slide.h"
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

// IDFOURD on rows 1..`rows` of the session's plot arrays as the FOURIER
// command filled them from a frequency scan, with the derating switch the
// command chose; the derating counters are the session's.
ScanOutcome scanSession(Session& s, Console& con, int rows, int noderate, const PlotOutput& out = {});

// SLIDE over the session's plot arrays (times in seconds, all their rows)
// and request. TEND and the horizontal limits are PTMIN/PTMAX turned from the
// display unit into seconds. FREQ0 and ISTEP come back as SLIDE leaves them;
// NFORSP and the plot inputs SLIDE sets (IXY, ILOGF, IFREQ, YMIN, YMAX,
// ILOGY, the first multiplier and offset) are kept in the session.
SlideOutcome slideSession(Session& s, Console& con, double& FREQ0, int& ISTEP, int ITHD, const Bin2Txt& bin2txt,
                          const PlotOutput& out = {});

// Fills fourierPeriod, fourierSources, BODE, GBODE and GGPLOT.
void wireAnalysisRoutines(PlotRoutines& routines);

} // namespace pp
