// The analysis and study routines that the harmonic, study and control
// commands hand over to. Like PlotRoutines, each is a slot that main wires to
// the module that builds it and tests wire to recording fakes; an empty slot
// does nothing. The routines read the request, the plot arrays, the settings
// and the counters from the session; what a command decides per call is
// handed over as arguments.
#pragma once

#include "postproc/commands/PlotRoutines.h"

#include <functional>
#include <string>

namespace pp {

// The sliding-window analysis of FOURIER with a negative start, HARTLEY
// likewise, and THD.
struct SlideArgs {
    double freq = 0.0; // frequency of the dialogue (the setting when it was 0)
    int KSTEP = 0;     // step in points; 0 lets the analysis choose it
    int ITHD = -1;     // 1 for the THD plot
};

// A surface of one variable over a numbered series of plot files.
struct SurfaceArgs {
    int points = 0;   // rows of the surface table to draw
    int runs = 0;     // columns: files of the series
    int NPLOT = 0;
    std::string legend; // first requested curve's name, 15 characters
    int variable = 0;   // signed variable number
    double last = 0.0;  // TMAX for the time surface, FREQFR for the distortion surface
};

struct StudyRoutines {
    using Plain = std::function<void(Session&, Console&)>;

    // FOURIER on a frequency scan: the table in the plot arrays (column 1
    // frequency, 2 magnitude, 3 angle), `rows` of it used; `derate` 0 draws
    // the derating plot, else the harmonic bars.
    std::function<void(Session&, Console&, int rows, int derate)> IDFOURD;
    std::function<void(Session&, Console&, const SlideArgs&)> SLIDE;
    // One-period Hartley series of column 1, then its plot.
    std::function<void(Session&, Console&, const FourierWindow&)> HARTLEY;
    Plain HHPLOT;
    // Filter design on a frequency scan; s.cmds.KFILT and NFILT tell the run.
    Plain XFILTER;

    // Recovery-voltage envelopes of the plotted curve; s.cmds.KTRV numbers them.
    Plain TRV, TRV0;

    // PCVP: reads the numbered series for `variable` into the surface table;
    // false when no series could be read.
    std::function<bool(Session&, Console&, int variable, int& files, int& points)> LEE00;
    std::function<void(Session&, Console&, int points)> BIN2TXT;
    std::function<void(Session&, Console&, const SurfaceArgs&)> WSURF, GWPLOT, WTHD;

    // The commands whose work lives in the modules the command loop does not
    // reach (the command table names each one's slot); they read the
    // working line, s.run.LINE or s.run.TYPED.
    Plain AGFPLOT, PARAM, DIBCLP, HFASOR, SSO, LEE54, DICE, ADF, SCANPL4, COMTRADE;
};

} // namespace pp
