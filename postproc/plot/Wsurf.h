// The surface plot: one variable of every file of a numbered series, drawn
// over time and run number in an orthographic 3-D view on every enabled
// device.
#pragma once

#include "postproc/plot/DevicePass.h"

namespace pp {

struct AnalysisResults;
struct SurfaceArgs;

// Draws SURFTAB's first `points` rows and `runs` columns; the value range
// comes from the whole table. `a.last` is TMAX, the length of the time axis.
// Changes nothing of the caller and deletes no file.
void WSURF(Console& con, const PlotSwitches& set, const AnalysisResults& tables, const SurfaceArgs& a,
           const PlotOutput& out = {});

struct StudyRoutines;

// Fills the WSURF slot.
void wireSurface(StudyRoutines& routines);

} // namespace pp
