/*
 * Connects the study functions to the slots through which the command side calls them, adapting
 * each slot's arguments to what the function takes.
 */
#include "postproc/studies/StudyWiring.h"

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/StudyRoutines.h"
#include "postproc/studies/Agfplot.h"
#include "postproc/studies/Kizil.h"
#include "postproc/studies/Shaft.h"

namespace pp {

void wireFittingAndShaft(PlotRoutines& plot, StudyRoutines& study)
{
    plot.KIZIL = [](Session& s, Console& con) { KIZIL(s, con); };
    plot.SHAFT = [](Session&, Console& con, const std::vector<double>& values, int kfile) { SHAFT(con, values, kfile); };
    study.AGFPLOT = [](Session& s, Console& con) {
        // Built per call, as it is tied to this session and console.
        SessionFittedPlotter plotter(s, con);
        AGFPLOT({s.run.TYPED, s.run.KFILE, s.shared.hdr.NOLOG}, con, s.study.AGF, s.cmds.KAGF, plotter);
    };
}

} // namespace pp
