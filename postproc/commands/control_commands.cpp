/*
 * Carries out TRV, PCVP and STOP, and fills study slots with lambdas that unpack the session into
 * the arguments the analysis and plot routines take. The handlers at the end only pass on the
 * parts of their CommandCall. TRV needs an earlier GO, PCVP needs a curve request and uses it up,
 * and STOP leaves by exception. The slot routines work on the same s.analysis, and the Hartley
 * pair also share a flag, so HARTLEY has to run before HHPLOT.
 */
#include "postproc/commands/control_commands.h"

#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/analysis/Hartley.h"
#include "postproc/analysis/Wplot.h"
#include "postproc/analysis/Wthd.h"
#include "postproc/analysis/Xfilter.h"
#include "postproc/exports/Bin2txt.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/FrameFile.h"
#include "postproc/plot/Wsurf.h"

#include <cmath>
#include <memory>

namespace pp {

void trvCommand(Session& s, Console& con, const StudyRoutines& study)
{
    if (s.next.IGO == 0) {
        con.print("You must send \"GO\" command before \"TRV\"\n");
        return;
    }
    // Counted before the slot is tested, so the routine sees the new count and an empty slot still
    // raises it.
    ++s.cmds.KTRV;
    const auto& routine = s.set.NOTRV >= 0 ? study.TRV : study.TRV0;
    if (routine)
        routine(s, con);
}

void pcvpCommand(Session& s, Console& con, const StudyRoutines& study, const ReaderHooks& hooks)
{
    NextPlotState& n = s.next;
    if (n.NCURVE <= 0) {
        con.message("There are not curves to plot!\n", s.shared.hdr.NOLOG);
        return;
    }
    // The sign travels inside the number: KPLOT 3 with SIGNC -1 asks LEE00 for variable -3.
    const int variable = static_cast<int>(n.KPLOT[0] * n.SIGNC[0]);
    int files = 0, points = 0;
    const bool read = study.LEE00 && study.LEE00(s, con, variable, files, points);
    if (read) {
        // Raised before SurfaceArgs copies it, so the plot carries its own number; a failed read
        // uses none up.
        ++n.NPLOT;
        if (s.set.NOSAVE == 0 && study.BIN2TXT)
            study.BIN2TXT(s, con, points);
        SurfaceArgs a{points, files, n.NPLOT, n.LEGEND[0], variable, s.shared.hdr.TMAX};
        if (s.shared.hdr.MODHFS == 0) {
            if (study.WSURF)
                study.WSURF(s, con, a);
            if (s.set.NOGNU != 1 && study.GWPLOT)
                study.GWPLOT(s, con, a);
        } else {
            a.last = s.set.FREQFR;
            if (study.WTHD)
                study.WTHD(s, con, a);
        }
    }
    // The store held the series: the open file is read again as at start.
    connect(s, con, hooks);
    // Reached after a failed read too: the request is spent either way, and a second PCVP needs
    // new curves.
    n.TSCALE = 1.0;
    n.NCURVE = 0;
    n.IXY = 0;
}

void stopCommand(Session& s, Console& con)
{
    const int nolog = s.shared.hdr.NOLOG;
    // Cut or padded to six characters, so "stop" is logged as "stop" and two blanks between the
    // brackets.
    std::string word = s.run.LINE.substr(0, std::min<std::size_t>(6, s.run.LINE.size()));
    word.resize(6, ' ');
    con.log("\nLAST COMMAND:[" + word + "]\nSTOP\n", nolog);
    const int last = std::min(s.next.NCACHE, kMaxFrames);
    for (int k = 1; k <= last; ++k) {
        // With an error code, remove() does not throw for a file it cannot delete, so the loop
        // goes on and ProgramStop is still reached.
        std::error_code ec;
        std::filesystem::remove(con.resolve(frameFileName(k)), ec);
    }
    throw ProgramStop(0);
}

void wireStudyRoutines(StudyRoutines& r)
{
    wireSurface(r);
    r.IDFOURD = [](Session& s, Console& con, int rows, int derate) { scanSession(s, con, rows, derate); };
    r.SLIDE = [](Session& s, Console& con, const SlideArgs& a) {
        double freq = a.freq;
        int step = a.KSTEP;
        slideSession(s, con, freq, step, a.ITHD,
                     [&s, &con](int n, int m, int axis, int nn) { writeSurfaceText(con, s.analysis, n, m, axis, nn); });
    };
    r.XFILTER = [](Session& s, Console& con) { filterFromSession(s, con, s.cmds.KFILT, s.cmds.NFILT); };
    // A refused window leaves nothing for the bar plot to draw.
    auto refused = std::make_shared<bool>(false);
    // Both lambdas hold the same shared_ptr, which keeps the flag alive after this function
    // returns. Each HARTLEY call overwrites it, so a refusal lasts until the next analysis.
    r.HARTLEY = [refused](Session& s, Console& con, const FourierWindow& w) {
        *refused = HARTLEY(con, w.samples, s.analysis, 1, w.IPOINTS, s.set.NFORSP, s.set.FREQFR,
                           s.hdr().NOLOG) == FourierStatus::Refused;
    };
    r.HHPLOT = [refused](Session& s, Console& con) {
        if (*refused)
            return;
        // HHPLOT works on a local set of switches; of these only NSHADF is copied back to the
        // session afterwards.
        PlotSwitches set = plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, s.hdr().NOLOG);
        SpectrumPlot sp;
        sp.NH = s.set.NFORSP;
        sp.KPLOT = s.next.NPLOT;
        sp.titles = {s.next.SUPTIT, s.next.TITLE2, s.next.TITLE3, s.next.TITLE4};
        sp.legend = s.next.LEGEND[0];
        sp.ylabel = s.next.YLABEL;
        sp.KFILE = s.run.KFILE;
        sp.FILENAME = s.shared.FILENAME;
        sp.PLOTDATE = s.hdr().TIME19;
        HHPLOT(con, set, s.analysis.HARMAMP, sp);
        s.set.NSHADF = set.NSHADF;
    };
    r.WTHD = [](Session& s, Console& con, const SurfaceArgs& a) {
        WTHD(con, plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, s.hdr().NOLOG), s.analysis,
             {a.points, a.runs, a.NPLOT, a.legend, a.last});
    };
    r.GWPLOT = [](Session& s, Console& con, const SurfaceArgs& a) {
        GWPLOT(con, s.analysis, s.shared.plot, s.hdr().IHSPL4, {a.points, a.runs, a.NPLOT, a.legend, s.shared.FILENAME});
    };
}

void onTrv(const CommandCall& c) { trvCommand(c.s, c.con, c.r.study); }

void onPcvp(const CommandCall& c) { pcvpCommand(c.s, c.con, c.r.study, c.r.hooks); }

void onStop(const CommandCall& c) { stopCommand(c.s, c.con); }

} // namespace pp
