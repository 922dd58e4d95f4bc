// Murvain: the plot post-processor.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/commands/console.h"
#include "postproc/commands/control_commands.h"
#include "postproc/commands/frame_cache.h"
#include "postproc/commands/harmonic_commands.h"
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/session.h"
#include "postproc/commands/startup.h"
#include "postproc/commands/study_commands.h"
#include "postproc/commands/StudyRoutines.h"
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

#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    pp::StreamLineSource keyboard(std::cin);
    pp::Console con(std::cout, std::cerr, keyboard);
    con.args.assign(argv, argv + argc);
    auto session = std::make_unique<pp::Session>();
    pp::ReaderHooks hooks; // the readers wire TESTTI, the reader call and CHOICE here
    hooks.TESTTI = pp::testtiForMurvain;
    hooks.read = pp::readForMurvain;
    pp::PlotRoutines plot;
    pp::wirePlotRoutines(plot);
    pp::wireCurveComputations(plot);
    pp::wireStudies(plot);
    pp::wireAnalysisRoutines(plot);
    hooks.CHOICE = pp::CHOICE;
    pp::CommandHandlers handlers;
    pp::wireComtrade(hooks, plot, handlers);
    pp::wireCurveExports(plot);
    pp::wireMultirun(handlers);
    pp::wireReaderCommands(plot, handlers);
    pp::wireStudyListings(handlers); // before the hand-overs, which keep a wired handler
    pp::StudyRoutines study;
    pp::wireStudyRoutines(study);
    pp::wireFittingAndShaft(plot, study);
    pp::wireSeries(study);
    pp::wireRecoveryVoltage(study);
    pp::wireCrossSections(study);
    pp::wireSteadyState(study);
    pp::addHarmonicHandlers(handlers, plot, study);
    pp::addControlHandlers(handlers, study, hooks);
    pp::addCacheHandler(handlers, plot);
    return pp::runMurvain(*session, con, hooks, plot, handlers);
}
