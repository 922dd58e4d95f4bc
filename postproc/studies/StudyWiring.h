// Fills the slots of the fitter input file (KIZIL), the fitted-model
// results (AGFPLOT) and the shaft study (SHAFT).
#pragma once

namespace pp {

struct PlotRoutines;
struct StudyRoutines;

void wireFittingAndShaft(PlotRoutines& plot, StudyRoutines& study);

} // namespace pp
