// Murvain's routines wired to the modules that build them: the readers'
// hooks, the plot path's routines and the command slots. The program runs
// on this wiring, and the tests that stand for the program take the same.
#pragma once

#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/control_commands.h"
#include "postproc/commands/harmonic_commands.h"
#include "postproc/commands/startup.h"
#include "postproc/commands/study_commands.h"
#include "postproc/exports/ComtradeWiring.h"
#include "postproc/exports/CurveExports.h"
#include "postproc/multirun/Dice.h"
#include "postproc/multirun/Lee00.h"
#include "postproc/plot/CurveWiring.h"
#include "postproc/plot/PlotWiring.h"
#include "postproc/plot/VariableList.h"
#include "postproc/readers/MurvainHooks.h"
#include "postproc/readers/ReaderCommands.h"
#include "postproc/studies/Dibclp.h"
#include "postproc/studies/Hfasor.h"
#include "postproc/studies/Param.h"
#include "postproc/studies/StudyWiring.h"
#include "postproc/studies/Trv.h"

namespace pp {

// The routines must outlive the program run they serve.
inline void wireMurvain(ReaderHooks& hooks, PlotRoutines& plot, StudyRoutines& study)
{
    hooks.TESTTI = testtiForMurvain;
    hooks.read = readForMurvain;
    hooks.CHOICE = CHOICE;
    wirePlotRoutines(plot);
    wireCurveComputations(plot);
    wireStudies(plot);
    wireAnalysisRoutines(plot);
    wireComtrade(hooks, plot, study);
    wireCurveExports(plot);
    wireMultirun(study);
    wireReaderCommands(plot, study);
    wireStudyListings(study);
    wireStudyRoutines(study);
    wireFittingAndShaft(plot, study);
    wireSeries(study);
    wireRecoveryVoltage(study);
    wireCrossSections(study);
    wireSteadyState(study);
    wireHarmonicSources(plot, study);
}

} // namespace pp
