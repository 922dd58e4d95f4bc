// Murvain: the plot post-processor.
#include "postproc/commands/MurvainWiring.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/commands/startup.h"

#include <iostream>
#include <memory>

// Builds the keyboard source, console, session and routine tables, hands the hooks and tables to
// wireMurvain before runMurvain uses them, and returns runMurvain's result as the exit code.
int main(int argc, char** argv)
{
    pp::StreamLineSource keyboard(std::cin);
    pp::Console con(std::cout, std::cerr, keyboard);
    con.args.assign(argv, argv + argc);
    auto session = std::make_unique<pp::Session>();
    pp::ReaderHooks hooks;
    pp::PlotRoutines plot;
    pp::StudyRoutines study;
    pp::wireMurvain(hooks, plot, study);
    return pp::runMurvain(*session, con, hooks, plot, study);
}
