#include "postproc/exports/ComtradeWiring.h"

#include "postproc/exports/ComtradeExport.h"
#include "postproc/readers/ComtradeChannels.h"

#include <memory>

namespace pp {

void wireComtrade(ReaderHooks& hooks, PlotRoutines& plot, StudyRoutines& study)
{
    hooks.CHOICECOM = CHOICECOM;
    plot.GETCOM = [](Session& s, Console& con, const std::string& line, CurveList& kplot, SignList& signc) {
        return GETCOM(s, con, line, kplot, signc);
    };
    // The bit count, the form and the last digital count live as long as the program.
    auto memory = std::make_shared<ComtradeExportMemory>();
    study.COMTRADE = [memory](Session& s, Console& con) {
        comtradeNotice(s, con);
        s.next.ICOMTR = 1;
        const std::string& line = s.run.LINE;
        if (line.find("ALL") == std::string::npos && line.find("all") == std::string::npos)
            return;
        std::vector<int> vars;
        for (int j = 1; j <= s.shared.hdr.NUMVAR; ++j)
            vars.push_back(j);
        COMTRADE(s, con, *memory, vars);
        // Nothing stays pending after the export of every variable.
        s.next.ICOMTR = -1;
    };
    plot.comtradeExport = [memory](Session& s, Console& con) {
        std::vector<int> vars;
        for (int i = 0; i < s.next.NCURVE && i < NextPlotState::MAXCURVE; ++i)
            vars.push_back(s.next.KPLOT[i]);
        COMTRADE(s, con, *memory, vars);
        s.next.ICOMTR = -1;
    };
}

} // namespace pp
