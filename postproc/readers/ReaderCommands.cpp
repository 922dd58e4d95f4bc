#include "postproc/readers/ReaderCommands.h"

#include "postproc/commands/bad_samples.h"

#include "postproc/readers/Leea.h"
#include "postproc/readers/Scans.h"

#include <algorithm>

namespace pp {

void wireReaderCommands(PlotRoutines& plot, StudyRoutines& study)
{
    study.ADF = [](Session& s, Console& con) {
        if (!LEEA(s, con))
            return;
        NextPlotState& n = s.next;
        n.TSCALE = 1.0;
        s.run.IOPEN = 1;
        n.IADF = 1;
        n.IXY = 0;
        n.FTMIN = n.PTMIN = s.shared.hdr.TMIN;
        n.FTMAX = n.PTMAX = s.shared.hdr.TMAX;
        con.message(badSampleNotice(s), s.shared.hdr.NOLOG);
    };
    study.SCANPL4 = [](Session& s, Console& con) {
        SCANPL4(con, s.shared, s.shared.hdr.TMIN, s.shared.hdr.TMAX);
        // The next plot's window is the whole file, as the dump was.
        s.next.PTMIN = s.shared.hdr.TMIN;
        s.next.PTMAX = s.shared.hdr.TMAX;
    };
    // The command runs it only when the request holds a curve.
    plot.SCANPLOT = [](Session& s, Console& con) {
        const NextPlotState& n = s.next;
        const int count = std::min(n.NCURVE, NextPlotState::MAXCURVE);
        SCANPLOT(con, s.shared, std::vector<int>(n.KPLOT, n.KPLOT + count), n.PTMIN, n.PTMAX);
    };
}

} // namespace pp
