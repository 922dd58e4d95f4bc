// The routines of this library in the slots the command loop calls, and the
// LABEL command's dialogue over the session's texts.
#pragma once

namespace pp {

struct PlotRoutines;
struct Session;
class Console;

// Fills GETVAR, MCCPLOT, COMMCCPLOT, COMPLOT, MGGPLOT, AUTFACT and AUTLIST.
void wirePlotRoutines(PlotRoutines& routines);

// LABEL: the titles dialogue over the request's texts; `ncurves` is the
// number of windows to label (NCURVE, or NCURVE - 1 in the X-Y mode).
void labelCommand(Session& s, Console& con, int ncurves);

} // namespace pp
