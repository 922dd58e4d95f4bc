/*
 * Fills the command loop's callback slots with small adapters around the curve computations. An
 * adapter receives the session when it is called and picks out what its computation needs, so
 * changed settings take effect without wiring again. The impedance slot alone carries state of its
 * own between calls.
 */
#include "postproc/plot/CurveWiring.h"

#include "postproc/commands/PlotRoutines.h"
#include "postproc/plot/Extrema.h"
#include "postproc/plot/Getfunc.h"
#include "postproc/plot/Imped.h"
#include "postproc/plot/Polar.h"
#include "postproc/plot/Slope.h"

#include <memory>

namespace pp {

namespace {

// ZEROES and PEAKS both get their limits, time unit and page length from here, copied at the
// moment of the call.
FirstCurveScan firstCurve(const Session& s, const std::string& name1, const std::string& name2)
{
    FirstCurveScan a;
    a.npoint = s.shared.hdr.NPOINT;
    a.TBEG = s.next.PTMIN;
    a.TEND = s.next.PTMAX;
    a.NTIME = s.set.NTIME;
    a.name1 = name1;
    a.name2 = name2;
    a.NRM = s.set.NRM;
    a.NOLOG = s.shared.hdr.NOLOG;
    return a;
}

} // namespace

void wireCurveComputations(PlotRoutines& r)
{
    r.GETFUNC = [](Session& s, Console& con, const std::string& line, FuncRequest& req) {
        return GETFUNC(con, line, req, s.shared.hdr.NUMVAR, s.shared.hdr.NOLOG);
    };
    r.EXTREMA = [](Session& s, Console& con) { EXTREMA(s, con); };
    r.ZEROES = [](Session& s, Console& con, const std::string& a, const std::string& b) {
        ZEROES(con, s.shared.plot, firstCurve(s, a, b));
    };
    r.PEAKS = [](Session& s, Console& con, const std::string& a, const std::string& b) {
        PEAKS(con, s.shared.plot, firstCurve(s, a, b));
    };
    r.SLOPE = [](Session& s, Console& con, double t0) {
        // The count becomes the length of a span over KPLOT, so it is held within 0..MAXCURVE.
        const int n = std::clamp(s.next.NCURVE, 0, NextPlotState::MAXCURVE);
        SLOPE(con, s.shared, t0, s.next.IFIRST, s.next.ILAST, std::span<const int>(s.next.KPLOT, static_cast<std::size_t>(n)),
              s.shared.hdr.NOLOG);
    };
    // Shared ownership keeps the state alive after this function returns, and copies of the slot
    // go on using the same one.
    auto imped = std::make_shared<ImpedState>();
    r.IMPED = [imped](Session& s, Console& con) { IMPED(con, s.shared, s.set.FPOWER, s.run.KFILE, *imped); };
    r.POLAR = [](Session& s, Console& con, const DrawSettings& d) {
        const PlotSwitches set = plotSwitches(d.set, d.FONTNAME, d.FONTFILE, d.NOLOG);
        POLAR(con, set, s.shared.plot, {d.IFIRST, d.ILAST, {d.SUPTIT, d.TITLE2, d.TITLE3, d.TITLE4}, d.LEGEND[0], d.NPLOT});
    };
}

} // namespace pp
